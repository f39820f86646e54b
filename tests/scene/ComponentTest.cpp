/*
 * Tests that components attached to a node are accepted once per name, retained only when
 * accepted, get their add, enter, update, exit and remove hooks in order, and drive the node's
 * scheduled update. JournalComponent writes "name.hook" lines into a vector the test owns, and
 * CountingNode counts its update calls, so each test checks the journal or the count after one
 * scheduler frame. Nodes are created autoreleased and retained for the length of a test. Each test
 * ends by releasing them and calling drainPool().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "scene/Component.h"
#include "scene/Node.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Notes its hooks into a shared journal and runs an optional step on update.
class JournalComponent : public Component
{
public:
    // Returns an autoreleased component. The journal is not owned and must outlive every hook
    // call, since note() writes through it without a null check.
    static JournalComponent* create(const std::string& name, std::vector<std::string>* journal)
    {
        auto* component = new JournalComponent();
        component->setName(name);
        component->_journal = journal;
        component->autorelease();
        return component;
    }
    void update(float) override
    {
        note("update");
        if (onUpdate)
            onUpdate();
    }
    void onEnter() override { note("enter"); }
    void onExit() override { note("exit"); }
    void onAdd() override { note("add"); }
    // Shows whether the owner is still set while onRemove runs. The first test expects
    // remove(owned), so removal calls this hook before clearing the owner.
    void onRemove() override { note(getOwner() ? "remove(owned)" : "remove(orphan)"); }
    // Optional step that runs after the update line is noted. Tests use it to change the owner's
    // components in the middle of the walk.
    std::function<void()> onUpdate;

private:
    // A line reads name.hook: component a entering gives a.enter.
    void note(const std::string& what) { _journal->push_back(getName() + "." + what); }
    std::vector<std::string>* _journal = nullptr;
};

// Counts its per-frame updates.
struct CountingNode : Node
{
    static CountingNode* create()
    {
        auto* node = new CountingNode();
        node->autorelease();
        return node;
    }
    void update(float delta) override
    {
        ++updates;
        // Passes on to Node::update, so counting frames does not replace the base behaviour.
        Node::update(delta);
    }
    int updates = 0;
};

// Advances the director's scheduler by one frame of 1/60 second.
void frame() { Director::getInstance()->getScheduler()->update(1.0f / 60); }

} // namespace

TEST(Components, AddGetRemoveAndHooks)
{
    std::vector<std::string> journal;
    CountingNode* node = CountingNode::create();
    // Retained so the node survives the autorelease pool until the explicit release at the end.
    node->retain();
    EXPECT_EQ(node->getComponent("a"), nullptr);
    // No component was ever added, so there is nothing to remove and this returns false.
    EXPECT_FALSE(node->removeComponent("a")) << "no container yet";

    JournalComponent* a = JournalComponent::create("a", &journal);
    JournalComponent* twin = JournalComponent::create("a", &journal);
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_FALSE(node->addComponent(twin)) << "the name is taken";
    // A count of 1 is the autorelease reference alone, so the refused add took no reference.
    EXPECT_EQ(twin->getReferenceCount(), 1u) << "a refused component is not retained";
    EXPECT_EQ(node->getComponent("a"), a);

    // Entering forwards enter to the components. The frame below reaches a.update only because
    // adding a scheduled the node's update.
    node->onEnter();
    frame();
    EXPECT_EQ(node->updates, 1) << "adding a component schedules the node's update";
    node->onExit();

    // The extra retain keeps a alive after removal drops the node's reference, so getOwner() and
    // the later release stay valid.
    a->retain();
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    // twin was never added, so removing it by pointer fails.
    EXPECT_FALSE(node->removeComponent(twin));
    EXPECT_EQ(journal, (std::vector<std::string>{"a.add", "a.enter", "a.update", "a.exit", "a.remove(owned)"}))
        << "onRemove comes before the owner is cleared";
    a->release();
    node->release();
    drainPool();
}

TEST(Components, LaterComponentsShareTheOneScheduledUpdate)
{
    std::vector<std::string> journal;
    CountingNode* node = CountingNode::create();
    node->retain();
    testing::internal::CaptureStdout();
    // Stdout is captured to check that the second add does not warn about an update that is
    // already scheduled.
    node->addComponent(JournalComponent::create("a", &journal));
    node->addComponent(JournalComponent::create("b", &journal));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "") << "no warning about an update already scheduled";
    node->onEnter();
    frame();
    EXPECT_EQ(node->updates, 1);
    node->onExit();
    node->release();
    drainPool();
}

TEST(Components, RemoveAllUnschedulesOnlyWhenThereWasSomething)
{
    std::vector<std::string> journal;
    CountingNode* node = CountingNode::create();
    node->retain();
    node->onEnter();
    // The node schedules its own update before any component exists.
    node->scheduleUpdate();
    // With no components this leaves the schedule alone, so the frame below still counts one
    // update.
    node->removeAllComponents();
    frame();
    EXPECT_EQ(node->updates, 1) << "nothing to remove: the node's own update stays";

    node->addComponent(JournalComponent::create("x", &journal));
    // This removal unschedules the node's update, including the one the node asked for itself, so
    // the count stays at 1.
    node->removeAllComponents();
    frame();
    EXPECT_EQ(node->updates, 1) << "after removing components the update is gone, also the node's own";
    EXPECT_EQ(journal.back(), "x.remove(owned)");
    node->onExit();
    node->release();
    drainPool();
}

TEST(Components, UpdateMayAddAndRemoveComponents)
{
    std::vector<std::string> journal;
    Node* node = Node::create();
    node->retain();
    JournalComponent* first = JournalComponent::create("first", &journal);
    JournalComponent* second = JournalComponent::create("second", &journal);
    node->addComponent(first);
    node->addComponent(second);
    // Whichever runs first removes the other (destroying it) and adds a newcomer.
    auto disrupt = [&](JournalComponent* other) {
        return [&, other] {
            // The lookup makes the step act only while other is still this node's component.
            if (node->getComponent(other->getName()) == other)
            {
                node->removeComponent(other);
                node->addComponent(JournalComponent::create("newcomer", &journal));
            }
        };
    };
    first->onUpdate = disrupt(second);
    second->onUpdate = disrupt(first);
    // The pool is drained here so the node holds the only references, and removing a component
    // destroys it.
    drainPool();

    journal.clear();
    node->update(0.1f);
    // Counts the lines that contain .update. A total of 1 also shows that the newcomer added
    // during the walk is not updated in it.
    const int updates = static_cast<int>(std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
        return line.find(".update") != std::string::npos;
    }));
    EXPECT_EQ(updates, 1) << "the removed component is not updated in the same walk";
    EXPECT_NE(node->getComponent("newcomer"), nullptr);
    // Components are removed before the node's reference is released.
    node->removeAllComponents();
    node->release();
    drainPool();
}
