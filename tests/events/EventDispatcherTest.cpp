/*
 * Tests the EventDispatcher's switches, ordering and listener lifetime. This covers the input and
 * master enable flags and which listeners are refused. It covers deferral of additions and
 * removals made during dispatch until the after-draw event, and priority order around scene-graph
 * listeners. It also covers pausing, camera masks, one-by-one touch claims and swallowing, and
 * removal by target. CountingListener counts its own destruction, so after clearing the
 * autorelease pool a test can see exactly when the dispatcher drops its last reference. Many tests
 * dispatch, then call frameEnd to let deferred work run.
 */
#include "DispatcherFixture.h"

#include <functional>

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
#include "core/EventMouse.h"
#include "scene/Camera.h"

using namespace tessera;

namespace {

// Counts deaths, so tests can see when the dispatcher lets a listener go.
struct CountingListener : EventListenerCustom
{
    // Built like a custom listener, with a note of where to count deaths. autorelease leaves the
    // pool holding the creation reference until clearPool.
    static CountingListener* create(const std::string& name, const std::function<void(EventCustom*)>& callback,
                                    int* deaths)
    {
        auto* l = new CountingListener();
        l->init(name, callback);
        l->_deaths = deaths;
        l->autorelease();
        return l;
    }
    // Counts only if a counter was given.
    ~CountingListener() override
    {
        if (_deaths)
            ++*_deaths;
    }
    int* _deaths = nullptr;
};

} // namespace

TEST_F(DispatcherTest, InputFlagBlocksInputButNotCustomEvents)
{
    std::vector<std::string> got;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { got.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](EventMouse*) { got.push_back("mouse"); };
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration*, Event*) { got.push_back("acc"); }), 1);
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget*, ui::Widget*) { got.push_back("focus"); };
    dispatcher->addEventListenerWithFixedPriority(focus, 1);
    auto* touchListener = EventListenerTouchOneByOne::create();
    touchListener->onTouchBegan = [&](Touch*, Event*) {
        got.push_back("touch");
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(touchListener, 1);
    dispatcher->addCustomEventListener("custom", [&](EventCustom*) { got.push_back("custom"); });

    // Sends one event of each kind in a fixed order. The controller event has no listener and only
    // exercises the input gate.
    auto sendAll = [&] {
        EventKeyboard key(EventKeyboard::KeyCode::KEY_A, true);
        dispatcher->dispatchEvent(&key);
        EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
        dispatcher->dispatchEvent(&down);
        EventAcceleration acc{Acceleration()};
        dispatcher->dispatchEvent(&acc);
        EventFocus focusEvent(nullptr, nullptr);
        dispatcher->dispatchEvent(&focusEvent);
        EventController controller(EventController::ControllerEventType::CONNECTION, nullptr, true);
        dispatcher->dispatchEvent(&controller);
        Touch finger;
        finger.setTouchInfo(0, 0, 0);
        touch(EventTouch::EventCode::BEGAN, {&finger});
        dispatcher->dispatchCustomEvent("custom");
    };

    // With input off, only the custom event gets through.
    dispatcher->setInputEnabled(false);
    sendAll();
    EXPECT_EQ(got, (std::vector<std::string>{"custom"}));

    got.clear();
    // With the dispatcher off, nothing at all gets through.
    dispatcher->setEnabled(false);
    sendAll();
    EXPECT_TRUE(got.empty());

    // Enabling the dispatcher turns input back on as well, and every listener hears its event in
    // send order.
    dispatcher->setEnabled(true);
    EXPECT_TRUE(dispatcher->isInputEnabled());
    sendAll();
    EXPECT_EQ(got, (std::vector<std::string>{"key", "mouse", "acc", "focus", "touch", "custom"}));
}

TEST_F(DispatcherTest, KeyboardListenerWithOnlyReleaseIgnoresPresses)
{
    std::vector<int> released;
    auto* keyboard = EventListenerKeyboard::create();
    // Only a release callback is set, so the press sent first is not recorded; the single entry is
    // the released key's code.
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) { released.push_back(static_cast<int>(code)); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_MENU, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    EXPECT_EQ(released, (std::vector<int>{18}));
}

