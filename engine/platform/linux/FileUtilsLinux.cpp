/*
 * Implements the engine's file back end on Linux: locating files and folders, reading and writing
 * property lists, and creating and removing directories. Relative paths are resolved by joining
 * them to the bundle path, and absolute ones are checked directly with stat. Property-list values
 * go through PropertyList helpers, and a map has its null values stripped before it is written.
 * getInstance lazily creates the single instance and discards it if init fails.
 */
#include "platform/linux/FileUtilsLinux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ftw.h>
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

// nftw callback that deletes one entry; returning -1 ends the walk and makes removeDirectory
// report failure.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    TS_RETURN_IF(::remove(path) != 0, -1, "Fail to remove: %s ", path);
    return 0;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    // Creation and init run inside an InstanceChange scope; the failure log is written only after
    // that scope has closed.
    if (!s_sharedFileUtils)
    {
        bool failed = false;
        {
            // Made while no worker looks (FileUtils::WorkerUse); init finds it
            // through getInstance already.
            InstanceChange change;
            s_sharedFileUtils = new (std::nothrow) FileUtilsLinux();
            // A failed allocation or init leaves s_sharedFileUtils null, so the next call tries
            // again.
            if (!s_sharedFileUtils || !s_sharedFileUtils->init())
            {
                delete s_sharedFileUtils;
                s_sharedFileUtils = nullptr;
                failed = true;
            }
        }
        if (failed)
            log("ERROR: Could not init CCFileUtilsApple");
    }
    return s_sharedFileUtils;
}

FileUtilsLinux::FileUtilsLinux() = default;

std::string FileUtilsLinux::getWritablePath() const
{
    // A writable path set on this object wins; otherwise the platform default is returned.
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
    // Relative names are joined to the bundle path as is, without adding a separator.
    if (filePath[0] == '/')
        return pathExists(filePath);
    return pathExists(getBundlePath() + filePath);
}

bool FileUtilsLinux::isDirectoryExistInternal(const std::string& dirPath) const
{
    if (dirPath.empty())
        return false;
    struct stat st;
    const std::string path = dirPath[0] == '/' ? dirPath : getBundlePath() + dirPath;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileUtilsLinux::fullPathForDirectory(const std::string& dirPath) const
{
    std::string path = FileUtils::fullPathForDirectory(dirPath);
    // A relative result from the base lookup is made absolute under the bundle path.
    if (!path.empty() && !isAbsolutePath(path))
        path = getBundlePath() + path;
    return path;
}

std::string FileUtilsLinux::getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                                  const std::string& filename) const
{
    // The lookup passes directories that are empty or end with '/'.
    std::string candidate = directory + filename;
    if (directory.empty() || directory[0] != '/')
        candidate = getBundlePath() + candidate;
    // An empty string means the file was not found.
    return pathExists(candidate) ? candidate : std::string();
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) const
{
    Data data = getDataFromFile(filename);
    if (data.isNull())
        return ValueMap();
    // The size is cast to int on the way to getValueMapFromData, which returns an empty map for
    // null data or a size of zero or less.
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()));
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize) const
{
    if (!filedata || filesize <= 0)
        return ValueMap();
    return platform::readPropertyListMap(filedata, static_cast<size_t>(filesize));
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename) const
{
    // The name is resolved first; an unknown file gives an empty vector rather than a read error.
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return ValueVector();
    Data data = getRawDataFromFile(fullPath);
    if (data.isNull())
        return ValueVector();
    return platform::readPropertyListVector(reinterpret_cast<const char*>(data.getBytes()),
                                            static_cast<size_t>(data.getSize()));
}

bool FileUtilsLinux::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const
{
    // Null values are dropped from what is written, not from the caller's map.
    ValueMap compacted = dict;
    // Compacting works on a copy, so the caller's map keeps its nulls.
    valueMapCompact(compacted);
    std::string xml;
    TS_RETURN_IF(!platform::propertyListXml(compacted, &xml), false,
                 "tessera: writeValueMapToFile: a value of %s has no property-list form", fullPath.c_str());
    // errno from the failed write is what the log line reports.
    if (!platform::writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size()))
    {
        log("tessera: writeValueMapToFile: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool FileUtilsLinux::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) const
{
    std::string xml;
    TS_RETURN_IF(!platform::propertyListXml(vecData, &xml), false,
                 "tessera: writeValueVectorToFile: a value of %s has no property-list form", fullPath.c_str());
    if (!platform::writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size()))
    {
        log("tessera: writeValueVectorToFile: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void FileUtilsLinux::valueMapCompact(ValueMap& valueMap) const
{
    // Recurses into nested maps and vectors and erases null values at every level. Containers
    // emptied this way remain, so {a: null, b: {c: null}} becomes {b: {}}.
    for (auto it = valueMap.begin(); it != valueMap.end();)
    {
        Value& value = it->second;
        if (value.getType() == Value::Type::MAP)
            valueMapCompact(value.asValueMap());
        else if (value.getType() == Value::Type::VECTOR)
            valueVectorCompact(value.asValueVector());
        else if (value.isNull())
        {
            // erase returns the next element, so the iterator is not advanced again.
            it = valueMap.erase(it);
            continue;
        }
        ++it;
    }
}

void FileUtilsLinux::valueVectorCompact(ValueVector& valueVector) const
{
    for (auto it = valueVector.begin(); it != valueVector.end();)
    {
        Value& value = *it;
        if (value.getType() == Value::Type::MAP)
            valueMapCompact(value.asValueMap());
        else if (value.getType() == Value::Type::VECTOR)
            valueVectorCompact(value.asValueVector());
        else if (value.isNull())
        {
            it = valueVector.erase(it);
            continue;
        }
        ++it;
    }
}

bool FileUtilsLinux::createDirectory(const std::string& dirPath) const
{
    if (isDirectoryExist(dirPath))
        return true;
    // An empty path sets errno to ENOENT so the log line names a reason.
    if (dirPath.empty())
        errno = ENOENT;
    else if (platform::makeDirectories(dirPath, 0777))
        return true;
    log("Fail to create directory \"%s\": %s", dirPath.c_str(), std::strerror(errno));
    return false;
}

bool FileUtilsLinux::removeDirectory(const std::string& dirPath) const
{
    TS_RETURN_IF(dirPath.empty(), false, "Fail to remove directory, path is empty!");
    struct stat st;
    // lstat confirms that the path exists without following a symbolic link at the top.
    TS_RETURN_IF(::lstat(dirPath.c_str(), &st) != 0, false, "Fail to remove: %s ", dirPath.c_str());
    // FTW_DEPTH visits a directory's contents before the directory, so remove() finds it empty.
    // FTW_PHYS deletes symbolic links themselves instead of following them, and nftw keeps at most
    // 64 descriptors open.
    return ::nftw(dirPath.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

} // namespace tessera
