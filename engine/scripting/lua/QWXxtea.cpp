#include "scripting/lua/QWXxtea.h"

#include <cstring>

#include "core/QWAllocator.h"

namespace tessera {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

inline uint32_t loadLE32(const unsigned char* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

} // namespace

void xxteaDecryptWords(uint32_t* v, uint32_t n, const uint32_t key[4])
{
    if (n < 2)
        return;
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z;
    do
    {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; --p)
        {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, 0, e, key);
        sum -= kDelta;
    } while (--rounds);
}

} // namespace tessera

unsigned char* qw_xxtea_decrypt(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                uint32_t keyLength, uint32_t* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!data || !outLength || dataLength == 0)
        return nullptr;

    const uint32_t n = (dataLength >> 2) + ((dataLength & 3) ? 1 : 0);
    if (n < 2)
        return nullptr; // one word never carries a valid length

    unsigned char keyBytes[16] = {};
    if (key)
        std::memcpy(keyBytes, key, keyLength < 16 ? keyLength : 16);
    uint32_t k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = tessera::loadLE32(keyBytes + 4 * i);

    // The words are decrypted in place in the block handed back, so the plain text
    // costs one copy; the plain length is at most 4n - 4, leaving room for the 0 byte.
    auto* words = static_cast<uint32_t*>(ccMalloc(size_t(n) * 4));
    if (!words)
        return nullptr;
    words[n - 1] = 0;
    std::memcpy(words, data, dataLength);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (uint32_t i = 0; i < n; ++i)
        words[i] = __builtin_bswap32(words[i]);
#endif

    tessera::xxteaDecryptWords(words, n, k);

    const uint64_t m = words[n - 1];
    const uint64_t upper = uint64_t(n) * 4 - 4;
    if (m + 7 < uint64_t(n) * 4 || m > upper)
    {
        ccFree(words);
        return nullptr;
    }
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (uint32_t i = 0; i < n; ++i)
        words[i] = __builtin_bswap32(words[i]);
#endif
    auto* plain = reinterpret_cast<unsigned char*>(words);
    plain[m] = 0;
    *outLength = static_cast<uint32_t>(m);
    return plain;
}
