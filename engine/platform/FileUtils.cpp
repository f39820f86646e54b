/*
 * Resolves relative file and directory names to full paths and reads files into buffers. A name
 * first goes through the lookup dictionary, then through the file mappings, then through every
 * search path combined with every resolution folder; each hit is cached under the recursive
 * _mutex. Any change to search paths, resolutions or lookups clears those caches. A separate
 * shared mutex lets worker threads use the instance while destroyInstance waits for them before
 * taking it away.
 */
#include "platform/FileUtils.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <shared_mutex>
#include <sys/stat.h>

#include "core/AsyncTaskPool.h"
#include "core/Log.h"

namespace tessera {

// Switches the "not found" log lines of the lookups.
std::atomic<bool> s_popupNotify{true};

// Cleared only under the exclusive InstanceChange lock in destroyInstance.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Shared by the workers using the instance, taken whole to make or destroy it.
std::shared_mutex s_instanceUse;

} // namespace

// WorkerUse holds the shared lock for its lifetime, so many workers may hold it at once.
// InstanceChange takes it exclusively and waits until every WorkerUse has been released.
FileUtils::WorkerUse::WorkerUse() { s_instanceUse.lock_shared(); }
FileUtils::WorkerUse::~WorkerUse() { s_instanceUse.unlock_shared(); }
FileUtils::InstanceChange::InstanceChange() { s_instanceUse.lock(); }
FileUtils::InstanceChange::~InstanceChange() { s_instanceUse.unlock(); }

// Only paths that start with '.' or end with a separator are touched. Backslashes become '/',
// leading "./" pairs are stripped, and trailing "./" or "//" pairs are removed: "./a/b" becomes
// "a/b" and "dir/./" becomes "dir/". A leading ".." is logged and returned as it is.
std::string convertPathFormatToNormal(const std::string& path)
{
    if (path.empty() || (path[0] != '.' && path.back() != '/' && path.back() != '\\'))
        return path;

    std::string ret = path;
    for (char& c : ret)
        if (c == '\\')
            c = '/';

    if (ret[0] == '.')
    {
        size_t pos = 0;
        while (pos < ret.size() && ret[pos] == '.')
        {
            if (pos + 1 == ret.size())
                break; // a lone "." stays
            if (ret[pos + 1] != '/')
            {
                ret.erase(0, pos);
                log("%s not valid file path", ret.c_str());
                return ret;
            }
            pos += 2;
        }
        ret.erase(0, pos);
    }

    if (ret.empty())
        return ret;
    while (ret.size() >= 2)
    {
        const char a = ret[ret.size() - 2];
        const char b = ret[ret.size() - 1];
        if (!((a == '.' && b == '/') || (a == '/' && b == '/')))
            break;
        ret.erase(ret.size() - 2);
    }
    return ret;
}

// Polynomial hash with base 131, wrapping modulo 2^64 and sign-extending chars, so bytes above 127
// subtract. An empty text gives 0, and "ab" gives 97 * 131 + 98 = 12805.
uint64_t StringKey::hashOf(const char* text)
{
    uint64_t hash = 0;
    for (const char* p = text; *p; ++p)
        hash = hash * 131 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(*p)));
    return hash;
}

// An equality test, not an ordering: true only when the two texts match.
bool StringKeyCompare::operator()(const StringKey& a, const StringKey& b) const
{
    return std::strcmp(a.text(), b.text()) == 0;
}

namespace {

// An empty path stays empty. That lets the "" resolution folder add nothing to a candidate path.
std::string withTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// The order matters. Queued I/O tasks finish first, then the exclusive lock waits out every reader
// and clears the pointer. The delete happens after the lock is released.
void FileUtils::destroyInstance()
{
    // The asynchronous forms use the instance on the file-I/O worker: let the
    // queued ones finish before it goes.
    if (s_sharedFileUtils)
    {
        // With no task pool there is nothing to wait for, and only the I/O queue is drained.
        if (AsyncTaskPool* pool = AsyncTaskPool::existingInstance())
            pool->waitForTasks(AsyncTaskPool::TaskType::TASK_IO);
    }
    // Other workers (the texture loaders) may be reading a file through it.
    FileUtils* instance;
    {
        InstanceChange change;
        instance = s_sharedFileUtils;
        s_sharedFileUtils = nullptr;
    }
    delete instance;
}

FileUtils* FileUtils::existingInstance() { return s_sharedFileUtils; }

// Seeds the default root as the only search path and "" as the only resolution, so a bare name is
// searched for under the root. _resolutionHashes is kept the same length as
// _searchResolutionsOrder everywhere in this file.
bool FileUtils::init()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _searchPaths.push_back(_defaultResourceRootPath);
    _slimSearchPaths.push_back(_defaultResourceRootPath);
    _searchResolutionsOrder.push_back("");
    _resolutionHashes.emplace_back(std::string());
    return true;
}

