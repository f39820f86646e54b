#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/FontDefinition.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "scene/LabelProtocol.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/TTFConfig.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class DrawNode;
class EventDispatcher;
class EventListenerCustom;
class FontAtlas;
struct FontLetterDefinition;
class GLProgram;
class QuadCommand;
class SpriteBatchNode;
class Texture2D;

enum class LabelEffect
{
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

// The sprite handed out for one letter of a label. Its quad lives in the
// label's page atlas at the letter's index; it never draws through the scene
// graph (its node visibility stays off), but moving, tinting or hiding it
// rewrites that quad.
class LabelLetter : public Sprite
{
public:
    // A letter without texture, for glyphs of no size.
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    void setVisible(bool visible) override;
    bool isVisible() const override { return _letterVisible; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void updateColor() override;
    // The colour into the quad, without marking the frame.
    void writeColor();

protected:
    LabelLetter() = default;
    // A quad of the atlas that is this letter's (a stale index is not).
    bool ownsQuad() const;

    bool _letterVisible = true;
};

// The text node: a UTF-8 string drawn from an outline font (FreeType into a
// growing atlas), a bitmap font, a character map, or the system font (the whole
// text drawn into one texture). The glyph kinds lay their letters out
// themselves and draw one quad batch per atlas page.
//
// With the Director's font auto scale-down on and a design resolution scaled
// to half or less, large outline-font labels are rasterised at half size and
// the node is drawn twice as large: "stored" sizes are the caller's divided by
// that factor.
//
// Sources: Label.cpp (creation, fonts, settings, rebuild), LabelLayout.cpp
// (line breaking, alignment, shrinking), LabelRender.cpp (quads, letters,
// drawing), LabelEffects.cpp (colours, effects, system-font definitions).
class Label : public Node, public LabelProtocol, public BlendProtocol
{
public:
    enum class Overflow
    {
        NONE = 0,
        CLAMP = 1,
        SHRINK = 2,
        RESIZE_HEIGHT = 3,
    };

    enum class LabelType
    {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3,
    };

    // Longer texts are cut to this many characters.
    static constexpr int MAX_STRING_LENGTH = 16384;

    static Label* create();
    // Never fails.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null only when the font file does not exist.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // The creation functions' set-up, public for scripts.
    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment);
    bool initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment, int maxLineWidth);

    // --- Own virtual operations, in slot order ---
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    virtual void setTextColor(const Color4B& color);
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    virtual void updateContent();
    // Null for system-font labels, indexes out of range (negative included),
    // invalid letters and letters without a quad.
    virtual Sprite* getLetter(int letterIndex);
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual bool alignText();
    virtual void updateShaderProgram();

    // --- Node overrides ---
    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    // Rebuilds first when the text or font changed.
    const Size& getContentSize() const override;
    using Node::removeChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // --- Non-virtual operations ---
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    const TTFConfig& getTTFConfigRef() const { return _fontConfig; }
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    LabelType getLabelType() const { return _currentLabelType; }
    // The size the text is shown at, in the caller's units.
    float getRenderingFontSize() const;

    const Color4B& getTextColor() const { return _textColor; }
    float getOutlineSize() const { return _outlineSize * _scaleDownFactor; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    Size getShadowOffset() const { return _shadowOffset * _scaleDownFactor; }
    float getShadowBlurRadius() const { return 0.0f; }
    Color4F getShadowColor() const { return _shadowColor4F; }
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    Color4F getEffectColor() const { return _effectColorF; }
    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    // The description the platform text renderer draws system-font labels from.
    FontDefinition _getFontDefinition() const;

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth * _scaleDownFactor; }
    void setBMFontSize(float fontSize);
    float getBMFontSize() const { return _bmFontSize; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    void setWidth(float width) { setDimensions(width, _labelDimensions.height); }
    float getWidth() const { return _labelWidth * _scaleDownFactor; }
    void setHeight(float height) { setDimensions(_labelDimensions.width, height); }
    float getHeight() const { return _labelHeight * _scaleDownFactor; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }

    int getStringNumLines();
    int getStringLength();

    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }
    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing * _scaleDownFactor; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning * _scaleDownFactor; }
    // 1, or 2 while the outline font is rasterised at half size.
    float getAutoScaleDown() const { return _scaleDownFactor; }

