/*
 * Declares Data, a byte buffer that is copied and moved as a value, with copy(), fastSet() and
 * takeBuffer() to fill it from raw buffers or hand its buffer out.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tessera {

// An owned byte buffer; the bytes are always released with ccFree.
class Data
{
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    ssize_t copy(const unsigned char* bytes, ssize_t size);
    // Adopts the pointer without copying it and without releasing the previous buffer.
    void fastSet(unsigned char* bytes, ssize_t size);
    unsigned char* takeBuffer(ssize_t* size);
    void clear();
    bool isNull() const;

private:
    void move(Data& other);

    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

} // namespace tessera
