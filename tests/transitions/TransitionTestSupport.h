#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/EventListenerTouch.h"
#include "director/DirectorFixture.h"
#include "effects/TransitionScene.h"
#include "platform/GLHeaders.h"
#include "scene/LayerColor.h"

namespace transition_test {

using namespace tessera;
using director_test::DirectorTest;
using director_test::JournalScene;
using Journal = std::vector<std::string>;
using Pixel = std::array<uint8_t, 4>;

constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlack = {0, 0, 0, 255};

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

inline ::testing::AssertionResult nearPixel(const Pixel& expected, const Pixel& actual, int tolerance = 3)
{
    // Colour only: blending leaves the view's alpha below 255 in places.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(expected[i]) - int(actual[i])) > tolerance)
            return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
    return ::testing::AssertionSuccess();
}

// The Director on its 960 x 640 view, with scenes that journal their life
// cycle and fill the window with one colour.
class TransitionTest : public DirectorTest
{
protected:
    static constexpr float kW = 960;
    static constexpr float kH = 640;

    void TearDown() override
    {
        DirectorTest::TearDown();
        for (Scene* scene : kept)
            scene->release();
        kept.clear();
        // Leaves the window as every test expects it, even after a failure.
        s_view->setDesignResolutionSize(kW, kH, ResolutionPolicy::EXACT_FIT);
        director->getEventDispatcher()->setEnabled(true);
    }

    JournalScene* colourScene(const std::string& name, const Color3B& colour)
    {
        JournalScene* scene = JournalScene::create(name, &journal);
        scene->addChild(LayerColor::create(Color4B(colour.r, colour.g, colour.b, 255)));
        // Tests look at scenes after the Director let them go.
        scene->retain();
        kept.push_back(scene);
        return scene;
    }

    // A running scene "A" (red), settled, with the journal cleared.
    JournalScene* runA()
    {
        JournalScene* a = colourScene("A", Color3B::RED);
        director->runWithScene(a);
        tick();
        journal.clear();
        return a;
    }

    // Replaces the running scene with the transition and draws the frame that
    // enters it: the scenes are set up, the actions not stepped yet.
    void start(TransitionScene* transition)
    {
        ASSERT_NE(transition, nullptr);
        director->replaceScene(transition);
        tick();
        ASSERT_EQ(director->getRunningScene(), transition);
        firstStepDue = true;
    }

    // Runs the transition's actions on to `seconds` after the last call (or
    // after the start: the first step only starts the clock).
    void advance(float seconds)
    {
        tick(static_cast<int>(std::lround(seconds * 60)) + (firstStepDue ? 1 : 0));
        firstStepDue = false;
    }

    // Runs until the Director has handed over to `scene` (at most `seconds`).
    void runUntil(Scene* scene, float seconds = 3)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60) && director->getRunningScene() != scene; ++i)
            tick();
        ASSERT_EQ(director->getRunningScene(), scene);
        firstStepDue = false;
    }

    bool firstStepDue = false;
    std::vector<Scene*> kept;

    // A pixel of the last drawn frame, origin bottom left, in window points.
    static Pixel pixel(float x, float y)
    {
        Pixel p{};
        glReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // A touch at the window point (x, y from the top), begun and ended.
    void touch(float x, float y)
    {
        intptr_t id = 1;
        s_view->handleTouchesBegin(1, &id, &x, &y);
        s_view->handleTouchesEnd(1, &id, &x, &y);
    }

    // Counts the touches that begin on the node.
    EventListenerTouchOneByOne* countTouches(Node* node, int* count)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [count](Touch*, Event*) {
            ++*count;
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
};

} // namespace transition_test
