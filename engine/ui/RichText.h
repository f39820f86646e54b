#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Value.h"
#include "core/Vector.h"
#include "ui/RichElement.h"
#include "ui/Widget.h"

namespace tessera {

class Label;

namespace ui {

// Styled text runs, images and nodes laid out left to right in rows, built
// from elements or from a small HTML-like mark-up. Runs that carry a url
// become links that open it when tapped.
//
// Sources: RichText.cpp (element list, defaults, colours, links),
// RichTextLayout.cpp (the layout pass), MyXMLVisitor.cpp (the mark-up).
class RichText : public Widget
{
public:
    enum class WrapMode
    {
        WRAP_PER_WORD,
        WRAP_PER_CHAR
    };
    enum class HorizontalAlignment
    {
        LEFT,
        CENTER,
        RIGHT
    };
    enum class VerticalAlignment
    {
        TOP,
        CENTER,
        BOTTOM
    };

    typedef std::function<void(const std::string& url)> OpenUrlHandler;

    static const std::string KEY_VERTICAL_SPACE;
    static const std::string KEY_WRAP_MODE;
    static const std::string KEY_HORIZONTAL_ALIGNMENT;
    static const std::string KEY_VERTICAL_ALIGNMENT;
    static const std::string KEY_FONT_COLOR_STRING;
    static const std::string KEY_FONT_SIZE;
    static const std::string KEY_FONT_SMALL;
    static const std::string KEY_FONT_BIG;
    static const std::string KEY_FONT_FACE;
    static const std::string KEY_TEXT_BOLD;
    static const std::string KEY_TEXT_ITALIC;
    static const std::string KEY_TEXT_LINE;
    static const std::string VALUE_TEXT_LINE_NONE;
    static const std::string VALUE_TEXT_LINE_DEL;
    static const std::string VALUE_TEXT_LINE_UNDER;
    static const std::string KEY_TEXT_STYLE;
    static const std::string VALUE_TEXT_STYLE_NONE;
    static const std::string VALUE_TEXT_STYLE_OUTLINE;
    static const std::string VALUE_TEXT_STYLE_SHADOW;
    static const std::string VALUE_TEXT_STYLE_GLOW;
    static const std::string KEY_TEXT_OUTLINE_COLOR;
    static const std::string KEY_TEXT_OUTLINE_SIZE;
    static const std::string KEY_TEXT_SHADOW_COLOR;
    static const std::string KEY_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_TEXT_GLOW_COLOR;
    static const std::string KEY_URL;
    static const std::string KEY_ANCHOR_FONT_COLOR_STRING;
    static const std::string KEY_ANCHOR_TEXT_BOLD;
    static const std::string KEY_ANCHOR_TEXT_ITALIC;
    static const std::string KEY_ANCHOR_TEXT_LINE;
    static const std::string KEY_ANCHOR_TEXT_STYLE;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_COLOR;
    static const std::string KEY_ANCHOR_TEXT_OUTLINE_SIZE;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_COLOR;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT;
    static const std::string KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS;
    static const std::string KEY_ANCHOR_TEXT_GLOW_COLOR;

    static RichText* create();
    // Null, with the parser's log line, when the mark-up is not well-formed.
    static RichText* createWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                                   const OpenUrlHandler& handleOpenUrl = nullptr);
    bool initWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                     const OpenUrlHandler& handleOpenUrl = nullptr);

    RichText();
    ~RichText() override;
    std::string getDescription() const override;
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;

    // Element list; every change lays the text out again at the next visit.
    // Null elements and indexes outside the list are refused with a log line.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }

    void setVerticalSpace(float space);
    void setWrapMode(WrapMode wrapMode);
    WrapMode getWrapMode() const;
    void setHorizontalAlignment(HorizontalAlignment a);
    HorizontalAlignment getHorizontalAlignment() const;
    void setVerticalAlignment(VerticalAlignment a);
    VerticalAlignment getVerticalAlignment() const;

    void setFontColor(const std::string& color);
    std::string getFontColor();
    Color3B getFontColor3B();
    void setFontSize(float size);
    float getFontSize();
    void setFontFace(const std::string& face);
    std::string getFontFace();

