/*
 * Builds a slider widget from a bar, a progress image anchored at its left edge, and a ball holder
 * with normal, pressed and disabled sprites. Image loaders store the file name and type and mark
 * the renderers dirty. adaptRenderers later refits the bar and then the progress image to the
 * content size, recording _barLength, and each refit calls setPercent to place the ball and crop
 * or stretch the progress image. Touches turn the touch point into a value and report it to both
 * stored callbacks. Press-state hooks swap or tint the ball sprites, and copySpecialProperties
 * carries images, value and callbacks into a clone.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Touch.h"
#include "scene/Sprite.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetImage.h"

namespace tessera {
namespace ui {

namespace {

ResourceData resourceOf(Widget::TextureResType type, const std::string& file)
{
    ResourceData data;
    data.type = static_cast<int>(type);
    data.file = file;
    return data;
}

// Scale that fits `texture` to `content` on each axis; 1 for an image without extent.
Vec2 fitScale(const Size& content, const Size& texture)
{
    if (texture.width <= 0.0f || texture.height <= 0.0f)
        return Vec2(1.0f, 1.0f);
    return Vec2(content.width / texture.width, content.height / texture.height);
}

} // namespace

Slider::Slider() { setTouchEnabled(true); }

Slider::~Slider() = default;

Slider* Slider::create() { return createWith(new (std::nothrow) Slider()); }

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType)
{
    // A failed init makes the lambda return false; the bar and normal ball images load only after
    // init succeeds.
    return createWith(new (std::nothrow) Slider(), [&](Slider* slider) {
        if (!slider->init())
            return false;
        slider->loadBarTexture(barTextureName, resType);
        slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
        return true;
    });
}

Ref* Slider::createInstance() { return create(); }

Widget* Slider::createCloneInstance() { return create(); }

std::string Slider::getDescription() const { return "Slider"; }

bool Slider::init() { return Widget::init(); }

void Slider::initRenderer()
{
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // Bar and progress share local z -2, below the ball holder at -1. The progress image's
    // left-centre anchor lets it grow rightward from the bar's start as the value rises.
    addProtectedChild(_barRenderer, -2, -1);
    addProtectedChild(_progressBarRenderer, -2, -1);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    // Only the normal ball shows at first; the press-state hooks switch visibility among the
    // three.
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, -1, -1);
}

// --- images ---------------------------------------------------------------------------------------

bool Slider::loadBarImage(Scale9Sprite* renderer, const std::string& name, TextureResType type, std::string* fileName,
                          TextureResType* storedType)
{
    // A slider made by new has no renderers: it loads nothing.
    if (!renderer)
        return false;
    // An empty name skips the lookup and is handled below as a reset of the renderer.
    const ImageLoad how = name.empty() ? ImageLoad::FILE : imageLoadOf("Slider", name, type);
    // A missing frame returns before anything is stored. Otherwise name and type are stored before
    // the unknown-type check, so the getters report a requested file even when nothing was loaded.
    if (how == ImageLoad::MISSING_FRAME)
        return false;
    *fileName = name;
    *storedType = type;
    if (how == ImageLoad::UNKNOWN_TYPE)
        return false;
    if (name.empty())
        renderer->resetRender();
    else if (how == ImageLoad::FILE)
        renderer->setTexture(name);
    else
        renderer->setSpriteFrame(name);
    return true;
}

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType)
{
    if (!loadBarImage(_barRenderer, fileName, resType, &_textureFile, &_barTexType))
        return;
    // The first image sets the widget's custom size, unless _ignoreSize is set or a custom size
    // was already given.
    if (!_ignoreSize && _customSize.equals(Size::ZERO))
        _customSize = _barRenderer->getContentSize();
    setupBarTexture();
}

void Slider::setupBarTexture()
{
    updateChildrenDisplayedRGBA();
    // Both bars are refitted at the next adaptRenderers. The image's size and rect are kept so
    // that fitting and nine-slice set-up can start again from the whole image.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
    _barTextureSize = _barRenderer->getContentSize();
    _originalBarRect = _barRenderer->getTextureRect();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType)
{
    if (!loadBarImage(_progressBarRenderer, fileName, resType, &_progressBarTextureFile, &_progressBarTexType))
        return;
    setupProgressBarTexture();
}

void Slider::setupProgressBarTexture()
{
    updateChildrenDisplayedRGBA();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _originalProgressBarRect = _progressBarRenderer->getTextureRect();
    _progressBarRendererDirty = true;
}

ImageLoad Slider::loadBallImage(Sprite* renderer, const std::string& name, TextureResType type, std::string* fileName,
                                TextureResType* storedType)
{
    if (!renderer)
        return ImageLoad::MISSING_FRAME;
    const ImageLoad how = name.empty() ? ImageLoad::FILE : imageLoadOf("Slider", name, type);
    if (how == ImageLoad::MISSING_FRAME)
        return how;
    *fileName = name;
    *storedType = type;
    if (how == ImageLoad::UNKNOWN_TYPE)
        return how;
    if (name.empty())
        renderer->init();
    else if (how == ImageLoad::FRAME)
        renderer->setSpriteFrame(name);
    else
        renderer->setTexture(name);
    updateChildrenDisplayedRGBA();
    return how;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType)
{
    loadBallImage(_slidBallNormalRenderer, normal, resType, &_slidBallNormalTextureFile, &_ballNTexType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType)
{
    const ImageLoad how =
        loadBallImage(_slidBallPressedRenderer, pressed, resType, &_slidBallPressedTextureFile, &_ballPTexType);
    // A missing frame leaves the flag as it was. Otherwise the pressed look counts as loaded only
    // for a non-empty name of a known type, so an empty name falls back to zooming the normal
    // ball.
    if (how != ImageLoad::MISSING_FRAME)
        _isSliderBallPressedTextureLoaded = how != ImageLoad::UNKNOWN_TYPE && !pressed.empty();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType)
{
    const ImageLoad how =
        loadBallImage(_slidBallDisabledRenderer, disabled, resType, &_slidBallDisabledTextureFile, &_ballDTexType);
    if (how != ImageLoad::MISSING_FRAME)
        _isSliderBallDisabledTexturedLoaded = how != ImageLoad::UNKNOWN_TYPE && !disabled.empty();
}

ResourceData Slider::getBackFile() const { return resourceOf(_barTexType, _textureFile); }
ResourceData Slider::getProgressBarFile() const { return resourceOf(_progressBarTexType, _progressBarTextureFile); }
ResourceData Slider::getBallNormalFile() const { return resourceOf(_ballNTexType, _slidBallNormalTextureFile); }
ResourceData Slider::getBallPressedFile() const { return resourceOf(_ballPTexType, _slidBallPressedTextureFile); }
ResourceData Slider::getBallDisabledFile() const { return resourceOf(_ballDTexType, _slidBallDisabledTextureFile); }

// --- value ----------------------------------------------------------------------------------------

void Slider::setPercent(int percent)
{
    // Percent is clamped against the maximum first: 150 with a maximum of 100 gives 100. A maximum
    // of -5 with percent 50 gives min(50, -5) = -5, then max(0, -5) = 0.
    _percent = std::max(0, std::min(percent, _maxPercent));
    // A maximum of 0 or below has no ratio: the ball stays at the start.
    const float ratio = _maxPercent > 0 ? static_cast<float>(static_cast<double>(_percent) / _maxPercent) : 0.0f;
    // The distance along the bar: _barLength 300 and 40 of 100 give ratio 0.4 and a distance of
    // 120.
    const float distance = _barLength * ratio;
    // Before the renderers exist, only the value is stored.
    if (!_slidBallRenderer)
        return;
    _slidBallRenderer->setPosition(distance, _contentSize.height / 2);
    if (_scale9Enabled)
    {
        // In nine-slice mode the progress image is stretched to the distance, 120 wide in the
        // example.
        _progressBarRenderer->setPreferredSize(Size(distance, _contentSize.height));
        return;
    }
    Rect rect = _progressBarRenderer->getTextureRect();
    // Otherwise the image is cropped to the same share of its width, showing its left 40 percent;
    // the refit's scale then stretches that part.
    rect.size.width = _progressBarTextureSize.width * ratio;
    _progressBarRenderer->setTextureRect(rect, _progressBarRenderer->isTextureRectRotated(), rect.size);
}

float Slider::getPercentWithBallPos(const Vec2& point) const
{
    Vec3 nodePoint;
    // This call only brings the point into the slider's space; its hit result is ignored, so a
    // drag that leaves the slider still moves the ball.
    Widget::hitTest(point, _hitCamera, &nodePoint);
    if (!(_barLength > 0.0f) || _maxPercent <= 0)
        return 0.0f;
    // Bar 200 long, point at x 50, maximum 100: 50 / 200 * 100 = 25. x -10 gives 0, and x 250
    // gives 125, clamped to 100. A NaN fails the test below and gives 0.
    const float value = nodePoint.x / _barLength * static_cast<float>(_maxPercent);
    // Clamped before any conversion to an integer: a touch far off a tiny bar stays in range.
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, static_cast<float>(_maxPercent));
}

bool Slider::hitTest(const Vec2& point, const Camera* camera, Vec3* nodePoint) const
{
    if (nodePoint)
        Widget::hitTest(point, camera, nodePoint);
    if (!_barRenderer)
        return false;
    const Size& ball = _slidBallNormalRenderer->getContentSize();
    // Each rect is tested in its own renderer's space, so that sprite's scale and position are
    // taken into account.
    if (isScreenPointInRect(point, camera, _slidBallNormalRenderer->getWorldToNodeTransform(),
                            Rect(0, 0, ball.width, ball.height), nullptr))
        return true;
    const Size& bar = _barRenderer->getContentSize();
    return isScreenPointInRect(point, camera, _barRenderer->getWorldToNodeTransform(),
                               Rect(0, 0, bar.width, bar.height), nullptr);
}

// --- touches --------------------------------------------------------------------------------------

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    Hold hold(this);
    // _hitted, read after the base handler, decides whether the value jumps to the touch point
    // (truncated to an integer) before the down event is sent.
    const bool pass = Widget::onTouchBegan(touch, event);
    if (_hitted)
    {
        setPercent(static_cast<int>(getPercentWithBallPos(_touchBeganPosition)));
        percentChangedEvent(EventType::ON_SLIDEBALL_DOWN);
    }
    return pass;
}

void Slider::onTouchMoved(Touch* touch, Event* /*event*/)
{
    Hold hold(this);
    // The base move handler is not called. Every move sets the value and sends a change event,
    // even when the value is unchanged.
    _touchMovePosition = touch->getLocation();
    setPercent(static_cast<int>(getPercentWithBallPos(_touchMovePosition)));
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    Hold hold(this);
    Widget::onTouchEnded(touch, event);
    // A release reports the final value before the up event; the value stays where the last move
    // put it.
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
    percentChangedEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    Hold hold(this);
    Widget::onTouchCancelled(touch, event);
    percentChangedEvent(EventType::ON_SLIDEBALL_CANCEL);
}

