// Input switches of scene controllers: which listener each switch registers, at what priority, and
// what reaches the handlers when touches, keys and acceleration are dispatched.
#include "SceneReaderTestSupport.h"

#include <memory>

#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerTouch.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "editor-support/studio/scene/ComController.h"
#include "editor-support/studio/scene/InputDelegate.h"
#include "platform/Device.h"
#include "platform/linux/AccelerometerDispatcher.h"

using namespace scenereader_test;
using studio::InputDelegate;

namespace {

// Writes down every handler call.
class JournalDelegate : public InputDelegate
{
public:
    // The journal is borrowed, not owned, and must outlive the delegate. Every handler appends one
    // line that names the call.
    explicit JournalDelegate(std::vector<std::string>* journal) : _journal(journal) {}

    // std::to_string prints six decimals, so the tests match only the "acceleration " prefix.
    void onAcceleration(Acceleration* a, Event*) override { note("acceleration " + std::to_string(a->x)); }
    void onKeyPressed(EventKeyboard::KeyCode key, Event*) override
    {
        note("pressed " + std::to_string(static_cast<int>(key)));
    }
    void onKeyReleased(EventKeyboard::KeyCode key, Event*) override
    {
        note("released " + std::to_string(static_cast<int>(key)));
    }
    // Returning true claims the touch. A one-by-one listener needs that claim before it passes on
    // the ended phase and swallows the touch.
    bool onTouchBegan(Touch*, Event*) override
    {
        note("began");
        return true;
    }
    void onTouchEnded(Touch*, Event*) override { note("ended"); }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override
    {
        note("touches began " + std::to_string(touches.size()));
    }
    void onTouchesEnded(const std::vector<Touch*>& touches, Event*) override
    {
        note("touches ended " + std::to_string(touches.size()));
    }

private:
    void note(const std::string& line) { _journal->push_back(line); }
    std::vector<std::string>* _journal;
};

class InputDelegateTest : public StudioSceneTest
{
protected:
    // The shared touch is released here because it was made with new. The accelerometer dispatcher
    // is destroyed so that its enabled state does not reach the next test.
    void TearDown() override
    {
        if (finger)
            finger->release();
        platform::AccelerometerDispatcher::destroyInstance();
        StudioSceneTest::TearDown();
    }

    // Every phase with the same touch: a one-by-one listener follows only the touches it claimed.
    void touch(EventTouch::EventCode code)
    {
        // The touch is made once, with id 0 at (10,10), and reused for every later phase.
        if (!finger)
        {
            finger = new Touch();
            finger->setTouchInfo(0, 10, 10);
        }
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({finger});
        dispatcher->dispatchEvent(&event);
    }

    static bool accelerometerOn()
    {
        return platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->isAccelerometerEnabled();
    }

    std::vector<std::string> journal;
    Touch* finger = nullptr;
};

// The delegate starts disabled, at priority -1 and in all-at-once mode. Each switch below changes
// which listener is registered.
TEST_F(InputDelegateTest, TouchListenersFollowTheModeAndPriority)
{
    JournalDelegate delegate(&journal);
    EXPECT_FALSE(delegate.isTouchEnabled());
    EXPECT_EQ(delegate.getTouchPriority(), -1);
    EXPECT_EQ(delegate.getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);

    delegate.setTouchEnabled(true);
    auto* all = dynamic_cast<EventListenerTouchAllAtOnce*>(delegate.getTouchListener());
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isRegistered());
    EXPECT_EQ(all->getFixedPriority(), -1);
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(journal, (std::vector<std::string>{"touches began 1", "touches ended 1"}));

    // A later listener behind the delegate's sees only touches the delegate does not swallow.
    int behind = 0;
    // Fixed priority 5 comes after the delegate's -1, so this listener only sees touches that get
    // past the delegate.
    auto* later = EventListenerTouchOneByOne::create();
    later->onTouchBegan = [&](Touch*, Event*) {
        ++behind;
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(later, 5);

    journal.clear();
    // Changing the mode while enabled swaps the registered listener for a swallowing one-by-one
    // listener at the same priority.
    delegate.setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    auto* single = dynamic_cast<EventListenerTouchOneByOne*>(delegate.getTouchListener());
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->isSwallowTouches());
    EXPECT_EQ(single->getFixedPriority(), -1);
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::ENDED);
    EXPECT_EQ(journal, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(behind, 0) << "the claimed touch was swallowed";

    // Disabling unregisters the delegate's listener, so the next touch goes straight to the later
    // listener.
    delegate.setTouchEnabled(false);
    EXPECT_EQ(delegate.getTouchListener(), nullptr);
    journal.clear();
    touch(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(behind, 1);

    delegate.setTouchPriority(9);
    EXPECT_EQ(delegate.getTouchListener(), nullptr) << "a priority set while off only is stored";
    delegate.setTouchEnabled(true);
    ASSERT_NE(delegate.getTouchListener(), nullptr);
    EXPECT_EQ(delegate.getTouchListener()->getFixedPriority(), 9);
}

// A second enable keeps the listener from the first, so each key event is journaled once. Key
// codes are written as their integer values.
TEST_F(InputDelegateTest, KeypadTwiceRegistersOneListener)
{
    JournalDelegate delegate(&journal);
    delegate.setKeypadEnabled(true);
    EventListener* first = delegate.getKeyboardListener();
    delegate.setKeypadEnabled(true);
    EXPECT_EQ(delegate.getKeyboardListener(), first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getFixedPriority(), -1);
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_SPACE, true);
    dispatcher->dispatchEvent(&pressed);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_SPACE, false);
    dispatcher->dispatchEvent(&released);
    const std::string key = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_SPACE));
    EXPECT_EQ(journal, (std::vector<std::string>{"pressed " + key, "released " + key}));

    // After disabling, the same pressed event reaches no handler.
    delegate.setKeypadEnabled(false);
    journal.clear();
    dispatcher->dispatchEvent(&pressed);
    EXPECT_TRUE(journal.empty());
}