TEST_F(DispatcherTest, UnavailableListenersAreNotAdded)
{
    // A keyboard listener with no callback set is refused.
    dispatcher->addEventListenerWithFixedPriority(EventListenerKeyboard::create(), 1);
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));
    // A custom listener without a callback is built and returned, but never registered.
    auto* custom = dispatcher->addCustomEventListener("nothing", nullptr);
    ASSERT_NE(custom, nullptr) << "returned even when not registered";
    EXPECT_FALSE(custom->isRegistered());
    EXPECT_FALSE(dispatcher->hasEventListener("nothing"));
}

TEST_F(DispatcherTest, RemovalInsideOwnCallbackIsDeferredToFrameEnd)
{
    int calls = 0;
    int deaths = 0;
    CountingListener* listener = nullptr;
    // The callback removes its own listener on the first call.
    listener = CountingListener::create(
        "ping",
        [&](EventCustom*) {
            ++calls;
            dispatcher->removeEventListener(listener);
        },
        &deaths);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    // Once the pool lets go, only the dispatcher holds the listener, so its destruction shows when
    // the dispatcher drops it.
    clearPool();

    dispatcher->dispatchCustomEvent("ping");
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(calls, 1) << "an unregistered listener is skipped at once";
    EXPECT_EQ(deaths, 0) << "kept alive until the frame-end update";
    EXPECT_TRUE(dispatcher->hasEventListener("ping"));

    // The after-draw event applies the deferred removal and the last release.
    frameEnd();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(dispatcher->hasEventListener("ping"));
}

TEST_F(DispatcherTest, AdditionDuringDispatchWaitsForFrameEnd)
{
    std::vector<std::string> got;
    // Created up front and added from inside the first dispatch, at priority 2.
    EventListenerCustom* late = EventListenerCustom::create("ping", [&](EventCustom*) { got.push_back("late"); });
    bool added = false;
    dispatcher->addCustomEventListener("ping", [&](EventCustom*) {
        got.push_back("early");
        if (!added)
        {
            added = true;
            dispatcher->addEventListenerWithFixedPriority(late, 2);
        }
    });

    // Both dispatches happen before frame end, so late is not stored yet and neither dispatch
    // calls it.
    dispatcher->dispatchCustomEvent("ping");
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(got, (std::vector<std::string>{"early", "early"}));

    // Frame end stores late, and the next dispatch reaches both listeners in the order listed.
    frameEnd();
    got.clear();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(got, (std::vector<std::string>{"early", "late"}));

    // Outside a dispatch the listener is stored at once.
    dispatcher->addCustomEventListener("pong", [&](EventCustom*) { got.push_back("pong"); });
    dispatcher->dispatchCustomEvent("pong");
    EXPECT_EQ(got.back(), "pong");
}

TEST_F(DispatcherTest, AddedThenRemovedBeforeFrameEndIsNeverStored)
{
    int deaths = 0;
    int calls = 0;
    // Added and removed within the same dispatch, so the two cancel out.
    auto* transient = CountingListener::create(
        "ping", [&](EventCustom*) { ++calls; }, &deaths);
    dispatcher->addCustomEventListener("trigger", [&](EventCustom*) {
        dispatcher->addEventListenerWithFixedPriority(transient, 1);
        dispatcher->removeEventListener(transient);
    });
    dispatcher->dispatchCustomEvent("trigger");
    clearPool();
    EXPECT_EQ(deaths, 0);
    // Frame end settles the deferred pair, releasing transient without ever storing it.
    frameEnd();
    EXPECT_EQ(deaths, 1);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(calls, 0);
}

