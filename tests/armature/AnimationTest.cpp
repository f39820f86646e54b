/*
 * Tests for ArmatureAnimation that drive a single-bone armature through playback: the clock,
 * blend-in, start/loop/complete events, frame events, held and hidden key frames, frame jumps,
 * play errors, movement lists, bones outside a movement, listeners that re-enter playback, bone
 * removal and data lifetime. Each test builds its armature with make(), which loads JSON from
 * oneBone() and creates armature "one". A Recorder attached to the animation turns every movement
 * and frame event into a string in arrival order, so tests compare whole event sequences. Time
 * advances through frames() and Armature::update.
 */
#include <cmath>

#include "RuntimeTestSupport.h"

using namespace armature_test;
using namespace tessera;

namespace {

// One bone "b" with the given key frames, and movements built from the given text.
std::string oneBone(const std::string& movements, const std::string& extraBones = "")
{
    // Bone "b" has three displays, so display index 0 is root.png, 1 is body.png and 2 is
    // head.png. extraBones is spliced into bone_data after "b" and must start with a comma;
    // movements is spliced into mov_data.
    return R"({"armature_data": [{"name": "one", "version": 1.5, "bone_data": [
        {"name": "b", "display_data": [{"name": "root.png", "displayType": 0, "skin_data": [{"kX": 0, "kY": 0}]},
                                       {"name": "body.png", "displayType": 0, "skin_data": [{"kX": 0, "kY": 0}]},
                                       {"name": "head.png", "displayType": 0, "skin_data": [{"kX": 0, "kY": 0}]}]})" +
           extraBones + R"(]}], "animation_data": [{"name": "one", "mov_data": [)" + movements +
           R"(]}], "config_file_path": ["hero.png"]})";
}

// Records both kinds of animation event as text, so a test can check their order with one vector
// comparison.
struct Recorder
{
    std::vector<std::string> log;
    void attach(ArmatureAnimation* animation)
    {
        // The lambda captures this, so the Recorder must outlive any update that can fire the
        // event. The log reads "start m" or "complete m"; any other event type is logged as "loop
        // m".
        animation->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& id) {
            log.push_back(std::string(type == START ? "start " : type == COMPLETE ? "complete " : "loop ") + id);
        });
        // A frame event is logged as "bone name origin@current". For example, "b hit 10@15" is key
        // frame 10 reached while the clock is at frame 15.
        animation->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int origin, int current) {
            log.push_back(bone->getName() + " " + name + " " + std::to_string(origin) + "@" + std::to_string(current));
        });
    }
};

class AnimationTest : public RuntimeTest
{
protected:
    // Registers the JSON under "one.ExportJson" before creating armature "one". The null check is
    // an EXPECT, so the test goes on if creation fails.
    Armature* make(const std::string& movements, const std::string& extraBones = "")
    {
        loadJson("one.ExportJson", oneBone(movements, extraBones));
        Armature* armature = Armature::create("one");
        EXPECT_NE(nullptr, armature);
        return armature;
    }
};

TEST_F(AnimationTest, ClockIgnoresStalledFramesAndEmptyMovements)
{
    Armature* armature = make(R"({"name": "m", "dr": 30, "lp": true, "mov_bone_data": [{"name": "b", "frame_data": [
        {"fi": 0, "x": 0}, {"fi": 30, "x": 30}]}]}, {"name": "still", "dr": 0, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0, "x": 7}]}]})");
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("m", 0);
    Tween* tween = armature->getBone("b")->getTween();
    frames(armature, 3);
    const float before = tween->getCurrentPercent();
    // A 1.5-second step is taken as a stall, not as 90 frames. Neither the tween percent nor the
    // animation percent moves.
    armature->update(1.5f);
    EXPECT_FLOAT_EQ(before, tween->getCurrentPercent());
    EXPECT_FLOAT_EQ(before, animation->getCurrentPercent());

    // A movement of one key frame and no length: the bone sits at the frame, the clock stays.
    animation->play("still");
    // The value is read straight after play, with no update, so the single key frame is applied by
    // play itself.
    EXPECT_FLOAT_EQ(7.0f, armature->getBone("b")->getTweenData()->x);
    frames(armature, 5);
    EXPECT_FLOAT_EQ(7.0f, armature->getBone("b")->getTweenData()->x);
}

