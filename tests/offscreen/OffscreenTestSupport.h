#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

namespace offscreen_test {

using Pixel = std::array<uint8_t, 4>;
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};
constexpr Pixel kBlack = {0, 0, 0, 255};

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

// Red top left, green top right, blue bottom left, white bottom right (rows top first).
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

// One headless 64 x 48 view (RGBA, depth 24, stencil 8) on the Director for
// the whole binary, in the 2D projection: node coordinates are pixels, origin
// at the lower left. Each test starts from a black target and gets fresh
// bundle and writable folders.
class OffscreenTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "offscreen", kWidth, kHeight); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr);
        tessera::FileUtils::destroyInstance();
        tessera::platform::setBundlePath(bundle.path());
        tessera::platform::setWritablePath(writable.path());
        tessera::Director::getInstance()->setProjection(tessera::Director::Projection::_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        clearTarget();
        renderer()->clearDrawStats();
    }

    void TearDown() override
    {
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        tessera::FileUtils::destroyInstance();
    }

    static tessera::Renderer* renderer() { return tessera::Director::getInstance()->getRenderer(); }

    static void clearTarget()
    {
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glStencilMask(~0u);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Visits the node as the root of a frame and draws what it queued.
    static void frame(tessera::Node* root)
    {
        root->visit(renderer(), tessera::Mat4::IDENTITY, tessera::Node::VISIT_TRANSFORM_DIRTY);
        renderer()->render();
    }

    // Pixel of the bound frame buffer, origin bottom left.
    static Pixel pixel(int x, int y)
    {
        Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // '#' where the pixel's red is above half, '.' elsewhere, over x in [0, width).
    static std::string redRow(int y, int width = kWidth)
    {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += pixel(x, y)[0] > 128 ? '#' : '.';
        return row;
    }

    // A texture of the pixels (rows top first) with nearest filtering; the caller releases it.
    static tessera::Texture2D* makeTexture(int w, int h, const std::function<Pixel(int, int)>& colourAt)
    {
        std::vector<unsigned char> bytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Pixel p = colourAt(x, y);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        auto* texture = new tessera::Texture2D();
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                          tessera::Texture2DPixelFormat::RGBA8888, w, h,
                                          tessera::Size(static_cast<float>(w), static_cast<float>(h))));
        texture->setAliasTexParameters();
        return texture;
    }

    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static tessera::GLViewImpl* s_view = nullptr;
};

} // namespace offscreen_test
