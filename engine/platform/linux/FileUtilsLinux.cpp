#include "platform/linux/FileUtilsLinux.h"

#include <new>
#include <sys/stat.h>

#include "core/Log.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/PropertyList.h"

namespace tessera {

namespace {

bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    if (!s_sharedFileUtils)
    {
        s_sharedFileUtils = new (std::nothrow) FileUtilsLinux();
        if (!s_sharedFileUtils || !s_sharedFileUtils->init())
        {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
            log("ERROR: Could not init CCFileUtilsApple");
        }
    }
    return s_sharedFileUtils;
}

FileUtilsLinux::FileUtilsLinux() = default;

std::string FileUtilsLinux::getWritablePath() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_writablePath.empty())
        return _writablePath;
    return platform::getWritablePath();
}

std::string FileUtilsLinux::getBundlePath() const { return platform::getBundlePath(); }

bool FileUtilsLinux::isFileExistInternal(const std::string& filePath) const
{
    if (filePath.empty())
        return false;
    if (filePath[0] == '/')
        return pathExists(filePath);
    return pathExists(getBundlePath() + filePath);
}

std::string FileUtilsLinux::getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                                  const std::string& filename) const
{
    // The lookup passes directories that are empty or end with '/'.
    std::string candidate = directory + filename;
    if (directory.empty() || directory[0] != '/')
        candidate = getBundlePath() + candidate;
    return pathExists(candidate) ? candidate : std::string();
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) const
{
    Data data = getDataFromFile(filename);
    if (data.isNull())
        return ValueMap();
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize) const
{
    if (!filedata || filesize <= 0)
        return ValueMap();
    return platform::readPropertyListMap(filedata, static_cast<size_t>(filesize));
}

} // namespace tessera
