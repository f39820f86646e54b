// Software decode rates of the compressed-texture fallbacks and of PNG/JPEG loading, 512 x 512.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ATITCDecoder.h"
#include "platform/ETC1Decoder.h"
#include "platform/Image.h"
#include "platform/PVRTCDecoder.h"
#include "platform/S3TCDecoder.h"

namespace {

// Width and height of every benchmark. It is a multiple of 4, so the block decoders below cover
// the image with whole 4 x 4 blocks.
constexpr int kSize = 512;

// Pseudo-random bytes from a xorshift state with a fixed seed, taking the low byte after each
// step. Every run therefore decodes the same input.
std::vector<uint8_t> noise(size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    uint32_t seed = 2463534242u;
    for (auto& b : out)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = static_cast<uint8_t>(seed);
    }
    return out;
}

void BM_S3TC_DXT5(benchmark::State& state)
{
    // One 16-byte block per 4 x 4 pixels: 512 / 4 * 512 / 4 = 16,384 blocks, so 262,144 bytes.
    auto blocks = noise(kSize / 4 * kSize / 4 * 16);
    std::vector<uint8_t> out(kSize * kSize * 4);
    for (auto _ : state)
        tessera::s3tc_decode(blocks.data(), out.data(), kSize, kSize, tessera::S3TCDecodeFlag::DXT5);
    // Items are pixels, so the reported rate is pixels decoded per second.
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_ATITC_Interpolated(benchmark::State& state)
{
    auto blocks = noise(kSize / 4 * kSize / 4 * 16);
    std::vector<uint8_t> out(kSize * kSize * 4);
    for (auto _ : state)
        tessera::atitc_decode(blocks.data(), out.data(), kSize, kSize,
                              tessera::ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_ETC1(benchmark::State& state)
{
    auto blocks = noise(tessera::etc1_data_size(kSize, kSize));
    // RGB output at 3 bytes per pixel, matching the pixel size 3 and row stride kSize * 3 = 1,536
    // passed below.
    std::vector<uint8_t> out(kSize * kSize * 3);
    for (auto _ : state)
        tessera::etc1_decode_image(blocks.data(), out.data(), kSize, kSize, 3, kSize * 3);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_PVRTC(benchmark::State& state)
{
    // The argument comes from Arg(4) or Arg(2) at registration. Only 2 selects the two-bit mode.
    const bool twoBit = state.range(0) == 2;
    auto blocks = noise(tessera::pvrtcDataSize(kSize, kSize, twoBit));
    std::vector<uint8_t> out(kSize * kSize * 4);
    for (auto _ : state)
        tessera::PVRTDecompressPVRTC(blocks.data(), kSize, kSize, out.data(), twoBit);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// A PNG or JPEG of smooth gradients, written once through Image::saveToFile.
std::string encoded(const char* extension)
{
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // The casts wrap at 256, so each 512-pixel row holds two ramps. Alpha falls from 255 -
            // 0 = 255 at (0, 0) to 255 - 1022 / 4 = 0 at (511, 511).
            unsigned char* p = &pixels[(y * kSize + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x ^ y);
            p[3] = static_cast<unsigned char>(255 - (x + y) / 4);
        }
    tessera::Image image;
    image.initWithRawData(pixels.data(), 0, kSize, kSize, 8);
    // The process id keeps concurrent runs from sharing a file.
    const std::string path = "/tmp/tessera-bench-" + std::to_string(getpid()) + extension;
    image.saveToFile(path, false);
    // The file is read back whole and then removed, so the timed loop decodes from memory, not
    // disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
}

void BM_ImageLoad(benchmark::State& state, const char* extension)
{
    // Encoding happens before the timed loop.
    const std::string file = encoded(extension);
    for (auto _ : state)
    {
        // A fresh Image in each iteration puts its construction and destruction in the timing too.
        tessera::Image image;
        benchmark::DoNotOptimize(
            image.initWithImageData(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

} // namespace

BENCHMARK(BM_S3TC_DXT5);
BENCHMARK(BM_ATITC_Interpolated);
BENCHMARK(BM_ETC1);
BENCHMARK(BM_PVRTC)->Arg(4)->Arg(2);
BENCHMARK_CAPTURE(BM_ImageLoad, png_rgba, ".png");
BENCHMARK_CAPTURE(BM_ImageLoad, jpeg_rgb, ".jpg");
BENCHMARK_MAIN();