void Slider::percentChangedEvent(EventType event)
{
    Hold hold(this);
    // Both listeners get every event; the second always receives 0 as its event value.
    callCopy(_eventCallback, this, event);
    callCopy(_ccEventCallback, this, 0);
}

// --- nine-slice and sizes -------------------------------------------------------------------------

void Slider::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    if (!_barRenderer)
        return;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    if (enabled)
    {
        // Nine-slice needs the widget's own size, so ignoring is switched off. Because the
        // override overwrites _prevIgnoreSize, the earlier setting is written back for when
        // nine-slice is turned off.
        const bool ignoring = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoring;
    }
    else
    {
        // The bar was sliced to the widget's size: an image-sized slider takes the image's again.
        _barRenderer->setPreferredSize(_barTextureSize);
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Re-applying the stored insets restores each image's original rect and, in nine-slice mode,
    // its insets.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // While nine-slice is on, a request to follow the image size is dropped, and _prevIgnoreSize
    // keeps its value.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    if (!_barRenderer)
        return;
    // Insets are kept within the image and stored even with nine-slice off, so that
    // setScale9Enabled can apply them later.
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (!_scale9Enabled)
        return;
    // The renderer goes back to the whole original image at its own size before the insets are
    // set. The insets then measure the image, not a stretched or cropped result.
    _barRenderer->setTextureRect(_originalBarRect, _barRenderer->isTextureRectRotated(), _barTextureSize);
    _barRenderer->setCapInsets(_capInsetsBarRenderer);
    // The image is back at its own size until the next refit.
    _barRendererAdaptDirty = true;
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets)
{
    if (!_progressBarRenderer)
        return;
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (!_scale9Enabled)
        return;
    _progressBarRenderer->setTextureRect(_originalProgressBarRect, _progressBarRenderer->isTextureRectRotated(),
                                         _progressBarTextureSize);
    _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
    _progressBarRendererDirty = true;
}

