#pragma once

#include <string>

namespace tessera {

// Digest and cipher helpers of the application shell and the hot-update client.
class CCCrypto
{
public:
    static const int MD5_BUFFER_LENGTH = 16;

    // 16-byte MD5 digest of the input into output.
    static void MD5(const void* input, int inputLength, unsigned char* output);
    // The digest as 32 lower-case hexadecimal digits.
    static std::string MD5String(const void* input, int inputLength);

    // 2 * length lower-case hexadecimal digits and a terminating zero; delete[] it.
    static char* bin2hex(const unsigned char* bin, int binLength);

    // XXTEA with the plain length stored in the last word. Buffers are released with
    // ccFree; decryption gives null and a result length of 0 for data it cannot open.
    static unsigned char* encryptXXTEA(const unsigned char* plaintext, int plaintextLength, const unsigned char* key,
                                       int keyLength, int* resultLength);
    static unsigned char* decryptXXTEA(const unsigned char* ciphertext, int ciphertextLength, const unsigned char* key,
                                       int keyLength, int* resultLength);
};

} // namespace tessera
