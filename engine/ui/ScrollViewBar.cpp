/*
 * Draws a scroll view's bar from three sprites made from embedded images: a body stretched to the
 * bar's length, and two half-circle caps on its ends, one of them mirrored. The owning ScrollView
 * calls onScrolled with how far its content lies past an edge. That call reads the parent's inner
 * container, derives the bar's length and position, and rescales the body. With auto-hide on, each
 * scroll shows the bar and the per-frame update fades it to 0, pausing between onTouchBegan and
 * onTouchEnded. The bar is laid out vertically; a horizontal one is the same node turned 90
 * degrees.
 */
#include "ui/ScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Utils.h"
#include "scene/Sprite.h"

namespace tessera {
namespace ui {

namespace {

#include "resources/ui_images.inc"

// Cache keys passed with the embedded image data to utils::createSpriteFromBase64Cached; every bar
// passes the same key for the same image.
const char* const kHalfCircleKey = "/__halfCircleImage";
const char* const kBodyKey = "/__bodyImage";

} // namespace

const Color3B ScrollViewBar::DEFAULT_COLOR(52, 65, 87);

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _parent(parent), _direction(direction)
{
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction)
{
    return createWith(new (std::nothrow) ScrollViewBar(parent, direction));
}

bool ScrollViewBar::init()
{
    if (!ProtectedNode::init())
        return false;
    _upperHalfCircle = utils::createSpriteFromBase64Cached(HALF_CIRCLE_IMAGE, kHalfCircleKey);
    if (!_upperHalfCircle)
        return false;
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);

    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                                 _upperHalfCircle->isTextureRectRotated());
    if (!_lowerHalfCircle)
        return false;
    // Mirrored vertically, so from its anchor at y 0 it hangs below the body's bottom while the
    // upper cap sits on the body's top.
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);

    _body = utils::createSpriteFromBase64Cached(BODY_IMAGE, kBodyKey);
    if (!_body)
        return false;
    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);

    setColor(DEFAULT_COLOR);
    onScrolled(Vec2::ZERO);
    // With auto-hide on, onScrolled has just shown the bar and started a fade. Zero opacity and no
    // time left make a new bar start hidden until its first scroll.
    ProtectedNode::setOpacity(0);
    _autoHideRemainingTime = 0.0f;
    if (_direction == ScrollView::Direction::HORIZONTAL)
        setRotation(90.0f);
    return true;
}

void ScrollViewBar::onEnter()
{
    ProtectedNode::onEnter();
    scheduleUpdate();
}

void ScrollViewBar::update(float dt) { processAutoHide(dt); }