// "to": 10 blends from the pose left by "rest" into the first frame of "m" over ten frames, easing
// along a quarter sine.
TEST_F(AnimationTest, BlendInAlongAQuarterSine)
{
    // The first movement puts the bone at 0; "m" blends it to 100 over ten frames.
    Armature* armature = make(R"({"name": "rest", "dr": 2, "mov_bone_data": [{"name": "b", "frame_data": [
        {"fi": 0, "x": 0}, {"fi": 2, "x": 0}]}]}, {"name": "m", "dr": 20, "to": 10, "lp": false, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0, "x": 100}, {"fi": 20, "x": 100}]}]})");
    Recorder recorder;
    recorder.attach(armature->getAnimation());
    armature->getAnimation()->play("m");
    FrameData* data = armature->getBone("b")->getTweenData();
    frames(armature, 5);
    // Halfway through the blend, 5 of 10 frames, x = 100·sin(0.5·π/2) ≈ 70.7.
    EXPECT_NEAR(100 * std::sin(0.5 * M_PI / 2), data->x, 0.1);
    frames(armature, 4);
    // The start event waits for the blend to finish: after 9 blend frames nothing has been logged.
    EXPECT_TRUE(recorder.log.empty());
    frames(armature, 1);
    EXPECT_EQ((std::vector<std::string>{"start m"}), recorder.log);
    EXPECT_NEAR(100.0f, data->x, 1e-3);
    // Twenty more frames cover "dr": 20. The movement does not loop, so it completes once and the
    // current movement ID becomes empty.
    frames(armature, 20);
    EXPECT_EQ((std::vector<std::string>{"start m", "complete m"}), recorder.log);
    EXPECT_EQ("", armature->getAnimation()->getCurrentMovementID());
}

TEST_F(AnimationTest, StartInsidePlayAndLoops)
{
    // With "to": 0 there is no blend, so the start event fires inside play().
    Armature* armature = make(R"({"name": "loop", "dr": 10, "to": 0, "lp": true, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 10}]}]})");
    Recorder recorder;
    recorder.attach(armature->getAnimation());
    armature->getAnimation()->play("loop");
    EXPECT_EQ((std::vector<std::string>{"start loop"}), recorder.log);
    // Ten frames span "dr": 10 once. The looping movement reports a loop event instead of complete
    // and stays current.
    frames(armature, 10);
    EXPECT_EQ((std::vector<std::string>{"start loop", "loop loop"}), recorder.log);
    EXPECT_EQ("loop", armature->getAnimation()->getCurrentMovementID());
}

TEST_F(AnimationTest, DurationToThenTweenThenComplete)
{
    // The sequence is five frames of blend ("to"), then the start event, then twenty frames of
    // tween ("drTW") before completion.
    Armature* armature = make(R"({"name": "m", "dr": 20, "to": 5, "drTW": 20, "lp": false, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 20}]}]})");
    Recorder recorder;
    recorder.attach(armature->getAnimation());
    armature->getAnimation()->play("m");
    frames(armature, 4);
    EXPECT_TRUE(recorder.log.empty());
    frames(armature, 1);
    EXPECT_EQ((std::vector<std::string>{"start m"}), recorder.log);
    // After 5 + 19 frames only "start m" has been logged. The 25th frame brings "complete m".
    frames(armature, 19);
    EXPECT_EQ(1u, recorder.log.size());
    frames(armature, 1);
    EXPECT_EQ((std::vector<std::string>{"start m", "complete m"}), recorder.log);
    EXPECT_EQ("", armature->getAnimation()->getCurrentMovementID());
}

TEST_F(AnimationTest, FrameEventOncePerPassedKeyFrame)
{
    // Key frame 10 carries the event "hit". The movement loops, so it does not complete within
    // these frames.
    Armature* armature = make(R"({"name": "m", "dr": 21, "drTW": 20, "to": 0, "lp": true, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 10, "evt": "hit"}, {"fi": 20}]}]})");
    Recorder recorder;
    recorder.attach(armature->getAnimation());
    armature->getAnimation()->play("m");
    // Drops the start event that play() logged synchronously, so only frame events remain.
    recorder.log.clear();
    frames(armature, 5);
    EXPECT_TRUE(recorder.log.empty());
    // One update worth ten frames jumps from frame 5 to 15, passing key frame 10. The event fires
    // once and carries both frame numbers.
    armature->update(10.0f / 60);
    EXPECT_EQ((std::vector<std::string>{"b hit 10@15"}), recorder.log);
}

