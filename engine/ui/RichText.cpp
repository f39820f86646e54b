/*
 * Implements RichText's element list, its layout and style settings, colour-string conversion and
 * link opening. Almost every setting lives in _defaults, a ValueMap keyed by the KEY_ strings:
 * setters write entries, getters read them back, and setDefaults copies many of them in at once.
 * Changes that alter layout (wrap mode, alignments, size adaption and the element list) raise
 * _formatTextDirty. Font, link-style and vertical-space setters store values without raising it.
 * Colours are kept as hexadecimal strings such as "#rrggbb" and parsed again whenever a Color3B is
 * asked for.
 */
#include "ui/RichText.h"

#include <cstdio>
#include <new>

#include "core/Log.h"
#include "platform/Application.h"
#include "scene/Component.h"
#include "scene/Label.h"
#include "ui/ListenerComponent.h"

namespace tessera {
namespace ui {

// Defines each key as a static string whose text is its own identifier; for example, KEY_URL holds
// "KEY_URL". ValueMap lookups compare these strings, so renaming a key changes the name callers
// must pass to setDefaults.
#define TS_RICHTEXT_KEY(name) const std::string RichText::name(#name)
TS_RICHTEXT_KEY(KEY_VERTICAL_SPACE);
TS_RICHTEXT_KEY(KEY_WRAP_MODE);
TS_RICHTEXT_KEY(KEY_HORIZONTAL_ALIGNMENT);
TS_RICHTEXT_KEY(KEY_VERTICAL_ALIGNMENT);
TS_RICHTEXT_KEY(KEY_FONT_COLOR_STRING);
TS_RICHTEXT_KEY(KEY_FONT_SIZE);
TS_RICHTEXT_KEY(KEY_FONT_SMALL);
TS_RICHTEXT_KEY(KEY_FONT_BIG);
TS_RICHTEXT_KEY(KEY_FONT_FACE);
TS_RICHTEXT_KEY(KEY_TEXT_BOLD);
TS_RICHTEXT_KEY(KEY_TEXT_ITALIC);
TS_RICHTEXT_KEY(KEY_TEXT_LINE);
TS_RICHTEXT_KEY(VALUE_TEXT_LINE_NONE);
TS_RICHTEXT_KEY(VALUE_TEXT_LINE_DEL);
TS_RICHTEXT_KEY(VALUE_TEXT_LINE_UNDER);
TS_RICHTEXT_KEY(KEY_TEXT_STYLE);
TS_RICHTEXT_KEY(VALUE_TEXT_STYLE_NONE);
TS_RICHTEXT_KEY(VALUE_TEXT_STYLE_OUTLINE);
TS_RICHTEXT_KEY(VALUE_TEXT_STYLE_SHADOW);
TS_RICHTEXT_KEY(VALUE_TEXT_STYLE_GLOW);
TS_RICHTEXT_KEY(KEY_TEXT_OUTLINE_COLOR);
TS_RICHTEXT_KEY(KEY_TEXT_OUTLINE_SIZE);
TS_RICHTEXT_KEY(KEY_TEXT_SHADOW_COLOR);
TS_RICHTEXT_KEY(KEY_TEXT_SHADOW_OFFSET_WIDTH);
TS_RICHTEXT_KEY(KEY_TEXT_SHADOW_OFFSET_HEIGHT);
TS_RICHTEXT_KEY(KEY_TEXT_SHADOW_BLUR_RADIUS);
TS_RICHTEXT_KEY(KEY_TEXT_GLOW_COLOR);
TS_RICHTEXT_KEY(KEY_URL);
TS_RICHTEXT_KEY(KEY_ANCHOR_FONT_COLOR_STRING);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_BOLD);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_ITALIC);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_LINE);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_STYLE);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_COLOR);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
TS_RICHTEXT_KEY(KEY_ANCHOR_TEXT_GLOW_COLOR);
#undef TS_RICHTEXT_KEY

