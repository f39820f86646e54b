// Label styling: text colour, outline, shadow, glow, italics, bold, underline,
// strike-through, and the exchange with system-font definitions.
#include <algorithm>
#include <cmath>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "scene/DrawNode.h"
#include "scene/FontAtlas.h"
#include "scene/Label.h"

namespace tessera {

// Only a system-font label has its colour baked into a rasterised texture, so only that type is
// marked for a rebuild, and only when the colour really changes; the other types read
// `_textColorF` at draw time (for TTF, `onDraw` passes it to the text-colour uniform).
void Label::setTextColor(const Color4B& color)
{
    if (_currentLabelType == LabelType::STRING_TEXTURE && _textColor != color)
        _contentDirty = true;
    _textColor = color;
    _textColorF = Color4F(color);
}

// The requested size is divided by `_scaleDownFactor`, truncated and kept at least 1. For example,
// 3 with a factor of 2 gives trunc(1.5) = 1, and 5 gives 2. A size below 1 is a no-op unless an
// outline is already on; in that case only the colour changes.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    float size = static_cast<float>(outlineSize);
    if (outlineSize >= 1)
    {
        if (_scaleDownFactor > 1.0f)
            size = std::max(1.0f, std::trunc(static_cast<float>(outlineSize) / _scaleDownFactor));
    }
    else if (_currLabelEffect != LabelEffect::OUTLINE)
    {
        return;
    }
    else
    {
        // A colour change only: the outline keeps its size.
        size = _outlineSize;
    }

    const Color4F color(outlineColor);
    // For non-TTF labels the effect is switched on and the content is rebuilt only when the colour
    // or the size differs. `_outlineSize` still holds the old value here because it is stored
    // last.
    if (_currentLabelType != LabelType::TTF)
    {
        if (_effectColorF != color || _outlineSize != size)
        {
            _effectColorF = color;
            _currLabelEffect = LabelEffect::OUTLINE;
            _contentDirty = true;
        }
    }
    else
    {
        // For TTF the colour is always stored, but the font is reloaded through `setTTFConfig`
        // only when the whole-pixel outline size actually changes.
        _effectColorF = color;
        if (size >= 1.0f && _fontConfig.outlineSize != static_cast<int>(size))
        {
            TTFConfig config = _fontConfig;
            config.outlineSize = static_cast<int>(size);
            setTTFConfig(config);
        }
    }
    // Stored after the comparisons above so they compare against the previous size.
    _outlineSize = size;
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowEnabled = true;
    _shadowDirty = true;
    // The offset is kept in the label's rasterised units. For example, (4, -4) with a
    // `_scaleDownFactor` of 2 is stored as (2, -2); `visit` multiplies it back when building the
    // shadow transform. The blur radius is ignored.
    _shadowOffset = offset / _scaleDownFactor;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;

    // A shadow sprite is built here only when an up-to-date system-font texture already exists;
    // otherwise nothing is built in this call.
    if (!_systemFontDirty && !_contentDirty && _textSprite)
    {
        const FontDefinition fontDef = _getFontDefinition();
        if (_shadowNode)
        {
            // `_shadowColor4F` still holds the previous colour, because it is updated only after
            // this block. A new colour needs a freshly rasterised shadow texture, while the same
            // colour only moves the existing sprite.
            if (Color4F(shadowColor) != _shadowColor4F)
            {
                _shadowNode->release();
                _shadowNode = nullptr;
                createShadowSpriteForSystemFont(fontDef);
            }
            else
            {
                _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
            }
        }
        else
        {
            createShadowSpriteForSystemFont(fontDef);
        }
    }
    _shadowColor4F = Color4F(shadowColor);

    // Bitmap labels draw their shadow through `onDrawShadow`, which sets the transform uniforms
    // itself, so they switch to the position-texture-colour program made with the atlas's first
    // page.
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP)
    {
        FontAtlas* atlas = _fontAtlas;
        Texture2D* texture = atlas ? atlas->getTexture(0) : nullptr;
        if (GLProgramState* state =
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture))
            setGLProgramState(state);
    }
}

