/*
 * Assembles the resource key and the texture key words at run time from the table and the
 * constants below. makeResourceKey joins fixed pieces with characters that index lists pick out of
 * the table. It passes the result through the character swap and MD5, then builds a second string
 * from that digest, swaps it, reverses it and hashes it again. makeTextureKeyParts only reorders
 * the nibbles of each stored word.
 */
#include "app/ResourceKey.h"

#include <algorithm>

#include "core/CCCrypto.h"

namespace tessera {

namespace {

// Key material. Changing any of it changes every key: packed files and encrypted textures made
// with the old keys no longer open.
const char _mapping[129] = "wqdVx.}k+jx.Bf^C4TToVg]}>/HP:E3kbJu8Q,_CPMS}WGioc>D<.X3HmzSN_L0C^^#ydCKRJ6z2)j*DB]7pWRIF|"
                           "N^Q0]K<(1;Mec3u6|05K_j*b|fjwp>wl4Kb+VbD";
const signed char kCompanyShortName[6] = {57, 46, 120, 61, 16, 60};
const signed char kCompanyName[34] = {39, 126, 84,  31, 58, 98, 30, 114, 49, 127, 100, 91, 69, 90, 7,  45, 39,
                                      39, 45,  105, 18, 10, 90, 54, 102, 78, 72,  38,  66, 97, 59, 31, 71, 106};
const char kVersionLike[] = "3.17.42";
const char kHead[] = "tsr1#";
const char kMiddle[] = "%q/wk!";
const char kTail[] = "m3z!v0ka";
const uint32_t kTextureKey[4] = {0x4da0328du, 0x67362debu, 0xcc286f11u, 0x7dd27234u};

// The character substitution of both passes: a fixed set of pairs trade places.
char substitute(char c)
{
    // Each pair swaps both ways and no character is in two pairs, so applying substitute twice
    // restores the text. Characters in no pair pass through unchanged.
    static const char kPairs[][2] = {{'a', '7'}, {'e', 'Q'}, {'o', '#'}, {'s', '2'},
                                     {'t', 'K'}, {'1', 'z'}, {'.', '_'}};
    for (const auto& pair : kPairs)
    {
        if (c == pair[0])
            return pair[1];
        if (c == pair[1])
            return pair[0];
    }
    return c;
}

std::string substituted(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), substitute);
    return text;
}

std::string md5Hex(const std::string& text) { return CCCrypto::MD5String(text.data(), static_cast<int>(text.size())); }

} // namespace

uint32_t confuseKey(uint32_t word)
{
    uint32_t out = 0;
    // Group g (bits 4g to 4g+3) moves to group 7-g. For 0x000000AB, B moves to the top group and A
    // next to it, giving 0xBA000000.
    for (int group = 0; group < 8; ++group)
        out |= ((word >> (4 * group)) & 0xFu) << (4 * (7 - group));
    return out;
}

std::string _mappingChars(const signed char* indexes, int length)
{
    std::string out;
    for (int i = 0; indexes && i < length; ++i)
    {
        const int index = indexes[i];
        // The indexes are signed char, so a stored byte of 128 or more reads as negative and gives
        // '?'.
        out += index >= 0 && index < 128 ? _mapping[index] : '?';
    }
    return out;
}

std::string makeResourceKey()
{
    std::string version = kVersionLike;
    // Drops the last dot-separated component, so "a.b.c" becomes "a.b". A version with no dot is
    // used whole.
    const size_t dot = version.rfind('.');
    if (dot != std::string::npos)
        version.resize(dot);
    const std::string shortPiece = _mappingChars(kCompanyShortName, 6);
    const std::string longPiece = _mappingChars(kCompanyName, 34);

    const std::string first = md5Hex(substituted(kHead + shortPiece + kMiddle + longPiece));
    // The second pass includes the first digest, so the final key depends on every piece of both
    // passes.
    std::string second = substituted(first + kTail + version + shortPiece);
    std::reverse(second.begin(), second.end());
    return md5Hex(second);
}

void makeTextureKeyParts(uint32_t parts[4])
{
    for (int i = 0; i < 4; ++i)
        parts[i] = confuseKey(kTextureKey[i]);
}

} // namespace tessera