namespace {

// The type each setDefaults entry is converted to before it is stored, so getters that call asInt,
// asFloat and the like read the kind they expect.
enum class DefaultType
{
    FLOAT,
    INT,
    STRING,
    BOOL
};

// The keys setDefaults takes, with the type each is stored as.
const std::vector<std::pair<const std::string*, DefaultType>>& defaultKeys()
{
    // Built once, on the first call. Keys absent from this list, such as KEY_FONT_SMALL,
    // KEY_TEXT_BOLD or KEY_URL, are ignored by setDefaults even when the map holds them.
    static const std::vector<std::pair<const std::string*, DefaultType>> keys = {
        {&RichText::KEY_VERTICAL_SPACE, DefaultType::FLOAT},
        {&RichText::KEY_WRAP_MODE, DefaultType::INT},
        {&RichText::KEY_HORIZONTAL_ALIGNMENT, DefaultType::INT},
        {&RichText::KEY_VERTICAL_ALIGNMENT, DefaultType::INT},
        {&RichText::KEY_FONT_COLOR_STRING, DefaultType::STRING},
        {&RichText::KEY_FONT_SIZE, DefaultType::FLOAT},
        {&RichText::KEY_FONT_FACE, DefaultType::STRING},
        {&RichText::KEY_ANCHOR_FONT_COLOR_STRING, DefaultType::STRING},
        {&RichText::KEY_ANCHOR_TEXT_BOLD, DefaultType::BOOL},
        {&RichText::KEY_ANCHOR_TEXT_ITALIC, DefaultType::BOOL},
        {&RichText::KEY_ANCHOR_TEXT_LINE, DefaultType::STRING},
        {&RichText::KEY_ANCHOR_TEXT_STYLE, DefaultType::STRING},
        {&RichText::KEY_ANCHOR_TEXT_OUTLINE_COLOR, DefaultType::STRING},
        {&RichText::KEY_ANCHOR_TEXT_OUTLINE_SIZE, DefaultType::INT},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_COLOR, DefaultType::STRING},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH, DefaultType::FLOAT},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT, DefaultType::FLOAT},
        {&RichText::KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS, DefaultType::INT},
        {&RichText::KEY_ANCHOR_TEXT_GLOW_COLOR, DefaultType::STRING},
    };
    return keys;
}

// Value of one hexadecimal digit in either case; -1 for any other character, which hexField turns
// into a zero field.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A field of `digits` hexadecimal digits; 0 when any of them is not one.
uint8_t hexField(const std::string& text, size_t at, int digits)
{
    int value = 0;
    for (int i = 0; i < digits; ++i)
    {
        // Does no bounds check; color3BWithString picks offsets that fit the string length it
        // switched on.
        const int digit = hexDigit(text[at + static_cast<size_t>(i)]);
        if (digit < 0)
            return 0;
        value = value * 16 + digit;
    }
    // A single digit is widened by repeating it: 'a' is 10, and 10 * 17 = 170 = 0xaa. Two digits
    // are used as they are, so "ff" gives 255.
    return static_cast<uint8_t>(digits == 1 ? value * 17 : value);
}

} // namespace

RichText::RichText()
{
    // Seeds twelve keys so that getters reading with at or operator[] find a value. The outline,
    // shadow and glow keys stay absent until a link-style setter or setDefaults writes them.
    _defaults[KEY_VERTICAL_SPACE] = Value(0.0f);
    _defaults[KEY_WRAP_MODE] = Value(static_cast<int>(WrapMode::WRAP_PER_WORD));
    _defaults[KEY_HORIZONTAL_ALIGNMENT] = Value(static_cast<int>(HorizontalAlignment::LEFT));
    _defaults[KEY_VERTICAL_ALIGNMENT] = Value(static_cast<int>(VerticalAlignment::BOTTOM));
    // Nine characters long, so color3BWithString reads the first six digits as white and ignores
    // the last pair.
    _defaults[KEY_FONT_COLOR_STRING] = Value("#ffffffff");
    _defaults[KEY_FONT_SIZE] = Value(12.0f);
    _defaults[KEY_FONT_FACE] = Value("Verdana");
    _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value("#000000FF");
    _defaults[KEY_ANCHOR_TEXT_BOLD] = Value(false);
    _defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(false);
    _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
    _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
}

RichText::~RichText()
{
    dropLinks();
    _richElements.clear();
}

RichText* RichText::create() { return createWith(new (std::nothrow) RichText()); }

// Adds nothing beyond Widget::init; the constructor has already seeded the defaults.
bool RichText::init() { return Widget::init(); }

// Creates no renderer of its own.
void RichText::initRenderer() {}

std::string RichText::getDescription() const { return "RichText"; }

// --- element list ----------------------------------------------------------------------------------------------

