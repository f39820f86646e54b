/*
 * Checks how LuaEngine turns engine events into calls of Lua handlers, using the fixture's helpers
 * to make labelled objects, attach handlers and read back the recorded calls. The two large tests
 * are table-driven: each EventCase builds its payload on the C++ stack, sends it, and compares the
 * engine's return value, the recorded call text and the Lua stack height, which must be zero after
 * every case. Later tests cover handlers that hand results to a callback, global-function calls
 * and their log texts, the direct execute forms, replacing the engine, and life-cycle events
 * raised by real nodes.
 */
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "core/Event.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/Touch.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEventPayloads.h"
#include "ui/NotificationCenter.h"

using namespace tessera;
using luahost_test::captureLog;
using luahost_test::FakeArmature;
using luahost_test::FakeBone;
using luahost_test::FakeMenuItem;
using luahost_test::FakeNode;
using luahost_test::FakeTableView;
using luahost_test::FakeTableViewCell;
using luahost_test::FakeUnregistered;
using luahost_test::LuaEngineTest;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// One row of a table-driven test: name labels failure messages, and send performs the event and
// returns what the engine returned.
struct EventCase
{
    const char* name;
    std::function<int()> send;
    const char* calls; // what the handlers received
    // Expected return of send; it is 0 in every case whose calls text is empty.
    int result;
};

