// Layers: defaults, the touch, keyboard and accelerometer listeners they
// register, and the script events they raise.
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerTouch.h"
#include "platform/linux/AccelerometerDispatcher.h"
#include "scene/Layer.h"

using namespace menus_test;

namespace {

// Notes every handler call; claims single touches when `claim` says so.
class JournalLayer : public Layer
{
public:
    // The journal is held by pointer, so it must outlive the layer.
    static JournalLayer* create(std::vector<std::string>* journal)
    {
        auto* layer = new JournalLayer();
        layer->init();
        layer->_journal = journal;
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch* touch, Event*) override
    {
        note("began " + std::to_string(touch->getId()));
        // Under one-by-one dispatch, returning false means the later phases of that touch are not
        // delivered to this layer.
        return claim;
    }
    void onTouchMoved(Touch* touch, Event*) override { note("moved " + std::to_string(touch->getId())); }
    void onTouchEnded(Touch* touch, Event*) override { note("ended " + std::to_string(touch->getId())); }
    void onTouchCancelled(Touch* touch, Event*) override { note("cancelled " + std::to_string(touch->getId())); }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override
    {
        note("touches began " + std::to_string(touches.size()));
    }
    void onTouchesMoved(const std::vector<Touch*>& touches, Event*) override
    {
        note("touches moved " + std::to_string(touches.size()));
    }
    void onTouchesEnded(const std::vector<Touch*>& touches, Event*) override
    {
        note("touches ended " + std::to_string(touches.size()));
    }
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event*) override
    {
        note("touches cancelled " + std::to_string(touches.size()));
    }
    void onKeyPressed(EventKeyboard::KeyCode key, Event*) override
    {
        note("key pressed " + std::to_string(static_cast<int>(key)));
    }
    void onKeyReleased(EventKeyboard::KeyCode key, Event*) override
    {
        note("key released " + std::to_string(static_cast<int>(key)));
    }
    void onAcceleration(Acceleration* acc, Event*) override { note("acceleration " + std::to_string(acc->x)); }

    // Public so a test can switch between claiming and refusing from one touch to the next.
    bool claim = true;

private:
    void note(const std::string& what) { _journal->push_back(what); }
    std::vector<std::string>* _journal = nullptr;
};

struct LayerTest : MenusTest
{
    // Destroying the accelerometer singleton gives each test a fresh device; the interval test
    // relies on its starting value of 0.02.
    void TearDown() override
    {
        platform::AccelerometerDispatcher::destroyInstance();
        MenusTest::TearDown();
    }
};

} // namespace

