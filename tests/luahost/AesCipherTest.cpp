// The block-cipher layer under the "aes" module: its result codes (which reach
// script messages) and the NIST SP 800-38A CBC vectors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/lua/AesCipher.h"

using namespace tessera;

namespace {

// Reads two hex digits per byte. The i + 1 bound drops an odd trailing digit.
std::vector<unsigned char> unhex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The high nibble is written before the low one, in lowercase, so results compare directly with
// the lowercase vectors. For example, 0xAE becomes "ae".
std::string tohex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
    {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Both strings are hex text. The plaintext is 64 bytes, four 16-byte blocks, which the calls below
// pass as 512 bits.
const char* const kIV = "000102030405060708090a0b0c0d0e0f";
const char* const kPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

TEST(AesCipher, MakeKeyCodes)
{
    // One key instance is reused, since each makeKey call fills it again.
    keyInstance key;
    const std::string k128 = "2b7e151628aed2a6abf7158809cf4f3c";
    struct Case
    {
        keyInstance* key;
        int direction;
        int bits;
        const char* material;
        int want;
    } cases[] = {
        {&key, DIR_ENCRYPT, 128, k128.c_str(), AES_OK},
        {&key, DIR_DECRYPT, 128, "2B7E151628AED2A6ABF7158809CF4F3C", AES_OK},
        {&key, 2, 128, k128.c_str(), BAD_KEY_DIR},
        {&key, -1, 128, k128.c_str(), BAD_KEY_DIR},
        {&key, DIR_ENCRYPT, 64, k128.c_str(), BAD_KEY_MAT},
        {&key, DIR_ENCRYPT, 129, k128.c_str(), BAD_KEY_MAT},
        {&key, DIR_ENCRYPT, 128, "2b7e151628aed2a6abf7158809cf4f3g", BAD_KEY_MAT},
        {&key, DIR_ENCRYPT, 128, "2b7e", BAD_KEY_MAT}, // too short: the terminator is no digit
        {&key, DIR_ENCRYPT, 192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", AES_OK},
        {&key, DIR_ENCRYPT, 256, k128.c_str(), BAD_KEY_MAT},
        {&key, DIR_ENCRYPT, 128, nullptr, BAD_KEY_MAT},
        {nullptr, DIR_ENCRYPT, 128, k128.c_str(), BAD_KEY_INSTANCE},
    };
    // The message names every input so a failing row can be found. Read with the rows: uppercase
    // digits are accepted, a length other than 128, 192 or 256 is rejected, and 256 with only 32
    // digits fails because the material ends early.
    for (const Case& c : cases)
        EXPECT_EQ(makeKey(c.key, c.direction, c.bits, c.material), c.want)
            << "direction " << c.direction << " bits " << c.bits << " key " << (c.material ? c.material : "null");
}

TEST(AesCipher, CipherInitCodes)
{
    cipherInstance cipher;
    // The IV is parsed from hex and stored as 16 bytes, so tohex gives the same text back.
    EXPECT_EQ(cipherInit(&cipher, MODE_CBC, kIV), AES_OK);
    EXPECT_EQ(tohex(cipher.IV, 16), kIV);
    EXPECT_EQ(cipherInit(&cipher, MODE_ECB, nullptr), AES_OK);
    // ECB with a null IV leaves the vector all zero.
    EXPECT_EQ(tohex(cipher.IV, 16), std::string(32, '0'));
    EXPECT_EQ(cipherInit(&cipher, MODE_CFB1, kIV), AES_OK);
    EXPECT_EQ(cipherInit(&cipher, 0, kIV), BAD_CIPHER_MODE);
    EXPECT_EQ(cipherInit(&cipher, 4, kIV), BAD_CIPHER_MODE);
    // A non-hex digit, a short IV and a null instance all give BAD_CIPHER_INSTANCE, as do unknown
    // modes such as 0 and 4 for BAD_CIPHER_MODE.
    EXPECT_EQ(cipherInit(&cipher, MODE_CBC, "000102030405060708090a0b0c0d0e0x"), BAD_CIPHER_INSTANCE);
    EXPECT_EQ(cipherInit(&cipher, MODE_CBC, "0001"), BAD_CIPHER_INSTANCE);
    EXPECT_EQ(cipherInit(nullptr, MODE_CBC, kIV), BAD_CIPHER_INSTANCE);
}

// bits is the key length and matches the number of hex digits in key (4 bits each). cipher is the
// expected CBC output of kPlain under kIV.
struct Vector
{
    int bits;
    const char* key;
    const char* cipher;
};

// NIST SP 800-38A F.2.1, F.2.3 and F.2.5.
const Vector kVectors[] = {
    {128, "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AesCipher, CbcVectorsBothWays)
{
    const std::vector<unsigned char> plain = unhex(kPlain);
    for (const Vector& v : kVectors)
    {
        keyInstance enc, dec;
        cipherInstance cipher;
        ASSERT_EQ(makeKey(&enc, DIR_ENCRYPT, v.bits, v.key), AES_OK);
        ASSERT_EQ(makeKey(&dec, DIR_DECRYPT, v.bits, v.key), AES_OK);
        ASSERT_EQ(cipherInit(&cipher, MODE_CBC, kIV), AES_OK);
        std::vector<unsigned char> out(plain.size());
        // Lengths are in bits: 8 × 64 = 512, and the call returns the bits processed.
        EXPECT_EQ(blockEncrypt(&cipher, &enc, plain.data(), 8 * static_cast<int>(plain.size()), out.data()), 512);
        EXPECT_EQ(tohex(out.data(), out.size()), v.cipher) << v.bits;
        // The vector is not advanced: a second run gives the same bytes.
        std::vector<unsigned char> again(plain.size());
        // The instance's IV is not updated by a call, so repeating it from the same state gives
        // identical output.
        blockEncrypt(&cipher, &enc, plain.data(), 512, again.data());
        EXPECT_EQ(again, out);
        std::vector<unsigned char> back(plain.size());
        EXPECT_EQ(blockDecrypt(&cipher, &dec, out.data(), 512, back.data()), 512);
        EXPECT_EQ(back, plain) << v.bits;
    }
}

TEST(AesCipher, BlockCallsCountWholeBlocksAndCheckTheDirection)
{
    const std::vector<unsigned char> plain = unhex(kPlain);
    keyInstance enc, dec;
    cipherInstance cipher;
    ASSERT_EQ(makeKey(&enc, DIR_ENCRYPT, 128, kVectors[0].key), AES_OK);
    ASSERT_EQ(makeKey(&dec, DIR_DECRYPT, 128, kVectors[0].key), AES_OK);
    ASSERT_EQ(cipherInit(&cipher, MODE_CBC, kIV), AES_OK);
    std::vector<unsigned char> out(64, 0xEE);
    // 200 bits hold one whole 128-bit block with 72 left over. Only 128 bits are processed, and
    // only the first 16 bytes are written.
    EXPECT_EQ(blockEncrypt(&cipher, &enc, plain.data(), 200, out.data()), 128);
    EXPECT_EQ(tohex(out.data(), 16), std::string(kVectors[0].cipher, 32));
    EXPECT_EQ(out[16], 0xEE) << "a partial block is left alone";
    // Less than one block, zero, a negative length and null input each process nothing and return
    // 0.
    EXPECT_EQ(blockEncrypt(&cipher, &enc, plain.data(), 127, out.data()), 0);
    EXPECT_EQ(blockEncrypt(&cipher, &enc, plain.data(), 0, out.data()), 0);
    EXPECT_EQ(blockEncrypt(&cipher, &enc, plain.data(), -128, out.data()), 0);
    EXPECT_EQ(blockEncrypt(&cipher, &enc, nullptr, 128, out.data()), 0);
    // A key made for the other direction, or a null cipher, gives BAD_CIPHER_STATE.
    EXPECT_EQ(blockEncrypt(&cipher, &dec, plain.data(), 128, out.data()), BAD_CIPHER_STATE);
    EXPECT_EQ(blockDecrypt(&cipher, &enc, plain.data(), 128, out.data()), BAD_CIPHER_STATE);
    EXPECT_EQ(blockEncrypt(nullptr, &enc, plain.data(), 128, out.data()), BAD_CIPHER_STATE);
}

TEST(AesCipher, EcbModeUsesNoVector)
{
    // FIPS-197 C.1.
    keyInstance key;
    cipherInstance cipher;
    ASSERT_EQ(makeKey(&key, DIR_ENCRYPT, 128, "000102030405060708090a0b0c0d0e0f"), AES_OK);
    // An IV is given, but ECB does not use it, so the single block must match the known output.
    ASSERT_EQ(cipherInit(&cipher, MODE_ECB, kIV), AES_OK);
    const std::vector<unsigned char> in = unhex("00112233445566778899aabbccddeeff");
    unsigned char out[16];
    EXPECT_EQ(blockEncrypt(&cipher, &key, in.data(), 128, out), 128);
    EXPECT_EQ(tohex(out, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

} // namespace