TEST_F(DispatcherTest, NestedDispatchDoesNotRunTheFrameEndUpdate)
{
    int deaths = 0;
    auto* victim = CountingListener::create(
        "victim", [](EventCustom*) {}, &deaths);
    dispatcher->addEventListenerWithFixedPriority(victim, 1);
    clearPool();
    dispatcher->addCustomEventListener("outer", [&](EventCustom*) {
        dispatcher->removeEventListener(victim);
        frameEnd(); // nested: the update runs only from the outermost dispatch
        EXPECT_EQ(deaths, 0);
    });
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(deaths, 0);
    // Only a frame end outside every dispatch applies the removal.
    frameEnd();
    EXPECT_EQ(deaths, 1);
}

TEST_F(DispatcherTest, FixedPrioritiesAroundSceneGraphListenersAndStopping)
{
    std::vector<std::string> log;
    // Negative fixed priorities come before scene-graph listeners and positive ones after. Lower
    // numbers go first, and equal numbers keep insertion order, so "-1 first" precedes "-1
    // second".
    Node* node = addNode(scene, "node");
    dispatcher->addEventListenerWithFixedPriority(recordingTouchListener(&log, "+1"), 1);
    dispatcher->addEventListenerWithFixedPriority(recordingTouchListener(&log, "-1 first"), -1);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "scene"), node);
    dispatcher->addEventListenerWithFixedPriority(recordingTouchListener(&log, "-1 second"), -1);
    dispatcher->addEventListenerWithFixedPriority(recordingTouchListener(&log, "-5"), -5);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"-5", "-1 first", "-1 second", "scene", "+1"}));

    // setPriority re-sorts; a stopped event reaches nobody after the stopper.
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [&](Touch*, Event* e) {
        log.push_back("stopper");
        e->stopPropagation();
        return false;
    };
    // Added at 10, then moved to -2 by setPriority, so it falls between -5 and -1; stopping there
    // cuts off every listener after it.
    dispatcher->addEventListenerWithFixedPriority(stopper, 10);
    dispatcher->setPriority(stopper, -2);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"-5", "stopper"}));
}

TEST_F(DispatcherTest, OtherEventsWalkTheSameOrderAndStopWhereTheyAreStopped)
{
    struct Case
    {
        const char* stopper;
        std::vector<std::string> reached;
    };
    // Each case names the listener that stops the event. The walk ends right after that listener,
    // and "" stops none.
    const Case cases[] = {
        {"", {"-1", "scene", "+1", "+2"}},
        {"-1", {"-1"}},
        {"scene", {"-1", "scene"}},
        {"+1", {"-1", "scene", "+1"}},
    };
    Node* node = addNode(scene, "node");
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        const std::string stopper = c.stopper;
        // Priority 0 here adds a scene-graph listener on node, since a fixed priority of 0 is
        // refused.
        auto add = [&](const std::string& name, int priority) {
            auto* listener = EventListenerCustom::create("walk", [&log, name, stopper](EventCustom* event) {
                log.push_back(name);
                if (name == stopper)
                    event->stopPropagation();
            });
            if (priority == 0)
                dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
            else
                dispatcher->addEventListenerWithFixedPriority(listener, priority);
        };
        add("+2", 2);
        add("scene", 0);
        add("+1", 1);
        add("-1", -1);
        dispatcher->dispatchCustomEvent("walk");
        EXPECT_EQ(log, c.reached) << "stopped by '" << c.stopper << "'";
        // Clears every "walk" listener, so the next case builds its own set.
        dispatcher->removeCustomEventListeners("walk");
    }
}

TEST_F(DispatcherTest, FixedPriorityZeroIsRefused)
{
    std::vector<std::string> log;
    // A fixed priority of 0 is refused, so no touch listener is stored.
    dispatcher->addEventListenerWithFixedPriority(recordingTouchListener(&log, "zero"), 0);
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchOneByOne::LISTENER_ID));
}

TEST_F(DispatcherTest, ListenerOfNodeOffStageStartsPausedUntilResumed)
{
    std::vector<std::string> log;
    Node* offStage = Node::create();
    // Registered while its node is not on stage, so the listener starts paused.
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "off"), offStage);
    scene->addChild(offStage); // entering resumes its listeners
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"off"}));

    // Pausing the node pauses its listeners, and resuming lets them hear touches again.
    offStage->pause();
    EXPECT_TRUE(touchOrder(&log).empty());
    offStage->resume();
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"off"}));
}

