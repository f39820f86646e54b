/*
 * Converts text between UTF-8 and UTF-32 and checks UTF-8 sequences. Each converter walks its
 * source one code point at a time and advances the caller's source and target pointers as far as
 * it got, so a caller can resume after targetExhausted or sourceExhausted. isLegalUTF8 is the one
 * validity test: the UTF-8 decoder and getUTF8StringLength call it before reading a sequence. The
 * lead byte alone fixes a sequence's length, taken from trailingBytesForUTF8.
 */
#include "core/ConvertUTF.h"

#include <cstring>

namespace tessera {

namespace {

// Indexed by a lead byte, gives how many continuation bytes follow it; getNumBytesForUTF8 adds one
// for the lead itself.
const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// The marker bits left in the sum of a sequence of n + 1 bytes.
const UTF32 offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL, 0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Indexed by the total byte count, ORed into the lead byte that ConvertUTF32toUTF8 writes.
const UTF8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;
constexpr UTF32 kSurrogateHighStart = 0xD800;
constexpr UTF32 kSurrogateLowEnd = 0xDFFF;

} // namespace

// Checks backwards from the last byte: every trailing byte must lie in 0x80..0xBF. The first
// trailing byte is then narrowed by lead bytes that would give overlong forms, surrogates or
// values past the top code point. A length of 0 or above 4 is rejected.
bool isLegalUTF8(const UTF8* source, int length)
{
    UTF8 a;
    const UTF8* srcptr = source + length;
    switch (length)
    {
    default:
        return false;
    case 4:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = (*--srcptr)) > 0xBF)
            return false;
        // The first trailing byte is bounded further by the lead byte.
        switch (*source)
        {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // Rejects continuation bytes used as a lead and the leads 0xC0 and 0xC1, which only encode
        // overlong forms.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    return *source <= 0xF4;
}

int getNumBytesForUTF8(UTF8 firstByte) { return trailingBytesForUTF8[firstByte] + 1; }

// Counts code points, not bytes, and returns 0 for null, empty, truncated or illegal input alike,
// so 0 alone does not signal an error.
int getUTF8StringLength(const UTF8* utf8)
{
    if (!utf8)
        return 0;
    size_t remaining = std::strlen(reinterpret_cast<const char*>(utf8));
    const UTF8* p = utf8;
    int count = 0;
    while (*p)
    {
        const size_t length = static_cast<size_t>(getNumBytesForUTF8(*p));
        // The remaining check stops a lead byte near the terminator from sending the validity test
        // past the string's end.
        if (length > remaining || !isLegalUTF8(p, static_cast<int>(length)))
            return 0;
        p += length;
        remaining -= length;
        ++count;
    }
    return count;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = trailingBytesForUTF8[*source];
        // A truncated final sequence stops with source still at its lead byte, so the caller can
        // add more input and resume.
        if (extra >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extra + 1))
        {
            result = sourceIllegal;
            break;
        }
        UTF32 ch = 0;
        // Sums the bytes, shifting by six after each, and then removes the marker bits: C3 A9
        // gives 0xC3 shifted to 0x30C0, plus 0xA9 is 0x3169, minus 0x3080 is 0xE9.
        for (int i = 0; i < extra; ++i)
        {
            ch += *source++;
            ch <<= 6;
        }
        ch += *source++;
        ch -= offsetsFromUTF8[extra];

        if (target >= targetEnd)
        {
            // Rewinds so the unwritten code point is decoded again on the next call.
            source -= extra + 1;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxLegalUTF32)
        {
            if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd)
            {
                // Lenient mode writes U+FFFD for an encoded surrogate; strict mode stops before it
                // with source rewound.
                if (flags == strictConversion)
                {
                    source -= extra + 1;
                    result = sourceIllegal;
                    break;
                }
                *target++ = kReplacementChar;
            }
            else
            {
                *target++ = ch;
            }
        }
        else
        {
            result = sourceIllegal;
            *target++ = kReplacementChar;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        UTF32 ch = *source++;
        // Only strict mode rejects surrogates; in lenient mode they are encoded as ordinary
        // three-byte values.
        if (flags == strictConversion && ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd)
        {
            --source;
            result = sourceIllegal;
            break;
        }
        int bytes;
        if (ch < 0x80)
            bytes = 1;
        else if (ch < 0x800)
            bytes = 2;
        else if (ch < 0x10000)
            bytes = 3;
        else if (ch <= kMaxLegalUTF32)
            bytes = 4;
        else
        {
            // Values past U+10FFFF become U+FFFD, written in three bytes; the result is
            // sourceIllegal, but conversion goes on.
            bytes = 3;
            ch = kReplacementChar;
            result = sourceIllegal;
        }
        if (targetEnd - target < bytes)
        {
            --source;
            result = targetExhausted;
            break;
        }
        // Bytes are written from the end backwards, six bits each: 0xE9 takes two bytes, 0xA9 last
        // and the remaining 3 combined with the two-byte lead mark first. The second step forward
        // skips past what was written.
        target += bytes;
        switch (bytes)
        {
        case 4:
            *--target = static_cast<UTF8>((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 3:
            *--target = static_cast<UTF8>((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 2:
            *--target = static_cast<UTF8>((ch | 0x80) & 0xBF);
            ch >>= 6;
            [[fallthrough]];
        case 1:
            *--target = static_cast<UTF8>(ch | firstByteMark[bytes]);
        }
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace tessera
