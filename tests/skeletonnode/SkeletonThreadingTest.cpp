// Threaded skeleton drawing: tickets, prepared pools and their counts across frames, the listeners
// that trim idle pools once threaded drawing is switched off, hiding and full transparency.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "SkeletonNodeSupport.h"
#include "editor-support/skeleton/SkeletonRuntime.h"

using namespace skeleton_test;

namespace {

struct SkeletonThreadingTest : SkeletonNodeTest
{
    void SetUp() override
    {
        SkeletonNodeTest::SetUp();
        node = boxes(2);
        ASSERT_NE(node, nullptr);
        node->retain();
        node->onEnter(); // tasks run only for a running node
    }

    void TearDown() override
    {
        if (node)
        {
            QWThreadPool::getInstance()->waitAll();
            runMainThreadFunctions();
            node->onExit();
            node->release();
        }
        SkeletonNodeTest::TearDown();
    }

    // Holds every worker of the pool until the returned promise is set.
    std::shared_ptr<std::promise<void>> blockWorkers()
    {
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> open = gate->get_future().share();
        auto started = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < 4; ++i)
            QWThreadPool::getInstance()->enqueue([open, started] {
                ++*started;
                open.wait();
            });
        while (started->load() < 4)
            std::this_thread::yield();
        return gate;
    }

    // One threaded frame of the node: submit, queue, let the task finish, render, end the frame.
    void threadedFrame()
    {
        node->draw(renderer, Mat4::IDENTITY, 0);
        QWThreadPool::getInstance()->waitAll();
        renderer->render();
        afterDraw();
        runMainThreadFunctions();
    }

    SkeletonRenderer* node = nullptr;
};

TEST_F(SkeletonThreadingTest, OnlyTheNewestQueuedTaskRuns)
{
    const unsigned int references = node->getReferenceCount();
    auto gate = blockWorkers();
    std::atomic<int> first{0}, second{0};
    node->runThread([&] { ++first; });
    node->runThread([&] { ++second; });
    EXPECT_EQ(node->getDrawTicket(), 2);
    EXPECT_EQ(node->getReferenceCount(), references + 2) << "each queued task holds the node";
    gate->set_value();
    QWThreadPool::getInstance()->waitAll();
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 1);
    EXPECT_EQ(node->getDrawTicket(), 0);
    runMainThreadFunctions();
    EXPECT_EQ(node->getReferenceCount(), references);
}

TEST_F(SkeletonThreadingTest, AFrameDuringARunningTaskQueuesNothing)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> running{false};
    std::atomic<int> later{0};
    node->runThread([&] {
        running = true;
        released.wait();
    });
    while (!running)
        std::this_thread::yield();
    EXPECT_LT(node->getDrawTicket(), 0);
    node->runThread([&] { ++later; });
    EXPECT_LT(node->getDrawTicket(), 0) << "nothing queued while the task runs";
    release.set_value();
    QWThreadPool::getInstance()->waitAll();
    EXPECT_EQ(later.load(), 0);
    EXPECT_EQ(node->getDrawTicket(), 0);

    auto gate = blockWorkers();
    node->runThread([&] { ++later; });
    EXPECT_EQ(node->getDrawTicket(), 1);
    gate->set_value();
    QWThreadPool::getInstance()->waitAll();
    EXPECT_EQ(later.load(), 1);
}

TEST_F(SkeletonThreadingTest, PreparedCommandsLiveUntilTheFrameThatSubmittedThemEnds)
{
    director->setSkeletonThreadDrawEnabled(true);
    // The first frame has nothing prepared: it only queues.
    node->draw(renderer, Mat4::IDENTITY, 0);
    QWThreadPool::getInstance()->waitAll();
    BatchThreadPool* prepared = node->getPreparedPool();
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->getOwner(), node);
    EXPECT_EQ(prepared->getRecordedCommands().size(), 2u);
    EXPECT_EQ(prepared->getReferenceCount(), 1);
    renderer->render();
    afterDraw();
    runMainThreadFunctions();

    // The next frame submits it; its task replaces it before the frame ends, yet it stays whole.
    node->draw(renderer, Mat4::IDENTITY, 0);
    QWThreadPool::getInstance()->waitAll();
    BatchThreadPool* next = node->getPreparedPool();
    ASSERT_NE(next, prepared);
    EXPECT_EQ(prepared->getReferenceCount(), 1) << "held by the frame";
    EXPECT_EQ(prepared->getRecordedCommands().size(), 2u);
    renderer->render();
    afterDraw();
    runMainThreadFunctions();
    EXPECT_EQ(prepared->getReferenceCount(), 0) << "free once its frame was rendered";
    EXPECT_TRUE(prepared->getRecordedCommands().empty());
    EXPECT_EQ(prepared->getOwner(), nullptr);

    // Drawing synchronously drops the prepared pool.
    director->setSkeletonThreadDrawEnabled(false);
    node->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->getPreparedPool(), nullptr);
    EXPECT_EQ(next->getReferenceCount(), 0);
}

