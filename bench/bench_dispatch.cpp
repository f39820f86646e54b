// Cost of one touch dispatch through many listeners and of one scheduler tick
// with many entries. Prints microseconds per call.

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/EventTouch.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

// One untimed call first, then the mean over iterations, in microseconds.
template <typename F> double microsecondsPerCall(int iterations, F&& call)
{
    call(); // warm up
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i)
        call();
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return elapsed / iterations;
}

// Sorts every node's children, recursing down the tree, so the sibling order is settled before
// dispatch reads it.
void sortTree(Node* node)
{
    node->sortAllChildren();
    for (Node* child : node->getChildren())
        sortTree(child);
}

// A scheduler target whose update and tick both just count calls.
struct Ticker : Ref
{
    long count = 0;
    void update(float) { ++count; }
    void tick(float) { ++count; }
};

} // namespace

int main()
{
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);

    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->setNextScene();

    // 1,000 scene-graph listeners on 20 groups of 50 nodes, 100 fixed ones.
    long began = 0;
    std::vector<Node*> leaves;
    for (int g = 0; g < 20; ++g)
    {
        Node* group = Node::create();
        // Group z orders cycle through -1, 0 and 1. Leaf orders (i * 7) % 11 - 5 fall in -5..5, so
        // siblings are stored out of z order.
        scene->addChild(group, g % 3 - 1);
        for (int i = 0; i < 50; ++i)
        {
            Node* leaf = Node::create();
            group->addChild(leaf, (i * 7) % 11 - 5);
            auto* listener = EventListenerTouchOneByOne::create();
            // Returning false leaves the touch unclaimed, so the dispatch goes on through the
            // other listeners.
            listener->onTouchBegan = [&began](Touch*, Event*) {
                ++began;
                return false;
            };
            dispatcher->addEventListenerWithSceneGraphPriority(listener, leaf);
            leaves.push_back(leaf);
        }
    }
    for (int i = 0; i < 100; ++i)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&began](Touch*, Event*) {
            ++began;
            return false;
        };
        // The first 50 fixed listeners get priorities -1 to -50 and the rest 51 to 100, so none
        // uses priority 0.
        dispatcher->addEventListenerWithFixedPriority(listener, i < 50 ? -1 - i : 1 + i);
    }
    // The pool is drained only after every node and listener has been attached to the scene or
    // dispatcher.
    PoolManager::getInstance()->getCurrentPool()->clear();
    sortTree(scene);

    Touch finger;
    // Touch id 0 at (10, 10).
    finger.setTouchInfo(0, 10.0f, 10.0f);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&finger});

    const double steady = microsecondsPerCall(2000, [&] { dispatcher->dispatchEvent(&event); });
    std::printf("touch dispatch, 1000 scene-graph + 100 fixed listeners, order unchanged: %.2f us/call\n", steady);

    int flip = 0;
    const double resorted = microsecondsPerCall(2000, [&] {
        // One node moves every frame: the scene-graph order is computed again.
        leaves[static_cast<size_t>(flip % 1000)]->setLocalZOrder((flip & 1) ? 3 : -3);
        ++flip;
        sortTree(scene);
        dispatcher->dispatchEvent(&event);
    });
    std::printf("touch dispatch, same listeners, re-sorted each time:     %.2f us/call\n", resorted);

    // Scheduler: 10,000 per-frame entries and 10,000 timers on other targets.
    Scheduler scheduler;
    std::vector<Ticker*> tickers;
    // The first 10,000 tickers get per-frame updates with priorities (i % 5) - 2, from -2 to 2.
    // The other 10,000 get tick timers with a 0 interval.
    for (int i = 0; i < 20000; ++i)
        tickers.push_back(new Ticker());
    for (int i = 0; i < 10000; ++i)
        scheduler.scheduleUpdate(tickers[static_cast<size_t>(i)], (i % 5) - 2, false);
    for (int i = 10000; i < 20000; ++i)
        scheduler.schedule(CC_SCHEDULE_SELECTOR(Ticker::tick), tickers[static_cast<size_t>(i)], 0.0f, false);

    const double tick = microsecondsPerCall(500, [&] { scheduler.update(1.0f / 60.0f); });
    std::printf("Scheduler::update, 10000 per-frame entries + 10000 timers: %.2f us/call\n", tick);

    // Everything is unscheduled before release, so the scheduler keeps no entries for the tickers
    // being released.
    scheduler.unscheduleAll();
    for (auto* ticker : tickers)
        ticker->release();
    // Printing the count uses the callbacks' result.
    std::printf("(%ld began calls)\n", began);
    return 0;
}