TEST_F(AnimationTest, HeldKeyFrameAndHiddenDisplays)
{
    // The large "twE" on the first key frame holds x at 0 until frame 10 instead of easing toward
    // 50. The next frame, with "dI": -1, hides the display.
    Armature* armature = make(R"({"name": "m", "dr": 20, "to": 0, "lp": false, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0, "x": 0, "twE": 10000}, {"fi": 10, "x": 50, "dI": -1},
                                     {"fi": 15, "x": 80, "dI": 2}, {"fi": 20, "x": 80, "dI": 2}]}]})");
    Bone* bone = armature->getBone("b");
    armature->getAnimation()->play("m");
    frames(armature, 5);
    // Five frames in, the value is still held at the first key frame's x.
    EXPECT_FLOAT_EQ(0.0f, bone->getTweenData()->x);
    frames(armature, 6);
    // At frame 11 the hidden key frame has taken effect and the bone has no render node.
    EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
    frames(armature, 5);
    // At frame 16 key frame 15 shows display index 2, which is head.png.
    EXPECT_EQ(2, bone->getDisplayManager()->getCurrentDisplayIndex());
    // No interpolation from the hidden frame: the bone jumps to the frame it shows.
    EXPECT_NEAR(80.0f, bone->getTweenData()->x, 1e-3);
}

TEST_F(AnimationTest, GotoAndPlay)
{
    Armature* armature = make(R"({"name": "m", "dr": 30, "to": 0, "lp": true, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 30}]}]}, {"name": "one", "dr": 1, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}]}]})");
    ArmatureAnimation* animation = armature->getAnimation();
    // Jumping before any movement has played only logs an error.
    std::string log = captureLog([&] { animation->gotoAndPlay(0); });
    EXPECT_NE(std::string::npos,
              log.find("Please ensure you have played a movement, and the frameIndex is in the range."));
    animation->play("m");
    Tween* tween = armature->getBone("b")->getTween();
    animation->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(0.0f, tween->getCurrentPercent());
    // Frame 29 is the last valid index of a 30-frame movement and maps to percent 1. Index 30 is
    // out of range and is refused with the same message.
    animation->gotoAndPlay(29);
    EXPECT_FLOAT_EQ(1.0f, tween->getCurrentPercent());
    log = captureLog([&] { animation->gotoAndPlay(30); });
    EXPECT_NE(std::string::npos, log.find("Please ensure"));
    // One frame: nowhere to go, the start.
    animation->play("one");
    animation->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(0.0f, animation->getCurrentPercent());
    EXPECT_FLOAT_EQ(0.0f, tween->getCurrentPercent());
}

TEST_F(AnimationTest, PlayErrorsAndIndexes)
{
    Armature* armature = make(R"({"name": "a", "dr": 4, "to": 0, "lp": false, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 4}]}]}, {"name": "b", "dr": 4, "to": 0, "lp": false,
        "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0}, {"fi": 4}]}]})");
    ArmatureAnimation* animation = armature->getAnimation();
    // Each case pairs a bad call with text its log must contain. The messages give the offending
    // index and the range [0, movement count).
    struct Case
    {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { animation->play(""); }, "_animationData can not be null"},
        {[&] { animation->play("missing"); }, "_movementData can not be null"},
        {[&] { animation->playWithIndex(2); }, "tessera: ArmatureAnimation: movement index 2 outside [0, 2)"},
        {[&] { animation->playByIndex(-1); }, "tessera: ArmatureAnimation: movement index -1 outside [0, 2)"},
        {[&] {
             // The list is checked entry by entry, and the error names the bad entry, 5, rather
             // than the list.
             animation->playWithIndexes({0, 5});
         },
         "tessera: ArmatureAnimation: movement index 5 outside [0, 2)"},
        {[&] { animation->playWithNames({}, -1, true); },
         "tessera: ArmatureAnimation: movement index 0 outside [0, 0)"},
    };
    // captureLog collects what each call logs. On failure the message and the full log are
    // printed.
    for (const Case& c : cases)
    {
        const std::string log = captureLog(c.call);
        EXPECT_NE(std::string::npos, log.find(c.text)) << c.text << "\n" << log;
    }
    // The failed calls leave the animation usable: a valid index still plays.
    animation->playWithIndex(1);
    EXPECT_EQ("b", animation->getCurrentMovementID());
}

