#pragma once

#include <unordered_map>

#include "core/Vector.h"
#include "core/math/Vec2.h"
#include "scene/Layer.h"

namespace tessera {

class Event;
class Touch;

namespace extension {

class Invocation;

// The base of the layer-based controls: enabled, selected and highlighted
// flags, a state, a touch listener of its own and target-action pairs per
// control event. Subclasses turn touches into events and send them with
// sendActionsForControlEvents, which calls the native pairs and then the
// script handlers of the control.
class Control : public Layer
{
public:
    // Public for scripts' new: such an object is not initialised.
    Control() = default;
    // One bit each; a mask may combine them. Bits above 8 are ignored.
    enum class EventType : int
    {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };

    enum class State : int
    {
        NORMAL = 1 << 0,
        HIGHLIGHTED = 1 << 1,
        DISABLED = 1 << 2,
    };

    using Handler = void (Ref::*)(Ref*, EventType);

    static constexpr int kEventBits = 9;

    static Control* create();

    bool init() override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // A plain control claims no touch.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Rebuilds the look from the flags and values; nothing here.
    virtual void needsLayout() {}
    virtual void sendActionsForControlEvents(EventType controlEvents);
    // The target is not retained: it must remove itself before it goes.
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    // A null target or action matches every one.
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    // In this control's node space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // Against the bounding box, edges included.
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }

    void addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    // The event's list, made empty on first use.
    Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);
    bool hasVisibleParents() const;

protected:
    ~Control() override;

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::unordered_map<int, Vector<Invocation*>*> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b)
{
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

} // namespace extension
} // namespace tessera
