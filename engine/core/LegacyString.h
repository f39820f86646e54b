#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "core/Clonable.h"
#include "core/Ref.h"

namespace tessera {

class DataVisitor;

// The older interface's reference-counted string (script class "CCString").
class __String : public Ref, public Clonable
{
public:
    __String();
    explicit __String(const char* str);
    explicit __String(const std::string& str);
    __String(const __String& str);
    virtual ~__String();

    __String& operator=(const __String& other);

    // Formats into a 102400-byte buffer (longer text is cut); false only when
    // the buffer cannot be allocated.
    bool initWithFormatAndValist(const char* format, va_list ap)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 0)))
#endif
        ;
    bool initWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // atoi of the text; 0 when empty.
    int intValue() const;
    unsigned int uintValue() const;
    // utils::atof of the text (at most 7 decimals count); 0 when empty.
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false" (exactly); true otherwise.
    bool boolValue() const;

    const char* getCString() const { return _string.c_str(); }
    // In bytes.
    int length() const { return static_cast<int>(_string.length()); }
    // strcmp with the text.
    int compare(const char* str) const;

    void append(const std::string& str) { _string.append(str); }

    // True when pObject is a __String with the same bytes.
    virtual bool isEqual(const Ref* pObject);
    virtual void acceptVisitor(DataVisitor& visitor);
    __String* clone() const override;

    // All creators return autoreleased strings.
    static __String* create(const std::string& str);
    static __String* createWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    // Copies the bytes; the text ends at the first zero byte. Null for null bytes.
    static __String* createWithData(const unsigned char* pData, size_t nLen);
    // The whole file as text, read through FileUtils (unpacked when packed); empty
    // when the file cannot be read.
    static __String* createWithContentsOfFile(const std::string& filename);

    std::string _string;
};

} // namespace tessera
