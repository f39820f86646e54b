// The control base: state rules, target-action dispatch with script events
// through a real Lua engine, removal, walks that change their own list, the
// colour conversions and the rectangle union.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "ControlsTestSupport.h"
#include "extension/ControlUtils.h"
#include "extension/Invocation.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace controls_test {
namespace {

using extension::ControlUtils;
using extension::HSV;
using extension::Invocation;
using extension::RGBA;

// The box's origin becomes the position and its size the content size; EXPECT is used because this
// helper returns a value.
Control* makeControl(Node* parent, const Rect& box)
{
    Control* control = Control::create();
    EXPECT_NE(control, nullptr);
    control->setContentSize(box.size);
    control->setPosition(box.origin);
    parent->addChild(control);
    return control;
}

// Highlighted and selected are kept as their own flags and never change the state. Only enabled
// does, and enabling again returns NORMAL even while still highlighted.
TEST_F(ControlsTest, StateFollowsEnabledOnly)
{
    Control* control = makeControl(scene, Rect(0, 0, 100, 100));
    // The steps act in order on one control, so each change adds to those before it.
    struct Step
    {
        const char* label;
        std::function<void()> change;
        Control::State state;
    } steps[] = {
        {"new", [] {}, Control::State::NORMAL},
        {"highlighted", [&] { control->setHighlighted(true); }, Control::State::NORMAL},
        {"selected", [&] { control->setSelected(true); }, Control::State::NORMAL},
        {"disabled", [&] { control->setEnabled(false); }, Control::State::DISABLED},
        {"enabled again while highlighted", [&] { control->setEnabled(true); }, Control::State::NORMAL},
    };
    for (const Step& s : steps)
    {
        s.change();
        EXPECT_EQ(control->getState(), s.state) << s.label;
    }
    EXPECT_TRUE(control->isEnabled());
    EXPECT_TRUE(control->isHighlighted());
    EXPECT_TRUE(control->isSelected());
}

// Records which callbacks a control gets, without claiming touches itself.
class WatchedControl : public Control
{
public:
    static WatchedControl* create() { return createWith(new WatchedControl()); }
    // Only these three are overridden, so the base class decides whether a touch is claimed; the
    // test expects none of them ever to be called.
    void onTouchMoved(Touch*, Event*) override { calls.push_back("moved"); }
    void onTouchEnded(Touch*, Event*) override { calls.push_back("ended"); }
    void onTouchCancelled(Touch*, Event*) override { calls.push_back("cancelled"); }
    std::vector<std::string> calls;
};

TEST_F(ControlsTest, PlainControlClaimsNoTouchAndTestsItsBox)
{
    auto* control = WatchedControl::create();
    ASSERT_NE(control, nullptr);
    control->setContentSize(Size(100, 50));
    control->setPosition(40, 30);
    scene->addChild(control);

    // One drag ends and one is cancelled; neither is claimed, so no moved, ended or cancelled
    // callback arrives.
    drag(Vec2(50, 40), {Vec2(60, 45)});
    drag(Vec2(50, 40), {Vec2(60, 45)}, true);
    EXPECT_TRUE(control->calls.empty());

    struct Case
    {
        Vec2 at;
        bool inside;
    } cases[] = {{Vec2(40, 30), true}, {Vec2(140, 80), true}, {Vec2(39.5f, 50), false}, {Vec2(90, 80.5f), false}};
    for (const Case& c : cases)
        EXPECT_EQ(control->isTouchInside(touchAt(9, c.at)), c.inside) << c.at.x << ", " << c.at.y;
    // The location is in the control's own space: (50, 40) minus the position (40, 30) gives (10,
    // 10).
    EXPECT_EQ(control->getTouchLocation(touchAt(9, Vec2(50, 40))), Vec2(10, 10));

    // hasVisibleParents walks up the ancestors, so hiding the grandparent is enough to make it
    // false.
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    grandparent->addChild(parent);
    auto* nested = WatchedControl::create();
    parent->addChild(nested);
    EXPECT_TRUE(nested->hasVisibleParents());
    grandparent->setVisible(false);
    EXPECT_FALSE(nested->hasVisibleParents());
    // A control with no parent counts as having visible parents.
    EXPECT_TRUE(WatchedControl::create()->hasVisibleParents()) << "no parent";
}

// A Lua engine installed before the controls are made, with script handlers
// of control events that write into the global `calls`.
class ControlScriptTest : public ControlsTest
{
protected:
    // The base setup runs first for a fresh scene; the engine is then registered with the manager,
    // and `calls` is reset to an empty table.
    void SetUp() override
    {
        ControlsTest::SetUp();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        ASSERT_EQ(luaL_dostring(L, "calls = {}"), 0);
    }