    void setAnchorFontColor(const std::string& color);
    std::string getAnchorFontColor();
    Color3B getAnchorFontColor3B();
    void setAnchorTextBold(bool enable);
    bool isAnchorTextBoldEnabled();
    void setAnchorTextItalic(bool enable);
    bool isAnchorTextItalicEnabled();
    void setAnchorTextDel(bool enable);
    bool isAnchorTextDelEnabled();
    void setAnchorTextUnderline(bool enable);
    bool isAnchorTextUnderlineEnabled();
    void setAnchorTextOutline(bool enable, const Color4B& outlineColor = Color4B::WHITE, int outlineSize = -1);
    bool isAnchorTextOutlineEnabled();
    Color3B getAnchorTextOutlineColor3B();
    int getAnchorTextOutlineSize();
    void setAnchorTextShadow(bool enable, const Color4B& shadowColor = Color4B::BLACK,
                             const Size& offset = Size(2.0, -2.0), int blurRadius = 0);
    bool isAnchorTextShadowEnabled();
    Color3B getAnchorTextShadowColor3B();
    Size getAnchorTextShadowOffset();
    int getAnchorTextShadowBlurRadius();
    void setAnchorTextGlow(bool enable, const Color4B& glowColor = Color4B::WHITE);
    bool isAnchorTextGlowEnabled();
    Color3B getAnchorTextGlowColor3B();

    // Only the keys of the defaults table are taken, each converted to its type.
    void setDefaults(const ValueMap& defaults);
    ValueMap getDefaults() const;

    // "#rgb", "#rrggbb" or "#rrggbbaa" (alpha dropped); white for any other length.
    Color3B color3BWithString(const std::string& color);
    std::string stringWithColor3B(const Color3B& color);
    std::string stringWithColor4B(const Color4B& color);

    void setOpenUrlHandler(const OpenUrlHandler& handleOpenUrl) { _handleOpenUrl = handleOpenUrl; }
    // Through the handler when one is set, else the platform opens the url.
    void openUrl(const std::string& url);

    // The layout pass; it runs only when something changed the elements or the settings.
    void formatText();
    bool isFormatTextDirty() const { return _formatTextDirty; }

protected:
    void adaptRenderers() override;
    void initRenderer() override;

    void pushToContainer(Node* renderer);
    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color4B& textColor, uint8_t opacity, uint32_t flags, const std::string& url = "",
                            const Color4B& outlineColor = Color4B::WHITE, int outlineSize = -1,
                            const Color4B& shadowColor = Color4B::BLACK, const Size& shadowOffset = Size(2.0, -2.0),
                            int shadowBlurRadius = 0, const Color4B& glowColor = Color4B::WHITE,
                            const Vec2& anchorPoint = Vec2::ZERO);
    void handleImageRenderer(const std::string& filePath, Widget::TextureResType textureType, int width, int height,
                             const std::string& url, const Vec2& anchorPoint = Vec2::ZERO);
    void handleCustomRenderer(Node* renderer, const std::string& url = "", const Vec2& anchorPoint = Vec2::ZERO);
    void formatRenderers();
    void addNewLine();
    void doHorizontalAlignment(const Vector<Node*>& row, float rowWidth);
    float stripTrailingWhitespace(const Vector<Node*>& row);

    // A label for a run in its style, or null when the font cannot be had.
    Label* makeTextRenderer(const std::string& text, const std::string& fontName, float fontSize, bool fontIsFile,
                            const Color4B& textColor, uint8_t opacity, uint32_t flags, const std::string& url,
                            const Color4B& outlineColor, int outlineSize, const Color4B& shadowColor,
                            const Size& shadowOffset, int shadowBlurRadius, const Color4B& glowColor,
                            const Vec2& anchorPoint);
    Node* makeImageRenderer(const std::string& filePath, Widget::TextureResType textureType);
    void addLink(Node* renderer, const std::string& url);
    // Takes this text's link components off its renderers, so none outlives the pass or the text.
    void dropLinks();

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _elementRenders;
    std::vector<float> _lineHeights;
    float _leftSpaceWidth = 0.0f;
    ValueMap _defaults;
    OpenUrlHandler _handleOpenUrl;
};

} // namespace ui
} // namespace tessera
