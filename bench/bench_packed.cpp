// bench_packed: reads the same contents stored plain, 'z', 'e' and '!' through
// FileUtils::getDataFromFile and sets the figures beside the bare cost of the codecs on
// the same bytes (LZ4_decompress_safe, XXTEA decryption) and of the raw file read.
//
// unpack overhead = (getDataFromFile - getRawDataFromFile of the same file - codec) / codec
// The reader should stay under 10%.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <lz4.h>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/XXTEA.h"
#include "platform/FileUtils.h"
#include "platform/linux/AppPaths.h"
#include "qwpack/QwPack.h"
#include "scripting/lua/QWXxtea.h"

using namespace tessera;

namespace {

// main also installs kKey as the reader's resource key. The packers take both arrays, and the bare
// XXTEA key is their byte-wise XOR.
const unsigned char kKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const unsigned char kSalt[16] = {'b', 'e', 'n', 'c', 'h', '-', 's', 'a', 'l', 't', 1, 2, 3, 4, 5, 6};

// Script-like text with some noise: compresses about 3:1, as game data does.
std::string makeContents(size_t size)
{
    std::string s;
    s.reserve(size + 64);
    // A fixed xorshift seed makes the contents the same on every run. The 64 KiB contents are the
    // first bytes of the 4 MiB ones.
    uint32_t x = 2463534242u;
    while (s.size() < size)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s += "local v" + std::to_string(x % 1000) + " = node:getChild(" + std::to_string((x >> 10) % 50) + ")\n";
        s.push_back(static_cast<char>('a' + (x >> 20) % 26));
    }
    // The last line is cut so that the string is exactly size bytes.
    s.resize(size);
    return s;
}

// Best time per call in seconds of each function. The functions are timed in interleaved
// batches of about 10 ms and the best batch counts, so that load from elsewhere on the
// machine hits all of them alike and drops out of the comparison.
std::vector<double> timePerCall(const std::vector<std::function<void()>>& fns)
{
    using clock = std::chrono::steady_clock;
    // Each function runs once unmeasured. Then its batch doubles until one batch takes over 10 ms
    // or holds more than 2^20 calls. The cap stops a near-empty function, such as the plain row's
    // no-op codec, from doubling on.
    std::vector<int> perBatch(fns.size(), 1);
    for (size_t f = 0; f < fns.size(); ++f)
    {
        fns[f](); // warm caches and the allocator
        for (;;)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            if (std::chrono::duration<double>(clock::now() - t0).count() > 0.01 || perBatch[f] > (1 << 20))
                break;
            perBatch[f] *= 2;
        }
    }
    std::vector<double> best(fns.size(), 1e30);
    for (int round = 0; round < 25; ++round)
    {
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            for (int i = 0; i < perBatch[f]; ++i)
                fns[f]();
            const double s = std::chrono::duration<double>(clock::now() - t0).count() / perBatch[f];
            best[f] = std::min(best[f], s);
        }
    }
    return best;
}