TEST_F(DispatcherTest, CameraMasksDecideWhichListenersATouchReaches)
{
    std::vector<std::string> log;
    Camera* second = Camera::create();
    // The scene gets a second camera, flagged USER1, besides its default one.
    second->setCameraFlag(CameraFlag::USER1);
    scene->addChild(second);
    ASSERT_EQ(scene->getCameras().size(), 2u);

    // No camera in the scene sees this node, so its listener is never asked.
    Node* onlyUser2 = addNode(scene, "user2");
    onlyUser2->setCameraMask(static_cast<unsigned short>(CameraFlag::USER2));
    // Both cameras see this node, so its listener is asked once per camera.
    Node* both = addNode(scene, "both");
    both->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                        static_cast<unsigned short>(CameraFlag::USER1));

    std::vector<const Camera*> cameras;
    auto* seeing = EventListenerTouchOneByOne::create();
    seeing->onTouchBegan = [&](Touch*, Event*) {
        cameras.push_back(Camera::getVisitingCamera());
        log.push_back("both");
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(seeing, both);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "user2"), onlyUser2);

    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"both", "both"}));
    // Cameras are walked from the last to the first of the scene's list.
    EXPECT_EQ(cameras, (std::vector<const Camera*>{scene->getCameras()[1], scene->getCameras()[0]}));
    // The visiting camera is cleared once dispatch ends.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // An invisible camera is skipped, leaving one call.
    second->setVisible(false);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"both"}));
}

TEST_F(DispatcherTest, OneByOneClaimsAndSwallowing)
{
    std::vector<std::string> log;
    // top has local z 2 and bottom has 1, so top's listener is asked first.
    Node* top = addNode(scene, "top", 2);
    Node* bottom = addNode(scene, "bottom", 1);

    auto* claimer = EventListenerTouchOneByOne::create();
    // Claims only touch 1, by returning true for that id.
    claimer->onTouchBegan = [&](Touch* t, Event*) {
        log.push_back("claimer began " + std::to_string(t->getId()));
        return t->getId() == 1;
    };
    claimer->onTouchMoved = [&](Touch* t, Event*) { log.push_back("claimer moved " + std::to_string(t->getId())); };
    claimer->onTouchEnded = [&](Touch* t, Event*) { log.push_back("claimer ended " + std::to_string(t->getId())); };
    dispatcher->addEventListenerWithSceneGraphPriority(claimer, top);

    auto* after = EventListenerTouchOneByOne::create();
    after->onTouchBegan = [&](Touch* t, Event*) {
        log.push_back("after began " + std::to_string(t->getId()));
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(after, bottom);

    std::vector<std::vector<int>> allAtOnce;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        std::vector<int> ids;
        for (auto* t : touches)
            ids.push_back(t->getId());
        allAtOnce.push_back(ids);
    };
    dispatcher->addEventListenerWithFixedPriority(all, 1);

    Touch t0, t1;
    t0.setTouchInfo(0, 0, 0);
    t1.setTouchInfo(1, 0, 0);

    // Without swallowing a claimed touch goes on.
    touch(EventTouch::EventCode::BEGAN, {&t0, &t1});
    // Each touch goes through both one-by-one listeners before the next touch starts.
    EXPECT_EQ(log, (std::vector<std::string>{"claimer began 0", "after began 0", "claimer began 1", "after began 1"}));
    EXPECT_EQ(allAtOnce.back(), (std::vector<int>{0, 1}));

    // Moves reach only the claimed touch; ending it ends the claim.
    log.clear();
    // Nobody claimed touch 0, so its move is not delivered. Touch 1's move and end reach the
    // claimer, and the move after the end finds no claim.
    touch(EventTouch::EventCode::MOVED, {&t0, &t1});
    touch(EventTouch::EventCode::ENDED, {&t1});
    touch(EventTouch::EventCode::MOVED, {&t1});
    EXPECT_EQ(log, (std::vector<std::string>{"claimer moved 1", "claimer ended 1"}));

    // With swallowing the claimed touch reaches no later one-by-one listener and
    // is missing from the all-at-once list.
    claimer->setSwallowTouches(true);
    log.clear();
    // The claimer claims and swallows touch 1, so after never hears it and the all-at-once
    // listener gets only touch 0.
    touch(EventTouch::EventCode::BEGAN, {&t0, &t1});
    EXPECT_EQ(log, (std::vector<std::string>{"claimer began 0", "after began 0", "claimer began 1"}));
    EXPECT_EQ(allAtOnce.back(), (std::vector<int>{0}));
}