TEST_F(LayerTest, ALayerFillsTheWindowAndStartsWithNoInput)
{
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getContentSize().equals(Size(kWidth, kHeight)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    // The anchor point is still 0.5, but with ignoreAnchorPoint on it has no effect on placement.
    EXPECT_TRUE(layer->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTag(5);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 5>");

    // The older hooks answer as a plain layer does.
    Touch touch;
    // The older hook answers false for a plain layer, while onTouchBegan answers true at 677.
    EXPECT_FALSE(layer->ccTouchBegan(&touch, nullptr));
}

TEST_F(LayerTest, TouchListenersFollowTheModeAndCallTheOverrides)
{
    std::vector<std::string> journal;
    JournalLayer* layer = JournalLayer::create(&journal);
    scene->addChild(layer);

    // Enabling twice registers one listener: each touch arrives once.
    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    ASSERT_NE(first, nullptr);
    // The default ALL_AT_ONCE mode gives an all-at-once listener.
    EXPECT_EQ(first->getType(), EventListener::Type::TOUCH_ALL_AT_ONCE);
    layer->setTouchEnabled(true);
    // The second enable keeps the same listener; a second one would make each entry below appear
    // twice.
    EXPECT_EQ(layer->getTouchListener(), first);
    Touch* a = touchAt(1, Vec2(10, 10));
    Touch* b = touchAt(2, Vec2(20, 10));
    send(EventTouch::EventCode::BEGAN, {a, b});
    send(EventTouch::EventCode::MOVED, {a, b});
    send(EventTouch::EventCode::ENDED, {a});
    send(EventTouch::EventCode::CANCELLED, {b});
    EXPECT_EQ(journal, (std::vector<std::string>{"touches began 2", "touches moved 2", "touches ended 1",
                                                 "touches cancelled 1"}));

    // Switching the mode while enabled replaces the listener by a one-by-one one.
    journal.clear();
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EventListener* second = layer->getTouchListener();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
    // A one-by-one listener takes its swallowing from the layer, which swallows by default.
    EXPECT_TRUE(static_cast<EventListenerTouchOneByOne*>(second)->isSwallowTouches());
    send(EventTouch::EventCode::BEGAN, a);
    send(EventTouch::EventCode::MOVED, a);
    send(EventTouch::EventCode::ENDED, a);
    // Touch 2 begins while claim is false, so only its began entry appears.
    layer->claim = false;
    send(EventTouch::EventCode::BEGAN, b);
    send(EventTouch::EventCode::ENDED, b); // not claimed: no end
    EXPECT_EQ(journal, (std::vector<std::string>{"began 1", "moved 1", "ended 1", "began 2"}));

    // A new swallowing choice makes a new listener with it.
    layer->setSwallowsTouches(false);
    // Changing the swallowing choice replaces the listener instead of editing it.
    EXPECT_NE(layer->getTouchListener(), second);
    ASSERT_NE(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener())->isSwallowTouches());

    // Disabled: no listener, no touches.
    journal.clear();
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    send(EventTouch::EventCode::BEGAN, a);
    EXPECT_TRUE(journal.empty());

    // Mode changes while disabled only store the mode.
    layer->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);
    // While disabled, a mode change registers nothing; the mode only takes effect on the next
    // enable.
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_EQ(layer->getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);
}

TEST_F(LayerTest, APlainLayerClaimsEveryTouchAndSwallowsIt)
{
    Layer* layer = Layer::create();
    // The layer at z 1 is above below at z 0, so with scene-graph priority the layer's listener is
    // asked first.
    scene->addChild(layer, 1);
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);

    // A node drawn below the layer.
    Node* below = Node::create();
    scene->addChild(below, 0);
    int reached = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++reached;
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, below);

    Touch* touch = touchAt(1, Vec2(100, 100));
    // With no script engine in play, a plain layer claims every touch.
    EXPECT_TRUE(layer->onTouchBegan(touch, nullptr));
    send(EventTouch::EventCode::BEGAN, touch);
    // The layer claimed and swallowed the touch, so below's listener never saw it.
    EXPECT_EQ(reached, 0);

    layer->setSwallowsTouches(false);
    // A new touch id is needed because touch 1 was already claimed. Without swallowing, the touch
    // passes on to below.
    send(EventTouch::EventCode::BEGAN, touchAt(2, Vec2(100, 100)));
    EXPECT_EQ(reached, 1);
}

TEST_F(LayerTest, KeyboardAndKeypadShareOneListener)
{
    std::vector<std::string> journal;
    JournalLayer* layer = JournalLayer::create(&journal);
    scene->addChild(layer);

    // Enabling the keypad also turns the keyboard on, and both share one listener.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_TRUE(layer->isKeypadEnabled());
    EventListener* listener = layer->getKeyboardListener();
    ASSERT_NE(listener, nullptr);
    layer->setKeyboardEnabled(true);
    // Enabling the keyboard again keeps the existing listener.
    EXPECT_EQ(layer->getKeyboardListener(), listener);

    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&down);
    dispatcher->dispatchEvent(&up);
    // 6 is KEY_BACK's enum value as the journal prints it. Each event arrives once, through the
    // one shared listener.
    EXPECT_EQ(journal, (std::vector<std::string>{"key pressed 6", "key released 6"}));

    journal.clear();
    layer->setKeyboardEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    dispatcher->dispatchEvent(&up);
    // With the listener removed, the key event reaches no handler.
    EXPECT_TRUE(journal.empty());
}

