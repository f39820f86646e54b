/*
 * Implements a push button drawn by three nine-slice sprites (normal, pressed, disabled) with an
 * optional text label drawn above them. Loading an image records its name, type and natural size
 * and marks that state's sprite dirty; adaptRenderers later stretches each dirty sprite to the
 * content size and centres it. The press-state callbacks swap which sprites are visible and scale
 * them, animating the zoom when a pressed image is loaded and pressed actions are on. Content size
 * comes from the custom size, the normal image, the title, or the larger of the last two when
 * sizes are unified, and cap insets are kept per state.
 */
#include "ui/Button.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "effects/ActionTransform.h"
#include "platform/FileUtils.h"
#include "scene/Label.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetImage.h"

namespace tessera {
namespace ui {

namespace {

// Image sprites sit at z -2 and the title at z -1, so the title is drawn over whichever state
// image is showing.
constexpr int kRendererZ = -2;
constexpr int kTitleZ = -1;
constexpr int kRendererTag = -1;
// Length in seconds of each ScaleTo used for the press zoom.
constexpr float kZoomActionTime = 0.05f;

// Case-insensitive and matches ".fnt" anywhere in the name, so "Title.FNT" counts as a bitmap font
// file.
bool isBitmapFontName(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".fnt") != std::string::npos;
}

} // namespace

// Buttons take touches from construction on; the sprites themselves are made by initRenderer.
Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

Button* Button::create() { return createWith(new (std::nothrow) Button()); }

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    // The lambda runs the image-loading init on the new button.
    return createWith(new (std::nothrow) Button(),
                      [&](Button* button) { return button->init(normalImage, selectedImage, disableImage, texType); });
}

Ref* Button::createInstance() { return create(); }

Widget* Button::createCloneInstance() { return create(); }

std::string Button::getDescription() const { return "Button"; }

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // Widget::init must succeed first; loadTextures on a button without sprites loads nothing,
    // since loadStateImage checks for a null renderer.
    if (!Widget::init())
        return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer()
{
    // All three start in SIMPLE mode; setScale9Enabled switches them to SLICE.
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    _buttonClickedRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    _buttonNormalRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    _buttonDisabledRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_buttonNormalRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonDisabledRenderer, kRendererZ, kRendererTag);
}

// --- images ---------------------------------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    // Normal goes first: only its load can adopt the image size as the custom size and resize the
    // widget.
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

// Returns true only when the sprite was reloaded or reset, and the caller then runs the state's
// set-up. A missing sprite frame leaves the stored name and type untouched, while an unknown type
// stores them but clears the loaded flag. On success the loaded flag is not written here: the
// set-up sets it from whether the name was empty.
bool Button::loadStateImage(Scale9Sprite* renderer, const std::string& name, TextureResType texType,
                            std::string* fileName, TextureResType* storedType, bool* loaded)
{
    // A button made by new has no renderers: it loads nothing.
    if (!renderer)
        return false;
    // An empty name skips the lookup and is treated as a file, so it reaches the reset branch
    // below.
    const ImageLoad how = name.empty() ? ImageLoad::FILE : imageLoadOf("Button", name, texType);
    if (how == ImageLoad::MISSING_FRAME)
        return false;
    *fileName = name;
    *storedType = texType;
    if (how == ImageLoad::UNKNOWN_TYPE)
    {
        // Nothing was loaded: the state must not switch to a renderer without its image.
        *loaded = false;
        return false;
    }
    // Example: loadTextureNormal("") stores an empty name, resets the sprite and returns true, so
    // setupNormalTexture(false) marks the normal image as not loaded.
    if (name.empty())
        renderer->resetRender();
    else if (how == ImageLoad::FILE)
        renderer->initWithFile(name);
    else
        renderer->initWithSpriteFrameName(name);
    return true;
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    if (!loadStateImage(_buttonNormalRenderer, normal, texType, &_normalFileName, &_normalTexType,
                        &_normalTextureLoaded))
        return;
    // The first normal image sets the custom size when none is set and the widget does not ignore
    // its own size.
    if (!_ignoreSize && _customSize.equals(Size::ZERO))
        _customSize = _buttonNormalRenderer->getContentSize();
    // An empty name still runs the set-up but counts as not loaded.
    setupNormalTexture(!normal.empty());
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    if (!loadStateImage(_buttonClickedRenderer, selected, texType, &_clickedFileName, &_pressedTexType,
                        &_pressedTextureLoaded))
        return;
    setupPressedTexture(!selected.empty());
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    if (!loadStateImage(_buttonDisabledRenderer, disabled, texType, &_disabledFileName, &_disabledTexType,
                        &_disabledTextureLoaded))
        return;
    setupDisabledTexture(!disabled.empty());
}

