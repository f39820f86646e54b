/*
 * Exercises the node tree. It covers child order by local z and arrival, and removal by pointer,
 * tag and name, including a removal started from inside another. It covers name-pattern
 * enumeration in recursive, path and regex forms, with malformed and oversized patterns, plus
 * scene lookup, descriptions and user objects. It also covers life-cycle hooks with the script
 * events they post, script update scheduling, and the refusal of adds that would give a child two
 * parents or form a cycle. Most tests build small trees of named nodes, act on them, and compare
 * name lists or captureLog output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "SceneTestSupport.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "scene/Node.h"
#include "scene/ParallaxNode.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Collects child names in list order, the form most assertions compare against.
std::vector<std::string> namesOf(const Vector<Node*>& children)
{
    std::vector<std::string> names;
    for (Node* child : children)
        names.push_back(child->getName());
    return names;
}

// Creates an autoreleased node with a name and a local z, set before any addChild.
Node* named(const std::string& name, int z = 0)
{
    Node* node = Node::create();
    node->setName(name);
    node->setLocalZOrder(z);
    return node;
}

// Removes a sibling from its own cleanup.
struct SiblingRemover : Node
{
    // Plain new plus autorelease, as the other test nodes do, so the pool drain frees it.
    static SiblingRemover* create()
    {
        auto* node = new SiblingRemover();
        node->autorelease();
        return node;
    }
    // Removes the victim from the shared parent before the base cleanup runs, so one removal
    // starts a second while the first is under way. The guard skips this when there is no victim
    // or no parent.
    void cleanup() override
    {
        if (victim && getParent())
            getParent()->removeChild(victim);
        Node::cleanup();
    }
    Node* victim = nullptr;
};

} // namespace

TEST(NodeTree, ChildrenSortByLocalZThenArrival)
{
    Node* parent = Node::create();
    parent->addChild(named("a"));
    parent->addChild(named("b"));
    parent->addChild(named("c"), -1);
    parent->addChild(named("d"));
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"a", "b", "c", "d"}))
        << "new children wait at the end until the next sort";
    // Sorting puts c (z -1) first. a, b and d keep their arrival order because all three have z 0.
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"c", "a", "b", "d"}));

    // Reordering a to the z 0 it already has still moves it behind b and d after the sort, so
    // reorderChild renews the arrival order.
    parent->reorderChild(parent->getChildByName("a"), 0);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"c", "b", "d", "a"}))
        << "a reordered child goes behind its equal siblings";

    // Setting b's z to its current 0 must not move it, unlike the reorderChild call just above.
    parent->getChildByName("b")->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"c", "b", "d", "a"}))
        << "the current z order changes nothing";

    // d at -5 sorts ahead of c at -1, and the others keep their relative order.
    parent->getChildByName("d")->setLocalZOrder(-5);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_EQ(parent->getChildByName("d")->getLocalZOrder(), -5);
    EXPECT_EQ(parent->getChildrenCount(), 4);

    // Tag and name forms set only what they name.
    Node* tagged = named("keeps", 0);
    // The z-and-tag form sets z 3 and tag 42 but leaves the name given earlier.
    parent->addChild(tagged, 3, 42);
    EXPECT_EQ(tagged->getTag(), 42);
    EXPECT_EQ(tagged->getName(), "keeps");
    EXPECT_EQ(tagged->getLocalZOrder(), 3);
    EXPECT_EQ(parent->getChildByTag(42), tagged);
    EXPECT_EQ(tagged->getParent(), parent);
}

TEST(NodeTree, RemovalByTagAndName)
{
    Node* parent = Node::create();
    Node* first = named("first");
    Node* second = named("second");
    Node* third = named("x");
    // first and second both carry tag 7, so the tag removal has two candidates.
    parent->addChild(first, 0, 7);
    parent->addChild(second, 0, 7);
    parent->addChild(third);
    // Retained so first and third survive their removal and can be inspected; the matching
    // releases follow the checks.
    first->retain();
    third->retain();

    std::string out = captureLog([&] { parent->removeChildByTag(99); });
    EXPECT_EQ(out, "") << "a missing tag logs nothing";
    EXPECT_EQ(parent->getChildrenCount(), 3);

    // With two children tagged 7, only the first in list order goes, and second moves to index 0.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildren().at(0), second) << "only the first child with the tag";
    EXPECT_EQ(first->getParent(), nullptr);
    // A removed child's user data reads null afterwards.
    EXPECT_EQ(first->getUserData(), nullptr);

    parent->removeChildByName("x");
    EXPECT_EQ(third->getUserData(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1);
    first->release();
    third->release();

    // A word that is the index of another child does not mislead removeChild.
    Node* a = named("a");
    Node* b = named("b");
    parent->addChild(a);
    parent->addChild(b);
    // The list is now second, a, b, so 1 is a's index. With that as b's user data, removeChild(b)
    // must still remove b and leave a.
    b->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(1)));
    parent->removeChild(b);
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"second", "a"}));
}

TEST(NodeTree, RemovalFromACleanupHookFallsBackToTheSearch)
{
    Node* parent = Node::create();
    SiblingRemover* remover = SiblingRemover::create();
    remover->setName("remover");
    Node* kept = named("kept");
    Node* victim = named("victim");
    // The remover sits at index 0 with tag 1, followed by kept and then victim.
    parent->addChild(remover, 0, 1);
    parent->addChild(kept);
    parent->addChild(victim);
    remover->victim = victim;
    // The victim's word names the remover's index, not its own.
    victim->setUserData(nullptr);

    // Removing the remover runs its cleanup, which removes victim from the same parent
    // mid-removal. Only kept may be left, so both removals found their own nodes.
    parent->removeChildByTag(1);
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"kept"}));
}

TEST(NodeTree, RemoveAllChildrenDetachesEach)
{
    Node* parent = Node::create();
    Node* a = named("a");
    // The retain gives a a reference outside the parent, so its count can be read after the parent
    // lets go.
    a->retain();
    parent->addChild(a);
    parent->addChild(named("b"));
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    // create's autoreleased reference plus the retain make 2; the reference the parent held is
    // gone.
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the parent's reference is gone";
    a->release();
}

TEST(NodeTree, EnumerateChildrenPatterns)
{
    // root: a (b1 "b", c (b2 "b")), b3 "b"
    Node* root = named("root");
    Node* a = named("a");
    Node* b1 = named("b");
    Node* c = named("c");
    Node* b2 = named("b");
    Node* b3 = named("b");
    root->addChild(a);
    root->addChild(b3);
    a->addChild(b1);
    a->addChild(c);
    c->addChild(b2);

    // Collects the nodes the callback sees. The callback returns stopAtFirst, and a true return
    // ends the search.
    auto found = [&](const std::string& pattern, bool stopAtFirst = false) {
        std::vector<Node*> nodes;
        root->enumerateChildren(pattern, [&](Node* node) {
            nodes.push_back(node);
            return stopAtFirst;
        });
        return nodes;
    };
    struct Case
    {
        const char* pattern;
        std::vector<Node*> expected;
    };
    // The orders spell out the walk: b3 is a direct child of root, b1 sits under a, and b2 under
    // c, in that order.
    const Case cases[] = {
        {"//b", {b3, b1, b2}}, // every depth, a node's children before its later siblings'
        {"b", {b3}},           // direct children only
        {"a/b", {b1}},         // children named b of children named a
        {"a/c/b", {b2}},       //
        {"//[ab]", {a, b3, b1, b2}},
        {"c/..", {c}}, // one level further down, under any child
        {"//", {}},    // two characters: used whole, not the recursive prefix
        {"x", {}},     //
    };
    for (const Case& test : cases)
        EXPECT_EQ(found(test.pattern), test.expected) << test.pattern;
    // With the callback returning true, the first match, b3, is the only one reported.
    EXPECT_EQ(found("//b", true), std::vector<Node*>{b3}) << "true stops the search";

    std::vector<Node*> visited;
    // The bool form takes no pattern. true walks every descendant in pre-order, false only the
    // direct children. Each callback returns false, so neither walk stops early.
    root->enumerateChildren(true, [&](Node* node) {
        visited.push_back(node);
        return false;
    });
    EXPECT_EQ(visited, (std::vector<Node*>{a, b1, c, b2, b3})) << "each node before its descendants";
    visited.clear();
    root->enumerateChildren(false, [&](Node* node) {
        visited.push_back(node);
        return false;
    });
    EXPECT_EQ(visited, (std::vector<Node*>{a, b3}));
}

TEST(NodeTree, MalformedPatternLogsAndMatchesNothing)
{
    Node* root = named("root");
    root->addChild(named("["));
    // Each is an invalid regular expression: "[" and "(" are unclosed, and [z-a] is a reversed
    // range. Each must return false, make no callback and log the message.
    for (const char* pattern : {"[", "//(", "a/[z-a]"})
    {
        int calls = 0;
        // Starts true so a false return shows up as a change.
        bool result = true;
        const std::string out = captureLog([&] {
            result = root->enumerateChildren(pattern, [&](Node*) {
                ++calls;
                return false;
            });
        });
        EXPECT_FALSE(result) << pattern;
        EXPECT_EQ(calls, 0) << pattern;
        EXPECT_NE(out.find("invalid name pattern"), std::string::npos) << pattern << ": " << out;
    }
    int calls = 0;
    // "\\[" is backslash and bracket, a regex for a literal "[" that matches the child added
    // above. A string literal converts to bool by a standard conversion, which overload resolution
    // ranks above the conversion to std::string. One call, stopped by the true return, shows the
    // pattern was used.
    root->enumerateChildren("\\[", [&](Node*) { return ++calls > 0; });
    EXPECT_EQ(calls, 1) << "a literal takes the pattern form, not the recursion flag";
}

TEST(NodeTree, PatternsAndNamesTooLongToMatchAreSkipped)
{
    // The regex engine recurses per character: 64 KiB overflowed the stack.
    const std::string huge(64 * 1024, 'x');
    Node* root = named("root");
    root->addChild(named(huge));
    root->addChild(named("x"));
    struct Case
    {
        std::string pattern;
        std::vector<std::string> found;
        bool logged;
    };
    // The oversized name is matched by no pattern, not even ".*" or "x+", so only the
    // one-character child is ever found. Oversized patterns log; the short ones do not.
    const Case cases[] = {
        {huge, {}, true},        {"//" + huge, {}, true},
        {"x/" + huge, {}, true}, {".*", {"x"}, false}, // the long name is matched by no pattern
        {"x+", {"x"}, false},
    };
    for (const Case& test : cases)
    {
        std::vector<std::string> found;
        const std::string out = captureLog([&] {
            root->enumerateChildren(test.pattern, [&](Node* node) {
                found.push_back(node->getName());
                return false;
            });
        });
        // Only the first 8 characters label a failure, so a 64 KiB pattern is never printed.
        EXPECT_EQ(found, test.found) << test.pattern.substr(0, 8);
        EXPECT_EQ(out.find("invalid name pattern") != std::string::npos, test.logged) << test.pattern.substr(0, 8);
    }
    // Exact-name lookup still reaches the oversized child; only pattern matching skips it.
    EXPECT_EQ(root->getChildByName(huge)->getName().size(), huge.size()) << "found by its exact name";
}

TEST(NodeTree, IdentityAndScene)
{
    Node* node = Node::create();
    node->setTag(5);
    // Both descriptions are compared exactly, including the node's missing closing bracket and the
    // scene's lower-case "tag".
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");

    Node* object = Node::create();
    node->setUserObject(object);
    // The count is create's reference plus the one the node holds for its user object.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u) << "the same object is retained before the old is released";
    // Clearing with null gives back the node's reference, leaving 1.
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);

    Scene* scene = Scene::createWithSize(Size(10, 10));
    EXPECT_EQ(scene->getScene(), nullptr) << "a scene answers null for itself";
    Node* parent = Node::create();
    // getScene walks up through the parents: node, then parent, then scene, two levels up.
    scene->addChild(parent);
    parent->addChild(node);
    EXPECT_EQ(node->getScene(), scene);
    // A tree whose root is a plain node answers null, for the leaf and the root alike.
    Node* root = Node::create();
    Node* orphan = Node::create();
    root->addChild(orphan);
    EXPECT_EQ(orphan->getScene(), nullptr) << "a root that is not a scene";
    EXPECT_EQ(root->getScene(), nullptr);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    // Frees the autoreleased scene and nodes before the next test.
    drainPool();
}

TEST(NodeLifeCycle, HooksScriptEventsAndAttachedCount)
{
    ScopedScriptEngine script;
    RecordingScriptEngine& engine = *script.engine;
    Node* root = Node::create();
    // Retained so root outlives any pool drain until the release at the end.
    root->retain();
    Node* child = Node::create();
    root->addChild(child);
    std::vector<std::string> hooks;
    root->setOnEnterCallback([&] { hooks.push_back("enter"); });
    root->setOnExitCallback([&] { hooks.push_back("exit"); });
    root->setonEnterTransitionDidFinishCallback([&] { hooks.push_back("entered"); });
    root->setonExitTransitionDidStartCallback([&] { hooks.push_back("exiting"); });

    // The attached count is global, so the test measures against the value taken just before its
    // own onEnter.
    const int attached = Node::getAttachedNodeCount();
    // The first onEnter attaches root and child, giving +2.
    root->onEnter();
    EXPECT_EQ(Node::getAttachedNodeCount(), attached + 2);
    // A second onEnter on a running node leaves the count as it was. It still posts events and
    // runs hooks again, as the doubled entries below show.
    root->onEnter();
    EXPECT_EQ(Node::getAttachedNodeCount(), attached + 2) << "a running node is not counted twice";
    EXPECT_TRUE(child->isRunning());
    root->onEnterTransitionDidFinish();
    root->onExitTransitionDidStart();
    root->onExit();
    EXPECT_EQ(Node::getAttachedNodeCount(), attached);
    EXPECT_FALSE(child->isRunning());
    // In the expected list, cleanup is the only step where root's event precedes the child's.
    root->cleanup();

    using E = RecordingScriptEngine::NodeEvent;
    // For enter, transition and exit, the child's event comes before root's. Each onEnter call
    // posts one such pair, so two calls give four entries.
    const std::vector<E> expected = {
        {child, kNodeOnEnter},
        {root, kNodeOnEnter},
        {child, kNodeOnEnter},
        {root, kNodeOnEnter},
        {child, kNodeOnEnterTransitionDidFinish},
        {root, kNodeOnEnterTransitionDidFinish},
        {child, kNodeOnExitTransitionDidStart},
        {root, kNodeOnExitTransitionDidStart},
        {child, kNodeOnExit},
        {root, kNodeOnExit},
        {root, kNodeOnCleanup},
        {child, kNodeOnCleanup},
    };
    ASSERT_EQ(engine.nodeEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(engine.nodeEvents[i] == expected[i]) << "event " << i << ": action " << engine.nodeEvents[i].action;
    // The root callbacks run once per call, so two onEnter calls give two "enter" entries.
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter", "enter", "entered", "exiting", "exit"}));

    // A child added to a running parent that finished its transition enters fully.
    engine.nodeEvents.clear();
    // Re-entering posts child and root events for each of the two calls, so late's two events land
    // at indices 4 and 5.
    root->onEnter();
    root->onEnterTransitionDidFinish();
    Node* late = Node::create();
    // Added to a running parent that has finished its transition, late gets onEnter and
    // onEnterTransitionDidFinish at once.
    root->addChild(late);
    EXPECT_TRUE(late->isRunning());
    ASSERT_EQ(engine.nodeEvents.size(), 6u);
    EXPECT_TRUE((engine.nodeEvents[4] == E{late, kNodeOnEnter}));
    EXPECT_TRUE((engine.nodeEvents[5] == E{late, kNodeOnEnterTransitionDidFinish}));
    // Exits root and late before the release, leaving nothing running.
    root->onExit();
    root->release();
}

TEST(NodeLifeCycle, NoScriptEventsWithoutAnEngine)
{
    Node* node = Node::create();
    // Runs every hook with no engine installed; the test passes if none of them fails.
    node->onEnter();
    node->onExit();
    node->cleanup();
    SUCCEED();
}

TEST(NodeSchedule, ScriptUpdateHandlerAndPausedRegistration)
{
    ScopedScriptEngine script;
    RecordingScriptEngine& engine = *script.engine;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* node = Node::create();

    // Handler 5 at priority 0; then handler 6 takes its place.
    node->scheduleUpdateWithPriorityLua(5, 0);
    node->scheduleUpdateWithPriorityLua(6, 0);
    EXPECT_EQ(engine.removedHandlers, std::vector<int>{5}) << "the first handler is dropped before the second is kept";
    EXPECT_EQ(node->getScriptUpdateHandler(), 6);
    // The node is not running, so its update goes in paused.
    EXPECT_TRUE(scheduler->isTargetPaused(node)) << "registered paused while off stage";

    // Calling update directly forwards to the script handler, posting handler 6 with elapse 0.5.
    node->update(0.5f);
    ASSERT_EQ(engine.scheduleEvents.size(), 1u);
    EXPECT_EQ(engine.scheduleEvents[0], std::make_pair(6, 0.5f));

    // Entering resumes the paused target.
    node->onEnter();
    EXPECT_FALSE(scheduler->isTargetPaused(node));
    // Unscheduling hands handler 6 to removeScriptHandler and resets the stored handler to 0.
    node->unscheduleUpdate();
    EXPECT_EQ(engine.removedHandlers, (std::vector<int>{5, 6}));
    EXPECT_EQ(node->getScriptUpdateHandler(), 0);
    // Leaves the node off stage for the next test.
    node->onExit();
}

TEST(NodeTree, AddChildRefusesASecondParentAndCycles)
{
    // root (running) -> a -> b: every refused add logs one line and changes neither
    // the lists nor the parent links, so later removals and adds stay consistent.
    Node* root = named("root");
    Node* a = named("a");
    Node* b = named("b");
    root->addChild(a);
    a->addChild(b);
    // The tree is running, so the refusals are checked on running nodes too.
    root->onEnter();
    struct Case
    {
        const char* what;
        Node* parent;
        Node* child;
        const char* log;
    } cases[] = {
        {"b again under a", a, b, "Node::addChild : child already has a parent\n"},
        {"b under another node", root, b, "Node::addChild : child already has a parent\n"},
        {"the running root under its child", a, root,
         "Node::addChild : a node cannot be added under its own descendant\n"},
        {"the root under its grandchild", b, root,
         "Node::addChild : a node cannot be added under its own descendant\n"},
        {"a node under itself", a, a, "Node::addChild : a node cannot be its own child\n"},
        {"no node", a, nullptr, "Node::addChild : child must not be null\n"},
    };
    // Every refused add passes z 3 and tag 9. After each one, all three child lists and parent
    // links are compared with the original tree.
    for (const Case& c : cases)
    {
        // captureLog returns everything logged during the call, so each refusal must log exactly
        // its one line.
        EXPECT_EQ(captureLog([&] { c.parent->addChild(c.child, 3, 9); }), c.log) << c.what;
        EXPECT_EQ(namesOf(root->getChildren()), std::vector<std::string>{"a"}) << c.what;
        EXPECT_EQ(namesOf(a->getChildren()), std::vector<std::string>{"b"}) << c.what;
        EXPECT_TRUE(b->getChildren().empty()) << c.what;
        EXPECT_EQ(root->getParent(), nullptr) << c.what;
        EXPECT_EQ(a->getParent(), root) << c.what;
        EXPECT_EQ(b->getParent(), a) << c.what;
    }

    // Added twice, then removed once: gone from the list as well as unlinked, so it
    // can join another parent, and the former root can go under it.
    b->removeFromParent();
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(a->getChildren().empty());
    // With b detached, it is no longer a descendant of root, so root may go under it.
    b->addChild(root);
    EXPECT_EQ(root->getParent(), b);
    EXPECT_EQ(namesOf(b->getChildren()), std::vector<std::string>{"root"});
    root->removeFromParent();
    // Leaves root off stage and without a parent, still holding a.
    root->onExit();

    // The other lists a child can join check the same way.
    ProtectedNode* guarded = ProtectedNode::create();
    ParallaxNode* parallax = ParallaxNode::create();
    // a still has root as its parent, so each container refuses it with its own message.
    EXPECT_EQ(captureLog([&] { guarded->addProtectedChild(a); }),
              "ProtectedNode::addProtectedChild : child already has a parent\n");
    // Saved so the check below shows the refused parallax add left a where it was.
    const Vec2 position = a->getPosition();
    EXPECT_EQ(captureLog([&] { parallax->addChild(a, 1, Vec2(0.5f, 0.5f), Vec2(7, 7)); }),
              "ParallaxNode::addChild : child already has a parent\n");
    EXPECT_EQ(parallax->getParallaxArray()->num, 0) << "no record of a refused child";
    EXPECT_EQ(a->getPosition(), position);
    EXPECT_EQ(a->getParent(), root);
}