    // Destroying the handler manager drops this test's script handlers before the base teardown
    // runs.
    void TearDown() override
    {
        ScriptHandlerMgr::destroyInstance();
        ControlsTest::TearDown();
    }

    // A handler of type 7 + bit that notes "lua <bit> <mask>".
    void handle(Control* control, int bit)
    {
        // Each handler is a Lua function that appends "lua", its bit and the mask it receives to
        // the global `calls`.
        const std::string code =
            "return function(control, mask) calls[#calls + 1] = 'lua " + std::to_string(bit) + " ' .. mask end";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        // The function left on the stack is stored as a reference whose id the manager keeps;
        // settop then clears the stack.
        const int id = toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        // Handler types follow CONTROL_TOUCH_DOWN in bit order, so bit 0 maps to touch down and
        // bit 8 to value changed.
        ScriptHandlerMgr::getInstance()->addObjectHandler(
            control, id,
            static_cast<ScriptHandlerMgr::HandlerType>(
                static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_TOUCH_DOWN) + bit));
    }

    void note(const std::string& text)
    {
        // The text is spliced into a Lua string literal, so it must not contain a single quote;
        // any error from luaL_dostring is ignored.
        const std::string code = "calls[#calls + 1] = '" + text + "'";
        luaL_dostring(L, code.c_str());
    }