Node* Slider::getVirtualRenderer() { return _barRenderer; }

Size Slider::getVirtualRendererSize() const { return _barRenderer ? _barRenderer->getContentSize() : Size::ZERO; }

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers()
{
    // Nothing is refitted without changes or before the renderers exist; otherwise a redraw is
    // requested from the director.
    if ((!_barRendererAdaptDirty && !_progressBarRendererDirty) || !_barRenderer)
        return;
    _director->setDirtyDraw();
    // The bar goes first because it sets _barLength, which the progress refit's setPercent reads.
    if (_barRendererAdaptDirty)
    {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty)
    {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize()
{
    // The bar's length is the widget's width, whichever branch scales the image.
    _barLength = _contentSize.width;
    if (_unifySize)
    {
        _barRenderer->setPreferredSize(_contentSize);
    }
    else if (_ignoreSize)
    {
        _barRenderer->setScale(1.0f);
    }
    else if (_scale9Enabled)
    {
        _barRenderer->setPreferredSize(_contentSize);
        _barRenderer->setScale(1.0f);
    }
    else
    {
        // Plain images are scaled per axis to the content: a 150 x 10 bar in 300 x 20 gets scale
        // (2, 2). An image without extent keeps scale 1.
        const Vec2 scale = fitScale(_contentSize, _barTextureSize);
        _barRenderer->setScale(scale.x, scale.y);
    }
    _barRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    // The ball and progress image follow the new length.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    if (_unifySize)
    {
        _progressBarRenderer->setPreferredSize(_contentSize);
    }
    else if (_ignoreSize)
    {
        // When _ignoreSize is set, a plain progress image is still scaled to the content size; a
        // nine-slice one is left as it is.
        if (!_scale9Enabled)
        {
            const Vec2 scale = fitScale(_contentSize, _progressBarTextureSize);
            _progressBarRenderer->setScale(scale.x, scale.y);
        }
    }
    else if (_scale9Enabled)
    {
        _progressBarRenderer->setPreferredSize(_contentSize);
        _progressBarRenderer->setScale(1.0f);
    }
    else
    {
        // A progress image without extent keeps scale 1 and returns before its position and the
        // value are reapplied.
        if (_progressBarTextureSize.width <= 0.0f || _progressBarTextureSize.height <= 0.0f)
        {
            _progressBarRenderer->setScale(1.0f);
            return;
        }
        const Vec2 scale = fitScale(_contentSize, _progressBarTextureSize);
        _progressBarRenderer->setScale(scale.x, scale.y);
    }
    // The left edge sits at x 0, centred vertically, to match the (0, 0.5) anchor.
    _progressBarRenderer->setPosition(0.0f, _contentSize.height / 2);
    setPercent(_percent);
}

// --- press states ---------------------------------------------------------------------------------

void Slider::onPressStateChangedToNormal()
{
    if (!_slidBallNormalRenderer)
        return;
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState(_slidBallNormalRenderer->getTexture()));
    // Back to the ball's base scale, undoing the pressed zoom.
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::onPressStateChangedToPressed()
{
    if (!_slidBallNormalRenderer)
        return;
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState(_slidBallNormalRenderer->getTexture()));
    if (_isSliderBallPressedTextureLoaded)
    {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
        return;
    }
    // Without a pressed image the normal ball grows instead: base scale 1 and _zoomScale 0.1 give
    // 1.1.
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                      _sliderBallNormalTextureScaleY + _zoomScale);
}

