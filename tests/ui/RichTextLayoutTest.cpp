// RichText's layout pass with a box font whose every character is 10 points
// wide: how runs break into rows in both wrap modes, row heights and
// alignment, images and nodes, hostile text, and links tapped through the
// event dispatcher.
#include <map>

#include "TextTestSupport.h"

#include "effects/ActionTransform.h"
#include "scene/Label.h"
#include "scene/Sprite.h"
#include "ui/ListenerComponent.h"
#include "ui/RichText.h"

namespace ui_test {
namespace {

using ui::ListenerComponent;
using ui::RichElement;
using ui::RichElementCustomNode;
using ui::RichElementImage;
using ui::RichElementNewLine;
using ui::RichElementText;
using ui::RichText;

using Rows = std::vector<std::string>;

// What a renderer shows: a label its text, anything else its width in brackets.
std::string shownBy(Node* renderer)
{
    // Label renderers show their text; images and custom nodes show their width in brackets.
    if (auto* label = dynamic_cast<Label*>(renderer))
        return label->getString();
    return "[" + std::to_string(static_cast<int>(renderer->getContentSize().width)) + "]";
}

class RichTextLayoutTest : public TextUITest
{
protected:
    void SetUp() override
    {
        TextUITest::SetUp();
        font = boxFont();
    }

    RichElementText* run(const std::string& text, uint32_t flags = 0, const std::string& url = "")
    {
        // A white text element with tag 0, the box font and kBoxFontSize, so every character is 10
        // wide.
        return RichElementText::create(0, Color4B::WHITE, 255, text, font, kBoxFontSize, flags, url);
    }

    static RichElementCustomNode* box(float width, float height, const std::string& url = "")
    {
        Node* node = Node::create();
        node->setContentSize(Size(width, height));
        return RichElementCustomNode::create(0, Color4B::WHITE, 255, node, url);
    }

    // A wrapping RichText of the given width holding the elements, laid out.
    RichText* wrapped(float width, const std::vector<RichElement*>& elements, int wrapMode = 0)
    {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(width, 0));
        rich->setWrapMode(static_cast<RichText::WrapMode>(wrapMode));
        for (RichElement* element : elements)
            rich->pushBackElement(element);
        // Lays the text out at once, so tests read renderers without rendering a frame.
        rich->formatText();
        return rich;
    }

    // The rows by renderer positions, top first: what each renderer shows, in x order.
    static Rows rowsOf(RichText* rich)
    {
        // Rows are keyed by y, highest first, so the top row comes first. Within a row, parts are
        // ordered by x. Renderers at the same y form one row, and two at the same point are
        // joined.
        std::map<float, std::map<float, std::string>, std::greater<float>> byY;
        for (Node* renderer : rich->getProtectedChildren())
            byY[renderer->getPositionY()][renderer->getPositionX()] += shownBy(renderer);
        Rows rows;
        for (const auto& row : byY)
        {
            std::string text;
            for (const auto& part : row.second)
                text += part.second;
            rows.push_back(text);
        }
        return rows;
    }

