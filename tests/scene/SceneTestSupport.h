#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Texture2D.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

namespace scene_test {

using Pixel = std::array<uint8_t, 4>;
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};
constexpr Pixel kClear = {0, 0, 0, 0};

// RGBA bytes of w x h pixels, rows top first, from a colour per pixel.
inline std::vector<unsigned char> pixels(int w, int h, const std::function<Pixel(int, int)>& colourAt)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Pixel p = colourAt(x, y);
            bytes.insert(bytes.end(), p.begin(), p.end());
        }
    return bytes;
}

// Red top left, green top right, blue bottom left, white bottom right.
inline Pixel quadrant(int x, int y, int w, int h)
{
    const bool left = x < w / 2;
    const bool top = y < h / 2;
    return top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
}

inline Pixel pixelOf(const tessera::Image* image, int x, int y)
{
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// One headless 64 x 48 view on the Director for the whole binary (programs
// and textures belong to its context), fresh bundle and writable folders per
// test.
class SceneGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "scene", 64, 48); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr);
        tessera::FileUtils::destroyInstance();
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
    }

    void TearDown() override
    {
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::FileUtils::destroyInstance();
    }

    // A texture of the pixels with nearest filtering; the caller releases it.
    static tessera::Texture2D* makeTexture(int w, int h, const std::function<Pixel(int, int)>& colourAt)
    {
        const std::vector<unsigned char> bytes = pixels(w, h, colourAt);
        auto* texture = new tessera::Texture2D();
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                          tessera::Texture2DPixelFormat::RGBA8888, w, h,
                                          tessera::Size(static_cast<float>(w), static_cast<float>(h))));
        texture->setAliasTexParameters();
        return texture;
    }

    // Writes the pixels as an RGBA PNG into the bundle; returns its full path.
    std::string writePng(const std::string& name, int w, int h, const std::function<Pixel(int, int)>& colourAt)
    {
        const std::vector<unsigned char> bytes = pixels(w, h, colourAt);
        auto* image = new tessera::Image();
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
        const std::string path = bundle.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static tessera::GLViewImpl* s_view = nullptr;
};

} // namespace scene_test
