// RichText's element list, defaults, colour strings and mark-up: what the
// mark-up turns into, and that any mark-up, however broken, is read safely.
#include "TextTestSupport.h"

#include "ui/RichText.h"

namespace ui_test {
namespace {

using ui::RichElement;
using ui::RichElementCustomNode;
using ui::RichElementImage;
using ui::RichElementNewLine;
using ui::RichElementText;
using ui::RichText;

// Short names for the text element's style bits; the expected elements combine them with |, as in
// kUnderline | kStrike for struck text inside <u>.
constexpr uint32_t kItalics = RichElementText::ITALICS_FLAG;
constexpr uint32_t kBold = RichElementText::BOLD_FLAG;
constexpr uint32_t kUnderline = RichElementText::UNDERLINE_FLAG;
constexpr uint32_t kStrike = RichElementText::STRIKETHROUGH_FLAG;
constexpr uint32_t kLink = RichElementText::URL_FLAG;
constexpr uint32_t kOutline = RichElementText::OUTLINE_FLAG;
constexpr uint32_t kShadow = RichElementText::SHADOW_FLAG;
constexpr uint32_t kGlow = RichElementText::GLOW_FLAG;

// A RichText that shows its dirty flag and can clear it without a pass.
class ProbeRichText : public RichText
{
public:
    // The probe is made with nothrow new and handed to createWith, so a failed allocation reaches
    // createWith as a null pointer instead of throwing.
    static ProbeRichText* create() { return createWith(new (std::nothrow) ProbeRichText()); }
    // Writes the protected flag directly, so a case can start from a clean flag without a
    // formatText pass and then see whether one setter alone sets it.
    void clearDirty() { _formatTextDirty = false; }
};

// One element as the tests compare it.
struct Seen
{
    // One of four labels, set by seen() from the element type; equality and printing compare it as
    // a plain string.
    std::string kind; // "text", "image", "node", "br"
    // For text elements the text itself, for images the file path; empty for nodes and line
    // breaks.
    std::string text; // text; image path
    uint32_t flags = 0;
    std::string url;
    // Colour, size and face start at the values a fresh RichText reports (white, 12, Verdana), so
    // a plain text expectation needs no arguments.
    Color3B color = Color3B::WHITE;
    float size = 12;
    std::string face = "Verdana";
};

// Lets gtest print both sides of a failed EXPECT_EQ on Seen values, with colour channels widened
// to int so they show as numbers rather than characters.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << s.kind << " '" << s.text << "' flags " << s.flags << " url '" << s.url << "' colour "
               << int(s.color.r) << "," << int(s.color.g) << "," << int(s.color.b) << " size " << s.size << " face "
               << s.face;
}

// Size and face count only for text, since seen() reads them only from text elements; for the
// other kinds only kind, text, flags, url and colour have to match.
bool operator==(const Seen& a, const Seen& b)
{
    return a.kind == b.kind && a.text == b.text && a.flags == b.flags && a.url == b.url && a.color == b.color &&
           (a.kind != "text" || (a.size == b.size && a.face == b.face));
}

// Walks getElements() in list order and turns each element into a Seen; colour and url are read
// for every kind, the text-only fields only after the type says TEXT.
std::vector<Seen> seen(const RichText* rich)
{
    std::vector<Seen> out;
    for (RichElement* element : rich->getElements())
    {
        Seen s;
        // Converting to Color3B drops the alpha, so expectations state only RGB.
        s.color = Color3B(element->getColor());
        s.url = element->getUrl();
        switch (element->getType())
        {
        case RichElement::Type::TEXT:
        {
            // The cast is sound only because getType() returned TEXT; the IMAGE case relies on the
            // same pairing.
            auto* text = static_cast<RichElementText*>(element);
            s.kind = "text";
            s.text = text->getText();
            s.flags = text->getFlags();
            s.size = text->getFontSize();
            s.face = text->getFontName();
            break;
        }
        case RichElement::Type::IMAGE:
            s.kind = "image";
            s.text = static_cast<RichElementImage*>(element)->getFilePath();
            break;
        // A custom node has nothing comparable beyond colour and url, so only its kind is
        // recorded.
        case RichElement::Type::CUSTOM:
            s.kind = "node";
            break;
        case RichElement::Type::NEWLINE:
            s.kind = "br";
            break;
        }
        out.push_back(s);
    }
    return out;
}

// With every default taken, text("A") is unstyled white 12-point Verdana text with no link, which
// is what mark-up outside any tag produces.
Seen text(const std::string& t, uint32_t flags = 0, Color3B color = Color3B::WHITE, float size = 12,
          const std::string& url = "", const std::string& face = "Verdana")
{
    Seen s;
    s.kind = "text";
    s.text = t;
    s.flags = flags;
    s.color = color;
    s.size = size;
    s.url = url;
    s.face = face;
    return s;
}

// Size and face stay at the Seen defaults; operator== skips them for images anyway.
Seen image(const std::string& path, const std::string& url = "", Color3B color = Color3B::WHITE)
{
    Seen s;
    s.kind = "image";
    s.text = path;
    s.url = url;
    s.color = color;
    return s;
}

// A parsed <br/> must report white and no url to equal this.
Seen br()
{
    Seen s;
    s.kind = "br";
    return s;
}

using RichTextTest = UITest;

TEST_F(RichTextTest, AFreshRichTextHasTheDocumentedDefaults)
{
    RichText* rich = RichText::create();
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->getDescription(), "RichText");
    EXPECT_EQ(rich->getWrapMode(), RichText::WrapMode::WRAP_PER_WORD);
    EXPECT_EQ(rich->getHorizontalAlignment(), RichText::HorizontalAlignment::LEFT);
    EXPECT_EQ(rich->getVerticalAlignment(), RichText::VerticalAlignment::BOTTOM);
    EXPECT_EQ(rich->getFontSize(), 12.0f);
    EXPECT_EQ(rich->getFontFace(), "Verdana");
    // Both colour strings are compared exactly: the font colour comes back as eight lowercase
    // digits, the anchor colour as eight with uppercase letters.
    EXPECT_EQ(rich->getFontColor(), "#ffffffff");
    EXPECT_EQ(rich->getFontColor3B(), Color3B::WHITE);
    EXPECT_EQ(rich->getAnchorFontColor(), "#000000FF");
    EXPECT_EQ(rich->getAnchorFontColor3B(), Color3B::BLACK);
    EXPECT_FALSE(rich->isAnchorTextBoldEnabled());
    EXPECT_FALSE(rich->isAnchorTextUnderlineEnabled());
    EXPECT_FALSE(rich->isAnchorTextOutlineEnabled());
    // The shadow offset and outline size hold values although no link effect is enabled; -1 is the
    // outline size reported while none was set.
    EXPECT_EQ(rich->getAnchorTextShadowOffset(), Size(2, -2));
    EXPECT_EQ(rich->getAnchorTextOutlineSize(), -1);
    EXPECT_EQ(rich->getAnchorTextShadowBlurRadius(), 0);
    EXPECT_EQ(rich->getAnchorTextGlowColor3B(), Color3B::BLACK);
    EXPECT_TRUE(rich->isIgnoreContentAdaptWithSize());
    // A fresh object reports its settings through the getters but holds no defaults map yet.
    EXPECT_TRUE(rich->getDefaults().empty());
    // The key and value constants are strings equal to their own names.
    EXPECT_EQ(RichText::KEY_FONT_SIZE, "KEY_FONT_SIZE");
    EXPECT_EQ(RichText::VALUE_TEXT_STYLE_GLOW, "VALUE_TEXT_STYLE_GLOW");
}