    std::string font;
};

TEST_F(RichTextLayoutTest, RunsBreakIntoRowsByWordOrByCharacter)
{
    // Six three-byte UTF-8 characters, each 10 wide in the box font. substr(0, 12) is the first
    // four of them.
    const std::string cjk = "\xe4\xb8\x80\xe4\xb8\x81\xe4\xb8\x82\xe4\xb8\x83\xe4\xb8\x84\xe4\xb8\x85";
    const std::string cjk4 = cjk.substr(0, 12);
    // At width 95 a row holds nine characters. Word mode cuts "hello world" after "hello " (60),
    // while character mode fills nine, "hello wor". A 12-letter word that starts a row overflows
    // whole in word mode, and in character mode splits into 9 and 3. At 45, four CJK characters
    // fit per row in either mode. At width 5 no character fits, yet each row still takes one.
    const struct
    {
        const char* what;
        std::vector<std::string> runs;
        float width;
        int mode;
        Rows rows;
    } cases[] = {
        {"word, backward search", {"hello world"}, 95, 0, {"hello ", "world"}},
        {"character", {"hello world"}, 95, 1, {"hello wor", "ld"}},
        {"cuts only after a candidate", {"ab cd ef gh"}, 85, 0, {"ab cd ", "ef gh"}},
        {"exact fit", {"ab cd"}, 50, 0, {"ab cd"}},
        {"a long word at row start overflows", {"abcdefghijkl"}, 95, 0, {"abcdefghijkl"}},
        {"a long word mid-row moves down", {"ab ", "abcdefghijkl"}, 95, 0, {"ab ", "abcdefghijkl"}},
        {"a long word per character", {"abcdefghijkl"}, 95, 1, {"abcdefghi", "jkl"}},
        {"CJK by character", {cjk}, 45, 1, {cjk4, cjk.substr(12)}},
        {"CJK by word", {cjk}, 45, 0, {cjk4, cjk.substr(12)}},
        {"at least one per empty row", {cjk.substr(0, 6)}, 5, 1, {cjk.substr(0, 3), cjk.substr(3, 3)}},
        {"runs share a row", {"ab", "cd", "ef"}, 95, 0, {"abcdef"}},
        {"two newlines", {"a\n\nb"}, 95, 0, {"a", "b"}},
        {"a trailing newline", {"a\n"}, 95, 0, {"a"}},
    };
    for (const auto& c : cases)
    {
        std::vector<RichElement*> elements;
        for (const std::string& text : c.runs)
            elements.push_back(run(text));
        RichText* rich = wrapped(c.width, elements, c.mode);
        EXPECT_EQ(rowsOf(rich), c.rows) << c.what;
    }
}

TEST_F(RichTextLayoutTest, RowHeightsComeFromTheirRenderersOrTheFontSize)
{
    RichText* rich = wrapped(95, {run("a\n\nb")});
    // The middle row is empty, so it has no renderer; only two children exist.
    EXPECT_EQ(rich->getContentSize(), Size(95, 60)) << "three rows of 20, the empty one the run's font size";
    ASSERT_EQ(rich->getProtectedChildren().size(), 2);
    // Rows of 20 stack from the bottom: "a" at y 40 and "b" at y 0.
    EXPECT_EQ(rich->getProtectedChildren().at(0)->getPositionY(), 40.0f);
    EXPECT_EQ(rich->getProtectedChildren().at(1)->getPositionY(), 0.0f);

    RichText* trailing = wrapped(95, {run("a\n")});
    EXPECT_EQ(trailing->getContentSize().height, 20.0f);

    // An image wider than the row leaves the empty first row behind, as high as the default font size.
    writePng("wide.png", 200, 30, Pixel{255, 0, 0, 255});
    // The 200-wide image cannot fit in a row of 100, so it moves down and overflows. This leaves
    // an empty first row of 12, the default font size, above its 30: 12 + 30 = 42.
    RichText* image = wrapped(100, {RichElementImage::create(0, Color4B::WHITE, 255, bundle.file("wide.png"))});
    EXPECT_EQ(rowsOf(image), Rows{"[200]"});
    EXPECT_EQ(image->getContentSize(), Size(100, 42));
    EXPECT_EQ(image->getProtectedChildren().at(0)->getPositionY(), 0.0f);
}

TEST_F(RichTextLayoutTest, ImagesTakeTheSizesTheyAreGiven)
{
    writePng("img.png", 40, 20, Pixel{0, 0, 255, 255});
    RichElementImage* wide = RichElementImage::create(0, Color4B::WHITE, 255, bundle.file("img.png"));
    wide->setWidth(60);
    RichElementImage* tall = RichElementImage::create(0, Color4B::WHITE, 255, bundle.file("img.png"));
    tall->setHeight(50);
    RichElementImage* missing = RichElementImage::create(0, Color4B::WHITE, 255, bundle.file("none.png"));
    // A width alone keeps the file's height of 20, and a height alone keeps its width of 40. A
    // missing file produces no renderer, so there are only two children.
    RichText* rich = wrapped(300, {wide, tall, missing});
    ASSERT_EQ(rich->getProtectedChildren().size(), 2);
    EXPECT_EQ(rich->getProtectedChildren().at(0)->getContentSize(), Size(60, 20));
    EXPECT_EQ(rich->getProtectedChildren().at(1)->getContentSize(), Size(40, 50));
    // The new height is applied without any horizontal scale.
    EXPECT_EQ(rich->getProtectedChildren().at(1)->getScaleX(), 1.0f);
}

TEST_F(RichTextLayoutTest, RightAndCentreAlignmentTrimTrailingSpacesLeftKeepsThem)
{
    const struct
    {
        RichText::HorizontalAlignment alignment;
        std::string shown;
        float x;
    } cases[] = {
        {RichText::HorizontalAlignment::LEFT, "ab   ", 0},
        {RichText::HorizontalAlignment::RIGHT, "ab", 80},
        {RichText::HorizontalAlignment::CENTER, "ab", 40},
    };
    for (const auto& c : cases)
    {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(100, 0));
        rich->setHorizontalAlignment(c.alignment);
        rich->pushBackElement(run("ab   "));
        rich->formatText();
        ASSERT_EQ(rich->getProtectedChildren().size(), 1);
        auto* label = static_cast<Label*>(rich->getProtectedChildren().at(0));
        EXPECT_EQ(label->getString(), c.shown);
        EXPECT_EQ(label->getPositionX(), c.x) << c.shown;
    }
}