// The caller must already hold _mutex; every caller here does.
void FileUtils::clearCachesLocked()
{
    _fullPathCache.clear();
    _directoryPathCache.clear();
    _repoRawPathCache.clear();
}

void FileUtils::purgeCachedEntries()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    clearCachesLocked();
}

// Leading-dot names are normalised first, then mapped through the lookup. An empty replacement
// means the name is used as it stands.
std::string FileUtils::getNewFilename(const std::string& filename) const
{
    std::string newName = filename;
    if (!filename.empty() && filename[0] == '.')
        newName = convertPathFormatToNormal(filename);

    std::lock_guard<std::recursive_mutex> lock(_mutex);
    auto it = _filenameLookup.find(newName);
    if (it != _filenameLookup.end() && !it->second.empty())
        return it->second;
    return newName;
}

// Splits at the last '/'. For example, "ui/btn.png" with resolution "hd/" under "/res/" tests
// "/res/hd/ui/btn.png", and an empty result means no file exists there.
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    const size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos)
    {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    std::string directory = searchPath;
    directory += resolutionDirectory;
    directory += filePath;
    return getFullPathForFilenameWithinDirectory(directory, file);
}

std::string FileUtils::getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                             const std::string& filename) const
{
    std::string candidate = withTrailingSlash(directory);
    candidate += filename;
    return isFileExistInternal(candidate) ? candidate : std::string();
}

// Absolute names are returned without checking the file. The cache is keyed by the caller's
// spelling, not by the looked-up name. Misses are not cached, so a missing file is searched for
// and logged again on every call.
std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (filename.empty())
        return std::string();
    if (isAbsolutePath(filename))
        return filename;

    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end())
        return cached->second;

    const std::string newName = getNewFilename(filename);

    if (!_fileMappings.empty())
    {
        const std::string location = lookupFileMapping(newName);
        if (!location.empty())
        {
            // An absolute mapping target is cached and returned without an existence check.
            if (isAbsolutePath(location))
            {
                _fullPathCache.emplace(filename, location);
                return location;
            }
            for (const std::string& searchPath : _slimSearchPaths)
            {
                std::string found = getPathForFilename(location, std::string(), searchPath);
                if (!found.empty())
                {
                    _fullPathCache.emplace(filename, found);
                    // Records the reverse link, from the found path to the requested name, when
                    // they differ.
                    if (found != filename)
                        _repoRawPathCache.emplace(found, filename);
                    return found;
                }
            }
        }
    }

    // The search path is the outer loop, so every resolution under an earlier search path is tried
    // before any later search path.
    for (const std::string& searchPath : _slimSearchPaths)
    {
        for (const std::string& resolution : _searchResolutionsOrder)
        {
            std::string found = getPathForFilename(newName, resolution, searchPath);
            if (!found.empty())
            {
                _fullPathCache.emplace(filename, found);
                return found;
            }
        }
    }

    if (isPopupNotify())
        log("tessera: fullPathForFilename: No file found at %s. Possible missing file.", filename.c_str());
    return std::string();
}

// Unlike file lookup, this walks _searchPaths and joins the parts directly, relying on each
// entry's trailing slash.
std::string FileUtils::fullPathForDirectory(const std::string& dirPath) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (dirPath.empty())
        return std::string();
    if (isAbsolutePath(dirPath))
        return dirPath;

    auto cached = _directoryPathCache.find(dirPath);
    if (cached != _directoryPathCache.end())
        return cached->second;

    for (const std::string& searchPath : _searchPaths)
    {
        for (const std::string& resolution : _searchResolutionsOrder)
        {
            std::string candidate = searchPath + resolution + dirPath;
            if (isDirectoryExistInternal(candidate))
            {
                _directoryPathCache.emplace(dirPath, candidate);
                return candidate;
            }
        }
    }

    if (isPopupNotify())
        log("tessera: fullPathForDirectory: No directory found at %s. Possible missing directory.", dirPath.c_str());
    return std::string();
}

