/*
 * Holds helpers for the scene tests: a script engine that records what nodes send it, a guard that
 * installs it for one scope, a node that journals its draws and counts matrix queries, and a pool
 * drain. Tests install the engine, build nodes, act, then read the recorded vectors. The test
 * nodes are autoreleased when made and freed only when drainPool clears the current pool.
 */
#pragma once

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/ScriptSupport.h"
#include "scene/Node.h"

namespace scene_test {

// A script engine that writes down the node events, schedule events and
// handler removals it is given. Install it before creating the nodes: each
// node notes the engine's type when it is made.
class RecordingScriptEngine : public tessera::ScriptEngineProtocol
{
public:
    struct NodeEvent
    {
        const tessera::Node* node;
        int action;
        // Compares node address and action code only, so expected sequences can be written as
        // brace lists and checked entry by entry.
        bool operator==(const NodeEvent& other) const { return node == other.node && action == other.action; }
    };

    int getScriptType() override { return tessera::kScriptTypeLua; }
    void removeScriptObjectByObject(tessera::Ref*) override {}
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int, int) override { return 0; }
    // Only node and schedule events are recorded. Every other event type is accepted with result 0
    // and dropped.
    int sendEvent(tessera::ScriptEvent* event) override
    {
        if (event->type == tessera::ScriptEventType::NODE)
        {
            auto* data = static_cast<tessera::BasicScriptData*>(event->data);
            // The value points at the int action code, such as kNodeOnEnter, which is stored with
            // the sending node.
            nodeEvents.push_back({static_cast<tessera::Node*>(data->nativeObject), *static_cast<int*>(data->value)});
        }
        else if (event->type == tessera::ScriptEventType::SCHEDULE)
        {
            auto* data = static_cast<tessera::SchedulerScriptData*>(event->data);
            scheduleEvents.push_back({data->handler, data->elapse});
            // A schedule event from the update path must arrive without a node pointer, or the
            // running test fails here.
            EXPECT_EQ(data->node, nullptr);
        }
        return 0;
    }
    bool handleAssert(const char*) override { return true; }
    bool parseConfig(tessera::ConfigType, const std::string&) override { return false; }

    std::vector<NodeEvent> nodeEvents;
    std::vector<std::pair<int, float>> scheduleEvents;
    std::vector<int> removedHandlers;
};

// Installs a recording engine for the life of the object.
struct ScopedScriptEngine
{
    ScopedScriptEngine()
    {
        // The pointer is kept so the test can read the recordings while the engine is installed.
        engine = new RecordingScriptEngine();
        tessera::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    // Uninstalls on scope exit, so later tests run with no engine unless they install their own.
    ~ScopedScriptEngine() { tessera::ScriptEngineManager::getInstance()->removeScriptEngine(); }
    RecordingScriptEngine* engine;
};

// A node that notes its draws (by name) into a shared journal.
class JournalNode : public tessera::Node
{
public:
    static JournalNode* create(const std::string& name, std::vector<std::string>* journal)
    {
        // Built with plain new and set up by hand, then autoreleased so drainPool frees it when
        // nothing else holds it.
        auto* node = new JournalNode();
        node->setName(name);
        node->_journal = journal;
        node->autorelease();
        return node;
    }
    // Records rather than renders. It appends the name only when a journal was given, and keeps
    // the last flags, the last transform and a draw count for later checks.
    void draw(tessera::Renderer*, const tessera::Mat4& transform, uint32_t flags) override
    {
        if (_journal)
            _journal->push_back(getName());
        lastFlags = flags;
        lastTransform = transform;
        ++draws;
    }
    // Counts each request for the node's own matrix, so tests can see whether a visit recomputed
    // it. The using-declaration below keeps the base class's other overloads visible; this
    // override would otherwise hide them.
    const tessera::Mat4& getNodeToParentTransform() const override
    {
        ++transformQueries;
        return Node::getNodeToParentTransform();
    }
    using tessera::Node::getNodeToParentTransform;

    uint32_t lastFlags = 0;
    tessera::Mat4 lastTransform;
    int draws = 0;
    // Mutable because the counting override is const.
    mutable int transformQueries = 0;

protected:
    std::vector<std::string>* _journal = nullptr;
};

// Clearing the current autorelease pool releases the objects it holds, so nodes no test retained
// are freed between cases.
inline void drainPool() { tessera::PoolManager::getInstance()->getCurrentPool()->clear(); }

} // namespace scene_test