TEST_F(RichTextLayoutTest, VerticalAlignmentPlacesAnchorsInTheRowBands)
{
    // Row 0: nodes 10 and 30 high; row 1: a node 10 high, 5 below row 0.
    const struct
    {
        RichText::VerticalAlignment alignment;
        float row0;
        float row1;
    } cases[] = {
        {RichText::VerticalAlignment::BOTTOM, 15, 0},
        {RichText::VerticalAlignment::TOP, 45, 15},
        {RichText::VerticalAlignment::CENTER, 30, 7.5f},
    };
    for (const auto& c : cases)
    {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(100, 0));
        rich->setVerticalSpace(5);
        rich->setVerticalAlignment(c.alignment);
        for (RichElement* element :
             std::vector<RichElement*>{box(10, 10), box(10, 30), RichElementNewLine::create(0), box(10, 10)})
            rich->pushBackElement(element);
        rich->formatText();
        EXPECT_EQ(rich->getContentSize(), Size(100, 45));
        const auto& nodes = rich->getProtectedChildren();
        ASSERT_EQ(nodes.size(), 3);
        EXPECT_EQ(nodes.at(0)->getPositionY(), c.row0);
        EXPECT_EQ(nodes.at(1)->getPositionY(), c.row0);
        // The second node follows the first, which is 10 wide.
        EXPECT_EQ(nodes.at(1)->getPositionX(), 10.0f);
        EXPECT_EQ(nodes.at(2)->getPositionY(), c.row1);
    }
}

TEST_F(RichTextLayoutTest, IgnoringTheSizeSumsTheRowsAndOnlyNewLinesBreak)
{
    RichText* rich = RichText::create();
    for (RichElement* element : std::vector<RichElement*>{box(50, 10), RichElementNewLine::create(0), box(30, 20)})
        rich->pushBackElement(element);
    rich->formatText();
    // Without a fixed width, no row breaks except at the new line. The size is then 50 + 30 = 80
    // by 10 + 20 = 30.
    EXPECT_EQ(rich->getContentSize(), Size(80, 30));
    EXPECT_EQ(rich->getProtectedChildren().at(0)->getPositionY(), 0.0f);
    // The second row is placed below the first, at a negative y.
    EXPECT_EQ(rich->getProtectedChildren().at(1)->getPositionY(), -10.0f);

    RichText* text = RichText::create();
    text->pushBackElement(run("hello world, no wrapping here"));
    text->formatText();
    EXPECT_EQ(rowsOf(text), Rows{"hello world, no wrapping here"});
}

TEST_F(RichTextLayoutTest, ASizeChangeAloneDoesNotLayOutAgain)
{
    RichText* rich = wrapped(95, {run("hello world")});
    Node* first = rich->getProtectedChildren().at(0);
    rich->setContentSize(Size(300, 0));
    // A new size alone does not mark the layout dirty.
    EXPECT_FALSE(rich->isFormatTextDirty());
    frame(rich);
    // After a frame, the same renderer remains and the rows are still those laid out at width 95.
    EXPECT_EQ(rich->getProtectedChildren().at(0), first);
    EXPECT_EQ(rowsOf(rich), (Rows{"hello ", "world"}));
    rich->setWrapMode(RichText::WrapMode::WRAP_PER_CHAR);
    frame(rich);
    // The wrap mode does mark the layout dirty. The new pass uses width 300, where "hello world"
    // (110) fits one row.
    EXPECT_EQ(rowsOf(rich), Rows{"hello world"});
}

TEST_F(RichTextLayoutTest, WrappedRowsDrawWhereTheyArePlaced)
{
    const struct
    {
        int mode;
        Vec2 lit;
        Vec2 dark;
    } cases[] = {
        // Rows at y 30..50 and 10..30 with their baselines 4 up; letters 8 wide on 10.
        {0, Vec2(54, 19), Vec2(94, 39)}, // "world" below; nothing after "hello "
        {1, Vec2(94, 39), Vec2(34, 19)}, // "hello wor" above; "ld" below
    };
    for (const auto& c : cases)
    {
        RichText* rich = wrapped(95, {run("hello world")}, c.mode);
        rich->setAnchorPoint(Vec2::ZERO);
        rich->setPosition(Vec2(10, 10));
        scene->addChild(rich);
        renderScene();
        EXPECT_TRUE(near(pixel(14, 39), Pixel{255, 255, 255, 255})) << c.mode;
        EXPECT_TRUE(near(pixel(14, 19), Pixel{255, 255, 255, 255})) << c.mode;
        EXPECT_TRUE(near(pixel(int(c.lit.x), int(c.lit.y)), Pixel{255, 255, 255, 255})) << c.mode;
        EXPECT_TRUE(near(pixel(int(c.dark.x), int(c.dark.y)), Pixel{0, 0, 0, 255})) << c.mode;
        rich->removeFromParent();
    }
}

