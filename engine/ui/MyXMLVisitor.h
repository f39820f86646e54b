#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Value.h"
#include "core/math/Geometry.h"
#include "platform/SAXParser.h"

namespace tessera {
namespace ui {

class RichElement;
class RichText;

// Turns the mark-up's parse events into rich elements: text chunks styled by
// the open style elements, images and line breaks. Lives for one parse.
class MyXMLVisitor : public SAXDelegator
{
public:
    enum class StyleLine
    {
        NONE,
        UNDERLINE,
        STRIKETHROUGH
    };
    enum class StyleEffect
    {
        NONE,
        OUTLINE,
        SHADOW,
        GLOW
    };

    // One open style element's settings.
    struct Attributes
    {
        std::string face;
        std::string url;
        float fontSize = -1.0f;
        Color3B color;
        bool hasColor = false;
        bool bold = false;
        bool italics = false;
        StyleLine line = StyleLine::NONE;
        StyleEffect effect = StyleEffect::NONE;
        Color3B outlineColor;
        int outlineSize = -1;
        Color3B shadowColor;
        Size shadowOffset;
        int shadowBlurRadius = 0;
        Color3B glowColor;

        void setColor(const Color3B& c)
        {
            color = c;
            hasColor = true;
        }
    };

    typedef std::function<std::pair<ValueMap, RichElement*>(const ValueMap& tagAttrValueMap)> ParseTagHandler;

    struct TagBehavior
    {
        bool isFontElement = false;
        ParseTagHandler handleVisitEnter;
    };

    explicit MyXMLVisitor(RichText* richText);
    ~MyXMLVisitor() override = default;

    void startElement(void* ctx, const char* elementName, const char** atts) override;
    void endElement(void* ctx, const char* elementName) override;
    void textHandler(void* ctx, const char* s, size_t len) override;

    static void setTagDescription(const std::string& tag, bool isFontElement, ParseTagHandler handleVisitEnter);
    static void removeTagDescription(const std::string& tag);
    static ValueMap tagAttrMapWithXMLElement(const char** attrs);

    // The style in force, innermost element first.
    Color3B getColor() const;
    float getFontSize() const;
    std::string getFace() const;
    std::string getURL() const;
    bool getBold() const;
    bool getItalics() const;
    bool getUnderline() const;
    bool getStrikethrough() const;
    std::tuple<bool, Color3B, int> getOutline() const;
    std::tuple<bool, Color3B, Size, int> getShadow() const;
    std::tuple<bool, Color3B> getGlow() const;

private:
    // What all open entries add up to, kept per entry so that every query
    // costs the same however deep the nesting.
    struct Resolved
    {
        const Attributes* face = nullptr;
        const Attributes* url = nullptr;
        const Attributes* size = nullptr;
        const Attributes* color = nullptr;
        const Attributes* outline = nullptr;
        const Attributes* shadow = nullptr;
        const Attributes* glow = nullptr;
        bool bold = false;
        bool italics = false;
        bool underline = false;
        bool strikethrough = false;
    };

    void pushBackFontElement(const Attributes& attribs);
    void popBackFontElement();
    const Resolved& current() const;

    // Entries live on the heap so that the pointers in _resolved stay valid.
    std::vector<std::unique_ptr<Attributes>> _fontElements;
    std::vector<Resolved> _resolved;
    // One flag per open element: whether it pushed a style entry.
    std::vector<bool> _pushed;
    RichText* _richText;

    static std::unordered_map<std::string, TagBehavior> _tagTables;
};

} // namespace ui
} // namespace tessera