TEST_F(RichTextTest, ColourStringsReadByLength)
{
    RichText* rich = RichText::create();
    // Each colour string with the Color3B that color3BWithString should give. The length picks the
    // reading: 4 characters take one hex digit per channel, doubled, so "#f0a" gives ff, 00, aa =
    // 255, 0, 170; 7 take two digits each; 9 take two each and drop the last pair as alpha; other
    // lengths give white. The first character is skipped unchecked, and a pair that is not hex
    // reads as 0, so "#g0a" gives 0, 0, 170 and "#+1-203" gives 0, 0, 3.
    const struct
    {
        const char* text;
        Color3B colour;
    } cases[] = {
        {"#f0a", Color3B(255, 0, 170)},
        {"#102030", Color3B(16, 32, 48)},
        {"#10203040", Color3B(16, 32, 48)},
        {"#ABCDEF", Color3B(171, 205, 239)},
        {"x102003", Color3B(16, 32, 3)},
        {"#f0", Color3B::WHITE},
        {"", Color3B::WHITE},
        {"#1020304", Color3B::WHITE},
        {"#zz2030", Color3B(0, 32, 48)},
        {"#g0a", Color3B(0, 0, 170)},
        {"#+1-203", Color3B(0, 0, 3)},
    };
    // The failure message quotes the string so the empty case is still visible.
    for (const auto& c : cases)
        EXPECT_EQ(rich->color3BWithString(c.text), c.colour) << '"' << c.text << '"';
    // Writing goes the other way with lowercase digits: 16, 171, 0 become 10, ab, 00, plus ff for
    // the alpha in the four-channel form.
    EXPECT_EQ(rich->stringWithColor3B(Color3B(16, 171, 0)), "#10ab00");
    EXPECT_EQ(rich->stringWithColor4B(Color4B(16, 171, 0, 255)), "#10ab00ff");
}

