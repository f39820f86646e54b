#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessera {

// Sum of the bytes taken as signed values, wrapping: the cheap pre-filter of the mapping table.
uint64_t byteSum(const char* text, size_t length);
inline uint64_t byteSum(const std::string& text) { return byteSum(text.data(), text.size()); }

// One resolution-folder prefix with its byte sum.
struct StringHash
{
    StringHash() = default;
    explicit StringHash(const std::string& text) : str(text), hash(byteSum(text)) {}

    std::string str;
    uint64_t hash = 0;
};

// Every file registered under one base name: patch files (folder + name) and repository
// mappings (name -> mapped path), in registration order.
class FilesCollection
{
public:
    struct FileInfo
    {
        std::string name;    // relative name as registered
        std::string folder;  // patch folder ending with '/'; empty for a mapping
        std::string mapping; // mapped path; empty for a patch file
        uint64_t hash = 0;   // byteSum(name)
    };

    // Both replace an entry of the same name (returning its index) or append one
    // (returning the new number of entries).
    int appendPatchFile(const std::string& name, const std::string& folder);
    int appendMappingFile(const std::string& name, const std::string& mapping);

    // The location of `filename` under the first resolution prefix that has an entry for
    // it: the mapped path, else folder + prefix + filename; empty when none matches.
    // Takes no lock: the file utilities call it under theirs.
    std::string getPathWithResolutions(const std::vector<StringHash>& resolutions, const std::string& filename) const;

    const std::vector<FileInfo>& getFiles() const { return _files; }

private:
    int append(FileInfo&& info);

    std::vector<FileInfo> _files;
};

// Index of the first occurrence of the 4-character `needle` at or after `start` in the
// NUL-terminated `text`, or -1. A non-negative `limit` bounds the search: windows whose
// last character lies at `limit` or beyond are not examined.
int strQuickFind4Chars(const char* text, int start, const char* needle, int32_t limit);

// Index of the last `c` at or before `start`, or -1 (also for a negative start).
int strFindLastOf(const char* text, int start, char c);

} // namespace tessera
