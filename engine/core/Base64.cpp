/*
 * Converts between bytes and base64 text. Encoding packs each three input bytes into four alphabet
 * characters and pads the tail with '='. Decoding looks each character up in a compile-time table,
 * gathers four 6-bit digits into 24 bits and writes three bytes. The public wrappers size the
 * result, check that its length fits an int and allocate with ccMalloc; the underscore functions
 * write into buffers the caller provides.
 */
#include "core/Base64.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/QWAllocator.h"

namespace tessera {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Digit values, -1 for bytes outside the alphabet. Built at compile time so that
// concurrent decoders share read-only tables.
struct DecodeTable
{
    signed char value[256];
    constexpr DecodeTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr DecodeTable s_decode;

} // namespace

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength)
{
    uint32_t accumulator = 0;
    int digits = 0;
    unsigned int out = 0;
    int errors = 0;
    unsigned int i = 0;
    // The first '=' ends decoding; bytes outside the alphabet, such as line breaks, are skipped
    // rather than counted as errors.
    for (; i < inputLength && input[i] != '='; ++i)
    {
        const int value = s_decode.value[input[i]];
        if (value < 0)
            continue;
        // Each digit lands in the low six bits and the sum moves up six before the next, so four
        // digits fill bits 23..0 and give three bytes, high byte first.
        accumulator += static_cast<uint32_t>(value);
        if (++digits == 4)
        {
            output[out++] = static_cast<unsigned char>(accumulator >> 16);
            output[out++] = static_cast<unsigned char>(accumulator >> 8);
            output[out++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            digits = 0;
        }
        else
        {
            accumulator <<= 6;
        }
    }
    // Pending digits count only when padding ended the text; at the plain end of
    // the input they are dropped.
    if (i < inputLength)
    {
        switch (digits)
        {
        case 1:
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
            ++errors;
            break;
        case 2:
            // Two digits sit at bits 17..6, and >>10 keeps their top 8 bits: digit values 19 and
            // 22 give 19<<2 | 22>>4 = 77.
            output[out++] = static_cast<unsigned char>(accumulator >> 10);
            break;
        case 3:
            // Three digits sit at bits 23..6, so the first two bytes come out as with four digits
            // and the last 2 bits are dropped.
            output[out++] = static_cast<unsigned char>(accumulator >> 16);
            output[out++] = static_cast<unsigned char>(accumulator >> 8);
            break;
        default:
            break;
        }
    }
    *outputLength = out;
    return errors;
}

void _base64Encode(const unsigned char* input, unsigned int inputLength, char* output)
{
    unsigned int i = 0;
    char* p = output;
    // The loop takes only whole groups of three: for 7 input bytes it runs twice and leaves rest =
    // 1.
    for (; i + 2 < inputLength; i += 3)
    {
        const uint32_t group = (uint32_t(input[i]) << 16) | (uint32_t(input[i + 1]) << 8) | input[i + 2];
        *p++ = alphabet[(group >> 18) & 0x3F];
        *p++ = alphabet[(group >> 12) & 0x3F];
        *p++ = alphabet[(group >> 6) & 0x3F];
        *p++ = alphabet[group & 0x3F];
    }
    const unsigned int rest = inputLength - i;
    // One leftover byte gives 8 bits, two characters and "=="; two leftover bytes give 16 bits,
    // three characters and one '='.
    if (rest == 1)
    {
        const uint32_t group = uint32_t(input[i]) << 16;
        *p++ = alphabet[(group >> 18) & 0x3F];
        *p++ = alphabet[(group >> 12) & 0x3F];
        *p++ = '=';
        *p++ = '=';
    }
    else if (rest == 2)
    {
        const uint32_t group = (uint32_t(input[i]) << 16) | (uint32_t(input[i + 1]) << 8);
        *p++ = alphabet[(group >> 18) & 0x3F];
        *p++ = alphabet[(group >> 12) & 0x3F];
        *p++ = alphabet[(group >> 6) & 0x3F];
        *p++ = '=';
    }
    *p = '\0';
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    *out = nullptr;
    // The decoded length is returned as an int.
    if (inLength / 4 * 3ull > static_cast<unsigned long long>(INT_MAX))
        return 0;
    // Three bytes per four input characters plus one: 8 characters get a 7-byte buffer.
    auto* buffer = static_cast<unsigned char*>(ccMalloc(inLength / 4 * 3 + 1));
    if (!buffer)
        return 0;
    unsigned int outLength = 0;
    // An error frees the buffer and returns 0; a clean decode that yields no bytes also returns 0,
    // but leaves *out pointing at the buffer.
    if (_base64Decode(in, inLength, buffer, &outLength) > 0)
    {
        std::printf("Base64Utils: error decoding");
        std::fflush(stdout);
        ccFree(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(outLength);
}

int base64Encode(const unsigned char* in, unsigned int inLength, char** out)
{
    *out = nullptr;
    // Four characters per started group of three bytes: 10 bytes give 4 * 4 = 16, and one more
    // byte is allocated for the terminator.
    const unsigned long long outLength = 4ull * ((inLength + 2ull) / 3);
    if (outLength > static_cast<unsigned long long>(INT_MAX))
        return 0;
    *out = static_cast<char*>(ccMalloc(static_cast<size_t>(outLength) + 1));
    if (*out)
        _base64Encode(in, inLength, *out);
    return static_cast<int>(outLength);
}

} // namespace tessera
