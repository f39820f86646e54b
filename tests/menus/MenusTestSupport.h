#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ScriptSupport.h"
#include "effects/MenuItem.h"
#include "support/TouchSceneTest.h"

namespace menus_test {

using namespace tessera;

template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// One script event as the engine received it; pointers are only compared.
struct ScriptCall
{
    ScriptEventType type;
    int code; // touch phase, key code; -1 when the kind has none
    const void* object;
    const void* detail; // the touch, the acceleration, or the first of the touches
    size_t count;       // touches in a multi-touch event
    const void* event;

    bool operator==(const ScriptCall& o) const
    {
        return type == o.type && code == o.code && object == o.object && detail == o.detail && count == o.count &&
               event == o.event;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ScriptCall& c)
{
    return out << "{type " << static_cast<int>(c.type) << ", code " << c.code << ", object " << c.object << ", detail "
               << c.detail << ", count " << c.count << ", event " << c.event << "}";
}

// A script engine that writes down the events it is sent. Single-touch
// events answer `touchResult`. Install it before making the nodes: each node
// notes the engine's type when it is made.
class RecordingScriptEngine : public ScriptEngineProtocol
{
public:
    explicit RecordingScriptEngine(int type) : _type(type) {}

    int getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int) override {}
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int, int) override { return 0; }
    bool handleAssert(const char*) override { return true; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

    int sendEvent(ScriptEvent* event) override
    {
        ScriptCall call{event->type, -1, nullptr, nullptr, 0, nullptr};
        switch (event->type)
        {
        case ScriptEventType::TOUCH:
        {
            auto* data = static_cast<TouchScriptData*>(event->data);
            call = {event->type, data->actionType, data->nativeObject, data->touch, 1, data->event};
            calls.push_back(call);
            return touchResult;
        }
        case ScriptEventType::TOUCHES:
        {
            auto* data = static_cast<TouchesScriptData*>(event->data);
            call = {event->type,          data->actionType,
                    data->nativeObject,   data->touches.empty() ? nullptr : data->touches[0],
                    data->touches.size(), data->event};
            break;
        }
        case ScriptEventType::KEYPAD:
        {
            auto* data = static_cast<KeypadScriptData*>(event->data);
            call = {event->type, data->actionType, data->nativeObject, nullptr, 0, nullptr};
            break;
        }
        case ScriptEventType::ACCELEROMETER:
        case ScriptEventType::MENU_CLICKED:
        {
            auto* data = static_cast<BasicScriptData*>(event->data);
            call = {event->type, -1, data->nativeObject, data->value, 0, nullptr};
            break;
        }
        default:
            return 0; // node life-cycle events are not what these tests watch
        }
        calls.push_back(call);
        return 0;
    }

    std::vector<ScriptCall> calls;
    int touchResult = 0;

private:
    int _type;
};

// Installs a recording engine for the life of the object.
struct ScopedScriptEngine
{
    explicit ScopedScriptEngine(int type = kScriptTypeLua)
    {
        engine = new RecordingScriptEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    ~ScopedScriptEngine() { ScriptEngineManager::getInstance()->removeScriptEngine(); }
    RecordingScriptEngine* engine;
};

// An item that notes what happens to it into a shared journal.
class JournalItem : public MenuItem
{
public:
    static JournalItem* create(const std::string& name, std::vector<std::string>* journal, const Size& size)
    {
        auto* item = new JournalItem();
        item->initWithCallback([item, journal](Ref* sender) {
            EXPECT_EQ(sender, item);
            journal->push_back(item->getName() + " callback");
        });
        item->setName(name);
        item->setContentSize(size);
        item->_journal = journal;
        item->autorelease();
        return item;
    }
    void selected() override
    {
        _journal->push_back(getName() + " selected");
        MenuItem::selected();
    }
    void unselected() override
    {
        _journal->push_back(getName() + " unselected");
        MenuItem::unselected();
    }
    void activate() override
    {
        _journal->push_back(getName() + " activate");
        MenuItem::activate();
    }

private:
    std::vector<std::string>* _journal = nullptr;
};

using tessera_test::Pixel;

class MenusTest : public tessera_test::TouchSceneTest
{
protected:
    static void SetUpTestSuite() { openView("menus"); }
};

} // namespace menus_test
