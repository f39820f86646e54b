/*
 * Writes the "qw" container in three modes: 'z' holds an LZ4 block, 'e' an XXTEA cipher of the
 * plain bytes, and '!' an XXTEA cipher of a length word followed by an LZ4 block. Every packed
 * file starts with "qw" and the mode byte. The keyed modes then carry the 16 salt bytes and the
 * plain length, and encrypt under the byte-wise XOR of resource key and salt. xxteaEncrypt pads to
 * whole words and appends the length, then xxteaEncryptRaw packs little-endian words and runs the
 * rounds in place.
 */
#include "qwpack/QwPack.h"

#include <cstring>
#include <lz4.h>
#include <memory>
#include <vector>

namespace qwpack {

namespace {

// Added to the running sum once per round; bits 2 and 3 of the sum become e, which changes the key
// word order from round to round.
constexpr uint32_t kDelta = 0x9E3779B9u;

// One step's mixing term: y is the word after p, z the freshly updated word before it, and (p & 3)
// ^ e picks one of the four key words.
uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encryptWords(std::vector<uint32_t>& v, const uint32_t k[4])
{
    const uint32_t n = static_cast<uint32_t>(v.size());
    // An empty vector or a single word is left unchanged.
    if (n < 2)
        return;
    // Fewer words get more rounds: 2 words run 6 + 26 = 32 rounds, 3 words run 23, and 53 or more
    // words run only 6.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do
    {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p)
        {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        // The last word wraps around, with v[0] as its following neighbour; p is n - 1 after the
        // loop, so the key choice continues the sequence.
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    } while (--rounds);
}

std::string header(char mode) { return std::string("qw") + mode; }

} // namespace

std::string le32(uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string xxteaEncryptRaw(const std::string& words, const unsigned char* key, size_t keyLength)
{
    unsigned char keyBytes[16] = {};
    // A key shorter than 16 bytes is padded with zeros, and a longer one is cut to 16.
    std::memcpy(keyBytes, key, keyLength < 16 ? keyLength : 16);
    uint32_t k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = uint32_t(keyBytes[4 * i]) | (uint32_t(keyBytes[4 * i + 1]) << 8) |
               (uint32_t(keyBytes[4 * i + 2]) << 16) | (uint32_t(keyBytes[4 * i + 3]) << 24);

    // Bytes pack little-endian, byte i into word i / 4 at bits 8 * (i % 4); 5 bytes give 2 words,
    // and the upper three bytes of the second word stay zero.
    std::vector<uint32_t> v((words.size() + 3) / 4, 0);
    for (size_t i = 0; i < words.size(); ++i)
        v[i / 4] |= uint32_t(static_cast<unsigned char>(words[i])) << (8 * (i % 4));
    encryptWords(v, k);

    std::string out;
    out.reserve(v.size() * 4);
    for (uint32_t w : v)
        out += le32(w);
    return out;
}

std::string xxteaEncrypt(const std::string& plain, const unsigned char* key, size_t keyLength)
{
    if (plain.empty())
        return std::string();
    std::string words = plain;
    // 5 plain bytes pad to 8 and gain a length word of 5, for 12 bytes or 3 words, so any
    // non-empty input reaches at least 2 words and is enciphered.
    words.resize((plain.size() + 3) / 4 * 4, '\0');
    words += le32(static_cast<uint32_t>(plain.size()));
    return xxteaEncryptRaw(words, key, keyLength);
}

std::string lz4Compress(const std::string& plain)
{
    // Left uninitialised: only the pages LZ4 writes get touched.
    const int bound = LZ4_compressBound(static_cast<int>(plain.size()));
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(bound)]);
    const int written = LZ4_compress_default(plain.data(), out.get(), static_cast<int>(plain.size()), bound);
    // A failed compression yields an empty string instead of an error.
    return std::string(out.get(), written > 0 ? static_cast<size_t>(written) : 0);
}

std::string packCompressed(const std::string& plain)
{
    const std::string length = le32(static_cast<uint32_t>(plain.size()));
    // Layout: "qwz", the plain length twice, then the bare LZ4 block, so the block starts at byte
    // 11.
    return header('z') + length + length + lz4Compress(plain);
}

static std::string packWithKey(char mode, const std::string& inner, uint32_t plainLength, const Key resourceKey,
                               const Key salt)
{
    unsigned char fileKey[16];
    for (int i = 0; i < 16; ++i)
        fileKey[i] = resourceKey[i] ^ salt[i];
    // Layout: "qw" plus mode, 16 salt bytes, the plain length, then the cipher of inner, whose own
    // appended length word travels inside the cipher.
    return header(mode) + std::string(reinterpret_cast<const char*>(salt), 16) + le32(plainLength) +
           xxteaEncrypt(inner, fileKey, 16);
}

std::string packEncrypted(const std::string& plain, const Key resourceKey, const Key salt)
{
    return packWithKey('e', plain, static_cast<uint32_t>(plain.size()), resourceKey, salt);
}

std::string packCompressedEncrypted(const std::string& plain, const Key resourceKey, const Key salt)
{
    const uint32_t length = static_cast<uint32_t>(plain.size());
    // The enciphered text is the plain length word followed by the LZ4 block.
    return packWithKey('!', le32(length) + lz4Compress(plain), length, resourceKey, salt);
}

bool parseHexKey(const std::string& hex, Key out)
{
    if (hex.size() != 32)
        return false;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (int i = 0; i < 16; ++i)
    {
        const int hi = value(hex[2 * i]);
        const int lo = value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // Two digits make one byte, high digit first: "a5" gives 10 * 16 + 5 = 165. On a bad
        // digit, the bytes before it have already been written to out.
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

} // namespace qwpack
