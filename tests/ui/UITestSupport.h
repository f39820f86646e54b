#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventTouch.h"
#include "core/ScriptSupport.h"
#include "core/Touch.h"
#include "core/Vector.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"
#include "ui/Widget.h"

namespace tessera {

// Exact comparisons for the tests' expectations.
inline bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
inline bool operator==(const Rect& a, const Rect& b) { return a.origin == b.origin && a.size == b.size; }
inline std::ostream& operator<<(std::ostream& out, const Vec2& v) { return out << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }
inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

} // namespace tessera

namespace ui_test {

using namespace tessera;
using ui::Widget;

template <typename Action> std::string captureLog(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

inline const char* touchTypeName(Widget::TouchEventType type)
{
    switch (type)
    {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELED:
        return "cancelled";
    }
    return "?";
}

// A widget that writes into a shared journal what the base class calls on it:
// the press-state hooks ("w pressed"), size changes ("w size"), renderer
// refits ("w adapt"), events passed up from a descendant ("w intercept moved
// from c"), and its touch and click callbacks ("w touch ended", "w click").
// It can stand in for a renderer's natural size and for a clipping layout.
class JournalWidget : public Widget
{
public:
    static JournalWidget* create(const std::string& name, std::vector<std::string>* journal,
                                 const Size& size = Size(100, 50))
    {
        auto* widget = new JournalWidget();
        widget->_journal = journal;
        widget->setName(name);
        if (!widget->init())
        {
            delete widget;
            return nullptr;
        }
        widget->autorelease();
        widget->setContentSize(size);
        widget->addTouchEventListener(
            [journal, name](Ref*, TouchEventType type) { journal->push_back(name + " touch " + touchTypeName(type)); });
        widget->addClickEventListener([journal, name](Ref*) { journal->push_back(name + " click"); });
        return widget;
    }

    ~JournalWidget() override
    {
        if (onGone)
            onGone();
    }

    void setNaturalSize(const Size& size) { _naturalSize = size; }
    Size getVirtualRendererSize() const override
    {
        return _naturalSize.equals(Size::ZERO) ? _contentSize : _naturalSize;
    }
    bool isClippingEnabled() const override { return clipping; }

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override
    {
        note("intercept " + std::string(touchTypeName(event)) + " from " + sender->getName());
        lentCameras.push_back(getHitCamera());
        if (forwardIntercepts)
            Widget::interceptTouchEvent(event, sender, touch);
    }

    // Raises an editor event as subclasses do.
    void raiseEditorEvent(int code)
    {
        if (_ccEventCallback)
            _ccEventCallback(this, code);
    }
    bool hasEditorCallback() const { return static_cast<bool>(_ccEventCallback); }
    bool hasTouchCallback() const { return static_cast<bool>(_touchEventCallback); }
    bool hasClickCallback() const { return static_cast<bool>(_clickEventListener); }
    const Camera* hitCamera() const { return getHitCamera(); }
    // The node's own scale x, negative while flipped.
    float nodeScaleX() const { return Node::getScaleX(); }

    bool clipping = false;
    bool forwardIntercepts = true;
    std::function<void()> onGone;
    std::vector<const Camera*> lentCameras;

protected:
    void onPressStateChangedToNormal() override { note("normal"); }
    void onPressStateChangedToPressed() override { note("pressed"); }
    void onPressStateChangedToDisabled() override { note("disabled"); }
    void onSizeChanged() override
    {
        Widget::onSizeChanged();
        note("size");
    }
    void adaptRenderers() override { note("adapt"); }
    Widget* createCloneInstance() override
    {
        auto* copy = new JournalWidget();
        copy->_journal = _journal;
        if (!copy->init())
        {
            delete copy;
            return nullptr;
        }
        copy->autorelease();
        return copy;
    }
    void copySpecialProperties(Widget* model) override
    {
        auto* journalModel = dynamic_cast<JournalWidget*>(model);
        ASSERT_NE(journalModel, nullptr);
        _naturalSize = journalModel->_naturalSize;
        clipping = journalModel->clipping;
        note("copy special from " + model->getName());
    }

private:
    void note(const std::string& what)
    {
        if (_journal)
            _journal->push_back(getName() + " " + what);
    }

    std::vector<std::string>* _journal = nullptr;
    Size _naturalSize;
};

using Pixel = std::array<uint8_t, 4>;

// A headless 480 x 320 view on the Director for the whole binary, in the 2D
// projection (one point per pixel, origin lower left), a fresh enabled event
// dispatcher and a running scene per test, and fresh bundle and writable
// folders.
class UITest : public ::testing::Test
{
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    static void SetUpTestSuite() { tessera_test::openHeadlessView(s_view, "ui", kWidth, kHeight); }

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

    void send(EventTouch::EventCode code, const std::vector<Touch*>& list)
    {
        sortTree(scene);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
    }

    // Began, then ended, at one point.
    void tap(const Vec2& point, int id = 1)
    {
        Touch* touch = touchAt(id, point);
        send(EventTouch::EventCode::BEGAN, touch);
        send(EventTouch::EventCode::ENDED, touch);
    }

    // Draws the running scene through each of its cameras, as the frame loop does.
    void renderScene()
    {
        clearTarget();
        scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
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

    // Whether the colour channels are within `tolerance` of each other.
    static bool near(const Pixel& got, const Pixel& want, int tolerance = 2)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (std::abs(int(got[i]) - int(want[i])) > tolerance)
                return false;
        }
        return true;
    }

    // A w x h PNG in the bundle whose pixel (x, y) (y down from the top row)
    // is colourAt(x, y); returns its name.
    std::string writePng(const std::string& name, int w, int h, const std::function<Pixel(int, int)>& colourAt)
    {
        std::vector<unsigned char> bytes;
        bytes.reserve(static_cast<size_t>(w * h * 4));
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const Pixel colour = colourAt(x, y);
                bytes.insert(bytes.end(), colour.begin(), colour.end());
            }
        }
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(bundle.file(name), false));
        image->release();
        return name;
    }

    std::string writePng(const std::string& name, int w, int h, const Pixel& colour)
    {
        return writePng(name, w, h, [colour](int, int) { return colour; });
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Vector<Touch*> touches;
    Scene* scene = nullptr;
    tessera_test::TempDir bundle;
    tessera_test::TempDir writable;
    inline static GLViewImpl* s_view = nullptr;
};

} // namespace ui_test