void Button::setupNormalTexture(bool textureLoaded)
{
    // Read right after loading, so this is the image's own size, before adaptRenderers stretches
    // the sprite.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // With unified sizes and nine-slice on, the content size stays as it is; with unified sizes
    // alone it becomes the larger of title and image.
    if (_unifySize)
    {
        if (!_scale9Enabled)
            updateContentSizeWithTextureSize(getNormalSize());
    }
    else
    {
        updateContentSizeWithTextureSize(_normalTextureSize);
    }
    _normalTextureLoaded = textureLoaded;
    // The dirty flag makes adaptRenderers stretch and centre this sprite on its next run.
    _normalTextureAdaptDirty = true;
}

void Button::setupPressedTexture(bool textureLoaded)
{
    // The pressed and disabled set-ups only record size and flags; they never change the content
    // size.
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _pressedTextureLoaded = textureLoaded;
    _pressedTextureAdaptDirty = true;
}

void Button::setupDisabledTexture(bool textureLoaded)
{
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = textureLoaded;
    _disabledTextureAdaptDirty = true;
}

ResourceData Button::getNormalFile() const { return resourceDataOf(_normalTexType, _normalFileName); }
ResourceData Button::getPressedFile() const { return resourceDataOf(_pressedTexType, _clickedFileName); }
ResourceData Button::getDisabledFile() const { return resourceDataOf(_disabledTexType, _disabledFileName); }

void Button::resetNormalRender()
{
    // Clears only the bookkeeping for this state; the sprite is left as it is, and the adapt flag
    // is cleared so adaptRenderers skips it.
    _normalFileName.clear();
    _normalTexType = TextureResType::LOCAL;
    _normalTextureSize = Size::ZERO;
    _normalTextureLoaded = false;
    _normalTextureAdaptDirty = false;
}

void Button::resetPressedRender()
{
    _clickedFileName.clear();
    _pressedTexType = TextureResType::LOCAL;
    _pressedTextureSize = Size::ZERO;
    _pressedTextureLoaded = false;
    _pressedTextureAdaptDirty = false;
}

void Button::resetDisabledRender()
{
    _disabledFileName.clear();
    _disabledTexType = TextureResType::LOCAL;
    _disabledTextureSize = Size::ZERO;
    _disabledTextureLoaded = false;
    _disabledTextureAdaptDirty = false;
}

Size Button::getNormalTextureSize() const { return _normalTextureSize; }

