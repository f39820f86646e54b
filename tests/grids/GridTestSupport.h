#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "effects/ActionGrid.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"
#include "support/HeadlessView.h"

namespace grid_test {

using namespace tessera;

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

inline std::string describe(const Vec3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

inline ::testing::AssertionResult sameSize(const Size& actual, const Size& expected)
{
    if (actual.width == expected.width && actual.height == expected.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.width << " x " << expected.height << ", got "
                                         << actual.width << " x " << actual.height;
}

inline bool sameMatrix(const Mat4& a, const Mat4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
            return false;
    return true;
}

template <typename Call> std::string captureLog(Call&& call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// Vectors equal within `tolerance` per component.
inline ::testing::AssertionResult near3(const Vec3& expected, const Vec3& actual, float tolerance = 1e-4f)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
}

// One headless 64 x 48 view (RGBA, depth 24, stencil 8) on the Director for
// the whole binary, in the 2D projection: node coordinates are pixels, origin
// bottom left. The grids' capture textures are therefore 64 x 64.
class GridTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "grids", kWidth, kHeight); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr) << "no headless GL view";
        director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        glDisable(GL_DEPTH_TEST);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &viewFramebuffer);
        clearTarget();
        renderer()->clearDrawStats();
    }

    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    static Renderer* renderer() { return Director::getInstance()->getRenderer(); }

    static void clearTarget()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Visits the node as the root of a frame and draws what it queued.
    static void frame(Node* root)
    {
        root->visit(renderer(), Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer()->render();
    }

    // Pixel of the bound frame buffer, origin bottom left.
    static Pixel pixel(int x, int y)
    {
        Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // A texture of the pixels (rows top first) with nearest filtering; the caller releases it.
    static Texture2D* makeTexture(int w, int h, const std::function<Pixel(int, int)>& colourAt,
                                  Texture2DPixelFormat format = Texture2DPixelFormat::RGBA8888)
    {
        std::vector<unsigned char> bytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Pixel p = colourAt(x, y);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), format, w, h,
                                          Size(static_cast<float>(w), static_cast<float>(h))));
        texture->setAliasTexParameters();
        return texture;
    }

    // Starts an action on the node without an action manager.
    template <typename A> static A* start(A* action, Node* target)
    {
        action->startWithTarget(target);
        return action;
    }

    // Frame marks an update made (the Director's change counter).
    template <typename Call> int marksOf(Call&& call)
    {
        director->_dirtyDraw = 0;
        call();
        return director->_dirtyDraw;
    }

    Director* director = nullptr;
    // The view's own frame buffer (the headless view draws into one).
    GLint viewFramebuffer = 0;
    inline static GLViewImpl* s_view = nullptr;
};

} // namespace grid_test
