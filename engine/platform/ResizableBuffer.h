#pragma once

#include <cstddef>
#include <string>

#include "core/ByteBuffer.h"
#include "core/Data.h"

namespace tessera {

// What a file read fills: the raw read resizes and writes through buffer(); unpacking
// hands over a ready block with swallow().
class ResizableBuffer
{
public:
    virtual ~ResizableBuffer() = default;
    virtual size_t size() const = 0;
    // May leave the size unchanged when growing fails; callers check size() afterwards.
    virtual void resize(size_t n) = 0;
    virtual void* buffer() const = 0;
    // Takes over `block` (engine allocator) holding n bytes as the new contents.
    virtual void swallow(void* block, size_t n) = 0;
};

template <typename T> class ResizableBufferAdapter;

template <> class ResizableBufferAdapter<std::string> : public ResizableBuffer
{
public:
    explicit ResizableBufferAdapter(std::string* target) : _target(target) {}
    size_t size() const override { return _target->size(); }
    void resize(size_t n) override { _target->resize(n); }
    void* buffer() const override { return _target->empty() ? nullptr : &_target->front(); }
    void swallow(void* block, size_t n) override;

private:
    std::string* _target;
};

template <> class ResizableBufferAdapter<Data> : public ResizableBuffer
{
public:
    explicit ResizableBufferAdapter(Data* target) : _target(target) {}
    size_t size() const override { return static_cast<size_t>(_target->getSize()); }
    void resize(size_t n) override;
    void* buffer() const override { return _target->getBytes(); }
    void swallow(void* block, size_t n) override;

private:
    Data* _target;
};

template <> class ResizableBufferAdapter<allocator::ByteBuffer> : public ResizableBuffer
{
public:
    explicit ResizableBufferAdapter(allocator::ByteBuffer* target) : _target(target) {}
    size_t size() const override { return _target->size(); }
    void resize(size_t n) override { _target->resize(n); }
    void* buffer() const override { return _target->data(); }
    void swallow(void* block, size_t n) override { _target->reset(static_cast<unsigned char*>(block), n); }

private:
    allocator::ByteBuffer* _target;
};

} // namespace tessera
