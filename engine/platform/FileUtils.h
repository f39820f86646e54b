#pragma once

// The engine's one file-access object.
// [SECTION] lookup: search paths, resolution folders, lookup dictionary, caches (FileUtils.cpp)
// [SECTION] file mapping, patch files, slim search paths (FileUtilsMapping.cpp)
// [SECTION] packed-file reader and typed reads (FileUtilsPacked.cpp)
// [SECTION] ZIP entries, writes, directories, sizes and listings (FileUtilsIO.cpp)
// [SECTION] asynchronous forms on the file-I/O task queue (FileUtilsAsync.cpp)
// The platform back end (platform/linux/FileUtilsLinux.h) answers existence tests, the
// writable folder and property lists, and defines getInstance().

#include <cstdint>
#include <functional>
#include <mutex>
#include <tuple>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>
#include <sys/types.h>

#include "core/ByteBuffer.h"
#include "core/Data.h"
#include "core/Value.h"
#include "platform/FilesCollection.h"
#include "platform/ResizableBuffer.h"

namespace tessera {

// Drops leading "./" pairs and trailing "./" or "//" pairs and turns '\\' into '/', for
// names that start with '.' or end with a separator; others are returned unchanged.
std::string convertPathFormatToNormal(const std::string& path);

// Key of the file-mapping table: a base name, owned when stored, borrowed (`ref`) during
// look-ups so that a look-up copies nothing.
struct StringKey
{
    std::string name;
    const char* ref = nullptr;
    uint64_t hash = 0;

    const char* text() const { return ref ? ref : name.c_str(); }
    // hash = hash * 131 + c over the bytes as signed values, wrapping.
    static uint64_t hashOf(const char* text);
};

struct StringKeyHash
{
    size_t operator()(const StringKey& key) const { return static_cast<size_t>(key.hash); }
};

struct StringKeyCompare
{
    bool operator()(const StringKey& a, const StringKey& b) const;
};

class FileUtils
{
public:
    enum class Status
    {
        OK = 0,
        NotFound = 1,
        OpenFailed = 2,
        ReadFailed = 3,
        NotRegularFile = 7,
        UnpackFailed = 8,
    };

    // Plain lengths above this are refused: it bounds the allocation made from an
    // untrusted length field.
    static constexpr uint32_t kMaxUnpackedLength = 52428800;

    static FileUtils* getInstance(); // defined by the platform back end
    // Waits for the file tasks already queued (they use the instance).
    static void destroyInstance();
    // The instance getInstance made, or null; never creates one.
    static FileUtils* existingInstance();

    // Held by a worker thread for as long as it uses the instance: the
    // instance is neither destroyed nor made meanwhile. Inside, a worker asks
    // existingInstance (getInstance may have to make one, which waits).
    class WorkerUse
    {
    public:
        WorkerUse();
        ~WorkerUse();
        WorkerUse(const WorkerUse&) = delete;
        WorkerUse& operator=(const WorkerUse&) = delete;
    };

    virtual ~FileUtils();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // --- lookup ---------------------------------------------------------------------
    virtual void purgeCachedEntries();
    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual std::string fullPathForDirectory(const std::string& dirPath) const;
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;
    virtual std::string getNewFilename(const std::string& filename) const;

    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    void addFilenameLookup(const std::string& name, const std::string& replacement);
    bool isInLookupDictionary(const std::string& name) const;

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual std::vector<std::string> getSearchResolutionsOrder() const;

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const std::string& path, bool front = false);
    virtual std::vector<std::string> getSearchPaths() const;
    virtual std::vector<std::string> getOriginalSearchPaths() const;