TEST_F(RichTextTest, LinkEffectsReplaceEachOtherAndKeepTheirParameters)
{
    // Outline, shadow and glow on links exclude one another: enabling one disables the others,
    // while each keeps the parameters last given to it.
    RichText* rich = RichText::create();
    rich->setAnchorTextOutline(true, Color4B(1, 2, 3, 4), 2);
    EXPECT_TRUE(rich->isAnchorTextOutlineEnabled());
    rich->setAnchorTextShadow(true, Color4B(9, 8, 7, 255), Size(3, -5), 4);
    EXPECT_FALSE(rich->isAnchorTextOutlineEnabled());
    EXPECT_TRUE(rich->isAnchorTextShadowEnabled());
    // The outline's colour and size are still readable after the shadow replaced it.
    EXPECT_EQ(rich->getAnchorTextOutlineColor3B(), Color3B(1, 2, 3));
    EXPECT_EQ(rich->getAnchorTextOutlineSize(), 2);
    EXPECT_EQ(rich->getAnchorTextShadowColor3B(), Color3B(9, 8, 7));
    EXPECT_EQ(rich->getAnchorTextShadowOffset(), Size(3, -5));
    EXPECT_EQ(rich->getAnchorTextShadowBlurRadius(), 4);
    rich->setAnchorTextOutline(false);
    EXPECT_TRUE(rich->isAnchorTextShadowEnabled()) << "disabling another effect keeps the shadow";
    rich->setAnchorTextGlow(true, Color4B(5, 6, 7, 255));
    EXPECT_TRUE(rich->isAnchorTextGlowEnabled());
    EXPECT_FALSE(rich->isAnchorTextShadowEnabled());
    rich->setAnchorTextGlow(false, Color4B(10, 11, 12, 255));
    EXPECT_FALSE(rich->isAnchorTextGlowEnabled());
    EXPECT_EQ(rich->getAnchorTextGlowColor3B(), Color3B(10, 11, 12)) << "written when disabling too";

    // Underline and strike-through (Del) exclude one another the same way: enabling one clears the
    // other, while disabling one leaves the other as it is.
    rich->setAnchorTextUnderline(true);
    rich->setAnchorTextDel(false);
    EXPECT_TRUE(rich->isAnchorTextUnderlineEnabled());
    rich->setAnchorTextDel(true);
    EXPECT_TRUE(rich->isAnchorTextDelEnabled());
    EXPECT_FALSE(rich->isAnchorTextUnderlineEnabled());
    rich->setAnchorTextUnderline(false);
    EXPECT_TRUE(rich->isAnchorTextDelEnabled());
}

