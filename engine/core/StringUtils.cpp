/*
 * Implements printf-style formatting, number to text, strict UTF-8/UTF-32 conversion over the
 * ConvertUTF routines, code point class tests, and StringUTF8. StringUTF8 keeps one entry per
 * character, holding that character's bytes. replace splits validated text into entries, insert
 * and deleteChar add or remove whole entries by index, and getAsCharSequence joins a range back
 * into bytes. Because of this, edits by character index never split a multi-byte sequence.
 */
#include "core/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "core/ConvertUTF.h"
#include "core/Log.h"

namespace tessera {
namespace StringUtils {

namespace {

// glibc reports formatting errors whatever the room, so growth after errors is bounded.
constexpr size_t kMaxErrorGrowth = 1024 * 1024;

template <typename T> std::string streamed(T value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace

std::string format(const char* format, ...)
{
    std::string result(512, '\0');
    va_list args;
    va_start(args, format);
    // size() + 1 lets vsnprintf put its terminating zero into the slot std::string keeps after its
    // characters, so all 512 are usable.
    int n = std::vsnprintf(&result[0], result.size() + 1, format, args);
    va_end(args);
    // A negative result is an error, not a length: the buffer grows by half and the call repeats,
    // 512 to 768 to 1152 and on, and once it reaches the bound an empty string is returned.
    while (n < 0)
    {
        if (result.size() >= kMaxErrorGrowth)
            return std::string();
        result.resize(result.size() * 3 / 2);
        // Each retry needs a fresh va_start, since vsnprintf has used up the previous list.
        va_start(args, format);
        n = std::vsnprintf(&result[0], result.size() + 1, format, args);
        va_end(args);
    }
    const size_t length = static_cast<size_t>(n);
    // n is the full length the output needs; a 600-character result first returns 600 with 512
    // written, so the string grows to 600 and is formatted again with room for 601.
    if (length <= result.size())
    {
        result.resize(length);
        return result;
    }
    result.resize(length);
    va_start(args, format);
    std::vsnprintf(&result[0], length + 1, format, args);
    va_end(args);
    return result;
}

std::string toString(int value) { return streamed(value); }
std::string toString(unsigned int value) { return streamed(value); }
std::string toString(long value) { return streamed(value); }
std::string toString(unsigned long value) { return streamed(value); }
std::string toString(long long value) { return streamed(value); }
std::string toString(unsigned long long value) { return streamed(value); }
std::string toString(float value) { return streamed(value); }
std::string toString(double value) { return streamed(value); }
std::string toString(long double value) { return streamed(value); }

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32)
{
    if (utf8.empty())
    {
        outUtf32.clear();
        return true;
    }
    // UTF-32 never needs more units than UTF-8 has bytes, so utf8.size() units are room enough.
    std::u32string work(utf8.size(), U'\0');
    const auto* source = reinterpret_cast<const UTF8*>(utf8.data());
    UTF32* target = &work[0];
    const ConversionResult result =
        ConvertUTF8toUTF32(&source, source + utf8.size(), &target, target + work.size(), strictConversion);
    if (result != conversionOK)
        return false;
    // Shrinks to the units actually written, e.g. 3 for the 6 bytes of three two-byte characters.
    work.resize(static_cast<size_t>(target - work.data()));
    outUtf32 = std::move(work);
    return true;
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8)
{
    if (utf32.empty())
    {
        outUtf8.clear();
        return true;
    }
    // A code point takes at most 4 bytes in UTF-8.
    std::string work(utf32.size() * 4, '\0');
    const UTF32* source = utf32.data();
    auto* begin = reinterpret_cast<UTF8*>(&work[0]);
    UTF8* target = begin;
    const ConversionResult result =
        ConvertUTF32toUTF8(&source, source + utf32.size(), &target, target + work.size(), strictConversion);
    if (result != conversionOK)
        return false;
    work.resize(static_cast<size_t>(target - begin));
    outUtf8 = std::move(work);
    return true;
}

long getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

bool isUnicodeSpace(char32_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char32_t ch)
{
    return (ch >= 0x4E00 && ch <= 0x9FBF)       // CJK unified ideographs
           || (ch >= 0x2E80 && ch <= 0x2FDF)    // radicals, Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)    // description characters, punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)    // bopomofo, Hangul compatibility jamo, kanbun
           || (ch >= 0xAC00 && ch <= 0xD7AF)    // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)    // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F)    // compatibility forms
           || (ch >= 0x31C0 && ch <= 0x4DFF)    // strokes, katakana extension, extension A
           || (ch >= 0x1F004 && ch <= 0x1F682); // game tiles and pictographs
}

bool isUnicodeNonBreaking(char32_t ch) { return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F || ch == 0x2060; }

StringUTF8::StringUTF8(const std::string& newStr) { replace(newStr); }

void StringUTF8::replace(const std::string& newStr)
{
    // Cleared first, so empty input and rejected input both leave an empty string.
    _str.clear();
    if (newStr.empty())
        return;
    const auto* text = reinterpret_cast<const UTF8*>(newStr.c_str());
    TS_RETURN_VOID_IF(getUTF8StringLength(text) == 0, "Bad utf-8 set string: %s", newStr.c_str());
    // Validated above up to the first zero byte, so every sequence is whole.
    for (const UTF8* p = text; *p;)
    {
        // The lead byte tells how many bytes, 1 to 4, belong to this character.
        const int length = getNumBytesForUTF8(*p);
        _str.push_back(CharUTF8{std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(length))});
        p += length;
    }
}

std::string StringUTF8::getAsCharSequence() const { return getAsCharSequence(0, _str.size()); }

std::string StringUTF8::getAsCharSequence(std::size_t pos, std::size_t len) const
{
    std::string result;
    if (pos >= _str.size())
        return result;
    // Comparing len with what is left avoids pos + len overflowing for a huge len: with 5
    // characters, pos 2 and len 10 give end 5, while len 2 gives end 4.
    const std::size_t end = len > _str.size() - pos ? _str.size() : pos + len;
    for (std::size_t i = pos; i < end; ++i)
        result += _str[i]._char;
    return result;
}

bool StringUTF8::deleteChar(std::size_t pos)
{
    if (pos >= _str.size())
        return false;
    _str.erase(_str.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

bool StringUTF8::insert(std::size_t pos, const std::string& insertStr)
{
    // Text that is not valid UTF-8 decodes to nothing, so the insert adds no characters and still
    // returns true unless pos is out of range.
    StringUTF8 utf8(insertStr);
    return insert(pos, utf8);
}

bool StringUTF8::insert(std::size_t pos, const StringUTF8& insertStr)
{
    // pos equal to length() appends.
    if (pos > _str.size())
        return false;
    if (&insertStr == this)
    {
        // Inserting a vector's own range into itself is not allowed, so the characters are copied
        // first.
        const CharUTF8Store copy = _str;
        _str.insert(_str.begin() + static_cast<std::ptrdiff_t>(pos), copy.begin(), copy.end());
        return true;
    }
    _str.insert(_str.begin() + static_cast<std::ptrdiff_t>(pos), insertStr._str.begin(), insertStr._str.end());
    return true;
}

} // namespace StringUtils
} // namespace tessera
