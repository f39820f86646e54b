/*
 * Shared support for the sprite rendering tests. Size and Rect get exact equality and printing, so
 * gtest can compare and report them. Small builders assemble property-list XML text for hand-made
 * sprite sheets and animation files. SpriteGLTest switches the Director to the 2D projection and
 * empties the sprite frame and animation caches around each test. StagedScene puts a scene on
 * stage without the Director running it, so a test can build the scene, call render, then check
 * readPixel at window coordinates against kBlack or other pixels.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/Director.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/AnimationCache.h"
#include "scene/Scene.h"
#include "scene/SceneTestSupport.h"
#include "scene/SpriteFrameCache.h"

namespace tessera {

// Exact comparisons for the test's expectations.
inline bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
// These live in namespace tessera so argument-dependent lookup finds them inside EXPECT_EQ. Rect
// equality reuses the Size overload for its size, and the float fields are compared exactly, so
// expectations must be exact values.
inline bool operator==(const Rect& a, const Rect& b) { return a.origin == b.origin && a.size == b.size; }
// Failure messages then show values such as "32 x 16" or "(0, 0, 32, 16)" instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }
inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

} // namespace tessera

namespace sprite_test {

using namespace scene_test;

// The background the tests render over (read-back alpha is not compared).
constexpr Pixel kBlack = {0, 0, 0, 255};

// Property-list text pieces for hand-made sheets and animation files.
inline std::string plist(const std::string& body)
{
    // The body becomes the members of the single top-level dict, so callers pass only key and
    // value pieces.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}
inline std::string key(const std::string& k) { return "<key>" + k + "</key>"; }
inline std::string str(const std::string& k, const std::string& v) { return key(k) + "<string>" + v + "</string>"; }
inline std::string integer(const std::string& k, int v)
{
    return key(k) + "<integer>" + std::to_string(v) + "</integer>";
}
// std::to_string always writes six decimals, so real("x", 0.5) yields <real>0.500000</real>.
inline std::string real(const std::string& k, double v) { return key(k) + "<real>" + std::to_string(v) + "</real>"; }
// Booleans are written as the empty true and false elements, not as text.
inline std::string boolean(const std::string& k, bool v) { return key(k) + (v ? "<true/>" : "<false/>"); }
inline std::string dict(const std::string& k, const std::string& body) { return key(k) + "<dict>" + body + "</dict>"; }
inline std::string array(const std::string& k, const std::string& items)
{
    return key(k) + "<array>" + items + "</array>";
}
// item and itemDict build unkeyed array entries, for use inside array().
inline std::string item(const std::string& v) { return "<string>" + v + "</string>"; }
inline std::string itemDict(const std::string& body) { return "<dict>" + body + "</dict>"; }

// A GL view, the 2D projection (world units are window pixels, origin bottom
// left), and empty sprite caches around each test.
class SpriteGLTest : public SceneGLTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the GL view exists, and the current projection is saved so
        // TearDown can restore it.
        SceneGLTest::SetUp();
        director = tessera::Director::getInstance();
        previousProjection = director->getProjection();
        director->setProjection(tessera::Director::Projection::_2D);
        // Destroying both caches at the start means a test never sees frames or animations left by
        // an earlier test.
        tessera::SpriteFrameCache::destroyInstance();
        tessera::AnimationCache::destroyInstance();
    }

    void TearDown() override
    {
        tessera::SpriteFrameCache::destroyInstance();
        tessera::AnimationCache::destroyInstance();
        // Textures are removed before SceneGLTest::TearDown runs, while the GL view it set up is
        // still present.
        director->getTextureCache()->removeAllTextures();
        director->setProjection(previousProjection);
        SceneGLTest::TearDown();
    }

    // Renders the scene once over a black background.
    void render(tessera::Scene* scene)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The draw stats are cleared first, so the counts a test reads afterwards cover this one
        // render only.
        director->getRenderer()->clearDrawStats();
        scene->render(director->getRenderer(), tessera::Mat4::IDENTITY, nullptr);
    }

    static Pixel readPixel(int x, int y)
    {
        Pixel pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        // Alpha is forced to 255, so a read pixel compares equal to kBlack whatever alpha the
        // framebuffer keeps.
        pixel[3] = 255;
        return pixel;
    }

    tessera::Director* director = nullptr;
    // This default only holds until SetUp saves the real projection.
    tessera::Director::Projection previousProjection = tessera::Director::Projection::_2D;
};

// A scene on stage for the test (not run by the Director).
struct StagedScene
{
    StagedScene() : scene(tessera::Scene::create())
    {
        // retain holds the scene for the struct's lifetime, and onEnter brings it on stage because
        // no Director run does.
        scene->retain();
        scene->onEnter();
    }
    ~StagedScene()
    {
        // onExit runs before release, while the struct's reference still keeps the scene alive.
        scene->onExit();
        scene->release();
    }
    tessera::Scene* scene;
};

} // namespace sprite_test
