#pragma once

namespace tessera {

using UTF8 = unsigned char;
using UTF32 = char32_t;

enum ConversionResult
{
    conversionOK = 0,    // everything converted
    sourceExhausted = 1, // the source ends inside a sequence
    targetExhausted = 2, // no room in the target
    sourceIllegal = 3,   // the source holds an illegal value
};

enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion = 1,
};

// Both advance *sourceStart and *targetStart past what they converted.
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);

// One sequence of 1 to 4 bytes: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isLegalUTF8(const UTF8* source, int length);
// 1 to 6, from the lead byte alone.
int getNumBytesForUTF8(UTF8 firstByte);
// Characters up to the terminating zero; 0 when any sequence is illegal or cut off.
int getUTF8StringLength(const UTF8* utf8);

} // namespace tessera