TEST_F(RichTextTest, OnlyChangedLayoutSettingsAndElementChangesMarkTheTextDirty)
{
    // Rows run in order on one object, so each "again" row depends on the row before it: a setter
    // given the value already in place leaves the flag clean.
    ProbeRichText* rich = ProbeRichText::create();
    const struct
    {
        const char* what;
        std::function<void()> change;
        // Whether isFormatTextDirty() must be true right after the change; vertical space, font
        // size, content size and defaults leave it false here.
        bool dirty;
    } cases[] = {
        {"wrap mode 1", [&] { rich->setWrapMode(RichText::WrapMode::WRAP_PER_CHAR); }, true},
        {"wrap mode 1 again", [&] { rich->setWrapMode(RichText::WrapMode::WRAP_PER_CHAR); }, false},
        {"vertical space", [&] { rich->setVerticalSpace(7); }, false},
        {"right alignment", [&] { rich->setHorizontalAlignment(RichText::HorizontalAlignment::RIGHT); }, true},
        {"bottom alignment again", [&] { rich->setVerticalAlignment(RichText::VerticalAlignment::BOTTOM); }, false},
        {"top alignment", [&] { rich->setVerticalAlignment(RichText::VerticalAlignment::TOP); }, true},
        {"font size", [&] { rich->setFontSize(30); }, false},
        {"size", [&] { rich->setContentSize(Size(50, 50)); }, false},
        {"ignore size off", [&] { rich->ignoreContentAdaptWithSize(false); }, true},
        {"ignore size off again", [&] { rich->ignoreContentAdaptWithSize(false); }, false},
        {"defaults",
         [&] {
             // setDefaults leaves the flag clean even with a wrap-mode key, unlike setWrapMode.
             rich->setDefaults({{RichText::KEY_WRAP_MODE, Value(0)}});
         },
         false},
        {"push", [&] { rich->pushBackElement(RichElementNewLine::create(0)); }, true},
        {"insert", [&] { rich->insertElement(RichElementNewLine::create(1), 0); }, true},
        {"remove", [&] { rich->removeElement(0); }, true},
    };
    for (const auto& c : cases)
    {
        // Clearing before each row means each expectation sees only that row's change.
        rich->clearDirty();
        c.change();
        EXPECT_EQ(rich->isFormatTextDirty(), c.dirty) << c.what;
    }
    // The alignment set by the "top alignment" row stuck, although later rows did not touch it.
    EXPECT_EQ(rich->getVerticalAlignment(), RichText::VerticalAlignment::TOP);
}

TEST_F(RichTextTest, TheElementListRefusesNullsAndIndexesOutsideIt)
{
    ProbeRichText* rich = ProbeRichText::create();
    // Two elements in the list; every refused call below must leave exactly these two.
    RichElementNewLine* a = RichElementNewLine::create(1);
    RichElementNewLine* b = RichElementNewLine::create(2);
    rich->pushBackElement(a);
    // An insert index equal to the size appends, so b goes after a; valid insert indexes run from
    // 0 to the size inclusive, remove indexes from 0 to the size exclusive, as the log texts below
    // spell out.
    rich->insertElement(b, 1);
    rich->clearDirty();
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* log;
    } cases[] = {
        {"push null", [&] { rich->pushBackElement(nullptr); }, "pushBackElement: null element"},
        {"insert null", [&] { rich->insertElement(nullptr, 0); }, "insertElement: null element"},
        {"insert past the end", [&] { rich->insertElement(a, 3); }, "insertElement: index 3 outside [0, 2]"},
        {"insert before the start", [&] { rich->insertElement(a, -1); }, "insertElement: index -1 outside [0, 2]"},
        {"remove past the end", [&] { rich->removeElement(2); }, "removeElement: index 2 outside [0, 2)"},
        {"remove before the start", [&] { rich->removeElement(-1); }, "removeElement: index -1 outside [0, 2)"},
    };
    for (const auto& c : cases)
    {
        // The text logged while the call runs must hold the refusal message naming the call, and
        // the list size and dirty flag must be unchanged.
        const std::string log = captureLog(c.call);
        EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(rich->getElements().size(), 2) << c.what;
        EXPECT_FALSE(rich->isFormatTextDirty()) << c.what;
    }
    // Removing by pointer takes b out and leaves a at index 0.
    rich->removeElement(b);
    ASSERT_EQ(rich->getElements().size(), 1);
    EXPECT_EQ(rich->getElements().at(0), a);
    EXPECT_EQ(a->getReferenceCount(), 2u) << "held by the pool and the list";
}

TEST_F(RichTextTest, DefaultsTakeTheirKeysConvertedToTheirTypes)
{
    RichText* rich = RichText::create();
    // Values arrive in other types than the settings: the string "20" becomes font size 20.0, "1"
    // becomes WRAP_PER_CHAR, "true" enables bold, and the float 3.7 becomes outline size 3, cut
    // rather than rounded. The unknown key is ignored without failing.
    rich->setDefaults({{RichText::KEY_FONT_SIZE, Value("20")},
                       {RichText::KEY_WRAP_MODE, Value("1")},
                       {RichText::KEY_ANCHOR_TEXT_BOLD, Value("true")},
                       {RichText::KEY_ANCHOR_TEXT_OUTLINE_SIZE, Value(3.7f)},
                       {"KEY_NOT_A_DEFAULT", Value(5)}});
    EXPECT_EQ(rich->getFontSize(), 20.0f);
    EXPECT_EQ(rich->getWrapMode(), RichText::WrapMode::WRAP_PER_CHAR);
    EXPECT_TRUE(rich->isAnchorTextBoldEnabled());
    EXPECT_EQ(rich->getAnchorTextOutlineSize(), 3);
    EXPECT_EQ(rich->getFontFace(), "Verdana") << "missing keys keep their values";
}

