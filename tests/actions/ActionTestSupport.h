#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "effects/ActionInterval.h"
#include "effects/ActionManager.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/HeadlessView.h"

namespace action_test {

using namespace tessera;

// What the probes did, in order: "name.start", "name.update 0.5", "name.stop".
using Journal = std::vector<std::string>;

inline std::string formatTime(float t)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", static_cast<double>(t));
    return text;
}

// An interval action that writes its calls into a journal and keeps every
// time it was updated with, exactly.
class Probe : public ActionInterval
{
public:
    static Probe* create(float duration, Journal* journal, std::string name)
    {
        auto* probe = new Probe(journal, std::move(name));
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        note(".start");
    }
    void update(float t) override
    {
        times.push_back(t);
        note(".update " + formatTime(t));
    }
    void stop() override
    {
        note(".stop");
        ActionInterval::stop();
    }
    Probe* clone() const override { return Probe::create(_duration, _journal, _name); }
    Probe* reverse() const override { return Probe::create(_duration, _journal, _name + "'"); }

    std::vector<float> times;

private:
    Probe(Journal* journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    void note(const std::string& what)
    {
        if (_journal)
            _journal->push_back(_name + what);
    }
    Journal* _journal;
    std::string _name;
};

// Runs `call` and returns what it printed (the engine log goes to stdout).
template <typename Call> std::string captureLog(Call&& call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// One headless 480 x 320 view on the Director for the whole binary: Follow
// reads the window size and sprites need a GL context. Each test gets an
// action manager of its own and a running scene to put nodes in.
class ActionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "actions", 480, 320); }

    void SetUp() override
    {
        manager = new ActionManager();
        scene = Scene::create();
        scene->retain();
        scene->setActionManager(manager);
        scene->onEnter();
    }

    void TearDown() override
    {
        scene->onExit();
        scene->cleanup();
        scene->release();
        // Entries keep their nodes, and nodes keep the manager: empty it first.
        manager->removeAllActions();
        manager->release();
        clearPool();
    }

    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A node on stage (running) that uses this test's manager.
    Node* stageNode(const std::string& name = "")
    {
        Node* node = Node::create();
        node->setName(name);
        node->setActionManager(manager);
        scene->addChild(node);
        return node;
    }

    // A node off stage (not running) that uses this test's manager; retained
    // by the pool until the pool is cleared.
    Node* offStageNode()
    {
        Node* node = Node::create();
        node->setActionManager(manager);
        return node;
    }

    void frames(int count, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i)
            manager->update(dt);
    }

    ActionManager* manager = nullptr;
    Scene* scene = nullptr;
    // Outlives the actions the pool releases in TearDown.
    Journal journal;
    inline static GLViewImpl* s_view = nullptr;
};

} // namespace action_test
