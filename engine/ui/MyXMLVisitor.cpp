/*
 * Turns the mark-up handed to RichText into rich elements. RichText::initWithXML wraps the mark-up
 * in an outer font element that carries the widget's defaults, then feeds it to a SAX parser with
 * a MyXMLVisitor as its delegate. Each start tag is looked up in a static tag table whose handler
 * returns a style map and/or a ready element. A non-empty map becomes an Attributes entry on a
 * stack, paired with a Resolved summary of every open entry. Text chunks read that summary when
 * they become styled text elements, and end tags pop the stack through a per-element flag.
 */
#include "ui/MyXMLVisitor.h"

#include <cstring>
#include <new>

#include "core/StringUtils.h"
#include "ui/RichElement.h"
#include "ui/RichText.h"

namespace tessera {
namespace ui {

// Shared by every visitor. Each visitor's constructor writes the built-in tags again, so a custom
// handler registered earlier under one of those names is replaced.
std::unordered_map<std::string, MyXMLVisitor::TagBehavior> MyXMLVisitor::_tagTables;

namespace {

// Used only when no open entry sets a face. For example, when RichText's own font face is empty,
// the outer wrapper's face is empty too, so text falls back to this one.
const char* const kDefaultFace = "fonts/Marker Felt.ttf";
// Used only when no open entry sets a size, that is, when every open entry has fontSize -1.
constexpr float kDefaultFontSize = 12.0f;

// A value put into a quoted attribute: the parser expands the references
// back, so a quote, '<' or '&' in it cannot end the value or the tag.
std::string escapeAttribute(const std::string& value)
{
    // Reserving the input size covers the common case. Each reference only adds to the length, so
    // the string grows only when a value contains one of these five characters.
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value)
    {
        switch (c)
        {
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Tests presence only and ignores the stored value. The "b", "i", "small" and "big" keys are used
// this way.
bool has(const ValueMap& map, const std::string& key) { return map.find(key) != map.end(); }

} // namespace

// Handlers return raw strings under RichText keys, and startElement converts them. A tag flagged
// true is a font element: its style entry stays open until its end tag. A tag flagged false
// contributes only the element it returns.
MyXMLVisitor::MyXMLVisitor(RichText* richText) : _richText(richText)
{
    // Copies size, color and face through unchanged. An attribute that is left out leaves the
    // matching key absent, so the enclosing style stays in force for it.
    setTagDescription("font", true, [](const ValueMap& attrs) {
        ValueMap result;
        auto it = attrs.find("size");
        if (it != attrs.end())
            result[RichText::KEY_FONT_SIZE] = it->second;
        it = attrs.find("color");
        if (it != attrs.end())
            result[RichText::KEY_FONT_COLOR_STRING] = it->second;
        it = attrs.find("face");
        if (it != attrs.end())
            result[RichText::KEY_FONT_FACE] = it->second;
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("b", true, [](const ValueMap&) {
        ValueMap result;
        result[RichText::KEY_TEXT_BOLD] = Value(true);
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("i", true, [](const ValueMap&) {
        ValueMap result;
        result[RichText::KEY_TEXT_ITALIC] = Value(true);
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("del", true, [](const ValueMap&) {
        ValueMap result;
        result[RichText::KEY_TEXT_LINE] = Value(RichText::VALUE_TEXT_LINE_DEL);
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("u", true, [](const ValueMap&) {
        ValueMap result;
        result[RichText::KEY_TEXT_LINE] = Value(RichText::VALUE_TEXT_LINE_UNDER);
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("small", true, [](const ValueMap&) {
        ValueMap result;
        result[RichText::KEY_FONT_SMALL] = Value(true);
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("big", true, [](const ValueMap&) {
        ValueMap result;
        result[RichText::KEY_FONT_BIG] = Value(true);
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    // Returns an empty style map, so this tag never pushes a style entry. Its height and width
    // stay -1 unless given, and a negative value leaves the image's own size alone.
    setTagDescription("img", false, [](const ValueMap& attrs) {
        std::string src;
        int height = -1;
        int width = -1;
        Widget::TextureResType type = Widget::TextureResType::LOCAL;
        auto it = attrs.find("src");
        if (it != attrs.end())
            src = it->second.asString();
        it = attrs.find("height");
        if (it != attrs.end())
            height = it->second.asInt();
        it = attrs.find("width");
        if (it != attrs.end())
            width = it->second.asInt();
        it = attrs.find("type");
        // Any nonzero number selects PLIST. For example, type="0" gives LOCAL, while type="1" and
        // type="2" both give PLIST.
        if (it != attrs.end())
            type = it->second.asInt() == 0 ? Widget::TextureResType::LOCAL : Widget::TextureResType::PLIST;
        RichElementImage* image = nullptr;
        // With no src, or an empty one, no element is created and the tag adds nothing.
        if (!src.empty())
        {
            image = RichElementImage::create(0, Color4B::WHITE, 255, src, "", type);
            if (image && height >= 0)
                image->setHeight(height);
            if (image && width >= 0)
                image->setWidth(width);
        }
        return std::make_pair(ValueMap(), static_cast<RichElement*>(image));
    });
    // Only the link target is mapped here. startElement adds the anchor colour and styles from the
    // RichText settings whenever a URL key is present.
    setTagDescription("a", true, [](const ValueMap& attrs) {
        ValueMap result;
        auto it = attrs.find("href");
        if (it != attrs.end())
            result[RichText::KEY_URL] = it->second;
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    // The new line's color is set later in startElement, from the style in force.
    setTagDescription("br", false, [](const ValueMap&) {
        return std::make_pair(ValueMap(), static_cast<RichElement*>(RichElementNewLine::create(0)));
    });
    // The style key selects the effect in startElement. Color and size are applied there only if
    // given, otherwise the Attributes defaults stay.
    setTagDescription("outline", true, [](const ValueMap& attrs) {
        ValueMap result;
        result[RichText::KEY_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_OUTLINE);
        auto it = attrs.find("color");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_OUTLINE_COLOR] = it->second;
        it = attrs.find("size");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_OUTLINE_SIZE] = it->second;
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("shadow", true, [](const ValueMap& attrs) {
        ValueMap result;
        result[RichText::KEY_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_SHADOW);
        auto it = attrs.find("color");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_SHADOW_COLOR] = it->second;
        it = attrs.find("offsetWidth");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH] = it->second;
        it = attrs.find("offsetHeight");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT] = it->second;
        it = attrs.find("blurRadius");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_SHADOW_BLUR_RADIUS] = it->second;
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
    setTagDescription("glow", true, [](const ValueMap& attrs) {
        ValueMap result;
        result[RichText::KEY_TEXT_STYLE] = Value(RichText::VALUE_TEXT_STYLE_GLOW);
        auto it = attrs.find("color");
        if (it != attrs.end())
            result[RichText::KEY_TEXT_GLOW_COLOR] = it->second;
        return std::make_pair(result, static_cast<RichElement*>(nullptr));
    });
}

void MyXMLVisitor::setTagDescription(const std::string& tag, bool isFontElement, ParseTagHandler handleVisitEnter)
{
    // Replaces any existing behaviour for the tag. The handler is moved into the table, so the
    // caller's copy is left empty.
    _tagTables[tag] = {isFontElement, std::move(handleVisitEnter)};
}

void MyXMLVisitor::removeTagDescription(const std::string& tag) { _tagTables.erase(tag); }

// The parser passes a null-terminated array of name/value pairs. For example,
// {"src","a.png","width","40",nullptr} gives two entries. A name whose value pointer is null is
// skipped, and a repeated name keeps its last value. All values are stored as strings, and
// asInt/asFloat convert them later.
ValueMap MyXMLVisitor::tagAttrMapWithXMLElement(const char** attrs)
{
    ValueMap map;
    if (!attrs)
        return map;
    for (const char** attr = attrs; attr[0]; attr += 2)
    {
        if (attr[1])
            map[attr[0]] = Value(attr[1]);
    }
    return map;
}

// --- the style in force -----------------------------------------------------------------------------------------

const MyXMLVisitor::Resolved& MyXMLVisitor::current() const
{
    // Returned while no entry is open: all pointers are null and all flags false, so the getters
    // fall back to their defaults.
    static const Resolved none;
    return _resolved.empty() ? none : _resolved.back();
}

// Each getter follows the summary's pointer to the innermost entry that set that field. For
// example, in <font color="#FF0000"><b>x</b></font> the b entry sets no color, so color still
// points to the font entry.
Color3B MyXMLVisitor::getColor() const { return current().color ? current().color->color : Color3B::WHITE; }

float MyXMLVisitor::getFontSize() const { return current().size ? current().size->fontSize : kDefaultFontSize; }

std::string MyXMLVisitor::getFace() const { return current().face ? current().face->face : kDefaultFace; }

std::string MyXMLVisitor::getURL() const { return current().url ? current().url->url : std::string(); }

bool MyXMLVisitor::getBold() const { return current().bold; }

bool MyXMLVisitor::getItalics() const { return current().italics; }

bool MyXMLVisitor::getUnderline() const { return current().underline; }

bool MyXMLVisitor::getStrikethrough() const { return current().strikethrough; }

// With no outline in force the result is (false, white, -1), and textHandler then leaves
// OUTLINE_FLAG unset.
std::tuple<bool, Color3B, int> MyXMLVisitor::getOutline() const
{
    if (const Attributes* entry = current().outline)
        return std::make_tuple(true, entry->outlineColor, entry->outlineSize);
    return std::make_tuple(false, Color3B::WHITE, -1);
}

std::tuple<bool, Color3B, Size, int> MyXMLVisitor::getShadow() const
{
    if (const Attributes* entry = current().shadow)
        return std::make_tuple(true, entry->shadowColor, entry->shadowOffset, entry->shadowBlurRadius);
    // The fallback values are still passed to each text element, alongside a clear SHADOW_FLAG.
    return std::make_tuple(false, Color3B::BLACK, Size(2.0f, -2.0f), 0);
}

std::tuple<bool, Color3B> MyXMLVisitor::getGlow() const
{
    if (const Attributes* entry = current().glow)
        return std::make_tuple(true, entry->glowColor);
    return std::make_tuple(false, Color3B::WHITE);
}

void MyXMLVisitor::pushBackFontElement(const Attributes& attribs)
{
    // Stores a copy, so the caller's local Attributes may go out of scope right after this call.
    _fontElements.push_back(std::make_unique<Attributes>(attribs));
    const Attributes* entry = _fontElements.back().get();
    // Starts from the enclosing summary, so a field this entry leaves unset keeps pointing at an
    // outer entry. A face or URL counts as set when non-empty, and a size when it is not -1.
    Resolved resolved = current();
    if (!entry->face.empty())
        resolved.face = entry;
    if (!entry->url.empty())
        resolved.url = entry;
    if (entry->fontSize != -1.0f)
        resolved.size = entry;
    if (entry->hasColor)
        resolved.color = entry;
    // Flags are OR-ed, so an inner element can add bold, italics or a line but never clear one set
    // further out.
    resolved.bold |= entry->bold;
    resolved.italics |= entry->italics;
    resolved.underline |= entry->line == StyleLine::UNDERLINE;
    resolved.strikethrough |= entry->line == StyleLine::STRIKETHROUGH;
    // An entry carries at most one effect, but the summary keeps the other effects from outer
    // entries. For example, an outline element holding a shadow element gives text with both
    // flags.
    if (entry->effect == StyleEffect::OUTLINE)
        resolved.outline = entry;
    else if (entry->effect == StyleEffect::SHADOW)
        resolved.shadow = entry;
    else if (entry->effect == StyleEffect::GLOW)
        resolved.glow = entry;
    _resolved.push_back(resolved);
}

void MyXMLVisitor::popBackFontElement()
{
    if (_fontElements.empty())
        return;
    // The entry and its summary are removed together. The summary that pointed at this entry goes
    // first in practice, since it is the last one, and no remaining summary refers to the popped
    // entry.
    _fontElements.pop_back();
    _resolved.pop_back();
}

// --- parse events -----------------------------------------------------------------------------------------------

void MyXMLVisitor::startElement(void* /*ctx*/, const char* elementName, const char** atts)
{
    // Unknown tags and null names still record a false flag. This keeps _pushed in step with the
    // open elements, so the matching endElement pops nothing.
    auto found = elementName ? _tagTables.find(elementName) : _tagTables.end();
    if (found == _tagTables.end())
    {
        _pushed.push_back(false);
        return;
    }
    const TagBehavior& behavior = found->second;
    std::pair<ValueMap, RichElement*> result = behavior.handleVisitEnter
                                                   ? behavior.handleVisitEnter(tagAttrMapWithXMLElement(atts))
                                                   : std::make_pair(ValueMap(), static_cast<RichElement*>(nullptr));
    const ValueMap& map = result.first;
    bool pushed = false;
    if (!map.empty())
    {
        Attributes attributes;
        auto it = map.find(RichText::KEY_FONT_SIZE);
        if (it != map.end())
            attributes.fontSize = it->second.asFloat();
        // Small and big scale the size in force before this entry, and they override any explicit
        // size key. For example, inside size 20, small gives 16 and big gives 25.
        if (has(map, RichText::KEY_FONT_SMALL))
            attributes.fontSize = getFontSize() * 0.8f;
        else if (has(map, RichText::KEY_FONT_BIG))
            attributes.fontSize = getFontSize() * 1.25f;
        it = map.find(RichText::KEY_FONT_COLOR_STRING);
        if (it != map.end())
            attributes.setColor(_richText->color3BWithString(it->second.asString()));
        it = map.find(RichText::KEY_FONT_FACE);
        if (it != map.end())
            attributes.face = it->second.asString();
        if (has(map, RichText::KEY_TEXT_BOLD))
            attributes.bold = true;
        if (has(map, RichText::KEY_TEXT_ITALIC))
            attributes.italics = true;
        it = map.find(RichText::KEY_TEXT_LINE);
        if (it != map.end())
        {
            const std::string line = it->second.asString();
            if (line == RichText::VALUE_TEXT_LINE_DEL)
                attributes.line = StyleLine::STRIKETHROUGH;
            else if (line == RichText::VALUE_TEXT_LINE_UNDER)
                attributes.line = StyleLine::UNDERLINE;
        }
        // The anchor settings are applied in order, so later ones win. If both are enabled,
        // strikethrough replaces underline, and glow replaces shadow, which replaces outline.
        it = map.find(RichText::KEY_URL);
        if (it != map.end())
        {
            attributes.url = it->second.asString();
            attributes.setColor(_richText->getAnchorFontColor3B());
            if (_richText->isAnchorTextBoldEnabled())
                attributes.bold = true;
            if (_richText->isAnchorTextItalicEnabled())
                attributes.italics = true;
            if (_richText->isAnchorTextUnderlineEnabled())
                attributes.line = StyleLine::UNDERLINE;
            if (_richText->isAnchorTextDelEnabled())
                attributes.line = StyleLine::STRIKETHROUGH;
            if (_richText->isAnchorTextOutlineEnabled())
            {
                attributes.effect = StyleEffect::OUTLINE;
                attributes.outlineColor = _richText->getAnchorTextOutlineColor3B();
                attributes.outlineSize = _richText->getAnchorTextOutlineSize();
            }
            if (_richText->isAnchorTextShadowEnabled())
            {
                attributes.effect = StyleEffect::SHADOW;
                attributes.shadowColor = _richText->getAnchorTextShadowColor3B();
                attributes.shadowOffset = _richText->getAnchorTextShadowOffset();
                attributes.shadowBlurRadius = _richText->getAnchorTextShadowBlurRadius();
            }
            if (_richText->isAnchorTextGlowEnabled())
            {
                attributes.effect = StyleEffect::GLOW;
                attributes.glowColor = _richText->getAnchorTextGlowColor3B();
            }
        }
        // This runs after the URL step, so an explicit style key in the same map replaces an
        // anchor effect.
        it = map.find(RichText::KEY_TEXT_STYLE);
        if (it != map.end())
        {
            const std::string style = it->second.asString();
            if (style == RichText::VALUE_TEXT_STYLE_OUTLINE)
            {
                attributes.effect = StyleEffect::OUTLINE;
                auto color = map.find(RichText::KEY_TEXT_OUTLINE_COLOR);
                if (color != map.end())
                    attributes.outlineColor = _richText->color3BWithString(color->second.asString());
                auto size = map.find(RichText::KEY_TEXT_OUTLINE_SIZE);
                if (size != map.end())
                    attributes.outlineSize = size->second.asInt();
            }
            else if (style == RichText::VALUE_TEXT_STYLE_SHADOW)
            {
                attributes.effect = StyleEffect::SHADOW;
                auto color = map.find(RichText::KEY_TEXT_SHADOW_COLOR);
                if (color != map.end())
                    attributes.shadowColor = _richText->color3BWithString(color->second.asString());
                auto width = map.find(RichText::KEY_TEXT_SHADOW_OFFSET_WIDTH);
                auto height = map.find(RichText::KEY_TEXT_SHADOW_OFFSET_HEIGHT);
                // The offset changes only when both width and height are given. Otherwise
                // shadowOffset keeps its default-constructed Size.
                if (width != map.end() && height != map.end())
                    attributes.shadowOffset = Size(width->second.asFloat(), height->second.asFloat());
                auto blur = map.find(RichText::KEY_TEXT_SHADOW_BLUR_RADIUS);
                if (blur != map.end())
                    attributes.shadowBlurRadius = blur->second.asInt();
            }
            else if (style == RichText::VALUE_TEXT_STYLE_GLOW)
            {
                attributes.effect = StyleEffect::GLOW;
                auto color = map.find(RichText::KEY_TEXT_GLOW_COLOR);
                if (color != map.end())
                    attributes.glowColor = _richText->color3BWithString(color->second.asString());
            }
        }
        pushBackFontElement(attributes);
        pushed = true;
    }
    // The flag is true only when an entry stays open. A non-font tag's entry is popped at once,
    // before its element reads the style, so that element takes its color and URL from the
    // enclosing elements only.
    _pushed.push_back(pushed && behavior.isFontElement);
    if (pushed && !behavior.isFontElement)
        popBackFontElement(); // only font elements open a style scope

    if (RichElement* element = result.second)
    {
        // Only new lines and images are styled here. Any other element type that a handler returns
        // is pushed as it is.
        if (element->equalType(RichElement::Type::NEWLINE))
        {
            element->setColor(Color4B(getColor(), 255));
        }
        else if (element->equalType(RichElement::Type::IMAGE))
        {
            element->setColor(Color4B(getColor(), 255));
            // An image inside an <a> element picks up that element's URL.
            element->setUrl(getURL());
        }
        _richText->pushBackElement(element);
    }
}

void MyXMLVisitor::endElement(void* /*ctx*/, const char* /*elementName*/)
{
    // The parser closes the innermost open element, whatever name the closing tag gives.
    if (_pushed.empty())
        return;
    // The flag pushed by the matching startElement tells whether a style entry has to close with
    // this element.
    const bool pushed = _pushed.back();
    _pushed.pop_back();
    if (pushed)
        popBackFontElement();
}

void MyXMLVisitor::textHandler(void* /*ctx*/, const char* s, size_t len)
{
    if (!s)
        return;
    // Each chunk is built from the style in force when it arrives. For example, "x" inside
    // <b><u>…</u></b> gets BOLD_FLAG and UNDERLINE_FLAG. URL_FLAG is set only for a non-empty URL.
    uint32_t flags = 0;
    if (getItalics())
        flags |= RichElementText::ITALICS_FLAG;
    if (getBold())
        flags |= RichElementText::BOLD_FLAG;
    if (getUnderline())
        flags |= RichElementText::UNDERLINE_FLAG;
    if (getStrikethrough())
        flags |= RichElementText::STRIKETHROUGH_FLAG;
    const std::string url = getURL();
    if (!url.empty())
        flags |= RichElementText::URL_FLAG;
    const auto outline = getOutline();
    if (std::get<0>(outline))
        flags |= RichElementText::OUTLINE_FLAG;
    const auto shadow = getShadow();
    if (std::get<0>(shadow))
        flags |= RichElementText::SHADOW_FLAG;
    const auto glow = getGlow();
    if (std::get<0>(glow))
        flags |= RichElementText::GLOW_FLAG;

    // The chunk is copied by length because s need not end at len. All colors are made opaque with
    // alpha 255.
    RichElementText* element = RichElementText::create(
        0, Color4B(getColor(), 255), 255, std::string(s, len), getFace(), getFontSize(), flags, url,
        Color4B(std::get<1>(outline), 255), std::get<2>(outline), Color4B(std::get<1>(shadow), 255),
        std::get<2>(shadow), std::get<3>(shadow), Color4B(std::get<1>(glow), 255));
    if (element)
        _richText->pushBackElement(element);
}

// --- RichText's mark-up entry points -----------------------------------------------------------------------------

RichText* RichText::createWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handleOpenUrl)
{
    return createWith(new (std::nothrow) RichText(),
                      [&](RichText* text) { return text->initWithXML(xml, defaults, handleOpenUrl); });
}

bool RichText::initWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handleOpenUrl)
{
    if (!Widget::init())
        return false;
    setDefaults(defaults);
    setOpenUrlHandler(handleOpenUrl);

    // The outer font element makes the widget's face, size and color the base style for text
    // outside any tag. Only these values are escaped, while xml itself is kept as mark-up. The
    // closing </font> pops the outer entry at the end.
    std::string document = "<font face=\"" + escapeAttribute(getFontFace()) + "\" size=\"" +
                           escapeAttribute(StringUtils::toString(getFontSize())) + "\" color=\"" +
                           escapeAttribute(getFontColor()) + "\">" + xml + "</font>";
    // The visitor lives on the stack and serves this parse only. Its constructor also refreshes
    // the built-in tag table before parsing starts.
    MyXMLVisitor visitor(this);
    SAXParser parser;
    parser.setDelegator(&visitor);
    // The parser works on this local buffer, so whatever it does to it leaves the caller's xml
    // untouched. The parse result becomes the init result.
    return parser.parseIntrusive(&document[0], document.size());
}

} // namespace ui
} // namespace tessera
