/*
 * Checks the ActionManager through nodes and the ActionTest fixture: the order of stepping,
 * pausing, changes made by an action during its own step, the lifetime of actions and nodes
 * removed mid-pass, queries by tag and flags, switching managers, and how the Director ticks its
 * manager. Hooked and MortalNode write steps, stops and destructions into a Journal, so each test
 * compares the exact order of events. without drops lines by suffix, so a case can ignore stops or
 * destructions. Tests call clearPool so that the manager becomes the only holder of an object,
 * which lets the journal show the moment it is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionInstant.h"
#include "effects/ActionRepeat.h"
#include "effects/ActionSequence.h"
#include "core/Scheduler.h"

using namespace tessera;
using namespace action_test;

namespace {

// An interval action that runs a hook in its step (after stepping) and notes
// its steps, stops and destruction.
class Hooked : public ActionInterval
{
public:
    // The default duration of 10 keeps the action running through the few 0.1-second updates each
    // test makes. The object comes back autoreleased, like the library's own create functions.
    static Hooked* create(Journal* journal, std::string name, float duration = 10.0f)
    {
        auto* action = new Hooked(journal, std::move(name));
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    // The hook runs before ".gone" is written, so anything the hook does to the manager appears in
    // the journal ahead of the destruction line.
    ~Hooked() override
    {
        if (onDestroy)
            onDestroy();
        _journal->push_back(_name + ".gone");
    }
    // The step line comes first, then the base step, then the hook, so a hook that removes actions
    // acts only after this step has been recorded.
    void step(float dt) override
    {
        _journal->push_back(_name + ".step");
        ActionInterval::step(dt);
        if (onStep)
        {
            // The hook is copied before the call because a hook may clear onStep, which would
            // destroy the std::function while it runs; the copy keeps it alive until it returns.
            auto hook = onStep;
            hook();
        }
        // Writing ".returned" after the hook shows that the object could still be used after it
        // removed itself.
        if (noteReturn)
            _journal->push_back(_name + ".returned");
    }
    // Left empty, so only steps are recorded and the journal does not depend on progress values.
    void update(float) override {}
    void stop() override
    {
        _journal->push_back(_name + ".stop");
        ActionInterval::stop();
    }
    std::function<void()> onStep;
    std::function<void()> onDestroy;
    bool noteReturn = false;

private:
    // Private, so instances come only from create, which sets the duration and autoreleases.
    Hooked(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    Journal* _journal;
    std::string _name;
};

// A node that notes its destruction.
struct MortalNode : Node
{
    // The name set here is what the destructor writes, as "<name>.destroyed".
    static MortalNode* create(Journal* journal, std::string name)
    {
        auto* node = new MortalNode();
        node->_journal = journal;
        node->setName(name);
        node->autorelease();
        return node;
    }
    ~MortalNode() override { _journal->push_back(getName() + ".destroyed"); }
    Journal* _journal = nullptr;
};

// Keeps the lines that do not end with suffix; a line shorter than the suffix is always kept. For
// example, with ".stop", "b.stop" is dropped and "b.step" is kept.
Journal without(const Journal& journal, const std::string& suffix)
{
    Journal kept;
    for (const std::string& line : journal)
        if (line.size() < suffix.size() || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
            kept.push_back(line);
    return kept;
}

} // namespace

// With duration 1 and three updates of 0.5, the first update after runAction reports 1e-06, not
// 0.5. The second reports 0.5 + 1e-06 = 0.500001, and the third clamps to 1, which finishes the
// action and stops it.
TEST_F(ActionTest, RunStartsAtOnceAndStepsOnTheNextUpdate)
{
    Node* node = stageNode();
    Probe* probe = Probe::create(1, &journal, "p");
    // runAction returns the action it was given, and starts it right away on the node.
    EXPECT_EQ(node->runAction(probe), probe);
    EXPECT_EQ(journal, (Journal{"p.start"}));
    EXPECT_EQ(probe->getTarget(), node);
    manager->update(0.5f);
    manager->update(0.5f);
    manager->update(0.5f);
    EXPECT_EQ(journal, (Journal{"p.start", "p.update 1e-06", "p.update 0.500001", "p.update 1", "p.stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, OffStageActionsWaitForResume)
{
    Node* node = offStageNode();
    node->runAction(Probe::create(1, &journal, "p"));
    // The start happens even off stage, so start values are taken when the action is run, not when
    // the node is added.
    EXPECT_EQ(journal, (Journal{"p.start"})) << "start values are captured at once";
    frames(3);
    EXPECT_EQ(journal.size(), 1u) << "not stepped while off stage";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "paused actions count as running";
    // Adding the node to the scene resumes its paused entry, so the next update gives the first
    // step.
    scene->addChild(node); // onEnter resumes
    manager->update(0.1f);
    EXPECT_EQ(journal.back(), "p.update 1e-06");

    // Leaving the stage pauses, coming back resumes.
    node->removeFromParentAndCleanup(false);
    // While the node is off stage, no further step is recorded, so the journal stays at two lines.
    frames(2);
    EXPECT_EQ(journal.size(), 2u);
    scene->addChild(node);
    manager->update(0.1f);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(ActionTest, EntriesAndActionsStepInOrderOfAddition)
{
    Node* a = stageNode();
    Node* b = stageNode();
    // b's first action is run before a's, so b's entry is stepped first, and its actions go in the
    // order they were added.
    b->runAction(Hooked::create(&journal, "b1"));
    a->runAction(Hooked::create(&journal, "a1"));
    b->runAction(Hooked::create(&journal, "b2"));
    b->runAction(Hooked::create(&journal, "b3"));
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"b1.step", "b2.step", "b3.step", "a1.step"}));

    // The same action twice is there twice; an array grows past its first capacity.
    journal.clear();
    Hooked* twice = Hooked::create(&journal, "t");
    a->runAction(twice);
    // Running the same action twice makes two slots, and both are stepped.
    a->runAction(twice);
    for (int i = 0; i < 9; ++i)
        a->runAction(Hooked::create(&journal, "x"));
    // Two slots of t, nine x and the earlier a1 make 12 on a; with b's three actions the manager
    // holds 15.
    EXPECT_EQ(a->getNumberOfRunningActions(), 12);
    manager->update(0.1f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "t.step"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "x.step"), 9);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 15);
}

// Re-entrancy: what an action does during its own step, and what the rest of
// the pass sees.
TEST_F(ActionTest, ReentrantChangesDuringAStep)
{
    // Each case sets a hook on the middle action b of three actions a, b, c on one node, then
    // checks two updates and how many actions remain on the node.
    struct Case
    {
        const char* label;
        // Given the node, the second node and the three hooked actions (the
        // middle one hooked), sets the hook.
        std::function<void(Node*, Node*, Hooked**, Journal*)> hook;
        Journal firstPass;  // steps (and stops) of the first update
        Journal secondPass; // of the second update
        // The number of actions on the node after the second update.
        int leftOnNode;
    };
    const Case cases[] = {
        {"removes itself: the next action is still stepped",
         [](Node* n, Node*, Hooked** h, Journal*) { h[1]->onStep = [n, h] { n->stopAction(h[1]); }; },
         {"a.step", "b.step", "c.step"},
         {"a.step", "c.step"},
         2},
        {"removes the action after it: not stepped, nothing skipped",
         [](Node* n, Node*, Hooked** h, Journal*) { h[1]->onStep = [n, h] { n->stopAction(h[2]); }; },
         {"a.step", "b.step"},
         {"a.step", "b.step"},
         2},
        {"removes the action before it: the next one is not skipped",
         [](Node* n, Node*, Hooked** h, Journal*) { h[1]->onStep = [n, h] { n->stopAction(h[0]); }; },
         {"a.step", "b.step", "c.step"},
         {"b.step", "c.step"},
         2},
        {"stops every action of its node: nothing more is stepped",
         [](Node* n, Node*, Hooked** h, Journal*) { h[1]->onStep = [n] { n->stopAllActions(); }; },
         {"a.step", "b.step"},
         {},
         0},
        {"stops all and runs a new one: the new one is kept",
         [](Node* n, Node*, Hooked** h, Journal* j) {
             // The hook clears itself first, so d is not stopped again on the next pass.
             // stopAllActions also removes b while b is still stepping.
             h[1]->onStep = [n, h, j] {
                 h[1]->onStep = nullptr;
                 n->stopAllActions();
                 n->runAction(Hooked::create(j, "d"));
             };
         },
         {"a.step", "b.step"},
         {"d.step"},
         1},
        {"runs a new action on its node: stepped later in the same pass",
         [](Node* n, Node*, Hooked** h, Journal* j) {
             // d is appended after c and is still stepped in this pass, so four actions remain.
             h[1]->onStep = [n, h, j] {
                 h[1]->onStep = nullptr;
                 n->runAction(Hooked::create(j, "d"));
             };
         },
         {"a.step", "b.step", "c.step", "d.step"},
         {"a.step", "b.step", "c.step", "d.step"},
         4},
        {"runs an action on a node without actions: visited in the same walk",
         [](Node*, Node* other, Hooked** h, Journal* j) {
             // other had no entry before; the new entry is still visited later in the same walk.
             h[1]->onStep = [other, h, j] {
                 h[1]->onStep = nullptr;
                 other->runAction(Hooked::create(j, "o"));
             };
         },
         {"a.step", "b.step", "c.step", "o.step"},
         {"a.step", "b.step", "c.step", "o.step"},
         3},
        {"removes every action of every node",
         [](Node* n, Node*, Hooked** h, Journal*) {
             // removeAllActions clears every node, so c and the other node's actions are never
             // stepped.
             h[1]->onStep = [n] { n->getActionManager()->removeAllActions(); };
         },
         {"a.step", "b.step"},
         {},
         0},
        {"removes its actions by tag during its pass",
         [](Node* n, Node*, Hooked** h, Journal*) {
             // a and c share tag 5; removing by tag during b's step takes both, so only b remains.
             h[0]->setTag(5);
             h[2]->setTag(5);
             h[1]->onStep = [n] { n->stopAllActionsByTag(5); };
         },
         {"a.step", "b.step"},
         {"b.step"},
         1},
        {"stopped and restarted by its own removal: finishes cleanly",
         [](Node* n, Node*, Hooked** h, Journal*) {
             // Stopping b and running it again puts it after c, so b is stepped twice in the first
             // pass.
             h[1]->onStep = [n, h] {
                 h[1]->onStep = nullptr;
                 n->stopAction(h[1]);
                 n->runAction(h[1]);
             };
         },
         {"a.step", "b.step", "c.step", "b.step"},
         {"a.step", "c.step", "b.step"},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The journal is local to each case and shadows the fixture's, so cases cannot mix their
        // lines.
        Journal journal;
        Node* node = stageNode();
        Node* other = stageNode();
        Hooked* h[3] = {Hooked::create(&journal, "a"), Hooked::create(&journal, "b"), Hooked::create(&journal, "c")};
        for (Hooked* action : h)
            node->runAction(action);
        c.hook(node, other, h, &journal);
        manager->update(0.1f);
        // Stop lines are removed, so only the order of steps is compared.
        EXPECT_EQ(without(journal, ".stop"), c.firstPass);
        journal.clear();
        manager->update(0.1f);
        EXPECT_EQ(without(journal, ".stop"), c.secondPass);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.leftOnNode);
        // Hooks are cleared before the cleanup, so stopping the actions cannot set off their hooks
        // again.
        for (Hooked* action : h)
            action->onStep = nullptr;
        node->stopAllActions();
        other->stopAllActions();
        clearPool();
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionTest, ActionRemovedDuringItsStepLivesUntilTheStepReturns)
{
    struct Case
    {
        const char* label;
        std::function<void(Node*, Hooked*)> remove;
    } cases[] = {
        {"stopAction", [](Node* n, Hooked* a) { n->stopAction(a); }},
        {"stopActionByTag", [](Node* n, Hooked*) { n->stopActionByTag(3); }},
        {"stopAllActionsByTag", [](Node* n, Hooked*) { n->stopAllActionsByTag(3); }},
        {"stopActionsByFlags", [](Node* n, Hooked*) { n->stopActionsByFlags(4); }},
        {"stopAllActions", [](Node* n, Hooked*) { n->stopAllActions(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        journal.clear();
        Node* node = stageNode();
        Hooked* action = Hooked::create(&journal, "a");
        // The tag and flags match every removal in the cases, so each path removes the action
        // during its own step.
        action->setTag(3);
        action->setFlags(4);
        action->noteReturn = true;
        action->onStep = [node, action, remove = c.remove] { remove(node, action); };
        node->runAction(action);
        // Once the pool lets go, ".gone" right after ".returned" shows that the manager kept the
        // action alive until its step returned, then dropped it.
        clearPool(); // only the manager holds the action now
        manager->update(0.1f);
        EXPECT_EQ(journal, (Journal{"a.step", "a.returned", "a.gone"}));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionTest, SequenceStoppingItselfStaysValidUntilItsStepReturns)
{
    struct Watch : Ref
    {
        explicit Watch(Journal* j) : journal(j) {}
        ~Watch() override { journal->push_back("sequence released"); }
        Journal* journal;
    };
    Node* node = stageNode();
    const unsigned nodeRefs = node->getReferenceCount();
    CallFunc* stopper = CallFunc::create([node] { node->stopAllActions(); });
    // Watch is held only by the CallFunc, so its line marks the moment the sequence lets the
    // function go.
    auto* watch = new Watch(&journal);
    stopper->setTargetCallback(watch); // goes when the sequence lets the function go
    watch->release();
    node->runAction(Sequence::create(stopper, Probe::create(1, &journal, "tail"), nullptr));
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1) << "the entry holds the node";
    clearPool();
    // The CallFunc stops every action during the sequence's first step; the tail still starts and
    // updates once before the sequence is released.
    manager->update(0.1f);
    // The function ran first in the sequence's first step; the rest of that
    // step still ran on the salvaged sequence, released when it returned.
    EXPECT_EQ(journal, (Journal{"tail.start", "tail.update 1e-06", "sequence released"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // The entry's hold on the node and the pool's hold are both gone after the pass, so the count
    // is one below the start.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs - 1) << "the entry is gone (and so is the pool's hold)";
    manager->update(0.1f);
    EXPECT_EQ(journal.size(), 3u) << "not stepped again";
}

TEST_F(ActionTest, NodeHeldOnlyByItsEntryIsDroppedAtTheEndOfItsPass)
{
    struct Case
    {
        const char* label;
        bool paused;
        bool releaseDuringStep;
    } cases[] = {
        {"released before the update (and resumed)", false, false},
        {"released before the update, paused by leaving the stage", true, false},
        {"released during its own action's step", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Journal journal;
        // The node is attached to the fixture's manager and put on stage; after the pool clear,
        // its action entry is the only thing holding it.
        MortalNode* node = MortalNode::create(&journal, "n");
        node->setActionManager(manager);
        scene->addChild(node);
        Hooked* first = Hooked::create(&journal, "a");
        node->runAction(first);
        node->runAction(Hooked::create(&journal, "b"));
        // Removal happens during a's step, so a and b are both stepped before the node is dropped.
        if (c.releaseDuringStep)
            first->onStep = [node] { node->removeFromParentAndCleanup(false); };
        else
            node->removeFromParentAndCleanup(false); // leaving the stage pauses
        // Only the first case resumes the node; the second stays paused by leaving the stage, so
        // nothing is stepped.
        if (!c.paused && !c.releaseDuringStep)
            node->resume();
        clearPool();
        manager->update(0.1f);
        // The node is dropped at the end of the pass without stopping its actions: they are
        // destroyed last first, then the node.
        Journal expected = c.paused ? Journal{} : Journal{"a.step", "b.step"};
        // Dropped without stop: the actions (last first), then the node.
        expected.insert(expected.end(), {"b.gone", "a.gone", "n.destroyed"});
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionTest, RemoveSelfWithCleanupDuringItsStep)
{
    MortalNode* node = MortalNode::create(&journal, "n");
    node->setActionManager(manager);
    scene->addChild(node);
    node->runAction(Hooked::create(&journal, "before"));
    // RemoveSelf with cleanup removes the node during its step. "after" is then never stepped, and
    // both Hooked actions and the node are destroyed before update returns.
    node->runAction(RemoveSelf::create(true));
    node->runAction(Hooked::create(&journal, "after"));
    clearPool();
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"before.step", "after.gone", "before.gone", "n.destroyed"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, DestructorsThatTouchTheManager)
{
    // An action whose destruction stops and runs actions of its node and of
    // another node while the manager releases it.
    Node* node = stageNode();
    Node* other = stageNode();
    // The victim's destructor stops the actions of both nodes and runs a new one while the manager
    // is releasing the victim.
    Hooked* victim = Hooked::create(&journal, "v");
    victim->onDestroy = [node, other, j = &journal] {
        node->stopAllActions();
        other->stopAllActions();
        node->runAction(Hooked::create(j, "late"));
    };
    node->runAction(victim);
    node->runAction(Hooked::create(&journal, "x"));
    other->runAction(Hooked::create(&journal, "y"));
    clearPool();
    // With the pool cleared, stopping the victim destroys it; its hook removes x and y, and only
    // "late" is left on node.
    node->stopAction(victim);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "only the action run by the destructor";
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);

    // The same from the last pass of an entry whose node is released.
    Journal& second = journal;
    second.clear();
    MortalNode* mortal = MortalNode::create(&second, "m");
    mortal->setActionManager(manager);
    scene->addChild(mortal);
    Hooked* dying = Hooked::create(&second, "d");
    // dying is destroyed in the pass that drops mortal; its hook runs an action on other during
    // that release.
    dying->onDestroy = [mortal, other, &second] {
        mortal->stopAllActions();
        other->runAction(Hooked::create(&second, "o"));
    };
    mortal->runAction(dying);
    mortal->removeFromParentAndCleanup(false);
    clearPool();
    manager->update(0.1f);
    // The action run from the destructor is kept on other, and is stepped exactly once by the next
    // update.
    EXPECT_EQ(other->getNumberOfRunningActions(), 1);
    manager->update(0.1f);
    EXPECT_EQ(std::count(second.begin(), second.end(), "o.step"), 1);
}

TEST_F(ActionTest, ReentrantUpdateIsIgnored)
{
    Node* node = stageNode();
    Hooked* action = Hooked::create(&journal, "a");
    std::string log;
    // The nested update is made from inside a step; it must log its refusal and must not step a
    // again.
    action->onStep = [this, &log] { log = captureLog([this] { manager->update(0.1f); }); };
    node->runAction(action);
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"a.step"}));
    EXPECT_EQ(log, "ActionManager::update : called during an update, ignored\n");
}

TEST_F(ActionTest, PauseAndResumeTargets)
{
    Node* a = stageNode();
    Node* b = stageNode();
    Node* c = stageNode();
    a->runAction(Hooked::create(&journal, "a"));
    b->runAction(Hooked::create(&journal, "b"));
    c->runAction(Hooked::create(&journal, "c"));
    // A paused entry still counts as running, so the manager reports all three.
    manager->pauseTarget(b);
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"a.step", "c.step"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 3);

    // Only the entries running at the time are paused and returned, in entry order, so b is not
    // included.
    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2);
    EXPECT_EQ(paused.at(0), a);
    EXPECT_EQ(paused.at(1), c);
    journal.clear();
    manager->update(0.1f);
    EXPECT_TRUE(journal.empty());
    // Resuming the returned list leaves b paused, because b was paused before and is not in the
    // list.
    manager->resumeTargets(paused);
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"a.step", "c.step"})) << "the already paused entry stays paused";
    manager->resumeTarget(b);
    journal.clear();
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"a.step", "b.step", "c.step"}));

    // Pausing a node without actions makes no entry; its first action then runs.
    Node* d = stageNode();
    // Pausing a node with no actions makes no entry, so the action d runs later is not paused.
    manager->pauseTarget(d);
    d->runAction(Hooked::create(&journal, "d"));
    journal.clear();
    manager->update(0.1f);
    EXPECT_EQ(journal.back(), "d.step");

    // Node::pause and resume reach the manager.
    a->pause();
    journal.clear();
    manager->update(0.1f);
    EXPECT_EQ(journal, (Journal{"b.step", "c.step", "d.step"}));
    a->resume();
}

TEST_F(ActionTest, TagsFlagsAndQueries)
{
    Node* node = stageNode();
    Node* other = stageNode();
    auto tagged = [&](const char* name, int tag, unsigned flags) {
        Hooked* action = Hooked::create(&journal, name);
        action->setTag(tag);
        action->setFlags(flags);
        node->runAction(action);
        return action;
    };
    // Tags 1 are on a, c and d; the flags are a 0x1, b 0x2, c 0x6, d 0x8.
    Hooked* a = tagged("a", 1, 0x1);
    Hooked* b = tagged("b", 2, 0x2);
    Hooked* c = tagged("c", 1, 0x6);
    Hooked* d = tagged("d", 1, 0x8);
    other->runAction(Hooked::create(&journal, "o"));
    // Looking up tag -1 finds other's untagged action, which is then retagged to 1 for the check
    // at the end.
    other->getActionByTag(-1)->setTag(1);

    EXPECT_EQ(node->getActionByTag(1), a);
    EXPECT_EQ(node->getActionByTag(2), b);
    EXPECT_EQ(node->getActionByTag(9), nullptr);
    // Three of node's actions have tag 1; with other's action the manager runs 4 + 1 = 5.
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(1), 3);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 2), 1u);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 5);

    // Only the first action with tag 1, a, is removed, which leaves c as the first match.
    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActionsByTag(1), 2) << "only the first";
    EXPECT_EQ(node->getActionByTag(1), c);
    node->stopActionsByFlags(0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3) << "mask 0 removes nothing";
    // Mask 0xC matches c (0x6 & 0x4) and d (0x8), which leaves only b.
    node->stopActionsByFlags(0x4 | 0x8);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(node->getActionByTag(2), b);
    (void)d;
    node->stopAllActionsByTag(2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(other->getNumberOfRunningActionsByTag(1), 1) << "other nodes keep theirs";

    // The tag and flag removals look at the original target: an action
    // started elsewhere by hand is not taken.
    Hooked* moved = tagged("m", 3, 0x1);
    moved->startWithTarget(other);
    node->stopActionByTag(3);
    node->stopActionsByFlags(0x1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActionsByTag(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // Null arguments and unknown targets are ignored.
    manager->addAction(nullptr, node, false);
    manager->addAction(Hooked::create(&journal, "n"), nullptr, false);
    manager->removeAction(nullptr);
    manager->removeActionByTag(1, nullptr);
    manager->removeAllActionsByTag(1, nullptr);
    manager->removeActionsByFlags(1, nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->pauseTarget(nullptr);
    manager->resumeTarget(nullptr);
    EXPECT_EQ(manager->getActionByTag(1, nullptr), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(nullptr, 1), 0u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    // stray was never run, so removing it through the manager or the node does nothing.
    Hooked* stray = Hooked::create(&journal, "s");
    manager->removeAction(stray);
    node->stopAction(stray);
}

TEST_F(ActionTest, NodeServicesAndCleanup)
{
    Node* node = stageNode();
    node->runAction(Hooked::create(&journal, "a"));

    // Another manager: the old one drops the node's actions.
    auto* second = new ActionManager();
    // Switching managers drops the node's actions from the old one, and new actions go to the new
    // one.
    node->setActionManager(second);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    node->runAction(Hooked::create(&journal, "b"));
    EXPECT_EQ(second->getNumberOfRunningActionsInTarget(node), 1);
    journal.clear();
    second->update(0.1f);
    manager->update(0.1f);
    // Destruction lines are left out; the check is that only b is stepped, and that a is no longer
    // stepped by either manager.
    EXPECT_EQ(without(journal, ".gone"), (Journal{"b.step"}));
    // Switching back drops b from the second manager.
    node->setActionManager(manager);
    EXPECT_EQ(second->getNumberOfRunningActions(), 0);
    second->release();

    // cleanup removes actions for good.
    node->runAction(Hooked::create(&journal, "c"));
    // cleanup removes the node's actions for good.
    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // A manager's destruction drops what it holds.
    clearPool();
    // The alias names the third scenario's journal, which is the same fixture journal.
    Journal& last = journal;
    last.clear();
    auto* third = new ActionManager();
    MortalNode* mortal = MortalNode::create(&last, "m");
    mortal->setActionManager(third);
    mortal->runAction(Hooked::create(&last, "z"));
    // Moving the node to the fixture's manager drops z from the third manager. Once the pool
    // clears, nothing holds z, so it is the only line.
    mortal->setActionManager(manager); // the node let go of the third manager
    mortal->setActionManager(third);
    mortal->runAction(Hooked::create(&last, "z2"));
    // z2 and its node are still held by the third manager's entry, so neither is destroyed by the
    // pool clear.
    clearPool();
    EXPECT_EQ(last, (Journal{"z.gone"}));
    // Removing everything releases z2, then the entry's hold on mortal, which destroys it.
    third->removeAllActions();
    EXPECT_EQ(last, (Journal{"z.gone", "z2.gone", "m.destroyed"}));
    third->release();
}

TEST_F(ActionTest, DirectorTicksItsManagerFirst)
{
    // The Director's manager is what new nodes use, and the scheduler runs it.
    Director* director = Director::getInstance();
    Node* node = Node::create();
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    // The manager's update count before one scheduler tick.
    const unsigned before = director->getActionManager()->getUpdateCount();
    unsigned seenByNextUpdate = 0;
    int marker = 0;
    // A per-frame callback one step after the system priority records the manager's count, showing
    // whether the actions were stepped earlier in the same tick.
    director->getScheduler()->schedulePerFrame(
        [&](float) { seenByNextUpdate = director->getActionManager()->getUpdateCount(); }, &marker,
        Scheduler::PRIORITY_SYSTEM + 1, false);
    director->getScheduler()->update(0.1f);
    director->getScheduler()->unscheduleUpdate(&marker);
    EXPECT_EQ(director->getActionManager()->getUpdateCount(), before + 1);
    EXPECT_EQ(seenByNextUpdate, before + 1) << "actions step before every other per-frame update";
}