TEST_F(LuaEngineTest, SendEventPassesEachKindItsArguments)
{
    auto* node = make<FakeNode>("node");
    auto* item = make<FakeMenuItem>("item");
    item->setTag(7);
    auto* action = make<FakeUnregistered>("action");
    auto* target = make<FakeNode>("target");
    auto* layer = make<FakeNode>("layer");
    auto* control = make<FakeUnregistered>("control");
    auto* source = make<FakeUnregistered>("source");
    Touch* t1 = make<Touch>("t1");
    t1->setTouchInfo(1, 10, 20);
    Touch* t2 = make<Touch>("t2");
    t2->setTouchInfo(2, 30, 40);
    std::vector<Touch*> touches{t1, t2};
    std::vector<Touch*> none;
    Acceleration acc;
    acc.x = 0.5;
    acc.y = -1;
    acc.z = 2;
    acc.timestamp = 3;

    // The third listen argument reappears as the expected result of cases that reach that handler:
    // 6 for touch and touches, 7 for keypad, 8 for the accelerometer, and 1, 2, 3 for the control
    // handlers named bit0, bit2 and bit8.
    listen(node, 0);
    listen(item, 1);
    listen(action, 2);
    listen(layer, 4, 6);
    listen(layer, 5, 7);
    listen(layer, 6, 8);
    // Control kinds are 7 plus the bit number: bit0 is kind 7, bit2 kind 9, bit8 kind 15, so mask
    // bit 1 (kind 8) has no handler.
    listen(control, 7, 1, "bit0");
    listen(control, 9, 2, "bit2");
    listen(control, 15, 3, "bit8");
    // Schedule and common events carry a handler id directly instead of going through listen; an
    // id of 0 means no handler in the cases below.
    const int scheduled = handlerFor("record(9)");
    const int common = handlerFor("record(4)");

    // Each helper builds its data inside the call, so the pointers held by ScriptEvent only live
    // while sendEvent runs.
    auto send = [](ScriptEventType type, void* data) {
        ScriptEvent event(type, data);
        return LuaEngine::getInstance()->sendEvent(&event);
    };
    auto nodeEvent = [&](int action) {
        BasicScriptData data(node, &action);
        return send(ScriptEventType::NODE, &data);
    };
    auto touchEvent = [&](int phase, Touch* touch) {
        TouchScriptData data(phase, layer, touch, nullptr);
        return send(ScriptEventType::TOUCH, &data);
    };
    auto keypad = [&](int key) {
        KeypadScriptData data(key, layer);
        return send(ScriptEventType::KEYPAD, &data);
    };
    // Mask 0b101 sets bits 0 and 2, so bit0 and bit2 run, and the result 2 is that of bit2, the
    // last one called; 0b100000010 sets bits 1 and 8, and with no handler for bit 1 only bit8
    // runs, giving 3.
    auto controlEvent = [&](int mask) {
        BasicScriptData data(control, &mask);
        return send(ScriptEventType::CONTROL, &data);
    };

    const EventCase cases[] = {
        {"node enter", [&] { return nodeEvent(0); }, "('enter')", 5},
        {"node exit", [&] { return nodeEvent(1); }, "('exit')", 5},
        {"node transition finished", [&] { return nodeEvent(2); }, "('enterTransitionFinish')", 5},
        {"node transition started", [&] { return nodeEvent(3); }, "('exitTransitionStart')", 5},
        {"node cleanup", [&] { return nodeEvent(4); }, "('cleanup')", 5},
        {"node action 5", [&] { return nodeEvent(5); }, "", 0},
        {"node action -1", [&] { return nodeEvent(-1); }, "", 0},
        {"node without action",
         [&] {
             // Without an action value the node event has no name to pass, so no handler runs;
             // actions 5 and -1 likewise map to no name.
             BasicScriptData data(node);
             return send(ScriptEventType::NODE, &data);
         },
         "", 0},
        {"menu item",
         [&] {
             BasicScriptData data(item);
             return send(ScriptEventType::MENU_CLICKED, &data);
         },
         "(7, cc.MenuItem:item)", 5},
        {"call-func with target",
         [&] {
             BasicScriptData data(action, target);
             return send(ScriptEventType::CALL_FUNC, &data);
         },
         "(cc.Node:target)", 5},
        {"call-func without target",
         [&] {
             BasicScriptData data(action);
             return send(ScriptEventType::CALL_FUNC, &data);
         },
         "()", 5},
        {"schedule",
         [&] {
             SchedulerScriptData data(scheduled, 0.5f);
             return send(ScriptEventType::SCHEDULE, &data);
         },
         "(0.5)", 9},
        {"schedule without handler",
         [&] {
             // Handler id 0: nothing runs and the result is 0.
             SchedulerScriptData data(0, 0.5f);
             return send(ScriptEventType::SCHEDULE, &data);
         },
         "", 0},
        {"touch moved", [&] { return touchEvent(1, t1); }, "('moved', 10, 20)", 6},
        {"touch cancelled", [&] { return touchEvent(3, t2); }, "('cancelled', 30, 40)", 6},
        {"touch phase 4", [&] { return touchEvent(4, t1); }, "", 0},
        {"touch without touch", [&] { return touchEvent(0, nullptr); }, "", 0},
        {"touches moved",
         [&] {
             // Touches are flattened into one array of x, y and id per touch: t1 gives 10, 20, 1
             // and t2 gives 30, 40, 2.
             TouchesScriptData data(1, layer, touches, nullptr);
             return send(ScriptEventType::TOUCHES, &data);
         },
         "('moved', {10, 20, 1, 30, 40, 2})", 6},
        {"touches began, none",
         [&] {
             // An empty touch list calls nothing, unlike a single touch event, which passes the
             // phase name, x and y.
             TouchesScriptData data(0, layer, none, nullptr);
             return send(ScriptEventType::TOUCHES, &data);
         },
         "", 0},
        {"keypad back", [&] { return keypad(6); }, "('backClicked')", 7},
        {"keypad menu", [&] { return keypad(18); }, "('menuClicked')", 7},
        // Any other key calls nothing (it would have nothing to pass).
        {"keypad 7", [&] { return keypad(7); }, "", 0},
        {"keypad 0", [&] { return keypad(0); }, "", 0},
        {"accelerometer",
         [&] {
             // The accelerometer handler receives x, y, z and timestamp in that order.
             BasicScriptData data(layer, &acc);
             return send(ScriptEventType::ACCELEROMETER, &data);
         },
         "(0.5, -1, 2, 3)", 8},
        {"control 0b101", [&] { return controlEvent(0b101); }, "bit0(cc.Ref:control, 5); bit2(cc.Ref:control, 5)", 2},
        {"control bit 8 and one without handler", [&] { return controlEvent(0b100000010); },
         "bit8(cc.Ref:control, 258)", 3},
        {"control 0", [&] { return controlEvent(0); }, "", 0},
        {"common with source",
         [&] {
             // Without a type name the source reaches Lua as cc.Ref.
             CommonScriptData data(common, "tick", source);
             return send(ScriptEventType::COMMON, &data);
         },
         "('tick', cc.Ref:source)", 4},
        {"common with source and type",
         [&] {
             // With a type name given, the source is tagged with that type instead.
             CommonScriptData data(common, "tick", source, "cc.Node");
             return send(ScriptEventType::COMMON, &data);
         },
         "('tick', cc.Node:source)", 4},
        {"common without source",
         [&] {
             // An empty event name still calls the handler, with the name as the only argument.
             CommonScriptData data(common, "");
             return send(ScriptEventType::COMMON, &data);
         },
         "('')", 4},
        {"common without handler",
         [&] {
             CommonScriptData data(0, "tick");
             return send(ScriptEventType::COMMON, &data);
         },
         "", 0},
        {"component",
         [&] {
             // Component events return 0 and call nothing, even with a node and an event value.
             int event = 0;
             BasicScriptData data(node, &event);
             return send(ScriptEventType::COMPONENT, &data);
         },
         "", 0},
        {"restart", [&] { return send(ScriptEventType::RESTART_GAME, nullptr); }, "", 0},
        {"no data", [&] { return send(ScriptEventType::NODE, nullptr); }, "", 0},
        {"no event", [&] { return LuaEngine::getInstance()->sendEvent(nullptr); }, "", 0},
    };
    // Checking the stack height after each case catches a dispatch path that leaves values behind,
    // which would shift every later case.
    for (const EventCase& c : cases)
    {
        EXPECT_EQ(c.send(), c.result) << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
    }
}

