#include "DispatcherFixture.h"

using namespace tessera;

using ListenerOrder = DispatcherTest;

TEST_F(ListenerOrder, TopmostNodeFirst)
{
    // parent holds: back (z -1), front (z 1); raised has a higher global z and
    // lies deepest in the tree.
    std::vector<std::string> log;
    Node* parent = addNode(scene, "parent");
    Node* back = addNode(parent, "back", -1);
    Node* front = addNode(parent, "front", 1);
    Node* other = addNode(scene, "other");
    Node* raised = addNode(back, "raised");
    raised->setGlobalZOrder(5.0f);

    for (Node* node : {back, raised, parent, front, other})
        dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, node->getName()), node);

    // Draw order: back, parent, front, other; raised after all of them.
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"raised", "other", "front", "parent", "back"}));
}

TEST_F(ListenerOrder, ListenersOfOneNodeKeepTheirOrderOfBinding)
{
    std::vector<std::string> log;
    Node* node = addNode(scene, "node");
    for (const char* name : {"first", "second", "third"})
        dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, name), node);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(ListenerOrder, ChangingLocalZReordersForTheNextTouch)
{
    std::vector<std::string> log;
    Node* a = addNode(scene, "a", 1);
    Node* b = addNode(scene, "b", 2);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "a"), a);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "b"), b);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"b", "a"}));

    a->setLocalZOrder(3);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"a", "b"}));
    b->setGlobalZOrder(1.0f);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ListenerOrder, NoRunningSceneLeavesTheOrderDirtyUntilOneRuns)
{
    std::vector<std::string> log;
    Scene* next = Scene::create();
    director->popToSceneStackLevel(0);
    ASSERT_EQ(director->getRunningScene(), nullptr);

    Node* low = Node::create();
    low->setName("low");
    next->addChild(low, 1);
    Node* high = Node::create();
    high->setName("high");
    next->addChild(high, 2);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "low"), low);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "high"), high);

    // No scene: no scene-graph listener is reached and nothing is sorted.
    EXPECT_TRUE(touchOrder(&log).empty());

    director->runWithScene(next);
    director->setNextScene();
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"high", "low"}));
}

TEST_F(ListenerOrder, UserDataWordsAreClearAfterASort)
{
    std::vector<std::string> log;
    Node* path = addNode(scene, "path");
    Node* leaf = addNode(path, "leaf", -3);
    Node* bystander = addNode(scene, "bystander");
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "leaf"), leaf);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "path"), path);
    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"path", "leaf"}));
    for (Node* node : std::initializer_list<Node*>{scene, path, leaf, bystander})
        EXPECT_EQ(node->getUserData(), nullptr) << node->getName();
}

// A listener node outside the running scene (here a running node hung nowhere,
// as the notification node is) is not reached by the walk. It must not keep its
// ordering mark: the mark would rank its listener among the drawn nodes'
// indices, and stay in the node to steer later walks.
TEST_F(ListenerOrder, NodesTheWalkDoesNotReachSortLastAndKeepNoMark)
{
    std::vector<std::string> log;
    Node* detachedParent = Node::create();
    detachedParent->setName("detached parent");
    Node* outside = addNode(detachedParent, "outside");
    detachedParent->onEnter(); // running, but not under the running scene

    Node* a = addNode(scene, "a", 1);
    Node* b = addNode(scene, "b", 2);
    Node* c = addNode(scene, "c", 3);
    // Bound first, so a tie with a drawn node's index would put it ahead.
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "outside"), outside);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "a"), a);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "b"), b);
    dispatcher->addEventListenerWithSceneGraphPriority(recordingTouchListener(&log, "c"), c);

    EXPECT_EQ(touchOrder(&log), (std::vector<std::string>{"c", "b", "a", "outside"}));
    EXPECT_EQ(outside->getUserData(), nullptr);
    EXPECT_EQ(detachedParent->getUserData(), nullptr);
    detachedParent->onExit();
}
