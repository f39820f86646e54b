// The animation state: tracks, queues and delays, mixing, notices and their order, memory use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SkeletonBuilder.h"

namespace {

// Indexes the array by the event type's numeric value, so the six names must keep the order of the
// spEventType values from start to event.
const char* kindName(spEventType type)
{
    static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    return names[type];
}

// Notices as "kind animation" (events as "event name"), and an optional hook run on each notice.
struct Recorder
{
    std::vector<std::string> log;
    // Runs after the notice's line is appended, so a hook sees its own notice as log.back(), and
    // after a takeLog the first notice makes log.size() 1.
    std::function<void(spAnimationState*, spEventType, spTrackEntry*)> hook;
};

// The state's listener finds the Recorder through rendererObject, which StateRig points at its own
// recorder, logs the notice, then passes it to the hook without the event.
void record(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event)
{
    auto* recorder = static_cast<Recorder*>(state->rendererObject);
    // An event notice is named by its event data; every other kind is named by the entry's
    // animation, e.g. "complete move".
    recorder->log.push_back(std::string(kindName(type)) + " " + (event ? event->data->name : entry->animation->name));
    if (recorder->hook)
        recorder->hook(state, type, entry);
}

// A one-frame rotate timeline keyed at time 0 holds the bone at that angle for the whole
// animation.
spRotateTimeline* rotateTo(int bone, float degrees)
{
    spRotateTimeline* timeline = spRotateTimeline_create(1);
    // Bone indices follow creation order in StateRig: 0 is root, 1 is bone.
    timeline->boneIndex = bone;
    spRotateTimeline_setFrame(timeline, 0, 0, degrees);
    return timeline;
}

// A root, one bone, and animations: "turn" (bone to 90°, 1 s), "rest" (to 0°, 1 s), "move" (x to 10, 2 s),
// "beat" (events at 0.05 and 0.9, 1 s), "swap" (attachment to "b", 1 s), "unswap" (attachment to "a" and
// the late event, 1 s).
struct StateRig
{
    SkeletonBuilder builder;
    // Owned by the rig: deleted in the destructor, after the state and state data that refer to
    // it.
    BuiltSkeleton* skeleton = nullptr;
    spAnimationStateData* data = nullptr;
    spAnimationState* state = nullptr;
    Recorder recorder;
    spAttachment* a = nullptr;
    spAttachment* b = nullptr;

    StateRig()
    {
        // Creating root before bone gives them indices 0 and 1, which every timeline here and
        // bone() rely on.
        spBoneData* root = builder.bone("root");
        builder.bone("bone", root);
        builder.slot("slot", root, "a");
        spSkin* skin = builder.skin("default");
        // The point attachment is passed to the skin as its base spAttachment.
        a = &spPointAttachment_create("a")->super.super;
        b = &spPointAttachment_create("b")->super.super;
        spSkin_addAttachment(skin, 0, "a", a);
        spSkin_addAttachment(skin, 0, "b", b);
        builder.animation("turn", 1, {rotateTo(1, 90)});
        builder.animation("rest", 1, {rotateTo(1, 0)});
        spTranslateTimeline* move = spTranslateTimeline_create(1);
        move->boneIndex = 1;
        spTranslateTimeline_setFrame(move, 0, 0, 10, 0);
        builder.animation("move", 2, {move});
        spEventTimeline* beat = spEventTimeline_create(2);
        spEventTimeline_setFrame(beat, 0, spEvent_create(builder.event("early"), 0.05f));
        spEventTimeline_setFrame(beat, 1, spEvent_create(builder.event("late"), 0.9f));
        builder.animation("beat", 1, {beat});
        spAttachmentTimeline* swap = spAttachmentTimeline_create(1);
        spAttachmentTimeline_setFrame(swap, 0, 0, "b");
        builder.animation("swap", 1, {swap});
        spAttachmentTimeline* unswap = spAttachmentTimeline_create(1);
        spAttachmentTimeline_setFrame(unswap, 0, 0, "a");
        spEventTimeline* late = spEventTimeline_create(1);
        // Reuses the "late" event data at index 1, so unswap fires the same named event at 0.9 s.
        spEventTimeline_setFrame(late, 0, spEvent_create(builder.events[1], 0.9f));
        builder.animation("unswap", 1, {unswap, late});
        skeleton = new BuiltSkeleton(builder);
        data = spAnimationStateData_create(skeleton->data);
        state = spAnimationState_create(data);
        // The listener reads rendererObject, so it is set before any call can emit a notice.
        state->rendererObject = &recorder;
        state->listener = record;
    }
    // Disposes in reverse order of creation: the state uses its state data, which uses the
    // skeleton data.
    ~StateRig()
    {
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(data);
        delete skeleton;
    }
    spAnimation* animation(const char* name) { return spSkeletonData_findAnimation(skeleton->data, name); }
    spTrackEntry* set(int track, const char* name, int loop = 0)
    {
        return spAnimationState_setAnimation(state, track, animation(name), loop);
    }
    spTrackEntry* add(int track, const char* name, int loop, float delay)
    {
        return spAnimationState_addAnimation(state, track, animation(name), loop, delay);
    }
    // update advances time and apply then poses the skeleton for the new time; a delta of 0 poses
    // at the current time without advancing it.
    void frame(float delta)
    {
        spAnimationState_update(state, delta);
        spAnimationState_apply(state, skeleton->skeleton);
    }
    spBone* bone() const { return (*skeleton)->bones[1]; }
    // Swapping with an empty vector returns every notice so far and empties the log, so each check
    // sees only the notices since the last take.
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> taken;
        taken.swap(recorder.log);
        return taken;
    }
};

