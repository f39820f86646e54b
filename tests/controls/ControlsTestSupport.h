#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventTouch.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "core/Touch.h"
#include "core/Vector.h"
#include "extension/Control.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "menus/MenusTestSupport.h"

namespace controls_test {

using namespace tessera;
using extension::Control;
using EventType = Control::EventType;

using menus_test::captureLog;

// A target that writes down the events it is sent, as their numbers.
class Recorder : public Ref
{
public:
    void onEvent(Ref* sender, EventType event)
    {
        senders.push_back(sender);
        events.push_back(static_cast<int>(event));
    }
    void onOther(Ref*, EventType event) { others.push_back(static_cast<int>(event)); }

    static Control::Handler handler() { return static_cast<Control::Handler>(&Recorder::onEvent); }
    static Control::Handler other() { return static_cast<Control::Handler>(&Recorder::onOther); }

    // Listens to every event of the control.
    void listenTo(Control* control)
    {
        control->addTargetWithActionForControlEvents(this, handler(), static_cast<EventType>(0x1ff));
    }

    std::vector<int> take()
    {
        std::vector<int> taken;
        taken.swap(events);
        senders.clear();
        return taken;
    }

    std::vector<Ref*> senders;
    std::vector<int> events;
    std::vector<int> others;
};

using menus_test::Pixel;

// The menus' headless 480 x 320 view, 2D projection, fresh dispatcher and
// running scene per test, with the bundle in the folder of the images
// tools/control-fixtures draws, and touches that begin, move and end in one call.
class ControlsTest : public menus_test::MenusTest
{
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        FileUtils::destroyInstance();
        platform::setBundlePath(std::string(TESSERA_FIXTURES_DIR) + "/controls/");
    }

    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        director->getTextureCache()->removeAllTextures();
        MenusTest::TearDown();
    }

    // A touch that begins at `from`, moves through `path` and ends (or is cancelled) at its last point.
    Touch* drag(const Vec2& from, const std::vector<Vec2>& path, bool cancel = false, int id = 1)
    {
        Touch* touch = touchAt(id, from);
        send(EventTouch::EventCode::BEGAN, touch);
        for (const Vec2& point : path)
        {
            moveTo(touch, point);
            send(EventTouch::EventCode::MOVED, touch);
        }
        send(cancel ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED, touch);
        return touch;
    }

    Touch* tap(const Vec2& at) { return drag(at, {}); }

    // Runs the scheduler (actions first, then timers) for `seconds` in steps of `step`.
    void advance(float seconds, float step = 1.0f / 60)
    {
        for (float done = 0; done + step / 2 < seconds; done += step)
            director->getScheduler()->update(step);
    }

    // The colour drawn at (x, y); the target's alpha is not what these tests look at.
    static Pixel colourAt(int x, int y)
    {
        Pixel p = pixel(x, y);
        p[3] = 255;
        return p;
    }

    // Draws the node as the root of a frame over black.
    static void draw(Node* root)
    {
        clearTarget();
        sortTree(root);
        frame(root);
    }
};

} // namespace controls_test