TEST_F(RichTextLayoutTest, HostileRunsEndWithoutHanging)
{
    std::string invalid;
    // 40 repetitions make 160 bytes, far wider than 95, so the invalid run must be split.
    for (int i = 0; i < 40; ++i)
        invalid += "ab\xff ";
    const struct
    {
        const char* what;
        RichElement* element;
        size_t renderers;
    } cases[] = {
        {"invalid UTF-8, short", run("\xff\xfe"), 0},
        {"invalid UTF-8 that must be split", run(invalid), 0},
        {"font size 0", RichElementText::create(0, Color4B::WHITE, 255, "abc", font, 0), 1},
        {"font size NaN", RichElementText::create(0, Color4B::WHITE, 255, "abc", font, std::nanf("")), 1},
        {"huge font size", RichElementText::create(0, Color4B::WHITE, 255, "ab", font, 1e30f), 1},
        {"huge outline and NaN shadow",
         RichElementText::create(0, Color4B::WHITE, 255, "ab", font, kBoxFontSize,
                                 RichElementText::OUTLINE_FLAG | RichElementText::SHADOW_FLAG, "", Color4B::RED,
                                 1 << 30, Color4B::BLACK, Size(std::nanf(""), 1e30f)),
         1},
        {"a null node", RichElementCustomNode::create(0, Color4B::WHITE, 255, nullptr), 0},
    };
    for (const auto& c : cases)
    {
        RichText* rich = nullptr;
        // Logs from bad input are captured so they stay out of the output. The test needs only the
        // layout pass to return.
        captureLog([&] { rich = wrapped(95, {c.element}); });
        EXPECT_EQ(rich->getProtectedChildren().size(), c.renderers) << c.what;
        for (Node* renderer : rich->getProtectedChildren())
            EXPECT_TRUE(std::isfinite(renderer->getContentSize().width)) << c.what;
        // One frame checks that these renderers also draw.
        frame(rich);
    }
}

TEST_F(RichTextLayoutTest, TextAfterANodeWiderThanTheRowStartsANewRow)
{
    RichText* rich = wrapped(100, {box(150, 10), run("ab cd")});
    EXPECT_EQ(rowsOf(rich), (Rows{"[150]", "ab cd"}));
    // The empty row left by the 150-wide node is 12 high, the node's row 10 and the text's row 20:
    // 42 in all.
    EXPECT_EQ(rich->getContentSize(), Size(100, 12 + 10 + 20)) << "an empty row, the node's, the text's";

    RichText* chars = wrapped(100, {box(150, 10), run("abc")}, 1);
    EXPECT_EQ(rowsOf(chars), (Rows{"[150]", "abc"}));
}

// --- links ------------------------------------------------------------------------------------------------------

class RichTextLinkTest : public RichTextLayoutTest
{
protected:
    // A touch-enabled widget behind the text, over the whole scene, and a linked run "go there" at (10, 10).
    RichText* linked(const std::string& url = "http://example.test/")
    {
        // A touch-enabled widget over the whole scene journals every touch the link does not
        // claim.
        behind = JournalWidget::create("behind", &journal, Size(kWidth, kHeight));
        behind->setTouchEnabled(true);
        behind->setPosition(Vec2(kWidth / 2, kHeight / 2));
        scene->addChild(behind);

        RichText* rich = RichText::create();
        // The handler records URLs instead of opening them.
        rich->setOpenUrlHandler([this](const std::string& url) { opened.push_back(url); });
        rich->setAnchorPoint(Vec2::ZERO);
        rich->setPosition(Vec2(10, 10));
        rich->pushBackElement(run("go there", RichElementText::URL_FLAG, url));
        scene->addChild(rich);
        rich->formatText();
        // Setup touches are cleared, so the journal holds only what the test's taps produce.
        journal.clear();
        return rich;
    }

    std::vector<std::string> journal;
    std::vector<std::string> opened;
    JournalWidget* behind = nullptr;
};