double mbPerSecond(size_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

// Every timed lambda adds its result here, so the work has a visible effect.
volatile size_t g_sink = 0;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void runSize(FileUtils* fu, const std::string& folder, size_t size, const char* label)
{
    const std::string plain = makeContents(size);
    // A bare LZ4 block of the contents, the input of the bare decompression timing.
    const std::string block = qwpack::lz4Compress(plain);

    struct Stored
    {
        const char* mode;
        std::string name;
        std::string bytes;
    };
    // The order matters below: files[2] and files[3] supply the cipher words, and codecs[i] is the
    // bare cost for files[i].
    std::vector<Stored> files = {
        {"plain", std::string("plain-") + label, plain},
        {"z", std::string("z-") + label, qwpack::packCompressed(plain)},
        {"e", std::string("e-") + label, qwpack::packEncrypted(plain, kKey, kSalt)},
        {"!", std::string("both-") + label, qwpack::packCompressedEncrypted(plain, kKey, kSalt)},
    };
    for (const Stored& f : files)
    {
        // Each file is written into the folder that main made the bundle path, then read back by
        // bare name. Any mismatch in size or bytes ends the run before timing.
        writeFile(folder + f.name, f.bytes);
        const Data check = fu->getDataFromFile(f.name);
        if (static_cast<size_t>(check.getSize()) != size || std::memcmp(check.getBytes(), plain.data(), size) != 0)
        {
            std::printf("bench_packed: %s read back wrong\n", f.name.c_str());
            std::exit(1);
        }
    }

    // Bare codecs on the same bytes.
    std::vector<char> lz4Out(size);
    auto lz4 = [&] {
        g_sink += static_cast<size_t>(
            LZ4_decompress_safe(block.data(), lz4Out.data(), static_cast<int>(block.size()), static_cast<int>(size)));
    };
    // The bytes of kKey XOR kSalt, copied into four words in host byte order.
    unsigned char fileKeyBytes[16];
    for (int i = 0; i < 16; ++i)
        fileKeyBytes[i] = kKey[i] ^ kSalt[i];
    uint32_t fileKey[4];
    std::memcpy(fileKey, fileKeyBytes, 16);
    auto cipherWords = [](const std::string& packed) {
        // Takes the bytes after the first 23 of the packed file and pads them to whole words. For
        // example, 10 cipher bytes make 3 words, and the last two bytes are zero.
        const std::string cipher = packed.substr(23);
        std::vector<uint32_t> words((cipher.size() + 3) / 4);
        std::memcpy(words.data(), cipher.data(), cipher.size());
        return words;
    };
    std::vector<uint32_t> wordsE = cipherWords(files[2].bytes);
    std::vector<uint32_t> wordsBoth = cipherWords(files[3].bytes);
    // Decrypting the same words again costs the same: no copy inside the loop.
    auto xxteaE = [&] {
        xxteaDecryptWords(wordsE.data(), static_cast<uint32_t>(wordsE.size()), fileKey);
        g_sink += wordsE[0];
    };
    auto xxteaBoth = [&] {
        xxteaDecryptWords(wordsBoth.data(), static_cast<uint32_t>(wordsBoth.size()), fileKey);
        g_sink += wordsBoth[0];
    };
    // Per row: nothing for plain, LZ4 for 'z', XXTEA for 'e', and for '!' XXTEA then LZ4, the sum
    // of both.
    const std::function<void()> codecs[] = {[] {}, lz4, xxteaE,
                                            [&] {
                                                xxteaBoth();
                                                lz4();
                                            }};

    std::printf("\n%s contents (%zu bytes; LZ4 block %zu bytes)\n", label, size, block.size());
    const std::vector<double> bare = timePerCall({lz4, xxteaE});
    std::printf("  bare LZ4_decompress_safe: %.1f MB/s; bare XXTEA decryption: %.1f MB/s ('e' cipher text)\n",
                mbPerSecond(size, bare[0]), mbPerSecond(files[2].bytes.size() - 23, bare[1]));
    std::printf("  %-6s %12s %12s %12s %12s %10s\n", "stored", "reader MB/s", "raw read MB/s", "codec MB/s",
                "unpack MB/s", "overhead");
    for (size_t i = 0; i < files.size(); ++i)
    {
        const Stored& f = files[i];
        // The reader, the raw read of the same stored file and the bare codec are interleaved, so
        // they see the same load.
        const std::vector<double> t = timePerCall({[&] {
                                                       Data d = fu->getDataFromFile(f.name);
                                                       g_sink += static_cast<size_t>(d.getSize());
                                                   },
                                                   [&] {
                                                       Data d = fu->getRawDataFromFile(f.name);
                                                       g_sink += static_cast<size_t>(d.getSize());
                                                   },
                                                   codecs[i]});
        const double reader = t[0];
        const double raw = t[1];
        // Plain has no codec, so only the reader and raw-read columns are filled.
        if (i == 0)
        {
            std::printf("  %-6s %12.1f %12.1f %12s %12s %10s\n", f.mode, mbPerSecond(size, reader),
                        mbPerSecond(size, raw), "-", "-", "-");
            continue;
        }
        const double codec = t[2];
        // Reader 12 ms, raw read 2 ms and codec 9 ms give an unpack of 10 ms and an overhead of
        // (10 - 9) / 9 = 11.1%, which is flagged as over 10%.
        const double unpack = reader - raw;
        const double overhead = (unpack - codec) / codec * 100.0;
        // The raw-read rate is over the stored bytes. The reader, codec and unpack rates are over
        // the unpacked size.
        std::printf("  %-6s %12.1f %12.1f %12.1f %12.1f %9.1f%%%s\n", f.mode, mbPerSecond(size, reader),
                    mbPerSecond(f.bytes.size(), raw), mbPerSecond(size, codec), mbPerSecond(size, unpack), overhead,
                    overhead < 10.0 ? "" : "  (over 10%)");
    }
}

} // namespace

int main()
{
    const std::string folder = makeTempFolder("tessera-bench");
    if (folder.empty())
        return 1;
    // Both paths point into the temporary folder, so the bare names written by runSize resolve
    // there.
    platform::setBundlePath(folder);
    platform::setWritablePath(folder + "writable/");
    FileUtils::setResourceKey(reinterpret_cast<const char*>(kKey), 16);
    FileUtils* fu = FileUtils::getInstance();

    std::printf("bench_packed: getDataFromFile of the same contents stored plain, 'z', 'e' and '!'\n");
    std::printf("  unpack = reader - raw read of the same file; overhead = (unpack - bare codec) / bare codec\n");
    // 4 MiB is 4,194,304 bytes and 64 KiB is 65,536. The labels also keep the two sets of file
    // names apart.
    runSize(fu, folder, 4u << 20, "4MiB");
    runSize(fu, folder, 64u << 10, "64KiB");

    // The file reader is destroyed before its folder is removed.
    FileUtils::destroyInstance();
    removeTempFolder(folder);
    // Reading the volatile sink keeps its sums live. The exit code is 0 unless the sum happens to
    // equal 42.
    return g_sink == 42 ? 2 : 0;
}
