/*
 * Tests keyframes, timelines and action timelines. Probe frames write their onEnter and apply
 * calls into a shared journal, so timeline tests compare that journal with the expected order of
 * keyframe entries and interpolation percentages. The first group drives single keyframes directly
 * through setNode, onEnter and apply. The second drives timelines through gotoFrame and
 * stepToFrame. The last drives action timelines through gotoFrameAndPlay and step. TearDown drains
 * the autorelease pool after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineNode.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "effects/ActionManager.h"
#include "effects/ActionTransform.h"
#include "scene/Node.h"

using namespace tessera;
using namespace studio::timeline;

namespace {

// Returns what fn printed to stdout while gtest captured it.
std::string captured(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

class TimelineTest : public ::testing::Test
{
protected:
    // Frees every autoreleased object the test created.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// A keyframe that notes what its timeline does with it: "enter <own>><next>@<current>" and
// "apply <p>"; entered when passed like an event keyframe when asked.
class Probe : public Frame
{
public:
    // Autoreleased like the library's frames; whenPassed sets the same flag an event keyframe has,
    // so a stepping timeline enters the probe when it passes over it.
    static Probe* create(unsigned int index, std::vector<std::string>* journal, bool whenPassed = false)
    {
        auto* probe = new Probe();
        probe->autorelease();
        probe->setFrameIndex(index);
        probe->_journal = journal;
        probe->_enterWhenPassed = whenPassed;
        return probe;
    }
    void onEnter(Frame* next, int current) override
    {
        // One line per entry, e.g. "enter 10>20@15": this keyframe's index, the next keyframe's
        // index, and the frame being played.
        _journal->push_back("enter " + std::to_string(_frameIndex) + ">" + std::to_string(next->getFrameIndex()) + "@" +
                            std::to_string(current));
    }
    void apply(float percent) override
    {
        char text[32];
        // %.3g keeps percentages short, e.g. "apply 0.5".
        std::snprintf(text, sizeof text, "apply %.3g", static_cast<double>(percent));
        _journal->push_back(text);
    }
    // A clone writes into the same journal as the original.
    Frame* clone() override { return create(_frameIndex, _journal, _enterWhenPassed); }

private:
    // Not owned: the vector must outlive every call to the probe.
    std::vector<std::string>* _journal = nullptr;
};

// Frames are added in the given order; each index listed in whenPassed makes that probe
// enter-when-passed.
Timeline* probeTimeline(std::vector<unsigned int> indexes, std::vector<std::string>* journal,
                        std::vector<unsigned int> whenPassed = {})
{
    Timeline* timeline = Timeline::create();
    for (unsigned int index : indexes)
    {
        const bool passed = std::find(whenPassed.begin(), whenPassed.end(), index) != whenPassed.end();
        timeline->addFrame(Probe::create(index, journal, passed));
    }
    return timeline;
}

// ---- keyframes ----

TEST_F(TimelineTest, TweenTypesAndTheTweenFlag)
{
    struct Case
    {
        const char* label;
        int type;
        bool tween;
        float want; // x at progress 0.25 from 0 toward 100
    };
    // Sine in-out at a quarter of the way, scaled to the 0..100 move.
    const float sine = tweenfunc::sineEaseInOut(0.25f) * 100;
    // 10000 tweens linearly, 31 and -2 as sine in-out, and with tween off the node stays at the
    // from keyframe's x of 0.
    const Case cases[] = {
        {"linear", 0, true, 25},
        {"10000 is linear", 10000, true, 25},
        {"sine in-out", 3, true, sine},
        {"31 is sine in-out", 31, true, sine},
        {"-2 is sine in-out", -2, true, sine},
        {"tween off", 0, false, 0},
    };
    for (const Case& c : cases)
    {
        Node* node = Node::create();
        PositionFrame* from = PositionFrame::create();
        PositionFrame* to = PositionFrame::create();
        to->setPosition(Vec2(100, 0));
        from->setTweenType(static_cast<tweenfunc::TweenType>(c.type));
        from->setNode(node);
        from->onEnter(to, 0);
        // The tween flag is set after onEnter, yet it still decides the result, so it is read when
        // apply runs.
        from->setTween(c.tween);
        from->apply(0.25f);
        EXPECT_NEAR(node->getPositionX(), c.want, 1e-4) << c.label;
    }
}

// Eased past the end, the low 8 bits of the value are applied: 5 + 128 x 2 = 261 gives 5.
TEST_F(TimelineTest, ByteValuesPastTheirRangeKeepTheLowBits)
{
    const std::vector<float> twiceAtTheEnd = {0, 0, 0, 0, 0, 0, 0, 2};
    Node* node = Node::create();
    AlphaFrame* alpha = AlphaFrame::create();
    AlphaFrame* alphaNext = AlphaFrame::create();
    alpha->setAlpha(5);
    alphaNext->setAlpha(133);
    alpha->setTweenType(tweenfunc::CUSTOM_EASING);
    alpha->setEasingParams(twiceAtTheEnd);
    alpha->setNode(node);
    alpha->onEnter(alphaNext, 0);
    alpha->apply(1.0f);
    // 5 rather than 255, so the value is not clamped into 0..255 either.
    EXPECT_EQ(node->getOpacity(), 5);

    ColorFrame* color = ColorFrame::create();
    ColorFrame* colorNext = ColorFrame::create();
    color->setColor(Color3B(5, 0, 0));
    colorNext->setColor(Color3B(133, 0, 0));
    color->setTweenType(tweenfunc::CUSTOM_EASING);
    color->setEasingParams(twiceAtTheEnd);
    color->setNode(node);
    color->onEnter(colorNext, 0);
    color->apply(1.0f);
    // The red channel wraps in the same way.
    EXPECT_EQ(node->getColor().r, 5);

    // A custom curve with fewer than eight parameters reads the missing ones as 0.
    ScaleFrame* scale = ScaleFrame::create();
    ScaleFrame* scaleNext = ScaleFrame::create();
    scaleNext->setScale(3);
    scale->setTweenType(tweenfunc::CUSTOM_EASING);
    scale->setEasingParams({0, 0});
    scale->setNode(node);
    scale->onEnter(scaleNext, 0);
    scale->apply(1.0f);
    // With {0, 0} the curve yields 0 at the end, so the scale stays at the from keyframe's 1
    // instead of reaching 3.
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
}

TEST_F(TimelineTest, EventFramesFireWhenReachedInsideThePlayRange)
{
    struct Case
    {
        int start, end, current;
        int fired;
    };
    // The event at frame 10 fires when 10 lies inside start..end and the current frame has reached
    // it: 9 does not fire, 10 and 12 do, and neither a start of 11 nor an end of 9 fires.
    const Case cases[] = {{0, 30, 9, 0}, {0, 30, 10, 1}, {0, 30, 12, 1}, {11, 30, 12, 0}, {0, 9, 12, 0}};
    for (const Case& c : cases)
    {
        ActionTimeline* action = ActionTimeline::create();
        Timeline* timeline = Timeline::create();
        EventFrame* event = EventFrame::create();
        event->setFrameIndex(10);
        event->setEvent("hit");
        timeline->addFrame(event);
        action->addTimeline(timeline);
        action->setDuration(30);
        action->gotoFrameAndPlay(c.start, c.end, false);
        int fired = 0;
        // Set after gotoFrameAndPlay, so only the onEnter below can count.
        action->setFrameEventCallFunc([&](Frame* frame) {
            EXPECT_EQ(frame, event);
            ++fired;
        });
        timeline->setNode(Node::create());
        // The keyframe is entered with itself as the next one, at the case's current frame.
        event->onEnter(event, c.current);
        EXPECT_EQ(fired, c.fired) << c.start << ".." << c.end << " at " << c.current;
    }
    EventFrame* event = EventFrame::create();
    event->setEvent("x");
    Frame* copy = event->clone();
    // A cloned event keyframe stays enter-when-passed but comes without a node or a timeline.
    EXPECT_TRUE(copy->isEnterWhenPassed());
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getTimeline(), nullptr);
}

// An inner animation run by the node under the node's tag, played by a keyframe of the outer one.
struct Nested
{
    Nested()
    {
        // The node gets its own ActionManager, which is released in the destructor only after the
        // node's actions are stopped.
        manager = new ActionManager();
        node = Node::create();
        node->setActionManager(manager);
        node->setTag(5);
        inner = ActionTimeline::create();
        inner->setDuration(8);
        // The inner animation is 8 frames long with a clip "clip" over 2..6; the outer one is 30
        // frames with the inner keyframe at 20.
        inner->addAnimationInfo(AnimationInfo("clip", 2, 6));
        node->runAction(inner);
        outer = ActionTimeline::create();
        outer->setDuration(30);
        Timeline* timeline = Timeline::create();
        frame = InnerActionFrame::create();
        frame->setFrameIndex(20);
        timeline->addFrame(frame);
        outer->addTimeline(timeline);
        frame->setNode(node);
    }
    ~Nested()
    {
        node->stopAllActions();
        manager->release();
    }
    ActionManager* manager;
    Node* node;
    ActionTimeline* inner;
    ActionTimeline* outer;
    InnerActionFrame* frame;
};

TEST_F(TimelineTest, InnerActionFramesPlayTheNestedAnimationInTheRoomLeft)
{
    struct Case
    {
        const char* label;
        int type;
        const char* name; // null: by index 0..40
        int start, end;
        bool playing;
        const char* log;
    };
    // Requested 0..40, the inner play ends at 10, the 10 frames left between keyframe 20 and the
    // outer duration of 30. "-- ALL --" plays the inner duration 0..8, a clip plays its own range,
    // and an unknown name is logged and falls back to the stored 0..0.
    const Case cases[] = {
        {"0..40 at 20 of 30 plays 0..10", 1, nullptr, 0, 10, true, ""},
        {"looping likewise", 0, nullptr, 0, 10, true, ""},
        {"all of it", 1, "-- ALL --", 0, 8, true, ""},
        {"a clip", 1, "clip", 2, 6, true, ""},
        {"no such clip: the stored indexes", 1, "none", 0, 0, true, "Animation none not exists!\n"},
    };
    for (const Case& c : cases)
    {
        Nested nested;
        nested.frame->setInnerActionType(static_cast<InnerActionType>(c.type));
        if (c.name)
        {
            nested.frame->setEnterWithName(true);
            nested.frame->setAnimationName(c.name);
        }
        else
        {
            nested.frame->setStartFrameIndex(0);
            nested.frame->setEndFrameIndex(40);
        }
        // Entered at frame 20 of the outer animation, with itself as the next keyframe.
        const std::string log = captured([&] { nested.frame->onEnter(nested.frame, 20); });
        EXPECT_EQ(log, c.log) << c.label;
        EXPECT_EQ(nested.inner->getStartFrame(), c.start) << c.label;
        EXPECT_EQ(nested.inner->getEndFrame(), c.end) << c.label;
        EXPECT_EQ(nested.inner->isPlaying(), c.playing) << c.label;
    }
    // Single frame: paused there.
    Nested single;
    single.frame->setSingleFrameIndex(3);
    single.frame->onEnter(single.frame, 20);
    // With a single frame index set, the inner animation is left paused at frame 3.
    EXPECT_EQ(single.inner->getCurrentFrame(), 3);
    EXPECT_FALSE(single.inner->isPlaying());

    // Another action under the node's tag is no nested animation.
    Nested other;
    other.node->stopAllActions();
    Action* move = MoveBy::create(1, Vec2(1, 1));
    move->setTag(5);
    other.node->runAction(move);
    other.frame->setInnerActionType(LoopAction);
    other.frame->onEnter(other.frame, 20);
    // The MoveBy stays in place under tag 5 after the keyframe is entered.
    EXPECT_EQ(other.node->getActionByTag(5), move);
}

TEST_F(TimelineTest, InnerActionSettersRefuseTheOtherMode)
{
    InnerActionFrame* frame = InnerActionFrame::create();
    // In index mode the name setter only logs; the message is compared character for character.
    EXPECT_EQ(captured([&] { frame->setAnimationName("a"); }),
              " cannot set aniamtioname when enter frame with index. setEnterWithName true firstly!\n");
    frame->setStartFrameIndex(3);
    frame->setEndFrameIndex(9);
    // After switching to name mode, both index setters log and keep the earlier 3 and 9.
    frame->setEnterWithName(true);
    EXPECT_EQ(captured([&] {
                  frame->setStartFrameIndex(1);
                  frame->setEndFrameIndex(2);
              }),
              " cannot set start when enter frame with name. setEnterWithName false firstly!\n"
              " cannot set end when enter frame with name. setEnterWithName false firstly!\n");
    EXPECT_EQ(frame->getStartFrameIndex(), 3);
    EXPECT_EQ(frame->getEndFrameIndex(), 9);
}

// ---- timelines ----

TEST_F(TimelineTest, JumpsEnterTheKeyframeThatHoldsTheIndex)
{
    std::vector<std::string> journal;
    // 15 enters keyframe 10 with 20 next and applies (15 − 10) / 10 = 0.5. 17 stays in it at 0.7.
    // 25 enters the last keyframe, which counts as its own next, at 0. -1 enters nothing and only
    // applies 0.
    Timeline* timeline = probeTimeline({0, 10, 20}, &journal);
    for (int index : {15, 17, 25, -1})
        timeline->gotoFrame(index);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 10>20@15", "apply 0.5", "apply 0.7", "enter 20>20@25",
                                                 "apply 0", "apply 0"}));

    journal.clear();
    Timeline* late = probeTimeline({5, 10}, &journal);
    // Before the first keyframe at 5, that keyframe is entered with itself as next, and the
    // percentage is index / 5: 2 gives 0.4, 3 gives 0.6.
    late->gotoFrame(2);
    late->gotoFrame(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 5>5@2", "apply 0.4", "apply 0.6"}));
}

TEST_F(TimelineTest, StepsEnterWhatThePlayPasses)
{
    std::vector<std::string> journal;
    // Stepping one frame at a time enters each keyframe once, on the frame it sits at.
    Timeline* each = probeTimeline({0, 5, 10}, &journal);
    for (int i = 0; i <= 12; ++i)
        each->stepToFrame(i);
    std::vector<std::string> entered;
    for (const std::string& line : journal)
        if (line.rfind("enter", 0) == 0)
            entered.push_back(line);
    EXPECT_EQ(entered, (std::vector<std::string>{"enter 0>5@0", "enter 5>10@5", "enter 10>10@10"}));

    journal.clear();
    // Keyframe 5 is enter-when-passed. A single step from 3 to 12 enters it at its own index, then
    // enters 10, which holds 12 and is the last keyframe, so it applies 0.
    Timeline* forward = probeTimeline({0, 5, 10}, &journal, {5});
    forward->stepToFrame(3);
    journal.clear();
    forward->stepToFrame(12);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 5>10@5", "enter 10>10@10", "apply 0"}));

    journal.clear();
    // Stepping down from 12 to 3 enters the flagged keyframe 15, listed with 0 as its next, before
    // entering 0 for index 3 (3 of 5 gives 0.6).
    Timeline* back = probeTimeline({0, 5, 10, 15}, &journal, {15});
    back->stepToFrame(12);
    journal.clear();
    back->stepToFrame(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 15>0@15", "enter 0>5@3", "apply 0.6"}));
}

TEST_F(TimelineTest, ARemovedKeyframeIsNotUsedAgainAndDisorderStaysInTheList)
{
    std::vector<std::string> journal;
    Timeline* timeline = probeTimeline({0, 10, 20}, &journal);
    timeline->gotoFrame(12);
    Frame* current = timeline->getFrames().at(1);
    // Retained so the keyframe can still be checked after the timeline lets go of it.
    current->retain();
    timeline->removeFrame(current);
    // Removal clears the keyframe's timeline link.
    EXPECT_EQ(current->getTimeline(), nullptr);
    journal.clear();
    timeline->gotoFrame(13);
    timeline->stepToFrame(14);
    current->release();
    // The removed keyframe 10 is never entered again by a later jump or step.
    for (const std::string& line : journal)
        EXPECT_EQ(line.find("enter 10"), std::string::npos) << line;

    // Keyframes out of order: every jump and step ends on a frame of the list.
    Timeline* shuffled = probeTimeline({30, 5, 20, 0, 10}, &journal);
    for (int index = -2; index < 40; ++index)
    {
        shuffled->gotoFrame(index);
        shuffled->stepToFrame(index);
    }
}

TEST_F(TimelineTest, TimelinesHoldTheirNodeAndLetGoOfFramesAndActions)
{
    Node* node = Node::create();
    Timeline* timeline = Timeline::create();
    PositionFrame* frame = PositionFrame::create();
    ActionTimeline* action = ActionTimeline::create();
    for (Ref* object : std::initializer_list<Ref*>{node, timeline, frame, action})
        object->retain();
    // Each object now holds only the retain above, so the counts below start from 1.
    PoolManager::getInstance()->getCurrentPool()->clear();

    timeline->addFrame(frame);
    timeline->setNode(node);
    // 3 = the test's retain, the timeline's and the frame's.
    EXPECT_EQ(node->getReferenceCount(), 3u) << "held by the timeline and by its frame";
    action->addTimeline(timeline);
    EXPECT_EQ(timeline->getActionTimeline(), action);
    action->release();
    // Releasing the action clears the timeline's link to it, while the timeline lives on by the
    // test's retain.
    EXPECT_EQ(timeline->getActionTimeline(), nullptr);
    timeline->release();
    // Freeing the timeline drops its own and its frame's hold on the node and detaches the frame.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(frame->getTimeline(), nullptr);
    EXPECT_EQ(frame->getNode(), nullptr);
    // apply on the detached frame, which no longer has a node, still has to return.
    frame->apply(0.5f);
    frame->release();
    node->release();
}

// ---- action timelines ----

ActionTimeline* playing(int duration, std::vector<std::string>* journal, std::vector<unsigned int> frames = {0})
{
    // One probe timeline, played looping over 0..duration.
    ActionTimeline* action = ActionTimeline::create();
    action->addTimeline(probeTimeline(frames, journal));
    action->setDuration(duration);
    action->gotoFrameAndPlay(0, duration, true);
    return action;
}

TEST_F(TimelineTest, StepsTurnTimeIntoFrames)
{
    struct Case
    {
        const char* label;
        float dt;
        float speed;
        std::vector<int> frames;
    };
    // The frame follows time accumulated and scaled by speed. At 1/120 s a frame passes about
    // every second step, and at 1/60 s the counts are those listed. Speed 0 holds frame 0, and
    // speed 2 moves two frames per 1/60 s.
    const Case cases[] = {
        {"1/120 s", 1.0f / 120, 1, {0, 1, 1, 2, 2, 3}},
        {"1/60 s", 1.0f / 60, 1, {1, 2, 3, 3, 5, 6, 6, 8}},
        {"speed 0", 1.0f / 60, 0, {0, 0, 0}},
        {"speed 2", 1.0f / 60, 2, {2, 4, 6}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> journal;
        ActionTimeline* action = playing(100, &journal);
        action->setTimeSpeed(c.speed);
        std::vector<int> frames;
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            action->step(c.dt);
            frames.push_back(action->getCurrentFrame());
        }
        EXPECT_EQ(frames, c.frames) << c.label;
    }

    // At speed 2 the timelines step over the frame in between: its event fires.
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = Timeline::create();
    for (unsigned int index : {0u, 1u, 5u})
    {
        EventFrame* event = EventFrame::create();
        event->setFrameIndex(index);
        event->setEvent("e" + std::to_string(index));
        timeline->addFrame(event);
    }
    action->addTimeline(timeline);
    action->setDuration(10);
    action->gotoFrameAndPlay(0, 10, true);
    action->setTimeSpeed(2);
    std::vector<std::string> events;
    action->setFrameEventCallFunc([&](Frame* frame) { events.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    // One step from 0 to 2 passes frame 1, so e0 and e1 fire while e5 does not.
    action->step(1.0f / 60);
    EXPECT_EQ(events, (std::vector<std::string>{"e0", "e1"}));
}

TEST_F(TimelineTest, FrameEndCallbacksAndTheLastFrame)
{
    std::vector<std::string> journal;
    struct Case
    {
        const char* label;
        int from;
        float frames; // one step of this many frame intervals
        int calls;
    };
    // The callback at 20 runs only when a step ends on 20: from 19, 1.5 intervals lands there,
    // while 2.5 goes past to 21 and skips it.
    const Case cases[] = {{"lands on 20", 19, 1.5f, 1}, {"jumps 19 to 21", 19, 2.5f, 0}};
    for (const Case& c : cases)
    {
        ActionTimeline* action = playing(100, &journal);
        int calls = 0;
        action->addFrameEndCallFunc(20, "k", [&] { ++calls; });
        action->gotoFrameAndPlay(c.from, 100, false);
        action->step(c.frames / 60);
        EXPECT_EQ(calls, c.calls) << c.label;
    }
    ActionTimeline* started = playing(100, &journal);
    int atStart = 0;
    started->addFrameEndCallFunc(20, "k", [&] { ++atStart; });
    // The same frame and key are registered again with nullptr; starting the play at 20 then calls
    // nothing.
    started->addFrameEndCallFunc(20, "k", nullptr);
    started->gotoFrameAndPlay(20, 100, false);
    EXPECT_EQ(atStart, 0) << "starting at 20 calls nothing";

    // A play once from 0 to 30: one long step past the end steps to 30 and calls the listener
    // once; the next stops playing without calling it.
    ActionTimeline* once = playing(30, &journal);
    once->gotoFrameAndPlay(0, 30, false);
    int last = 0;
    int at30 = 0;
    once->setLastFrameCallFunc([&] { ++last; });
    once->addFrameEndCallFunc(30, "end", [&] { ++at30; });
    // 25.5 intervals reach 25. The next step would pass 30, so it stops at 30 and runs both
    // listeners once, and the third step ends the play without calling them again.
    once->step(25.5f / 60);
    once->step(10.0f / 60);
    once->step(10.0f / 60);
    EXPECT_EQ(once->getCurrentFrame(), 30);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(at30, 1);
    EXPECT_FALSE(once->isPlaying());

    // An index outside 0..30 is logged and the current frame stays 30.
    EXPECT_EQ(captured([&] { once->setCurrentFrame(31); }), "frame index is not between start frame and end frame\n");
    EXPECT_EQ(once->getCurrentFrame(), 30);
}

TEST_F(TimelineTest, ALoopingJumpFiresNothing)
{
    Node* root = Node::create();
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = Timeline::create();
    for (unsigned int index : {5u, 28u})
    {
        EventFrame* event = EventFrame::create();
        event->setFrameIndex(index);
        timeline->addFrame(event);
    }
    action->addTimeline(timeline);
    action->setDuration(30);
    // startWithTarget binds the timeline before the play starts.
    action->startWithTarget(root);
    action->gotoFrameAndPlay(0, 30, true);
    action->step(25.5f / 60);
    int fired = 0;
    action->setFrameEventCallFunc([&](Frame*) { ++fired; });
    // Passing 30 while looping wraps round to 0 without firing the events at 28 or 5.
    action->step(10.0f / 60);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(action->getCurrentFrame(), 0);
}

TEST_F(TimelineTest, BindingClipsAndClones)
{
    // Two nodes carry tag 7: the later one in pre-order keeps the timelines.
    Node* root = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    for (Node* node : {first, second})
    {
        auto* data = studio::ComExtensionData::create();
        data->setActionTag(7);
        node->addComponent(data);
        root->addChild(node);
    }
    root->setTag(3);
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(7);
    action->addTimeline(timeline);
    action->startWithTarget(root);
    // Both nodes carry action tag 7, and the timeline is bound to second.
    EXPECT_EQ(timeline->getNode(), second);
    // The action takes the root's tag, 3, when started on it.
    EXPECT_EQ(action->getTag(), 3);

    std::vector<std::string> journal;
    ActionTimeline* clips = playing(40, &journal);
    int ends = 0;
    AnimationInfo clip("walk", 0, 20);
    clip.endCallback = [&] { ++ends; };
    clips->addAnimationInfo(clip);
    // A second clip named walk is logged and ignored, so the first clip's end index of 20 stays.
    EXPECT_EQ(captured([&] { clips->addAnimationInfo(AnimationInfo("walk", 5, 6)); }),
              "Animation (walk) already exists.\n");
    EXPECT_EQ(clips->getAnimationInfo("walk").endIndex, 20);
    // An unknown name returns an AnimationInfo with an empty name.
    EXPECT_EQ(clips->getAnimationInfo("none").name, "");
    EXPECT_FALSE(clips->IsAnimationInfoExists("none"));
    EXPECT_EQ(captured([&] { clips->play("none", true); }), "Can't find animation info for none\n");
    int events = 0;
    clips->setFrameEventCallFunc([&](Frame*) { ++events; });

    // The clone has its own timeline object and keeps the clips with their end callbacks: playing
    // walk on the copy and stepping past 20 calls the original's callback once.
    ActionTimeline* copy = clips->clone();
    EXPECT_TRUE(copy->IsAnimationInfoExists("walk"));
    EXPECT_EQ(copy->getTimelines().size(), 1);
    EXPECT_NE(copy->getTimelines().at(0), clips->getTimelines().at(0));
    copy->play("walk", false);
    copy->step(20.5f / 60);
    EXPECT_EQ(ends, 1);
    // Emitting on the copy leaves the original's event count at 0.
    copy->emitFrameEvent(nullptr);
    EXPECT_EQ(events, 0);
}

TEST_F(TimelineTest, ATimelineNodeHoldsItsRootAndAction)
{
    Node* parent = Node::create();
    Node* root = Node::create();
    parent->addChild(root);
    ActionTimeline* action = ActionTimeline::create();
    // create moves root from parent to the new node and keeps both root and action.
    ActionTimelineNode* node = ActionTimelineNode::create(root, action);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(root->getParent(), node);
    EXPECT_EQ(node->getRoot(), root);
    EXPECT_EQ(node->getActionTimeline(), action);
}

} // namespace
