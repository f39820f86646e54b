/*
 * Adapts a std::string, Data or ByteBuffer to the one resize-and-write interface used by file
 * reads; these are the members that do more than forward.
 */
#include "platform/ResizableBuffer.h"

#include <cstdlib>

#include "core/QWAllocator.h"

namespace tessera {

// The string copies the bytes, so the block is freed here in every case; a null block or n of 0
// leaves the string empty.
void ResizableBufferAdapter<std::string>::swallow(void* block, size_t n)
{
    if (block && n)
        _target->assign(static_cast<const char*>(block), n);
    else
        _target->clear();
    ccFree(block);
}

void ResizableBufferAdapter<Data>::resize(size_t n)
{
    const size_t current = size();
    // Growth reallocates the existing bytes; shrinking keeps the allocation and records the
    // smaller size.
    if (n > current)
    {
        auto* grown = static_cast<unsigned char*>(std::realloc(_target->getBytes(), n));
        if (!grown)
            return;
        _target->fastSet(grown, static_cast<ssize_t>(n));
    }
    else if (n < current)
    {
        _target->fastSet(_target->getBytes(), static_cast<ssize_t>(n));
    }
}

void ResizableBufferAdapter<Data>::swallow(void* block, size_t n)
{
    _target->clear();
    _target->fastSet(static_cast<unsigned char*>(block), static_cast<ssize_t>(n));
}

} // namespace tessera