using Log = std::vector<std::string>;

TEST(SkeletonAnimationState, AddingComputesDelays)
{
    struct Case
    {
        const char* what;
        int loop;
        float played;
        float delay;
        float expected;
    };
    // With move lasting 2 s and a 0.5 s move→turn mix: 2 − 0.5 = 1.5; looping at 4.2 s, the
    // current loop ends at 6, and 6 − 0.5 = 5.5; a positive delay is used as given.
    const Case cases[] = {
        {"after a 2 s entry, mixing 0.5 s before its end", 0, 0, 0, 1.5f},
        {"after a looping entry at 4.2 s: the end of its current loop", 1, 4.2f, 0, 5.5f},
        {"a positive delay is kept", 0, 0, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        StateRig rig;
        spAnimationStateData_setMixByName(rig.data, "move", "turn", 0.5f);
        rig.set(0, "move", c.loop);
        rig.frame(c.played);
        spTrackEntry* entry = rig.add(0, "turn", 0, c.delay);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_FLOAT_EQ(entry->delay, c.expected) << c.what;
        EXPECT_FLOAT_EQ(entry->mixDuration, 0.5f) << c.what;
    }

    // On an empty track the entry is current at once, with the delay as given.
    StateRig rig;
    spTrackEntry* entry = rig.add(2, "turn", 0, -3);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 2), entry);
    EXPECT_EQ(entry->delay, -3);
    rig.frame(0.1f);
    EXPECT_FLOAT_EQ(rig.bone()->rotation, 90);
    EXPECT_EQ(rig.takeLog(), (Log{"start turn"}));
}

TEST(SkeletonAnimationState, QueuedEntryStartsAfterItsDelay)
{
    StateRig rig;
    rig.set(0, "move");
    rig.add(0, "turn", 0, 0); // delay 2: no mix
    // 1.5 s is short of the 2 s delay; the next two frames carry the track past 2 s before turn is
    // checked.
    rig.frame(1.5f);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0)->animation, rig.animation("move"));
    rig.frame(0.75f);
    rig.frame(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0)->animation, rig.animation("turn"));
    EXPECT_FLOAT_EQ(rig.bone()->rotation, 90);
    // complete move comes before turn replaces it, because move reaches its 2 s end in the frame
    // that passes the delay.
    EXPECT_EQ(rig.takeLog(), (Log{"start move", "complete move", "interrupt move", "start turn"}));
}

