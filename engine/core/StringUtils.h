#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessera {
namespace StringUtils {

// printf-style formatting into a string.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A number as a default-formatted stream writes it (6 significant digits for
// floating-point values).
std::string toString(int value);
std::string toString(unsigned int value);
std::string toString(long value);
std::string toString(unsigned long value);
std::string toString(long long value);
std::string toString(unsigned long long value);
std::string toString(float value);
std::string toString(double value);
std::string toString(long double value);

// Strict conversions. On failure the output is left as it was.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);

// Characters of the text up to its first zero byte; 0 when it is not valid UTF-8.
long getCharacterCountInUTF8String(const std::string& utf8);

// Character classes of the label line breaker.
bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);
bool isUnicodeNonBreaking(char32_t ch);

// A UTF-8 string edited by characters (text fields, rich text).
class StringUTF8
{
public:
    struct CharUTF8
    {
        std::string _char; // the bytes of one character
    };
    using CharUTF8Store = std::vector<CharUTF8>;

    StringUTF8() = default;
    explicit StringUTF8(const std::string& newStr);

    // Invalid UTF-8 logs "Bad utf-8 set string: ..." and leaves the string empty.
    void replace(const std::string& newStr);
    std::size_t length() const { return _str.size(); }

    std::string getAsCharSequence() const;
    // At most len characters from pos; empty from pos >= length().
    std::string getAsCharSequence(std::size_t pos, std::size_t len) const;

    bool deleteChar(std::size_t pos);
    bool insert(std::size_t pos, const std::string& insertStr);
    bool insert(std::size_t pos, const StringUTF8& insertStr);

    CharUTF8Store& getString() { return _str; }
    const CharUTF8Store& getString() const { return _str; }

private:
    CharUTF8Store _str;
};

} // namespace StringUtils
} // namespace tessera