TEST_F(LuaEngineTest, HandleEventPassesEachKindItsArguments)
{
    auto* view = make<FakeTableView>("view");
    auto* cell = make<FakeTableViewCell>("cell");
    auto* armature = make<FakeArmature>("armature");
    auto* bone = make<FakeBone>("bone");
    auto* wrapper = make<FakeUnregistered>("wrapper");
    auto* listener = make<FakeUnregistered>("listener");
    // Event and EventCustom are not made through make, so they are autoreleased here and labelled
    // in names by hand; the expected texts show them as cc.Event:event and cc.EventCustom:custom.
    auto* event = new Event(Event::Type::KEYBOARD);
    event->autorelease();
    names[event] = "event";
    auto* custom = new EventCustom("custom_event");
    custom->autorelease();
    names[custom] = "custom";
    Touch* t1 = make<Touch>("t1");
    Touch* t2 = make<Touch>("t2");
    std::vector<Touch*> touches{t1, t2};
    std::vector<Touch*> noTouches;
    Acceleration acc;
    acc.x = 0.5;
    acc.y = -1;
    acc.z = 2;
    acc.timestamp = 3;

    // Table-view kinds 21 to 26, asset kinds 31 to 33 and listener kinds 36 to 51 each get their
    // kind as third listen argument, so each reached case expects its kind as result.
    for (int kind : {21, 22, 23, 24, 25, 26})
        listen(view, kind, kind);
    for (int kind : {31, 32, 33})
        listen(wrapper, kind, kind);
    // The armature handler gets no third argument, and its cases expect 0 even when the handler
    // runs.
    listen(armature, 35);
    for (int kind = 36; kind <= 51; ++kind)
        listen(listener, kind, kind);
    // Kinds 30 and 34 get handlers too, yet the cases below expect handleEvent to call neither;
    // kind 57 has no handler.
    listen(listener, 30, 30);
    listen(listener, 34, 34);

    // Every case wraps its object and its typed value in BasicScriptData; the kind decides how the
    // value is read.
    auto handle = [](int type, void* object, void* value) {
        BasicScriptData data(object, value);
        return LuaEngine::getInstance()->handleEvent(static_cast<HandlerType>(type), &data);
    };
    // Scroll and zoom pass only the view; cell touched and recycled also pass the payload's cell,
    // and a null cell calls nothing.
    TableViewEventPayload withCell(cell);
    TableViewEventPayload withoutCell(static_cast<Ref*>(nullptr));
    int code = 42;
    ArmatureMovementEventPayload movement{armature, 1, "walk"};
    ArmatureFrameEventPayload frame{bone, "hit", 3, 4};
    float progress = 0.5f;
    ArmatureEventPayload moved{ArmatureEventPayload::MOVEMENT_EVENT, &movement};
    ArmatureEventPayload framed{ArmatureEventPayload::FRAME_EVENT, &frame};
    ArmatureEventPayload loaded{ArmatureEventPayload::LOADING_PROGRESS, &progress};
    // The tag 3 payload expects no call.
    ArmatureEventPayload unknown{3, &progress};
    AccelerationEventPayload accelerated{&acc, event};
    KeyboardEventPayload key{65, event};
    TouchEventPayload touched{t1, event};
    // Payloads with a null touch, an empty touch list or a null event are the negative cases: each
    // expects no call and result 0.
    TouchEventPayload noTouch{nullptr, event};
    TouchesEventPayload touchedAll{touches, event};
    TouchesEventPayload touchedNone{noTouches, event};
    MouseEventPayload mouse{event};
    MouseEventPayload noMouse{nullptr};

    const EventCase cases[] = {
        {"scroll", [&] { return handle(21, view, &withCell); }, "(cc.TableView:view)", 21},
        {"zoom", [&] { return handle(22, view, &withCell); }, "(cc.TableView:view)", 22},
        {"cell touched", [&] { return handle(23, view, &withCell); }, "(cc.TableView:view, cc.TableViewCell:cell)", 23},
        {"cell recycled", [&] { return handle(26, view, &withCell); }, "(cc.TableView:view, cc.TableViewCell:cell)",
         26},
        {"cell highlighted without cell", [&] { return handle(24, view, &withoutCell); }, "", 0},
        {"assets progress", [&] { return handle(31, wrapper, &code); }, "(42)", 31},
        {"assets success", [&] { return handle(32, wrapper, &code); }, "()", 32},
        {"assets error", [&] { return handle(33, wrapper, &code); }, "(42)", 33},
        {"armature movement", [&] { return handle(35, armature, &moved); }, "(ccs.Armature:armature, 1, 'walk')", 0},
        {"armature frame", [&] { return handle(35, armature, &framed); }, "(ccs.Bone:bone, 'hit', 3, 4)", 0},
        {"armature loading", [&] { return handle(35, armature, &loaded); }, "(0.5)", 0},
        {"armature kind 3", [&] { return handle(35, armature, &unknown); }, "", 0},
        {"acceleration", [&] { return handle(36, listener, &accelerated); }, "(cc.Event:event, 0.5, -1, 2, 3)", 36},
        {"custom", [&] { return handle(37, listener, custom); }, "(cc.EventCustom:custom)", 37},
        {"key pressed", [&] { return handle(38, listener, &key); }, "(65, cc.Event:event)", 38},
        {"key released", [&] { return handle(39, listener, &key); }, "(65, cc.Event:event)", 39},
        {"touch began", [&] { return handle(40, listener, &touched); }, "(cc.Touch:t1, cc.Event:event)", 40},
        {"touch cancelled", [&] { return handle(43, listener, &touched); }, "(cc.Touch:t1, cc.Event:event)", 43},
        {"touch without touch", [&] { return handle(41, listener, &noTouch); }, "", 0},
        {"touches moved", [&] { return handle(45, listener, &touchedAll); },
         "({cc.Touch:t1, cc.Touch:t2}, cc.Event:event)", 45},
        {"touches without touches", [&] { return handle(44, listener, &touchedNone); }, "", 0},
        {"mouse down", [&] { return handle(48, listener, &mouse); }, "(cc.Event:event)", 48},
        {"mouse scroll", [&] { return handle(51, listener, &mouse); }, "(cc.Event:event)", 51},
        {"mouse without event", [&] { return handle(49, listener, &noMouse); }, "", 0},
        {"http request", [&] { return handle(30, listener, &code); }, "", 0},
        {"kind 34", [&] { return handle(34, listener, &code); }, "", 0},
        {"kind 57", [&] { return handle(57, listener, &code); }, "", 0},
        {"no value", [&] { return handle(38, listener, nullptr); }, "", 0},
        {"no object", [&] { return handle(38, nullptr, &key); }, "", 0},
        {"no payload", [&] { return LuaEngine::getInstance()->handleEvent(HandlerType::EVENT_MOUSE_DOWN, nullptr); },
         "", 0},
    };
    for (const EventCase& c : cases)
    {
        EXPECT_EQ(c.send(), c.result) << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
    }
}