TEST(SkeletonAnimationState, NegativeTracksAreRefused)
{
    StateRig rig;
    EXPECT_EQ(rig.set(-1, "turn"), nullptr);
    EXPECT_EQ(rig.add(-2, "turn", 0, 0), nullptr);
    EXPECT_EQ(spAnimationState_setEmptyAnimation(rig.state, -1, 0.5f), nullptr);
    EXPECT_EQ(spAnimationState_addEmptyAnimation(rig.state, -1, 0.5f, 0), nullptr);
    // A null animation is refused like a bad track index.
    EXPECT_EQ(spAnimationState_setAnimation(rig.state, 0, nullptr, 0), nullptr);
    spAnimationState_clearTrack(rig.state, -1);
    // Clearing an index at or past tracksCount is accepted and does nothing.
    spAnimationState_clearTrack(rig.state, 40);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, -1), nullptr);
    EXPECT_EQ(rig.state->tracksCount, 0);
    EXPECT_TRUE(rig.takeLog().empty());
}

TEST(SkeletonAnimationState, ReplacingAnEntryNeverAppliedEndsIt)
{
    StateRig rig;
    spAnimationStateData_setMixByName(rig.data, "rest", "move", 0.25f);
    spTrackEntry* rest = rig.set(0, "rest");
    rig.frame(0.1f);
    // No frame runs between this set and the next, so turn is current but never applied.
    rig.set(0, "turn");
    rig.takeLog();
    // "turn" was never applied: it is ended, and "move" mixes from "rest" with rest→move's duration.
    spTrackEntry* move = rig.set(0, "move");
    EXPECT_EQ(rig.takeLog(), (Log{"interrupt turn", "end turn", "dispose turn", "start move"}));
    EXPECT_EQ(move->mixingFrom, rest);
    EXPECT_FLOAT_EQ(move->mixDuration, 0.25f);
}

TEST(SkeletonAnimationState, MixingBlendsByMixTime)
{
    StateRig rig;
    spAnimationStateData_setMixByName(rig.data, "rest", "turn", 1);
    rig.set(0, "rest", 1);
    rig.frame(0);
    rig.set(0, "turn", 1);
    struct Step
    {
        float delta;
        float rotation;
    };
    // With a 1 s rest→turn mix, rotation is 90 × mixTime / 1: 0.25 s gives 22.5, 0.5 s gives 45
    // and 1 s gives 90; a first step of 0 s keeps rest's 0.
    for (const Step& step : {Step{0, 0}, Step{0.25f, 22.5f}, Step{0.25f, 45}, Step{0.5f, 90}})
    {
        rig.frame(step.delta);
        EXPECT_NEAR(rig.bone()->rotation, step.rotation, 1e-3) << "after " << step.delta;
    }
    // One frame past the 1 s mix drops rest from mixingFrom.
    rig.frame(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0)->mixingFrom, nullptr);
    // Both loops pass 1 s in the same frame: the entry mixing out completes first.
    EXPECT_EQ(rig.takeLog(), (Log{"start rest", "interrupt rest", "start turn", "complete rest", "complete turn",
                                  "end rest", "dispose rest"}));
}

TEST(SkeletonAnimationState, ZeroMixUndoesTheOldEntryInOneApply)
{
    StateRig rig;
    rig.set(0, "move");
    rig.frame(0.1f);
    EXPECT_FLOAT_EQ(rig.bone()->x, 10);
    rig.set(0, "turn");
    rig.frame(0.1f);
    // No move→turn mix is set, so the first apply after the switch already returns x from move's
    // 10 to 0 while turn sets rotation to 90.
    EXPECT_FLOAT_EQ(rig.bone()->x, 0);
    EXPECT_FLOAT_EQ(rig.bone()->rotation, 90);
    rig.takeLog();
    // move's end and dispose arrive one frame later than the apply that undid its pose.
    rig.frame(0.1f);
    EXPECT_EQ(rig.takeLog(), (Log{"end move", "dispose move"}));
}

