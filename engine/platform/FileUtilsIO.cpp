// ZIP entries, writes, directories, sizes and listings of FileUtils.

#include "platform/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include "core/Log.h"
#include "platform/AppPaths.h"

namespace tessera {

namespace {

// Limits of the directory listing: longer paths or names end it.
constexpr size_t kMaxPath = 4096;
// A name of 256 bytes or more ends the listing; a path of 4096 bytes or more does the same.
constexpr size_t kMaxName = 256;

// Calls visit(path, name, isDirectory) for each entry of the folder in the system's order, "."
// and ".." included; a folder's path ends with '/'. The listing ends at a path or name that is
// too long or an entry that cannot be examined.
template <typename Visit> void forEachEntry(const std::string& fullPath, Visit visit)
{
    // An over-long folder path visits nothing.
    if (fullPath.size() >= kMaxPath)
        return;
    std::string directory = fullPath;
    // Removes one trailing separator so the joined paths do not contain "//"; the size check keeps
    // a bare "/" intact. Example: "assets/" becomes "assets", and entry "a.png" gives
    // "assets/a.png".
    if (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\'))
        directory.pop_back();
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;

    while (const dirent* entry = ::readdir(dir))
    {
        const size_t nameLength = std::strlen(entry->d_name);
        std::string path = directory + "/" + entry->d_name;
        // break, not continue: every entry after an over-long one is also dropped, while the
        // entries already visited stay in the result.
        if (path.size() >= kMaxPath || nameLength >= kMaxName)
            break;
        struct stat st;
        // stat follows symbolic links, so a link to a folder is reported as a folder.
        if (::stat(path.c_str(), &st) != 0)
            break;
        const bool isDirectory = S_ISDIR(st.st_mode);
        if (isDirectory)
            path.push_back('/');
        // The name points into the dirent, which is valid only until the next readdir, so visit
        // must copy it if it needs to keep it.
        visit(std::move(path), entry->d_name, isDirectory);
    }
    ::closedir(dir);
}

// Callback for nftw. With FTW_DEPTH, a folder's contents are visited before the folder, so remove
// finds it empty. A nonzero return stops the walk and becomes nftw's result.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (::remove(path) != 0)
    {
        std::perror(path);
        return -1;
    }
    return 0;
}

} // namespace

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) const
{
    // Cleared first, so every early return leaves *size at 0.
    if (size)
        *size = 0;
    if (zipFilePath.empty())
        return nullptr;

    unzFile file = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (!file)
        return nullptr;

    unsigned char* buffer = nullptr;
    char entryName[260];
    unz_file_info info;
    // A case-sensitivity argument of 1 makes the entry name match exactly. entryName only gives
    // the info call a bounded place to write.
    if (unzLocateFile(file, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(file, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(file) == UNZ_OK)
    {
        const size_t length = static_cast<size_t>(info.uncompressed_size);
        // Allocates at least one byte, so an empty entry still yields a non-null block, with *size
        // 0.
        buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
        bool ok = buffer != nullptr;
        size_t done = 0;
        // The header's size is outside data: the entry must really hold that many bytes.
        while (ok && done < length)
        {
            // Reads at most 1 GiB per call because unzReadCurrentFile takes an unsigned length and
            // returns an int. Example: a 3 GiB entry is read in three passes.
            const size_t chunk = length - done < (1u << 30) ? length - done : (1u << 30);
            const int read = unzReadCurrentFile(file, buffer + done, static_cast<unsigned>(chunk));
            // A read of 0 before `length` bytes have arrived means the entry is shorter than its
            // header says.
            if (read <= 0)
                ok = false;
            else
                done += static_cast<size_t>(read);
        }
        // Closing checks the CRC once the whole entry has been read.
        if (unzCloseCurrentFile(file) != UNZ_OK)
            ok = false;
        if (ok)
        {
            if (size)
                *size = static_cast<ssize_t>(length);
        }
        else
        {
            log("tessera: getFileDataFromZip: cannot read %s from %s", filename.c_str(), zipFilePath.c_str());
            std::free(buffer);
            buffer = nullptr;
        }
    }
    unzClose(file);
    return buffer;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) const { return ValueVector(); }

bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath) const
{
    return writeValueMapToFile(dict, fullPath);
}

// The base class has no property-list writer: both writes answer false, and writeToFile forwards
// to the virtual form so that a back-end override applies.
bool FileUtils::writeValueMapToFile(const ValueMap&, const std::string&) const { return false; }

bool FileUtils::writeValueVectorToFile(const ValueVector&, const std::string&) const { return false; }

void FileUtils::valueMapCompact(ValueMap&) const {}

void FileUtils::valueVectorCompact(ValueVector&) const {}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) const
{
    // Lend the string's bytes to a Data without copying and take them back afterwards.
    Data data;
    // The string's storage is lent to data; takeBuffer(nullptr) must run before data is destroyed
    // so that data gives the bytes back instead of releasing them.
    data.fastSet(reinterpret_cast<unsigned char*>(const_cast<char*>(dataStr.data())),
                 static_cast<ssize_t>(dataStr.size()));
    // Calls the virtual writeDataToFile, so a back-end override also handles string writes.
    const bool ok = writeDataToFile(data, fullPath);
    data.takeBuffer(nullptr);
    return ok;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const
{
    // Mode "wb" truncates an existing file, so a failed write can leave it shorter than before.
    FILE* fp = std::fopen(getSuitableFOpen(fullPath).c_str(), "wb");
    TS_RETURN_IF(!fp, false, "tessera: writeDataToFile: cannot open %s: %s", fullPath.c_str(), std::strerror(errno));
    const size_t size = static_cast<size_t>(data.getSize());
    // An empty Data skips fwrite, because its byte pointer may be null; the file is still created
    // or truncated to zero length.
    bool ok = size == 0 || std::fwrite(data.getBytes(), 1, size, fp) == size;
    // A full disk often shows only when the buffered tail is flushed.
    if (std::fclose(fp) != 0)
        ok = false;
    if (!ok)
        log("tessera: writeDataToFile: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
    return ok;
}

bool FileUtils::createDirectory(const std::string& path) const
{
    // A folder that already exists counts as success.
    return isDirectoryExist(path) || platform::makeDirectories(path, 0777);
}

bool FileUtils::removeDirectory(const std::string& path) const
{
    // FTW_PHYS removes a symbolic link itself instead of following it, and 64 caps the descriptors
    // nftw keeps open. The path is used as given, and a plain file is removed too.
    return ::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& path) const { return ::remove(path.c_str()) == 0; }

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) const
{
    // Example: ("save/", "a.dat", "b.dat") renames "save/a.dat" to "save/b.dat"; with "save", the
    // names become "savea.dat" and "saveb.dat".
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) const
{
    const int errorCode = ::rename(oldfullpath.c_str(), newfullpath.c_str());
    TS_RETURN_IF(errorCode != 0, false, "Fail to rename file %s to %s !Error code is %d", oldfullpath.c_str(),
                 newfullpath.c_str(), errorCode);
    return true;
}

long FileUtils::getFileSize(const std::string& filepath) const
{
    std::string fullPath = filepath;
    // Absolute paths skip the lookup; a relative name the lookup cannot find answers 0 before any
    // stat.
    if (!isAbsolutePath(filepath))
    {
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty())
            return 0;
    }
    struct stat st;
    if (::stat(getSuitableFOpen(fullPath).c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string fullPath = fullPathForDirectory(dirPath);
    if (fullPath.empty() || !isDirectoryExist(fullPath))
        return files;
    // Keeps "./" and "../" and every folder's trailing '/' exactly as forEachEntry produces them.
    forEachEntry(fullPath, [&](std::string path, const char*, bool) { files.push_back(std::move(path)); });
    return files;
}

void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    if (!files)
        return;
    const std::string fullPath = fullPathForDirectory(dirPath);
    if (fullPath.empty() || !isDirectoryExist(fullPath))
        return;
    forEachEntry(fullPath, [&](std::string path, const char* name, bool isDirectory) {
        // Skipping "." and ".." keeps the recursion from revisiting the same folder or climbing to
        // its parent.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            return;
        files->push_back(path);
        // The folder was pushed just before, so its entries follow it. Recursing resolves `path`
        // again through fullPathForDirectory.
        if (isDirectory)
            listFilesRecursively(path, files);
    });
}

} // namespace tessera
