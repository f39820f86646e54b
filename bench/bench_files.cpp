// Costs of the file services a game touches between frames: saved-settings writes and flushes,
// property-list writes and reads, and unpacking gzip and encrypted CCZ images.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "BenchSupport.h"
#include "core/QWAllocator.h"
#include "core/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/linux/AppPaths.h"
#include "platform/StandardUserDefaults.h"

namespace {

// Empty until folder() first runs; main removes whatever path it holds at exit.
std::string s_folder;

// The temporary folder is created lazily, once per process. The writable and caches paths are
// pointed at it before any benchmark touches the settings or file singletons, so all writes go
// there.
const std::string& folder()
{
    if (s_folder.empty())
    {
        s_folder = makeTempFolder("tessera-bench");
        tessera::platform::setWritablePath(s_folder);
        tessera::platform::setCachesPath(s_folder);
    }
    return s_folder;
}

// Each index adds three entries (an integer, a string and a real), so an argument of 100 gives a
// 300-entry map.
tessera::ValueMap settingsMap(int entries)
{
    tessera::ValueMap map;
    for (int i = 0; i < entries; ++i)
    {
        map["int" + std::to_string(i)] = tessera::Value(i * 7);
        map["str" + std::to_string(i)] = tessera::Value("value number " + std::to_string(i));
        map["real" + std::to_string(i)] = tessera::Value(i * 0.25);
    }
    return map;
}

// The window bits choose zlib's wrapper. 31 (15 + 16) writes a gzip header, while 15 writes the
// zlib header. Return codes are not checked, and the output is trimmed to the bytes actually
// written.
std::string deflate(const std::string& input, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper size for one Z_FINISH call, so a single deflate call can finish
    // the whole input.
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

// Image-like bytes: runs of a few colours.
std::string imageBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t seed = 1;
    // Each 16-byte block is filled with one value from 0 to 15, taken from the top bits of a
    // linear congruential step. The last block is clipped by min() when the size is not a multiple
    // of 16.
    for (size_t i = 0; i < size; i += 16)
    {
        seed = seed * 1103515245u + 12345u;
        std::memset(&bytes[i], static_cast<int>((seed >> 24) & 0x0F), std::min<size_t>(16, size - i));
    }
    return bytes;
}

void BM_UserDefaultSet(benchmark::State& state)
{
    folder();
    auto* ud = tessera::UserDefault::getInstance();
    int i = 0;
    // The value is pre-incremented, so every set stores a different integer than the one before.
    for (auto _ : state)
        ud->setIntegerForKey("score", ++i);
}
BENCHMARK(BM_UserDefaultSet);

void BM_UserDefaultSetAndFlush(benchmark::State& state)
{
    folder();
    auto* ud = tessera::UserDefault::getInstance();
    // The singleton keeps its keys between runs. After the 10-key run, the 200-key run rewrites
    // key0 to key9 and adds key10 to key199, ending with 200 extra keys. Each flush then writes
    // that larger store.
    for (int k = 0; k < state.range(0); ++k)
        ud->setStringForKey(("key" + std::to_string(k)).c_str(), "some saved text");
    int i = 0;
    for (auto _ : state)
    {
        ud->setIntegerForKey("score", ++i);
        ud->flush();
    }
}
BENCHMARK(BM_UserDefaultSetAndFlush)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_WriteValueMap(benchmark::State& state)
{
    const std::string path = folder() + "map.plist";
    const tessera::ValueMap map = settingsMap(static_cast<int>(state.range(0)));
    auto* fu = tessera::FileUtils::getInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(fu->writeValueMapToFile(map, path));
}
BENCHMARK(BM_WriteValueMap)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ReadValueMap(benchmark::State& state)
{
    const std::string path = folder() + "read.plist";
    auto* fu = tessera::FileUtils::getInstance();
    // The file is written once outside the timed loop, so only reading and parsing are timed.
    fu->writeValueMapToFile(settingsMap(static_cast<int>(state.range(0))), path);
    for (auto _ : state)
        benchmark::DoNotOptimize(fu->getValueMapFromFile(path).size());
}
BENCHMARK(BM_ReadValueMap)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_InflateGzip(benchmark::State& state)
{
    const std::string plain = imageBytes(1 << 20);
    // The input is 1 MiB of blocky bytes with a gzip wrapper. BytesProcessed counts the unpacked
    // size, so the reported rate is in output bytes.
    const std::string gz = deflate(plain, 31);
    for (auto _ : state)
    {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(tessera::ZipUtils::inflateMemory(reinterpret_cast<const unsigned char*>(gz.data()),
                                                                  static_cast<ssize_t>(gz.size()), &out));
        ccFree(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}
BENCHMARK(BM_InflateGzip)->Unit(benchmark::kMicrosecond);

// The key stream of encrypted containers, as the packer computes it.
std::vector<uint32_t> keyStream(const uint32_t key[4])
{
    std::vector<uint32_t> v(1024, 0);
    const uint32_t n = 1024;
    uint32_t sum = 0, z = v[n - 1], y;
    for (int rounds = 6; rounds > 0; --rounds)
    {
        sum += 0x9E3779B9u;
        const uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = 0; p < n; ++p)
        {
            y = v[(p + 1) % n];
            // The word chosen from the key depends on the word's position (p & 3) and on the
            // round's e value.
            z = v[p] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
        }
    }
    return v;
}

void BM_EncryptedCCZ(benchmark::State& state)
{
    const std::string plain = imageBytes(1 << 20);
    // The 16-byte header holds the 4-byte tag, eight zero bytes, and the unpacked length at bytes
    // 12 to 15.
    std::string container(16, '\0');
    std::memcpy(&container[0], "CCZp", 4);
    const uint32_t length = static_cast<uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i)
        container[12 + i] = static_cast<char>(length >> (24 - 8 * i));
    container += deflate(plain, 15);
    const uint32_t key[4] = {1, 2, 3, 4};
    const std::vector<uint32_t> stream = keyStream(key);
    // Whole 4-byte words are counted from offset 12, so the length field is the first word to be
    // encrypted.
    const size_t words = (container.size() - 12) / 4;
    // Every word is XORed up to index 512, then only every 64th (576, 640 and so on). k counts the
    // encrypted words and picks the key-stream word modulo 1024.
    for (size_t i = 0, k = 0; i < words; i = i < 512 ? i + 1 : i + 64, ++k)
    {
        uint32_t w;
        std::memcpy(&w, container.data() + 12 + i * 4, 4);
        w ^= stream[k % 1024];
        std::memcpy(&container[12 + i * 4], &w, 4);
    }
    // The same four key parts are registered with ZipUtils, so that inflateCCZBuffer can undo the
    // XOR above. The size check below fails if it does not.
    tessera::ZipUtils::setEncryptedPvrKeyParts(key[0], key[1], key[2], key[3]);
    for (auto _ : state)
    {
        // Each iteration unpacks a fresh copy, so no iteration works on bytes changed by an
        // earlier one.
        std::string copy = container;
        unsigned char* out = nullptr;
        const int unpacked = tessera::ZipUtils::inflateCCZBuffer(reinterpret_cast<const unsigned char*>(copy.data()),
                                                                 static_cast<ssize_t>(copy.size()), &out);
        if (unpacked != static_cast<int>(plain.size()))
            state.SkipWithError("container did not unpack");
        ccFree(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
}
BENCHMARK(BM_EncryptedCCZ)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all benchmarks, so the shared temporary folder outlives every one of them.
    removeTempFolder(s_folder);
    return 0;
}