TEST(SkeletonAnimationState, CompleteAtEveryLoopAndEventsAroundIt)
{
    StateRig rig;
    rig.set(0, "beat", 1);
    rig.frame(0.8f);
    EXPECT_EQ(rig.takeLog(), (Log{"start beat", "event early"}));
    rig.frame(0.3f); // 0.8 → 1.1: the late event, the loop, then the early one again
    EXPECT_EQ(rig.takeLog(), (Log{"event late", "complete beat", "event early"}));
    rig.frame(0.7f); // 1.1 → 1.8: nothing keyed in between
    EXPECT_EQ(rig.takeLog(), Log{});
    // 1.8 → 2.1 crosses late at 1.9, the loop at 2.0 and early at 2.05, in the same order as
    // before.
    rig.frame(0.3f);
    EXPECT_EQ(rig.takeLog(), (Log{"event late", "complete beat", "event early"}));

    StateRig once;
    once.set(0, "turn");
    // Five 0.4 s frames run the 1 s non-looping turn to 2 s: complete fires once, and with no next
    // entry no end follows.
    for (int i = 0; i < 5; ++i)
        once.frame(0.4f);
    EXPECT_EQ(once.takeLog(), (Log{"start turn", "complete turn"}));
}

TEST(SkeletonAnimationState, MixedOutEntriesFireNoEventsNorSwapAttachments)
{
    StateRig rig;
    spAnimationStateData_setMixByName(rig.data, "unswap", "turn", 1);
    // swap on track 0 and looping unswap on track 1 key the same slot.
    rig.set(0, "swap");
    rig.set(1, "unswap", 1);
    rig.frame(0.5f);
    EXPECT_EQ((*rig.skeleton)->slots[0]->attachment, rig.a); // the higher track wins
    // turn mixes unswap out over 1 s, so all six 0.1 s frames below fall inside the mix.
    rig.set(1, "turn");
    rig.takeLog();
    for (int i = 0; i < 6; ++i)
        rig.frame(0.1f);
    // "unswap" plays past its event at 0.9 s and loops while mixed out: the loop completes, the event stays
    // silent, and its attachment key (driven first by track 0) no longer overrides.
    EXPECT_EQ(rig.takeLog(), (Log{"complete swap", "complete unswap"}));
    EXPECT_EQ((*rig.skeleton)->slots[0]->attachment, rig.b);
}

TEST(SkeletonAnimationState, ListenerCallsAreDeliveredInQueueOrder)
{
    StateRig rig;
    // Replaces turn from inside its own start notice, before turn is ever applied.
    rig.recorder.hook = [&](spAnimationState* state, spEventType type, spTrackEntry* entry) {
        if (type == SP_ANIMATION_START && entry->animation == rig.animation("turn"))
            spAnimationState_setAnimation(state, 0, rig.animation("rest"), 0);
    };
    rig.set(0, "move");
    rig.frame(0.1f);
    rig.set(0, "turn");
    // The nested set's notices follow start turn, and rest ends up current.
    EXPECT_EQ(rig.takeLog(), (Log{"start move", "interrupt move", "start turn", "interrupt turn", "end turn",
                                  "dispose turn", "start rest"}));
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0)->animation, rig.animation("rest"));
}

TEST(SkeletonAnimationState, ClearingAllTracksDeliversEverythingInOneDrain)
{
    StateRig rig;
    rig.set(0, "move");
    rig.add(0, "turn", 0, 5);
    rig.set(3, "rest");
    rig.frame(0.1f);
    rig.takeLog();
    // Set on the first notice of the clear: true only if every track was already gone before any
    // notice ran.
    bool tracksEmptyAtFirstNotice = false;
    rig.recorder.hook = [&](spAnimationState* state, spEventType, spTrackEntry*) {
        if (rig.recorder.log.size() == 1)
            tracksEmptyAtFirstNotice = state->tracksCount == 0;
    };
    spAnimationState_clearTracks(rig.state);
    EXPECT_TRUE(tracksEmptyAtFirstNotice);
    // turn was still queued behind its 5 s delay, so it gets dispose without end; rest on track 3
    // is cleared too.
    EXPECT_EQ(rig.takeLog(), (Log{"end move", "dispose move", "dispose turn", "end rest", "dispose rest"}));
}

