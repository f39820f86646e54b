/*
 * Checks the exact log line, or the absence of one, that composite and wrapper actions produce
 * when made or started with missing parts. It also checks that every composite refuses to hold
 * itself. Each case is a call wrapped in captureLog, and the captured text is compared whole, so a
 * second line or a changed word fails the case. Failing creates return null and failing inits
 * return false. After the self-hold refusals, each composite is stepped to show it still runs with
 * the part it had.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "ActionTestSupport.h"
#include "effects/ActionFollow.h"
#include "effects/ActionInstant.h"
#include "effects/ActionRepeat.h"
#include "effects/ActionReverseTime.h"
#include "effects/ActionSequence.h"
#include "effects/ActionSpeed.h"

using namespace tessera;
using namespace action_test;

namespace {

// Composites made without their parts, as only a subclass can.
struct BareSequence : Sequence
{
    // Leaves the parts unset, which reaches the startWithTarget check for missing parts.
    BareSequence() = default;
};
struct BareSpawn : Spawn
{
    BareSpawn() = default;
};

// Builds the expected Speed start message with the same %p formatting, since the message embeds
// both pointer values; 160 characters hold the text and two pointers.
std::string speedStartLine(const void* target, const void* inner)
{
    char line[160];
    std::snprintf(line, sizeof(line), "Speed::startWithTarget error: target(%p) or _innerAction(%p) is nullptr!\n",
                  target, inner);
    return line;
}

} // namespace

TEST(ActionLogTexts, FailuresLogOneLineAndGiveNothing)
{
    Node* node = Node::create();
    Journal journal;
    Probe* probe = Probe::create(1, &journal, "p");
    Speed* speedWithout = Speed::create(Probe::create(1, &journal, "q"), 1.0f);
    // create refuses a null action, so the start check for a missing inner action is reached only
    // by clearing it afterwards.
    speedWithout->setInnerAction(nullptr);
    ReverseTime* reverse = ReverseTime::create(probe);
    auto* bareSequence = new BareSequence();
    auto* bareSpawn = new BareSpawn();

    struct Case
    {
        const char* label;
        std::function<void()> call;
        std::string log;
    };
    // Each call must log exactly the given text; the cases marked silent must log nothing while
    // still returning null.
    const Case cases[] = {
        {"Speed::create without an action", [] { EXPECT_EQ(Speed::create(nullptr, 2.0f), nullptr); },
         "Speed::initWithAction error: action is nullptr!\n"},
        {"Speed started without a node", [&] { Speed::create(probe, 1.0f)->startWithTarget(nullptr); },
         speedStartLine(nullptr, probe)},
        {"Speed started without an inner action", [&] { speedWithout->startWithTarget(node); },
         speedStartLine(node, nullptr)},
        {"Follow without a node", [] { EXPECT_EQ(Follow::create(nullptr), nullptr); },
         "Follow::initWithTarget error: followedNode is nullptr!\n"},
        {"Follow with offset without a node", [] { EXPECT_EQ(Follow::createWithOffset(nullptr, 1, 2), nullptr); },
         "Follow::initWithTarget error: followedNode is nullptr!\n"},
        {"Sequence of a null action", [&] { EXPECT_EQ(Sequence::createWithTwoActions(probe, nullptr), nullptr); },
         "Sequence::initWithTwoActions error: action is nullptr!!\n"},
        {"Sequence started without a node",
         [&] { Sequence::createWithTwoActions(probe, probe->clone())->startWithTarget(nullptr); },
         "Sequence::startWithTarget error: target is nullptr!\n"},
        {"Sequence started without its parts", [&] { bareSequence->startWithTarget(node); },
         "Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!\n"},
        {"Spawn of a null action", [&] { EXPECT_EQ(Spawn::createWithTwoActions(nullptr, probe), nullptr); },
         "Spawn::initWithTwoActions error: action is nullptr!\n"},
        {"Spawn started without a node",
         [&] { Spawn::createWithTwoActions(probe, probe->clone())->startWithTarget(nullptr); },
         "Spawn::startWithTarget error: target is nullptr!\n"},
        {"Spawn started without its parts", [&] { bareSpawn->startWithTarget(node); },
         "Spawn::startWithTarget error: _one or _two is nullptr!\n"},
        {"RepeatForever without an action", [] { EXPECT_EQ(RepeatForever::create(nullptr), nullptr); },
         "RepeatForever::initWithAction error:action is nullptr!\n"},
        {"ReverseTime init with null", [&] { EXPECT_FALSE(reverse->initWithAction(nullptr)); },
         "ReverseTime::initWithAction error: action is null or action equal to _other\n"},
        {"ReverseTime init with the action it holds",
         [&] {
             // Re-initialising with probe is accepted once; the second call, with probe now held,
             // logs the line and fails.
             EXPECT_TRUE(reverse->initWithAction(probe));
             EXPECT_FALSE(reverse->initWithAction(probe));
         },
         "ReverseTime::initWithAction error: action is null or action equal to _other\n"},
        {"silent: Repeat of null", [] { EXPECT_EQ(Repeat::create(nullptr, 3), nullptr); }, ""},
        {"silent: ReverseTime of null", [] { EXPECT_EQ(ReverseTime::create(nullptr), nullptr); }, ""},
        {"silent: TargetedAction of null", [&] { EXPECT_EQ(TargetedAction::create(node, nullptr), nullptr); }, ""},
        {"silent: empty Sequence list", [] { EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr); }, ""},
        {"silent: Sequence::create with a null first action",
         [] { EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(captureLog(c.call), c.log);
    }

    // A Sequence whose part has no reverse: null, through the pairing's log line.
    struct NoReverse : ActionInterval
    {
        NoReverse() { initWithDuration(1); }
        void update(float) override {}
    };
    auto* noReverse = new NoReverse();
    noReverse->autorelease();
    // Pairing forwards works; only reversing needs NoReverse's reverse, which NoReverse does not
    // override.
    Sequence* s = Sequence::createWithTwoActions(probe, noReverse);
    Sequence* reversed = nullptr;
    EXPECT_EQ(captureLog([&] { reversed = s->reverse(); }),
              "Sequence::initWithTwoActions error: action is nullptr!!\n");
    EXPECT_EQ(reversed, nullptr);

    // A composite that held itself would recurse without end: refused.
    Repeat* repeat = Repeat::create(probe->clone(), 2);
    RepeatForever* forever = RepeatForever::create(probe->clone());
    Sequence* sequence = Sequence::createWithTwoActions(probe->clone(), probe->clone());
    Spawn* spawn = Spawn::createWithTwoActions(probe->clone(), probe->clone());
    TargetedAction* targeted = TargetedAction::create(node, probe->clone());
    // Each refusal names the method it came from. A refused init returns false, and a refused
    // setter keeps the part it had.
    const Case selfCases[] = {
        {"Repeat", [&] { repeat->setInnerAction(repeat); }, "Repeat::setInnerAction : an action cannot hold itself\n"},
        {"Repeat init", [&] { EXPECT_FALSE(repeat->initWithAction(repeat, 3)); },
         "Repeat::initWithAction : an action cannot hold itself\n"},
        {"RepeatForever", [&] { forever->setInnerAction(forever); },
         "RepeatForever::setInnerAction : an action cannot hold itself\n"},
        {"RepeatForever init", [&] { EXPECT_FALSE(forever->initWithAction(forever)); },
         "RepeatForever::initWithAction : an action cannot hold itself\n"},
        {"Sequence", [&] { EXPECT_FALSE(sequence->initWithTwoActions(probe, sequence)); },
         "Sequence::initWithTwoActions : an action cannot hold itself\n"},
        {"Spawn", [&] { EXPECT_FALSE(spawn->initWithTwoActions(spawn, probe)); },
         "Spawn::initWithTwoActions : an action cannot hold itself\n"},
        {"ReverseTime", [&] { EXPECT_FALSE(reverse->initWithAction(reverse)); },
         "ReverseTime::initWithAction : an action cannot hold itself\n"},
        {"TargetedAction", [&] { EXPECT_FALSE(targeted->initWithTarget(node, targeted)); },
         "TargetedAction::initWithTarget : an action cannot hold itself\n"},
    };
    for (const Case& c : selfCases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(captureLog(c.call), c.log);
    }
    // Stepping each composite after the refusals shows that none ended up holding itself, which
    // would make start or step recurse without end.
    for (ActionInterval* action : std::initializer_list<ActionInterval*>{repeat, forever, sequence, spawn, targeted})
    {
        action->startWithTarget(node);
        action->step(0);
        action->step(0.5f);
    }
    // Repeat still holds its 1 s probe clone, so the refused setter left it unchanged.
    EXPECT_EQ(repeat->getInnerAction()->getDuration(), 1.0f);
    EXPECT_NE(forever->getInnerAction(), nullptr);

    // The bare composites were made with new, so they are released by hand.
    bareSequence->release();
    bareSpawn->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
