// Widget size and position against the parent, flipping, layout parameters
// and cloning.
#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

namespace tessera {
namespace ui {

namespace {

// Each part of `size` as a fraction of the parent's, 0 where the parent has no extent.
Vec2 fractionOf(const Size& size, const Size& parent)
{
    // For example, a 50 by 20 size in a 200 by 0 parent gives (0.25, 0): the zero-height axis
    // yields 0 rather than a division by zero.
    return Vec2(parent.width > 0.0f ? size.width / parent.width : 0.0f,
                parent.height > 0.0f ? size.height / parent.height : 0.0f);
}

} // namespace

// Returns the parent node as it is, which covers both cases the header names, since a parent
// widget is also the parent node.
Node* Widget::getPercentParent() const { return _parent; }

void Widget::setContentSize(const Size& contentSize)
{
    // An equal size returns before anything is stored, so _customSize, _sizePercent and the
    // children stay as they were.
    if (contentSize.equals(_contentSize))
        return;
    ProtectedNode::setContentSize(contentSize);
    // The requested size is kept as the custom size even when ignoring size replaces the content
    // size just below; turning ignoring off restores it.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    // Only a running widget measures against its parent. With a layout component, the component
    // keeps the percentages. For example, custom 100 by 50 in a 400 by 200 parent gives (0.25,
    // 0.25); with no parent it gives (0, 0).
    if (!_usingLayoutComponent && _running)
    {
        Node* parent = getPercentParent();
        _sizePercent = fractionOf(_customSize, parent ? parent->getContentSize() : Size::ZERO);
    }
    // Runs after the new size is in place, so children refit against it.
    onSizeChanged();
}

void Widget::setSize(const Size& size) { setContentSize(size); }

Size Widget::getVirtualRendererSize() const { return _contentSize; }

Node* Widget::getVirtualRenderer() { return this; }

void Widget::onSizeChanged()
{
    if (_usingLayoutComponent)
        return;
    // Indexed: a child's own resize cannot add or remove our children, but a
    // bounds check keeps a misbehaving subclass from reading past the list.
    for (ssize_t i = 0; i < _children.size(); ++i)
    {
        // Only widget children refit; each one reads this widget's new content size through its
        // _parent.
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            widget->updateSizeAndPosition();
    }
}

void Widget::updateSizeAndPosition()
{
    // Without a parent there is nothing to measure against, so size and position stay unchanged.
    if (_parent)
        updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    switch (_sizeType)
    {
    case SizeType::ABSOLUTE:
        // ABSOLUTE keeps the custom size and recomputes the fraction. For example, 100 by 50 in
        // 400 by 200 gives (0.25, 0.25).
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = fractionOf(_customSize, parentSize);
        break;
    case SizeType::PERCENT:
    {
        // PERCENT derives the size from the parent. For example, (0.5, 0.25) of 400 by 200 gives
        // 200 by 50.
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        // Set after setContentSize, which records its own argument as the custom size; that
        // argument is the renderer's size when ignoring size.
        _customSize = size;
        break;
    }
    }

    Vec2 position = getPosition();
    switch (_positionType)
    {
    case PositionType::ABSOLUTE:
        if (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
            _positionPercent = Vec2::ZERO;
        else
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        break;
    case PositionType::PERCENT:
        // For example, (0.5, 0.5) in a 400 by 200 parent places the widget at (200, 100).
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    // Goes through the widget's override in both cases, so the stored fraction follows the final
    // position.
    setPosition(position);
}

void Widget::setSizePercent(const Vec2& percent)
{
    if (_usingLayoutComponent)
    {
        // The fraction lives in the component; getSizePercent reads it back from there.
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    // When not running or without a parent, the custom size is applied and the fraction waits in
    // _sizePercent for a later updateSizeAndPosition.
    if (_running)
    {
        if (Node* parent = getPercentParent())
            size = Size(parent->getContentSize().width * percent.x, parent->getContentSize().height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // Assigned after setContentSize for the same reason as in updateSizeAndPosition: that call
    // records the renderer's size when ignoring size.
    _customSize = size;
}

const Vec2& Widget::getSizePercent()
{
    if (_usingLayoutComponent)
        _sizePercent = getOrCreateLayoutComponent()->getPercentContentSize();
    return _sizePercent;
}

void Widget::setSizeType(SizeType type)
{
    _sizeType = type;
    if (_usingLayoutComponent)
        getOrCreateLayoutComponent()->setUsingPercentContentSize(type == SizeType::PERCENT);
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With unify size, the ignore flag is left as it is and the custom size is reapplied.
    if (_unifySize)
    {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore)
        return;
    _ignoreSize = ignore;
    // Turning ignoring on shows the renderer's natural size; turning it off restores the
    // remembered custom size.
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(_customSize);
}

void Widget::updateContentSizeWithTextureSize(const Size& size)
{
    // `size` is used only when unify size or ignoring size is on. Otherwise the custom size wins,
    // whatever image was loaded.
    if (_unifySize || _ignoreSize)
        setContentSize(size);
    else
        setContentSize(_customSize);
}

void Widget::setPosition(const Vec2& position)
{
    if (!_usingLayoutComponent && _running)
    {
        // Unlike setContentSize, only a parent widget counts here. For example, (100, 50) in a 400
        // by 200 parent gives (0.25, 0.25).
        if (auto* parent = dynamic_cast<Widget*>(_parent))
        {
            const Size& size = parent->getContentSize();
            if (size.width > 0.0f && size.height > 0.0f)
                _positionPercent = Vec2(position.x / size.width, position.y / size.height);
            else
                _positionPercent = Vec2::ZERO;
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    if (_usingLayoutComponent)
    {
        LayoutComponent* component = getOrCreateLayoutComponent();
        component->setPositionPercentX(percent.x);
        component->setPositionPercentY(percent.y);
        component->refreshLayout();
        return;
    }
    _positionPercent = percent;
    if (_running)
    {
        // The position follows at once only under a running parent widget. setPosition then
        // derives the fraction again, which resets it to zero if the parent has no extent.
        if (auto* parent = dynamic_cast<Widget*>(_parent))
        {
            const Size& size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent()
{
    if (_usingLayoutComponent)
    {
        LayoutComponent* component = getOrCreateLayoutComponent();
        _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

void Widget::setPositionType(PositionType type)
{
    _positionType = type;
    if (_usingLayoutComponent)
    {
        LayoutComponent* component = getOrCreateLayoutComponent();
        // Any type other than ABSOLUTE turns on percent positioning on both axes.
        const bool percent = type != PositionType::ABSOLUTE;
        component->setPositionPercentXEnabled(percent);
        component->setPositionPercentYEnabled(percent);
    }
}

LayoutComponent* Widget::getOrCreateLayoutComponent()
{
    // Looked up by name and type-checked, so a different component stored under that name is not
    // returned.
    if (auto* component = dynamic_cast<LayoutComponent*>(getComponent(LayoutComponent::COMPONENT_NAME)))
        return component;
    LayoutComponent* component = LayoutComponent::create();
    // Null is returned when creation fails or the widget refuses the component.
    if (component && !addComponent(component))
        return nullptr;
    return component;
}

// The node keeps the negated scale of a flipped axis.

void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }

// Undoes the sign the node holds, so callers see the unflipped scale. For example, setScaleX(2)
// while flipped stores -2 and reads back 2.
float Widget::getScaleX() const
{
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

float Widget::getScaleY() const
{
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
    // No Z flip exists, so Z goes straight to the node. X and Y go through the widget setters so
    // flips hold.
    ProtectedNode::setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Reports the X scale only.
float Widget::getScale() const { return getScaleX(); }

void Widget::setFlippedX(bool flippedX)
{
    // The scale is read before the flag changes, so the getter removes the old sign and the setter
    // applies the new one. For example, 2 unflipped becomes -2 in the node.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter)
        return;
    // One parameter is stored per layout kind. A new one replaces the old one of its kind and
    // becomes the current kind.
    _layoutParameterType = parameter->getLayoutType();
    _layoutParameterDictionary.insert(static_cast<int>(_layoutParameterType), parameter);
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

Widget* Widget::clone()
{
    // Virtual, so a subclass clones into its own type. Properties are copied before children.
    Widget* copy = createCloneInstance();
    if (!copy)
        return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

void Widget::copyClonedWidgetChildren(Widget* model)
{
    // Only widget children are cloned; plain nodes and protected renderers are not.
    for (Node* child : model->getChildren())
    {
        if (auto* widget = dynamic_cast<Widget*>(child))
        {
            if (Widget* copy = widget->clone())
                addChild(copy);
        }
    }
    _children.shrinkToFit();
}

void Widget::copyProperties(Widget* model)
{
    if (!model)
        return;
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Set before setContentSize so the copy adapts its size as the model does. The custom size is
    // then overwritten, because setContentSize records its argument.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The scales are copied unflipped while both flags are still clear; setFlippedX and
    // setFlippedY then apply the signs.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    // Copied as a flag only; the process-wide focused widget is not changed.
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    copySpecialProperties(model);

    for (const auto& entry : model->_layoutParameterDictionary)
    {
        // Each parameter is cloned, so the copy shares none with the model.
        if (LayoutParameter* parameter = entry.second->clone())
            setLayoutParameter(parameter);
    }
    // The map has no order, so the copy's current kind is set from the model's.
    if (!model->_layoutParameterDictionary.empty())
        _layoutParameterType = model->_layoutParameterType;
}

} // namespace ui
} // namespace tessera