void Label::enableGlow(const Color4B& glowColor)
{
    // Glow is only available on TTF labels and needs a distance-field font.
    if (_currentLabelType != LabelType::TTF)
        return;
    if (!_fontConfig.distanceFieldEnabled)
    {
        TTFConfig config = _fontConfig;
        // The outline is dropped when switching to a distance field, and the font is reloaded.
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
        // Checked again because `setTTFConfig` may have left the label as another type.
        if (_currentLabelType != LabelType::TTF)
            return;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

// A fixed 12° skew. Disabling italics sets the skew back to 0, which also discards any skew set
// elsewhere.
void Label::enableItalics() { setRotationSkewX(12.0f); }

void Label::enableBold()
{
    // The guard keeps repeated calls from stacking extra kerning and shadows.
    if (_boldEnabled)
        return;
    // A white shadow a fraction of a pixel to the right thickens the strokes.
    enableShadow(Color4B::WHITE, Size(0.9f, 0.0f), 0);
    // One extra unit of kerning per letter leaves room for the thicker strokes;
    // `disableEffect(BOLD)` subtracts it again.
    setAdditionalKerning(getAdditionalKerning() + 1.0f);
    _boldEnabled = true;
}

void Label::enableUnderline()
{
    if (_underlineNode)
        return;
    // Z order 100000 puts the underline after the text in `visit`, which draws children with z ≥ 0
    // after the label itself. Marking the content dirty lets the next update draw the line.
    _underlineNode = DrawNode::create();
    if (!_underlineNode)
        return;
    _underlineNode->setLineWidth(2.0f);
    addChild(_underlineNode, 100000);
    _contentDirty = true;
}

void Label::enableStrikethrough()
{
    if (_strikethroughEnabled)
        return;
    // Strike-through reuses the underline node; `drawUnderline` raises each line by half a line
    // height when this flag is set.
    enableUnderline();
    _strikethroughEnabled = true;
}

void Label::disableEffect() { disableEffect(LabelEffect::ALL); }

void Label::disableEffect(LabelEffect effect)
{
    switch (effect)
    {
    case LabelEffect::NORMAL:
        break;
    case LabelEffect::OUTLINE:
        // Outline is removed only when it is the current effect. TTF labels reload the font with
        // no outline.
        if (_currLabelEffect == LabelEffect::OUTLINE)
        {
            if (_currentLabelType == LabelType::TTF)
            {
                _fontConfig.outlineSize = 0;
                setTTFConfig(_fontConfig);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled)
        {
            _shadowEnabled = false;
            // The system-font shadow sprite is dropped. The program is chosen again because the
            // NORMAL program depends on `_shadowEnabled`.
            if (_shadowNode)
            {
                _shadowNode->release();
                _shadowNode = nullptr;
            }
            updateShaderProgram();
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW)
        {
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ITALICS:
        setRotationSkewX(0.0f);
        break;
    case LabelEffect::BOLD:
        // Removing bold also removes the shadow, including one the caller set separately.
        if (_boldEnabled)
        {
            _boldEnabled = false;
            setAdditionalKerning(getAdditionalKerning() - 1.0f);
            disableEffect(LabelEffect::SHADOW);
        }
        break;
    case LabelEffect::UNDERLINE:
        if (_underlineNode)
        {
            // The field is cleared before the node is removed from the children.
            DrawNode* underline = _underlineNode;
            _underlineNode = nullptr;
            removeChild(underline, true);
        }
        break;
    case LabelEffect::STRIKETHROUGH:
        // Removing strike-through also removes the underline, even one that was enabled on its
        // own.
        _strikethroughEnabled = false;
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        // Shadow is removed before bold, so bold's own call to remove the shadow finds it already
        // off. Underline is removed before strike-through, which makes strike-through's call to
        // remove the underline a no-op.
        disableEffect(LabelEffect::SHADOW);
        disableEffect(LabelEffect::GLOW);
        disableEffect(LabelEffect::OUTLINE);
        disableEffect(LabelEffect::ITALICS);
        disableEffect(LabelEffect::BOLD);
        disableEffect(LabelEffect::UNDERLINE);
        disableEffect(LabelEffect::STRIKETHROUGH);
        break;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    // Name and size are taken as they are (the label type stays); a system-font
    // label redraws with them.
    const float fontSize = static_cast<float>(textDefinition._fontSize);
    if (_currentLabelType == LabelType::STRING_TEXTURE &&
        (_systemFont != textDefinition._fontName || _systemFontSize != fontSize))
        _contentDirty = true;
    _systemFont = textDefinition._fontName;
    _systemFontSize = fontSize;
    // Each setter below marks the label dirty on its own when needed. A stroke or shadow that is
    // off in the definition does not turn off one already on the label.
    setAlignment(textDefinition._alignment, textDefinition._vertAlignment);
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    setTextColor(Color4B(textDefinition._fontFillColor, textDefinition._fontAlpha));
    // The stroke size is truncated to whole pixels, and sizes of 0 or less are ignored.
    if (textDefinition._stroke._strokeEnabled && textDefinition._stroke._strokeSize > 0.0f)
        enableOutline(Color4B(textDefinition._stroke._strokeColor, textDefinition._stroke._strokeAlpha),
                      static_cast<int>(textDefinition._stroke._strokeSize));
    // The shadow is always black. Its alpha comes from the 0–1 opacity, so 0.5 becomes 127.
    if (textDefinition._shadow._shadowEnabled)
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(255 * textDefinition._shadow._shadowOpacity)),
                     textDefinition._shadow._shadowOffset, static_cast<int>(textDefinition._shadow._shadowBlur));
}

FontDefinition Label::_getFontDefinition() const
{
    FontDefinition definition;
    definition._fontName = _systemFont;
    // A non-empty font name from the atlas takes precedence over the stored system-font name.
    if (_fontAtlas)
    {
        const std::string atlasFont = _fontAtlas->getFontName();
        if (!atlasFont.empty())
            definition._fontName = atlasFont;
    }
    definition._fontSize = static_cast<int>(_systemFontSize);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._lineSpacing = _lineSpacing;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // The shadow is always reported as off.
    definition._shadow._shadowEnabled = false;
    definition._enableWrap = _enableWrap;
    definition._overflow = static_cast<int>(_overflow);
    // The stroke is reported only while outline is the current effect. Colour channels are
    // truncated, so 0.5 becomes 127.
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0.0f)
    {
        definition._stroke._strokeEnabled = true;
        definition._stroke._strokeSize = _outlineSize;
        definition._stroke._strokeColor =
            Color3B(static_cast<uint8_t>(_effectColorF.r * 255), static_cast<uint8_t>(_effectColorF.g * 255),
                    static_cast<uint8_t>(_effectColorF.b * 255));
        definition._stroke._strokeAlpha = static_cast<uint8_t>(_effectColorF.a * 255);
    }
    else
    {
        definition._stroke._strokeEnabled = false;
    }
    return definition;
}

} // namespace tessera
