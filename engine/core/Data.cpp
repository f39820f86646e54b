#include "core/Data.h"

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
    if (this != &other)
        copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other)
        move(other);
    return *this;
}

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
    if (bytes == _bytes)
    {
        // Growing our own buffer in place would read past it: only shrinking is a size change.
        if (size <= _size)
        {
            _size = size;
            return size;
        }
        auto* grown = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (!grown)
            return 0;
        std::memcpy(grown, _bytes, static_cast<size_t>(_size));
        std::memset(grown + _size, 0, static_cast<size_t>(size - _size));
        clear();
        _bytes = grown;
        _size = size;
        return size;
    }
    clear();
    _bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!_bytes)
        return 0;
    std::memcpy(_bytes, bytes, static_cast<size_t>(size));
    _size = size;
    return size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    _bytes = bytes;
    _size = size;
}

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
