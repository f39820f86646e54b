/*
 * Checks how the composite actions (Sequence, Spawn, Repeat, RepeatForever, ReverseTime,
 * TargetedAction) share out their own time among their parts. Each is driven with update or step
 * calls, and the test compares the journal lines that the Probe and CallFunc parts write.
 * Table-driven cases go through runCases, which gives each case a fresh Journal and Node, builds
 * the action with the case's make function and hands it to run. run starts the action and records
 * one group of new journal lines for the start and one group per drive value. Separate checks
 * cover durations, isDone, stop, creation from null or empty input, clone and reverse. The current
 * pool is cleared at the end of each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionInstant.h"
#include "effects/ActionRepeat.h"
#include "effects/ActionReverseTime.h"
#include "effects/ActionSequence.h"

using namespace tessera;
using namespace action_test;

namespace {

// Drives an action with update times directly (the composites turn the
// normalised time into their parts' times) or with steps, and returns the
// journal lines written per call, joined by " | ".
struct Drive
{
    // UPDATE passes each value to update() as a normalised time, and STEP passes it to step() as a
    // frame length in seconds; the expected strings show that a first step(0) reports 1e-06, not
    // 0.
    enum Kind
    {
        UPDATE,
        STEP
    };
    Kind kind;
    // Each value is one call, made in order, and each produces one group in the output even when
    // nothing is written.
    std::vector<float> values;
};

// Group 0 holds the lines written by startWithTarget, so it is often empty, which is why many
// expected strings begin with " | ". Groups are joined by " | " and trailing spaces are then cut.
// A last empty group therefore ends the string in " |", as in "a.update 1, a.stop, f.call |".
std::string run(Action* action, Node* node, const Drive& drive, Journal& journal)
{
    std::vector<std::string> groups;
    // seen is the journal index up to which lines are already grouped, so each group holds only
    // the lines from its own call.
    size_t seen = journal.size();
    // Joins the lines written since seen with ", " and moves seen to the end; a call that wrote
    // nothing still pushes an empty group, keeping one group per call.
    auto flush = [&] {
        std::string part;
        for (size_t i = seen; i < journal.size(); ++i)
            part += (part.empty() ? "" : ", ") + journal[i];
        seen = journal.size();
        groups.push_back(part);
    };
    // Flushed before any update so the start's own lines form a separate first group.
    action->startWithTarget(node);
    flush();
    for (float value : drive.values)
    {
        if (drive.kind == Drive::UPDATE)
            action->update(value);
        else
            action->step(value);
        flush();
    }
    std::string out;
    for (size_t i = 0; i < groups.size(); ++i)
        out += (i ? " | " : "") + groups[i];
    // Only spaces are cut, so an empty trailing group leaves its "|" in place.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The lambda keeps the journal pointer, so the journal must outlive every call of the action; in
// runCases it lives for one loop iteration.
CallFunc* noteCall(Journal* journal, const std::string& name)
{
    return CallFunc::create([journal, name] { journal->push_back(name + ".call"); });
}

struct CompositeCase
{
    const char* label;
    // Gets the case's own journal, so parts built inside it write where run reads.
    std::function<Action*(Journal*)> make;
    Drive drive;
    // expected is compared whole, so a missing, extra or reordered line in any group fails the
    // case.
    std::string expected; // the start's lines, then one group per drive value
};

void runCases(const std::vector<CompositeCase>& cases)
{
    for (const CompositeCase& c : cases)
    {
        // Labels any failure with the case's text so a failing row of the table can be found.
        SCOPED_TRACE(c.label);
        Journal journal;
        Node* node = Node::create();
        Action* action = c.make(&journal);
        // An ASSERT failure returns from runCases, so later cases and the pool clear are skipped
        // for that call.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(run(action, node, c.drive, journal), c.expected);
    }
    // The clear comes after all cases, so the objects of every case stay alive until the table is
    // done.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

Sequence* seq(FiniteTimeAction* a, FiniteTimeAction* b) { return Sequence::createWithTwoActions(a, b); }

} // namespace

TEST(Sequence, SplitsAndHandOvers)
{
    // A sequence splits its time at the ratio of its parts' durations. With 1 s and 3 s the split
    // is at 0.25, so 0.125 puts a at 0.5 and 0.625 puts b at (0.625 - 0.25) / 0.75 = 0.5. A jump
    // past the split first takes a to 1 and stops it, and going backwards takes b to 0 before a
    // restarts. The reversed sequence runs b' (3 s) then a' (1 s): 0.5 is 2 s, giving 0.666667 of
    // b', and 0.875 is 3.5 s, giving a' 0.5.
    runCases({
        {"forward through both halves",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), Probe::create(1, j, "b")); },
         {Drive::UPDATE, {0.25f, 0.75f, 1.0f}},
         " | a.start, a.update 0.5 | a.update 1, a.stop, b.start, b.update 0.5 | b.update 1"},
        {"a jump past the split still runs the first action to its end",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), Probe::create(1, j, "b")); },
         {Drive::UPDATE, {0.75f}},
         " | a.start, a.update 1, a.stop, b.start, b.update 0.5"},
        {"backwards: the second action goes back to 0 before the first restarts",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), Probe::create(1, j, "b")); },
         {Drive::UPDATE, {1.0f, 0.25f}},
         " | a.start, a.update 1, a.stop, b.start, b.update 1 | b.update 0, b.stop, a.start, a.update 0.5"},
        {"the split follows the durations (1 s then 3 s)",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), Probe::create(3, j, "b")); },
         {Drive::UPDATE, {0.125f, 0.25f, 0.625f}},
         " | a.start, a.update 0.5 | a.update 1, a.stop, b.start, b.update 0 | b.update 0.5"},
        {"steps: a 1.5 s frame hands over inside one step",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), Probe::create(1, j, "b")); },
         {Drive::STEP, {0.0f, 1.5f, 1.0f}},
         " | a.start, a.update 1e-06 | a.update 1, a.stop, b.start, b.update 0.500001 | b.update 1"},
        {"a leading instant action runs whole before the second's first update",
         [](Journal* j) { return seq(noteCall(j, "f"), Probe::create(1, j, "b")); },
         {Drive::STEP, {0.0f, 0.5f}},
         " | f.call, b.start, b.update 1e-06 | b.update 0.500001"},
        {"a trailing instant action runs in the step where the first reaches 1, once",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), noteCall(j, "f")); },
         {Drive::STEP, {0.0f, 0.5f, 0.5f, 0.5f}},
         " | a.start, a.update 1e-06 | a.update 0.500001 | a.update 1, a.stop, f.call |"},
        {"a one-action sequence runs it over its whole duration",
         [](Journal* j) { return Sequence::create(Probe::create(2, j, "a"), nullptr); },
         {Drive::UPDATE, {0.5f, 1.0f}},
         " | a.start, a.update 0.5 | a.update 1, a.stop"},
        {"three actions nest from the left",
         [](Journal* j) {
             // The parts nest as ((a, b), c) over 4 s: 0.125 is 0.5 s, a at 0.5; 0.375 is 1.5 s, b
             // at 0.5; 0.75 is 3 s, c at (3 - 2) / 2 = 0.5.
             return Sequence::create(Probe::create(1, j, "a"), Probe::create(1, j, "b"), Probe::create(2, j, "c"),
                                     nullptr);
         },
         {Drive::UPDATE, {0.125f, 0.375f, 0.75f}},
         " | a.start, a.update 0.5 | a.update 1, a.stop, b.start, b.update 0.5 | b.update 1, b.stop, c.start, "
         "c.update 0.5"},
        {"the vector form nests the same way",
         [](Journal* j) {
             // The Vector form must give exactly the same journal as the variadic form above.
             Vector<FiniteTimeAction*> list;
             list.pushBack(Probe::create(1, j, "a"));
             list.pushBack(Probe::create(1, j, "b"));
             list.pushBack(Probe::create(2, j, "c"));
             return Sequence::create(list);
         },
         {Drive::UPDATE, {0.125f, 0.375f, 0.75f}},
         " | a.start, a.update 0.5 | a.update 1, a.stop, b.start, b.update 0.5 | b.update 1, b.stop, c.start, "
         "c.update 0.5"},
        {"reversed: the reverses in the opposite order",
         [](Journal* j) { return seq(Probe::create(1, j, "a"), Probe::create(3, j, "b"))->reverse(); },
         {Drive::UPDATE, {0.5f, 0.875f}},
         " | b'.start, b'.update 0.666667 | b'.update 1, b'.stop, a'.start, a'.update 0.5"},
        {"a ReverseTime runs the sequence backwards",
         [](Journal* j) { return ReverseTime::create(seq(Probe::create(1, j, "a"), Probe::create(1, j, "b"))); },
         {Drive::UPDATE, {0.25f, 0.75f, 1.0f}},
         " | a.start, a.update 1, a.stop, b.start, b.update 0.5 | b.update 0, b.stop, a.start, a.update 0.5 | "
         "a.update 0"},
    });
}

TEST(Sequence, DurationsDoneAndStop)
{
    Journal journal;
    Node* node = Node::create();
    Sequence* s = seq(Probe::create(1, &journal, "a"), Probe::create(2, &journal, "b"));
    // A sequence's duration is the sum of its parts, 1 + 2.
    EXPECT_EQ(s->getDuration(), 3.0f);
    EXPECT_EQ(seq(ExtraAction::create(), ExtraAction::create())->getDuration(), 1e-6f);

    // Stopping stops the part that received the latest update.
    s->startWithTarget(node);
    // At 0.5 of 3 s the time is 1.5 s, past a's 1 s, so b holds the latest update and is the only
    // part stopped.
    s->update(0.5f);
    journal.clear();
    s->stop();
    EXPECT_EQ(journal, (Journal{"b.stop"}));
    EXPECT_EQ(s->getTarget(), nullptr);

    // Not started: stop touches no part.
    journal.clear();
    // A sequence that was never started has no current part, so stop writes no line.
    seq(Probe::create(1, &journal, "a"), Probe::create(1, &journal, "b"))->stop();
    EXPECT_TRUE(journal.empty());

    // A trailing instant action has to have run.
    Sequence* withCall = seq(Probe::create(1, &journal, "a"), CallFunc::create(nullptr));
    withCall->startWithTarget(node);
    withCall->step(0);
    // The step that brings a to its end must also run the CallFunc, or isDone would stay false.
    withCall->step(1.0f);
    EXPECT_TRUE(withCall->isDone());

    // Creation forms that give nothing.
    EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    Vector<FiniteTimeAction*> one;
    one.pushBack(Probe::create(2, &journal, "a"));
    ASSERT_NE(Sequence::create(one), nullptr);
    // A one-element Vector gives a sequence that lasts as long as its only part.
    EXPECT_EQ(Sequence::create(one)->getDuration(), 2.0f);

    // Copies are deep.
    Sequence* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 3.0f);
    journal.clear();
    copy->startWithTarget(node);
    copy->update(0.75f);
    EXPECT_EQ(journal, (Journal{"a.start", "a.update 1", "a.stop", "b.start", "b.update 0.625"}));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Spawn, PaddingKeepsBothEndingTogether)
{
    auto spawn = [](FiniteTimeAction* a, FiniteTimeAction* b) { return Spawn::createWithTwoActions(a, b); };
    // The shorter part is padded so both end together. With a 1 s and b 3 s, only b starts at
    // once, and a starts on the first update: 1/6 is 0.5 s, a at 0.5, and 1/3 takes a to 1 and
    // stops it. In the reverse the padding comes first, so a' starts only at 5/6 (2.5 s), at 0.5.
    // The three-way spawn nests as ((a, b), c), so at 0.25 (1 s of 4) the inner pair is at 0.5 of
    // its 2 s, which ends a.
    runCases({
        {"the shorter first action ends at its share and stays there",
         [&](Journal* j) { return spawn(Probe::create(1, j, "a"), Probe::create(3, j, "b")); },
         {Drive::UPDATE, {1.0f / 6, 1.0f / 3, 0.5f, 1.0f}},
         "b.start | a.start, a.update 0.5, b.update 0.166667 | a.update 1, a.stop, b.update 0.333333 | "
         "b.update 0.5 | b.update 1"},
        {"the shorter second action likewise",
         [&](Journal* j) { return spawn(Probe::create(3, j, "a"), Probe::create(1, j, "b")); },
         {Drive::UPDATE, {1.0f / 6, 0.5f}},
         "a.start | a.update 0.166667, b.start, b.update 0.5 | a.update 0.5, b.update 1, b.stop"},
        {"equal durations need no padding",
         [&](Journal* j) { return spawn(Probe::create(2, j, "a"), Probe::create(2, j, "b")); },
         {Drive::UPDATE, {0.5f}},
         "a.start, b.start | a.update 0.5, b.update 0.5"},
        {"the reverse mirrors the padding: the short action runs last",
         [&](Journal* j) { return spawn(Probe::create(1, j, "a"), Probe::create(3, j, "b"))->reverse(); },
         {Drive::UPDATE, {0.5f, 5.0f / 6}},
         "b'.start | b'.update 0.5 | a'.start, a'.update 0.5, b'.update 0.833333"},
        {"three actions nest from the left",
         [](Journal* j) {
             return Spawn::create(Probe::create(1, j, "a"), Probe::create(2, j, "b"), Probe::create(4, j, "c"),
                                  nullptr);
         },
         {Drive::UPDATE, {0.25f}},
         "c.start | b.start, a.start, a.update 1, a.stop, b.update 0.5, c.update 0.25"},
    });

    Journal journal;
    Spawn* s = Spawn::createWithTwoActions(Probe::create(1, &journal, "a"), Probe::create(3, &journal, "b"));
    // A spawn lasts as long as its longest part.
    EXPECT_EQ(s->getDuration(), 3.0f);
    EXPECT_EQ(Spawn::create(Probe::create(2, &journal, "a"), nullptr)->getDuration(), 2.0f);
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(s->clone()->getDuration(), 3.0f);
    // Started but never updated, so the padded sequence around a has not started a and stop
    // reaches only b.
    s->startWithTarget(Node::create());
    journal.clear();
    s->stop();
    EXPECT_EQ(journal, (Journal{"b.stop"})); // a's padded sequence never started a
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Repeat, CarryOverAndBoundaries)
{
    // The 2.5 s frame finishes two whole repetitions, restarting a after each, and carries 0.5
    // into the third. times 0 gives a single update with 0. An instant action runs all three times
    // in the first step. With 4 repetitions, 0.375 is 1.5 s, so the second repetition gets 0.5.
    runCases({
        {"a 2.5 s frame completes two repetitions and is half into the third",
         [](Journal* j) { return Repeat::create(Probe::create(1, j, "a"), 3); },
         {Drive::STEP, {0.0f, 2.5f, 1.0f}},
         "a.start | a.update 1e-06 | a.update 1, a.stop, a.start, a.update 1, a.stop, a.start, a.update 0.500001 | "
         "a.update 1, a.stop, a.start, a.stop"},
        {"times 0: one update with 0",
         [](Journal* j) { return Repeat::create(Probe::create(1, j, "a"), 0); },
         {Drive::STEP, {0.0f}},
         "a.start | a.update 0"},
        {"an instant action runs once per repetition, all in the first step",
         [](Journal* j) { return Repeat::create(noteCall(j, "f"), 3); },
         {Drive::STEP, {0.0f, 1.0f}},
         " | f.call, f.call, f.call |"},
        {"within a repetition the inner time is the fraction of it",
         [](Journal* j) { return Repeat::create(Probe::create(1, j, "a"), 4); },
         {Drive::UPDATE, {0.125f, 0.375f}},
         "a.start | a.update 0.5 | a.update 1, a.stop, a.start, a.update 0.5"},
        // 1.73 / (1.73 * 5) * 5 rounds above 1: the loop stops one short and
        // the end value of the last repetition is applied after it.
        {"the last repetition's end value is always applied",
         [](Journal* j) { return Repeat::create(Probe::create(1.73f, j, "a"), 5); },
         {Drive::UPDATE, {1.0f}},
         "a.start | a.update 1, a.stop, a.start, a.update 1, a.stop, a.start, a.update 1, a.stop, a.start, "
         "a.update 1, a.stop, a.start, a.update 1, a.stop"},
    });

    Journal journal;
    Node* node = Node::create();
    Repeat* repeat = Repeat::create(Probe::create(1, &journal, "a"), 3);
    // The duration is the inner duration times the count, 1 × 3.
    EXPECT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(node);
    repeat->step(0);
    repeat->step(1.0f);
    // After about 1 s of 3 s the repeat is still running; the 5 s frame takes it past its end.
    EXPECT_FALSE(repeat->isDone());
    repeat->step(5.0f);
    EXPECT_TRUE(repeat->isDone());
    Repeat* zero = Repeat::create(Probe::create(1, &journal, "a"), 0);
    zero->startWithTarget(node);
    zero->step(0);
    // A zero-count repeat is done after its first step.
    EXPECT_TRUE(zero->isDone());
    // Five repetitions of an instant action last 1e-6 in all, not five times that.
    EXPECT_EQ(Repeat::create(CallFunc::create(nullptr), 5)->getDuration(), 1e-6f);
    // Without an inner action there is no repeat.
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(repeat->clone()->getDuration(), 3.0f);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(RepeatForever, OvershootCarriesIntoTheNextCycle)
{
    // The inner action is restarted once per frame, and only the time past the last whole cycle is
    // carried into the new one: a 3.5 s frame ends 0.5 into the cycle, not after three restarts.
    runCases({
        {"a 2.3 s frame restarts the cycle at 0.3",
         [](Journal* j) { return RepeatForever::create(Probe::create(1, j, "a")); },
         {Drive::STEP, {0.0f, 2.3f}},
         "a.start | a.update 1e-06 | a.update 1, a.start, a.update 1e-06, a.update 0.300002"},
        {"a frame of several cycles keeps only the last one's overshoot",
         [](Journal* j) { return RepeatForever::create(Probe::create(1, j, "a")); },
         {Drive::STEP, {0.0f, 3.5f}},
         "a.start | a.update 1e-06 | a.update 1, a.start, a.update 1e-06, a.update 0.500002"},
    });

    Journal journal;
    Probe* inner = Probe::create(1, &journal, "a");
    RepeatForever* forever = RepeatForever::create(inner);
    forever->startWithTarget(Node::create());
    forever->step(0);
    // 101 frames of 0.7 s add up to 70.7 s; over that many frames the phase must not drift from
    // where the frames place it.
    for (int i = 0; i < 101; ++i)
        forever->step(0.7f);
    EXPECT_FALSE(forever->isDone());
    // 70.7 s of frames on a 1 s cycle: the phase is where the frames put it.
    EXPECT_NEAR(inner->getElapsed(), 0.7f, 1e-3f);
    // A forever action reports a duration of 0.
    EXPECT_EQ(forever->getDuration(), 0.0f);
    EXPECT_NE(forever->clone(), nullptr);
    EXPECT_NE(forever->reverse(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ReverseTimeTargeted, ReverseAndForcedTarget)
{
    Journal journal;
    Node* node = Node::create();
    Probe* probe = Probe::create(2, &journal, "a");
    // Reports the duration of the action it wraps, here 2 s.
    ReverseTime* reversed = ReverseTime::create(probe);
    EXPECT_EQ(reversed->getDuration(), 2.0f);
    reversed->startWithTarget(node);
    // The inner time is mirrored: 0.25 becomes 0.75. The lines come from a copy writing under the
    // same name, since probe itself records no time.
    reversed->update(0.25f);
    EXPECT_TRUE(probe->times.empty()) << "the caller's action itself is not used";
    EXPECT_EQ(journal, (Journal{"a.start", "a.update 0.75"}));
    journal.clear();
    // stop is passed on to the inner copy.
    reversed->stop();
    EXPECT_EQ(journal, (Journal{"a.stop"}));
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
    // The reverse of a ReverseTime is the action it wraps, again a Probe.
    EXPECT_NE(dynamic_cast<Probe*>(reversed->reverse()), nullptr);
    EXPECT_NE(reversed->clone(), nullptr);
    // An instant action's reverse-time reverse keeps its timing in a sequence.
    ActionInterval* instantBack = ReverseTime::create(Show::create())->reverse();
    ASSERT_NE(instantBack, nullptr);
    // The reverse of a ReverseTime around an instant keeps its 1e-6 duration, so inside a sequence
    // it still runs whole in one step.
    EXPECT_EQ(instantBack->getDuration(), 1e-6f);

    Node* other = Node::create();
    journal.clear();
    Probe* moved = Probe::create(1, &journal, "m");
    // The inner action runs on the forced target while the TargetedAction keeps the node it was
    // started with.
    TargetedAction* targeted = TargetedAction::create(other, moved);
    EXPECT_EQ(targeted->getForcedTarget(), other);
    EXPECT_EQ(targeted->getDuration(), 1.0f);
    targeted->startWithTarget(node);
    EXPECT_EQ(moved->getTarget(), other);
    EXPECT_EQ(targeted->getTarget(), node);
    targeted->step(0);
    // A 2 s frame takes the 1 s inner action past its end, so the whole action is done.
    targeted->step(2.0f);
    EXPECT_TRUE(targeted->isDone());
    targeted->stop();
    EXPECT_EQ(journal, (Journal{"m.start", "m.update 1e-06", "m.update 1", "m.stop"}));
    EXPECT_EQ(targeted->getTarget(), node) << "its own target stays set";
    EXPECT_EQ(targeted->clone()->getForcedTarget(), other);
    // Both the clone and the reverse keep the forced target.
    EXPECT_EQ(targeted->reverse()->getForcedTarget(), other);
    EXPECT_EQ(TargetedAction::create(other, nullptr), nullptr);

    // No forced target: the inner action has no node to act on, and nothing breaks.
    TargetedAction* nowhere = TargetedAction::create(nullptr, Place::create(Vec2(5, 5)));
    nowhere->startWithTarget(node);
    nowhere->step(0);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    PoolManager::getInstance()->getCurrentPool()->clear();
}