void Slider::onPressStateChangedToDisabled()
{
    if (!_slidBallNormalRenderer)
        return;
    if (_isSliderBallDisabledTexturedLoaded)
    {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    }
    else
    {
        // Without a disabled image the normal ball stays visible, drawn with the gray program.
        _slidBallNormalRenderer->setGLProgramState(getGrayGLProgramState(_slidBallNormalRenderer->getTexture()));
        _slidBallNormalRenderer->setVisible(true);
    }
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

// --- clones ---------------------------------------------------------------------------------------

void Slider::copySpecialProperties(Widget* model)
{
    auto* slider = dynamic_cast<Slider*>(model);
    // A model that is not a Slider adds nothing.
    if (!slider)
        return;
    // Copied before setScale9Enabled, which reads it when turning nine-slice off.
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    if (!_barRenderer || !slider->_barRenderer)
        return;

    // The source's renderers are resized or cropped: each set-up reads the whole image.
    slider->_barRenderer->copyTo(_barRenderer);
    _barRenderer->setTextureRect(slider->_originalBarRect, _barRenderer->isTextureRectRotated(),
                                 slider->_barTextureSize);
    setupBarTexture();
    slider->_progressBarRenderer->copyTo(_progressBarRenderer);
    _progressBarRenderer->setTextureRect(slider->_originalProgressBarRect, _progressBarRenderer->isTextureRectRotated(),
                                         slider->_progressBarTextureSize);
    setupProgressBarTexture();

    const struct
    {
        Sprite* from;
        Sprite* to;
    } balls[] = {{slider->_slidBallNormalRenderer, _slidBallNormalRenderer},
                 {slider->_slidBallPressedRenderer, _slidBallPressedRenderer},
                 {slider->_slidBallDisabledRenderer, _slidBallDisabledRenderer}};
    for (const auto& ball : balls)
    {
        // Each ball of the clone takes the sprite frame of the model's matching ball.
        ball.to->setSpriteFrame(ball.from->getSpriteFrame());
        updateChildrenDisplayedRGBA();
    }

    setPercent(slider->getPercent());
    _maxPercent = slider->_maxPercent;
    _isSliderBallPressedTextureLoaded = slider->_isSliderBallPressedTextureLoaded;
    _isSliderBallDisabledTexturedLoaded = slider->_isSliderBallDisabledTexturedLoaded;
    // The clone reports to the same listeners as the model.
    _eventCallback = slider->_eventCallback;
    _ccEventCallback = slider->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
