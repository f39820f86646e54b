/*
 * Keeps a list of files registered by relative name, each either a patch file under a folder or a
 * mapping to another path, and finds where a requested file lives under a list of resolution
 * prefixes. Each entry's name carries its byte sum. The sum of a concatenation equals the sum of
 * its parts, so a lookup adds a prefix's sum to the file name's sum and rejects most entries on
 * that number before comparing any strings. Registering a name a second time replaces the earlier
 * entry. Two helpers do short character searches in NUL-terminated text.
 */
#include "platform/FilesCollection.h"

namespace tessera {

uint64_t byteSum(const char* text, size_t length)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(text[i])));
    return sum;
}

int FilesCollection::append(FileInfo&& info)
{
    info.hash = byteSum(info.name);
    // A linear scan; the cheap sum comparison comes first, so most entries are passed over without
    // a string comparison.
    for (size_t i = 0; i < _files.size(); ++i)
    {
        if (_files[i].hash == info.hash && _files[i].name == info.name)
        {
            _files[i] = std::move(info);
            return static_cast<int>(i);
        }
    }
    _files.push_back(std::move(info));
    // This is the new size, so an appended entry's return value is one more than its index.
    return static_cast<int>(_files.size());
}

int FilesCollection::appendPatchFile(const std::string& name, const std::string& folder)
{
    FileInfo info;
    info.name = name;
    info.folder = folder;
    return append(std::move(info));
}

int FilesCollection::appendMappingFile(const std::string& name, const std::string& mapping)
{
    FileInfo info;
    info.name = name;
    info.mapping = mapping;
    return append(std::move(info));
}

std::string FilesCollection::getPathWithResolutions(const std::vector<StringHash>& resolutions,
                                                    const std::string& filename) const
{
    const uint64_t h = byteSum(filename);
    for (const StringHash& prefix : resolutions)
    {
        // byteSum(prefix + filename) equals prefix.hash + h, so candidates are found without
        // building the joined name.
        const uint64_t wanted = prefix.hash + h;
        const size_t wantedLength = prefix.str.size() + filename.size();
        for (const FileInfo& info : _files)
        {
            if (info.hash != wanted || info.name.size() != wantedLength)
                continue;
            // The two halves are compared in place against the stored name, so an entry whose sum
            // and length match only by chance is still skipped.
            if (info.name.compare(0, prefix.str.size(), prefix.str) != 0 ||
                info.name.compare(prefix.str.size(), std::string::npos, filename) != 0)
                continue;
            // A mapping wins over the folder form; an earlier prefix wins over later ones because
            // prefixes form the outer loop.
            if (!info.mapping.empty())
                return info.mapping;
            return info.folder + prefix.str + filename;
        }
    }
    return std::string();
}

int strQuickFind4Chars(const char* text, int start, const char* needle, int32_t limit)
{
    if (!text || !needle || start < 0)
        return -1;
    // All four starting characters must be non-NUL, so the first pack reads nothing past the
    // terminator.
    for (int i = 0; i < 4; ++i)
        if (text[start + i] == '\0')
            return -1;

    // Big-endian packing puts the first character in the top byte, so shifting left and or-ing in
    // the next character keeps the window equal to text[i..i+3].
    auto pack = [](const char* p) {
        return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
               uint32_t(uint8_t(p[3]));
    };
    const uint32_t wanted = pack(needle);
    uint32_t window = pack(text + start);
    // Example: "abcdef", needle "cdef", start 0 gives windows "abcd", "bcde", then "cdef" at i =
    // 2. With limit 5, the check 2 + 3 >= 5 returns -1 before that window is compared.
    for (int i = start;; ++i)
    {
        if (limit >= 0 && i + 3 >= limit)
            return -1;
        if (window == wanted)
            return i;
        const char next = text[i + 4];
        if (next == '\0')
            return -1;
        window = (window << 8) | uint8_t(next);
    }
}

int strFindLastOf(const char* text, int start, char c)
{
    if (!text)
        return -1;
    // Scans backward from start; a negative start skips the loop. start must lie inside the text.
    for (int i = start; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

} // namespace tessera