// Joins the folder of relativeFile (through its last '/') with the looked-up name, without
// checking that the file exists: "img.png" beside "maps/level.tmx" gives "maps/img.png".
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const
{
    const size_t slash = relativeFile.rfind('/');
    std::string base = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return base + getNewFilename(filename);
}

// The caches are cleared because earlier results may depend on the old lookups. Each value is
// stored as its string form.
void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    clearCachesLocked();
    _filenameLookup.clear();
    for (const auto& entry : filenameLookupDict)
        _filenameLookup.emplace(entry.first, entry.second.asString());
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;

    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty())
        return;

    // Value's container accessors do not check the kind: test it first.
    int version = 0;
    auto metadata = dict.find("metadata");
    if (metadata != dict.end() && metadata->second.getType() == Value::Type::MAP)
    {
        const ValueMap& meta = metadata->second.asValueMap();
        auto v = meta.find("version");
        if (v != meta.end())
            version = v->second.asInt();
    }
    // Any version other than 1, a missing metadata entry included, leaves the current dictionary
    // untouched.
    TS_RETURN_VOID_IF(version != 1, "tessera: ERROR: Invalid filenameLookup dictionary version: %d. Filename: %s",
                      version, filename.c_str());

    // A file without a "filenames" map empties the dictionary.
    auto filenames = dict.find("filenames");
    if (filenames != dict.end() && filenames->second.getType() == Value::Type::MAP)
        setFilenameLookupDictionary(filenames->second.asValueMap());
    else
        setFilenameLookupDictionary(ValueMap());
}

// Only this name's full-path cache entry is dropped. Mapping a name to itself stores an empty
// replacement, which getNewFilename treats as "use the name", yet isInLookupDictionary still
// reports the entry.
void FileUtils::addFilenameLookup(const std::string& name, const std::string& replacement)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _fullPathCache.erase(name);
    _filenameLookup[name] = replacement == name ? std::string() : replacement;
}

bool FileUtils::isInLookupDictionary(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _filenameLookup.find(name) != _filenameLookup.end();
}

// An identical list keeps the caches. The argument is copied before the members are cleared so
// that a reference to the member itself still reads its old entries. Each folder gets a trailing
// slash and "" is appended when absent, so {"hd"} becomes {"hd/", ""}.
void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (searchResolutionsOrder == _searchResolutionsOrder)
        return;

    const std::vector<std::string> given = searchResolutionsOrder;
    clearCachesLocked();
    _searchResolutionsOrder.clear();
    _resolutionHashes.clear();

    bool hasEmpty = false;
    for (const std::string& entry : given)
    {
        if (entry.empty())
            hasEmpty = true;
        std::string folder = withTrailingSlash(entry);
        _resolutionHashes.emplace_back(folder);
        _searchResolutionsOrder.push_back(std::move(folder));
    }
    if (!hasEmpty)
    {
        _searchResolutionsOrder.emplace_back();
        _resolutionHashes.emplace_back(std::string());
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    std::string folder = withTrailingSlash(order);
    if (front)
    {
        // The hash goes in at the same position as its folder so the two lists stay parallel.
        _resolutionHashes.insert(_resolutionHashes.begin(), StringHash(folder));
        _searchResolutionsOrder.insert(_searchResolutionsOrder.begin(), std::move(folder));
    }
    else
    {
        _resolutionHashes.emplace_back(folder);
        _searchResolutionsOrder.push_back(std::move(folder));
    }
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _searchResolutionsOrder;
}

// Passing _originalSearchPaths itself, as setDefaultResourceRootPath does, skips the self-copy.
// Relative entries are normalised but not prefixed with the root. The root is kept only once and
// appended last when missing: with root "/r/", {"dlc", "/r/"} becomes {"dlc/", "/r/"}.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (&searchPaths != &_originalSearchPaths)
        _originalSearchPaths = searchPaths;

    clearCachesLocked();
    _searchPaths.clear();

    bool hasDefaultRoot = false;
    for (const std::string& entry : _originalSearchPaths)
    {
        std::string processed = withTrailingSlash(convertPathFormatToNormal(entry));
        if (entry == _defaultResourceRootPath || processed == _defaultResourceRootPath)
        {
            if (hasDefaultRoot)
                continue;
            hasDefaultRoot = true;
        }
        _searchPaths.push_back(std::move(processed));
    }
    if (!hasDefaultRoot)
        _searchPaths.push_back(_defaultResourceRootPath);

    _slimSearchPaths = _searchPaths;
}