TEST_F(SkeletonThreadingTest, HiddenOrTransparentNodesLoseTheirPreparedCommands)
{
    director->setSkeletonThreadDrawEnabled(true);
    threadedFrame();
    ASSERT_NE(node->getPreparedPool(), nullptr);
    node->setVisible(false);
    EXPECT_EQ(node->getPreparedPool(), nullptr);
    node->setVisible(true);
    // Shown again, the next frame submits nothing; its task prepares anew.
    node->draw(renderer, Mat4::IDENTITY, 0);
    QWThreadPool::getInstance()->waitAll();
    EXPECT_NE(node->getPreparedPool(), nullptr);
    renderer->render();
    afterDraw();
    runMainThreadFunctions();

    node->setOpacity(0);
    threadedFrame();
    EXPECT_EQ(node->getPreparedPool(), nullptr);
    for (BatchThreadPool* pool : BatchThreadPool::getPools())
        EXPECT_NE(pool->getOwner(), node) << "every pool of the node went back";
}

TEST_F(SkeletonThreadingTest, IdlePoolsAreTrimmedToTenOnceThreadingIsOff)
{
    QWThreadPool::getInstance()->waitAll();
    runMainThreadFunctions();
    const uint64_t key = BatchThreadPool::getMainThreadKey() + 7;
    const auto take = [&](size_t count) {
        std::vector<BatchThreadPool*> taken;
        for (size_t i = 0; i < count; ++i)
            taken.push_back(BatchThreadPool::getPool(key, nullptr));
        return taken;
    };
    for (BatchThreadPool* pool : BatchThreadPool::getPools())
        ASSERT_EQ(pool->getReferenceCount(), 0);
    ASSERT_LE(BatchThreadPool::getPools().size(), 9u);

    // Nine pools: nothing goes.
    for (BatchThreadPool* pool : take(9))
        pool->release();
    ASSERT_EQ(BatchThreadPool::getPools().size(), 9u);
    BatchThreadPool::onSwitchDisableThread();
    EXPECT_EQ(BatchThreadPool::getPools().size(), 9u);

    // Fourteen with six in use: the four idle pools nearest the end go.
    std::vector<BatchThreadPool*> fourteen = take(14);
    ASSERT_EQ(BatchThreadPool::getPools().size(), 14u);
    std::vector<BatchThreadPool*> inUse;
    for (size_t i = 0; i < fourteen.size(); ++i)
    {
        const bool busy = i % 2 == 0 && i < 12;
        if (busy)
            inUse.push_back(fourteen[i]);
        else
            fourteen[i]->release();
    }
    BatchThreadPool::onSwitchDisableThread();
    std::vector<BatchThreadPool*> expected;
    for (size_t i = 0; i < 11; ++i)
        if (i != 9)
            expected.push_back(fourteen[i]);
    EXPECT_EQ(BatchThreadPool::getPools(), expected);
    for (BatchThreadPool* pool : inUse)
        pool->release();

    // Switched off and on again before the posted trimming runs: nothing goes.
    for (BatchThreadPool* pool : take(14))
        pool->release();
    director->setSkeletonThreadDrawEnabled(true);
    director->setSkeletonThreadDrawEnabled(false);
    afterDraw();
    director->setSkeletonThreadDrawEnabled(true);
    runMainThreadFunctions();
    EXPECT_EQ(BatchThreadPool::getPools().size(), 14u);

    // Switched off: the frame after it posts the trimming of idle pools down to ten.
    director->setSkeletonThreadDrawEnabled(false);
    afterDraw();
    EXPECT_EQ(BatchThreadPool::getPools().size(), 14u);
    runMainThreadFunctions();
    EXPECT_EQ(BatchThreadPool::getPools().size(), 10u);
}

} // namespace
