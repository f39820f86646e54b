/*
 * Tests the zero-duration actions and the call-function actions, using an ActionTest fixture that
 * supplies a scene, an action manager and helpers. The table test builds a fresh node for each
 * case and runs the action, or its reverse, through the manager for one update. It then compares a
 * text summary of the node's visibility, position, parenting and sprite flips. The other tests
 * drive steps by hand to show four things: an instant step ignores its delta, call functions fire
 * only on the manager's next update, copies and selector targets change what a call function
 * keeps, and an action whose function removes its own node is released after its step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ActionTestSupport.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionInstant.h"
#include "effects/ActionSequence.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace action_test;

namespace {

// What a node shows of the instant actions' work.
std::string stateOf(Node* node)
{
    std::string state = node->isVisible() ? "visible" : "hidden";
    state += " at " + formatTime(node->getPosition().x) + "," + formatTime(node->getPosition().y);
    state += node->getParent() ? " attached" : " detached";
    // Only sprites get the flip part, which is why the expected strings for plain nodes end at
    // "attached" or "detached".
    if (auto* sprite = dynamic_cast<Sprite*>(node))
        state += std::string(" flip ") + (sprite->isFlippedX() ? "x" : "-") + (sprite->isFlippedY() ? "y" : "-");
    return state;
}

struct InstantCase
{
    const char* label;
    // A factory rather than an action, so each case gets a newly made action.
    std::function<FiniteTimeAction*()> make;
    bool sprite;          // run on a sprite rather than a plain node
    bool viaReverse;      // run the action's reverse
    std::string expected; // stateOf the node after one step
};

} // namespace

TEST_F(ActionTest, InstantActionsAndTheirReverses)
{
    // Each node starts visible at 0,0 and attached, so an expected string shows only what the
    // action changed. For example, ToggleVisibility and its reverse both end hidden because each
    // toggles once.
    const InstantCase cases[] = {
        {"Show", [] { return Show::create(); }, false, false, "visible at 0,0 attached"},
        {"Show reversed hides", [] { return Show::create(); }, false, true, "hidden at 0,0 attached"},
        {"Hide", [] { return Hide::create(); }, false, false, "hidden at 0,0 attached"},
        {"Hide reversed shows", [] { return Hide::create(); }, true, true, "visible at 0,0 attached flip --"},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); }, false, false, "hidden at 0,0 attached"},
        {"ToggleVisibility reversed toggles", [] { return ToggleVisibility::create(); }, false, true,
         "hidden at 0,0 attached"},
        {"Place", [] { return Place::create(Vec2(12, -3)); }, false, false, "visible at 12,-3 attached"},
        {"Place reversed is the same place", [] { return Place::create(Vec2(12, -3)); }, false, true,
         "visible at 12,-3 attached"},
        {"RemoveSelf", [] { return RemoveSelf::create(); }, false, false, "visible at 0,0 detached"},
        {"RemoveSelf without cleanup", [] { return RemoveSelf::create(false); }, false, false,
         "visible at 0,0 detached"},
        {"FlipX on a sprite", [] { return FlipX::create(true); }, true, false, "visible at 0,0 attached flip x-"},
        {"FlipX true reversed is FlipX false", [] { return FlipX::create(true); }, true, true,
         "visible at 0,0 attached flip --"},
        {"FlipY on a sprite", [] { return FlipY::create(true); }, true, false, "visible at 0,0 attached flip -y"},
        {"FlipX on a plain node does nothing", [] { return FlipX::create(true); }, false, false,
         "visible at 0,0 attached"},
        {"FlipY on a plain node does nothing", [] { return FlipY::create(true); }, false, true,
         "visible at 0,0 attached"},
    };
    for (const InstantCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new node per case keeps one case's visibility or flips from carrying into the next.
        Node* node = c.sprite ? Sprite::create() : Node::create();
        ASSERT_NE(node, nullptr);
        node->setActionManager(manager);
        scene->addChild(node);
        // The reverse is taken from a newly made action, and whichever action results is the one
        // whose duration and clone are checked.
        FiniteTimeAction* action = c.viaReverse ? c.make()->reverse() : c.make();
        ASSERT_NE(action, nullptr);
        // Every instant action and every reverse in the table reports a duration of exactly zero.
        EXPECT_EQ(action->getDuration(), 0.0f);
        node->runAction(action);
        // runAction only registers the action; it counts as running until the manager's update
        // steps it.
        EXPECT_EQ(node->getNumberOfRunningActions(), 1);
        // One update of any length finishes a zero-length action, so the count below drops to
        // zero.
        manager->update(0.5f);
        EXPECT_EQ(stateOf(node), c.expected);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "done after its first step";
        // A copy does the same again from the node's new state.
        FiniteTimeAction* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        // typeid on the dereferenced pointers compares dynamic types, so a clone that came back as
        // a base-class object would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        // Takes the node off the scene so nodes from earlier cases do not pile up as its children.
        node->removeFromParent();
    }
}

TEST_F(ActionTest, InstantStepIgnoresDeltaAndRestartClearsDone)
{
    Node* node = stageNode();
    ToggleVisibility* toggle = ToggleVisibility::create();
    toggle->startWithTarget(node);
    EXPECT_FALSE(toggle->isDone());
    // One step of any delta completes the toggle: zero here, negative below.
    toggle->step(0.0f);
    EXPECT_TRUE(toggle->isDone());
    EXPECT_FALSE(node->isVisible());
    // Starting again clears the done flag, so the same action can toggle the node back.
    toggle->startWithTarget(node);
    EXPECT_FALSE(toggle->isDone());
    toggle->step(-5.0f);
    EXPECT_TRUE(node->isVisible()) << "toggled twice: as it was";

    // Without a target there is nothing to change.
    Hide* loose = Hide::create();
    // Called directly with no target ever set; the only check is that it reports done afterwards.
    loose->update(1.0f);
    EXPECT_TRUE(loose->isDone());
}

TEST_F(ActionTest, CallFuncRunsOnTheNextUpdateNotInRunAction)
{
    Node* node = stageNode();
    std::vector<std::string> calls;
    // Both are registered in this order, and neither function runs inside runAction itself.
    node->runAction(CallFunc::create([&] { calls.push_back("f"); }));
    node->runAction(CallFuncN::create([&](Node* n) { calls.push_back(n == node ? "n(node)" : "n(other)"); }));
    EXPECT_TRUE(calls.empty());
    // A zero-length update is enough: both fire in the order they were run, and CallFuncN receives
    // the node it ran on.
    manager->update(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"f", "n(node)"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // Place inside a Sequence after a 1 s action: placed when its share is over.
    node->runAction(Sequence::create(Probe::create(1, &journal, "m"), Place::create(Vec2(4, 4)), nullptr));
    // This first step's delta is ignored and counts as 1e-6 s, as the interval timing tests show.
    manager->update(0);
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    // After the first 0.5 s update the Probe has 0.500001 s of its 1 s, so Place has not run. This
    // update brings it to 1.000001 s, the Probe ends, and Place runs in the same frame.
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(4, 4));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, CallFuncCopiesAndSelectorTarget)
{
    int calls = 0;
    CallFunc* func = CallFunc::create([&] { ++calls; });
    CallFunc* copy = func->clone();
    // The clone carries the same function, and the reverse of a CallFunc runs it too, which gives
    // two calls.
    copy->execute();
    func->reverse()->execute();
    EXPECT_EQ(calls, 2);

    // With a selector target set the copy keeps the target and drops the function.
    Node* holder = Node::create();
    const unsigned before = holder->getReferenceCount();
    // Setting a selector target retains it, raising its reference count by one.
    func->setTargetCallback(holder);
    EXPECT_EQ(holder->getReferenceCount(), before + 1);
    EXPECT_EQ(func->getTargetCallback(), holder);
    func->execute();
    EXPECT_EQ(calls, 3) << "no selector: the function still runs";
    CallFunc* targeted = func->clone();
    EXPECT_EQ(targeted->getTargetCallback(), holder);
    targeted->execute();
    EXPECT_EQ(calls, 3) << "the copy has no function";
    func->setTargetCallback(nullptr);
    EXPECT_EQ(func->getTargetCallback(), nullptr);

    Node* seen = nullptr;
    CallFuncN* funcN = CallFuncN::create([&](Node* n) { seen = n; });
    Node* node = stageNode();
    CallFuncN* funcCopy = funcN->clone();
    // The copy calls its function with the node it was started on.
    funcCopy->startWithTarget(node);
    funcCopy->execute();
    EXPECT_EQ(seen, node);
    funcN->setTargetCallback(holder);
    seen = nullptr;
    CallFuncN* targetedN = funcN->clone();
    targetedN->startWithTarget(node);
    targetedN->execute();
    // As with CallFunc, a copy made while a selector target is set has no function, so seen stays
    // null.
    EXPECT_EQ(seen, nullptr);

    // Empty functions do nothing.
    CallFunc::create(nullptr)->execute();
    CallFuncN::create(nullptr)->execute();
}

TEST_F(ActionTest, CallFuncRemovingItsOwnNodeIsSalvaged)
{
    Node* node = stageNode();
    const ssize_t children = scene->getChildrenCount();
    bool destroyed = false;
    // A Ref whose destructor raises a flag, so the test can see when its last holder lets go.
    struct Watch : Ref
    {
        bool* flag;
        explicit Watch(bool* f) : flag(f) {}
        ~Watch() override { *flag = true; }
    };
    auto* watch = new Watch(&destroyed);
    CallFunc* func = CallFunc::create([node, watch] {
        // Removes the node with cleanup from inside the action's own function, while the manager
        // is stepping that action.
        node->removeFromParentAndCleanup(true);
        (void)watch;
    });
    func->setTargetCallback(watch); // released with the action
    // After setTargetCallback has retained it, dropping the creating reference leaves the action
    // as the watch's only holder.
    watch->release();
    node->runAction(func);
    clearPool(); // the scene, the manager's entry and the action hold what is left
    manager->update(0.0f);
    // The node is gone from the scene and no action is left, even though the removal happened
    // inside the step.
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(destroyed) << "the action was released after its step";
}
