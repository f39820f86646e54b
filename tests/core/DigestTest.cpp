/*
 * Checks digest and encoding helpers against outside references: MD5 from CCCrypto, utils and two
 * streaming interfaces against the md5sum command, XXTEA round trips, key handling and the length
 * word that decryption checks, and Base64 encoding and decoding with their edge cases. Inputs come
 * from a seeded std::mt19937, so every run uses the same bytes, and TempDir supplies the files
 * that the file-based hash reads. Buffers these functions return are released with ccFree, while
 * the string from bin2hex is released with delete[].
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Base64.h"
#include "core/CCCrypto.h"
#include "core/Data.h"
#include "core/MD5.h"
#include "core/QWAllocator.h"
#include "core/Utils.h"
#include "core/XXTEA.h"
#include "support/TempDir.h"

using namespace tessera;
using tessera_test::TempDir;

namespace {

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string md5sum(const std::string& path)
{
    // The path is wrapped in single quotes for the shell that popen runs.
    std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char line[128] = {0};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    pclose(pipe);
    // md5sum prints the 32 hex digits first and the file name after them, so only those 32
    // characters are kept; the error strings have a different length, which the caller's size
    // check reports.
    return read ? std::string(line, 32) : "md5sum failed";
}

std::string pattern(size_t length, unsigned seed)
{
    // Seeding with a number the caller derives from the length fixes the bytes from run to run;
    // each char keeps only the low byte of the 32-bit draw.
    std::mt19937 random(seed);
    std::string s(length, '\0');
    for (auto& c : s)
        c = static_cast<char>(random());
    return s;
}

Data dataOf(const std::string& s)
{
    Data d;
    d.copy(u8(s), static_cast<ssize_t>(s.size()));
    return d;
}

std::string hexOf(const unsigned char* digest)
{
    // 16 is the MD5 digest size, giving 32 lowercase hex characters.
    char* hex = CCCrypto::bin2hex(digest, 16);
    std::string result(hex);
    delete[] hex;
    return result;
}

// Raw XXTEA block encryption, used only to build cipher texts with a chosen last word.
void referenceEncrypt(uint32_t* v, uint32_t n, const uint32_t k[4])
{
    // The round count is 6 + 52 / n, so the 4-word blocks used below get 6 + 13 = 19 rounds. Only
    // encryption is written here, because the test needs cipher text whose decrypted last word it
    // chooses.
    uint32_t z = v[n - 1], y, sum = 0, e, p;
    for (uint32_t q = 6 + 52 / n; q > 0; --q)
    {
        sum += 0x9E3779B9;
        e = (sum >> 2) & 3;
        for (p = 0; p < n; ++p)
        {
            y = v[(p + 1) % n];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        }
    }
}

} // namespace

TEST(MD5, AgreesWithMd5sum)
{
    TempDir dir;
    // Around the 55/56/64-byte padding edges and across several blocks.
    const size_t lengths[] = {0, 1, 3, 55, 56, 57, 63, 64, 65, 127, 128, 1000, 1 << 20};
    for (size_t length : lengths)
    {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string bytes = pattern(length, static_cast<unsigned>(length));
        dir.write("input.bin", bytes);
        const std::string expected = md5sum(dir.file("input.bin"));
        ASSERT_EQ(expected.size(), 32u) << expected;

        EXPECT_EQ(CCCrypto::MD5String(bytes.data(), static_cast<int>(bytes.size())), expected);
        // The utils helpers are skipped for empty input because they return an empty string for
        // it, as the next test shows.
        if (length > 0)
        {
            EXPECT_EQ(utils::getDataMD5Hash(dataOf(bytes)), expected);
            EXPECT_EQ(utils::getFileMD5Hash(dir.file("input.bin")), expected);
        }

        // Fed in uneven pieces, both interfaces carry partial blocks correctly.
        md5_state_t state;
        md5_init(&state);
        MD5_CTX ctx;
        MD5_Init(&ctx);
        // Piece sizes follow piece * 3 % 71 + 1, that is 1, 4, 13, 40, 50, 9, and so on, which
        // seldom line up with 64-byte blocks; both interfaces are fed exactly the same pieces.
        for (size_t offset = 0, piece = 1; offset < bytes.size(); offset += piece, piece = piece * 3 % 71 + 1)
        {
            const size_t n = std::min(piece, bytes.size() - offset);
            md5_append(&state, u8(bytes) + offset, static_cast<int>(n));
            MD5_Update(&ctx, bytes.data() + offset, n);
        }
        unsigned char digest[16];
        md5_finish(&state, digest);
        EXPECT_EQ(hexOf(digest), expected);
        MD5_Final(digest, &ctx);
        EXPECT_EQ(hexOf(digest), expected);
        // The OR is zero only if every listed field of the context was cleared by MD5_Final.
        EXPECT_EQ(ctx.a | ctx.b | ctx.c | ctx.d | ctx.lo | ctx.hi, 0u) << "MD5_Final clears the context";
    }
}

TEST(MD5, EmptyAndMissingInputsGiveNoDigest)
{
    TempDir dir;
    dir.write("empty", "");
    // MD5String gives the real digest of zero bytes, while the utils helpers answer "" for an
    // empty Data and for an empty, missing or non-regular file.
    EXPECT_EQ(utils::getDataMD5Hash(Data()), "") << "an empty Data has no digest, not the digest of nothing";
    EXPECT_EQ(CCCrypto::MD5String("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    // Stdout is captured around the failing file hashes, so any messages they print stay out of
    // the test log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(utils::getFileMD5Hash(dir.file("empty")), "");
    EXPECT_EQ(utils::getFileMD5Hash(dir.file("missing")), "");
    EXPECT_EQ(utils::getFileMD5Hash(dir.path()), "") << "a folder is not a file";
    testing::internal::GetCapturedStdout();
}

TEST(CCCrypto, Bin2hex)
{
    const unsigned char bytes[] = {0x00, 0xFF, 0x1A, 0xB0};
    char* hex = CCCrypto::bin2hex(bytes, 4);
    EXPECT_STREQ(hex, "00ff1ab0");
    delete[] hex;
    hex = CCCrypto::bin2hex(bytes, 0);
    EXPECT_STREQ(hex, "");
    delete[] hex;
}

TEST(XXTEA, RoundTripsAndLengths)
{
    // Keys of 16, 5, 31 and 0 bytes cover an exact key, a short key, a long key and an empty key.
    const std::string keys[] = {"0123456789abcdef", "short", "a key longer than sixteen bytes", ""};
    for (const auto& key : keys)
    {
        // Length 0 cannot round-trip: its 4-byte result is below what decryption accepts.
        for (size_t length : {1, 3, 4, 5, 7, 8, 9, 31, 32, 33, 1000, 4099})
        {
            SCOPED_TRACE("key '" + key + "', length " + std::to_string(length));
            const std::string plain = pattern(length, static_cast<unsigned>(length + key.size()));
            uint32_t encryptedLength = 0;
            unsigned char* encrypted = xxtea_encrypt(u8(plain), static_cast<uint32_t>(length), u8(key),
                                                     static_cast<uint32_t>(key.size()), &encryptedLength);
            ASSERT_NE(encrypted, nullptr);
            // The cipher text is the plain text rounded up to whole 4-byte words plus one more
            // word: for a length of 5, 4 * (2 + 1) = 12.
            EXPECT_EQ(encryptedLength, 4 * ((length + 3) / 4 + 1));
            // Reading one byte past the reported length expects a zero there, so the returned
            // buffer is one byte longer than its length.
            EXPECT_EQ(encrypted[encryptedLength], 0);

            uint32_t decryptedLength = 0;
            unsigned char* decrypted =
                xxtea_decrypt(encrypted, encryptedLength, u8(key), static_cast<uint32_t>(key.size()), &decryptedLength);
            ASSERT_NE(decrypted, nullptr);
            EXPECT_EQ(decryptedLength, length);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(decrypted), decryptedLength), plain);
            EXPECT_EQ(decrypted[decryptedLength], 0);
            ccFree(encrypted);
            ccFree(decrypted);
        }
    }
}

TEST(XXTEA, KeysAreFixedToSixteenBytes)
{
    const std::string plain = "the same plain text";
    auto encrypt = [&](const std::string& key) {
        uint32_t length = 0;
        unsigned char* out = xxtea_encrypt(u8(plain), static_cast<uint32_t>(plain.size()), u8(key),
                                           static_cast<uint32_t>(key.size()), &length);
        std::string result(reinterpret_cast<char*>(out), length);
        ccFree(out);
        return result;
    };
    // A short key is expected to act like the same key padded with zeros to 16 bytes, and a long
    // key like its first 16 bytes, while changing one character within those 16 bytes changes the
    // output.
    EXPECT_EQ(encrypt("ten bytes!"), encrypt(std::string("ten bytes!\0\0\0\0\0\0", 16)));
    EXPECT_EQ(encrypt("sixteen bytes ok plus more"), encrypt("sixteen bytes ok"));
    EXPECT_NE(encrypt("sixteen bytes ok"), encrypt("sixteen bytes oK"));
}

TEST(XXTEA, EmptyPlainTextIsOneUnencryptedLengthWord)
{
    uint32_t length = 99;
    unsigned char* out = xxtea_encrypt(u8(""), 0, u8("key"), 3, &length);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(length, 4u);
    // The single word is the plain length 0, stored as it is, and decryption refuses 4 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string(4, '\0'));
    EXPECT_EQ(xxtea_decrypt(out, length, u8("key"), 3, &length), nullptr) << "4 bytes never decrypt";
    ccFree(out);
}

TEST(XXTEA, DecryptChecksTheLengthWord)
{
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint32_t k[4];
    std::memcpy(k, key, 16); // little-endian machine

    // n = 4 words: the stored length must lie in 4n - 7 .. 4n - 4 = 9 .. 12.
    struct Case
    {
        uint32_t stored;
        bool accepted;
    };
    // 8 and 13 lie just outside the 9 .. 12 range, and 0 and 0xFFFFFFFF lie far from it.
    const Case cases[] = {{0, false}, {8, false}, {9, true}, {12, true}, {13, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases)
    {
        // The last word carries the chosen length; the first three hold the text that the accepted
        // cases compare against "abcdefghijkl".
        uint32_t words[4] = {0x64636261, 0x68676665, 0x6C6B6A69, c.stored};
        referenceEncrypt(words, 4, k);
        uint32_t length = 77;
        unsigned char* out = xxtea_decrypt(reinterpret_cast<const unsigned char*>(words), 16, key, 16, &length);
        EXPECT_EQ(out != nullptr, c.accepted) << "stored length " << c.stored;
        // A refused decryption sets the length to 0 instead of leaving the 77 it started with.
        EXPECT_EQ(length, c.accepted ? c.stored : 0u) << "stored length " << c.stored;
        if (out)
        {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), std::string("abcdefghijkl", length));
        }
        ccFree(out);
    }

    // The key array doubles as the input bytes; with 0, 1 or 4 bytes the test expects a refusal
    // and the length reset from 5 to 0.
    for (uint32_t shortLength : {0u, 1u, 4u})
    {
        uint32_t length = 5;
        EXPECT_EQ(xxtea_decrypt(key, shortLength, key, 16, &length), nullptr) << shortLength << " bytes";
        EXPECT_EQ(length, 0u);
    }
}

TEST(XXTEA, CCCryptoWrappers)
{
    const std::string plain = "version query";
    const std::string key = "0123456789abcdef";
    int encryptedLength = 0;
    unsigned char* encrypted =
        CCCrypto::encryptXXTEA(u8(plain), static_cast<int>(plain.size()), u8(key), 16, &encryptedLength);
    ASSERT_NE(encrypted, nullptr);
    // 13 bytes round up to 16, plus the 4-byte length word, which gives 20.
    EXPECT_EQ(encryptedLength, 20);

    int plainLength = 0;
    unsigned char* decrypted = CCCrypto::decryptXXTEA(encrypted, encryptedLength, u8(key), 16, &plainLength);
    ASSERT_NE(decrypted, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decrypted), plainLength), plain);
    ccFree(decrypted);

    plainLength = 9;
    // The test expects decryption under a different key to be refused, with the length reset to 0
    // through the int wrapper.
    EXPECT_EQ(CCCrypto::decryptXXTEA(encrypted, encryptedLength, u8("another key....."), 16, &plainLength), nullptr);
    EXPECT_EQ(plainLength, 0);
    ccFree(encrypted);
}

TEST(Base64, Encode)
{
    struct Case
    {
        std::string plain;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"A", "QQ=="},
        {"AB", "QUI="},
        {"ABC", "QUJD"},
        {"ABCD", "QUJDRA=="},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : cases)
    {
        char* out = nullptr;
        // The returned length counts the encoded characters without the terminator, while
        // EXPECT_STREQ relies on out being zero-terminated.
        const int length = base64Encode(u8(c.plain), static_cast<unsigned>(c.plain.size()), &out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(length, static_cast<int>(c.encoded.size()));
        EXPECT_STREQ(out, c.encoded.c_str());
        ccFree(out);
    }
}

TEST(Base64, Decode)
{
    struct Case
    {
        const char* label;
        std::string encoded;
        std::string plain;
    };
    const Case cases[] = {
        {"full group", "QUJD", "ABC"},
        {"one pad", "QUI=", "AB"},
        {"two pads", "QQ==", "A"},
        {"unpadded tail is dropped", "QUJDRA", "ABC"},
        {"line feeds and spaces are skipped", "QU\nJ D\r\n", "ABC"},
        {"a zero byte is skipped", std::string("QU\0JD", 5), "ABC"},
        {"decoding stops at the first pad", "QUI=QUJD", "AB"},
        {"empty", "", ""},
        {"every digit value", "+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& c : cases)
    {
        unsigned char* out = nullptr;
        const int length = base64Decode(u8(c.encoded), static_cast<unsigned>(c.encoded.size()), &out);
        EXPECT_EQ(length, static_cast<int>(c.plain.size())) << c.label;
        // Bytes are compared only when something was decoded, and out is passed to ccFree in
        // either case.
        if (length > 0)
        {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.plain) << c.label;
        }
        ccFree(out);
    }
}

TEST(Base64, IncompleteEncodingFails)
{
    // out starts as a non-null dummy value, so the test can see that a failed decode sets it to
    // nullptr.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // "Q=" holds one digit, which is 6 bits and fewer than the 8 that one byte needs.
    EXPECT_EQ(base64Decode(u8("Q="), 2, &out), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string stdoutText = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(err.find("base64Decode: encoding incomplete: at least 2 bits missing"), std::string::npos);
    EXPECT_EQ(stdoutText, "Base64Utils: error decoding");

    unsigned int length = 0;
    unsigned char buffer[8];
    testing::internal::CaptureStderr();
    // _base64Decode writes into a buffer the caller provides and returns 1 here, where a full
    // group "QUJD" is followed by a lone digit before the pad.
    EXPECT_EQ(_base64Decode(u8("QUJDR="), 6, buffer, &length), 1);
    testing::internal::GetCapturedStderr();
}

TEST(Base64, RoundTripOfEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // The lengths leave remainders of 1, 2, 1, 0 and 1 when divided by 3, so each padding case is
    // hit, and 256 includes every byte value.
    for (size_t length : {size_t(1), size_t(2), size_t(100), size_t(255), size_t(256)})
    {
        const std::string plain = all.substr(0, length);
        char* encoded = nullptr;
        const int encodedLength = base64Encode(u8(plain), static_cast<unsigned>(length), &encoded);
        unsigned char* decoded = nullptr;
        const int decodedLength =
            base64Decode(reinterpret_cast<unsigned char*>(encoded), static_cast<unsigned>(encodedLength), &decoded);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), decodedLength), plain) << "length " << length;
        ccFree(encoded);
        ccFree(decoded);
    }
}
