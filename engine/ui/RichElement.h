/*
 * Declares the element types a RichText is built from: a ref-counted base holding tag, colour,
 * opacity, URL and anchor point, and four subclasses for a styled text run, an image file, an
 * arbitrary node and a line break. Each subclass constructor stamps its Type into _type, which
 * equalType and getType read. The static create functions allocate an element and run its init.
 * RichText is a friend of each class and reads the protected fields directly.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Color.h"
#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "ui/Widget.h"

namespace tessera {

// Only pointers to Node appear here, so a forward declaration is enough.
class Node;

namespace ui {

// One piece of a RichText: a styled text run, an image, any node, or a line break.
class RichElement : public Ref
{
public:
    // Each subclass constructor sets this. The base's own default is TEXT, which is also what a
    // bare RichElement reports from getType.
    enum class Type
    {
        TEXT,
        IMAGE,
        CUSTOM,
        NEWLINE
    };

    RichElement() = default;
    ~RichElement() override = default;

    bool init(int tag, const Color4B& color, uint8_t opacity, const std::string& url = "",
              const Vec2& anchorPoint = Vec2::ZERO);
    // Compares the stored _type set by the constructor, not the dynamic class that layoutKind
    // inspects.
    bool equalType(Type type) const { return _type == type; }
    // The kind a rich text lays the element out as, taken from its class; false
    // for a bare element, which has nothing to lay out.
    bool layoutKind(Type* kind) const;
    void setColor(const Color4B& color) { _color = color; }
    void setUrl(const std::string& url) { _url = url; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color4B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }
    const std::string& getUrl() const { return _url; }
    const Vec2& getAnchorPoint() const { return _anchorPoint; }

protected:
    // Overwritten in each subclass constructor body.
    Type _type = Type::TEXT;
    int _tag = 0;
    // Fully transparent black until init stores the caller's colour.
    Color4B _color = Color4B(0, 0, 0, 0);
    uint8_t _opacity = 0;
    std::string _url;
    Vec2 _anchorPoint = Vec2::ZERO;
    friend class RichText;
};

class RichElementText : public RichElement
{
public:
    // Style bits, applied to the run's label in this order.
    enum
    {
        // Each flag is its own bit, so several combine with bitwise or; for example, BOLD_FLAG |
        // UNDERLINE_FLAG is 6.
        ITALICS_FLAG = 1 << 0,
        BOLD_FLAG = 1 << 1,
        UNDERLINE_FLAG = 1 << 2,
        STRIKETHROUGH_FLAG = 1 << 3,
        URL_FLAG = 1 << 4,
        OUTLINE_FLAG = 1 << 5,
        SHADOW_FLAG = 1 << 6,
        GLOW_FLAG = 1 << 7,
    };

    RichElementText() { _type = Type::TEXT; }

    // By default the run has no style bits, no URL, an outline size of -1, a shadow offset of (2,
    // -2) and a blur radius of 0. Outline, shadow and glow arguments are stored whatever the flags
    // say.
    static RichElementText* create(int tag, const Color4B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "", const Color4B& outlineColor = Color4B::WHITE,
                                   int outlineSize = -1, const Color4B& shadowColor = Color4B::BLACK,
                                   const Size& shadowOffset = Size(2.0f, -2.0f), int shadowBlurRadius = 0,
                                   const Color4B& glowColor = Color4B::WHITE, const Vec2& anchorPoint = Vec2::ZERO);
    // Unlike create, gives flags and url no defaults.
    bool init(int tag, const Color4B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize, uint32_t flags, const std::string& url, const Color4B& outlineColor = Color4B::WHITE,
              int outlineSize = -1, const Color4B& shadowColor = Color4B::BLACK,
              const Size& shadowOffset = Size(2.0f, -2.0f), int shadowBlurRadius = 0,
              const Color4B& glowColor = Color4B::WHITE, const Vec2& anchorPoint = Vec2::ZERO);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    uint32_t getFlags() const { return _flags; }
    const Color4B& getOutlineColor() const { return _outlineColor; }
    int getOutlineSize() const { return _outlineSize; }
    const Color4B& getShadowColor() const { return _shadowColor; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const Color4B& getGlowColor() const { return _glowColor; }

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0.0f;
    uint32_t _flags = 0;
    // Zeroed until init replaces it with the argument or the white default.
    Color4B _outlineColor = Color4B(0, 0, 0, 0);
    int _outlineSize = 0;
    Color4B _shadowColor = Color4B(0, 0, 0, 0);
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Color4B _glowColor = Color4B(0, 0, 0, 0);
    friend class RichText;
};

class RichElementImage : public RichElement
{
public:
    RichElementImage() { _type = Type::IMAGE; }

    static RichElementImage* create(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath,
                                    const std::string& url = "",
                                    Widget::TextureResType texType = Widget::TextureResType::LOCAL,
                                    const Vec2& anchorPoint = Vec2::ZERO);
    bool init(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath, const std::string& url = "",
              Widget::TextureResType texType = Widget::TextureResType::LOCAL, const Vec2& anchorPoint = Vec2::ZERO);

    // -1 keeps the image's own size in that dimension.
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const std::string& getFilePath() const { return _filePath; }
    Widget::TextureResType getTextureType() const { return _textureType; }

protected:
    std::string _filePath;
    Rect _textureRect;
    // The source kind for _filePath; LOCAL unless create or init is given another.
    Widget::TextureResType _textureType = Widget::TextureResType::LOCAL;
    int _width = -1;
    int _height = -1;
    friend class RichText;
};

class RichElementCustomNode : public RichElement
{
public:
    RichElementCustomNode() { _type = Type::CUSTOM; }
    // Releases the node retained by init, if any.
    ~RichElementCustomNode() override;

    static RichElementCustomNode* create(int tag, const Color4B& color, uint8_t opacity, Node* customNode,
                                         const std::string& url = "", const Vec2& anchorPoint = Vec2::ZERO);
    bool init(int tag, const Color4B& color, uint8_t opacity, Node* customNode, const std::string& url = "",
              const Vec2& anchorPoint = Vec2::ZERO);

    // Returns the held node without adding a reference; it stays valid while the element lives,
    // because the element holds a retain on it.
    Node* getCustomNode() const { return _customNode; }

protected:
    // Holds one retain taken in init; null when created with no node.
    Node* _customNode = nullptr;
    friend class RichText;
};

class RichElementNewLine : public RichElement
{
public:
    RichElementNewLine() { _type = Type::NEWLINE; }

    // White and fully opaque by default, with no URL and a zero anchor point.
    static RichElementNewLine* create(int tag, const Color4B& color = Color4B::WHITE, uint8_t opacity = 255);
};

} // namespace ui
} // namespace tessera
