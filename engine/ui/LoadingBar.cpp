/*
 * Shows horizontal progress with one Scale9Sprite protected child anchored at the left or right
 * edge. Percent is clamped to [0, 100] and drawn either by cropping the texture rect to that
 * fraction of the texture width (plain mode) or by setting the sprite's preferred width to that
 * fraction of _totalLength (scale9 mode). barRendererScaleChangedWithSize sets _totalLength, scale
 * and position; size, inset and texture changes raise _barRendererAdaptDirty so adaptRenderers
 * reruns it. loadTexture must succeed first, since setupTexture records the texture size and full
 * rect the rest reads.
 */
#include "ui/LoadingBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetImage.h"

namespace tessera {
namespace ui {

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() { return createWith(new (std::nothrow) LoadingBar()); }

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    // Creation fails when init fails; the texture and percent are applied only to an initialised
    // bar, which has its renderer.
    return createWith(new (std::nothrow) LoadingBar(), [&](LoadingBar* bar) {
        if (!bar->init())
            return false;
        bar->loadTexture(textureName, texType);
        bar->setPercent(percentage);
        return true;
    });
}

Ref* LoadingBar::createInstance() { return create(); }

Widget* LoadingBar::createCloneInstance() { return create(); }

std::string LoadingBar::getDescription() const { return "LoadingBar"; }

void LoadingBar::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    // Anchored at its left middle so it grows rightwards from x = 0; placeAtEdge and setupTexture
    // re-anchor it for the right direction.
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::setDirection(Direction direction)
{
    if (_direction == direction)
        return;
    // Only LEFT and RIGHT are accepted; any other value leaves the direction unchanged.
    TS_RETURN_VOID_IF(direction != Direction::LEFT && direction != Direction::RIGHT,
                      "tessera: LoadingBar: no direction %d", static_cast<int>(direction));
    _direction = direction;
    placeAtEdge();
    // Mirroring the cropped texture puts its start at the right edge, so a RIGHT bar fills from
    // right to left.
    if (!_scale9Enabled && _barRenderer)
        _barRenderer->setFlippedX(_direction != Direction::LEFT);
}

// The renderer helpers do nothing on a bar made by new (no renderer).
void LoadingBar::placeAtEdge()
{
    if (!_barRenderer)
        return;
    if (_direction == Direction::LEFT)
    {
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(0.0f, _contentSize.height / 2);
    }
    else
    {
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(_totalLength, _contentSize.height / 2);
    }
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty() || !_barRenderer)
        return;
    const ImageLoad how = imageLoadOf("LoadingBar", texture, texType);
    // A missing sprite frame leaves the previous file and type untouched; an unknown type records
    // them but loads nothing.
    if (how == ImageLoad::MISSING_FRAME)
        return;
    _textureFile = texture;
    _renderBarTexType = texType;
    if (how == ImageLoad::UNKNOWN_TYPE)
        return;
    if (how == ImageLoad::FILE)
        _barRenderer->setTexture(texture);
    else
        _barRenderer->setSpriteFrame(texture);
    // The custom size comes from the texture only when none was set and the size is not ignored.
    if (!_ignoreSize && _customSize.equals(Size::ZERO))
        _customSize = _barRenderer->getContentSize();
    setupTexture();
}

void LoadingBar::setupTexture()
{
    _barRendererTextureSize = _barRenderer->getContentSize();
    _originalRect = _barRenderer->getTextureRect();
    _barRenderer->setAnchorPoint(_direction == Direction::LEFT ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f));
    if (!_scale9Enabled)
        _barRenderer->setFlippedX(_direction != Direction::LEFT);
    _barRenderer->setCapInsets(_capInsets);
    updateChildrenDisplayedRGBA();
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    updateProgressBar();
    // The scale and position are redone on the next adaptRenderers.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setPercent(float percent)
{
    // NaN becomes 0 and the rest is clamped, so 150 gives 100 and -5 gives 0. A bar with no length
    // yet keeps the value for a later updateProgressBar.
    percent = std::isnan(percent) ? 0.0f : std::min(std::max(percent, 0.0f), 100.0f);
    if (_percent == percent)
        return;
    _percent = percent;
    if (_totalLength <= 0.0f)
        return;
    updateProgressBar();
}

