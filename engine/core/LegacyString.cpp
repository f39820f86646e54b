/*
 * Implements the reference-counted __String around a std::string. Constructors and create wrap
 * existing text, the init and createWith helpers fill it from printf formats, raw bytes or a file,
 * and the value accessors parse it with atoi and utils::atof.
 */
#include "core/LegacyString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/DataVisitor.h"
#include "core/Utils.h"
#include "platform/FileUtils.h"

namespace tessera {

namespace {
constexpr size_t kFormatBufferSize = 1024 * 100;
}

__String::__String() = default;

__String::__String(const char* str) : _string(str ? str : "") {}

__String::__String(const std::string& str) : _string(str) {}

// The bases are default-constructed rather than copied from str, so only the text is carried over.
__String::__String(const __String& str) : Ref(), Clonable(), _string(str._string) {}

__String::~__String() = default;

__String& __String::operator=(const __String& other)
{
    if (this != &other)
        _string = other._string;
    return *this;
}

bool __String::initWithFormatAndValist(const char* format, va_list ap)
{
    // The buffer comes from the heap on each call and is freed once its text is copied into
    // _string.
    char* buf = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (buf == nullptr)
        return false;
    // vsnprintf always zero-terminates within the buffer, so output longer than 102399 characters
    // is cut, and its return value is not needed.
    std::vsnprintf(buf, kFormatBufferSize, format, ap);
    _string = buf;
    std::free(buf);
    return true;
}

bool __String::initWithFormat(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const bool ok = initWithFormatAndValist(format, ap);
    va_end(ap);
    return ok;
}

int __String::intValue() const { return _string.empty() ? 0 : std::atoi(_string.c_str()); }

// Negative values wrap: "-1" yields the largest unsigned int.
unsigned int __String::uintValue() const { return static_cast<unsigned int>(intValue()); }

float __String::floatValue() const { return _string.empty() ? 0.0f : static_cast<float>(utils::atof(_string.c_str())); }

double __String::doubleValue() const { return _string.empty() ? 0.0 : utils::atof(_string.c_str()); }

bool __String::boolValue() const { return !(_string.empty() || _string == "0" || _string == "false"); }

int __String::compare(const char* str) const { return std::strcmp(getCString(), str); }

bool __String::isEqual(const Ref* pObject)
{
    const __String* other = dynamic_cast<const __String*>(pObject);
    return other != nullptr && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__String* __String::clone() const { return create(_string); }

__String* __String::create(const std::string& str)
{
    __String* ret = new (std::nothrow) __String(str);
    if (ret)
        ret->autorelease();
    return ret;
}

__String* __String::createWithFormat(const char* format, ...)
{
    // An allocation failure returns null without reading the arguments; a failed format buffer
    // leaves the returned string empty.
    __String* ret = create("");
    if (ret == nullptr)
        return nullptr;
    va_list ap;
    va_start(ap, format);
    ret->initWithFormatAndValist(format, ap);
    va_end(ap);
    return ret;
}

__String* __String::createWithData(const unsigned char* pData, size_t nLen)
{
    // An nLen of SIZE_MAX is refused because nLen + 1 would wrap to 0, and the terminator would
    // then be written past a zero-sized buffer.
    if (pData == nullptr || nLen == static_cast<size_t>(-1))
        return nullptr;
    char* buf = static_cast<char*>(std::malloc(nLen + 1));
    if (buf == nullptr)
        return nullptr;
    if (nLen > 0)
        std::memcpy(buf, pData, nLen);
    buf[nLen] = '\0';
    // The std::string is built from the C string, which is where the text stops at the first zero
    // byte: the bytes {'a', 0, 'b'} give "a".
    __String* ret = create(buf);
    std::free(buf);
    return ret;
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    return create(FileUtils::getInstance()->getStringFromFile(filename));
}

} // namespace tessera
