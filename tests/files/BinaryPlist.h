/*
 * Builds the bytes of a binary property list. Each add call appends one encoded object and returns
 * its index, and objects stay in insertion order. bytes() writes the "bplist00" header and then
 * the objects. After them come a table of 8-byte big-endian offsets and a 32-byte trailer that
 * holds the object count, the root index and the table's offset. next() tells a caller the index
 * the next object will get, so an array or dict can refer to it before it exists.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace files_test {

// Builds binary lists by hand, so that a test can hold what the library's writer never makes:
// NUL characters inside strings, references forming long chains, cycles or shared subtrees.
// References are 4 bytes, offsets 8.
class BinaryPlist
{
public:
    // The marker counts bytes, and the raw bytes follow it unchanged, so NUL characters survive.
    int ascii(const std::string& s) { return add(marker(0x5, s.size()) + s); }
    int utf16(const std::u16string& s)
    {
        // Each UTF-16 unit becomes two bytes, high byte first. For example, u"A" gives "\0A". The
        // marker counts units, not bytes.
        std::string units;
        for (char16_t u : s)
            units += std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
        return add(marker(0x6, s.size()) + units);
    }
    // Marker 0x10 is followed by a single byte, so only values 0 to 255 fit.
    int integer(uint8_t v) { return add(std::string{'\x10', static_cast<char>(v)}); }
    // Element indexes may name objects added later.
    int array(const std::vector<int>& elements) { return add(marker(0xA, elements.size()) + refs(elements)); }
    int dict(const std::vector<int>& keys, const std::vector<int>& values)
    {
        // The count comes from keys alone. All key references come first, then all value
        // references.
        return add(marker(0xD, keys.size()) + refs(keys) + refs(values));
    }
    // This is the index the next added object will receive.
    int next() const { return static_cast<int>(_objects.size()); }

    std::string bytes(int root) const
    {
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const std::string& object : _objects)
        {
            // Offsets count from the start of the output, header included, so the first object is
            // at 8.
            offsets.push_back(out.size());
            out += object;
        }
        const uint64_t table = out.size();
        for (uint64_t offset : offsets)
            out += big(offset, 8);
        // The trailer starts with six zero bytes, then offset size 8 and reference size 4. The
        // three 8-byte fields below bring it to 32 bytes.
        out += std::string(6, '\0') + '\x08' + '\x04';
        return out + big(_objects.size(), 8) + big(static_cast<uint64_t>(root), 8) + big(table, 8);
    }

private:
    static std::string big(uint64_t v, int width)
    {
        std::string out;
        // Writes the highest byte first. For example, big(0x1234, 4) gives 00 00 12 34.
        for (int k = width - 1; k >= 0; --k)
            out += static_cast<char>((v >> (8 * k)) & 0xFF);
        return out;
    }
    static std::string marker(int type, size_t count)
    {
        // A count under 15 fits in the marker's low four bits. A larger count sets those bits to
        // 0xF and follows with a 4-byte integer object. For example, 20 elements in an array give
        // AF 12 00 00 00 14.
        if (count < 15)
            return std::string(1, static_cast<char>(type << 4 | static_cast<int>(count)));
        return std::string{static_cast<char>(type << 4 | 0xF), '\x12'} + big(count, 4);
    }
    static std::string refs(const std::vector<int>& indexes)
    {
        std::string out;
        for (int i : indexes)
            out += big(static_cast<uint64_t>(i), 4);
        return out;
    }
    int add(std::string object)
    {
        _objects.push_back(std::move(object));
        // The new object's index is one less than the new size.
        return static_cast<int>(_objects.size()) - 1;
    }

    std::vector<std::string> _objects;
};

} // namespace files_test