TEST_F(LuaEngineTest, TableViewQuestionsHandTheirResultsToTheCallback)
{
    auto* view = make<FakeTableView>("view");
    auto* cell = make<FakeTableViewCell>("cell");
    names[cell] = "cell";
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    // Three question handlers: size returns two numbers from the index, the cell handler returns
    // the global the_cell, and the count handler returns the number of extra arguments plus 3.
    mgr->addObjectHandler(view, handlerFor("function(v, i) return 10 + i, 20 + i end"),
                          HandlerType::TABLECELL_SIZE_FOR_INDEX);
    mgr->addObjectHandler(view, handlerFor("function(v, i) return the_cell end"), HandlerType::TABLECELL_AT_INDEX);
    mgr->addObjectHandler(view, handlerFor("function(v, ...) return select('#', ...) + 3 end"),
                          HandlerType::TABLEVIEW_NUMS_OF_CELLS);

    long index = 2;
    TableViewEventPayload payload(&index);
    BasicScriptData data(view, &payload);
    std::vector<double> numbers;
    // Copies count results from the top in order: for count 2 it reads -2 then -1, so {12, 22}
    // keeps the handler's return order.
    auto readNumbers = [&](lua_State* state, int count) {
        for (int i = count; i >= 1; --i)
            numbers.push_back(lua_tonumber(state, -i));
    };
    // Index 2 from the payload reaches the size handler as i, giving 10 + 2 and 20 + 2;
    // handleEvent returns 1 when the callback has run.
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLECELL_SIZE_FOR_INDEX, &data, 2, readNumbers), 1);
    EXPECT_EQ(numbers, (std::vector<double>{12, 22}));

    numbers.clear();
    // Had the index been passed too, select('#', ...) would be 1 and the answer 4; 3 shows zero
    // extra arguments.
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLEVIEW_NUMS_OF_CELLS, &data, 1, readNumbers), 1);
    EXPECT_EQ(numbers, (std::vector<double>{3})) << "the view alone is passed";

    // The cell handler's result is what the callback reads.
    lua_pushnil(L);
    lua_setglobal(L, "the_cell");
    // The cell is pushed as cc.TableViewCell userdata and stored in the_cell, so the handler
    // returns that same object.
    object_to_luaval(L, "cc.TableViewCell", cell);
    lua_setglobal(L, "the_cell");
    Ref* answer = nullptr;
    EXPECT_EQ(engine->handleEvent(
                  HandlerType::TABLECELL_AT_INDEX, &data, 1,
                  [&](lua_State* state, int) { answer = static_cast<Ref*>(tolua_tousertype(state, -1, nullptr)); }),
              1);
    // The empty stack afterwards shows the results are popped after the callback has read them.
    EXPECT_EQ(answer, cell);
    EXPECT_EQ(lua_gettop(L), 0);

    bool called = false;
    auto mark = [&](lua_State*, int) { called = true; };
    // Each of these returns 0 without running the callback: zero results asked, a kind that is not
    // a question, and a payload without an index.
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLECELL_AT_INDEX, &data, 0, mark), 0) << "no result asked";
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLECELL_TOUCHED, &data, 1, mark), 0) << "not a question";
    TableViewEventPayload noIndex(static_cast<long*>(nullptr));
    BasicScriptData withoutIndex(view, &noIndex);
    EXPECT_EQ(engine->handleEvent(HandlerType::TABLECELL_SIZE_FOR_INDEX, &withoutIndex, 2, mark), 0);
    EXPECT_FALSE(called);
}

