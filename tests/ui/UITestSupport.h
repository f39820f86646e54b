#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "scene/Camera.h"
#include "support/TouchSceneTest.h"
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

using tessera_test::Pixel;

class UITest : public tessera_test::TouchSceneTest
{
protected:
    static void SetUpTestSuite() { openView("ui"); }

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
};

} // namespace ui_test
