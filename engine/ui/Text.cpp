/*
 * Implements a text widget that wraps one Label, created in initRenderer as a protected child, and
 * forwards text, font, alignment, colour and effect calls to it. Font state is tracked as a TTF or
 * system type plus _fontName and _fontSize, so a name or size change reaches the right label
 * configuration. Calls that can change the label's measured size go through labelSizeChanged,
 * which updates the widget's content size and marks the renderer dirty; adaptRenderers later fits
 * the label to the widget in labelScaleChangedWithSize. Every method first checks for a missing
 * label and then does nothing or returns a neutral value.
 */
#include "ui/Text.h"

#include <new>

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "scene/Label.h"

namespace tessera {
namespace ui {

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

// What a text made by new (no renderer) answers.
const std::string kNoString;
const Size kNoSize;
const Color4B kNoColor = Color4B::WHITE;

Color4B toColor4B(const Color4F& color)
{
    // Scales 0 to 1 channels to 0 to 255 by truncation, e.g. 0.5 gives 127.
    return Color4B(static_cast<uint8_t>(color.r * 255), static_cast<uint8_t>(color.g * 255),
                   static_cast<uint8_t>(color.b * 255), static_cast<uint8_t>(color.a * 255));
}

} // namespace

Text::Text() = default;

Text::~Text() = default;

Text* Text::create() { return createWith(new (std::nothrow) Text()); }

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize)
{
    return createWith(new (std::nothrow) Text(),
                      [&](Text* text) { return text->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance() { return create(); }

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize)
{
    if (!Widget::init())
        return false;
    // Name before size, so the size lands in the configuration the name chose; text last, so it is
    // measured with the final font.
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

std::string Text::getDescription() const { return "Text"; }

void Text::initRenderer()
{
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, kRendererZOrder, kRendererTag);
}

Node* Text::getVirtualRenderer() { return _labelRenderer; }

Size Text::getVirtualRendererSize() const { return _labelRenderer ? _labelRenderer->getContentSize() : Size::ZERO; }

void Text::labelSizeChanged()
{
    if (!_labelRenderer)
        return;
    // Feeds the label's measured size into the widget's size handling and defers the refit to
    // adaptRenderers.
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

// --- text and font ---------------------------------------------------------------------------------------------

void Text::setString(const std::string& text)
{
    // Unchanged text skips remeasuring.
    if (!_labelRenderer || text == _labelRenderer->getString())
        return;
    _labelRenderer->setString(text);
    labelSizeChanged();
}

const std::string& Text::getString() const { return _labelRenderer ? _labelRenderer->getString() : kNoString; }

int Text::getStringLength() const { return _labelRenderer ? _labelRenderer->getStringLength() : 0; }

void Text::setFontName(const std::string& name)
{
    if (!_labelRenderer)
        return;
    // Any existing file is treated as a TTF font, with no bitmap check, and gets the stored size;
    // anything else is a system font name.
    if (FileUtils::getInstance()->isFileExist(name))
    {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        config.requestedFontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    }
    else
    {
        _labelRenderer->setSystemFontName(name);
        // Only leaving TTF asks the label for a system font refresh.
        if (_type == Type::TTF)
            _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    _fontName = name;
    labelSizeChanged();
}

void Text::setFontSize(float size)
{
    if (!_labelRenderer)
        return;
    // The size goes to the system font or into the TTF config; the stored _fontSize is what a
    // later setFontName applies.
    if (_type == Type::SYSTEM)
    {
        _labelRenderer->setSystemFontSize(size);
    }
    else
    {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        config.requestedFontSize = size;
        _labelRenderer->setTTFConfig(config);
    }
    _fontSize = size;
    labelSizeChanged();
}

void Text::setFontNameAndSize(const std::string& name, float size)
{
    if (!_labelRenderer)
        return;
    // For a file, one TTF config carries name and size, so the label is reconfigured once; for a
    // system font the name is set here and setFontSize applies the size and remeasures.
    if (FileUtils::getInstance()->isFileExist(name))
    {
        // The new file and the new size in one configuration, applied once.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = size;
        config.requestedFontSize = size;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
        _fontName = name;
        _fontSize = size;
        labelSizeChanged();
        return;
    }
    _labelRenderer->setSystemFontName(name);
    if (_type == Type::TTF)
        _labelRenderer->requestSystemFontRefresh();
    _type = Type::SYSTEM;
    _fontName = name;
    setFontSize(size);
}

// --- layout of the text ----------------------------------------------------------------------------------------

void Text::setTextAreaSize(const Size& size)
{
    if (!_labelRenderer)
        return;
    _labelRenderer->setDimensions(size.width, size.height);
    // With size not ignored, the text area also becomes the widget's custom size.
    if (!_ignoreSize)
        _customSize = size;
    labelSizeChanged();
}

const Size& Text::getTextAreaSize() const { return _labelRenderer ? _labelRenderer->getDimensions() : kNoSize; }

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    if (!_labelRenderer)
        return;
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return _labelRenderer ? _labelRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    if (!_labelRenderer)
        return;
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return _labelRenderer ? _labelRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

void Text::setTextColor(const Color4B& color)
{
    if (_labelRenderer)
        _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const { return _labelRenderer ? _labelRenderer->getTextColor() : kNoColor; }

Size Text::getAutoRenderSize()
{
    if (!_labelRenderer)
        return Size::ZERO;
    if (_ignoreSize)
        return _labelRenderer->getContentSize();
    // Clears the dimensions to measure the text's natural size, then sets them back to the content
    // size; e.g. a 100 x 30 widget leaves dimensions of 100 x 30 whatever they were before.
    _labelRenderer->setDimensions(0, 0);
    const Size natural = _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return natural;
}

Sprite* Text::getLetter(int index) { return _labelRenderer ? _labelRenderer->getLetter(index) : nullptr; }

void Text::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_labelRenderer)
        _labelRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& Text::getBlendFunc() const
{
    return _labelRenderer ? _labelRenderer->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

// --- effects ---------------------------------------------------------------------------------------------------

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    if (_labelRenderer)
        _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    if (!_labelRenderer)
        return;
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    labelSizeChanged();
}

void Text::enableGlow(const Color4B& glowColor)
{
    // Glow is applied only with a TTF font; with a system font the call does nothing.
    if (_type == Type::TTF && _labelRenderer)
        _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect()
{
    if (!_labelRenderer)
        return;
    _labelRenderer->disableEffect();
    labelSizeChanged();
}

void Text::disableEffect(LabelEffect effect)
{
    if (!_labelRenderer)
        return;
    _labelRenderer->disableEffect(effect);
    // Only removing an outline remeasures, matching enableOutline, the only effect here that calls
    // labelSizeChanged.
    if (effect == LabelEffect::OUTLINE)
        labelSizeChanged();
}

bool Text::isShadowEnabled() const { return _labelRenderer && _labelRenderer->isShadowEnabled(); }

Size Text::getShadowOffset() const { return _labelRenderer ? _labelRenderer->getShadowOffset() : Size::ZERO; }

Color4B Text::getShadowColor() const
{
    return _labelRenderer ? toColor4B(_labelRenderer->getShadowColor()) : Color4B(0, 0, 0, 0);
}

// -1 means there is no label.
int Text::getOutlineSize() const { return _labelRenderer ? static_cast<int>(_labelRenderer->getOutlineSize()) : -1; }

LabelEffect Text::getLabelEffectType() const
{
    return _labelRenderer ? _labelRenderer->getLabelEffectType() : LabelEffect::NORMAL;
}

Color4B Text::getEffectColor() const
{
    return _labelRenderer ? toColor4B(_labelRenderer->getEffectColor()) : Color4B(0, 0, 0, 0);
}

// --- press feedback and fitting --------------------------------------------------------------------------------

void Text::onPressStateChangedToNormal()
{
    if (!_touchScaleChangeEnabled || !_labelRenderer)
        return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onPressStateChangedToPressed()
{
    if (!_touchScaleChangeEnabled || !_labelRenderer)
        return;
    // Press feedback starts from the fitted scale; e.g. fitted 0.8 with offset 0.1 becomes 0.9
    // when pressed and 0.8 again on normal.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

// Disabled keeps whatever scale the label has.
void Text::onPressStateChangedToDisabled() {}

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    // Refits at most once per dirty mark, then asks the director to redraw.
    if (!_labelRendererAdaptDirty || !_labelRenderer)
        return;
    labelScaleChangedWithSize();
    _labelRendererAdaptDirty = false;
    _director->setDirtyDraw();
}

void Text::labelScaleChangedWithSize()
{
    // Ignoring size draws the label at scale 1; otherwise the label is laid out in the content
    // size and stretched per axis to fill it, e.g. content 100 x 40 over a measured 80 x 20 gives
    // scales 1.25 and 2.
    if (_ignoreSize)
    {
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    }
    else
    {
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
        const Size textureSize = _labelRenderer->getContentSize();
        // An empty measurement keeps scale 1, leaves the stored scales as they were and skips the
        // recentring below.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
        {
            _labelRenderer->setScale(1.0f);
            return;
        }
        _normalScaleValueX = _contentSize.width / textureSize.width;
        _normalScaleValueY = _contentSize.height / textureSize.height;
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
    _labelRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

// --- cloning ---------------------------------------------------------------------------------------------------

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<Text*>(model);
    if (!source)
        return;
    // Order matters: font name before size, text after the font so it is measured with it, then
    // area and content size.
    setFontName(source->_fontName);
    setFontSize(source->_fontSize);
    setTextColor(source->getTextColor());
    setString(source->getString());
    setTouchScaleChangeEnabled(source->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(source->getTextHorizontalAlignment());
    setTextVerticalAlignment(source->getTextVerticalAlignment());
    setTextAreaSize(source->getTextAreaSize());
    setContentSize(source->getContentSize());
    const LabelEffect effect = source->getLabelEffectType();
    // An outline or glow is copied only when it is the effect type, and glow only takes when the
    // copied font is TTF.
    if (effect == LabelEffect::OUTLINE)
        enableOutline(source->getEffectColor(), source->getOutlineSize());
    else if (effect == LabelEffect::GLOW)
        enableGlow(source->getEffectColor());
    if (source->isShadowEnabled())
        enableShadow(source->getShadowColor(), source->getShadowOffset(), 0);
}

} // namespace ui
} // namespace tessera
