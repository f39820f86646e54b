/*
 * Owns one byte buffer at a time: copy() allocates a new block with std::malloc and fills it,
 * move() hands the pointer over and leaves the source empty, and clear() passes the buffer to
 * ccFree. Copy construction and assignment go through copy(), and move construction and assignment
 * go through move().
 */
#include "core/Data.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/QWAllocator.h"

namespace tessera {

const Data Data::Null;

Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept { move(other); }

Data::~Data() { clear(); }

Data& Data::operator=(const Data& other)
{
    if (this == &other)
        return *this;
    // copy() keeps the old bytes for an empty source; assignment must not.
    if (other.isNull())
        clear();
    else
        copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other)
        move(other);
    return *this;
}

// Clears only when the buffers differ: if both hold the same pointer, clearing first would free
// the bytes about to be adopted.
void Data::move(Data& other)
{
    if (_bytes != other._bytes)
        clear();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
}

ssize_t Data::copy(const unsigned char* bytes, ssize_t size)
{
    if (size <= 0 || !bytes)
        return 0;
    // A prefix of our own buffer just shortens it: copy(getBytes(), 4) on a 10-byte buffer sets
    // the size to 4 and allocates nothing.
    if (bytes == _bytes && size <= _size)
    {
        _size = size;
        return size;
    }
    // The source may lie in our own buffer: read only what it holds (zeros past
    // its end) and release it only after the copy.
    size_t readable = static_cast<size_t>(size);
    const auto source = reinterpret_cast<uintptr_t>(bytes);
    const auto begin = reinterpret_cast<uintptr_t>(_bytes);
    // With 10 bytes held and the source starting 6 bytes in, asking for 8 reads 4 and zero-fills
    // the other 4.
    if (_bytes && source >= begin && (source == begin || source < begin + static_cast<size_t>(_size)))
        readable = std::min(readable, begin + static_cast<size_t>(_size) - source);

    auto* fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!fresh)
        return 0;
    std::memcpy(fresh, bytes, readable);
    std::memset(fresh + readable, 0, static_cast<size_t>(size) - readable);
    clear();
    _bytes = fresh;
    _size = size;
    return size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    _bytes = bytes;
    _size = size;
}

// Hands the buffer and its ownership to the caller and leaves this Data null; size may be a null
// pointer.
unsigned char* Data::takeBuffer(ssize_t* size)
{
    unsigned char* buffer = _bytes;
    if (size)
        *size = _size;
    _bytes = nullptr;
    _size = 0;
    return buffer;
}

void Data::clear()
{
    ccFree(_bytes);
    _bytes = nullptr;
    _size = 0;
}

bool Data::isNull() const { return _bytes == nullptr || _size == 0; }

} // namespace tessera
