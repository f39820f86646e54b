// Label: creation, fonts, text and layout settings, and the rebuild.
#include "scene/Label.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/QuadCommand.h"
#include "scene/DrawNode.h"
#include "scene/FontAtlas.h"
#include "scene/FontAtlasCache.h"
#include "scene/FontFNT.h"
#include "scene/SpriteBatchNode.h"

namespace tessera {

namespace {

// Tolerance is absolute, FLT_EPSILON (about 1.19e-7): a font size of 1e-8 counts as zero here,
// while 1e-6 does not.
bool isZero(float value) { return std::fabs(value) < FLT_EPSILON; }

// Far wider than any screen.
constexpr float kMaxAdditionalKerning = 100000.0f;

} // namespace

// --- creation -----------------------------------------------------------------------------------------

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // reset() puts every field back to its default, LEFT and TOP alignment included, so the
    // caller's alignments are written after it; the anchor point set above is not touched by
    // reset.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    // The command draws through onDraw with the transform stored on the label at the time it runs,
    // and it captures this, so it must not outlive the label.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawTransformUpdated); };

    // Kept with its own reference: the listeners must leave the dispatcher
    // they were added to, whatever the node is given later.
    _listenerDispatcher = _eventDispatcher;
    // With no dispatcher no listener is made, and the destructor then removes and releases
    // nothing.
    if (_listenerDispatcher)
    {
        _listenerDispatcher->retain();
        // The event's user data is taken as the atlas being purged; onFontAtlasPurged returns at
        // once for any atlas that is not this label's current one.
        _purgeTextureListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
            onFontAtlasPurged(static_cast<FontAtlas*>(event->getUserData()));
        });
        _listenerDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
        // Both kept with a reference of the label's own: a restart removes every listener while the
        // scene stack may still hold the label.
        if (_purgeTextureListener)
            _purgeTextureListener->retain();
        // The reset handler rebuilds only when the atlas in the event is the one this label lost
        // in the last purge (held in _purgedAtlas).
        _resetTextureListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
            onFontAtlasReset(static_cast<FontAtlas*>(event->getUserData()));
        });
        _listenerDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
        if (_resetTextureListener)
            _resetTextureListener->retain();
    }
}

Label::~Label()
{
    // The kerning table is an array owned by the label, hence delete[]; reset frees it the same
    // way.
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    // Letters and batch nodes are dropped before the atlas is released, the same order reset and
    // setFontAtlas keep.
    if (_fontAtlas)
    {
        Node::removeAllChildrenWithCleanup(true);
        _letters.clear();
        _underlineNode = nullptr;
        dropBatchNodes();
        releaseAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    if (_reusedLetter)
    {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    if (_listenerDispatcher)
    {
        // Listeners leave the dispatcher they were added to, then the label's own references on it
        // and on each listener are given back.
        _listenerDispatcher->removeEventListener(_purgeTextureListener);
        _listenerDispatcher->removeEventListener(_resetTextureListener);
        _listenerDispatcher->release();
        if (_purgeTextureListener)
            _purgeTextureListener->release();
        if (_resetTextureListener)
            _resetTextureListener->release();
    }
    // The text and shadow sprites each carry a reference of the label's own, also given back in
    // reset and updateContent.
    if (_textSprite)
        _textSprite->release();
    if (_shadowNode)
        _shadowNode->release();
}

Label* Label::create() { return createWith(new (std::nothrow) Label()); }

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // A null from createWith ends here, before any setter is called on it.
    Label* label = createWith(new (std::nothrow) Label(hAlignment, vAlignment));
    if (!label)
        return nullptr;
    // These setters only store values and mark the label dirty; the text sprite is made by
    // updateContent on the next getContentSize or getStringNumLines.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return createWith(new (std::nothrow) Label(hAlignment, vAlignment), [&](Label* label) {
        return label->initWithTTF(text, fontFilePath, fontSize, dimensions, hAlignment, vAlignment);
    });
}