// Per-axis maximum of title and normal image, each taken as zero when absent; e.g. an 80x20 title
// over a 60x40 image gives 80x40.
Size Button::getNormalSize() const
{
    Size title;
    if (_titleRenderer)
        title = _titleRenderer->getContentSize();
    Size image;
    if (_buttonNormalRenderer)
        image = _buttonNormalRenderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

// --- nine-slice and sizes -------------------------------------------------------------------------

void Button::setScale9Enabled(bool enabled)
{
    // Repeating the current setting returns at once; the flag is stored even on a button without
    // sprites, which then stops.
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    if (!_buttonNormalRenderer)
        return;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    _buttonNormalRenderer->setRenderingType(type);
    _buttonClickedRenderer->setRenderingType(type);
    _buttonDisabledRenderer->setRenderingType(type);

    // Nine-slice needs an explicit size, so ignoring is forced off; that call can overwrite
    // _prevIgnoreSize with false, hence the saved value is written back for the later switch off.
    if (enabled)
    {
        const bool ignoring = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoring;
    }
    else
    {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }

    // Insets reach the sprites only while nine-slice is on, so they are re-applied after each
    // switch.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);

    _brightStyle = BrightStyle::NONE;
    setBright(_bright);

    // The rendering type changed, so every sprite is re-stretched on the next adapt.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // With unified sizes the request is dropped and the content size recomputed instead.
    if (_unifySize)
    {
        updateContentSize();
        return;
    }
    // While nine-slice is on, a request to ignore the size is dropped so the widget keeps an
    // explicit size; turning ignoring off always goes through.
    if (!_scale9Enabled || !ignore)
    {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void Button::updateContentSize()
{
    // Sets the node size directly and calls onSizeChanged by hand: the custom size under
    // nine-slice, otherwise the larger of title and image.
    if (_unifySize)
    {
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    // Without unified sizes only a widget that ignores its size follows its content; a custom size
    // is left alone.
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize)
        return getNormalSize();
    // A title-only button takes the label's size; e.g. a button with text "OK" and no normal image
    // is as big as that label.
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

// Returns the sprite for the current look; an enabled button whose style is NONE gives null.
Node* Button::getVirtualRenderer()
{
    if (!_bright)
        return _buttonDisabledRenderer;
    switch (_brightStyle)
    {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

void Button::setCapInsets(const Rect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    // Each state's rectangle goes through Helper::restrictCapInsetRect with that state's own image
    // size, so one input may be stored differently per state; it is kept even while nine-slice is
    // off.
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled && _buttonNormalRenderer)
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled && _buttonClickedRenderer)
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled && _buttonDisabledRenderer)
        _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

// A size change recentres the title and marks all three sprites for re-stretching.
void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    centreTitle();
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Does nothing unless a state is dirty and the sprites exist; otherwise it asks the director to
// redraw first.
void Button::adaptRenderers()
{
    if ((!_normalTextureAdaptDirty && !_pressedTextureAdaptDirty && !_disabledTextureAdaptDirty) ||
        !_buttonNormalRenderer)
        return;
    _director->setDirtyDraw();
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    const struct
    {
        Scale9Sprite* renderer;
        bool* dirty;
    } states[] = {{_buttonNormalRenderer, &_normalTextureAdaptDirty},
                  {_buttonClickedRenderer, &_pressedTextureAdaptDirty},
                  {_buttonDisabledRenderer, &_disabledTextureAdaptDirty}};
    for (const auto& state : states)
    {
        if (!*state.dirty)
            continue;
        // Each dirty sprite gets the widget's content size and is placed at its centre; clean
        // sprites keep their layout.
        state.renderer->setPreferredSize(_contentSize);
        state.renderer->setPosition(centre);
        *state.dirty = false;
    }
}

// --- press states ---------------------------------------------------------------------------------

void Button::onPressStateChangedToNormal()
{
    // Shows only the normal sprite and returns it to NORMAL, which undoes the gray look set when
    // disabled.
    if (!_buttonNormalRenderer)
        return;
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    // With a pressed image and no pressed action the scales are left untouched; with the action,
    // scales snap back to 1, and the title eases back over the zoom time only with unified sizes.
    if (_pressedTextureLoaded)
    {
        if (!_pressedActionEnabled)
            return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(1.0f);
        _buttonClickedRenderer->setScale(1.0f);
        if (_titleRenderer)
        {
            _titleRenderer->stopAllActions();
            if (_unifySize)
            {
                _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.0f, 1.0f));
            }
            else
            {
                _titleRenderer->setScaleX(1.0f);
                _titleRenderer->setScaleY(1.0f);
            }
        }
        return;
    }
    // Without a pressed image the zoom was applied to the normal sprite itself, so it is undone
    // here.
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(1.0f);
    if (_titleRenderer)
    {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(1.0f);
        _titleRenderer->setScaleY(1.0f);
    }
}

void Button::onPressStateChangedToPressed()
{
    if (!_buttonNormalRenderer)
        return;
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    // E.g. a zoom scale of 0.1 gives a factor of 1.1.
    const float zoom = 1.0f + _zoomScale;

    // With a pressed image only it is shown; when the action is on it grows to the zoom over the
    // zoom time, while the hidden normal sprite is set to the zoom at once.
    if (_pressedTextureLoaded)
    {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (!_pressedActionEnabled)
            return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        _buttonClickedRenderer->runAction(ScaleTo::create(kZoomActionTime, zoom, zoom));
        _buttonNormalRenderer->setScale(zoom, zoom);
        if (_titleRenderer)
        {
            _titleRenderer->stopAllActions();
            _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, zoom, zoom));
        }
        return;
    }
    // Without a pressed image the normal sprite and the title grow instantly, whether or not the
    // pressed action is on.
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(zoom, zoom);
    if (_titleRenderer)
    {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(zoom);
        _titleRenderer->setScaleY(zoom);
    }
}

