#pragma once

#include <cstddef>

namespace tessera {
namespace allocator {

// A plain growable byte block on the engine allocator (ccMalloc/ccRealloc, freed with ccFree).
// Image decoders, the SAX parser and the script loader read whole files into it.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    unsigned char* data() const { return _data; }
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }

    // Grows the block when it is missing or smaller than n; shrinking keeps the block.
    // False, with the buffer unchanged, when growing failed.
    bool resize(size_t n);

    // Frees the current block and takes over `block` (engine allocator) holding n bytes.
    void reset(unsigned char* block, size_t n);

    // Hands the block to the caller, who frees it with ccFree; the buffer is left empty.
    unsigned char* takeBuffer(size_t* size);

    void clear();

private:
    unsigned char* _data = nullptr;
    size_t _size = 0;
};

} // namespace allocator
} // namespace tessera
