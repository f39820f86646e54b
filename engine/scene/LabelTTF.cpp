/*
 * Wraps a Label child in a node that keeps the older system-font label interface. Every setter
 * forwards to the inner label and, when the change can affect layout, sets _contentDirty. The next
 * visit then copies the label's content size onto this node and asks the director for a redraw.
 * Getters return fixed defaults when the inner label is absent.
 */
#include "scene/LabelTTF.h"

#include <new>

#include "core/Director.h"
#include "core/StringUtils.h"
#include "scene/Label.h"

namespace tessera {

namespace {

// Sizes and opacities come from scripts too: any float narrows safely.
uint8_t opacityByte(float opacity)
{
    // Clamps to 0..255 and scales by truncation: 0.5 gives 127 (127.5 truncated), 1.2 gives 255,
    // and a negative value or NaN gives 0.
    return opacity > 0 ? (opacity < 1 ? static_cast<uint8_t>(opacity * 255) : 255) : 0;
}

// Truncates toward zero, so 2.9 gives 2 and -3.5 gives -3. Values of 65536 or more give 65536, and
// values at or below -65536 or NaN give 0.
int pixels(float value) { return value > -65536.0f ? (value < 65536.0f ? static_cast<int>(value) : 65536) : 0; }

const std::string& emptyString()
{
    // A function-local static, so the reference that the getters return stays valid after they
    // return.
    static const std::string empty;
    return empty;
}

} // namespace

// init() is guarded by the _renderLabel check, so the factories can call it again without building
// a second inner label.
LabelTTF::LabelTTF() { LabelTTF::init(); }

LabelTTF* LabelTTF::create() { return createWith(new (std::nothrow) LabelTTF()); }

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // Here init() returns true at once if the constructor already built the inner label, and
    // retries if that attempt failed.
    return createWith(new (std::nothrow) LabelTTF(), [&](LabelTTF* label) {
        return label->init() && label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition)
{
    return createWith(new (std::nothrow) LabelTTF(), [&](LabelTTF* label) {
        return label->init() && label->initWithStringAndTextDefinition(string, textDefinition);
    });
}

bool LabelTTF::init()
{
    // Repeat calls end here, because both the constructor and the factories call init.
    if (_renderLabel)
        return true;
    if (!Node::init())
        return false;
    _renderLabel = Label::create();
    if (!_renderLabel)
        return false;
    // The inner label sits at its bottom-left corner. Its box therefore lines up with the content
    // size this node copies from it, while the node itself is anchored at its middle.
    _renderLabel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(_renderLabel);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // This node's color and opacity pass down to the inner label, which is the only thing that
    // draws.
    _cascadeColorEnabled = true;
    _cascadeOpacityEnabled = true;
    return true;
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!_renderLabel)
        return false;
    _renderLabel->setString(string);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    // The layout is not recomputed here. visit picks up the change before the next draw.
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition)
{
    if (!_renderLabel)
        return false;
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(string);
    _contentDirty = true;
    return true;
}

void LabelTTF::setString(const std::string& label)
{
    if (!_renderLabel)
        return;
    _renderLabel->setString(label);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const { return _renderLabel ? _renderLabel->getString() : emptyString(); }

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_renderLabel)
        _renderLabel->setBlendFunc(blendFunc);
}

const BlendFunc& LabelTTF::getBlendFunc() const
{
    return _renderLabel ? _renderLabel->getBlendFunc() : BlendFunc::ALPHA_PREMULTIPLIED;
}

void LabelTTF::setFlippedX(bool flippedX)
{
    // This overwrites the inner label's whole x scale with ±1. The node's own scale is untouched.
    if (_renderLabel)
        _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f);
}

void LabelTTF::setFlippedY(bool flippedY)
{
    if (_renderLabel)
        _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f);
}

std::string LabelTTF::getDescription() const
{
    if (!_renderLabel)
        return "<LabelTTF>";
    return StringUtils::format(
        "<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>", _renderLabel->getSystemFontName().c_str(),
        static_cast<double>(_renderLabel->getSystemFontSize()), _renderLabel->getString().c_str());
}

const Size& LabelTTF::getContentSize() const
{
    // The size is refreshed even from a const getter, so callers see the current size before any
    // visit. _contentDirty is not cleared here, so visit still requests a redraw.
    if (_renderLabel)
        const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
    return _contentSize;
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_contentDirty && _renderLabel)
    {
        // The size is synced before Node::visit, so this frame's transforms use the new size. The
        // flag is cleared so the redraw is requested once per change.
        setContentSize(_renderLabel->getContentSize());
        _contentDirty = false;
        _director->setDirtyDraw();
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

Rect LabelTTF::getBoundingBox() const
{
    if (_renderLabel)
        const_cast<LabelTTF*>(this)->setContentSize(_renderLabel->getContentSize());
    return Node::getBoundingBox();
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition)
{
    if (!_renderLabel)
        return;
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

const FontDefinition& LabelTTF::getTextDefinition()
{
    // The definition is copied into a member so a reference can be returned. Without an inner
    // label, the last copy is returned.
    if (_renderLabel)
        _fontDefinition = _renderLabel->_getFontDefinition();
    return _fontDefinition;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool)
{
    if (!_renderLabel)
        return;
    // The shadow is always black, with alpha taken from the opacity. For example, opacity 0.5 and
    // blur 2.9 give alpha 127 and a blur of 2. The trailing bool is ignored.
    _renderLabel->enableShadow(Color4B(0, 0, 0, opacityByte(shadowOpacity)), shadowOffset, pixels(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool)
{
    if (!_renderLabel)
        return;
    // disableStroke makes this same call.
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool)
{
    if (!_renderLabel)
        return;
    // The outline is fully opaque, and its width is truncated to whole pixels by pixels().
    _renderLabel->enableOutline(Color4B(strokeColor, 255), pixels(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool)
{
    if (!_renderLabel)
        return;
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool)
{
    // Unlike the other setters, this one leaves _contentDirty unset, so visit requests no redraw
    // for it.
    if (_renderLabel)
        _renderLabel->setTextColor(Color4B(tintColor, 255));
}

TextHAlignment LabelTTF::getHorizontalAlignment() const
{
    return _renderLabel ? _renderLabel->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    if (!_renderLabel)
        return;
    // setAlignment takes both axes, so the current vertical alignment is read back to keep it
    // unchanged.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

TextVAlignment LabelTTF::getVerticalAlignment() const
{
    return _renderLabel ? _renderLabel->getVerticalAlignment() : TextVAlignment::TOP;
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment)
{
    if (!_renderLabel)
        return;
    // The current horizontal alignment is kept the same way.
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

const Size& LabelTTF::getDimensions() const { return _renderLabel ? _renderLabel->getDimensions() : Size::ZERO; }

void LabelTTF::setDimensions(const Size& dim)
{
    if (!_renderLabel)
        return;
    _renderLabel->setDimensions(dim.width, dim.height);
    _contentDirty = true;
}

float LabelTTF::getFontSize() const { return _renderLabel ? _renderLabel->getSystemFontSize() : 0.0f; }

void LabelTTF::setFontSize(float fontSize)
{
    if (!_renderLabel)
        return;
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

const std::string& LabelTTF::getFontName() const
{
    return _renderLabel ? _renderLabel->getSystemFontName() : emptyString();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    if (!_renderLabel)
        return;
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

} // namespace tessera
