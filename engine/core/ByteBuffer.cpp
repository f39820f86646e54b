/*
 * Owns one block on the engine allocator and tracks only a logical size. Every path that drops or
 * replaces the block (destructor, move-assignment, reset, clear) frees it, and takeBuffer hands it
 * out instead.
 */
#include "core/ByteBuffer.h"

#include "core/QWAllocator.h"

namespace tessera {
namespace allocator {

ByteBuffer::~ByteBuffer() { clear(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : _data(other._data), _size(other._size)
{
    other._data = nullptr;
    other._size = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other)
    {
        clear();
        _data = other._data;
        _size = other._size;
        other._data = nullptr;
        other._size = 0;
    }
    return *this;
}

bool ByteBuffer::resize(size_t n)
{
    // No capacity is kept: after resize(10) then resize(5), a resize(8) reallocates because _size
    // is 5.
    if (n > 0 && (!_data || _size < n))
    {
        auto* grown = static_cast<unsigned char*>(ccRealloc(_data, n));
        if (!grown)
            return false;
        _data = grown;
    }
    _size = n;
    return true;
}

void ByteBuffer::reset(unsigned char* block, size_t n)
{
    // Adopting the block already held must not free it.
    if (block != _data)
        ccFree(_data);
    _data = block;
    _size = block ? n : 0;
}

unsigned char* ByteBuffer::takeBuffer(size_t* size)
{
    unsigned char* block = _data;
    if (size)
        *size = _size;
    _data = nullptr;
    _size = 0;
    return block;
}

void ByteBuffer::clear()
{
    ccFree(_data);
    _data = nullptr;
    _size = 0;
}

} // namespace allocator
} // namespace tessera