TEST_F(LayerTest, TheAccelerometerFollowsTheLayerAndItsIntervalOnlyWhileRunning)
{
    std::vector<std::string> journal;
    auto* device = platform::AccelerometerDispatcher::sharedAccelerometerDispatcher();
    JournalLayer* layer = JournalLayer::create(&journal);

    // Not running: the interval stays.
    layer->setAccelerometerEnabled(true);
    // Enabling turns the device on even though the layer is not running yet.
    EXPECT_TRUE(device->isAccelerometerEnabled());
    layer->setAccelerometerInterval(0.5);
    // Not running, the layer does not pass 0.5 on, so the device keeps its starting 0.02.
    EXPECT_DOUBLE_EQ(device->getAccelerometerInterval(), 0.02);

    scene->addChild(layer);
    layer->setAccelerometerInterval(0.25);
    // Once added to the scene, the layer passes interval changes to the device.
    EXPECT_DOUBLE_EQ(device->getAccelerometerInterval(), 0.25);

    platform::AccelerometerSample sample;
    sample.x = 0.5;
    device->injectSample(sample);
    // std::to_string(0.5) gives the same text the handler builds from acc->x, so the entry matches
    // exactly.
    EXPECT_EQ(journal, (std::vector<std::string>{"acceleration " + std::to_string(0.5)}));

    // Enabling again changes nothing; disabling turns the device off and
    // the interval is no longer passed on.
    EventListener* listener = layer->getAccelerationListener();
    layer->setAccelerometerEnabled(true);
    // Enabling again keeps the same listener.
    EXPECT_EQ(layer->getAccelerationListener(), listener);
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    layer->setAccelerometerInterval(1.0);
    // Disabled, the layer no longer passes the interval on, so 1.0 is dropped and 0.25 remains.
    EXPECT_DOUBLE_EQ(device->getAccelerometerInterval(), 0.25);
}

