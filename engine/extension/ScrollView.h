#pragma once

#include <functional>
#include <string>
#include <vector>

#include "effects/ActionTween.h"
#include "renderer/CustomCommand.h"
#include "scene/Layer.h"

namespace tessera {

class Action;
class EventListenerTouchOneByOne;

namespace extension {

class ScrollView;

// Calls visit with the holder or, for a dictionary, with each of its values.
void forEachHeld(Ref* holder, const std::function<void(Ref*)>& visit);

// Hears every change of a scroll view's offset and zoom.
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView*) {}
    virtual void scrollViewDidZoom(ScrollView*) {}
};

// A layer that shows a view-sized window onto a container node: one finger
// drags the container, which glides on and springs back inside its bounds,
// two fingers zoom it, and drawing is clipped to the view rectangle by the
// scissor test. The container's position is the content offset.
class ScrollView : public Layer, public ActionTweenDelegate
{
public:
    // Public for scripts' new: such an object is not initialised.
    ScrollView() = default;
    enum class Direction
    {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL,
        BOTH,
    };

    static constexpr float kAnimationDuration = 0.15f;
    static constexpr float kDeaccelerateRate = 0.95f;
    static constexpr float kDeaccelerateDistance = 1.0f;
    static constexpr float kInsetRatio = 0.2f;
    static constexpr float kMoveInch = 7.0f / 160.0f;
    static constexpr float kBounceFactor = 0.35f;

    // A 200 x 200 view over a new container.
    static ScrollView* create();
    // Without a container, a new layer is made.
    static ScrollView* create(const Size& size, Node* container = nullptr);

    bool init() override;
    bool initWithViewSize(const Size& size, Node* container = nullptr);

    // Not animated: clamped to the offsets unless bounceable.
    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    void setContentOffsetInDuration(const Vec2& offset, float duration);
    void stopAnimatedContentOffset();

    // Kept between the minimum and maximum scale.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale() const;
    void setZoomScaleInDuration(float scale, float duration);
    // Scales of 0 or less (or not numbers) are refused.
    void setMinScale(float minScale);
    void setMaxScale(float maxScale);
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }

    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isNodeVisible(Node* node) const;
    using Node::pause;
    using Node::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);

    // Off also forgets every touch at once.
    void setTouchEnabled(bool enabled) override;
    bool isTouchEnabled() const override { return _touchListenerOfView != nullptr; }
    void setSwallowTouches(bool needSwallow);
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    const Size& getViewSize() const { return _viewSize; }
    void setViewSize(const Size& size);
    Node* getContainer() const { return _container; }
    // Null, the view itself and its ancestors are ignored.
    void setContainer(Node* container);
    // A user object that goes takes the delegates it held with it: scripts keep theirs there.
    void setUserObject(Ref* userObject) override;
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    void updateInset();
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }
    size_t getTouchCount() const { return _touches.size(); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The container's size.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    // Any key zooms.
    void updateTweenAction(float value, const std::string& key) override;
    bool hasVisibleParents() const;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The view rectangle in world space, grown by the scales of the view and its ancestors.
    Rect getViewRect() const;

protected:
    ~ScrollView() override;

    // Forgets the delegates that the holder, or a dictionary's values, are.
    virtual void forgetDelegatesOf(Ref* holder);
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void forgetTouches();
    void beforeDraw();
    void onBeforeDraw();
    void afterDraw();
    void onAfterDraw();

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0;
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0;
    float _maxScale = 0;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    EventListenerTouchOneByOne* _touchListenerOfView = nullptr;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
    Action* _animatedScrollAction = nullptr;
};

} // namespace extension
} // namespace tessera