TEST_F(RichTextLinkTest, ATapOnALinkOpensItsUrlAndNothingBehindSeesIt)
{
    linked();
    tap(Vec2(30, 20)); // the text covers x 10..90, y 10..30
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.test/"});
    EXPECT_TRUE(journal.empty()) << journal.front();

    opened.clear();
    tap(Vec2(150, 20));
    EXPECT_TRUE(opened.empty());
    // A tap away from the link reaches the widget behind, with its full sequence of callbacks.
    EXPECT_EQ(journal, (std::vector<std::string>{"behind pressed", "behind touch began", "behind normal",
                                                 "behind touch ended", "behind click"}));

    // Began on the link, ended away from it: nothing opens.
    Touch* touch = touchAt(2, Vec2(30, 20));
    send(EventTouch::EventCode::BEGAN, touch);
    moveTo(touch, Vec2(150, 20));
    send(EventTouch::EventCode::ENDED, touch);
    EXPECT_TRUE(opened.empty());
}

TEST_F(RichTextLinkTest, AnInvisibleTextOrAncestorClaimsNoTouch)
{
    RichText* rich = linked();
    // Hiding the text itself or only its label renderer must both let the touch through.
    for (Node* hidden : std::vector<Node*>{rich, rich->getProtectedChildren().at(0)})
    {
        journal.clear();
        hidden->setVisible(false);
        tap(Vec2(30, 20));
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(journal.empty()) << "the widget behind gets the touch";
        hidden->setVisible(true);
    }
    tap(Vec2(30, 20));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RichTextLinkTest, ANewPassUsesTheNewUrlOfACustomNode)
{
    RichText* rich = linked();
    RichElementCustomNode* custom = box(30, 30, "first");
    rich->pushBackElement(custom);
    rich->formatText();
    // "go there" is 80 wide at x 10, so the node that follows covers x 90..120.
    tap(Vec2(100, 20)); // the node: x 90..120
    EXPECT_EQ(opened, std::vector<std::string>{"first"});

    custom->setUrl("second");
    rich->pushBackElement(RichElementNewLine::create(0));
    // The new pass lays the node out again and attaches a listener with the new URL. The tap at y
    // 30 must open "second".
    rich->formatText();
    opened.clear();
    tap(Vec2(100, 30));
    EXPECT_EQ(opened, std::vector<std::string>{"second"});

    rich->removeElement(custom);
    // Removing the element also strips its listener component from the node.
    EXPECT_EQ(custom->getCustomNode()->getComponent(ListenerComponent::COMPONENT_NAME), nullptr);
}

TEST_F(RichTextLinkTest, AKeptNodeOutlivesItsTextWithoutItsLink)
{
    RichText* rich = linked();
    Node* node = Node::create();
    node->setContentSize(Size(30, 30));
    node->retain();
    rich->pushBackElement(RichElementCustomNode::create(0, Color4B::WHITE, 255, node, "kept"));
    rich->formatText();
    ASSERT_NE(node->getComponent(ListenerComponent::COMPONENT_NAME), nullptr);

    // Removing the text and draining the pool frees it. The retained node survives but loses its
    // parent and its listener component.
    rich->removeFromParent();
    clearPool();
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getComponent(ListenerComponent::COMPONENT_NAME), nullptr);
    node->setPosition(Vec2(100, 10));
    scene->addChild(node);
    tap(Vec2(110, 20));
    // The node is on the scene again, yet the tap opens nothing, because its link went with the
    // text.
    EXPECT_TRUE(opened.empty());
    node->release();
}

TEST_F(RichTextLinkTest, AHandlerMayDropTheText)
{
    RichText* rich = linked();
    // The handler removes the text while its own tap is being handled.
    rich->setOpenUrlHandler([&](const std::string& url) {
        opened.push_back(url);
        rich->removeFromParent();
    });
    tap(Vec2(30, 20));
    EXPECT_EQ(opened.size(), 1u);
    clearPool();
    // After the pool is drained, the same point opens nothing more.
    tap(Vec2(30, 20));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RichTextLayoutTest, ANewPassStopsTheActionsOfCustomNodes)
{
    RichElementCustomNode* custom = box(10, 10);
    RichText* rich = wrapped(100, {custom});
    scene->addChild(rich);
    custom->getCustomNode()->runAction(MoveBy::create(10, Vec2(5, 5)));
    EXPECT_EQ(custom->getCustomNode()->getNumberOfRunningActions(), 1);
    rich->pushBackElement(run("a"));
    rich->formatText();
    // formatText stops the running action on the custom node but keeps the node as a child of the
    // text.
    EXPECT_EQ(custom->getCustomNode()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(custom->getCustomNode()->getParent(), rich);
}

} // namespace
} // namespace ui_test
