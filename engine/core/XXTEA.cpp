#include "core/XXTEA.h"

#include <cstdlib>
#include <cstring>

namespace tessera {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t k[4])
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void fixKey(const unsigned char* key, uint32_t keyLength, uint32_t words[4])
{
    unsigned char fixed[16] = {0};
    if (key)
        std::memcpy(fixed, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i)
        words[i] = uint32_t(fixed[4 * i]) | (uint32_t(fixed[4 * i + 1]) << 8) | (uint32_t(fixed[4 * i + 2]) << 16) |
                   (uint32_t(fixed[4 * i + 3]) << 24);
}

// Blocks hold little-endian words; the cipher works on them in host order. The
// same swap goes both ways.
inline void swapToHostOrder(uint32_t* words, size_t count)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
#else
    (void)words;
    (void)count;
#endif
}

} // namespace

void xxteaEncryptWords(uint32_t* v, uint32_t n, const uint32_t k[4])
{
    if (n < 2)
        return;
    uint32_t z = v[n - 1], y, sum = 0;
    for (uint32_t rounds = 6 + 52 / n; rounds > 0; --rounds)
    {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p)
        {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void xxteaDecryptWords(uint32_t* v, uint32_t n, const uint32_t k[4])
{
    if (n < 2)
        return;
    const uint32_t rounds = 6 + 52 / n;
    uint32_t y = v[0], z, sum = rounds * kDelta;
    while (sum != 0)
    {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        for (; p > 0; --p)
        {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key, uint32_t key_len,
                             uint32_t* ret_length)
{
    *ret_length = 0;
    if (!data && data_len > 0)
        return nullptr;
    // The output length (4n bytes) must fit the 32-bit result length.
    const uint64_t n = (uint64_t(data_len) + 3) / 4 + 1;
    if (n * 4 > UINT32_MAX)
        return nullptr;

    uint32_t k[4];
    fixKey(key, key_len, k);
    // Encrypted in place in the block handed back, one byte more for the closing zero.
    const size_t bytes = static_cast<size_t>(n) * 4;
    auto* words = static_cast<uint32_t*>(std::malloc(bytes + 1));
    if (!words)
        return nullptr;
    if (n >= 2)
        words[n - 2] = 0;
    if (data_len)
        std::memcpy(words, data, data_len);
    swapToHostOrder(words, static_cast<size_t>(n) - 1);
    words[n - 1] = data_len;
    xxteaEncryptWords(words, static_cast<uint32_t>(n), k);
    swapToHostOrder(words, static_cast<size_t>(n));

    auto* result = reinterpret_cast<unsigned char*>(words);
    result[bytes] = 0;
    *ret_length = static_cast<uint32_t>(bytes);
    return result;
}

unsigned char* xxteaDecryptBlock(const unsigned char* data, uint32_t dataLength, const unsigned char* key,
                                 uint32_t keyLength, void* (*allocate)(size_t), void (*release)(void*),
                                 uint32_t* outLength)
{
    *outLength = 0;
    const uint64_t n = (uint64_t(dataLength) + 3) / 4;
    // One word is only the length: nothing was ever encrypted into it.
    if (!data || n < 2)
        return nullptr;

    uint32_t k[4];
    fixKey(key, keyLength, k);
    // Decrypted in place in the block handed back, so the plain text costs one copy;
    // the plain length is at most 4n - 4, leaving room for the closing zero.
    auto* words = static_cast<uint32_t*>(allocate(static_cast<size_t>(n) * 4));
    if (!words)
        return nullptr;
    words[n - 1] = 0;
    std::memcpy(words, data, dataLength);
    swapToHostOrder(words, static_cast<size_t>(n));
    xxteaDecryptWords(words, static_cast<uint32_t>(n), k);

    const uint64_t m = words[n - 1];
    if (m + 7 < n * 4 || m + 4 > n * 4)
    {
        release(words);
        return nullptr;
    }
    swapToHostOrder(words, static_cast<size_t>(n));
    auto* plain = reinterpret_cast<unsigned char*>(words);
    plain[m] = 0;
    *outLength = static_cast<uint32_t>(m);
    return plain;
}

unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key, uint32_t key_len,
                             uint32_t* ret_length)
{
    return xxteaDecryptBlock(data, data_len, key, key_len, std::malloc, std::free, ret_length);
}

} // namespace tessera
