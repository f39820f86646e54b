#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventTouch.h"
#include "core/ScriptSupport.h"
#include "core/Touch.h"
#include "core/Vector.h"
#include "effects/MenuItem.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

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

using Pixel = std::array<uint8_t, 4>;

// A headless 480 x 320 view on the Director for the whole binary, in the 2D
// projection (one point per pixel, origin lower left), a fresh enabled event
// dispatcher and a running scene per test, and fresh bundle and writable
// folders.
class MenusTest : public ::testing::Test
{
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "menus", kWidth, kHeight); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr) << "no headless GL view";
        FileUtils::destroyInstance();
        platform::setBundlePath(bundle.path());
        platform::setWritablePath(writable.path());
        director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        director->setEventDispatcher(dispatcher);
        dispatcher->release();
        scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();
    }

    void TearDown() override
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        director->popToSceneStackLevel(0);
        clearPool();
        touches.clear();
        FileUtils::destroyInstance();
    }

    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A touch at a point of the scene (GL coordinates), kept until the test ends.
    Touch* touchAt(int id, const Vec2& point)
    {
        auto* touch = new Touch();
        const Vec2 inView = director->convertToUI(point);
        touch->setTouchInfo(id, inView.x, inView.y);
        touches.pushBack(touch);
        touch->release();
        return touch;
    }

    static void moveTo(Touch* touch, const Vec2& point)
    {
        const Vec2 inView = Director::getInstance()->convertToUI(point);
        touch->setTouchInfo(touch->getId(), inView.x, inView.y);
    }

    static void sortTree(Node* node)
    {
        node->sortAllChildren();
        for (Node* child : node->getChildren())
            sortTree(child);
    }

    void send(EventTouch::EventCode code, Touch* touch) { send(code, std::vector<Touch*>{touch}); }

    void send(EventTouch::EventCode code, const std::vector<Touch*>& touches)
    {
        sortTree(scene);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
    }

    // Visits the node as the root of a frame and draws what it queued.
    static void frame(Node* root)
    {
        Renderer* renderer = Director::getInstance()->getRenderer();
        root->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }

    static void clearTarget()
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    static Pixel pixel(int x, int y)
    {
        Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // A w x h PNG of one colour in the bundle; returns its name.
    std::string writePng(const std::string& name, int w, int h, const Pixel& colour)
    {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < w * h; ++i)
            bytes.insert(bytes.end(), colour.begin(), colour.end());
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(bundle.file(name), false));
        image->release();
        return name;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Vector<Touch*> touches;
    Scene* scene = nullptr;
    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static GLViewImpl* s_view = nullptr;
};

} // namespace menus_test