void LoadingBar::updateProgressBar()
{
    if (!_barRenderer)
        return;
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled)
    {
        // For example, 40% of a 200-wide bar gives an 80-wide sprite of the bar's full height.
        _barRenderer->setPreferredSize(Size(fraction * _totalLength, _contentSize.height));
        return;
    }
    Rect rect = _barRenderer->getTextureRect();
    // Only the width changes: at 25% of a 64-pixel texture the rect is 16 wide, keeping its
    // origin, height and rotation.
    rect.size.width = _barRendererTextureSize.width * fraction;
    _barRenderer->setTextureRect(rect, _barRenderer->isTextureRectRotated(), rect.size);
}

void LoadingBar::barRendererScaleChangedWithSize()
{
    if (!_barRenderer)
        return;
    // Unified size takes the content width and leaves the scale; ignored size uses the texture
    // width at scale 1, or keeps the old length in scale9 mode; otherwise the content width is
    // used with a preferred-size update or per-axis scaling.
    if (_unifySize)
    {
        _totalLength = _contentSize.width;
    }
    else if (_ignoreSize)
    {
        if (!_scale9Enabled)
        {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    }
    else
    {
        _totalLength = _contentSize.width;
        if (_scale9Enabled)
        {
            updateProgressBar();
            _barRenderer->setScale(1.0f);
        }
        else
        {
            const Size& texture = _barRendererTextureSize;
            // A zero-size texture would divide by zero, so the scale resets and the position is
            // left as it was.
            if (texture.width <= 0.0f || texture.height <= 0.0f)
            {
                _barRenderer->setScale(1.0f);
                return;
            }
            // For example, a 100x20 texture in a 300x40 bar scales by 3 and 2.
            _barRenderer->setScaleX(_contentSize.width / texture.width);
            _barRenderer->setScaleY(_contentSize.height / texture.height);
        }
    }
    if (_direction == Direction::LEFT)
        _barRenderer->setPosition(0.0f, _contentSize.height / 2);
    else
        _barRenderer->setPosition(_totalLength, _contentSize.height / 2);
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    if (_barRenderer)
        _barRenderer->setScale9Enabled(enabled);
    if (enabled)
    {
        // Scale9 needs the size to be adapted. The earlier ignore flag is written back after the
        // call overwrites it, so turning scale9 off restores it.
        const bool ignoring = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoring;
    }
    else
    {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // While scale9 is on, a request to ignore the size is refused.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    // The insets are restricted to the texture size even when scale9 is off, so they are ready
    // once it turns on.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (!_scale9Enabled || !_barRenderer)
        return;
    _barRenderer->setTextureRect(_originalRect, _barRenderer->isTextureRectRotated(), _barRendererTextureSize);
    _barRenderer->setCapInsets(_capInsets);
    // The whole image is back at its own size: the next visit sizes it to the percent again.
    _barRendererAdaptDirty = true;
}

ResourceData LoadingBar::getRenderFile() const
{
    ResourceData data;
    data.type = static_cast<int>(_renderBarTexType);
    data.file = _textureFile;
    return data;
}

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

Size LoadingBar::getVirtualRendererSize() const { return _barRendererTextureSize; }

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (!_barRendererAdaptDirty)
        return;
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
    // The sprite changed, so the director is told the frame must be drawn again.
    _director->setDirtyDraw();
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (!bar)
        return;
    // This is copied before setScale9Enabled so that turning scale9 off restores the model's
    // ignore flag.
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    if (!_barRenderer || !bar->_barRenderer)
        return;
    bar->_barRenderer->copyTo(_barRenderer);
    // The source shows a cropped or resized part: the set-up reads the whole image.
    _barRenderer->setTextureRect(bar->_originalRect, _barRenderer->isTextureRectRotated(),
                                 bar->_barRendererTextureSize);
    setupTexture();
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    // The length and the texture size are taken from the model last, over the values that the
    // set-up computed from this bar's own size.
    setDirection(bar->_direction);
    _textureFile = bar->_textureFile;
    _totalLength = bar->_totalLength;
    _barRendererTextureSize = bar->_barRendererTextureSize;
}

} // namespace ui
} // namespace tessera