// Relative paths are prefixed with the default root, so with root "/r/" adding "x" at the back
// turns {"/r/"} into {"/r/x/", "/r/"}. The original list keeps the path as it was given.
void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    std::string processed = withTrailingSlash(isAbsolutePath(path) ? path : _defaultResourceRootPath + path);
    if (front)
    {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), path);
        _searchPaths.insert(_searchPaths.begin(), processed);
        _slimSearchPaths.insert(_slimSearchPaths.begin(), processed);
        return;
    }

    _originalSearchPaths.push_back(path);
    if (!_searchPaths.empty() && _searchPaths.back() == _defaultResourceRootPath)
    {
        // Keep the default root last.
        _searchPaths.insert(_searchPaths.end() - 1, processed);
        // The slim list can be empty even when the full list is not; then the path is simply
        // appended.
        if (_slimSearchPaths.empty())
            _slimSearchPaths.push_back(processed);
        else
            _slimSearchPaths.insert(_slimSearchPaths.end() - 1, processed);
    }
    else
    {
        _searchPaths.push_back(processed);
        _slimSearchPaths.push_back(processed);
    }
}

std::vector<std::string> FileUtils::getSearchPaths() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _searchPaths;
}

std::vector<std::string> FileUtils::getOriginalSearchPaths() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _originalSearchPaths;
}

// The root is normalised and given a trailing slash before the comparison, so a spelling that
// normalises to the same root changes nothing. Otherwise the search paths are rebuilt from the
// originals.
void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    std::string root = withTrailingSlash(convertPathFormatToNormal(path));
    if (root == _defaultResourceRootPath)
        return;
    clearCachesLocked();
    _defaultResourceRootPath = std::move(root);
    setSearchPaths(_originalSearchPaths);
}

std::string FileUtils::getDefaultResourceRootPath() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _defaultResourceRootPath;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _writablePath = writablePath;
}

std::string FileUtils::getBundlePath() const { return std::string(); }

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const { return filenameUtf8; }

// Only a leading '/' counts as absolute.
bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

// Relative names go through the full lookup, so they fill the path cache or log a miss.
bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (isAbsolutePath(dirPath))
        return isDirectoryExistInternal(dirPath);
    return !fullPathForDirectory(dirPath).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat st;
    return ::stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The extension includes the dot and is lowercased in ASCII only: "Img.PNG" gives ".png".
std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    const size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = filePath.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Splits at the last '/' or '\\', whichever comes later.
std::string FileUtils::getFileBasename(const std::string& filePath) const
{
    const size_t sep = filePath.find_last_of("/\\");
    return sep == std::string::npos ? filePath : filePath.substr(sep + 1);
}

// Each failure has its own status: NotFound for an empty name, a null buffer or a failed lookup;
// ReadFailed for stat errors, a buffer that could not grow, or a short read; NotRegularFile;
// OpenFailed. A short read shrinks the buffer to the bytes actually read, and an empty file reads
// nothing and returns OK.
FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer) const
{
    if (filename.empty() || !buffer)
        return Status::NotFound;

    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return Status::NotFound;

    const std::string path = getSuitableFOpen(fullPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Status::ReadFailed;
    if (!S_ISREG(st.st_mode))
        return Status::NotRegularFile;

    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return Status::OpenFailed;

    const size_t size = static_cast<size_t>(st.st_size);
    buffer->resize(size);
    if (buffer->size() < size)
    {
        // The target could not grow: never write past it.
        std::fclose(fp);
        return Status::ReadFailed;
    }
    const size_t read = size > 0 ? std::fread(buffer->buffer(), 1, size, fp) : 0;
    std::fclose(fp);
    if (read < size)
    {
        buffer->resize(read);
        return Status::ReadFailed;
    }
    return Status::OK;
}

// Returns an empty map here, so loadFilenameLookupDictionaryFromFile stops at its empty check.
ValueMap FileUtils::getValueMapFromFile(const std::string&) const { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char*, int) const { return ValueMap(); }

} // namespace tessera