protected:
    // One per character of the text.
    struct LetterInfo
    {
        char32_t utf32Char = 0;
        bool valid = false;
        float positionX = 0.0f;
        float positionY = 0.0f;
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    bool setTTFConfigInternal(const TTFConfig& ttfConfig);
    // The creation functions' maximum line width: only for labels without a width.
    void setMaxLineWidthFromCreation(float maxLineWidth);
    void reset();
    void restoreFontSize();
    // True when the label was rebuilt at the new size.
    bool scaleFontSizeDown(float fontSize);
    void rescaleWithOriginalFontSize();
    // Sets the scale-down factor keeping the visible scale and the caller's sizes.
    void changeScaleDownFactor(float factor);
    // The batch nodes go, and nothing keeps pointing into their atlases.
    void dropBatchNodes();
    // Gives the atlas reference back to the cache (or straight to the atlas
    // when a purge already took it out of the cache).
    static void releaseAtlas(FontAtlas* atlas);
    void onFontAtlasPurged(FontAtlas* atlas);
    void onFontAtlasReset(FontAtlas* atlas);
    // UTF-8 to UTF-32, cut at the maximum length.
    bool convertText(bool logWhenCut);

    // Layout.
    bool multilineTextWrap(int (Label::*nextTokenLen)(const std::u32string&, int, int));
    bool multilineTextWrapByWord() { return multilineTextWrap(&Label::getFirstWordLen); }
    bool multilineTextWrapByChar() { return multilineTextWrap(&Label::getFirstCharLen); }
    int getFirstWordLen(const std::u32string& utf32Text, int startIndex, int textLen);
    int getFirstCharLen(const std::u32string& /*utf32Text*/, int /*startIndex*/, int /*textLen*/) { return 1; }
    void wrapText();
    void computeAlignmentOffset();
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);
    bool computeHorizontalKernings(const std::u32string& utf32Text);
    void updateBMFontScale();
    bool isVerticalClamp() const;
    bool isHorizontalClamp();
    bool isHorizontalClamped(float letterPositionX, int lineIndex) const;
    // True when the label was rebuilt at a smaller size.
    bool shrinkLabelToContentSize(bool (Label::*isClamped)());
    bool isVerticalClampPredicate() { return isVerticalClamp(); }
    // The definition of a character for layout (no-break space measured as a space).
    bool letterDefinitionFor(char32_t utf32Char, FontLetterDefinition& definition) const;

    // Rendering.
    bool updateQuads();
    void updateLabelLetters();
    float letterScale() const;
    void drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void onDraw(const Mat4& transform, bool transformUpdated);
    void onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor);
    void drawTextQuads();
    // Every quad of every page in one colour.
    void writeQuadColors(const Color4B& color);
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void drawUnderline();
    void updateColor() override;

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    bool _contentDirty = false;
    std::u32string _utf32Text;
    std::string _utf8Text;
    int _numberOfLines = 0;

    std::string _bmFontPath;
    TTFConfig _fontConfig;
    float _outlineSize = 0.0f;

    bool _systemFontDirty = false;
    std::string _systemFont = "monospace";
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;

    FontAtlas* _fontAtlas = nullptr;
    // Between the purge and the reset events: the address of the atlas given
    // back, only compared.
    FontAtlas* _purgedAtlas = nullptr;
    std::vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;

    int _lengthOfString = 0;
    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    int* _horizontalKernings = nullptr;
    int _horizontalKerningsCount = 0;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;

    Size _labelDimensions;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;

    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColorF = Color4F::BLACK;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;

    std::vector<std::unique_ptr<QuadCommand>> _quadCommands;
    CustomCommand _customCommand;
    // What the custom command draws with, copied when it is queued.
    Mat4 _drawTransform;
    bool _drawTransformUpdated = false;
    Mat4 _shadowTransform;
    int _uniformEffectColor = -1;
    int _uniformEffectType = -1;
    int _uniformTextColor = -1;

    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity = 0;

    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;

    std::unordered_map<int, LabelLetter*> _letters;

    EventDispatcher* _listenerDispatcher = nullptr;
    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;

    bool _enableWrap = true;
    float _bmFontSize = -1.0f;
    float _bmfontScale = 1.0f;
    Overflow _overflow = Overflow::NONE;
    float _originalFontSize = 0.0f;

    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;

    float _scaleDownFactor = 1.0f;
    // Set while quads are rebuilt after shrinking could go no further.
    bool _clampInsteadOfShrink = false;
    mutable Size _scaledContentSize;
};

} // namespace tessera
