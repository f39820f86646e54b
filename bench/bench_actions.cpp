// The action engine's frame cost: ActionManager::update over 10,000 running
// nodes with 3 interval actions each (a move, a rotation and a scale, the
// setters a game's actions call most), against a hand loop that keeps the
// same timing (first step 1e-6, clamped normalised time) in flat records and
// calls the same setters. Also counts heap allocations during the updates,
// which must be none. Prints microseconds per update and the ratio.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CountingMalloc.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "effects/ActionInterval.h"
#include "effects/ActionManager.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

// Not constexpr: main replaces it with the first argument, and std::max turns a zero, a negative
// number or a non-number (which atoi reads as 0) into 1 node.
int kNodes = 10000;
constexpr int kFrames = 200;
constexpr int kRounds = 7;
constexpr float kDt = 1.0f / 60;
// Seven rounds of 200 updates at 1/60 s come to about 23.3 s. That is a normalised time of about
// 0.023 of the 1000 s duration, so no action reaches 1 or finishes, and the running count stays at
// 3 * kNodes throughout.
constexpr float kDuration = 1000.0f; // never finishes during the bench

// The shape of the transform actions: capture the start, apply a time.
class BenchMove : public ActionInterval
{
public:
    // Duration first, then the delta, and the action is handed back autoreleased; main empties the
    // current pool once every action has been queued.
    static BenchMove* create(const Vec2& delta)
    {
        auto* action = new BenchMove();
        action->initWithDuration(kDuration);
        action->_delta = delta;
        action->autorelease();
        return action;
    }
    // Reads the node's position at the moment the action starts, so update moves relative to it
    // rather than to a fixed point.
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        _start = target->getPosition();
    }
    // t is the normalised time: at t = 0.01 a delta of (300, 200) puts the node 3 and 2 points
    // from its start.
    void update(float t) override { _target->setPosition(_start + _delta * t); }

private:
    Vec2 _start, _delta;
};

class BenchRotate : public ActionInterval
{
public:
    static BenchRotate* create(float delta)
    {
        auto* action = new BenchRotate();
        action->initWithDuration(kDuration);
        action->_delta = delta;
        action->autorelease();
        return action;
    }
    // Same pattern as BenchMove: the rotation at start is the base that update adds delta * t to.
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        _start = target->getRotation();
    }
    void update(float t) override { _target->setRotation(_start + _delta * t); }

private:
    float _start = 0, _delta = 0;
};

class BenchScale : public ActionInterval
{
public:
    static BenchScale* create(float delta)
    {
        auto* action = new BenchScale();
        action->initWithDuration(kDuration);
        action->_delta = delta;
        action->autorelease();
        return action;
    }
    // Same pattern again, with the scale at start as the base.
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        _start = target->getScale();
    }
    void update(float t) override { _target->setScale(_start + _delta * t); }

private:
    float _start = 0, _delta = 0;
};

// The hand loop's record: the same three timings and values, flat.
struct HandRecord
{
    Node* node;
    float elapsed[3];
    bool firstTick;
    Vec2 posStart, posDelta;
    float rotStart, rotDelta;
    float scaleStart, scaleDelta;
};

// Clamps elapsed / kDuration to [0, 1]; the first step gives 1e-6 / 1000 = 1e-9.
inline float normalised(float elapsed)
{
    const float t = elapsed / kDuration;
    return t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);
}

// On the first call every elapsed time is set to 1e-6 instead of growing by dt; later calls add
// dt. The setters then run in the same order as the engine's actions: position, rotation, scale.
void handLoop(std::vector<HandRecord>& records, float dt)
{
    for (HandRecord& r : records)
    {
        for (float& elapsed : r.elapsed)
            elapsed = r.firstTick ? 1e-6f : elapsed + dt;
        r.firstTick = false;
        r.node->setPosition(r.posStart + r.posDelta * normalised(r.elapsed[0]));
        r.node->setRotation(r.rotStart + r.rotDelta * normalised(r.elapsed[1]));
        r.node->setScale(r.scaleStart + r.scaleDelta * normalised(r.elapsed[2]));
    }
}

// The scene is retained so it outlives the pool clear in main. Nodes sit on a grid 100 wide: node
// 250 is at (50, 2). A null manager leaves the node's own manager in place, and onEnter runs
// before main queues any action.
Scene* makeScene(std::vector<Node*>* nodes, ActionManager* manager)
{
    Scene* scene = Scene::create();
    scene->retain();
    for (int i = 0; i < kNodes; ++i)
    {
        Node* node = Node::create();
        if (manager)
            node->setActionManager(manager);
        node->setPosition(Vec2(float(i % 100), float(i / 100)));
        scene->addChild(node);
        nodes->push_back(node);
    }
    scene->onEnter();
    return scene;
}

