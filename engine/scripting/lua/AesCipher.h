#pragma once

// A small block-cipher layer in the shape of the AES reference interface
// (key instance, cipher instance, four calls with numeric result codes) over
// OpenSSL's EVP ciphers. The codes reach script-visible messages.

namespace tessera {

enum AesDirection
{
    DIR_ENCRYPT = 0,
    DIR_DECRYPT = 1,
};

enum AesMode
{
    MODE_ECB = 1,
    MODE_CBC = 2,
    MODE_CFB1 = 3,
};

enum AesResult
{
    AES_OK = 1,
    BAD_KEY_DIR = -1,
    BAD_KEY_MAT = -2,
    BAD_KEY_INSTANCE = -3,
    BAD_CIPHER_MODE = -4,
    BAD_CIPHER_STATE = -5,
    BAD_CIPHER_INSTANCE = -7,
};

struct keyInstance
{
    int direction = DIR_ENCRYPT;
    int keyLen = 0;            // bits: 128, 192 or 256
    char keyMaterial[65] = {}; // the key as hexadecimal text
    unsigned char key[32] = {};
};

struct cipherInstance
{
    int mode = MODE_CBC;
    unsigned char IV[16] = {};
};

// 1 on success; BAD_KEY_DIR, BAD_KEY_MAT (length, or a character among the
// first keyLen/4 that is no hexadecimal digit), BAD_KEY_INSTANCE (null key).
int makeKey(keyInstance* key, int direction, int keyLen, const char* keyMaterial);

// 1 on success; BAD_CIPHER_MODE, BAD_CIPHER_INSTANCE (null cipher or a
// character among the 32 of IV that is no hexadecimal digit). A null IV is
// all zeros.
int cipherInit(cipherInstance* cipher, int mode, const char* IV);

// Bits processed: 128 per whole 16-byte block of the input (0 for no input);
// BAD_CIPHER_STATE for a key made for the other direction. The cipher's IV
// is not advanced.
int blockEncrypt(const cipherInstance* cipher, const keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer);
int blockDecrypt(const cipherInstance* cipher, const keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer);

} // namespace tessera