void RichText::insertElement(RichElement* element, int index)
{
    // A null or bare element, or an index outside 0..size, returns early with a message. An index
    // equal to the size appends; for example, 3 in a three-element list puts the element last.
    TS_RETURN_VOID_IF(!element, "tessera: RichText: insertElement: null element at %d", index);
    RichElement::Type kind;
    // kind is not read afterwards; only the success result matters.
    TS_RETURN_VOID_IF(!element->layoutKind(&kind), "tessera: RichText: insertElement: a bare element is skipped");
    TS_RETURN_VOID_IF(index < 0 || static_cast<ssize_t>(index) > _richElements.size(),
                      "tessera: RichText: insertElement: index %d outside [0, %zd]", index, _richElements.size());
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    TS_RETURN_VOID_IF(!element, "tessera: RichText: pushBackElement: null element");
    RichElement::Type kind;
    TS_RETURN_VOID_IF(!element->layoutKind(&kind), "tessera: RichText: pushBackElement: a bare element is skipped");
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index)
{
    TS_RETURN_VOID_IF(index < 0 || static_cast<ssize_t>(index) >= _richElements.size(),
                      "tessera: RichText: removeElement: index %d outside [0, %zd)", index, _richElements.size());
    // Goes through the pointer form so the custom-node listener cleanup happens in one place.
    removeElement(_richElements.at(index));
}

void RichText::removeElement(RichElement* element)
{
    // An element this text does not hold is ignored, so its node keeps any listener it has from
    // another text.
    if (!element || !_richElements.contains(element))
        return;
    // A node taken out of the text takes no more taps for it.
    if (auto* custom = dynamic_cast<RichElementCustomNode*>(element))
        if (Node* node = custom->getCustomNode())
            ListenerComponent::removeFrom(node, this);
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

// --- layout settings ------------------------------------------------------------------------------------------

void RichText::setVerticalSpace(float space) { _defaults[KEY_VERTICAL_SPACE] = Value(space); }

void RichText::setWrapMode(WrapMode wrapMode)
{
    // Setting the current mode again returns before raising _formatTextDirty, so repeating a value
    // costs no reformat.
    if (static_cast<int>(wrapMode) == _defaults[KEY_WRAP_MODE].asInt())
        return;
    _defaults[KEY_WRAP_MODE] = Value(static_cast<int>(wrapMode));
    _formatTextDirty = true;
}

// Uses at rather than operator[] because the method is const. The constructor seeds the key, and
// setDefaults only overwrites it.
RichText::WrapMode RichText::getWrapMode() const { return static_cast<WrapMode>(_defaults.at(KEY_WRAP_MODE).asInt()); }

void RichText::setHorizontalAlignment(HorizontalAlignment a)
{
    if (static_cast<int>(a) == _defaults[KEY_HORIZONTAL_ALIGNMENT].asInt())
        return;
    _defaults[KEY_HORIZONTAL_ALIGNMENT] = Value(static_cast<int>(a));
    _formatTextDirty = true;
}

RichText::HorizontalAlignment RichText::getHorizontalAlignment() const
{
    return static_cast<HorizontalAlignment>(_defaults.at(KEY_HORIZONTAL_ALIGNMENT).asInt());
}

void RichText::setVerticalAlignment(VerticalAlignment a)
{
    if (static_cast<int>(a) == _defaults[KEY_VERTICAL_ALIGNMENT].asInt())
        return;
    _defaults[KEY_VERTICAL_ALIGNMENT] = Value(static_cast<int>(a));
    _formatTextDirty = true;
}

RichText::VerticalAlignment RichText::getVerticalAlignment() const
{
    return static_cast<VerticalAlignment>(_defaults.at(KEY_VERTICAL_ALIGNMENT).asInt());
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    // Compared before handing the value to Widget; passing the current setting leaves the flag
    // alone.
    if (_ignoreSize != ignore)
        _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

// --- text style -----------------------------------------------------------------------------------------------

void RichText::setFontColor(const std::string& color) { _defaults[KEY_FONT_COLOR_STRING] = Value(color); }

// Non-const because operator[] may insert; the key is seeded, so here it only reads.
std::string RichText::getFontColor() { return _defaults[KEY_FONT_COLOR_STRING].asString(); }

// Alpha in the stored string is dropped; for example, "#ff000080" yields 255, 0, 0.
Color3B RichText::getFontColor3B() { return color3BWithString(getFontColor()); }

void RichText::setFontSize(float size) { _defaults[KEY_FONT_SIZE] = Value(size); }

float RichText::getFontSize() { return _defaults[KEY_FONT_SIZE].asFloat(); }

void RichText::setFontFace(const std::string& face) { _defaults[KEY_FONT_FACE] = Value(face); }

std::string RichText::getFontFace() { return _defaults[KEY_FONT_FACE].asString(); }

// --- link style -----------------------------------------------------------------------------------------------

void RichText::setAnchorFontColor(const std::string& color) { _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value(color); }

std::string RichText::getAnchorFontColor() { return _defaults[KEY_ANCHOR_FONT_COLOR_STRING].asString(); }

Color3B RichText::getAnchorFontColor3B() { return color3BWithString(getAnchorFontColor()); }

void RichText::setAnchorTextBold(bool enable) { _defaults[KEY_ANCHOR_TEXT_BOLD] = Value(enable); }

bool RichText::isAnchorTextBoldEnabled() { return _defaults[KEY_ANCHOR_TEXT_BOLD].asBool(); }

void RichText::setAnchorTextItalic(bool enable) { _defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(enable); }

bool RichText::isAnchorTextItalicEnabled() { return _defaults[KEY_ANCHOR_TEXT_ITALIC].asBool(); }

// Strike-through and underline share KEY_ANCHOR_TEXT_LINE. Enabling one replaces the other, and
// disabling clears only the line style currently set: after setAnchorTextUnderline(true),
// setAnchorTextDel(false) leaves the underline on.
void RichText::setAnchorTextDel(bool enable)
{
    if (enable)
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_DEL);
    else if (_defaults[KEY_ANCHOR_TEXT_LINE].asString() == VALUE_TEXT_LINE_DEL)
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
}

bool RichText::isAnchorTextDelEnabled() { return _defaults[KEY_ANCHOR_TEXT_LINE].asString() == VALUE_TEXT_LINE_DEL; }

void RichText::setAnchorTextUnderline(bool enable)
{
    if (enable)
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_UNDER);
    else if (_defaults[KEY_ANCHOR_TEXT_LINE].asString() == VALUE_TEXT_LINE_UNDER)
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
}

bool RichText::isAnchorTextUnderlineEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_LINE].asString() == VALUE_TEXT_LINE_UNDER;
}

void RichText::setAnchorTextOutline(bool enable, const Color4B& outlineColor, int outlineSize)
{
    // Outline, shadow and glow share KEY_ANCHOR_TEXT_STYLE in the same way, so only one link style
    // is active at a time.
    if (enable)
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_OUTLINE);
    else if (_defaults[KEY_ANCHOR_TEXT_STYLE].asString() == VALUE_TEXT_STYLE_OUTLINE)
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
    // Colour and size are stored even when disabling, replacing earlier values. The colour goes in
    // as nine characters, so the 3B getter drops its alpha.
    _defaults[KEY_ANCHOR_TEXT_OUTLINE_COLOR] = Value(stringWithColor4B(outlineColor));
    _defaults[KEY_ANCHOR_TEXT_OUTLINE_SIZE] = Value(outlineSize);
}

bool RichText::isAnchorTextOutlineEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_STYLE].asString() == VALUE_TEXT_STYLE_OUTLINE;
}

Color3B RichText::getAnchorTextOutlineColor3B()
{
    auto it = _defaults.find(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
    // This key is absent until setAnchorTextOutline or setDefaults writes it, hence find with a
    // fallback.
    return it == _defaults.end() ? Color3B() : color3BWithString(it->second.asString());
}

int RichText::getAnchorTextOutlineSize()
{
    auto it = _defaults.find(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
    // Returns -1 when the key was never stored, matching RichElementText's default outline size.
    return it == _defaults.end() ? -1 : it->second.asInt();
}

void RichText::setAnchorTextShadow(bool enable, const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    if (enable)
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_SHADOW);
    else if (_defaults[KEY_ANCHOR_TEXT_STYLE].asString() == VALUE_TEXT_STYLE_SHADOW)
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_COLOR] = Value(stringWithColor4B(shadowColor));
    _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH] = Value(offset.width);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT] = Value(offset.height);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS] = Value(blurRadius);
}

bool RichText::isAnchorTextShadowEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_STYLE].asString() == VALUE_TEXT_STYLE_SHADOW;
}

