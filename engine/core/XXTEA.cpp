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

void encryptWords(uint32_t* v, uint32_t n, const uint32_t k[4])
{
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

void decryptWords(uint32_t* v, uint32_t n, const uint32_t k[4])
{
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

void fixKey(const unsigned char* key, uint32_t keyLength, uint32_t words[4])
{
    unsigned char fixed[16] = {0};
    if (key)
        std::memcpy(fixed, key, keyLength < 16 ? keyLength : 16);
    for (int i = 0; i < 4; ++i)
        words[i] = uint32_t(fixed[4 * i]) | (uint32_t(fixed[4 * i + 1]) << 8) | (uint32_t(fixed[4 * i + 2]) << 16) |
                   (uint32_t(fixed[4 * i + 3]) << 24);
}

// The bytes as little-endian words, the last one zero-padded, in `words` zeroed words.
uint32_t* pack(const unsigned char* data, uint32_t length, size_t words)
{
    auto* v = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    if (!v)
        return nullptr;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (length)
        std::memcpy(v, data, length);
#else
    for (uint32_t i = 0; i < length; ++i)
        v[i >> 2] |= uint32_t(data[i]) << ((i & 3) << 3);
#endif
    return v;
}

void unpack(const uint32_t* v, size_t bytes, unsigned char* out)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (bytes)
        std::memcpy(out, v, bytes);
#else
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(v[i >> 2] >> ((i & 3) << 3));
#endif
}

} // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key,
                             uint32_t key_len, uint32_t* ret_length)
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
    uint32_t* v = pack(data, data_len, static_cast<size_t>(n));
    if (!v)
        return nullptr;
    v[n - 1] = data_len;
    if (n >= 2)
        encryptWords(v, static_cast<uint32_t>(n), k);

    const size_t bytes = static_cast<size_t>(n) * 4;
    auto* result = static_cast<unsigned char*>(std::malloc(bytes + 1));
    if (result)
    {
        unpack(v, bytes, result);
        result[bytes] = 0;
        *ret_length = static_cast<uint32_t>(bytes);
    }
    std::free(v);
    return result;
}

unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t data_len, const unsigned char* key,
                             uint32_t key_len, uint32_t* ret_length)
{
    *ret_length = 0;
    const uint64_t n = (uint64_t(data_len) + 3) / 4;
    // One word is only the length: nothing was ever encrypted into it.
    if (!data || n < 2)
        return nullptr;

    uint32_t k[4];
    fixKey(key, key_len, k);
    uint32_t* v = pack(data, data_len, static_cast<size_t>(n));
    if (!v)
        return nullptr;
    decryptWords(v, static_cast<uint32_t>(n), k);

    const uint64_t m = v[n - 1];
    const uint64_t total = n * 4;
    unsigned char* result = nullptr;
    if (m + 7 >= total && m + 4 <= total)
    {
        result = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(m) + 1));
        if (result)
        {
            unpack(v, static_cast<size_t>(m), result);
            result[m] = 0;
            *ret_length = static_cast<uint32_t>(m);
        }
    }
    std::free(v);
    return result;
}

} // namespace tessera