// This variant always uses TOP vertical alignment.
Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    return createWith(new (std::nothrow) Label(hAlignment, TextVAlignment::TOP),
                      [&](Label* label) { return label->initWithTTF(ttfConfig, text, hAlignment, maxLineWidth); });
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset)
{
    return createWith(new (std::nothrow) Label(hAlignment, TextVAlignment::TOP), [&](Label* label) {
        // A font size of 0 makes setBMFontFilePath take the size from the font file itself.
        if (!label->setBMFontFilePath(bmfontPath, imageOffset, 0))
            return false;
        // A maximum line width is applied only while no explicit dimension width is set.
        label->setMaxLineWidthFromCreation(static_cast<float>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return createWith(new (std::nothrow) Label(), [&](Label* label) {
        // The atlas is looked up by file, cell size and startCharMap; a failed lookup resets the
        // label and createWith is given false.
        return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return createWith(new (std::nothrow) Label(),
                      [&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    return createWith(new (std::nothrow) Label(), [&](Label* label) { return label->setCharMap(plistFile); });
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment /*hAlignment*/, TextVAlignment /*vAlignment*/)
{
    // Checked first, so a missing file leaves the label's font state as it was.
    TS_RETURN_IF(!FileUtils::getInstance()->isFileExist(fontFilePath), false,
                 "tessera: Label::initWithTTF: font file \"%s\" does not exist", fontFilePath.c_str());
    TTFConfig ttfConfig(fontFilePath, fontSize, GlyphCollection::DYNAMIC);
    // When the font fails, setTTFConfigInternal has already reset the label, and no dimensions or
    // text are applied.
    if (setTTFConfig(ttfConfig))
    {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    }
    return true;
}

bool Label::initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment /*hAlignment*/,
                        int maxLineWidth)
{
    TS_RETURN_IF(!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath), false,
                 "tessera: Label::initWithTTF: font file \"%s\" does not exist", ttfConfig.fontFilePath.c_str());
    // Unlike the other initWithTTF, a failed font makes creation fail.
    if (!setTTFConfig(ttfConfig))
        return false;
    setMaxLineWidthFromCreation(static_cast<float>(maxLineWidth));
    setString(text);
    return true;
}

void Label::setMaxLineWidthFromCreation(float maxLineWidth)
{
    // An explicit dimension width set through setDimensions wins over a width given at creation.
    if (_labelWidth != 0.0f)
        return;
    // Stored in rasterised units: 300 with a scale-down factor of 2 is stored as 150; any factor
    // up to 1 leaves it at 300.
    const float width = maxLineWidth / std::max(_scaleDownFactor, 1.0f);
    if (width != _maxLineWidth)
    {
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

// --- fonts ---------------------------------------------------------------------------------------------

namespace {

// The size the caller asked for. A configuration's requested size is trusted
// when it matches the raster size or is twice it (a configuration this label
// scaled down); otherwise the raster size was set after construction and the
// requested size is stale.
float callerFontSize(const TTFConfig& config)
{
    const float requested = config.requestedFontSize;
    // Example: fontSize 20 with requested 40 gives 40 (a half-size configuration); fontSize 24
    // with requested 40 gives 24, because 40 is neither 24 nor 48.
    if (config.fontSize == requested || config.fontSize * 2.0f == requested)
        return requested;
    return config.fontSize;
}

bool autoScaleDownApplies(float requested)
{
    Director* director = Director::getInstance();
    // Only sizes above 30 are halved, and only with auto scale-down turned on.
    if (!director->isFontAutoScaleDownEnabled() || requested <= 30.0f)
        return false;
    GLView* view = director->getOpenGLView();
    // The view must be scaled down at least twofold: scaleX 0.5 gives 1/0.5 = 2 and passes, 0.6
    // gives about 1.67 and fails.
    if (!view || view->getScaleX() <= 0.0f || 1.0f / view->getScaleX() < 2.0f)
        return false;
    // Only multiples of two pass: 32 gives 32 − 2·16 = 0, while 31 gives 1 and 32.5 gives 0.5, so
    // the half size is always a whole number.
    return requested - 2.0f * std::trunc(requested / 2.0f) < FLT_EPSILON;
}

} // namespace

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    // Example: a requested size of 40 that qualifies stores fontSize 20 and a factor of 2, with
    // _originalFontSize 20; one that does not qualifies keeps 40 and a factor of 1.
    TTFConfig used = ttfConfig;
    used.requestedFontSize = callerFontSize(ttfConfig);
    used.fontSize = used.requestedFontSize;
    float factor = 1.0f;
    if (autoScaleDownApplies(used.requestedFontSize))
    {
        factor = 2.0f;
        used.fontSize = used.requestedFontSize / 2.0f;
    }
    // The factor changes before the atlas does, so the stored widths, spacings and node scale are
    // converted to the new rasterised units first.
    changeScaleDownFactor(factor);
    _originalFontSize = used.fontSize;
    return setTTFConfigInternal(used);
}

bool Label::setTTFConfigInternal(const TTFConfig& ttfConfig)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&ttfConfig);
    // A failed atlas resets the whole label, its text included.
    if (!atlas)
    {
        reset();
        return false;
    }
    _currentLabelType = LabelType::TTF;
    // setFontAtlas skips its own shader update for TTF; the effect and shader are set below
    // instead.
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // An outline of one pixel or more turns the distance field off in the stored config too, so a
    // rebuild after an atlas reset keeps it off.
    if (_fontConfig.outlineSize >= 1)
    {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    }
    else
    {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    // Styles are applied after the shader is updated, in the order the config lists them.
    if (ttfConfig.italics)
        enableItalics();
    if (ttfConfig.bold)
        enableBold();
    if (ttfConfig.underline)
        enableUnderline();
    if (ttfConfig.strikethrough)
        enableStrikethrough();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas)
    {
        reset();
        return false;
    }
    // With size 0, the size is read from the .fnt file and divided by the content scale factor: 64
    // at a scale of 2 gives 32. If the font is not a FontFNT, _bmFontSize stays as it was.
    if (isZero(fontSize))
    {
        if (auto* font = dynamic_cast<FontFNT*>(atlas->getFont()))
            _bmFontSize = static_cast<float>(font->getOriginalFontSize()) / _director->getContentScaleFactor();
    }
    // A positive size overrides the file's size; a negative one leaves _bmFontSize as it was.
    if (fontSize > 0.0f)
        _bmFontSize = fontSize;
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    // Not being TTF, setFontAtlas also resets the effect to NORMAL and updates the shader.
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas)
    {
        reset();
        return false;
    }
    // Character maps always render with the NORMAL effect, which setFontAtlas sets.
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas)
    {
        reset();
        return false;
    }
    // Same outcome as the file variant, with the texture given directly to the cache.
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& plistFile)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas)
    {
        reset();
        return false;
    }
    // The plist file supplies the cell layout the other variants take as arguments.
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

void Label::setSystemFontName(const std::string& font)
{
    if (font == _systemFont)
        return;
    _systemFont = font;
    _currentLabelType = LabelType::STRING_TEXTURE;
    // The dirty flag makes the next updateContent drop any atlas the label still holds.
    _systemFontDirty = true;
    // Going back to a factor of 1 multiplies the stored sizes by the old factor (see
    // changeScaleDownFactor), so they stay the same for the caller.
    changeScaleDownFactor(1.0f);
}

void Label::setSystemFontSize(float fontSize)
{
    if (_systemFontSize == fontSize)
        return;
    _systemFontSize = fontSize;
    // It also becomes the size that a shrink restores to.
    _originalFontSize = fontSize;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
    changeScaleDownFactor(1.0f);
}

void Label::changeScaleDownFactor(float factor)
{
    if (factor == _scaleDownFactor)
        return;
    // The getters divide by the old factor, so these are the scales the caller set.
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    // Sizes the caller gave stay what they were: the stored (rasterised) ones follow the factor.
    const float ratio = _scaleDownFactor / factor;
    _labelWidth *= ratio;
    _labelHeight *= ratio;
    _maxLineWidth *= ratio;
    _lineSpacing *= ratio;
    _additionalKerning *= ratio;
    _shadowOffset = _shadowOffset * ratio;
    _scaleDownFactor = factor;
    if (scaleX == scaleY)
        setScale(scaleX);
    else
        setScale(scaleX, scaleY);
    _contentDirty = true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    // The flag is cleared even when the same atlas is given again, before the early return.
    if (atlas)
        _systemFontDirty = false;
    if (atlas == _fontAtlas)
        return;

    // The new atlas is retained before the old one is released.
    if (atlas)
        atlas->retain();
    if (_fontAtlas)
    {
        dropBatchNodes();
        releaseAtlas(_fontAtlas);
    }
    _fontAtlas = atlas;
    // A new atlas ends any pending reset rebuild.
    _purgedAtlas = nullptr;

    if (!_reusedLetter)
    {
        // One reusable sprite, made once and kept with its own reference, is shared by every font
        // the label switches between.
        _reusedLetter = Sprite::create();
        if (_reusedLetter)
        {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        }
    }

    if (_fontAtlas)
    {
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
        // A half-size raster is scaled up by the node, so the texture uses aliased parameters.
        if (_scaleDownFactor > 1.0f)
            _fontAtlas->setAliasTexParameters();
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;

    if (_currentLabelType != LabelType::TTF)
    {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

void Label::dropBatchNodes()
{
    // Each batch node holds a reference of the label's own.
    for (SpriteBatchNode* batchNode : _batchNodes)
        batchNode->release();
    _batchNodes.clear();
    _quadCommands.clear();
    if (_reusedLetter)
        _reusedLetter->setBatchNode(nullptr);
    for (auto& entry : _letters)
    {
        // Letter sprites are kept but lose their atlas slot; INDEX_NOT_INITIALIZED marks them as
        // not yet placed in a batch.
        entry.second->setTextureAtlas(nullptr);
        entry.second->setAtlasIndex(Sprite::INDEX_NOT_INITIALIZED);
    }
}

void Label::releaseAtlas(FontAtlas* atlas)
{
    // After a purge the cache no longer lists atlases that labels still hold.
    if (atlas && !FontAtlasCache::releaseFontAtlas(atlas))
        atlas->release();
}

void Label::onFontAtlasPurged(FontAtlas* atlas)
{
    // Only TTF atlases are purged this way; bitmap and character-map atlases are left alone.
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || atlas != _fontAtlas)
        return;
    for (auto& entry : _letters)
        entry.second->setTexture(nullptr);
    dropBatchNodes();
    releaseAtlas(_fontAtlas);
    // The reset event that follows is recognised by this address alone.
    _purgedAtlas = _fontAtlas;
    _fontAtlas = nullptr;
    _contentDirty = true;
}

void Label::onFontAtlasReset(FontAtlas* atlas)
{
    if (!_purgedAtlas || _currentLabelType != LabelType::TTF || atlas != _purgedAtlas)
        return;
    _purgedAtlas = nullptr;
    // setFontAtlas overwrites _lineHeight with the new atlas's line height; the value saved here,
    // which may have come from setLineHeight, is put back below.
    const float lineHeight = _lineHeight;
    // Saved because setTTFConfigInternal sets the effect to NORMAL or OUTLINE.
    const bool glow = _currLabelEffect == LabelEffect::GLOW;
    setTTFConfig(_fontConfig);
    // A failed font resets the label, which sets the type to STRING_TEXTURE.
    if (_currentLabelType == LabelType::STRING_TEXTURE)
        return;
    if (_lineHeight != lineHeight)
    {
        _lineHeight = lineHeight;
        _contentDirty = true;
    }
    if (glow && _fontConfig.distanceFieldEnabled)
    {
        _currLabelEffect = LabelEffect::GLOW;
        updateShaderProgram();
    }
    // The indexes are copied first, so getLetter is never called while _letters is being walked.
    std::vector<int> indexes;
    indexes.reserve(_letters.size());
    for (const auto& entry : _letters)
        indexes.push_back(entry.first);
    for (int index : indexes)
        getLetter(index);
}

void Label::reset()
{
    if (_textSprite)
    {
        _textSprite->release();
        _textSprite = nullptr;
    }
    if (_shadowNode)
    {
        _shadowNode->release();
        _shadowNode = nullptr;
    }
    // Children go first so the letter and underline pointers below never refer to freed nodes.
    Node::removeAllChildrenWithCleanup(true);
    _underlineNode = nullptr;
    if (_reusedLetter)
    {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _letters.clear();
    dropBatchNodes();
    _lettersInfo.clear();
    if (_fontAtlas)
    {
        releaseAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _purgedAtlas = nullptr;

    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    // An empty, reset label has nothing to rebuild.
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf8Text.clear();
    _utf32Text.clear();

    _fontConfig = TTFConfig();
    _outlineSize = 0.0f;
    _bmFontPath.clear();
    _systemFontDirty = false;
    _systemFont = "monospace";
    _systemFontSize = 12.0f;

    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _additionalKerning = 0.0f;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _lineBreakWithoutSpaces = false;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;

    _effectColorF = Color4F::BLACK;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    // Goes through the node's colour setter, unlike the colour fields above.
    setColor(Color3B::WHITE);

    _uniformEffectColor = -1;
    _uniformEffectType = -1;
    _uniformTextColor = -1;
    _useDistanceField = false;
    _useA8Shader = false;
    _shadowDirty = false;
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;

    _enableWrap = true;
    _bmFontSize = -1.0f;
    _bmfontScale = 1.0f;
    _overflow = Overflow::NONE;
    _originalFontSize = 0.0f;
    _boldEnabled = false;
    _strikethroughEnabled = false;
    setRotationSkewX(0.0f);
}

// --- text and layout settings --------------------------------------------------------------------------

bool Label::convertText(bool logWhenCut)
{
    // On invalid UTF-8 it returns false, and _utf32Text keeps its previous contents.
    std::u32string utf32;
    if (!StringUtils::UTF8ToUTF32(_utf8Text, utf32))
        return false;
    if (utf32.size() > static_cast<size_t>(MAX_STRING_LENGTH))
    {
        if (logWhenCut)
            log("Error: Label text is too long %lu > %d and it will be truncated!",
                static_cast<unsigned long>(utf32.size()), MAX_STRING_LENGTH);
        // Example: text one code point longer than MAX_STRING_LENGTH loses its last code point.
        utf32.resize(static_cast<size_t>(MAX_STRING_LENGTH));
    }
    _utf32Text = std::move(utf32);
    return true;
}

void Label::setString(const std::string& text)
{
    // Equal text returns early, even if its earlier conversion failed.
    if (text == _utf8Text)
        return;
    _utf8Text = text;
    _contentDirty = true;
    convertText(true);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment == _hAlignment && vAlignment == _vAlignment)
        return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setDimensions(float width, float height)
{
    // RESIZE_HEIGHT always stores height 0.
    if (_overflow == Overflow::RESIZE_HEIGHT)
        height = 0.0f;
    float storedWidth = width;
    float storedHeight = height;
    // Example: width 400 with factor 2 stores _labelWidth 200, while _labelDimensions keeps 400,
    // the caller's value.
    if (_scaleDownFactor > 1.0f)
    {
        storedWidth /= _scaleDownFactor;
        storedHeight /= _scaleDownFactor;
    }
    if (storedWidth == _labelWidth && storedHeight == _labelHeight)
        return;
    _labelWidth = storedWidth;
    _labelHeight = storedHeight;
    _labelDimensions = Size(width, height);
    // A dimension width also replaces any maximum line width.
    _maxLineWidth = storedWidth;
    _contentDirty = true;
    // Under SHRINK, a new box is measured from the original font size, not from an earlier shrunk
    // size.
    if (_overflow == Overflow::SHRINK && _originalFontSize > 0.0f)
        restoreFontSize();
}

void Label::setMaxLineWidth(float maxLineWidth)
{
    const float stored = _scaleDownFactor > 1.0f ? maxLineWidth / _scaleDownFactor : maxLineWidth;
    // Ignored while a dimension width is set.
    if (_labelWidth == 0.0f && _maxLineWidth != stored)
    {
        _maxLineWidth = stored;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace == _lineBreakWithoutSpaces)
        return;
    _lineBreakWithoutSpaces = breakWithoutSpace;
    _contentDirty = true;
}

void Label::setLineHeight(float height)
{
    const float stored = _scaleDownFactor > 1.0f ? height / _scaleDownFactor : height;
    if (_lineHeight == stored)
        return;
    _lineHeight = stored;
    _contentDirty = true;
}

// A system font label reports 0. Example: stored 20, bmfontScale 1.5 and factor 1 give 30.
float Label::getLineHeight() const { return _textSprite ? 0.0f : _lineHeight * _bmfontScale * _scaleDownFactor; }

void Label::setLineSpacing(float height)
{
    const float stored = _scaleDownFactor > 1.0f ? height / _scaleDownFactor : height;
    if (_lineSpacing == stored)
        return;
    _lineSpacing = stored;
    _contentDirty = true;
}

void Label::setAdditionalKerning(float space)
{
    if (_currentLabelType == LabelType::STRING_TEXTURE)
    {
        log("Label::setAdditionalKerning not supported on LabelType::STRING_TEXTURE");
        return;
    }
    // Line widths are summed from it: they must stay finite, whatever the string's length.
    TS_RETURN_VOID_IF(!(std::fabs(space) <= kMaxAdditionalKerning),
                      "Label::setAdditionalKerning: %g refused (at most %g either way)", space, kMaxAdditionalKerning);
    // The check is written as a negated <= so that NaN, which fails every comparison, is refused
    // too; 100000 passes and 100001 does not.
    const float stored = _scaleDownFactor > 1.0f ? space / _scaleDownFactor : space;
    if (_additionalKerning == stored)
        return;
    _additionalKerning = stored;
    _contentDirty = true;
}

void Label::enableWrap(bool enable)
{
    // RESIZE_HEIGHT keeps wrapping on, so turning it off is ignored there.
    if (enable == _enableWrap || _overflow == Overflow::RESIZE_HEIGHT)
        return;
    _enableWrap = enable;
    // Any earlier shrink is undone when the wrap mode changes.
    rescaleWithOriginalFontSize();
    _contentDirty = true;
}

void Label::setOverflow(Overflow overflow)
{
    if (_overflow == overflow)
        return;
    // A character map cannot change size, so SHRINK is refused for it.
    if (_currentLabelType == LabelType::CHARMAP && overflow == Overflow::SHRINK)
        return;
    if (overflow == Overflow::RESIZE_HEIGHT)
    {
        // Runs while _overflow still holds the old mode, so enableWrap below is not blocked by its
        // RESIZE_HEIGHT guard.
        setDimensions(_labelDimensions.width, 0.0f);
        if (!_enableWrap && _overflow != Overflow::RESIZE_HEIGHT)
            enableWrap(true);
    }
    _overflow = overflow;
    rescaleWithOriginalFontSize();
    _contentDirty = true;
}

void Label::setBMFontSize(float fontSize)
{
    if (_currentLabelType == LabelType::BMFONT)
    {
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        _contentDirty = true;
    }
    // Stored for every label type; only BMFONT applies it at once.
    _originalFontSize = fontSize;
}

float Label::getRenderingFontSize() const
{
    switch (_currentLabelType)
    {
    case LabelType::TTF:
        // TTF reports the caller's size (twice the raster size when scaled down), the same units
        // shrinking uses.
        return _fontConfig.requestedFontSize;
    case LabelType::BMFONT:
        return _bmFontSize;
    case LabelType::STRING_TEXTURE:
        return _systemFontSize;
    case LabelType::CHARMAP:
        break;
    }
    // A character map has no font size; its scaled line height stands in for one.
    return getLineHeight();
}

int Label::getStringNumLines()
{
    if (_contentDirty)
        updateContent();
    if (_currentLabelType == LabelType::STRING_TEXTURE)
    {
        int lines = 0;
        if (!_utf32Text.empty())
        {
            lines = 1;
            // A trailing newline adds no line: "a\nb\n" checks indexes 0 to 2, counts the newline
            // at index 1, and gives 2. Empty text gives 0.
            for (size_t i = 0; i + 1 < _utf32Text.size(); ++i)
                if (_utf32Text[i] == U'\n')
                    ++lines;
        }
        _numberOfLines = lines;
    }
    return _numberOfLines;
}

int Label::getStringLength()
{
    // Counts UTF-32 code points after any truncation, not UTF-8 bytes.
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    // The shadow sprite is updated only when a text sprite exists.
    if (_textSprite)
    {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode)
            _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB == _isOpacityModifyRGB)
        return;
    _isOpacityModifyRGB = isOpacityModifyRGB;
    // The colour is recomputed only when the flag actually changes.
    updateColor();
}

// --- font size restore and shrink support ---------------------------------------------------------------
//
// Shrinking works in the caller's sizes, the sizes getRenderingFontSize
// reports: an outline font rasterised at half size (auto scale-down) is
// shrunk to the caller's size divided by the factor, so the shrunk text keeps
// its place and the factor stays what it was.

void Label::restoreFontSize()
{
    switch (_currentLabelType)
    {
    case LabelType::TTF:
    {
        TTFConfig config = _fontConfig;
        config.fontSize = _originalFontSize;
        // Example: _originalFontSize 20 with factor 2 gives fontSize 20 and requested 40; going
        // through setTTFConfigInternal leaves the factor untouched.
        config.requestedFontSize = _originalFontSize * _scaleDownFactor;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BMFONT:
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, _originalFontSize);
        _contentDirty = true;
        break;
    case LabelType::STRING_TEXTURE:
        setSystemFontSize(_originalFontSize);
        break;
    case LabelType::CHARMAP:
        break;
    }
}

bool Label::scaleFontSizeDown(float fontSize)
{
    switch (_currentLabelType)
    {
    case LabelType::TTF:
    {
        // Never below one point: no font opens at size 0, and a failed font
        // would empty the label.
        const float size = std::max(fontSize, 1.0f);
        // Example: 0.4 is raised to 1 and compared with the caller's requested size; with factor
        // 2, a size of 24 opens the font at 12.
        if (size == _fontConfig.requestedFontSize)
            return false;
        TTFConfig config = _fontConfig;
        config.requestedFontSize = size;
        config.fontSize = size / _scaleDownFactor;
        // The atlas is fetched first so that a size that will not open returns false instead of
        // resetting the label.
        if (!FontAtlasCache::getFontAtlasTTF(&config))
            return false;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BMFONT:
        // A near-zero size becomes 0.1 and reports that no shrink happened.
        if (isZero(fontSize))
        {
            setBMFontFilePath(_bmFontPath, Vec2::ZERO, 0.1f);
            _contentDirty = true;
            return false;
        }
        if (fontSize == _bmFontSize)
            return false;
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        _contentDirty = true;
        break;
    case LabelType::STRING_TEXTURE:
        if (fontSize == _systemFontSize)
            return false;
        // setSystemFontSize also rewrites _originalFontSize to this shrunk size.
        setSystemFontSize(fontSize);
        break;
    case LabelType::CHARMAP:
        return false;
    }
    // The rebuild runs at once, so the caller can measure whether the new size fits.
    updateContent();
    return true;
}

void Label::rescaleWithOriginalFontSize()
{
    const float original = _originalFontSize * _scaleDownFactor;
    // Example: original 20 with factor 2 gives 40; a rendering size of 36 differs by 4 and is
    // scaled back to 40, while 39.5 differs by only 0.5 and is kept.
    if (original - getRenderingFontSize() >= 1.0f)
        scaleFontSizeDown(original);
}

// --- the rebuild -------------------------------------------------------------------------------------------

void Label::updateContent()
{
    if (_systemFontDirty)
    {
        // A pending system font replaces the atlas: the atlas, its batch nodes and the reusable
        // letter all go.
        if (_fontAtlas)
        {
            dropBatchNodes();
            if (_reusedLetter)
            {
                _reusedLetter->release();
                _reusedLetter = nullptr;
            }
            releaseAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    // Text and shadow sprites are always rebuilt from scratch.
    if (_textSprite)
    {
        _textSprite->release();
        _textSprite = nullptr;
    }
    if (_shadowNode)
    {
        _shadowNode->release();
        _shadowNode = nullptr;
    }

    bool updateFinished = true;
    if (_fontAtlas)
    {
        // No log here; setString has already reported any cut.
        convertText(false);
        computeHorizontalKernings(_utf32Text);
        // When alignText returns false, the label stays dirty and the next query rebuilds it
        // again.
        updateFinished = alignText();
    }
    else
    {
        const FontDefinition fontDef = _getFontDefinition();
        createSpriteForSystemFont(fontDef);
        if (_shadowEnabled)
            createShadowSpriteForSystemFont(fontDef);
    }
    // The underline is redrawn only when an underline node already exists.
    if (_underlineNode)
        drawUnderline();
    if (updateFinished)
        _contentDirty = false;
}

// --- node overrides ----------------------------------------------------------------------------------------

std::string Label::getDescription() const
{
    return StringUtils::format("<Label | Tag = %d, Label = >", _tag) + _utf8Text;
}

void Label::setGlobalZOrder(float globalZOrder)
{
    // The shadow sprite follows the text sprite only when a text sprite exists.
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite)
    {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode)
            _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite)
        _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode)
        _shadowNode->setCameraMask(mask, applyChildren);
}

// The node holds the caller's scale times the factor: setScale(1.5) with factor 2 stores 3, and
// getScale returns 1.5.
void Label::setScaleX(float scaleX) { Node::setScaleX(scaleX * _scaleDownFactor); }
float Label::getScaleX() const { return Node::getScaleX() / _scaleDownFactor; }
void Label::setScaleY(float scaleY) { Node::setScaleY(scaleY * _scaleDownFactor); }
float Label::getScaleY() const { return Node::getScaleY() / _scaleDownFactor; }
void Label::setScale(float scale) { Node::setScale(scale * _scaleDownFactor); }
float Label::getScale() const { return Node::getScale() / _scaleDownFactor; }
void Label::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX * _scaleDownFactor, scaleY * _scaleDownFactor);
}

const Size& Label::getContentSize() const
{
    // Content is rebuilt lazily, even from this const getter.
    if (_systemFontDirty || _contentDirty)
        const_cast<Label*>(this)->updateContent();
    if (_scaleDownFactor > 1.0f)
    {
        // Example: 100×20 content with factor 2 reports 200×40; the returned reference is to a
        // member that the next call rewrites.
        _scaledContentSize = _contentSize * _scaleDownFactor;
        return _scaledContentSize;
    }
    return _contentSize;
}

Rect Label::getBoundingBox() const
{
    // Called for its side effect: the node's box must be computed from up-to-date content.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    Node::removeAllChildrenWithCleanup(cleanup);
    // Children are gone, so the letter map and underline pointer are cleared with them.
    _letters.clear();
    _underlineNode = nullptr;
}

void Label::removeChild(Node* child, bool cleanup)
{
    Node::removeChild(child, cleanup);
    if (child && child == _underlineNode)
        _underlineNode = nullptr;
    // Only the first entry that maps to this child is erased.
    for (auto it = _letters.begin(); it != _letters.end(); ++it)
    {
        if (it->second == child)
        {
            _letters.erase(it);
            break;
        }
    }
}

} // namespace tessera