Color3B RichText::getAnchorTextShadowColor3B()
{
    auto it = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_COLOR);
    return it == _defaults.end() ? Color3B() : color3BWithString(it->second.asString());
}

Size RichText::getAnchorTextShadowOffset()
{
    auto width = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
    auto height = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
    // Falls back per dimension to 2 and -2, the same offset RichElementText defaults to.
    return Size(width == _defaults.end() ? 2.0f : width->second.asFloat(),
                height == _defaults.end() ? -2.0f : height->second.asFloat());
}

int RichText::getAnchorTextShadowBlurRadius()
{
    auto it = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
    return it == _defaults.end() ? 0 : it->second.asInt();
}

void RichText::setAnchorTextGlow(bool enable, const Color4B& glowColor)
{
    if (enable)
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_GLOW);
    else if (_defaults[KEY_ANCHOR_TEXT_STYLE].asString() == VALUE_TEXT_STYLE_GLOW)
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
    // Stored even when disabling, like the outline and shadow settings.
    _defaults[KEY_ANCHOR_TEXT_GLOW_COLOR] = Value(stringWithColor4B(glowColor));
}

bool RichText::isAnchorTextGlowEnabled()
{
    return _defaults[KEY_ANCHOR_TEXT_STYLE].asString() == VALUE_TEXT_STYLE_GLOW;
}

Color3B RichText::getAnchorTextGlowColor3B()
{
    auto it = _defaults.find(KEY_ANCHOR_TEXT_GLOW_COLOR);
    return it == _defaults.end() ? Color3B() : color3BWithString(it->second.asString());
}

// --- defaults as a whole --------------------------------------------------------------------------------------

void RichText::setDefaults(const ValueMap& defaults)
{
    // Walks the known keys rather than the argument. Unlisted keys are skipped, and a key missing
    // from the argument keeps its current value.
    for (const auto& key : defaultKeys())
    {
        auto it = defaults.find(*key.first);
        if (it == defaults.end())
            continue;
        // Converts to the listed type so later asInt or asFloat reads see the kind the setters
        // store. _formatTextDirty is not raised, even for wrap mode or alignment.
        switch (key.second)
        {
        case DefaultType::FLOAT:
            _defaults[*key.first] = Value(it->second.asFloat());
            break;
        case DefaultType::INT:
            _defaults[*key.first] = Value(it->second.asInt());
            break;
        case DefaultType::STRING:
            _defaults[*key.first] = Value(it->second.asString());
            break;
        case DefaultType::BOOL:
            _defaults[*key.first] = Value(it->second.asBool());
            break;
        }
    }
}

ValueMap RichText::getDefaults() const { return ValueMap(); }

// --- colour strings -------------------------------------------------------------------------------------------

Color3B RichText::color3BWithString(const std::string& color)
{
    // Dispatches on length only, without checking the leading '#': 4 is "#rgb", 7 is "#rrggbb",
    // and 9 is "#rrggbbaa" with alpha ignored. Any other length gives white. For example, "#0f8"
    // gives 0, 0xf * 17 = 255 and 8 * 17 = 136.
    switch (color.size())
    {
    case 4:
        return Color3B(hexField(color, 1, 1), hexField(color, 2, 1), hexField(color, 3, 1));
    case 7:
    case 9:
        return Color3B(hexField(color, 1, 2), hexField(color, 3, 2), hexField(color, 5, 2));
    default:
        return Color3B::WHITE;
    }
}

std::string RichText::stringWithColor3B(const Color3B& color)
{
    // Eight bytes hold '#', six digits and the terminator. Each channel is at most 0xff, so
    // nothing is truncated.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string RichText::stringWithColor4B(const Color4B& color)
{
    // Ten bytes hold '#', eight digits and the terminator.
    char text[10];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
    return text;
}

// --- links ----------------------------------------------------------------------------------------------------

void RichText::openUrl(const std::string& url)
{
    // A handler, when set, replaces the platform call entirely.
    if (_handleOpenUrl)
    {
        // The handler may drop the last reference to this text.
        Hold hold(this);
        _handleOpenUrl(url);
        return;
    }
    // Without a handler the URL goes to the application; nothing happens when no application
    // instance exists.
    if (Application* application = Application::getInstance())
        application->openURL(url);
}

} // namespace ui
} // namespace tessera