void Button::onPressStateChangedToDisabled()
{
    if (!_buttonNormalRenderer)
        return;
    // A disabled image replaces the normal one; failing that, a loaded normal image is grayed;
    // with neither, the normal sprite stays as it was.
    if (_disabledTextureLoaded)
    {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    }
    else if (_normalTextureLoaded)
    {
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    // Scales are reset so a press zoom does not carry into the disabled look.
    _buttonNormalRenderer->setScale(1.0f);
    _buttonClickedRenderer->setScale(1.0f);
}

// --- title ----------------------------------------------------------------------------------------

void Button::createTitleRenderer() { setTitleLabel(Label::create()); }

void Button::centreTitle()
{
    if (_titleRenderer)
        _titleRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

// A null label or the current one changes nothing; the old title is removed with cleanup before
// the new one is added above the images and centred.
void Button::setTitleLabel(Label* label)
{
    if (!label || label == _titleRenderer)
        return;
    // One node in two child lists would be freed twice.
    TS_RETURN_VOID_IF(label->getParent(), "tessera: Button: setTitleLabel: the label already has a parent");
    if (_titleRenderer)
        ProtectedNode::removeProtectedChild(_titleRenderer, true);
    _titleRenderer = label;
    addProtectedChild(_titleRenderer, kTitleZ, kRendererTag);
    centreTitle();
}

void Button::setTitleText(const std::string& text)
{
    // Same text returns early, so empty text on a button without a title creates no label.
    if (text == getTitleText())
        return;
    if (!_titleRenderer)
        createTitleRenderer();
    // A label with no size yet gets 12 before its text is set.
    if (_titleRenderer->getRenderingFontSize() <= 0.0f)
        setTitleFontSize(12);
    _titleRenderer->setString(text);
    // The title can drive the content size when sizes are unified or ignored, so it is recomputed.
    updateContentSize();
    centreTitle();
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleFontSize(float size)
{
    if (!_titleRenderer)
        createTitleRenderer();
    // System fonts take the size directly and TTF fonts through an edited config; bitmap fonts
    // return without any change, and char-map labels only recompute the content size.
    switch (_titleRenderer->getLabelType())
    {
    case Label::LabelType::STRING_TEXTURE:
        _titleRenderer->setSystemFontSize(size);
        break;
    case Label::LabelType::TTF:
    {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = size;
        config.requestedFontSize = size;
        _titleRenderer->setTTFConfig(config);
        break;
    }
    case Label::LabelType::BMFONT:
        return;
    case Label::LabelType::CHARMAP:
        break;
    }
    updateContentSize();
}

// -1 marks a button with no title label.
float Button::getTitleFontSize() const { return _titleRenderer ? _titleRenderer->getRenderingFontSize() : -1.0f; }

void Button::setTitleFontName(const std::string& fontName)
{
    if (!_titleRenderer)
        createTitleRenderer();
    // An existing file is used as a bitmap font when its name contains ".fnt" and as TTF
    // otherwise; any other name is taken as a system font name.
    if (FileUtils::getInstance()->isFileExist(fontName))
    {
        if (isBitmapFontName(fontName))
        {
            _titleRenderer->setBMFontFilePath(fontName, Vec2::ZERO, 0);
        }
        else
        {
            TTFConfig config = _titleRenderer->getTTFConfig();
            config.fontFilePath = fontName;
            _titleRenderer->setTTFConfig(config);
        }
    }
    else
    {
        _titleRenderer->setSystemFontName(fontName);
    }
    _fontName = fontName;
    updateContentSize();
}

void Button::setTitleFontNameAndSize(const std::string& fontName, float size)
{
    if (!_titleRenderer)
        createTitleRenderer();
    // Only the TTF case sets path and size together; the other cases set the font and then apply
    // the size through setTitleFontSize, which leaves bitmap fonts unchanged.
    if (FileUtils::getInstance()->isFileExist(fontName) && !isBitmapFontName(fontName))
    {
        // Path and size in one configuration, so the font is set up once.
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = size;
        config.requestedFontSize = size;
        _titleRenderer->setTTFConfig(config);
        _fontName = fontName;
        updateContentSize();
        return;
    }
    if (FileUtils::getInstance()->isFileExist(fontName))
        _titleRenderer->setBMFontFilePath(fontName, Vec2::ZERO, 0);
    else
        _titleRenderer->setSystemFontName(fontName);
    _fontName = fontName;
    setTitleFontSize(size);
    updateContentSize();
}

std::string Button::getTitleFontName() const
{
    if (!_titleRenderer)
        return std::string();
    // The name is read from the source that matches the label's current type; char-map labels give
    // an empty string.
    switch (_titleRenderer->getLabelType())
    {
    case Label::LabelType::TTF:
        return _titleRenderer->getTTFConfig().fontFilePath;
    case Label::LabelType::BMFONT:
        return _titleRenderer->getBMFontFilePath();
    case Label::LabelType::STRING_TEXTURE:
        return _titleRenderer->getSystemFontName();
    case Label::LabelType::CHARMAP:
        break;
    }
    return std::string();
}

void Button::setTitleColor(const Color3B& color)
{
    if (!_titleRenderer)
        createTitleRenderer();
    // Alpha is fixed at 255, so the title colour is always opaque.
    _titleRenderer->setTextColor(Color4B(color, 255));
}

Color3B Button::getTitleColor() const
{
    // White is returned when no title exists.
    if (!_titleRenderer)
        return Color3B::WHITE;
    return Color3B(_titleRenderer->getTextColor());
}

void Button::setTitleAlignment(TextHAlignment hAlignment)
{
    if (!_titleRenderer)
        createTitleRenderer();
    // Keeps the label's current vertical alignment.
    _titleRenderer->setAlignment(hAlignment, _titleRenderer->getVerticalAlignment());
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!_titleRenderer)
        createTitleRenderer();
    _titleRenderer->setAlignment(hAlignment, vAlignment);
}

// --- clones ---------------------------------------------------------------------------------------

void Button::copySpecialProperties(Widget* model)
{
    // Only another Button is copied from; any other widget is ignored.
    auto* button = dynamic_cast<Button*>(model);
    if (!button)
        return;
    // Copied before setScale9Enabled, so switching nine-slice off restores the source's
    // ignore-size value.
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);
    // Images are copied only when both buttons have sprites.
    if (!_buttonNormalRenderer || !button->_buttonNormalRenderer)
        return;

    button->_buttonNormalRenderer->copyTo(_buttonNormalRenderer);
    // The source's renderer is at the button's size; the set-up reads the image's.
    _buttonNormalRenderer->setPreferredSize(button->_normalTextureSize);
    _normalFileName = button->_normalFileName;
    _normalTextureSize = button->_normalTextureSize;
    _normalTexType = button->_normalTexType;
    // The set-up reads the size back from the sprite, takes the source's loaded flag and marks the
    // sprite for re-stretching.
    setupNormalTexture(button->_normalTextureLoaded);

    button->_buttonClickedRenderer->copyTo(_buttonClickedRenderer);
    _buttonClickedRenderer->setPreferredSize(button->_pressedTextureSize);
    _clickedFileName = button->_clickedFileName;
    _pressedTextureSize = button->_pressedTextureSize;
    _pressedTexType = button->_pressedTexType;
    setupPressedTexture(button->_pressedTextureLoaded);

    button->_buttonDisabledRenderer->copyTo(_buttonDisabledRenderer);
    _buttonDisabledRenderer->setPreferredSize(button->_disabledTextureSize);
    _disabledFileName = button->_disabledFileName;
    _disabledTextureSize = button->_disabledTextureSize;
    _disabledTexType = button->_disabledTexType;
    setupDisabledTexture(button->_disabledTextureLoaded);

    // Insets come after the images because each is checked against the image size copied above.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);

    if (button->_titleRenderer)
    {
        setTitleText(button->getTitleText());
        // The font name goes before the size, since setTitleFontSize acts on the label type the
        // name may switch.
        setTitleFontName(button->getTitleFontName());
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

} // namespace ui
} // namespace tessera