    std::string calls()
    {
        // Joins the journal with "; " and then empties it, so each check sees only the calls made
        // since the last one.
        luaL_dostring(L, "return table.concat(calls, '; ')");
        std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        luaL_dostring(L, "calls = {}");
        return text;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// A target whose actions write into the script's journal.
class Noter : public Ref
{
public:
    explicit Noter(std::function<void(const std::string&)> note) : _note(std::move(note)) {}
    // Both actions log "native" and the event's number, so only the order of lines tells them
    // apart.
    void touchDown(Ref*, EventType event) { _note("native " + std::to_string(static_cast<int>(event))); }
    void valueChanged(Ref*, EventType event) { _note("native " + std::to_string(static_cast<int>(event))); }

private:
    std::function<void(const std::string&)> _note;
};

TEST_F(ControlScriptTest, EachSetBitRunsItsActionsThenOneScriptEventWithTheWholeMask)
{
    Control* control = makeControl(scene, Rect(0, 0, 10, 10));
    handle(control, 0);
    handle(control, 8);
    Noter noter([this](const std::string& text) { note(text); });
    control->addTargetWithActionForControlEvents(&noter, static_cast<Control::Handler>(&Noter::touchDown),
                                                 EventType::TOUCH_DOWN);
    control->addTargetWithActionForControlEvents(&noter, static_cast<Control::Handler>(&Noter::valueChanged),
                                                 EventType::VALUE_CHANGED);

    control->sendActionsForControlEvents(EventType::TOUCH_DOWN | EventType::VALUE_CHANGED);
    // The mask is 1 | 256 = 257. Bit 0 first runs its native action, then both script handlers
    // receive 257; bit 8 repeats the pattern with its own native action.
    EXPECT_EQ(calls(), "native 1; lua 0 257; lua 8 257; native 256; lua 0 257; lua 8 257");

    // 512 is bit 9, outside the nine bits the control handles, so neither actions nor script
    // handlers run.
    control->sendActionsForControlEvents(static_cast<EventType>(512));
    EXPECT_EQ(calls(), "") << "bits above 8 run nothing";

    control->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // With 256 alone, only the bit-8 script handler runs, since bit 0 is not in the mask.
    EXPECT_EQ(calls(), "native 256; lua 8 256");
}

TEST_F(ControlsTest, RemovalByTargetByActionOrNeither)
{
    // The recorders outlive every case; take() empties `events` but not `others`, which is cleared
    // by hand after each case.
    Recorder a, b, stranger;
    struct Case
    {
        const char* label;
        Ref* target;
        Control::Handler action;
        std::vector<int> aEvents, aOthers, bEvents;
    } cases[] = {
        {"by target", &a, nullptr, {}, {}, {1, 1}},
        {"by action", nullptr, Recorder::handler(), {}, {1}, {}},
        {"by both", &b, Recorder::handler(), {1}, {1}, {}},
        {"by neither", nullptr, nullptr, {}, {}, {}},
        {"a target never registered", &stranger, Recorder::handler(), {1}, {1}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        Control* control = makeControl(scene, Rect(0, 0, 10, 10));
        control->addTargetWithActionForControlEvents(&a, Recorder::handler(), EventType::TOUCH_DOWN);
        control->addTargetWithActionForControlEvents(&a, Recorder::other(), EventType::TOUCH_DOWN);
        // The same pair twice is called twice.
        control->addTargetWithActionForControlEvents(&b, Recorder::handler(), EventType::TOUCH_DOWN);
        control->addTargetWithActionForControlEvents(&b, Recorder::handler(), EventType::TOUCH_DOWN);
        // The mask also names VALUE_CHANGED, where nothing was added; the check below confirms
        // that list is still empty.
        control->removeTargetWithActionForControlEvents(c.target, c.action,
                                                        EventType::TOUCH_DOWN | EventType::VALUE_CHANGED);
        control->sendActionsForControlEvents(EventType::TOUCH_DOWN);
        EXPECT_EQ(a.take(), c.aEvents) << c.label;
        EXPECT_EQ(a.others, c.aOthers) << c.label;
        EXPECT_EQ(b.take(), c.bEvents) << c.label;
        a.others.clear();
        EXPECT_TRUE(control->dispatchListforControlEvent(EventType::VALUE_CHANGED).empty()) << c.label;
    }
}

// Actions that change the list they are called from.
class Mutator : public Ref
{
public:
    // Runs during the walk of the value-changed list, removing the record that comes next and
    // adding a new one.
    void first(Ref*, EventType)
    {
        journal.push_back("first");
        control->removeTargetWithActionForControlEvents(this, static_cast<Control::Handler>(&Mutator::second),
                                                        EventType::VALUE_CHANGED);
        control->addTargetWithActionForControlEvents(this, static_cast<Control::Handler>(&Mutator::third),
                                                     EventType::VALUE_CHANGED);
    }
    void second(Ref*, EventType) { journal.push_back("second"); }
    void third(Ref*, EventType) { journal.push_back("third"); }

    Control* control = nullptr;
    std::vector<std::string> journal;
};

TEST_F(ControlsTest, AWalkSkipsRemovedRecordsAndLeavesNewOnesForTheNextEvent)
{
    Control* control = makeControl(scene, Rect(0, 0, 10, 10));
    Mutator mutator;
    mutator.control = control;
    control->addTargetWithActionForControlEvents(&mutator, static_cast<Control::Handler>(&Mutator::first),
                                                 EventType::VALUE_CHANGED);
    control->addTargetWithActionForControlEvents(&mutator, static_cast<Control::Handler>(&Mutator::second),
                                                 EventType::VALUE_CHANGED);
    // The first send runs only first: second was removed before its turn, and third was added too
    // late for this walk.
    control->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    EXPECT_EQ(mutator.journal, (std::vector<std::string>{"first"}));
    mutator.journal.clear();
    control->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // On the second send, first runs again, then the third added by the previous walk.
    EXPECT_EQ(mutator.journal, (std::vector<std::string>{"first", "third"}));

    // An invocation with a null target does nothing when invoked, yet still reports the event it
    // was made for.
    Invocation* empty = Invocation::create(nullptr, Recorder::handler(), EventType::TOUCH_DOWN);
    ASSERT_NE(empty, nullptr);
    empty->invoke(control); // no target: nothing to call
    EXPECT_EQ(empty->getControlEvent(), EventType::TOUCH_DOWN);
}

TEST(ControlUtilsTest, ColourConversionsAndUnion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct ToHSV
    {
        RGBA in;
        HSV out;
    } toHSV[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},   {{0, 0, 1, 1}, {240, 1, 1}}, {{0, 1, 0, 1}, {120, 1, 1}},
        {{1, 0, 1, 1}, {300, 1, 1}}, {{0, 0, 0, 1}, {-1, 0, 0}},  {{0.5, 0.25, 0.25, 1}, {0, 0.5, 0.5}},
    };
    for (const ToHSV& c : toHSV)
    {
        const HSV got = ControlUtils::HSVfromRGB(c.in);
        EXPECT_NEAR(got.h, c.out.h, 1e-9) << c.in.r << " " << c.in.g << " " << c.in.b;
        EXPECT_NEAR(got.s, c.out.s, 1e-9);
        EXPECT_NEAR(got.v, c.out.v, 1e-9);
    }
    EXPECT_TRUE(std::isnan(ControlUtils::HSVfromRGB({0.5, 0.5, 0.5, 1}).h)) << "a grey has no hue";

    struct ToRGB
    {
        HSV in;
        RGBA out;
    } toRGB[] = {
        {{120, 1, 1}, {0, 1, 0, 1}},  {{360, 1, 1}, {1, 0, 0, 1}},       {{nan, 0, 0.5}, {0.5, 0.5, 0.5, 1}},
        {{30, 0, 0.5}, {0, 0, 0, 1}}, {{240, 0.5, 1}, {0.5, 0.5, 1, 1}}, {{300, 1, 0.5}, {0.5, 0, 0.5, 1}},
    };
    for (const ToRGB& c : toRGB)
    {
        const RGBA got = ControlUtils::RGBfromHSV(c.in);
        EXPECT_NEAR(got.r, c.out.r, 1e-9) << c.in.h << " " << c.in.s << " " << c.in.v;
        EXPECT_NEAR(got.g, c.out.g, 1e-9);
        EXPECT_NEAR(got.b, c.out.b, 1e-9);
        // Alpha comes out as 1 for every input.
        EXPECT_EQ(got.a, 1);
    }

    // The union spans the smallest x and y of both rectangles (0, -5) to their largest (15, 10),
    // so its size is 15 by 15.
    const Rect u = ControlUtils::RectUnion(Rect(0, 0, 10, 10), Rect(5, -5, 10, 10));
    EXPECT_EQ(u.origin, Vec2(0, -5));
    EXPECT_EQ(u.size.width, 15);
    EXPECT_EQ(u.size.height, 15);
}

TEST_F(ControlsTest, SpritesFromTheSheetAreAddedToTheirTarget)
{
    // The sheet must be loaded first, because the sprite is looked up by frame name in the cache.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("extensions/CCControlColourPickerSpriteSheet.plist");
    Node* target = Node::create();
    Sprite* sprite =
        ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, Vec2(3, 4), Vec2(0, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), target);
    EXPECT_EQ(sprite->getPosition(), Vec2(3, 4));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    // A frame missing from the cache yields null and adds no child; its log output is captured so
    // it does not reach the test's output.
    captureLog([&] {
        EXPECT_EQ(ControlUtils::addSpriteToTargetWithPosAndAnchor("none.png", target, Vec2::ZERO, Vec2::ZERO), nullptr);
    });
    EXPECT_EQ(target->getChildrenCount(), 1);
}

} // namespace
} // namespace controls_test
