/*
 * Screens property-list bytes before libplist parses them, and hands back a copy fit for parsing.
 * From XML text, runs starting at a NUL are removed and the element nesting is counted, which
 * refuses too many nested arrays and dictionaries. A binary list is walked from its root object
 * over an explicit stack; malformed offsets and counts, too many visits and too deep nesting are
 * refused. Each string it reaches is shortened in place to the text before its first NUL.
 */
#include "platform/linux/PropertyListCheck.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/Log.h"

namespace tessera {
namespace platform {

namespace {

// Elements of any name nested this much deeper than the container cap are refused as well, so
// that the check does not depend on which names the library takes for containers.
constexpr size_t kElementSlack = 8;

void logTooDeep()
{
    log("tessera: property list refused: nested deeper than %d arrays and dictionaries", kMaxPropertyListDepth);
}

// ---- XML ----

std::string withoutNulBytes(const char* bytes, size_t length)
{
    std::string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        if (bytes[i] != '\0')
        {
            out += bytes[i++];
            continue;
        }
        // A NUL drops everything up to the next '<', so "ab\0cd<x/>" becomes "ab<x/>", and the
        // markup that follows survives.
        while (i < length && bytes[i] != '<')
            ++i;
    }
    return out;
}

bool startsWith(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Follows the element nesting the way the library's reader does (comments, processing
// instructions, declarations and CDATA are skipped, quoted attribute values may hold '>').
// Malformed text is left to the library, which refuses it.
bool xmlDepthAllowed(const std::string& text)
{
    std::vector<std::string> open;
    int containers = 0;
    size_t i = 0;
    const size_t n = text.size();
    for (;;)
    {
        const size_t lt = text.find('<', i);
        // Running out of tags, or a '<' as the last byte, ends the scan as allowed.
        if (lt == std::string::npos || lt + 1 >= n)
            return true;
        const char* skipTo = nullptr;
        size_t from = lt;
        if (startsWith(text, lt, "<?"))
            skipTo = "?>", from = lt + 2;
        else if (startsWith(text, lt, "<!--"))
            skipTo = "-->", from = lt + 4;
        else if (startsWith(text, lt, "<![CDATA["))
            skipTo = "]]>", from = lt + 9;
        else if (startsWith(text, lt, "<!"))
            skipTo = ">", from = lt + 2;
        // Comments, declarations, CDATA and processing instructions open nothing; one left
        // unterminated ends the scan as allowed.
        if (skipTo)
        {
            const size_t end = text.find(skipTo, from);
            if (end == std::string::npos)
                return true;
            i = end + std::strlen(skipTo);
            continue;
        }

        const bool closing = text[lt + 1] == '/';
        const size_t nameBegin = lt + (closing ? 2 : 1);
        size_t nameEnd = text.find_first_of(" \t\r\n/>", nameBegin);
        if (nameEnd == std::string::npos)
            return true;
        size_t close = nameEnd;
        char quote = 0;
        // A '>' inside a quoted attribute value does not end the tag: <a b=">"> closes at its last
        // '>'.
        for (; close < n; ++close)
        {
            const char c = text[close];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (close >= n)
            return true;
        const std::string name = text.substr(nameBegin, nameEnd - nameBegin);
        const bool container = name == "array" || name == "dict";
        if (closing)
        {
            // The library refuses a closing tag that does not match; so does the check.
            if (open.empty() || open.back() != name)
                return true;
            if (container)
                --containers;
            open.pop_back();
        }
        else if (text[close - 1] != '/')
        {
            open.push_back(name);
            if (container)
                ++containers;
            // With a cap of N, the (N+1)-th nested array or dict refuses the text, and so does
            // nesting more than N+8 elements of any names.
            if (containers > kMaxPropertyListDepth ||
                open.size() > static_cast<size_t>(kMaxPropertyListDepth) + kElementSlack)
                return false;
        }
        i = close + 1;
    }
}

// ---- Binary ----

class BinaryList
{
public:
    // Keeps a reference to the caller's string and shortens strings in it in place; the string
    // must outlive this object.
    BinaryList(std::string& bytes) : _bytes(bytes) {}

    // False when the list does not hold together or is too deep or too large.
    bool check(bool* tooDeep);

private:
    bool readUInt(size_t pos, unsigned width, uint64_t* out) const;
    bool objectOffset(uint64_t index, size_t* out) const;
    // The element count of the object at `pos` and where its contents start; `field`/`fieldWidth`
    // locate the stored count (width 0: the marker's low nibble).
    bool countOf(size_t pos, uint64_t* count, size_t* contents, size_t* field, unsigned* fieldWidth) const;
    bool cutString(size_t pos, unsigned unitSize);
    void storeCount(size_t field, unsigned fieldWidth, uint64_t count);

    std::string& _bytes;
    size_t _end = 0; // where the offset table starts: objects lie before it
    unsigned _offsetSize = 0;
    unsigned _refSize = 0;
    uint64_t _objectCount = 0;
    uint64_t _root = 0;
    uint64_t _tableOffset = 0;
};

bool BinaryList::readUInt(size_t pos, unsigned width, uint64_t* out) const
{
    // Written as size - pos < width, so a position near the top of size_t cannot wrap the sum.
    // Reads big-endian: the bytes 01 2C give 300.
    if (width == 0 || width > 8 || pos > _bytes.size() || _bytes.size() - pos < width)
        return false;
    uint64_t v = 0;
    for (unsigned k = 0; k < width; ++k)
        v = (v << 8) | static_cast<uint8_t>(_bytes[pos + k]);
    *out = v;
    return true;
}

bool BinaryList::objectOffset(uint64_t index, size_t* out) const
{
    uint64_t offset = 0;
    if (index >= _objectCount || !readUInt(_tableOffset + index * _offsetSize, _offsetSize, &offset))
        return false;
    // An offset below 8 would point into the "bplist00" header, and one at or past _end into the
    // offset table or the trailer.
    if (offset < 8 || offset >= _end)
        return false;
    *out = static_cast<size_t>(offset);
    return true;
}

bool BinaryList::countOf(size_t pos, uint64_t* count, size_t* contents, size_t* field, unsigned* fieldWidth) const
{
    const uint8_t marker = static_cast<uint8_t>(_bytes[pos]);
    if ((marker & 0x0F) != 0x0F)
    {
        *count = marker & 0x0F;
        *contents = pos + 1;
        *field = pos;
        *fieldWidth = 0;
        return true;
    }
    if (pos + 1 >= _end)
        return false;
    const uint8_t intMarker = static_cast<uint8_t>(_bytes[pos + 1]);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
        return false;
    // The integer marker's low nibble n gives a field of 2^n bytes, with n at most 3. Example:
    // marker 0x5F, then 0x11 and the bytes 01 2C, is a 300-unit string whose contents start at pos
    // + 4.
    const unsigned width = 1u << (intMarker & 0x0F);
    // readUInt bounds the read by the whole buffer; the second test keeps the count field inside
    // the objects region.
    if (!readUInt(pos + 2, width, count) || pos + 2 + width > _end)
        return false;
    *contents = pos + 2 + width;
    *field = pos + 2;
    *fieldWidth = width;
    return true;
}

void BinaryList::storeCount(size_t field, unsigned fieldWidth, uint64_t count)
{
    if (fieldWidth == 0)
    {
        // Only shorter counts are stored, so a new count always fits a nibble that held the old
        // one.
        _bytes[field] = static_cast<char>((static_cast<uint8_t>(_bytes[field]) & 0xF0) | (count & 0x0F));
        return;
    }
    for (unsigned k = 0; k < fieldWidth; ++k)
        _bytes[field + fieldWidth - 1 - k] = static_cast<char>((count >> (8 * k)) & 0xFF);
}

// Shortens a string (unitSize 1: ASCII, 2: UTF-16) to the characters before its first NUL.
bool BinaryList::cutString(size_t pos, unsigned unitSize)
{
    uint64_t count = 0;
    size_t contents = 0, field = 0;
    unsigned fieldWidth = 0;
    if (!countOf(pos, &count, &contents, &field, &fieldWidth))
        return false;
    // Comparing by division keeps count * unitSize from overflowing.
    if (count > (_end - contents) / unitSize)
        return false;
    uint64_t kept = 0;
    while (kept < count)
    {
        const size_t at = contents + static_cast<size_t>(kept) * unitSize;
        // For UTF-16 a NUL is a unit of two zero bytes. Example: an ASCII string of count 5
        // holding "ab", NUL, "cd" is given count 2.
        if (_bytes[at] == '\0' && (unitSize == 1 || _bytes[at + 1] == '\0'))
            break;
        ++kept;
    }
    // The library refuses an empty UTF-16 string; an empty ASCII one says the same.
    if (kept == 0 && unitSize == 2)
    {
        // Rewrites the marker as an ASCII string whose count is zero, so any count bytes after it
        // are no longer read as part of the object.
        _bytes[pos] = '\x50';
        return true;
    }
    if (kept < count)
        storeCount(field, fieldWidth, kept);
    return true;
}

bool BinaryList::check(bool* tooDeep)
{
    *tooDeep = false;
    // "bplist00", at least one object, then the 32-byte trailer.
    if (_bytes.size() < 8 + 1 + 32)
        return false;
    const size_t trailer = _bytes.size() - 32;
    // Trailer layout: the offset size at byte 6 and the reference size at byte 7, then the object
    // count, root index and table offset as 8-byte big-endian integers.
    _offsetSize = static_cast<uint8_t>(_bytes[trailer + 6]);
    _refSize = static_cast<uint8_t>(_bytes[trailer + 7]);
    if (!readUInt(trailer + 8, 8, &_objectCount) || !readUInt(trailer + 16, 8, &_root) ||
        !readUInt(trailer + 24, 8, &_tableOffset))
        return false;
    if (_offsetSize == 0 || _offsetSize > 8 || _refSize == 0 || _refSize > 8 || _objectCount == 0 ||
        _root >= _objectCount || _tableOffset < 9 || _tableOffset > trailer)
        return false;
    // Example: a 12-byte table with 2-byte offsets admits at most 6 objects, which also keeps
    // every table read in objectOffset inside the table.
    if (_objectCount > (trailer - _tableOffset) / _offsetSize)
        return false;
    _end = static_cast<size_t>(_tableOffset);

    // Each string is cut once, however many references lead to it.
    std::vector<bool> stringSeen(static_cast<size_t>(_objectCount), false);
    // (object, level): the root is level 1; a container's elements are one level deeper.
    std::vector<std::pair<uint64_t, int>> pending{{_root, 1}};
    size_t nodes = 0;
    while (!pending.empty())
    {
        const uint64_t index = pending.back().first;
        const int level = pending.back().second;
        pending.pop_back();
        // Every visit counts, shared and repeated objects included, so references that loop end at
        // the node or level limit instead of running forever.
        if (++nodes > kMaxPropertyListNodes)
            return false;
        size_t pos = 0;
        if (!objectOffset(index, &pos))
            return false;
        const uint8_t type = static_cast<uint8_t>(_bytes[pos]) >> 4;
        if (type == 0x5 || type == 0x6)
        {
            if (!stringSeen[static_cast<size_t>(index)])
            {
                stringSeen[static_cast<size_t>(index)] = true;
                if (!cutString(pos, type == 0x5 ? 1 : 2))
                    return false;
            }
            continue;
        }
        // Only arrays (0xA), sets (0xC) and dictionaries (0xD) are walked; the other types have no
        // children to follow.
        if (type != 0xA && type != 0xC && type != 0xD)
            continue;
        // The level is tested before the count is read. The root is level 1, so a container at
        // level kMaxPropertyListDepth + 1 is refused and reported as too deep.
        if (level > kMaxPropertyListDepth)
        {
            *tooDeep = true;
            return false;
        }
        uint64_t count = 0;
        size_t contents = 0, field = 0;
        unsigned fieldWidth = 0;
        if (!countOf(pos, &count, &contents, &field, &fieldWidth))
            return false;
        const uint64_t refs = type == 0xD ? count * 2 : count;
        // count is tested on its own as well, because count * 2 can wrap around and pass the
        // second test alone.
        if (count > (_end - contents) / _refSize || refs > (_end - contents) / _refSize)
            return false;
        // Bounds both the visits still allowed and the size of the pending stack before anything
        // is pushed.
        if (refs > kMaxPropertyListNodes - nodes || pending.size() + refs > kMaxPropertyListNodes)
            return false;
        for (uint64_t k = 0; k < refs; ++k)
        {
            uint64_t child = 0;
            if (!readUInt(contents + static_cast<size_t>(k) * _refSize, _refSize, &child) || child >= _objectCount)
                return false;
            pending.emplace_back(child, level + 1);
        }
    }
    return true;
}

} // namespace

bool checkPropertyList(const char* bytes, size_t length, std::string* checked, bool* binary)
{
    checked->clear();
    *binary = false;
    if (!bytes || length == 0)
        return false;
    *binary = length >= 8 && std::memcmp(bytes, "bplist00", 8) == 0;
    if (*binary)
    {
        // The caller's bytes are copied, because the binary check shortens strings in the copy.
        checked->assign(bytes, length);
        bool tooDeep = false;
        if (BinaryList(*checked).check(&tooDeep))
            return true;
        if (tooDeep)
            logTooDeep();
        checked->clear();
        return false;
    }

    *checked = std::memchr(bytes, '\0', length) ? withoutNulBytes(bytes, length) : std::string(bytes, length);
    if (xmlDepthAllowed(*checked))
        return true;
    logTooDeep();
    checked->clear();
    return false;
}

} // namespace platform
} // namespace tessera
