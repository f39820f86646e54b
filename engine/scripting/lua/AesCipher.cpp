/*
 * Wraps OpenSSL's EVP AES ciphers behind a key instance and a cipher instance that callers fill in
 * first with makeKey and cipherInit. Key material and the IV arrive as hexadecimal text and are
 * turned into bytes once, when the instance is filled. blockEncrypt and blockDecrypt both go
 * through runBlocks, which checks that the key's direction matches the call. It then runs a fresh
 * EVP context over every whole 128-bit block, so the stored IV never changes between calls.
 */
#include "scripting/lua/AesCipher.h"

#include <cstring>
#include <memory>

#include <openssl/evp.h>

namespace tessera {

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character, including the
// terminator.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits per byte, high half first; false at the first non-digit.
bool hexToBytes(const char* text, int byteCount, unsigned char* out)
{
    // Reads exactly 2*byteCount characters. A text that is too short stops at its terminator,
    // because that is no digit.
    for (int i = 0; i < byteCount; ++i)
    {
        const int high = hexValue(text[2 * i]);
        if (high < 0)
            return false;
        const int low = hexValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        // For example, "a5" gives high 10 and low 5, so the byte is 0xa5.
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

// Any key length other than 128 or 192 picks the 256-bit cipher. makeKey stores only those three
// lengths.
const EVP_CIPHER* evpCipher(int mode, int keyLen)
{
    switch (mode)
    {
    case MODE_ECB:
        return keyLen == 128 ? EVP_aes_128_ecb() : keyLen == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case MODE_CBC:
        return keyLen == 128 ? EVP_aes_128_cbc() : keyLen == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case MODE_CFB1:
        return keyLen == 128 ? EVP_aes_128_cfb1() : keyLen == 192 ? EVP_aes_192_cfb1() : EVP_aes_256_cfb1();
    default:
        return nullptr;
    }
}

// inputLen counts bits. For example, 300 bits gives 2 blocks: 32 bytes are processed, 256 is
// returned, and the last 44 bits are ignored.
int runBlocks(const cipherInstance* cipher, const keyInstance* key, int direction, const unsigned char* input,
              int inputLen, unsigned char* outBuffer)
{
    if (!cipher || !key || key->direction != direction)
        return BAD_CIPHER_STATE;
    if (!input || inputLen <= 0)
        return 0;
    const int blocks = inputLen / 128;
    if (blocks == 0)
        return 0;
    const EVP_CIPHER* type = evpCipher(cipher->mode, key->keyLen);
    if (!type)
        return BAD_CIPHER_STATE;
    // A new context for each call starts from cipher->IV every time. Padding is off because only
    // whole blocks are passed.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    const bool encrypt = direction == DIR_ENCRYPT;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), type, nullptr, key->key, cipher->IV, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), outBuffer, &written, input, blocks * 16) != 1 || written != blocks * 16)
        return BAD_CIPHER_STATE;
    return blocks * 128;
}

} // namespace

int makeKey(keyInstance* key, int direction, int keyLen, const char* keyMaterial)
{
    if (!key)
        return BAD_KEY_INSTANCE;
    if (direction != DIR_ENCRYPT && direction != DIR_DECRYPT)
        return BAD_KEY_DIR;
    if (keyLen != 128 && keyLen != 192 && keyLen != 256)
        return BAD_KEY_MAT;
    key->direction = direction;
    key->keyLen = keyLen;
    std::memset(key->keyMaterial, 0, sizeof(key->keyMaterial));
    if (!keyMaterial)
        return BAD_KEY_MAT;
    // A shorter text ends in its terminator, which is no digit.
    std::strncpy(key->keyMaterial, keyMaterial, keyLen / 4);
    // keyLen/8 bytes are decoded: 32 for a 256-bit key, read from 64 characters.
    if (!hexToBytes(key->keyMaterial, keyLen / 8, key->key))
        return BAD_KEY_MAT;
    return AES_OK;
}

int cipherInit(cipherInstance* cipher, int mode, const char* IV)
{
    // The mode is checked before the pointer, so a null cipher with a bad mode reports
    // BAD_CIPHER_MODE.
    if (mode != MODE_ECB && mode != MODE_CBC && mode != MODE_CFB1)
        return BAD_CIPHER_MODE;
    if (!cipher)
        return BAD_CIPHER_INSTANCE;
    cipher->mode = mode;
    std::memset(cipher->IV, 0, sizeof(cipher->IV));
    // On a bad digit, the bytes decoded before it stay in IV even though an error is returned.
    if (IV && !hexToBytes(IV, 16, cipher->IV))
        return BAD_CIPHER_INSTANCE;
    return AES_OK;
}

int blockEncrypt(const cipherInstance* cipher, const keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer)
{
    return runBlocks(cipher, key, DIR_ENCRYPT, input, inputLen, outBuffer);
}

int blockDecrypt(const cipherInstance* cipher, const keyInstance* key, const unsigned char* input, int inputLen,
                 unsigned char* outBuffer)
{
    return runBlocks(cipher, key, DIR_DECRYPT, input, inputLen, outBuffer);
}

} // namespace tessera
