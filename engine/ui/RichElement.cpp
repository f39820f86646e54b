/*
 * Builds the four kinds of rich-text element. Each create pairs a freshly allocated element with a
 * lambda that runs its init, and each subclass init first runs the shared RichElement::init for
 * tag, colour, opacity, URL and anchor point before storing its own fields. The element's kind is
 * fixed by its constructor, while layoutKind derives it again from the dynamic class. The
 * custom-node element holds a reference on its node from init until it is destroyed.
 */
#include "ui/RichElement.h"

#include <new>

#include "scene/Node.h"

namespace tessera {
namespace ui {

// Only stores the values, so it never fails; subclasses still check its result before setting
// their own fields.
bool RichElement::init(int tag, const Color4B& color, uint8_t opacity, const std::string& url, const Vec2& anchorPoint)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    _url = url;
    _anchorPoint = anchorPoint;
    return true;
}

bool RichElement::layoutKind(Type* kind) const
{
    // Tests the four leaf classes in turn. A plain RichElement, or any class derived from
    // RichElement but from none of these four, reaches the final branch and leaves *kind
    // unwritten.
    if (dynamic_cast<const RichElementText*>(this))
        *kind = Type::TEXT;
    else if (dynamic_cast<const RichElementImage*>(this))
        *kind = Type::IMAGE;
    else if (dynamic_cast<const RichElementCustomNode*>(this))
        *kind = Type::CUSTOM;
    else if (dynamic_cast<const RichElementNewLine*>(this))
        *kind = Type::NEWLINE;
    else
        return false;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color4B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags,
                                         const std::string& url, const Color4B& outlineColor, int outlineSize,
                                         const Color4B& shadowColor, const Size& shadowOffset, int shadowBlurRadius,
                                         const Color4B& glowColor, const Vec2& anchorPoint)
{
    // The nothrow allocation yields null instead of throwing when memory runs out. The lambda
    // captures the arguments by reference, so it is only valid during this create call.
    return createWith(new (std::nothrow) RichElementText(), [&](RichElementText* element) {
        return element->init(tag, color, opacity, text, fontName, fontSize, flags, url, outlineColor, outlineSize,
                             shadowColor, shadowOffset, shadowBlurRadius, glowColor, anchorPoint);
    });
}

bool RichElementText::init(int tag, const Color4B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags, const std::string& url,
                           const Color4B& outlineColor, int outlineSize, const Color4B& shadowColor,
                           const Size& shadowOffset, int shadowBlurRadius, const Color4B& glowColor,
                           const Vec2& anchorPoint)
{
    if (!RichElement::init(tag, color, opacity, url, anchorPoint))
        return false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _flags = flags;
    _outlineColor = outlineColor;
    _outlineSize = outlineSize;
    _shadowColor = shadowColor;
    _shadowOffset = shadowOffset;
    _shadowBlurRadius = shadowBlurRadius;
    _glowColor = glowColor;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath,
                                           const std::string& url, Widget::TextureResType texType,
                                           const Vec2& anchorPoint)
{
    return createWith(new (std::nothrow) RichElementImage(), [&](RichElementImage* element) {
        return element->init(tag, color, opacity, filePath, url, texType, anchorPoint);
    });
}

bool RichElementImage::init(int tag, const Color4B& color, uint8_t opacity, const std::string& filePath,
                            const std::string& url, Widget::TextureResType texType, const Vec2& anchorPoint)
{
    if (!RichElement::init(tag, color, opacity, url, anchorPoint))
        return false;
    _filePath = filePath;
    _textureType = texType;
    // Resets both sizes to -1 even when an element is initialised again, so earlier setWidth or
    // setHeight calls do not survive init.
    _width = -1;
    _height = -1;
    return true;
}

RichElementCustomNode::~RichElementCustomNode()
{
    // Balances the retain taken in init.
    if (_customNode)
        _customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color4B& color, uint8_t opacity, Node* customNode,
                                                     const std::string& url, const Vec2& anchorPoint)
{
    return createWith(new (std::nothrow) RichElementCustomNode(), [&](RichElementCustomNode* element) {
        return element->init(tag, color, opacity, customNode, url, anchorPoint);
    });
}

bool RichElementCustomNode::init(int tag, const Color4B& color, uint8_t opacity, Node* customNode,
                                 const std::string& url, const Vec2& anchorPoint)
{
    if (!RichElement::init(tag, color, opacity, url, anchorPoint))
        return false;
    // Retains the new node before releasing the old one. Passing the node already held, as in a
    // second init with the same node, therefore never drops its count to zero in between. A null
    // node leaves the element holding nothing.
    if (customNode)
        customNode->retain();
    if (_customNode)
        _customNode->release();
    _customNode = customNode;
    return true;
}

RichElementNewLine* RichElementNewLine::create(int tag, const Color4B& color, uint8_t opacity)
{
    // Uses the base init, so a line break carries no URL and a zero anchor point.
    return createWith(new (std::nothrow) RichElementNewLine(),
                      [&](RichElementNewLine* element) { return element->init(tag, color, opacity); });
}

} // namespace ui
} // namespace tessera