TEST_F(DispatcherTest, EndingOrCancellingATouchEndsItsClaim)
{
    using Code = EventTouch::EventCode;
    // Each case ends or cancels a claimed touch, with or without a callback, and with or without
    // that callback removing its own listener. stillClaimed is what the claim list holds
    // afterwards.
    struct Case
    {
        const char* what;
        Code code;
        bool callback;
        bool removeInCallback;
        bool stillClaimed;
    };
    const Case cases[] = {
        {"ended", Code::ENDED, true, false, false},
        {"ended without a callback", Code::ENDED, false, false, false},
        {"ended by a callback that removes its listener", Code::ENDED, true, true, true},
        {"cancelled", Code::CANCELLED, true, false, false},
        {"cancelled without a callback", Code::CANCELLED, false, false, false},
        {"cancelled by a callback that removes its listener", Code::CANCELLED, true, true, true},
    };
    Node* node = addNode(scene, "node");
    for (const Case& c : cases)
    {
        int calls = 0;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->retain(); // looked at after its removal
        listener->onTouchBegan = [](Touch*, Event*) { return true; };
        if (c.callback)
        {
            auto over = [&, listener](Touch*, Event*) {
                ++calls;
                if (c.removeInCallback)
                    dispatcher->removeEventListener(listener);
            };
            (c.code == Code::ENDED ? listener->onTouchEnded : listener->onTouchCancelled) = over;
        }
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        Touch finger;
        finger.setTouchInfo(0, 0, 0);
        touch(Code::BEGAN, {&finger});
        // The began callback claims every touch, so one claim exists before the end.
        ASSERT_EQ(listener->getClaimedTouches().size(), 1u) << c.what;

        touch(c.code, {&finger});
        EXPECT_EQ(calls, c.callback ? 1 : 0) << c.what;
        // A listener removed from inside its own end callback keeps its claim. In every other case
        // the end clears the claim, even with no callback set.
        EXPECT_EQ(listener->getClaimedTouches().size(), c.stillClaimed ? 1u : 0u) << c.what;
        // Removed and flushed each round, so the next case's listener is the only one on node.
        dispatcher->removeEventListener(listener);
        frameEnd();
        listener->release();
    }
}

TEST_F(DispatcherTest, TouchMarksAChangeEvenWithoutListeners)
{
    // Sets the Director's state directly: nothing pending and several idle frames counted.
    director->_dirtyDraw = 0;
    director->_idleFrames = 7;
    Touch finger;
    finger.setTouchInfo(0, 0, 0);
    // No listener exists, yet dispatching a touch must mark the frame dirty and reset the idle
    // count.
    touch(EventTouch::EventCode::BEGAN, {&finger});
    EXPECT_GT(director->_dirtyDraw, 0);
    EXPECT_EQ(director->_idleFrames, 0);
}

TEST_F(DispatcherTest, RemovingTheListenersOfATargetAndOfATree)
{
    std::vector<std::string> log;
    Node* parent = addNode(scene, "parent", 1);
    Node* child = addNode(parent, "child", 1);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "parent"), parent);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "child"), child);
    // The child is asked before its parent.
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"child", "parent"}));

    dispatcher->removeEventListenersForTarget(parent);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"child"}));
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "parent"), parent);
    // Passing true extends the removal to the parent's descendants, so the child's listener goes
    // too.
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_TRUE(touchOrder(&log).empty());
    frameEnd();
    // After frame end, no one-by-one touch listener is left at all.
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchOneByOne::LISTENER_ID));
}