// Each handler of a plain layer under engines of each kind: what reaches the
// engine, and what onTouchBegan answers.
TEST_F(LayerTest, HandlersRaiseTheirScriptEvents)
{
    Touch touch;
    Touch other;
    std::vector<Touch*> touches{&touch, &other};
    EventTouch event;
    Acceleration acceleration;

    struct Case
    {
        const char* name;
        int engineType; // -1: no engine
        // What the recording engine answers for touch events.
        int touchResult;
        // What onTouchBegan should return: a Lua engine's answer of 1 gives true and 0 gives
        // false, while the other rows expect true.
        bool began;
        std::vector<std::pair<ScriptEventType, int>> expected; // kinds and codes
    };
    // Eleven handler calls give ten entries. Touch codes 0 to 3 follow began, moved, ended and
    // cancelled in call order, and the press and release pair yields only one keypad entry.
    const std::vector<std::pair<ScriptEventType, int>> allOfThem = {
        {ScriptEventType::TOUCH, 0},   {ScriptEventType::TOUCH, 1},   {ScriptEventType::TOUCH, 2},
        {ScriptEventType::TOUCH, 3},   {ScriptEventType::TOUCHES, 0}, {ScriptEventType::TOUCHES, 1},
        {ScriptEventType::TOUCHES, 2}, {ScriptEventType::TOUCHES, 3}, {ScriptEventType::ACCELEROMETER, -1},
        {ScriptEventType::KEYPAD, 6}};
    const Case cases[] = {
        {"lua, handler claims", kScriptTypeLua, 1, true, allOfThem},
        {"lua, handler refuses", kScriptTypeLua, 0, false, allOfThem},
        {"another engine: keys and acceleration only",
         kScriptTypeJavascript,
         0,
         true,
         {{ScriptEventType::ACCELEROMETER, -1}, {ScriptEventType::KEYPAD, 6}}},
        {"no engine", -1, 0, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingScriptEngine* engine = nullptr;
        if (c.engineType >= 0)
        {
            // Replaces any engine left from the previous case, so each case starts with an empty
            // call list.
            engine = new RecordingScriptEngine(c.engineType);
            engine->touchResult = c.touchResult;
            ScriptEngineManager::getInstance()->setScriptEngine(engine);
        }
        else
        {
            ScriptEngineManager::getInstance()->removeScriptEngine();
        }
        Layer* layer = Layer::create();

        EXPECT_EQ(layer->onTouchBegan(&touch, &event), c.began);
        layer->onTouchMoved(&touch, &event);
        layer->onTouchEnded(&touch, &event);
        layer->onTouchCancelled(&touch, &event);
        layer->onTouchesBegan(touches, &event);
        layer->onTouchesMoved(touches, &event);
        layer->onTouchesEnded(touches, &event);
        layer->onTouchesCancelled(touches, &event);
        layer->onAcceleration(&acceleration, nullptr);
        layer->onKeyPressed(EventKeyboard::KeyCode::KEY_BACK, nullptr);
        layer->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);

        // With no engine there is nothing to record; only the onTouchBegan answer was checked.
        if (!engine)
            continue;
        ASSERT_EQ(engine->calls.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const ScriptCall& call = engine->calls[i];
            const ScriptEventType type = c.expected[i].first;
            const int code = c.expected[i].second;
            SCOPED_TRACE("call " + std::to_string(i));
            // Single-touch events carry the touch with count 1. Multi-touch events carry the first
            // touch with count 2. Acceleration carries its data with no event, and keypad events
            // carry neither.
            if (type == ScriptEventType::TOUCH)
                EXPECT_EQ(call, (ScriptCall{type, code, layer, &touch, 1, &event}));
            else if (type == ScriptEventType::TOUCHES)
                EXPECT_EQ(call, (ScriptCall{type, code, layer, &touch, 2, &event}));
            else if (type == ScriptEventType::ACCELEROMETER)
                EXPECT_EQ(call, (ScriptCall{type, -1, layer, &acceleration, 0, nullptr}));
            else
                EXPECT_EQ(call, (ScriptCall{type, code, layer, nullptr, 0, nullptr}));
        }
    }
}

// Under Lua, the script's answer to "began" decides whether the layer gets
// the rest of the touch.
TEST_F(LayerTest, TheScriptAnswerDecidesTheClaim)
{
    // The scoped engine starts out refusing touches, so touch 1 is refused.
    ScopedScriptEngine scripted;
    Layer* layer = Layer::create();
    scene->addChild(layer);
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);

    Touch* refused = touchAt(1, Vec2(5, 5));
    send(EventTouch::EventCode::BEGAN, refused);
    send(EventTouch::EventCode::ENDED, refused);
    // Only began reached the script: once refused, the end of the touch is not sent to the layer.
    ASSERT_EQ(scripted.engine->calls.size(), 1u);

    scripted.engine->calls.clear();
    // Now the script claims, so the layer gets every phase of touch 2.
    scripted.engine->touchResult = 1;
    Touch* claimed = touchAt(2, Vec2(5, 5));
    send(EventTouch::EventCode::BEGAN, claimed);
    send(EventTouch::EventCode::MOVED, claimed);
    send(EventTouch::EventCode::ENDED, claimed);
    ASSERT_EQ(scripted.engine->calls.size(), 3u);
    for (int phase = 0; phase < 3; ++phase)
    {
        // Codes 0, 1 and 2 are began, moved and ended, each with the layer and the claimed touch.
        EXPECT_EQ(scripted.engine->calls[phase].code, phase);
        EXPECT_EQ(scripted.engine->calls[phase].object, layer);
        EXPECT_EQ(scripted.engine->calls[phase].detail, claimed);
    }
}