TEST_F(LuaEngineTest, GlobalFunctionsAndTheirLogTexts)
{
    // add stores its arguments in seen, so the next run confirms the order 4, 2, and the result is
    // 4 * 10 + 2 = 42.
    run("function add(a, b) seen = {a, b} return a * 10 + b end");
    EXPECT_EQ(engine->executeGlobalFunction("add", 4, 2), 42);
    run("assert(seen[1] == 4 and seen[2] == 2)");
    EXPECT_EQ(lua_gettop(L), 0);

    // A missing global and one that is not a function both return -1 and log the same line with
    // the name in front.
    std::string out = captureLog([&] { EXPECT_EQ(engine->executeGlobalFunction("missing", 1, 2), -1); });
    EXPECT_EQ(out, "missing should be a function! Please define as global function in lua\n");
    run("not_a_function = 3");
    out = captureLog([&] { EXPECT_EQ(engine->executeGlobalFunction("not_a_function", 1, 2), -1); });
    EXPECT_EQ(out, "not_a_function should be a function! Please define as global function in lua\n");
    EXPECT_EQ(lua_gettop(L), 0);

    // Before __onParseConfig is defined, parseConfig returns false and logs a Lua error.
    out = captureLog([&] { EXPECT_FALSE(engine->parseConfig(ConfigType::STUDIO, "x")); });
    EXPECT_EQ(out, "[LUA ERROR] name '__onParseConfig' does not represent a Lua function\n");
    run("function __onParseConfig(kind, text) parsed = kind .. ':' .. text return text == 'yes' end");
    EXPECT_TRUE(engine->parseConfig(ConfigType::STUDIO, "yes"));
    // ConfigType::NONE reaches the script as the number 0, hence parsed becomes '0:no'; the text
    // 'no' makes the handler return false.
    EXPECT_FALSE(engine->parseConfig(ConfigType::NONE, "no"));
    run("assert(parsed == '0:no', parsed)");

    // executeString returns the chunk's number result, here 6.
    EXPECT_EQ(engine->executeString("return 6"), 6);
    run("function seven() return 7 end");
    EXPECT_EQ(engine->executeGlobalFunction("seven"), 7);
    EXPECT_EQ(engine->getScriptType(), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, DirectExecuteFormsCallTheirHandlers)
{
    auto* source = make<FakeNode>("source");
    const int handler = handlerFor("record(3)");
    // executeSchedule passes the delta as the only argument; handler id 0 runs nothing and returns
    // 0.
    EXPECT_EQ(engine->executeSchedule(handler, 0.25f), 3);
    EXPECT_EQ(engine->executeSchedule(0, 0.25f), 0);
    // The source is recorded as cc.Node although "cc.Ref" is passed; without a source only the
    // event name is passed.
    EXPECT_EQ(engine->executeEvent(handler, "evt", source, "cc.Ref"), 3);
    EXPECT_EQ(engine->executeEvent(handler, "evt"), 3);
    EXPECT_EQ(calls(), "(0.25); ('evt', cc.Node:source); ('evt')");

    __NotificationCenter* center = __NotificationCenter::getInstance();
    // Two observers share "ping": only the first, record(3), runs, so the result is 3 and 'later'
    // never appears; an unknown name or a null center returns 0.
    center->registerScriptObserver(source, handler, "ping");
    center->registerScriptObserver(source, handlerFor("record(1, 'later')"), "ping");
    EXPECT_EQ(engine->executeNotificationEvent(center, "ping"), 3);
    EXPECT_EQ(engine->executeNotificationEvent(center, "pong"), 0);
    EXPECT_EQ(engine->executeNotificationEvent(nullptr, "ping"), 0);
    EXPECT_EQ(calls(), "('ping')") << "the first observer under the name";
    // Destroying the singleton center drops both observers, so they cannot reach later tests.
    __NotificationCenter::destroyInstance();

    // Events reach scripts through sendEvent; the direct forms call nothing.
    EXPECT_EQ(engine->executeNodeEvent(source, 0), 0);
    EXPECT_EQ(engine->executeMenuItemEvent(nullptr), 0);
    EXPECT_EQ(engine->executeLayerKeypadEvent(nullptr, 6), 0);
    EXPECT_EQ(calls(), "");
}

TEST_F(LuaEngineTest, AReplacedEngineHasANewLuaState)
{
    run("from_the_first = true");
    // Removing the engine clears LuaEngine::_defaultEngine, and clearing the pool releases
    // autoreleased objects before getInstance builds a new engine.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_EQ(LuaEngine::_defaultEngine, nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    LuaEngine* next = LuaEngine::getInstance();
    ASSERT_NE(next, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(next);
    EXPECT_EQ(LuaEngine::getInstance(), next);
    // L is repointed so that later uses of L read the new engine's state, not the released one.
    L = next->getLuaStack()->getLuaState();
    // The chunk returns 2 only when from_the_first is nil, that is, when the global set in the
    // first state is absent.
    EXPECT_EQ(next->executeString("return from_the_first == nil and 2 or 1"), 2) << "a fresh state";
}

// The engine sends node events of real nodes made while it is installed.
TEST_F(LuaEngineTest, NodesRaiseTheirLifeCycleEventsInScripts)
{
    auto* node = make<FakeNode>("node");
    listen(node, 0);
    // Calling the node's own life-cycle methods in this order produces the five events in the same
    // order through the single listener.
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    node->cleanup();
    EXPECT_EQ(calls(), "('enter'); ('enterTransitionFinish'); ('exitTransitionStart'); ('exit'); ('cleanup')");
}

} // namespace