TEST_F(DispatcherTest, DestroyedNodeTakesItsListenersAlong)
{
    std::vector<std::string> log;
    Node* node = addNode(scene, "doomed");
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "doomed"), node);
    // Removed from its parent, then freed by clearPool; its listener must not be asked either
    // before or after frame end.
    node->removeFromParent();
    clearPool();
    EXPECT_TRUE(touchOrder(&log).empty());
    frameEnd();
    EXPECT_TRUE(touchOrder(&log).empty());
}

// The Director's reset removes every listener, the frame-end one included; the
// dispatcher must still apply deferred additions and removals afterwards.
TEST_F(DispatcherTest, DeferredWorkStillAppliedAfterRemoveAllEventListeners)
{
    struct Case
    {
        const char* name;
        bool fromInsideADispatch;
    };
    // Runs the same checks after a reset made between frames and after one made from inside a
    // dispatch.
    for (const Case c : {Case{"between frames", false}, Case{"from a callback", true}})
    {
        if (c.fromInsideADispatch)
        {
            dispatcher->addCustomEventListener("reset_now",
                                               [&](EventCustom*) { dispatcher->removeAllEventListeners(); });
            dispatcher->dispatchCustomEvent("reset_now");
            // This frame end follows a reset made inside the dispatch.
            frameEnd();
        }
        else
        {
            dispatcher->removeAllEventListeners();
        }

        int calls = 0;
        int deaths = 0;
        auto* late = CountingListener::create(
            "ping", [&](EventCustom*) { ++calls; }, &deaths);
        // Adding from inside a callback defers the addition, just as before the reset.
        dispatcher->addCustomEventListener(
            "adder", [&](EventCustom*) { dispatcher->addEventListenerWithFixedPriority(late, 1); });
        dispatcher->dispatchCustomEvent("adder");
        clearPool();
        frameEnd();
        dispatcher->dispatchCustomEvent("ping");
        EXPECT_EQ(calls, 1) << c.name << ": a deferred addition must be stored at frame end";

        dispatcher->removeEventListener(late);
        frameEnd();
        EXPECT_EQ(deaths, 1) << c.name << ": a removal must be applied at frame end";
        // Cleans up, so the second round starts with no "adder" listener.
        dispatcher->removeCustomEventListeners("adder");
    }
}

TEST_F(DispatcherTest, DispatcherDestroyedAfterRemovingEverything)
{
    // Counts its own destruction, like CountingListener.
    struct CountedDispatcher : EventDispatcher
    {
        ~CountedDispatcher() override { ++*deaths; }
        int* deaths = nullptr;
    };
    int dispatcherDeaths = 0;
    int listenerDeaths = 0;
    int calls = 0;
    auto* own = new CountedDispatcher();
    own->deaths = &dispatcherDeaths;
    own->setEnabled(true);
    own->addEventListenerWithFixedPriority(CountingListener::create(
                                               "x", [&](EventCustom*) { ++calls; }, &listenerDeaths),
                                           1);
    own->dispatchCustomEvent("x");
    ASSERT_EQ(calls, 1);

    // Removes every listener, then removes the after-draw ones by name as well.
    own->removeAllEventListeners();
    own->removeCustomEventListeners(Director::EVENT_AFTER_DRAW);
    own->dispatchCustomEvent("x");
    // Dispatches the after-draw event with no listener left for it.
    own->dispatchCustomEvent(Director::EVENT_AFTER_DRAW);
    EXPECT_EQ(calls, 1) << "removed listeners are not called";
    own->release(); // must not touch a released frame-end listener
    // After the pool drains, the counts show that the dispatcher and its one listener are both
    // destroyed.
    clearPool();
    EXPECT_EQ(dispatcherDeaths, 1);
    EXPECT_EQ(listenerDeaths, 1) << "the dispatcher let its listener go";
}
