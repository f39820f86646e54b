// File mapping, patch files and slim search paths of FileUtils.

#include "platform/FileUtils.h"

#include "core/JsonParse.h"
#include "core/Log.h"

namespace tessera {

namespace {

// Only '/' counts as a separator. Example: "a/b/c.png" has its last slash at index 3, so the
// result is 4, the start of "c.png"; a name without a slash gives 0.
size_t baseNameOffset(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Splits on both '/' and '\\' and looks for a component that is exactly "..". Example: "a/../b" is
// true, while "a..b" and "..." are false.
bool hasParentComponent(const std::string& path)
{
    size_t start = 0;
    // Using <= lets the last component, including an empty one after a trailing separator, be
    // checked; once end is the string's size, start passes it and the loop stops.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return true;
        start = end + 1;
    }
    return false;
}

// The folder must end with '/', so "/data/app/" does not match "/data/apple/x", and the path must
// be longer, so the folder itself is refused. An empty folder matches nothing.
bool isInsideFolder(const std::string& path, const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0;
}

} // namespace

bool FileUtils::isAllowedMappingTarget(const std::string& path) const
{
    // Mapping lists and diff lists come from outside: a target may not climb out of the
    // folder it is resolved in, and an absolute one must lie in the bundle or the writable folder.
    if (hasParentComponent(path))
        return false;
    // A relative target that has passed the ".." test is accepted, since it is resolved inside
    // whatever folder it is looked up in.
    if (!isAbsolutePath(path))
        return true;
    return isInsideFolder(path, getBundlePath()) || isInsideFolder(path, getWritablePath());
}

std::string FileUtils::lookupFileMapping(const std::string& newName) const
{
    // The key borrows the base name from newName's storage, so the look-up allocates nothing; the
    // key must not outlive newName.
    StringKey key;
    key.ref = newName.c_str() + baseNameOffset(newName);
    key.hash = StringKey::hashOf(key.ref);
    auto it = _fileMappings.find(key);
    if (it == _fileMappings.end())
        return std::string();
    // The base name only picks the collection; the collection chooses among its entries using the
    // resolution hashes and the full name.
    return it->second.getPathWithResolutions(_resolutionHashes, newName);
}

int FileUtils::addFileMapping(const std::string& filename, const std::string& mappedPath)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    TS_RETURN_IF(!isAllowedMappingTarget(mappedPath), -1,
                 "tessera: addFileMapping: %s -> %s refused: outside the bundle and the writable folder",
                 filename.c_str(), mappedPath.c_str());
    StringKey key;
    // operator[] creates an empty collection the first time a base name appears, so "ui/a.png" and
    // "fx/a.png" share one collection.
    key.name = filename.substr(baseNameOffset(filename));
    key.hash = StringKey::hashOf(key.name.c_str());
    return _fileMappings[std::move(key)].appendMappingFile(filename, mappedPath);
}

int FileUtils::addPatchFile(const std::string& filename, const std::string& patchFolder)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Only the file name is checked; patchFolder is passed on without any check here.
    TS_RETURN_IF(filename.empty() || hasParentComponent(filename), -1,
                 "tessera: addPatchFile: %s refused: outside the patch folder %s", filename.c_str(),
                 patchFolder.c_str());
    StringKey key;
    key.name = filename.substr(baseNameOffset(filename));
    key.hash = StringKey::hashOf(key.name.c_str());
    return _fileMappings[std::move(key)].appendPatchFile(filename, patchFolder);
}

bool FileUtils::loadFileMappingFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return false;

    rapidjson::Document doc;
    rapidjson::ParseResult parsed;
    {
        // buffer is released when this block ends, once parsing is done.
        allocator::ByteBuffer buffer = getBufferFromFile(fullPath);
        // Missing or empty contents are parsed as "" with size 0, which fails the parse below.
        const char* text = buffer.data() ? reinterpret_cast<const char*>(buffer.data()) : "";
        parsed = json::parse(doc, text, buffer.size(), "loadFileMappingFromFile");
    }
    // A parse error returns before any mapping is added.
    TS_RETURN_IF(parsed.IsError(), false, "loadFileMappingFromFile ParseError %d\n", static_cast<int>(parsed.Code()));
    if (!doc.IsObject())
    {
        log("loadFileMappingFromFile %s is not a JSON object", filename.c_str());
        return false;
    }

    int count = 0;
    for (auto member = doc.MemberBegin(); member != doc.MemberEnd(); ++member)
    {
        // Entries without a string "mapping" are skipped, not guessed at.
        if (!member->value.IsObject())
            continue;
        auto mapping = member->value.FindMember("mapping");
        if (mapping == member->value.MemberEnd() || !mapping->value.IsString())
            continue;
        const std::string name(member->name.GetString(), member->name.GetStringLength());
        const std::string mapped(mapping->value.GetString(), mapping->value.GetStringLength());
        // Refused entries are skipped. Example: of three entries, one with a ".." target, two are
        // counted, and the result is still true.
        if (addFileMapping(name, mapped) >= 0)
            ++count;
    }
    log("loadFileMappingFromFile %d in repo from %s", count, filename.c_str());
    return true;
}

void FileUtils::setSlimSearchPaths(const std::vector<std::string>& searchPaths)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // setSearchPaths runs with the new list for whatever else it sets, and then the previous
    // _searchPaths is put back. The recursive mutex lets setSearchPaths lock again on this thread.
    std::vector<std::string> kept = _searchPaths;
    setSearchPaths(searchPaths);
    _searchPaths = std::move(kept);
}

std::string FileUtils::getFullPathInCache(const std::string& filename) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    auto it = _fullPathCache.find(filename);
    // Reads only the cache and resolves nothing; a name not cached gives an empty string.
    return it == _fullPathCache.end() ? std::string() : it->second;
}

std::string FileUtils::getRawPathInRepoCache(const std::string& fullPath) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    auto it = _repoRawPathCache.find(fullPath);
    // On a miss, the given path is returned unchanged, not an empty string.
    return it == _repoRawPathCache.end() ? fullPath : it->second;
}

} // namespace tessera