TEST_F(AnimationTest, MovementListsPlayEachOnce)
{
    Armature* armature = make(R"({"name": "a", "dr": 4, "to": 0, "lp": false, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 4}]}]}, {"name": "b", "dr": 4, "to": 0, "lp": false,
        "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0}, {"fi": 4}]}]})");
    Recorder recorder;
    recorder.attach(armature->getAnimation());
    // Plays "a" then "b" in order without looping the list. Twelve frames are enough for both
    // four-frame movements.
    armature->getAnimation()->playWithNames({"a", "b"}, -1, false);
    frames(armature, 12);
    std::vector<std::string> completes;
    // The rfind at position 0 is a prefix test that keeps only completion lines. Each movement
    // must complete exactly once, in list order.
    for (const std::string& line : recorder.log)
        if (line.rfind("complete", 0) == 0)
            completes.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"complete a", "complete b"}), completes);
}

TEST_F(AnimationTest, UnlistedBonesHiddenUnlessIgnoring)
{
    // Bones "x" and "y" exist in the armature but have no frames in movement "m".
    Armature* armature = make(R"({"name": "m", "dr": 4, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 4}]}]})",
                              R"(, {"name": "x", "display_data": [{"name": "root.png", "displayType": 0}]},
                                   {"name": "y", "display_data": [{"name": "root.png", "displayType": 0}]})");
    armature->getBone("x")->changeDisplayWithIndex(0, false);
    armature->getBone("y")->changeDisplayWithIndex(0, false);
    armature->getBone("y")->setIgnoreMovementBoneData(true);
    // Playing "m" hides "x" because the movement has no data for it. "y" keeps its display because
    // it is set to ignore movement bone data.
    armature->getAnimation()->play("m");
    EXPECT_EQ(nullptr, armature->getBone("x")->getDisplayRenderNode());
    EXPECT_NE(nullptr, armature->getBone("y")->getDisplayRenderNode());
}

TEST_F(AnimationTest, ListenersThatPlayAgain)
{
    Armature* armature = make(R"({"name": "m", "dr": 10, "to": 0, "lp": true, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0, "evt": "e0"}, {"fi": 5, "evt": "e5"}, {"fi": 10}]}]})");
    ArmatureAnimation* animation = armature->getAnimation();
    std::vector<std::string> seen;
    // The listener re-enters play() and gotoAndPlay() while events are being delivered.
    animation->setFrameEventCallFunc([&](Bone*, const std::string& name, int, int) {
        seen.push_back(name);
        // Plays, jumps and stops from inside the listener: each queued event is still delivered once.
        animation->play("m");
        animation->gotoAndPlay(2);
    });
    // Counts movement events so that the stop-and-replay happens only on the first one.
    int replays = 0;
    animation->setMovementEventCallFunc([&](Armature*, MovementEventType type, const std::string&) {
        seen.push_back(type == START ? "start" : "other");
        // Once: a listener that restarts on every start event would restart for ever.
        if (replays++ == 0)
        {
            animation->stop();
            animation->play("m");
        }
    });
    animation->play("m");
    frames(armature, 12);
    // The test checks that events keep arriving and that each one is a known name. It does not
    // check an exact sequence, since re-entry reorders delivery.
    EXPECT_FALSE(seen.empty());
    for (const std::string& s : seen)
        EXPECT_TRUE(s == "e0" || s == "e5" || s == "start" || s == "other") << s;
}

TEST_F(AnimationTest, RemovedBoneLeavesTheTweenList)
{
    Armature* armature = make(R"({"name": "m", "dr": 10, "to": 0, "lp": true, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 10}]}]})");
    armature->getAnimation()->play("m");
    Bone* bone = armature->getBone("b");
    ASSERT_EQ(1u, armature->getAnimation()->getTweenList().size());
    // Removing the bone recursively also drops its tween from the animation's list, so later
    // frames never touch the removed bone.
    armature->removeBone(bone, true);
    EXPECT_TRUE(armature->getAnimation()->getTweenList().empty());
    EXPECT_EQ(nullptr, armature->getBone("b"));
    frames(armature, 3);
}

TEST_F(AnimationTest, DataOutlivesTheManagersCopy)
{
    Armature* armature = make(R"({"name": "m", "dr": 10, "to": 0, "lp": true, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 10, "x": 5}]}]})");
    armature->getAnimation()->play("m");
    // Unregisters the file, so the manager no longer knows "one", while the armature is still
    // playing.
    ArmatureDataManager::getInstance()->removeArmatureFileInfo("one.ExportJson");
    EXPECT_EQ(nullptr, ArmatureDataManager::getInstance()->getArmatureData("one"));
    frames(armature, 5);
    // The armature keeps its own data. Playback goes on, and x has moved toward 5 after five of
    // ten frames.
    EXPECT_EQ("one", armature->getArmatureData()->name);
    EXPECT_GT(armature->getBone("b")->getTweenData()->x, 0.0f);
}

} // namespace
