/*
 * Checks the listener and event value classes on their own, with no dispatcher involved. For each
 * listener kind it checks the ID, type, availability and starting flags, and that clone gives a
 * separate listener of the same kind that keeps its callbacks. It also checks what the event
 * constructors store, and how Touch and EventMouse track their start, previous and current points.
 * Listeners come from create() and stay in the current autorelease pool, so the tests that create
 * them empty the pool last, after every assertion has used them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/EventAcceleration.h"
#include "core/EventController.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerFocus.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "core/Touch.h"
#include "ui/Widget.h"

using namespace tessera;

namespace {
// Empties the current autorelease pool, dropping its hold on the listeners a test made with
// create(); it must run after the last use of those listeners.
void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
} // namespace

// Table-driven: each case builds one listener and states the ID, type and checkAvailable() result
// it must report. Touch, keyboard, focus and custom listeners count as available once any one of
// their callbacks is set, while mouse and acceleration listeners count as available with none.
TEST(EventListeners, IdsTypesAndAvailability)
{
    struct Case
    {
        const char* name;
        // A factory rather than a built listener, so each case's object is made inside the loop,
        // where failures carry the case name.
        std::function<EventListener*()> make;
        std::string id;
        EventListener::Type type;
        bool available;
    };
    // Custom listeners take the event name as their ID, so "my_event" appears where the other
    // kinds have a fixed ID.
    const std::vector<Case> cases = {
        {"one by one without began", [] { return EventListenerTouchOneByOne::create(); }, "__cc_touch_one_by_one",
         EventListener::Type::TOUCH_ONE_BY_ONE, false},
        {"one by one with began",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         "__cc_touch_one_by_one", EventListener::Type::TOUCH_ONE_BY_ONE, true},
        {"all at once empty", [] { return EventListenerTouchAllAtOnce::create(); }, "__cc_touch_all_at_once",
         EventListener::Type::TOUCH_ALL_AT_ONCE, false},
        {"all at once with cancelled only",
         [] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
             return l;
         },
         "__cc_touch_all_at_once", EventListener::Type::TOUCH_ALL_AT_ONCE, true},
        {"keyboard empty", [] { return EventListenerKeyboard::create(); }, "__cc_keyboard",
         EventListener::Type::KEYBOARD, false},
        {"keyboard with released only",
         [] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
             return l;
         },
         "__cc_keyboard", EventListener::Type::KEYBOARD, true},
        {"mouse without callbacks", [] { return EventListenerMouse::create(); }, "__cc_mouse",
         EventListener::Type::MOUSE, true},
        {"acceleration with empty callback", [] { return EventListenerAcceleration::create(nullptr); },
         "__cc_acceleration", EventListener::Type::ACCELERATION, true},
        {"focus empty", [] { return EventListenerFocus::create(); }, "__cc_focus_event", EventListener::Type::FOCUS,
         false},
        {"custom without callback", [] { return EventListenerCustom::create("my_event", nullptr); }, "my_event",
         EventListener::Type::CUSTOM, false},
        {"custom with callback", [] { return EventListenerCustom::create("my_event", [](EventCustom*) {}); },
         "my_event", EventListener::Type::CUSTOM, true},
    };
    for (const Case& c : cases)
    {
        EventListener* listener = c.make();
        // ASSERT ends the test on null so the calls below never go through it; the checks after
        // the type show that a new listener starts unregistered, unpaused and enabled.
        ASSERT_NE(listener, nullptr) << c.name;
        EXPECT_EQ(listener->getListenerID(), c.id) << c.name;
        EXPECT_EQ(listener->getType(), c.type) << c.name;
        EXPECT_EQ(listener->checkAvailable(), c.available) << c.name;
        EXPECT_FALSE(listener->isRegistered()) << c.name;
        EXPECT_FALSE(listener->isPaused()) << c.name;
        EXPECT_TRUE(listener->isEnabled()) << c.name;
    }
    clearPool();
}

// Clones must be distinct objects that keep the original's settings and callbacks; each callback
// captures a counter by reference, so a call through the copy that moves the counter proves the
// callback came along.
TEST(EventListeners, CloneCopiesCallbacksClaimsAndSwallowing)
{
    int began = 0;
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    oneByOne->setSwallowTouches(true);
    Touch touch;
    // A claimed touch is held by the listener; the clone holds it too.
    const_cast<std::vector<Touch*>&>(oneByOne->getClaimedTouches()).push_back(&touch);

    // The copy must keep the swallow flag and the one claimed touch pointer, compared as a vector
    // equal to {&touch}.
    auto* copy = oneByOne->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, oneByOne);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&touch}));
    // The event argument is null because the lambda ignores it; began going from 0 to 1 shows the
    // copy runs the original lambda.
    copy->onTouchBegan(&touch, nullptr);
    EXPECT_EQ(began, 1);

    int custom = 0;
    auto* customListener = EventListenerCustom::create("cloned_event", [&](EventCustom*) { ++custom; });
    auto* customCopy = customListener->clone();
    EXPECT_EQ(customCopy->getListenerID(), "cloned_event");
    // The custom clone keeps both its name as ID and its callback, so it stays available.
    EXPECT_TRUE(customCopy->checkAvailable());

    int keys = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    auto* keyboardCopy = keyboard->clone();
    ASSERT_TRUE(keyboardCopy->onKeyPressed);
    keyboardCopy->onKeyPressed(EventKeyboard::KeyCode::KEY_A, nullptr);
    EXPECT_EQ(keys, 1);

    // The other kinds: a clone of the same kind carrying the callback.
    int others = 0;
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseScroll = [&](EventMouse*) { ++others; };
    auto* mouseCopy = mouse->clone();
    ASSERT_TRUE(mouseCopy && mouseCopy->onMouseScroll);
    mouseCopy->onMouseScroll(nullptr);
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget*, ui::Widget*) { ++others; };
    auto* focusCopy = focus->clone();
    ASSERT_TRUE(focusCopy && focusCopy->onFocusChanged);
    focusCopy->onFocusChanged(nullptr, nullptr);
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesEnded = [&](const std::vector<Touch*>&, Event*) { ++others; };
    auto* allAtOnceCopy = allAtOnce->clone();
    ASSERT_TRUE(allAtOnceCopy && allAtOnceCopy->onTouchesEnded);
    allAtOnceCopy->onTouchesEnded({}, nullptr);
    // Three callbacks are each called once through a copy, so 3 means the mouse, focus and
    // all-at-once clones all kept theirs.
    EXPECT_EQ(others, 3);
    auto* acceleration = EventListenerAcceleration::create([](Acceleration*, Event*) {});
    // Checked only through the base interface: a separate object with the acceleration type and
    // the class's LISTENER_ID.
    EventListener* accelerationCopy = acceleration->clone();
    ASSERT_NE(accelerationCopy, nullptr);
    EXPECT_NE(accelerationCopy, acceleration);
    EXPECT_EQ(accelerationCopy->getType(), EventListener::Type::ACCELERATION);
    EXPECT_EQ(accelerationCopy->getListenerID(), EventListenerAcceleration::LISTENER_ID);
    clearPool();
}

TEST(EventKinds, ConstructorsStoreWhatTheySay)
{
    // Widgets made with new start at one reference; the EventFocus takes a second on each and
    // gives it back when it goes out of scope, and the release calls drop the test's own
    // reference.
    auto* a = new ui::Widget();
    auto* b = new ui::Widget();
    {
        // The event holds both widgets while it lives.
        EventFocus focus(a, b);
        EXPECT_EQ(focus.getWidgetLoseFocus(), a);
        EXPECT_EQ(focus.getWidgetGetFocus(), b);
        EXPECT_EQ(focus.getType(), Event::Type::FOCUS);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    b->release();

    // The third argument picks the constructor: an int is stored as the key code and leaves the
    // event connected, while a bool sets the connection and leaves the key code at 0.
    EventController byKey(EventController::ControllerEventType::BUTTON_STATUS_CHANGED, nullptr, 12);
    EXPECT_TRUE(byKey.isConnected());
    EXPECT_EQ(byKey.getKeyCode(), 12);
    EventController byFlag(EventController::ControllerEventType::CONNECTION, nullptr, false);
    EXPECT_FALSE(byFlag.isConnected());
    EXPECT_EQ(byFlag.getKeyCode(), 0);

    EventCustom custom("name");
    EXPECT_EQ(custom.getEventName(), "name");
    // User data starts null, and stopPropagation sets the stopped flag on this event alone.
    EXPECT_EQ(custom.getUserData(), nullptr);
    EXPECT_FALSE(custom.isStopped());
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    Acceleration sample;
    sample.x = 1;
    sample.y = 2;
    sample.z = 3;
    sample.timestamp = 4;
    // The event keeps the sample's fields; z and timestamp are checked because they are set last.
    EventAcceleration acc(sample);
    EXPECT_EQ(acc.getAcceleration().z, 3);
    EXPECT_EQ(acc.getAcceleration().timestamp, 4);

    EventMouse mouse(EventMouse::MouseEventType::MOUSE_DOWN);
    // A new mouse event reports no button until one is set.
    EXPECT_EQ(mouse.getMouseButton(), EventMouse::MouseButton::BUTTON_UNSET);
}

// Shows how point history differs between Touch and EventMouse, both of which keep a start, a
// previous and a current point.
TEST(EventKinds, TouchAndMousePointHistory)
{
    Touch touch;
    // The first setTouchInfo puts start, previous and current all at (10, 20), so the delta is
    // zero.
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_TRUE(touch.getDelta().isZero());

    // A second call moves the old current point (10, 20) into previous, sets current to (15, 30)
    // and keeps start; the long form also stores force 0.5 and max force 1.0.
    touch.setTouchInfo(3, 15.0f, 30.0f, 0.5f, 1.0f);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getLocationInView(), Vec2(15.0f, 30.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 1.0f);
    touch.setTouchInfo(3, 16.0f, 31.0f);
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.0f) << "the short form clears the forces";

    EventMouse mouse(EventMouse::MouseEventType::MOUSE_MOVE);
    // The first position becomes the start but previous stays at the zero origin; the next call
    // moves (5, 6) into previous while start stays at (5, 6).
    mouse.setCursorPosition(5.0f, 6.0f);
    EXPECT_TRUE(mouse.getPreviousLocationInView().isZero())
        << "unlike a touch, the first call keeps the previous point";
    EXPECT_EQ(mouse.getStartLocationInView(), Vec2(5.0f, 6.0f));
    mouse.setCursorPosition(7.0f, 8.0f);
    EXPECT_EQ(mouse.getPreviousLocationInView(), Vec2(5.0f, 6.0f));
    EXPECT_EQ(mouse.getStartLocationInView(), Vec2(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(mouse.getCursorX(), 7.0f);
}