// Divides one round's total by kFrames: 200 updates taking 40 ms give 200 us per update.
double microsecondsPerUpdate(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::micro>(elapsed).count() / kFrames;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        kNodes = std::max(1, std::atoi(argv[1]));
    Director::getInstance();

    // The engine: one manager, 10,000 nodes, 3 actions each.
    auto* manager = new ActionManager();
    std::vector<Node*> actionNodes;
    Scene* actionScene = makeScene(&actionNodes, manager);
    // Every action goes to the one shared manager, three per node.
    for (Node* node : actionNodes)
    {
        node->runAction(BenchMove::create(Vec2(300, 200)));
        node->runAction(BenchRotate::create(720));
        node->runAction(BenchScale::create(2));
    }

    // The hand loop over its own 10,000 nodes.
    std::vector<Node*> handNodes;
    Scene* handScene = makeScene(&handNodes, nullptr);
    std::vector<HandRecord> records;
    records.reserve(handNodes.size());
    // The fields follow HandRecord's order: zero elapsed times, firstTick set, and for each
    // transform the node's start value paired with the delta the engine's actions got.
    for (Node* node : handNodes)
        records.push_back({node,
                           {0, 0, 0},
                           true,
                           node->getPosition(),
                           Vec2(300, 200),
                           node->getRotation(),
                           720,
                           node->getScale(),
                           2});
    // The autorelease pool is emptied before any timing, so the objects autoreleased while
    // building are dealt with outside the timed rounds.
    PoolManager::getInstance()->getCurrentPool()->clear();

    std::printf("bench_actions: %d nodes x 3 running actions, %d updates per round, best of %d rounds\n", kNodes,
                kFrames, kRounds);
    // If the manager does not hold exactly three actions per node, the timings would compare
    // unequal work, so the run stops with status 1.
    if (manager->getNumberOfRunningActions() != 3 * kNodes)
    {
        std::printf("bench_actions: expected %d running actions, found %zd\n", 3 * kNodes,
                    manager->getNumberOfRunningActions());
        return 1;
    }

    double bestManager = 1e30, bestHand = 1e30;
    long managerAllocations = 0;
    for (int round = 0; round < kRounds; ++round)
    {
#ifdef COUNTING_MALLOC
        // Counting covers only the manager's updates; the hand loop runs with counting off.
        s_countMalloc = true;
#endif
        // Without COUNTING_MALLOC nothing raises s_allocations, so this difference stays 0 and the
        // exit status is 0.
        const long before = s_allocations.load();
        Clock::time_point start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            manager->update(kDt);
        const Clock::duration managerTime = Clock::now() - start;
        managerAllocations += s_allocations.load() - before;
#ifdef COUNTING_MALLOC
        s_countMalloc = false;
#endif

        // The hand loop runs right after the manager within the same round, so both sides meet the
        // same state of the machine.
        start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            handLoop(records, kDt);
        const Clock::duration handTime = Clock::now() - start;

        // Keeps the best round of each side, in microseconds per update.
        bestManager = std::min(bestManager, microsecondsPerUpdate(managerTime));
        bestHand = std::min(bestHand, microsecondsPerUpdate(handTime));
    }

    // Both sides ran the same number of frames: the nodes must agree.
    const Node* a = actionNodes[actionNodes.size() / 2];
    const Node* b = handNodes[handNodes.size() / 2];
    // Compares exact float values of the middle node on each side; any difference ends the run
    // with status 1.
    if (a->getPosition() != b->getPosition() || a->getRotation() != b->getRotation() || a->getScale() != b->getScale())
    {
        std::printf("bench_actions: the two loops disagree: (%g, %g) %g %g against (%g, %g) %g %g\n",
                    a->getPosition().x, a->getPosition().y, a->getRotation(), a->getScale(), b->getPosition().x,
                    b->getPosition().y, b->getRotation(), b->getScale());
        return 1;
    }

    // Per action: microseconds * 1000 / actions, so 300 us over 30,000 actions is 10 ns.
    std::printf("ActionManager::update: %.1f us per update (%.2f ns per action)\n", bestManager,
                bestManager * 1000.0 / (3 * kNodes));
    std::printf("hand loop:             %.1f us per update (%.2f ns per action)\n", bestHand,
                bestHand * 1000.0 / (3 * kNodes));
    std::printf("ratio: %.2f (target <= 2)\n", bestManager / bestHand);
#ifdef COUNTING_MALLOC
    std::printf("allocations during %d updates: %ld\n", kRounds * kFrames, managerAllocations);
#else
    std::printf("allocations: not counted in a sanitizer build\n");
#endif

    // The action scene runs cleanup before its release, and the hand scene does not. The manager's
    // actions are removed and the manager released only after both scenes.
    actionScene->onExit();
    actionScene->cleanup();
    actionScene->release();
    handScene->onExit();
    handScene->release();
    manager->removeAllActions();
    manager->release();
    // Status 1 when any allocation was counted during the manager's updates.
    return managerAllocations == 0 ? 0 : 1;
}