    void setDefaultResourceRootPath(const std::string& path);
    std::string getDefaultResourceRootPath() const;

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);
    // The application bundle folder ending with '/', or empty when the back end has none.
    virtual std::string getBundlePath() const;

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;

    std::string getFileExtension(const std::string& filePath) const;
    std::string getFileBasename(const std::string& filePath) const;

    // --- file mapping and patch files -----------------------------------------------
    bool loadFileMappingFromFile(const std::string& filename);
    // Both return the collection's result, or -1 when the entry is refused (a target
    // outside the bundle and the writable folder, or a ".." component).
    int addFileMapping(const std::string& filename, const std::string& mappedPath);
    int addPatchFile(const std::string& filename, const std::string& patchFolder);
    virtual void setSlimSearchPaths(const std::vector<std::string>& searchPaths);
    std::string getFullPathInCache(const std::string& filename) const;
    std::string getRawPathInRepoCache(const std::string& fullPath) const;

    // --- reading --------------------------------------------------------------------
    // The raw read: resolves the name and fills `buffer` with the stored bytes.
    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer) const;

    // Raw read then unpacking, into a std::string, Data or allocator::ByteBuffer. On any
    // failure the target is left empty; an unpacking failure is logged with the name.
    template <typename T,
              typename = std::enable_if_t<std::is_same<T, std::string>::value || std::is_same<T, Data>::value ||
                                          std::is_same<T, allocator::ByteBuffer>::value>>
    Status getContents(const std::string& filename, T* target) const
    {
        ResizableBufferAdapter<T> adapter(target);
        Status status = getContents(filename, static_cast<ResizableBuffer*>(&adapter));
        if (status == Status::OK)
            status = unpackContents(adapter);
        if (status != Status::OK)
        {
            if (status == Status::UnpackFailed)
                logUnpackFailure(filename);
            *target = T();
        }
        return status;
    }

    std::string getStringFromFile(const std::string& filename) const;
    Data getDataFromFile(const std::string& filename) const;
    Data getRawDataFromFile(const std::string& filename) const;
    allocator::ByteBuffer getBufferFromFile(const std::string& filename) const;
    // The unpacked contents as a block the caller frees with ccFree; `mode` is unused.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size) const;

    // One entry of a ZIP archive, uncompressed and never unpacked; the archive path is used as
    // given. The block comes from malloc (release with free); null and *size 0 on failure.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size) const;

    // Property lists; the base versions answer empty, false or do nothing.
    virtual ValueMap getValueMapFromFile(const std::string& filename) const;
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize) const;
    // Arrays are read as stored: a packed array list reads as empty.
    virtual ValueVector getValueVectorFromFile(const std::string& filename) const;
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath) const;
    // Null values are left out of the file; the caller's map is not changed.
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const;
    // False when an element has no property-list form (null, int-keyed map) or the write fails.
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) const;
    // Remove null values in place, nested ones included.
    virtual void valueMapCompact(ValueMap& valueMap) const;
    virtual void valueVectorCompact(ValueVector& valueVector) const;

    // --- writing (full paths, never looked up, never packed) --------------------------
    // True only when every byte reached the file.
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath) const;
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath) const;

    // --- files and directories ----------------------------------------------------------
    virtual bool createDirectory(const std::string& dirPath) const;
    virtual bool removeDirectory(const std::string& dirPath) const;
    virtual bool removeFile(const std::string& filepath) const;
    // Renames path + oldname to path + name; no separator is inserted.
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name) const;
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath) const;
    // 0 for a relative name the lookup does not find, -1 when the file cannot be examined.
    virtual long getFileSize(const std::string& filepath) const;
    // Entries in the system's order, "./" and "../" included; folders end with '/'.
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    // Appends every entry below dirPath, each folder followed by its own entries.
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;

    // --- asynchronous forms ------------------------------------------------------------
    // The work runs on the AsyncTaskPool's file-I/O queue, one task after another in the order
    // given; the callback runs once, on the main thread, at the end of a later Scheduler update.
    virtual void getStringFromFile(const std::string& path, std::function<void(std::string)> callback) const;
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback) const;
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback) const;
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                     std::function<void(bool)> callback) const;
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback) const;
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback) const;
    virtual void isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback) const;
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback) const;
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) const;
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback) const;
    virtual void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback) const;
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback) const;
    virtual void getFileSize(const std::string& filepath, std::function<void(long)> callback) const;
    virtual void listFilesAsync(const std::string& dirPath,
                                std::function<void(std::vector<std::string>)> callback) const;
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback) const;

    // --- packed files -----------------------------------------------------------------
    // 16 raw bytes, or 32 hexadecimal characters (either case); anything else clears the key.
    static void setResourceKey(const void* key, int length);
    static bool isPackedBuffer(const void* bytes, size_t length);
    // Returns the plain length (> 0) and a ccMalloc'd block of it plus a 0 byte in *out;
    // 0 or -1 with *out null on failure.
    static int unpackBuffer(const void* bytes, size_t length, unsigned char** out);
    Status unpackContents(ResizableBuffer& buffer) const;

protected:
    FileUtils();

    // Carrier of the asynchronous forms: runs action(args...) on the file-I/O worker and hands
    // callback(result) to the main thread. The arguments are owned by the task.
    template <typename Action, typename Callback, typename... Args>
    static void performOperationOffthread(Action&& action, Callback&& callback, Args&&... args)
    {
        auto task = [action = std::forward<Action>(action), callback = std::forward<Callback>(callback),
                     arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            auto result = std::apply(action, std::move(arguments));
            if (callback)
                runInMainThread([callback = std::move(callback), result = std::move(result)]() mutable {
                    callback(std::move(result));
                });
        };
        enqueueFileTask(std::move(task));
    }
    static void enqueueFileTask(std::function<void()> task);
    static void runInMainThread(std::function<void()> function);

    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                              const std::string& filename) const;

    static FileUtils* s_sharedFileUtils;
    // Held by getInstance's back end while it makes the instance: it waits for
    // the workers' uses (WorkerUse).
    class InstanceChange
    {
    public:
        InstanceChange();
        ~InstanceChange();
        InstanceChange(const InstanceChange&) = delete;
        InstanceChange& operator=(const InstanceChange&) = delete;
    };

    mutable std::recursive_mutex _mutex;
    std::unordered_map<std::string, std::string> _filenameLookup;
    std::vector<std::string> _searchResolutionsOrder;
    std::vector<std::string> _searchPaths;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultResourceRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    mutable std::unordered_map<std::string, std::string> _repoRawPathCache;
    mutable std::unordered_map<std::string, std::string> _directoryPathCache;
    std::string _writablePath;
    std::vector<std::string> _slimSearchPaths;
    std::unordered_map<StringKey, FilesCollection, StringKeyHash, StringKeyCompare> _fileMappings;
    std::vector<StringHash> _resolutionHashes;

private:
    void clearCachesLocked();
    std::string lookupFileMapping(const std::string& newName) const;
    bool isAllowedMappingTarget(const std::string& path) const;
    static void logUnpackFailure(const std::string& filename);

    static bool s_xxteaEnabled;
    static unsigned char* s_xxteaKey;
    static int32_t s_xxteaKeyLen;
};

} // namespace tessera