TEST_F(RichTextTest, ElementsKeepWhatTheyWereMadeWith)
{
    Node* node = Node::create();
    // Taken after Node::create, so it includes the share the autorelease pool will later drop.
    const unsigned before = node->getReferenceCount();
    {
        RichElementCustomNode* custom = RichElementCustomNode::create(3, Color4B::RED, 9, node, "u", Vec2(1, 0));
        // Retained so the element outlives clearPool; the release at the end of the block matches
        // it.
        custom->retain();
        clearPool();
        EXPECT_EQ(custom->getType(), RichElement::Type::CUSTOM);
        EXPECT_TRUE(custom->equalType(RichElement::Type::CUSTOM));
        EXPECT_EQ(custom->getTag(), 3);
        EXPECT_EQ(custom->getOpacity(), 9);
        EXPECT_EQ(custom->getAnchorPoint(), Vec2(1, 0));
        EXPECT_EQ(node->getReferenceCount(), before); // the pool's share went, the element's came
        custom->release();
    }
    // Width and height are -1 when the element is made without them.
    RichElementImage* img = RichElementImage::create(0, Color4B::WHITE, 255, "a.png");
    EXPECT_EQ(img->getWidth(), -1);
    EXPECT_EQ(img->getHeight(), -1);
    RichElementText* t = RichElementText::create(1, Color4B::WHITE, 255, "x", "f", 9, kBold);
    EXPECT_EQ(t->getFlags(), kBold);
    EXPECT_EQ(RichElementNewLine::create(4)->getType(), RichElement::Type::NEWLINE);
}

// --- mark-up ---------------------------------------------------------------------------------------------------

struct MarkupCase
{
    const char* what;
    std::string xml;
    // The elements seen() must return, in order.
    std::vector<Seen> elements;
};

TEST_F(RichTextTest, MarkupBecomesStyledElements)
{
    const Color3B black = Color3B::BLACK;
    // Sizes scale from the enclosing font: <small> multiplies by 0.8, so 20 gives 16, and <big> by
    // 1.25, so 10 gives 12.5. A link is black, the anchor default, with kLink and its url; <a>
    // without href is plain white text, and an empty href keeps the black but drops flag and url.
    // An image without src is skipped, unknown tags pass their text through, and a closing tag
    // that matches nothing still ends the innermost style.
    const MarkupCase cases[] = {
        {"bold", "A<b>B</b>", {text("A"), text("B", kBold)}},
        {"small",
         "<font size='20'>a<small>b</small></font>",
         {text("a", 0, Color3B::WHITE, 20), text("b", 0, Color3B::WHITE, 16)}},
        {"big", "<font size='10'><big>c</big></font>", {text("c", 0, Color3B::WHITE, 12.5f)}},
        {"font attributes",
         "<font face='Mono' color='#102030'>d</font>",
         {text("d", 0, Color3B(16, 32, 48), 12, "", "Mono")}},
        {"link", "<a href='http://x/'>go</a>", {text("go", kLink, black, 12, "http://x/")}},
        {"link without href", "<a>go</a>", {text("go")}},
        {"link with empty href", "<a href=''>go</a>", {text("go", 0, black)}},
        {"image in a link", "<a href='u'><img src='p.png'/></a>", {image("p.png", "u", black)}},
        {"image without src", "<img width='3'/>x", {text("x")}},
        {"del in u", "<u>a<del>b</del></u>", {text("a", kUnderline), text("b", kUnderline | kStrike)}},
        {"italic", "<i>i</i>", {text("i", kItalics)}},
        {"font without attributes", "<b><font>x</font>y</b>z", {text("x", kBold), text("y", kBold), text("z")}},
        {"br", "a<br/>b", {text("a"), br(), text("b")}},
        {"nested effects", "<glow color='#fff'><outline size='2'>o</outline></glow>", {text("o", kGlow | kOutline)}},
        {"shadow", "<shadow>s</shadow>", {text("s", kShadow)}},
        {"unknown tag", "<blink>a</blink><b>b</b>", {text("a"), text("b", kBold)}},
        {"mismatched close", "<b>a</i>b", {text("a", kBold), text("b")}},
        {"entities", "&lt;&amp;&gt;", {text("<&>")}},
    };
    for (const MarkupCase& c : cases)
    {
        // A fresh object per case, so no element or setting carries from one row to the next.
        RichText* rich = RichText::createWithXML(c.xml);
        ASSERT_NE(rich, nullptr) << c.what;
        const std::vector<Seen> got = seen(rich);
        // ASSERT rather than EXPECT: with a wrong count the loop below would index past the end of
        // the expected vector.
        ASSERT_EQ(got.size(), c.elements.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.elements[i]) << c.what << " #" << i;
    }
}

