/*
 * Shared support for the particle tests. ParticleTest keeps one headless 960 x 640 view in a
 * static shared by every derived fixture. It sets the 2D projection before each test and clears
 * the autorelease pool after it, so objects from create() or QuadProbe::make last one test. Inputs
 * are built in layers: plist() wraps entries made by the value helpers, and pngBytes(), compress()
 * and base64() turn pixels into embedded-texture text. Results are read through the engine's
 * getters, captured stdout, predicted random draws or QuadProbe's direct access to the particle
 * arrays.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "support/HeadlessView.h"
#include "support/TempDir.h"
#include "core/AutoreleasePool.h"
#include "core/Base64.h"
#include "core/Director.h"
#include "core/QWAllocator.h"
#include "core/math/Mat4.h"
#include "effects/ParticleSystemQuad.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace particle_test {

using namespace tessera;

template <typename Action> std::string captureLog(Action&& action)
{
    // Returns only what is written to stdout while the action runs, using gtest's internal capture
    // calls.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// The draws of the emitter's generator after rand() gave `randValue`: each is
// (seed mod 32768) / 16384 - 1 after seed = seed * 33797 + 1 (mod 65536).
inline std::vector<float> expectedDraws(int randValue, int count)
{
    std::vector<float> draws;
    // Only the low 16 bits of randValue seed the sequence. For randValue 0 the first seed is 1,
    // giving 1 / 16384 - 1, about -0.99994. The next seed is 33798, whose low 15 bits are 1030,
    // giving about -0.937. Every draw lies in [-1, 1).
    uint32_t seed = static_cast<uint32_t>(randValue) & 0xffffu;
    for (int i = 0; i < count; ++i)
    {
        seed = (seed * 33797u + 1u) & 0xffffu;
        draws.push_back(static_cast<float>(seed & 0x7fffu) / 16384.0f - 1.0f);
    }
    return draws;
}

// Seeds rand() and returns the value the next rand() call will give.
inline int seedRand(unsigned seed)
{
    // The generator is reseeded after the peek, so the next rand() made by the code under test
    // returns the same value.
    std::srand(seed);
    const int next = std::rand();
    std::srand(seed);
    return next;
}

// One plist entry: a key and its value element.
using Entry = std::pair<std::string, std::string>;

inline std::string integer(long long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
inline std::string real(double v)
{
    char text[64];
    // %.9g keeps nine significant digits, enough for a float to read back exactly; 45.5 prints as
    // 45.5 and -1 as -1.
    std::snprintf(text, sizeof(text), "<real>%.9g</real>", v);
    return text;
}
inline std::string string(const std::string& v) { return "<string>" + v + "</string>"; }
inline std::string boolean(bool v) { return v ? "<true/>" : "<false/>"; }

// Entries are written in vector order, one key/value pair per line, inside a single top-level
// dict.
inline std::string plist(const std::vector<Entry>& entries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\"><dict>\n";
    for (const Entry& entry : entries)
        text += "<key>" + entry.first + "</key>" + entry.second + "\n";
    return text + "</dict></plist>\n";
}

// A PNG of w x h pixels of one RGBA colour.
inline std::string pngBytes(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, const std::string& scratchPath)
{
    // Four bytes per pixel in RGBA order, every pixel the same colour.
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
    // The engine encodes the PNG by saving it, and the file is read back in 4096-byte blocks; if
    // it cannot be opened the result is empty.
    EXPECT_TRUE(image->saveToFile(scratchPath, false));
    image->release();
    std::string bytes;
    if (FILE* f = std::fopen(scratchPath.c_str(), "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Deflated with a gzip (gzip = true) or zlib header.
inline std::string compress(const std::string& bytes, bool gzip)
{
    z_stream stream{};
    // Window bits of 15 + 16 ask zlib for a gzip wrapper and 15 alone for a zlib wrapper; level 9,
    // memory level 8.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus a margin lets a single Z_FINISH call write the whole stream, as the
    // Z_STREAM_END check expects. The buffer is then cut to total_out.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string base64(const std::string& bytes)
{
    char* text = nullptr;
    // base64Encode allocates the text and returns its length. The buffer is freed with ccFree, and
    // a null result gives an empty string.
    const int length = base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<unsigned int>(bytes.size()), &text);
    std::string out(text ? text : "", text ? static_cast<size_t>(length) : 0);
    ccFree(text);
    return out;
}

// A drawing system whose internals the tests read and write.
class QuadProbe : public ParticleSystemQuad
{
public:
    static QuadProbe* make(int count)
    {
        // Autoreleased, so the fixture's pool clear in TearDown drops that reference; tests do not
        // release probes themselves.
        auto* probe = new QuadProbe();
        EXPECT_TRUE(probe->initWithTotalParticles(count));
        probe->autorelease();
        return probe;
    }
    ParticleData& data() { return _particleData; }
    float emitCounter() const { return _emitCounter; }
    void setYCoordFlipped(int flipped) { _yCoordFlipped = flipped; }
    // One particle at the centre (x, y) of the given size and rotation, fully
    // set (no random draw involved); the emitter is left with no emission.
    void placeParticle(int slot, float x, float y, float size, float rotation, const Color4F& colour)
    {
        // Writes every per-particle field of the slot directly. timeToLive 100 keeps the particle
        // alive through a test's updates, and zero deltas, direction and accelerations keep it
        // fixed. The count only grows, to slot + 1, and skipped slots below keep whatever they
        // held.
        ParticleData& d = _particleData;
        d.posx[slot] = x;
        d.posy[slot] = y;
        d.startPosX[slot] = d.startPosY[slot] = 0.0f;
        d.size[slot] = size;
        d.rotation[slot] = rotation;
        d.colorR[slot] = colour.r;
        d.colorG[slot] = colour.g;
        d.colorB[slot] = colour.b;
        d.colorA[slot] = colour.a;
        d.timeToLive[slot] = 100.0f;
        d.deltaSize[slot] = d.deltaRotation[slot] = 0.0f;
        d.deltaColorR[slot] = d.deltaColorG[slot] = d.deltaColorB[slot] = d.deltaColorA[slot] = 0.0f;
        d.dirX[slot] = d.dirY[slot] = 0.0f;
        d.radialAccel[slot] = d.tangentialAccel[slot] = 0.0f;
        if (slot >= _particleCount)
            _particleCount = slot + 1;
    }
};

// One headless 960 x 640 view on the Director for the whole binary, in the 2D
// projection (node coordinates are pixels, content scale 1).
class ParticleTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 640;

    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "particles", kWidth, kHeight); }

    // Before each test the 2D projection is set and the renderer's draw stats are zeroed, so each
    // test counts only its own draws.
    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr) << "no headless GL view";
        Director::getInstance()->setProjection(Director::Projection::_2D);
        renderer()->clearDrawStats();
    }

    // Clearing the current autorelease pool releases what create(), make() and solidTexture()
    // autoreleased during the test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static Renderer* renderer() { return Director::getInstance()->getRenderer(); }
    static TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

    // A texture of w x h pixels of one colour (straight alpha).
    static Texture2D* solidTexture(int w, int h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255, uint8_t a = 255)
    {
        // w * h * 4 bytes of RGBA8888; the texture is autoreleased like the engine's create()
        // results.
        std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, w, h, Size(w, h)));
        texture->autorelease();
        return texture;
    }

    // One static for every fixture derived from ParticleTest, filled by SetUpTestSuite.
    inline static GLViewImpl* s_view = nullptr;
};

} // namespace particle_test
