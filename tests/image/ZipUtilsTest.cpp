/*
 * Exercises the inflate helpers and the CCZ container reader, using streams built with zlib and a
 * reference key stream written out from its definition. `ccz` lays out the 16-byte header: magic,
 * kind, big-endian method and version, and a big-endian uncompressed length at offset 12.
 * `inflateWithHint` and `inflateCCZ` capture stdout so that each test can look for the logged
 * failure message. For `p` containers the tests set the key with `setEncryptedPvrKeyParts`, then
 * encrypt with `encryptedCCZ`, which XORs words from offset 12 with the stream. The reader decodes
 * those words in place, which is why callers hand it copies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include "core/QWAllocator.h"
#include "core/ZipUtils.h"
#include "support/TempDir.h"

using tessera::ZipUtils;

namespace {

// Window bits 31 ask zlib for a gzip wrapper and 15 for a zlib wrapper; `deflateBound` sizes the
// output so that one `Z_FINISH` call completes, and `total_out` trims it.
std::string deflateBytes(const std::string& input, bool gzip, int level = 9)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, input.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void putBE16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

void putBE32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Bytes 8 to 11 stay zero; the method sits at 4, the version at 6 and the uncompressed length at
// 12, all big-endian, followed by the raw deflate stream.
std::string ccz(char kind, uint16_t method, uint16_t version, uint32_t length, const std::string& stream)
{
    std::string out(16, '\0');
    out[0] = 'C';
    out[1] = 'C';
    out[2] = 'Z';
    out[3] = kind;
    putBE16(out, 4, method);
    putBE16(out, 6, version);
    putBE32(out, 12, length);
    return out + stream;
}

struct Inflated
{
    ssize_t length;
    std::string bytes;
    std::string log;
};

// `out` is copied only when it is set and is always passed to `ccFree`, so a failed inflate that
// leaves it null is handled too.
Inflated inflateWithHint(const std::string& in, ssize_t hint)
{
    unsigned char* out = nullptr;
    testing::internal::CaptureStdout();
    const ssize_t length = ZipUtils::inflateMemoryWithHint(u8(in), static_cast<ssize_t>(in.size()), &out, hint);
    Inflated result{length, std::string(), testing::internal::GetCapturedStdout()};
    if (out)
        result.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    ccFree(out);
    return result;
}

// The container is taken by value because decoding rewrites encrypted words in the buffer it is
// given.
Inflated inflateCCZ(std::string container)
{
    unsigned char* out = nullptr;
    testing::internal::CaptureStdout();
    const int length = ZipUtils::inflateCCZBuffer(u8(container), static_cast<ssize_t>(container.size()), &out);
    Inflated result{length, std::string(), testing::internal::GetCapturedStdout()};
    // Only a positive length has bytes to copy; a zero-length success leaves `bytes` empty.
    if (length > 0)
        result.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    // The expected rule is a negative length exactly when no output buffer was handed back.
    EXPECT_EQ(length < 0, out == nullptr);
    ccFree(out);
    return result;
}

// The key stream written out from the definition: six rounds of the corrected block TEA over 1024
// zero words, keyed by `key`.
std::vector<uint32_t> referenceKeyStream(const uint32_t key[4])
{
    std::vector<uint32_t> v(1024, 0);
    const uint32_t n = 1024;
    uint32_t sum = 0, z = v[n - 1], y;
    for (int rounds = 6; rounds > 0; --rounds)
    {
        sum += 0x9E3779B9u;
        // `e` and `p & 3` pick which of the four key words enters each step; the word after the
        // loop wraps around, mixing the last word with `v[0]`.
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p)
        {
            y = v[p + 1];
            z = v[p] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
        }
        y = v[0];
        z = v[n - 1] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
    }
    return v;
}

const uint32_t kKey[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};

// Index 0 is the word at offset 12, the header's length field, because the encrypted region starts
// there; the word is read in host byte order.
uint32_t wordAt(const std::string& s, size_t index)
{
    uint32_t w;
    std::memcpy(&w, s.data() + 12 + index * 4, 4);
    return w;
}

} // namespace

// A CCZ check needs at least the 16 header bytes and a kind of `!` or `p`, while gzip needs both
// magic bytes, so a lone 0x1f fails.
TEST(ZipUtils, BufferSignatures)
{
    struct Case
    {
        std::string bytes;
        bool ccz;
        bool gzip;
    } cases[] = {
        {std::string("CCZ!") + std::string(11, '\0'), false, false}, // 15 bytes: too short for CCZ
        {std::string("CCZ!") + std::string(12, '\0'), true, false},
        {std::string("CCZp") + std::string(12, '\0'), true, false},
        {std::string("CCZx") + std::string(12, '\0'), false, false},
        {std::string("\x1f", 1), false, false},
        {std::string("\x1f\x8b", 2), false, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ZipUtils::isCCZBuffer(u8(c.bytes), static_cast<ssize_t>(c.bytes.size())), c.ccz) << c.bytes;
        EXPECT_EQ(ZipUtils::isGZipBuffer(u8(c.bytes), static_cast<ssize_t>(c.bytes.size())), c.gzip) << c.bytes;
    }
}

TEST(ZipUtils, InflatesGzipAndZlibGrowingPastTheHint)
{
    const std::string zeros(1024 * 1024, '\0');
    unsigned char* out = nullptr;
    const std::string gz = deflateBytes(zeros, true);
    // 1 MiB of zeros comes back complete, at 1048576 bytes, through the call that takes no hint.
    EXPECT_EQ(ZipUtils::inflateMemory(u8(gz), static_cast<ssize_t>(gz.size()), &out), 1048576);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), zeros.size()), zeros);
    ccFree(out);

    const std::string text = "tessera tessera tessera";
    // With a 4096-byte hint for 23 bytes of text, the returned length is the inflated size and not
    // the hint.
    const Inflated big = inflateWithHint(deflateBytes(text, false), 4096);
    EXPECT_EQ(big.length, static_cast<ssize_t>(text.size()));
    EXPECT_EQ(big.bytes, text);
}

TEST(ZipUtils, RefusesBrokenStreamsAndBombs)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i * 7919);
    const std::string gz = deflateBytes(text, true);

    // Half a gzip stream is reported as length 0 together with the zlib error message, not as a
    // partial result.
    const Inflated truncated = inflateWithHint(gz.substr(0, gz.size() / 2), 256);
    EXPECT_EQ(truncated.length, 0);
    EXPECT_NE(truncated.log.find("tessera: ZipUtils: Incorrect zlib compressed data!"), std::string::npos);

    std::string corrupt = gz;
    corrupt[gz.size() / 2] = static_cast<char>(corrupt[gz.size() / 2] ^ 0x55);
    corrupt[gz.size() / 2 + 1] = static_cast<char>(corrupt[gz.size() / 2 + 1] ^ 0xAA);
    EXPECT_EQ(inflateWithHint(corrupt, 256).length, 0);

    // 60 MiB of zeros packs into a few KiB; inflating stops at the 50 MiB cap.
    const std::string bomb = deflateBytes(std::string(60 * 1024 * 1024, '\0'), true, 1);
    // The 60 MiB output passes `MAX_INFLATED_LENGTH`, so the inflate is expected to fail with 0
    // and the out-of-memory message.
    const Inflated refused = inflateWithHint(bomb, 256 * 1024);
    EXPECT_EQ(refused.length, 0);
    EXPECT_NE(refused.log.find("tessera: ZipUtils: Out of memory while decompressing map data!"), std::string::npos);

    // Exactly at the cap is still fine.
    const std::string atCap = deflateBytes(std::string(ZipUtils::MAX_INFLATED_LENGTH, 'x'), false, 1);
    // Output of exactly `MAX_INFLATED_LENGTH` bytes is accepted, so the cap check is strictly
    // greater-than.
    EXPECT_EQ(inflateWithHint(atCap, 256 * 1024).length, ZipUtils::MAX_INFLATED_LENGTH);
}

TEST(ZipUtils, PlainCCZHeaders)
{
    const std::string payload = "pixels pixels pixels";
    const std::string stream = deflateBytes(payload, false);
    const uint32_t length = static_cast<uint32_t>(payload.size());

    struct Case
    {
        const char* what;
        std::string container;
        int expected;
        const char* message;
    } cases[] = {
        {"version 2", ccz('!', 0, 2, length, stream), static_cast<int>(length), nullptr},
        {"version 3", ccz('!', 0, 3, length, stream), -1, "tessera: Unsupported CCZ header format"},
        {"method 1", ccz('!', 1, 0, length, stream), -1, "tessera: CCZ Unsupported compression method"},
        {"bad signature", "CX" + ccz('!', 0, 0, length, stream).substr(2), -1, "tessera: Invalid CCZ file"},
        {"unknown kind", ccz('?', 0, 0, length, stream), -1, "tessera: Invalid CCZ file"},
        {"header only", ccz('!', 0, 0, length, "").substr(0, 12), -1, "tessera: Invalid CCZ file"},
        {"length past the stream", ccz('!', 0, 0, length + 10, stream), -1, "tessera: CCZ: Failed to uncompress data"},
        {"length below the stream", ccz('!', 0, 0, length - 1, stream), -1, "tessera: CCZ: Failed to uncompress data"},
        {"length over the cap", ccz('!', 0, 0, 0x7FFFFFFF, stream), -1,
         "tessera: CCZ: Failed to allocate memory for texture"},
        {"encrypted version 1", ccz('p', 0, 1, length, stream), -1, "tessera: Unsupported CCZ header format"},
        {"encrypted method 1", ccz('p', 1, 0, length, stream), -1, "tessera: CCZ Unsupported compression method"},
    };
    // The declared length must equal the inflated size: 10 over or 1 under both fail, and
    // 0x7FFFFFFF fails earlier, at allocation.
    for (const auto& c : cases)
    {
        const Inflated result = inflateCCZ(c.container);
        EXPECT_EQ(result.length, c.expected) << c.what;
        // Only a successful case has payload bytes to compare.
        if (c.expected > 0)
        {
            EXPECT_EQ(result.bytes, payload) << c.what;
        }
        if (c.message)
        {
            EXPECT_NE(result.log.find(c.message), std::string::npos) << c.what << ": " << result.log;
        }
    }
}

TEST(ZipUtils, EncryptedCCZDecodesWithTheKeyStream)
{
    // The key is set before any encrypted container is read; the tests call this setter first
    // every time.
    ZipUtils::setEncryptedPvrKeyParts(kKey[0], kKey[1], kKey[2], kKey[3]);
    const std::vector<uint32_t> key = referenceKeyStream(kKey);

    // 600 zero words after the header do not unpack: the buffer is left as it was.
    std::string sparse = ccz('p', 0, 0, 0, std::string(600 * 4 - 4, '\0'));
    // The all-zero stream cannot inflate, and the unchanged buffer shows that a failed decode
    // restores the words it touched.
    const std::string stored = sparse;
    unsigned char* out = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(u8(sparse), static_cast<ssize_t>(sparse.size()), &out), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sparse, stored);

    // A real container: every word from offset 12 XORed with the stream, as the packer writes it.
    // Incompressible bytes, so that the stream runs past the 512 fully decoded words.
    std::string payload(4000, '\0');
    // The generator output is incompressible, so the deflate stream grows past 600 words and
    // reaches the sparse part of the pattern.
    uint32_t seed = 12345;
    for (char& c : payload)
    {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const std::string plain = ccz('p', 0, 0, static_cast<uint32_t>(payload.size()), deflateBytes(payload, false));
    std::string container = plain;
    const size_t words = (container.size() - 12) / 4;
    ASSERT_GT(words, 600u);
    // `i` steps by one up to 512 and then by 64, while `k` counts steps, so word 512 takes stream
    // word 512 and word 576 takes stream word 513; `k % 1024` wraps the 1024-word stream.
    for (size_t i = 0, k = 0; i < words; i = i < 512 ? i + 1 : i + 64, ++k)
    {
        uint32_t w;
        std::memcpy(&w, container.data() + 12 + i * 4, 4);
        w ^= key[k % 1024];
        std::memcpy(&container[12 + i * 4], &w, 4);
    }
    // Words 0 to 512, 576, 640 ... are encrypted; the rest are stored as they are.
    EXPECT_NE(wordAt(container, 512), wordAt(plain, 512));
    EXPECT_EQ(wordAt(container, 513), wordAt(plain, 513));
    EXPECT_NE(wordAt(container, 576), wordAt(plain, 576));
    EXPECT_EQ(wordAt(container, 577), wordAt(plain, 577));
    // This call takes the encrypted `container` directly, and the last check below depends on the
    // call decoding it in place.
    unsigned char* decodedOut = nullptr;
    testing::internal::CaptureStdout();
    const int decodedLength =
        ZipUtils::inflateCCZBuffer(u8(container), static_cast<ssize_t>(container.size()), &decodedOut);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(decodedLength, static_cast<int>(payload.size()));
    ASSERT_NE(decodedOut, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decodedOut), payload.size()), payload);
    ccFree(decodedOut);
    // Once unpacked, the container's words are left decoded in its buffer.
    EXPECT_EQ(container, plain);
}

namespace {

std::string pseudoRandomBytes(size_t n, uint32_t seed)
{
    std::string bytes(n, '\0');
    for (char& c : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        // Each character is the top byte of the new seed.
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// An encrypted container of `payload` as the packer writes it under `key`: word i of the data from
// offset 12 is XORed with stream word k, for i = 0..511 then every 64th word.
std::string encryptedCCZ(const std::string& payload, const uint32_t key[4])
{
    std::string container = ccz('p', 0, 0, static_cast<uint32_t>(payload.size()), deflateBytes(payload, false));
    const std::vector<uint32_t> stream = referenceKeyStream(key);
    // Trailing bytes after the last whole word are left out of the count and stay unencrypted.
    const size_t words = (container.size() - 12) / 4;
    for (size_t i = 0, k = 0; i < words; i = i < 512 ? i + 1 : i + 64, ++k)
    {
        uint32_t w;
        std::memcpy(&w, container.data() + 12 + i * 4, 4);
        w ^= stream[k % 1024];
        std::memcpy(&container[12 + i * 4], &w, 4);
    }
    return container;
}

} // namespace

TEST(ZipUtils, KeyStreamFollowsTheCurrentKeyAfterAChange)
{
    const uint32_t keyA[4] = {0xA1u, 0xA2u, 0xA3u, 0xA4u};
    // `keyB` differs from `keyA` only in words 1 and 3.
    const uint32_t keyB[4] = {0xA1u, 0xB2u, 0xA3u, 0xB4u};
    const std::string payload = pseudoRandomBytes(3000, 7);
    // Each step decodes with whatever stream is current; every container must unpack, which it
    // can only when the stream comes from the current key alone.
    const uint32_t* steps[] = {keyA, keyB, keyA, keyA, keyB};
    // Repeating `keyA` back to back, and returning to it after `keyB`, shows whether the stream
    // from an earlier key survives a change.
    for (const uint32_t* key : steps)
    {
        ZipUtils::setEncryptedPvrKeyParts(key[0], key[1], key[2], key[3]);
        const Inflated result = inflateCCZ(encryptedCCZ(payload, key));
        EXPECT_EQ(result.length, static_cast<ssize_t>(payload.size())) << "key " << std::hex << key[1];
        EXPECT_EQ(result.bytes, payload);
    }
}

TEST(ZipUtils, FirstDecodesOnSeveralThreadsAgree)
{
    const uint32_t key[4] = {0xC0FFEEu, 0xBADF00Du, 0x5EEDu, 0x7E55E7Au};
    const std::string payload = pseudoRandomBytes(6000, 99);
    const std::string container = encryptedCCZ(payload, key);
    // The key is set once before any thread starts; the threads only read the container and the
    // key state.
    ZipUtils::setEncryptedPvrKeyParts(key[0], key[1], key[2], key[3]);

    constexpr int kThreads = 8;
    std::vector<int> lengths(kThreads, 0);
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread decodes its own copy, because the reader rewrites the buffer it is
            // given.
            std::string copy = container;
            unsigned char* out = nullptr;
            // Each thread writes only to its own slot in `lengths` and `results`, so the vectors
            // need no lock.
            lengths[t] = ZipUtils::inflateCCZBuffer(u8(copy), static_cast<ssize_t>(copy.size()), &out);
            if (out)
                results[t].assign(reinterpret_cast<char*>(out), static_cast<size_t>(lengths[t]));
            ccFree(out);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Every thread must get the full payload.
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(lengths[t], static_cast<int>(payload.size())) << "thread " << t;
        EXPECT_EQ(results[t], payload) << "thread " << t;
    }
}

TEST(ZipUtils, EncryptedTailBytesPastTheLastWholeWordStayAsStored)
{
    const uint32_t key[4] = {1u, 2u, 3u, 4u};
    ZipUtils::setEncryptedPvrKeyParts(key[0], key[1], key[2], key[3]);
    // Stream lengths that leave 0 to 3 bytes after the last whole word.
    for (size_t size : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        // Payload sizes of 37 to 296 bytes give deflate streams of varying length, so the
        // container's tail after offset 12 ends 0, 1, 2 or 3 bytes past a whole word.
        const std::string payload = pseudoRandomBytes(size * 37, static_cast<uint32_t>(size));
        const std::string container = encryptedCCZ(payload, key);
        const Inflated result = inflateCCZ(container);
        EXPECT_EQ(result.bytes, payload) << "container of " << container.size() << " bytes";
    }
}

TEST(ZipUtils, HintsBeyondTheCapAreCapped)
{
    const std::string text(100000, 'q');
    const std::string stream = deflateBytes(text, false);
    // A hint of 1, a negative one, four times the cap and 2 to the 40th must all inflate to the
    // exact 100000 bytes.
    for (ssize_t hint : {ssize_t(1), ssize_t(-5), ZipUtils::MAX_INFLATED_LENGTH * 4, ssize_t(1) << 40})
    {
        const Inflated result = inflateWithHint(stream, hint);
        EXPECT_EQ(result.length, static_cast<ssize_t>(text.size())) << "hint " << hint;
        EXPECT_EQ(result.bytes, text) << "hint " << hint;
    }
}

TEST(ZipUtils, InflatesWhatTheGzipToolWrites)
{
    tessera_test::TempDir dir;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    dir.write("plain.txt", text);
    // `-k` keeps `plain.txt`, and the compressed copy is written as `plain.txt.gz` beside it.
    const std::string command = "gzip -9 -k '" + dir.file("plain.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string gz = dir.read("plain.txt.gz");
    // The file from the external tool has to pass the same gzip check as streams built in memory.
    ASSERT_TRUE(ZipUtils::isGZipBuffer(u8(gz), static_cast<ssize_t>(gz.size())));

    // A small hint grows by doubling; a large one keeps its size and reports the exact length.
    for (ssize_t hint : {ssize_t(1024), ssize_t(4 * 1024 * 1024)})
    {
        // The hint of 1024 is well below the text size and 4 MiB is above it; both must return the
        // exact length and bytes.
        const Inflated result = inflateWithHint(gz, hint);
        EXPECT_EQ(result.length, static_cast<ssize_t>(text.size())) << "hint " << hint;
        EXPECT_EQ(result.bytes, text) << "hint " << hint;
    }
    // Cut anywhere, the stream is refused instead of inflating forever.
    for (size_t cut : {size_t(10), gz.size() / 3, gz.size() - 1})
        EXPECT_EQ(inflateWithHint(gz.substr(0, cut), 64).length, 0) << "cut at " << cut;
}