TEST_F(RichTextTest, MarkupDetailsOfImagesShadowsAndLinks)
{
    // Six elements in order: three images, two shadowed texts and one outlined text, read back by
    // index below.
    RichText* rich = RichText::createWithXML("<img src='a.png' width='30'/><img src='b.png' width='-4' height='-1'/>"
                                             "<img src='c.png' type='1' height='0'/>"
                                             "<shadow color='#ff0000' offsetWidth='3'>s</shadow>"
                                             "<shadow offsetWidth='3' offsetHeight='4' blurRadius='2'>t</shadow>"
                                             "<outline color='#00ff00' size='3'>o</outline>");
    ASSERT_NE(rich, nullptr);
    const auto& elements = rich->getElements();
    ASSERT_EQ(elements.size(), 6);
    auto* a = static_cast<RichElementImage*>(elements.at(0));
    // Only the given attribute is set: width 30, height left at -1.
    EXPECT_EQ(a->getWidth(), 30);
    EXPECT_EQ(a->getHeight(), -1);
    auto* b = static_cast<RichElementImage*>(elements.at(1));
    // Negative sizes read as not given, so both stay -1, while an explicit height 0 is kept.
    EXPECT_EQ(b->getWidth(), -1);
    EXPECT_EQ(b->getHeight(), -1);
    auto* c = static_cast<RichElementImage*>(elements.at(2));
    EXPECT_EQ(c->getHeight(), 0);
    // type='1' gives the PLIST texture type instead of a local file.
    EXPECT_EQ(c->getTextureType(), Widget::TextureResType::PLIST);
    auto* s = static_cast<RichElementText*>(elements.at(3));
    EXPECT_EQ(s->getShadowOffset(), Size(0, 0)) << "an offset needs both attributes";
    EXPECT_EQ(Color3B(s->getShadowColor()), Color3B(255, 0, 0));
    auto* t = static_cast<RichElementText*>(elements.at(4));
    EXPECT_EQ(t->getShadowOffset(), Size(3, 4));
    EXPECT_EQ(t->getShadowBlurRadius(), 2);
    // A shadowed text reports outline size -1, the value for no outline.
    EXPECT_EQ(t->getOutlineSize(), -1);
    auto* o = static_cast<RichElementText*>(elements.at(5));
    EXPECT_EQ(o->getOutlineSize(), 3);
    EXPECT_EQ(Color3B(o->getOutlineColor()), Color3B(0, 255, 0));
    // An outlined text keeps the glow colour at white although no glow was given.
    EXPECT_EQ(Color3B(o->getGlowColor()), Color3B::WHITE);
}

