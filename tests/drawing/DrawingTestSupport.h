#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"
#include "support/HeadlessView.h"

namespace drawing_test {

using Pixel = std::array<uint8_t, 4>;

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One headless 64 x 48 view (RGBA, depth 24, stencil 8) on the Director for
// the whole binary, in the 2D projection: node coordinates are pixels, origin
// at the lower left. Each test starts from a black, stencil-zero target.
class DrawingTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "drawing", kWidth, kHeight); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr);
        tessera::Director::getInstance()->setProjection(tessera::Director::Projection::_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        clearTarget();
        renderer()->clearDrawStats();
    }

    void TearDown() override { tessera::PoolManager::getInstance()->getCurrentPool()->clear(); }

    static tessera::Renderer* renderer() { return tessera::Director::getInstance()->getRenderer(); }

    static void clearTarget()
    {
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glStencilMask(~0u);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Visits the node as the root of a frame and draws what it queued.
    static void frame(tessera::Node* root, uint32_t flags = tessera::Node::VISIT_TRANSFORM_DIRTY)
    {
        root->visit(renderer(), tessera::Mat4::IDENTITY, flags);
        renderer()->render();
    }

    static Pixel pixel(int x, int y)
    {
        Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // One row of the target: '#' where the pixel's red is above half, '.' elsewhere.
    static std::string redRow(int y)
    {
        std::string row;
        for (int x = 0; x < kWidth; ++x)
            row += pixel(x, y)[0] > 128 ? '#' : '.';
        return row;
    }

    // Pixel x of a row: the expected row with '#' over [from, to).
    static std::string band(int from, int to)
    {
        std::string row;
        for (int x = 0; x < kWidth; ++x)
            row += x >= from && x < to ? '#' : '.';
        return row;
    }

    inline static tessera::GLViewImpl* s_view = nullptr;
};

// Runs the test body with the configuration reporting vertex array objects or
// not; objects made during the test keep the choice they were made with.
class ScopedVAOChoice
{
public:
    explicit ScopedVAOChoice(bool useVAO)
    {
        tessera::GL::bindVAO(0);
        tessera::Configuration::destroyInstance();
        if (useVAO)
            tessera::Configuration::getInstance()->gatherGPUInfo();
        available = !useVAO || tessera::Configuration::getInstance()->supportsShareableVAO();
    }
    ~ScopedVAOChoice()
    {
        tessera::GL::bindVAO(0);
        tessera::Configuration::destroyInstance();
        tessera::Configuration::getInstance()->gatherGPUInfo();
        tessera::GL::bindVAO(0);
    }
    bool available = true;
};

} // namespace drawing_test
