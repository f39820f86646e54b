/*
 * Thin wrappers over the MD5 and XXTEA routines that turn the int lengths of the public interface
 * into the unsigned lengths those routines take, and report results back as ints. MD5String runs
 * MD5 and then bin2hex, and frees the hex buffer with delete[] to match the new[] in bin2hex. The
 * XXTEA results come from the library allocator and are released with ccFree.
 */
#include "core/CCCrypto.h"

#include <climits>
#include <cstdint>

#include "core/MD5.h"
#include "core/QWAllocator.h"
#include "core/XXTEA.h"

namespace tessera {

namespace {

// Negative lengths become 0, so MD5 with a length of -1 hashes nothing and XXTEA receives an empty
// input.
uint32_t nonNegative(int length) { return length > 0 ? static_cast<uint32_t>(length) : 0u; }

} // namespace

void CCCrypto::MD5(const void* input, int inputLength, unsigned char* output)
{
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, input, nonNegative(inputLength));
    MD5_Final(output, &ctx);
}

std::string CCCrypto::MD5String(const void* input, int inputLength)
{
    unsigned char digest[MD5_BUFFER_LENGTH];
    MD5(input, inputLength, digest);
    char* hex = bin2hex(digest, MD5_BUFFER_LENGTH);
    std::string result(hex);
    delete[] hex;
    return result;
}

char* CCCrypto::bin2hex(const unsigned char* bin, int binLength)
{
    static const char digits[] = "0123456789abcdef";
    const size_t length = nonNegative(binLength);
    char* hex = new char[length * 2 + 1];
    for (size_t i = 0; i < length; ++i)
    {
        // The high nibble comes first: the byte 0xA7 gives 'a' and then '7'.
        hex[2 * i] = digits[bin[i] >> 4];
        hex[2 * i + 1] = digits[bin[i] & 0x0F];
    }
    hex[length * 2] = '\0';
    return hex;
}

unsigned char* CCCrypto::encryptXXTEA(const unsigned char* plaintext, int plaintextLength, const unsigned char* key,
                                      int keyLength, int* resultLength)
{
    uint32_t length = 0;
    unsigned char* result =
        xxtea_encrypt(plaintext, nonNegative(plaintextLength), key, nonNegative(keyLength), &length);
    // Near INT_MAX the length word pushes the result past what an int can report.
    if (length > static_cast<uint32_t>(INT_MAX))
    {
        // The oversized buffer is released here, so the caller gets null and a result length of 0.
        ccFree(result);
        result = nullptr;
        length = 0;
    }
    *resultLength = static_cast<int>(length);
    return result;
}

unsigned char* CCCrypto::decryptXXTEA(const unsigned char* ciphertext, int ciphertextLength, const unsigned char* key,
                                      int keyLength, int* resultLength)
{
    uint32_t length = 0;
    unsigned char* result =
        xxtea_decrypt(ciphertext, nonNegative(ciphertextLength), key, nonNegative(keyLength), &length);
    *resultLength = static_cast<int>(length);
    return result;
}

} // namespace tessera