TEST_F(RichTextTest, LinkStylesComeFromTheDefaults)
{
    // The defaults map carries link styles into the parse: underline through the text-line key,
    // colour through its string, bold through a bool.
    ValueMap defaults = {{RichText::KEY_ANCHOR_TEXT_LINE, Value(RichText::VALUE_TEXT_LINE_UNDER)},
                         {RichText::KEY_ANCHOR_FONT_COLOR_STRING, Value("#0000ff")},
                         {RichText::KEY_ANCHOR_TEXT_BOLD, Value(true)}};
    RichText* rich = RichText::createWithXML("<a href='u'>x</a>", defaults);
    ASSERT_NE(rich, nullptr);
    // The flags add up: kLink from the href, kUnderline and kBold from the defaults, and the
    // colour is the default's blue rather than the anchor black.
    EXPECT_EQ(seen(rich)[0], text("x", kLink | kUnderline | kBold, Color3B(0, 0, 255), 12, "u"));

    // Here the link styles come from setters called before initWithXML, and the glow colour given
    // to the setter reaches the element.
    RichText* existing = RichText::create();
    existing->setAnchorTextUnderline(true);
    existing->setAnchorTextGlow(true, Color4B(1, 2, 3, 255));
    ASSERT_TRUE(existing->initWithXML("<a href='v'>y</a>"));
    auto* element = static_cast<RichElementText*>(existing->getElements().at(0));
    EXPECT_EQ(element->getFlags(), kLink | kUnderline | kGlow);
    EXPECT_EQ(Color3B(element->getGlowColor()), Color3B(1, 2, 3));
}

TEST_F(RichTextTest, DefaultsWithQuotesAndMarkupCharactersRoundTrip)
{
    // Both quote kinds, angle brackets and an ampersand, so the face must pass through the parse
    // unchanged whatever characters it holds.
    const std::string face = "My \"quoted\" <face> & 'co'";
    const std::string colour = "#1\"2<&";
    ValueMap defaults = {{RichText::KEY_FONT_FACE, Value(face)},
                         {RichText::KEY_FONT_COLOR_STRING, Value(colour)},
                         {RichText::KEY_FONT_SIZE, Value(12.5f)}};
    RichText* rich = RichText::createWithXML("x", defaults);
    ASSERT_NE(rich, nullptr);
    const auto elements = seen(rich);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].face, face);
    EXPECT_EQ(elements[0].size, 12.5f);
    // The expected colour goes through the same color3BWithString, so the check does not depend on
    // what this string reads as.
    EXPECT_EQ(elements[0].color, rich->color3BWithString(colour));
}

TEST_F(RichTextTest, BrokenMarkupIsRefusedWithTheParserLine)
{
    // Each string breaks the XML differently: unclosed or half-written tags, an extra close, a
    // numeric character reference, an unquoted attribute. Every one must make createWithXML return
    // null and log the parser's error line.
    const char* broken[] = {"<b>unclosed", "<b", "a</b></b>", "<img src='x.png'", "&#99999999;", "<a href=x>y</a>"};
    for (const char* xml : broken)
    {
        RichText* rich = nullptr;
        const std::string log = captureLog([&] { rich = RichText::createWithXML(xml); });
        EXPECT_EQ(rich, nullptr) << xml;
        EXPECT_NE(log.find("tessera: SAXParser: Error parsing xml: "), std::string::npos) << xml << ": " << log;
    }
    RichText* partial = RichText::create();
    // initWithXML on an existing object reports false yet keeps the plain "a" and the bold "b"
    // made before the error.
    captureLog([&] { EXPECT_FALSE(partial->initWithXML("a<b>b")); });
    EXPECT_EQ(seen(partial).size(), 2u) << "what came before the error stays";
}

TEST_F(RichTextTest, DeepNestingIsReadWithoutRecursion)
{
    std::string xml;
    // Even steps open <big>, odd ones <b>: 10000 levels in all, 5000 of each, and the same count
    // of closing tags brings "flat" back to plain text.
    for (int i = 0; i < 10000; ++i)
        xml += i % 2 ? "<b>" : "<big>";
    xml += "deep";
    for (int i = 0; i < 10000; ++i)
        xml += i % 2 ? "</b>" : "</big>";
    xml += "flat";
    RichText* rich = RichText::createWithXML(xml);
    ASSERT_NE(rich, nullptr);
    const auto elements = seen(rich);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].flags, kBold);
    EXPECT_FALSE(std::isfinite(elements[0].size)) << "1.25 to the 5000th power";
    EXPECT_EQ(elements[1], text("flat"));

    // Laying out such a run stays within the font sizes a label can take.
    rich->ignoreContentAdaptWithSize(false);
    // Turning content adaptation off and fixing the width at 100 makes formatText lay the run out
    // inside that width.
    rich->setContentSize(Size(100, 0));
    rich->formatText();
    // The layout produced at least one child, so the infinite font size did not stop formatting.
    EXPECT_GT(rich->getProtectedChildren().size(), 0);
}

} // namespace
} // namespace ui_test