TEST_F(InputDelegateTest, AccelerationReachesTheHandlerWhileOn)
{
    // Held in a unique_ptr so that reset() runs the destructor at a chosen point.
    auto delegate = std::make_unique<JournalDelegate>(&journal);
    delegate->setAccelerometerEnabled(true);
    EXPECT_TRUE(accelerometerOn());
    ASSERT_NE(delegate->getAccelerometerListener(), nullptr);
    EXPECT_EQ(delegate->getAccelerometerListener()->getFixedPriority(), -1);
    // One injected sample gives exactly one journal line while the delegate is enabled.
    platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->injectSample({0.5, 0, 0, 1});
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].rfind("acceleration ", 0), 0u) << journal[0];

    // Switching the delegate off turns the device accelerometer off and drops the listener.
    delegate->setAccelerometerEnabled(false);
    EXPECT_FALSE(accelerometerOn());
    EXPECT_EQ(delegate->getAccelerometerListener(), nullptr);
    // The delegate is switched back on and then destroyed, and the destructor must turn the
    // accelerometer off again.
    delegate->setAccelerometerEnabled(true);
    delegate.reset();
    EXPECT_FALSE(accelerometerOn()) << "the delegate that switched it on switched it off";
}

TEST_F(InputDelegateTest, ADelegateLeavesOtherUsersOfTheAccelerometerAlone)
{
    // Another object wants acceleration: it switched the device on itself and listens.
    Device::setAccelerometerEnabled(true);
    int other = 0;
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration*, Event*) { ++other; }), 3);

    {
        // This delegate only enables the keypad and is destroyed at the end of the block.
        JournalDelegate bystander(&journal);
        bystander.setKeypadEnabled(true);
    }
    EXPECT_TRUE(accelerometerOn()) << "a delegate that never switched it on leaves it on";

    // Two delegates switch the accelerometer on. Only destroying the last of them turns it off,
    // even though the other listener is still registered.
    auto first = std::make_unique<JournalDelegate>(&journal);
    auto second = std::make_unique<JournalDelegate>(&journal);
    first->setAccelerometerEnabled(true);
    second->setAccelerometerEnabled(true);
    first.reset();
    EXPECT_TRUE(accelerometerOn()) << "the second delegate still wants it";
    // The other listener, at priority 3, gets the sample once while the second delegate keeps the
    // device on.
    platform::AccelerometerDispatcher::sharedAccelerometerDispatcher()->injectSample({0, 0, 1, 2});
    EXPECT_EQ(other, 1);
    second.reset();
    EXPECT_FALSE(accelerometerOn());
}

// The controller is retained so that it outlives removeComponent until release. Its touch and
// keyboard listeners are registered before it is added to an owner.
TEST_F(InputDelegateTest, AControllerSchedulesItsOwnerAndDropsItsListeners)
{
    Node* owner = Node::create();
    scene->addChild(owner);
    auto* controller = studio::ComController::create();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getName(), "CCComController");
    controller->retain();
    controller->setTouchEnabled(true);
    controller->setKeypadEnabled(true);
    EventListener* keys = controller->getKeyboardListener();
    ASSERT_TRUE(keys->isRegistered());
    owner->addComponent(controller);
    // Entering the stage again turns the owner's update back on.
    owner->unscheduleUpdate();
    controller->onEnter();
    EXPECT_TRUE(director->getScheduler()->isScheduledForUpdate(owner, 0));
    // Unscheduled again so that the onAdd check below does not see the schedule left by onEnter.
    owner->unscheduleUpdate();
    controller->onAdd();
    EXPECT_TRUE(director->getScheduler()->isScheduledForUpdate(owner, 0));
    // Removing the component and then dropping the last reference must take its listeners off the
    // dispatcher.
    owner->removeComponent(controller);
    controller->release();
    // Its listeners went with it: dispatching reaches no freed handler.
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_A, true);
    dispatcher->dispatchEvent(&pressed);
    touch(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(journal.empty());
}

} // namespace