TEST(SkeletonAnimationState, DisposingTheStateDisposesEveryEntry)
{
    // Declared outside the block so it outlives the rig; the hook copies each notice into it while
    // the rig's destructor disposes the state.
    Recorder survivors;
    {
        StateRig rig;
        spAnimationStateData_setMixByName(rig.data, "rest", "turn", 1);
        rig.set(0, "rest");
        rig.frame(0.1f);
        rig.set(0, "turn");
        rig.add(0, "move", 0, 3);
        // rest is now mixing out under turn (1 s mix, 0.1 s in), and move waits behind turn: one
        // entry mixing from, one current, one queued.
        rig.frame(0.1f);
        rig.takeLog();
        rig.recorder.hook = [&](spAnimationState*, spEventType, spTrackEntry*) {
            survivors.log.push_back(rig.recorder.log.back());
        };
    }
    EXPECT_EQ(survivors.log, (Log{"dispose rest", "dispose turn", "dispose move"}));
}

TEST(SkeletonAnimationState, EmptyAnimationsMixOut)
{
    StateRig rig;
    rig.set(0, "turn", 1);
    rig.set(1, "move", 1);
    rig.frame(0.1f);
    // Each track gets an empty-animation entry that mixes out its current entry over 0.5 s.
    spAnimationState_setEmptyAnimations(rig.state, 0.5f);
    spTrackEntry* empty = spAnimationState_getCurrent(rig.state, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->animation, SP_EMPTY_ANIMATION);
    EXPECT_STREQ(SP_EMPTY_ANIMATION->name, "<empty>");
    // The empty entry ends at its mix duration, so the track can clear once 0.5 s has passed.
    EXPECT_FLOAT_EQ(empty->trackEnd, 0.5f);
    for (int i = 0; i < 10; ++i)
        rig.frame(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 1), nullptr);
    // After 1 s of frames both tracks are cleared and move's x has mixed back to 0.
    EXPECT_NEAR(rig.bone()->x, 0, 1e-5);
}

TEST(SkeletonAnimationState, ManyEventsInOneApplyAreAllDelivered)
{
    StateRig rig;
    spEventData* tick = spEventData_create("tick");
    spEventTimeline* ticks = spEventTimeline_create(300);
    for (int i = 0; i < 300; ++i)
        spEventTimeline_setFrame(ticks, i, spEvent_create(tick, 0.5f));
    // burst is built outside the rig's builder, so the test sets its duration and disposes it and
    // its event data itself.
    spAnimation* burst = spAnimation_create("burst", 1);
    burst->duration = 1;
    burst->timelines[0] = &ticks->super;
    spAnimationState_setAnimation(rig.state, 0, burst, 0);
    rig.frame(0.6f);
    size_t events = 0;
    for (const std::string& line : rig.takeLog())
        events += line == "event tick";
    EXPECT_EQ(events, 300u);
    // Tracks are cleared before burst is disposed because their entries point at it.
    spAnimationState_clearTracks(rig.state);
    spAnimation_dispose(burst);
    spEventData_dispose(tick);
}

TEST(SkeletonAnimationState, SteadyFramesAllocateNothing)
{
    StateRig rig;
    // A 10 s mix keeps rest→turn mixing through all 105 frames (5.25 s), beside looping beat
    // events on track 1 and move on track 2.
    spAnimationStateData_setMixByName(rig.data, "rest", "turn", 10);
    rig.set(0, "rest", 1);
    rig.set(1, "beat", 1);
    rig.frame(0.1f);
    rig.set(0, "turn", 1); // a long mix keeps rotation mixing running
    rig.set(2, "move", 1);
    // Warm-up frames let first-use allocations happen before counting starts.
    for (int i = 0; i < 5; ++i)
    {
        rig.frame(0.05f);
        spSkeleton_updateWorldTransform(rig.skeleton->skeleton);
    }
    rig.takeLog();
    rig.recorder.log.reserve(1000);
    // Any allocation made during the 100 measured frames makes the difference from this count
    // nonzero.
    const long long before = _spAllocationCount();
    for (int i = 0; i < 100; ++i)
    {
        rig.frame(0.05f);
        spSkeleton_updateWorldTransform(rig.skeleton->skeleton);
    }
    EXPECT_EQ(_spAllocationCount() - before, 0);
    EXPECT_FALSE(rig.recorder.log.empty()); // events and completes kept coming
}

} // namespace
