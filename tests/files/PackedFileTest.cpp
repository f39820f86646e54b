/*
 * Tests packed resource containers and the XXTEA decryption beneath FileUtils, with containers
 * built by the qwpack test encoder and read back by FileUtils. A container starts with "qw" and a
 * mode byte. 'z' holds a length word, an inner length word and an LZ4 block. 'e' holds a 16-byte
 * salt, a length word and cipher text encrypted under the resource key XORed with the salt, and
 * '!' does the same over an LZ4 body. The resource key is process-wide state set by
 * setResourceKey, so tests set it before reading and clear it afterwards. The tests cover the
 * cipher, key formats, each way a container is refused, the 50 MiB size cap, and the adapters that
 * hand unpacked bytes to Data, ByteBuffer and std::string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FilesFixture.h"
#include "core/QWAllocator.h"
#include "qwpack/QwPack.h"
#include "scripting/lua/QWXxtea.h"

using namespace tessera;
using files_test::captureLog;
using files_test::FilesTest;
using Status = FileUtils::Status;

namespace {

// Raw 16-byte resource key. The key-format test expects the two hex strings below, in either case,
// to decrypt exactly as these bytes do.
const unsigned char kKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const char kKeyHexLower[] = "1032547698badcfe0123456789abcdef";
const char kKeyHexUpper[] = "1032547698BADCFE0123456789ABCDEF";
// Two salts, so that containers built under the same resource key still use different per-file
// keys.
const unsigned char kSaltA[16] = {'s', 'a', 'l', 't', '-', 'o', 'n', 'e', 1, 2, 3, 4, 5, 6, 7, 8};
const unsigned char kSaltB[16] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88,
                                  0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};

std::string fromHex(const std::string& hex)
{
    std::string out;
    // Reads two hex digits per byte. A lone trailing digit is dropped because the loop needs i + 1
    // < size.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string bytesOf(const unsigned char* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Some text that compresses about as well as game data does.
std::string sampleContents(size_t size)
{
    std::string s;
    s.reserve(size);
    uint32_t x = 12345;
    while (s.size() < size)
    {
        // The fixed seed and this linear congruential step give the same text on every run, so
        // known sizes and results stay stable. resize then trims the last line to exactly `size`
        // bytes.
        x = x * 1103515245u + 12345u;
        s += "node_" + std::to_string((x >> 16) % 97) + (x & 0x100 ? " = {x=1, y=2}\n" : ";\n");
    }
    s.resize(size);
    return s;
}

struct Unpacked
{
    // -2 is a value the reader is not expected to return, so a row whose call never ran shows up
    // as a mismatch.
    int result = -2;
    std::string plain;
    bool outNull = true;
};

Unpacked unpack(const std::string& packed)
{
    Unpacked u;
    // Seeding out with the non-null value 1 lets the test see that unpackBuffer writes null into
    // it on failure.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    u.result = FileUtils::unpackBuffer(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), &out);
    u.outNull = out == nullptr;
    if (out && u.result > 0)
    {
        u.plain = bytesOf(out, static_cast<size_t>(u.result));
        EXPECT_EQ(out[u.result], 0) << "unpacked contents are NUL-terminated";
    }
    ccFree(out);
    return u;
}

std::string withWord(std::string packed, size_t offset, uint32_t value)
{
    // Overwrites one little-endian word. Offset 3 is the 'z' length, offset 7 the 'z' inner
    // length, and offset 19 the length of 'e' and '!'.
    packed.replace(offset, 4, qwpack::le32(value));
    return packed;
}

} // namespace

// Known-answer vectors produced by an independent implementation of the published cipher
// (plain text with its length appended as the last little-endian word).
TEST(QwXxtea, KnownAnswerVectorsAndKeyPadding)
{
    struct Row
    {
        const char* key;
        uint32_t keyLength;
        const char* plain;
        const char* cipherHex;
    };
    // The 10-byte key gives the same cipher text as that key padded with zero bytes to 16, and the
    // 20-byte key matches its first 16 bytes alone.
    const Row rows[] = {
        {"0123456789abcdef", 16, "Hello, packed world!", "28dac4e538b6890a19634a83d6b542bac31d37cec363cdf7"},
        {"0123456789abcdef", 16, "a", "5b218b7473eeecb6"},
        {"0123456789abcdef", 16, "abcd", "4f899b071e20367b"},
        {"short-key!", 10, "Hello, packed world!", "a7a0a1333eb98283c47fd291eb9c3c3103490a3efe569579"},
        {"short-key!\0\0\0\0\0\0", 16, "Hello, packed world!", "a7a0a1333eb98283c47fd291eb9c3c3103490a3efe569579"},
        {"0123456789abcdefWXYZ", 20, "abcd", "4f899b071e20367b"}, // only the first 16 bytes count
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.plain) + " / key length " + std::to_string(row.keyLength));
        const std::string cipher = fromHex(row.cipherHex);
        const auto* key = reinterpret_cast<const unsigned char*>(row.key);
        EXPECT_EQ(qwpack::xxteaEncrypt(row.plain, key, row.keyLength), cipher) << "the test encoder";

        // Seeded with a nonzero value so the test shows that the call overwrites it.
        uint32_t length = 99;
        unsigned char* plain = qw_xxtea_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                                static_cast<uint32_t>(cipher.size()), key, row.keyLength, &length);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(bytesOf(plain, length), row.plain);
        EXPECT_EQ(plain[length], 0);
        ccFree(plain);
    }
}

TEST(QwXxtea, LengthWordWindowAndDegenerateBlocks)
{
    const auto* key = reinterpret_cast<const unsigned char*>("0123456789abcdef");
    // For n words the plain length m must satisfy 4n - 7 <= m <= 4n - 4.
    struct Row
    {
        uint32_t words;
        uint32_t lengthWord;
        bool valid;
    };
    // Two words are 8 bytes, and the last word holds the length, so the plain text fits in 1 to 4
    // bytes: 4·2 − 7 = 1 and 4·2 − 4 = 4. Likewise 9 words allow 29 to 32, so a length of 33 or
    // 0xFFFFFFFF is refused.
    const Row rows[] = {{2, 0, false}, {2, 1, true},  {2, 4, true},   {2, 5, false},
                        {3, 4, false}, {3, 5, true},  {3, 8, true},   {3, 9, false},
                        {9, 29, true}, {9, 32, true}, {9, 33, false}, {2, 0xFFFFFFFF, false}};
    for (const Row& row : rows)
    {
        // Builds n − 1 filler words followed by the chosen length word, then encrypts them raw so
        // no length is appended.
        std::string words(size_t(row.words - 1) * 4, 'p');
        words += qwpack::le32(row.lengthWord);
        const std::string cipher = qwpack::xxteaEncryptRaw(words, key, 16);
        uint32_t length = 99;
        unsigned char* plain = qw_xxtea_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                                static_cast<uint32_t>(cipher.size()), key, 16, &length);
        EXPECT_EQ(plain != nullptr, row.valid) << row.words << " words, length word " << row.lengthWord;
        EXPECT_EQ(length, row.valid ? row.lengthWord : 0u);
        ccFree(plain);
    }

    // Every plain length round-trips, including partial last words.
    for (size_t n = 1; n <= 40; ++n)
    {
        const std::string text = sampleContents(n);
        const std::string cipher = qwpack::xxteaEncrypt(text, key, 16);
        uint32_t length = 0;
        unsigned char* plain = qw_xxtea_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                                static_cast<uint32_t>(cipher.size()), key, 16, &length);
        ASSERT_NE(plain, nullptr) << n;
        EXPECT_EQ(bytesOf(plain, length), text);
        ccFree(plain);

        // A cipher text cut short is refused (the length word no longer fits), never over-read.
        const std::string cut = cipher.substr(0, cipher.size() - 1);
        plain = qw_xxtea_decrypt(reinterpret_cast<const unsigned char*>(cut.data()), static_cast<uint32_t>(cut.size()),
                                 key, 16, &length);
        EXPECT_EQ(plain, nullptr) << n;
        EXPECT_EQ(length, 0u) << n;
        ccFree(plain);
    }

    // Empty, one-word and wrong-key blocks give null and a zero length.
    const std::string cipher = qwpack::xxteaEncrypt("Hello, packed world!", key, 16);
    // Each case passes the first few bytes of a valid cipher text, which is too short for a block
    // with a length word.
    const std::pair<size_t, const char*> degenerate[] = {{0, "empty"}, {1, "1 byte"}, {4, "one word"}};
    for (const auto& d : degenerate)
    {
        uint32_t length = 99;
        EXPECT_EQ(qw_xxtea_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                   static_cast<uint32_t>(d.first), key, 16, &length),
                  nullptr)
            << d.second;
        EXPECT_EQ(length, 0u) << d.second;
    }
    uint32_t length = 99;
    const auto* wrongKey = reinterpret_cast<const unsigned char*>("another key.....");
    unsigned char* wrong = qw_xxtea_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                            static_cast<uint32_t>(cipher.size()), wrongKey, 16, &length);
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(PackedKey, HexAndRawKeysAndWrongLengths)
{
    const std::string plain = "secret contents";
    const std::string packed = qwpack::packEncrypted(plain, kKey, kSaltA);

    struct Row
    {
        const char* what;
        const char* key;
        int length;
        bool decrypts;
    };
    const std::string mixed = "1032547698bAdCfE0123456789aBcDeF";
    // A key is accepted as 16 raw bytes or as 32 hex digits in any case. Other lengths, a null key
    // and a zero length all leave no usable key, as does a well-formed key that is simply
    // different.
    const Row rows[] = {
        {"16 raw bytes", reinterpret_cast<const char*>(kKey), 16, true},
        {"32 hex lower case", kKeyHexLower, 32, true},
        {"32 hex upper case", kKeyHexUpper, 32, true},
        {"32 hex mixed case", mixed.c_str(), 32, true},
        {"31 hex characters", kKeyHexLower, 31, false},
        {"33 characters", "10325476998badcfe0123456789abcdef", 33, false},
        {"no key", nullptr, 0, false},
        {"zero length", kKeyHexLower, 0, false},
        {"another key", "00000000000000000000000000000000", 32, false},
    };
    for (const Row& row : rows)
    {
        FileUtils::setResourceKey(reinterpret_cast<const char*>(kKey), 16); // a previous key is replaced
        FileUtils::setResourceKey(row.key, row.length);
        const Unpacked u = unpack(packed);
        // The good key is always set first, so a failing row shows that an invalid key leaves no
        // key in effect rather than keeping the previous one.
        EXPECT_EQ(u.result > 0, row.decrypts) << row.what << ": " << u.result;
        if (row.decrypts)
        {
            EXPECT_EQ(u.plain, plain) << row.what;
        }
        EXPECT_EQ(u.outNull, !row.decrypts) << row.what;
    }
    // The key is process-wide, so it is cleared here so that later tests start without one.
    FileUtils::setResourceKey(nullptr, 0);
}

// Every row of the reader's failure table, and the short containers it must refuse
// before reading a field: through unpackBuffer and through a typed read of a file.
TEST_F(FilesTest, ReaderFailureTable)
{
    const std::string plain = sampleContents(1000);
    const std::string z = qwpack::packCompressed(plain);
    const std::string e = qwpack::packEncrypted(plain, kKey, kSaltA);
    const std::string both = qwpack::packCompressedEncrypted(plain, kKey, kSaltB);
    unsigned char otherKey[16];
    std::memcpy(otherKey, kKey, 16);
    otherKey[0] ^= 1;
    // The inner length word followed by the LZ4 block, which is the body of a 'z' container after
    // its length and the plain text of a '!' container.
    auto lz4Body = [](const std::string& text, uint32_t inner) {
        return qwpack::le32(inner) + qwpack::lz4Compress(text);
    };
    // Builds an encrypted container by hand under kKey XORed with kSaltA, so that '!' bodies with
    // wrong inner contents can be made.
    auto encryptBody = [](char mode, const std::string& body, uint32_t length) {
        unsigned char fileKey[16];
        for (int i = 0; i < 16; ++i)
            fileKey[i] = kKey[i] ^ kSaltA[i];
        return std::string("qw") + mode + bytesOf(kSaltA, 16) + qwpack::le32(length) +
               qwpack::xxteaEncrypt(body, fileKey, 16);
    };

    constexpr int kNotCalled = 99;
    struct Row
    {
        const char* what;
        std::string bytes;
        bool withKey;
        int unpackResult; // kNotCalled: not tagged
        Status status;
    };
    // kNotCalled rows are not recognised as packed: seven bytes, an unknown mode, or "QW" in the
    // wrong case. They are read back unchanged with status OK. A result of 0 marks rows that
    // decrypt or decompress to nothing usable, such as a wrong key, L = 0, or a 23-byte header
    // with no cipher text, and -1 marks every other refusal.
    const std::vector<Row> rows = {
        {"7 bytes starting qwz", std::string("qwz\x03\0\0\0", 7), true, kNotCalled, Status::OK},
        {"mode x", "qwx" + z.substr(3), true, kNotCalled, Status::OK},
        {"other tag", "QWz" + z.substr(3), true, kNotCalled, Status::OK},
        {"e without a key", e, false, -1, Status::UnpackFailed},
        {"! without a key", both, false, -1, Status::UnpackFailed},
        {"e under another key", qwpack::packEncrypted(plain, otherKey, kSaltA), true, 0, Status::UnpackFailed},
        {"e with L above 50 MiB", withWord(e, 19, FileUtils::kMaxUnpackedLength + 1), true, -1, Status::UnpackFailed},
        {"z lengths differ", withWord(z, 7, 999), true, -1, Status::UnpackFailed},
        {"! inner length differs", encryptBody('!', lz4Body(plain, 999), 1000), true, -1, Status::UnpackFailed},
        {"z LZ4 block cut short", z.substr(0, z.size() - 5), true, -1, Status::UnpackFailed},
        {"z L above the block's size", withWord(withWord(z, 3, 1001), 7, 1001), true, -1, Status::UnpackFailed},
        {"z L below the block's size", withWord(withWord(z, 3, 999), 7, 999), true, -1, Status::UnpackFailed},
        {"z with L = 0", "qwz" + qwpack::le32(0) + lz4Body("", 0), true, 0, Status::UnpackFailed},
        {"! with L = 0", encryptBody('!', lz4Body("", 0), 0), true, 0, Status::UnpackFailed},
        // Containers shorter than their fixed header.
        {"e of 8 bytes", e.substr(0, 8), true, -1, Status::UnpackFailed},
        {"e of 22 bytes", e.substr(0, 22), true, -1, Status::UnpackFailed},
        {"! of 22 bytes", both.substr(0, 22), true, -1, Status::UnpackFailed},
        {"e of 23 bytes: no cipher text", e.substr(0, 23), true, 0, Status::UnpackFailed},
        {"z of 8 bytes", z.substr(0, 8), true, -1, Status::UnpackFailed},
        {"z of 10 bytes", z.substr(0, 10), true, -1, Status::UnpackFailed},
        {"z of 11 bytes: empty block", z.substr(0, 11), true, -1, Status::UnpackFailed},
        {"! whose plain text lacks the inner length", encryptBody('!', "ab", 2), true, -1, Status::UnpackFailed},
    };

    int index = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.withKey)
            FileUtils::setResourceKey(reinterpret_cast<const char*>(kKey), 16);
        else
            FileUtils::setResourceKey(nullptr, 0);

        const auto* bytes = reinterpret_cast<const unsigned char*>(row.bytes.data());
        EXPECT_EQ(FileUtils::isPackedBuffer(bytes, row.bytes.size()), row.unpackResult != kNotCalled);
        if (row.unpackResult != kNotCalled)
        {
            const Unpacked u = unpack(row.bytes);
            EXPECT_EQ(u.result, row.unpackResult);
            EXPECT_TRUE(u.outNull);
        }

        const std::string name = "case" + std::to_string(index++) + ".bin";
        bundle.write(name, row.bytes);
        // Preset so the failure branch can show that the reader clears the string instead of
        // leaving old contents.
        std::string s = "stale";
        Data d;
        allocator::ByteBuffer b;
        // Each row is read through all three getContents overloads, so a failure must log three
        // identical lines.
        std::string out = captureLog([&] {
            EXPECT_EQ(fu->getContents(name, &s), row.status);
            EXPECT_EQ(fu->getContents(name, &d), row.status);
            EXPECT_EQ(fu->getContents(name, &b), row.status);
        });
        if (row.status == Status::OK)
        {
            EXPECT_EQ(s, row.bytes) << "untagged bytes are returned as stored";
            EXPECT_EQ(bytesOf(d.getBytes(), static_cast<size_t>(d.getSize())), row.bytes);
            EXPECT_EQ(bytesOf(b.data(), b.size()), row.bytes);
            EXPECT_EQ(out, "");
        }
        else
        {
            EXPECT_EQ(s, "") << "never the packed bytes as contents";
            EXPECT_TRUE(d.isNull());
            EXPECT_EQ(b.data(), nullptr);
            EXPECT_EQ(b.size(), 0u);
            const std::string line =
                "tessera: getContents: cannot unpack " + name + " (no resource key or a corrupt packed file)\n";
            EXPECT_EQ(out, line + line + line) << "one line per failed read, naming the file";
        }
    }
}

TEST_F(FilesTest, TypedReadersReturnEmptyContentsOnUnpackFailure)
{
    bundle.write("locked.lua", qwpack::packEncrypted("print('hi')", kKey, kSaltA));
    const std::string expectedLine =
        "tessera: getContents: cannot unpack locked.lua (no resource key or a corrupt packed file)\n";

    std::string out = captureLog([&] { EXPECT_EQ(fu->getStringFromFile("locked.lua"), ""); });
    EXPECT_EQ(out, expectedLine);
    out = captureLog([&] { EXPECT_TRUE(fu->getDataFromFile("locked.lua").isNull()); });
    EXPECT_EQ(out, expectedLine);
    out = captureLog([&] { EXPECT_EQ(fu->getBufferFromFile("locked.lua").size(), 0u); });
    EXPECT_EQ(out, expectedLine);
    ssize_t size = 77;
    // Besides returning null, getFileData resets the caller's size from 77 to 0.
    out = captureLog([&] { EXPECT_EQ(fu->getFileData("locked.lua", "rb", &size), nullptr); });
    EXPECT_EQ(size, 0);
    EXPECT_EQ(out, expectedLine);

    // The raw read still hands back the stored bytes, and silently.
    out = captureLog([&] { EXPECT_GT(fu->getRawDataFromFile("locked.lua").getSize(), 23); });
    EXPECT_EQ(out, "");

    // Once the hex form of the right key is set, the same file reads normally.
    FileUtils::setResourceKey(kKeyHexUpper, 32);
    EXPECT_EQ(fu->getStringFromFile("locked.lua"), "print('hi')");
}

TEST_F(FilesTest, TypedReadersOverEveryMode)
{
    FileUtils::setResourceKey(kKeyHexLower, 32);
    // 70000 bytes is well beyond a single small block, so the LZ4 and cipher paths handle a
    // sizeable body in every mode.
    const std::string plain = sampleContents(70000);
    struct Row
    {
        const char* name;
        std::string stored;
    };
    const Row rows[] = {
        {"plain.dat", plain},
        {"z.dat", qwpack::packCompressed(plain)},
        {"e.dat", qwpack::packEncrypted(plain, kKey, kSaltA)},
        {"both.dat", qwpack::packCompressedEncrypted(plain, kKey, kSaltB)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        bundle.write(row.name, row.stored);

        const std::string s = fu->getStringFromFile(row.name);
        EXPECT_EQ(s.size(), plain.size()) << "exactly L bytes, the terminating zero not counted";
        EXPECT_EQ(s, plain);

        const Data d = fu->getDataFromFile(row.name);
        EXPECT_EQ(bytesOf(d.getBytes(), static_cast<size_t>(d.getSize())), plain);

        allocator::ByteBuffer b = fu->getBufferFromFile(row.name);
        EXPECT_EQ(bytesOf(b.data(), b.size()), plain);

        ssize_t size = 0;
        unsigned char* block = fu->getFileData(row.name, "rb", &size);
        EXPECT_EQ(bytesOf(block, static_cast<size_t>(size)), plain);
        ccFree(block);

        const Data raw = fu->getRawDataFromFile(row.name);
        EXPECT_EQ(bytesOf(raw.getBytes(), static_cast<size_t>(raw.getSize())), row.stored);
    }

    // The stored length of an 'e' container is not compared: the decrypted length counts.
    bundle.write("e-other-L.dat", withWord(qwpack::packEncrypted("twelve bytes", kKey, kSaltA), 19, 5));
    EXPECT_EQ(fu->getStringFromFile("e-other-L.dat"), "twelve bytes");
}

TEST(PackedLimit, FiftyMebibytesAtTheBoundary)
{
    FileUtils::setResourceKey(reinterpret_cast<const char*>(kKey), 16);
    const uint32_t limit = FileUtils::kMaxUnpackedLength;
    // 52428800 is 50 × 1024 × 1024.
    ASSERT_EQ(limit, 52428800u);

    // Accepted at exactly the limit, with real contents of that size.
    std::string z;
    std::string both;
    {
        // The 50 MiB source lives only in this block, so it is freed once both containers are
        // built.
        const std::string big(limit, 'x');
        z = qwpack::packCompressed(big);
        both = qwpack::packCompressedEncrypted(big, kKey, kSaltA);
    }
    for (const std::string* packed : {&z, &both})
    {
        unsigned char* out = nullptr;
        const int n =
            FileUtils::unpackBuffer(reinterpret_cast<const unsigned char*>(packed->data()), packed->size(), &out);
        ASSERT_EQ(n, static_cast<int>(limit)) << "mode " << (*packed)[2];
        EXPECT_EQ(out[0], 'x');
        EXPECT_EQ(out[limit - 1], 'x');
        // The reader allocates one extra byte and writes a terminating zero after the L bytes of
        // contents.
        EXPECT_EQ(out[limit], 0);
        ccFree(out);
    }

    // Refused one above, and for any value of 2^31 or more (never read as negative).
    const uint32_t refused[] = {limit + 1, 0x80000000u, 0xFFFFFFFFu};
    const std::string e = qwpack::packEncrypted("small", kKey, kSaltA);
    for (uint32_t l : refused)
    {
        // Each refused value is written to both 'z' length words so they agree. The cap alone
        // causes the refusal, and 0x80000000 and above are never treated as negative sizes.
        EXPECT_EQ(unpack(withWord(withWord(z, 3, l), 7, l)).result, -1) << "z with L = " << l;
        EXPECT_EQ(unpack(withWord(e, 19, l)).result, -1) << "e with L = " << l;
    }
    // A stored 'e' length at the limit passes the cap, and the result is the 5 decrypted bytes
    // because that length is not compared.
    EXPECT_EQ(unpack(withWord(e, 19, limit)).result, 5) << "e with L at the limit";
    FileUtils::setResourceKey(nullptr, 0);
}

TEST(PackedAdapters, SwallowAndResize)
{
    // Data grows with the system allocator and shrinks keeping its block.
    Data d;
    ResizableBufferAdapter<Data> da(&d);
    // Growing a Data goes through the system allocator, and shrinking to 4 keeps the same block,
    // as the pointer check shows.
    da.resize(10);
    ASSERT_EQ(da.size(), 10u);
    unsigned char* block = d.getBytes();
    da.resize(4);
    EXPECT_EQ(d.getSize(), 4);
    EXPECT_EQ(d.getBytes(), block);
    auto* fresh = static_cast<unsigned char*>(ccMalloc(3));
    std::memcpy(fresh, "abc", 3);
    da.swallow(fresh, 3);
    EXPECT_EQ(d.getBytes(), fresh) << "Data takes the block without a copy";
    EXPECT_EQ(d.getSize(), 3);

    allocator::ByteBuffer b;
    ResizableBufferAdapter<allocator::ByteBuffer> ba(&b);
    ba.resize(8);
    EXPECT_EQ(b.size(), 8u);
    fresh = static_cast<unsigned char*>(ccMalloc(2));
    ba.swallow(fresh, 2);
    EXPECT_EQ(b.data(), fresh);
    EXPECT_EQ(b.size(), 2u);
    size_t taken = 0;
    // takeBuffer hands the block and its size back to the caller and leaves the buffer empty, so
    // the caller frees it.
    unsigned char* owned = b.takeBuffer(&taken);
    EXPECT_EQ(owned, fresh);
    EXPECT_EQ(taken, 2u);
    EXPECT_EQ(b.data(), nullptr);
    ccFree(owned);

    std::string s;
    ResizableBufferAdapter<std::string> sa(&s);
    // An empty string has no buffer, so the adapter reports null. resize then fills it with zero
    // bytes, and swallow leaves the string holding the swallowed contents.
    EXPECT_EQ(sa.buffer(), nullptr);
    sa.resize(3);
    EXPECT_EQ(s, std::string(3, '\0'));
    fresh = static_cast<unsigned char*>(ccMalloc(2));
    std::memcpy(fresh, "hi", 2);
    sa.swallow(fresh, 2);
    EXPECT_EQ(s, "hi");
}