void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner)
{
    if (_direction == ScrollView::Direction::VERTICAL)
    {
        _marginForLength = positionFromCorner.y;
        _marginFromBoundary = positionFromCorner.x;
    }
    else
    {
        _marginForLength = positionFromCorner.x;
        _marginFromBoundary = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const
{
    if (_direction == ScrollView::Direction::VERTICAL)
        return Vec2(_marginFromBoundary, _marginForLength);
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width)
{
    // Scale is taken from the body image's own width: width 8 over an image 4 wide gives 2. The
    // caps take it on both axes, and the lower one gets the negative value, as init also gave it.
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const { return _body->getBoundingBox().size.width; }

void ScrollViewBar::setAutoHideEnabled(bool autoHideEnabled)
{
    _autoHideEnabled = autoHideEnabled;
    // The bar shows at once only when auto-hide is off, no touch is held and no fade is running.
    // Turning auto-hide on hides it until the next scroll.
    const bool shown = !_autoHideEnabled && !_touching && _autoHideRemainingTime <= 0.0f;
    ProtectedNode::setOpacity(shown ? _opacity : 0);
}

void ScrollViewBar::onTouchBegan()
{
    if (_autoHideEnabled)
        _touching = true;
}

void ScrollViewBar::onTouchEnded()
{
    if (!_autoHideEnabled)
        return;
    _touching = false;
    // A fade under way starts again from full.
    if (_autoHideRemainingTime > 0.0f)
        _autoHideRemainingTime = _autoHideTime;
}

void ScrollViewBar::processAutoHide(float dt)
{
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching)
        return;
    _autoHideRemainingTime -= dt;
    if (_autoHideRemainingTime <= _autoHideTime)
    {
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        // Opacity falls in step with the time left. With _autoHideTime 0.2 and opacity 102, 0.15 s
        // left gives 102 * 0.75 = 76. At 0 the bar is invisible, and later calls return early.
        ProtectedNode::setOpacity(static_cast<uint8_t>(_opacity * (_autoHideRemainingTime / _autoHideTime)));
    }
}

float ScrollViewBar::calculateLength(float innerContainerMeasure, float scrollViewMeasure,
                                     float outOfBoundaryValue) const
{
    float denominator = innerContainerMeasure;
    if (outOfBoundaryValue != 0.0f)
        denominator += std::fabs(outOfBoundaryValue) * 20.0f;
    // A view of no size yet (every new one) has nothing to show.
    if (denominator == 0.0f)
        return 0.0f;
    // The length is the visible share of the content times the track, the track being the view
    // less a margin at each end. Inner 1000, view 500 and margin 20 give 500 / 1000 * 460 = 230.
    // With the content pulled 10 past an edge, the denominator grows to 1200 and the length falls
    // to about 192.
    return scrollViewMeasure / denominator * std::fabs(scrollViewMeasure - 2.0f * _marginForLength);
}

Vec2 ScrollViewBar::calculatePosition(float innerContainerMeasure, float scrollViewMeasure,
                                      float innerContainerPosition, float outOfBoundaryValue, float length) const
{
    float denominator = innerContainerMeasure - scrollViewMeasure;
    if (outOfBoundaryValue != 0.0f)
        denominator += std::fabs(outOfBoundaryValue);
    float ratio = 0.0f;
    // The scrolled fraction, clamped to 0..1, stays 0 when there is no scrollable range. Inner
    // 1000, view 500 and position 250 give 0.5.
    if (denominator != 0.0f)
        ratio = std::max(0.0f, std::min(1.0f, innerContainerPosition / denominator));
    // Continuing the example: (500 - 230 - 40) * 0.5 + 20 = 135 along the view. A vertical bar
    // keeps its margin from the parent's right edge, a horizontal one from the bottom.
    const float along = (scrollViewMeasure - length - 2.0f * _marginForLength) * ratio + _marginForLength;
    if (_direction == ScrollView::Direction::VERTICAL)
        return Vec2(_parent->getContentSize().width - _marginFromBoundary, along);
    return Vec2(along, _marginFromBoundary);
}

void ScrollViewBar::updateLength(float length)
{
    const float textureHeight = _body->getTextureRect().size.height;
    _body->setScaleY(textureHeight > 0.0f ? length / textureHeight : 0.0f);
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary)
{
    if (_autoHideEnabled)
    {
        _autoHideRemainingTime = _autoHideTime;
        ProtectedNode::setOpacity(_opacity);
    }
    const Layout* inner = _parent->getInnerContainer();
    if (!inner)
        return;
    float innerMeasure;
    float viewMeasure;
    float out;
    float position;
    if (_direction == ScrollView::Direction::VERTICAL)
    {
        innerMeasure = inner->getContentSize().height;
        viewMeasure = _parent->getContentSize().height;
        out = outOfBoundary.y;
        position = -inner->getPositionY();
    }
    else
    {
        innerMeasure = inner->getContentSize().width;
        viewMeasure = _parent->getContentSize().width;
        out = outOfBoundary.x;
        position = -inner->getPositionX();
    }
    const float length = calculateLength(innerMeasure, viewMeasure, out);
    const Vec2 barPosition = calculatePosition(innerMeasure, viewMeasure, position, out, length);
    updateLength(length);
    setPosition(barPosition);
}

} // namespace ui
} // namespace tessera
