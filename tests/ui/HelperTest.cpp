/*
 * Tests Helper's free functions. The first test searches a widget tree by tag, by name and by
 * action tag. The second checks UTF-8 substrings counted in characters, with what they log on bad
 * input. The last two check cap insets clipped to a texture, and node bounds converted to screen
 * pixels under a design resolution. Each test drives a function with a table of cases and compares
 * against hand-worked results. Log text is captured so that the cases which should log nothing are
 * checked too.
 */
#include "UITestSupport.h"

#include <limits>

#include "ui/Helper.h"

namespace ui_test {
namespace {

using ui::Helper;

class HelperTest : public UITest
{
protected:
    // The shared list every JournalWidget in the tree is given.
    std::vector<std::string> journal;
};

TEST_F(HelperTest, SearchesGoDepthFirstThroughWidgetsOnly)
{
    // root
    //   a (tag 1, action 5)
    //     deep (tag 2, action 6)
    //   plain node
    //     hidden (tag 3, action 7)
    //   b (tag 2, action 6)
    auto make = [this](const char* name, int tag, int action) {
        JournalWidget* w = JournalWidget::create(name, &journal);
        w->setTag(tag);
        w->setActionTag(action);
        return w;
    };
    JournalWidget* root = make("root", 0, 0);
    JournalWidget* a = make("a", 1, 5);
    JournalWidget* deep = make("deep", 2, 6);
    a->addChild(deep);
    root->addChild(a);
    // A plain Node, not a widget. The cases show the searches do not descend through it, so
    // "hidden" is never found.
    Node* plain = Node::create();
    plain->addChild(make("hidden", 3, 7));
    root->addChild(plain);
    JournalWidget* b = make("b", 2, 6);
    root->addChild(b);

    struct SeekCase
    {
        const char* name;
        Widget* found;
        Widget* expected;
    };
    // Tag 2 and action tag 6 are on both deep and b. Finding deep shows the search goes down a's
    // subtree before moving on to the later sibling b.
    const std::vector<SeekCase> cases = {
        {"tag of the root", Helper::seekWidgetByTag(root, 0), root},
        {"tag two levels down, before a later sibling", Helper::seekWidgetByTag(root, 2), deep},
        {"tag below a plain node", Helper::seekWidgetByTag(root, 3), nullptr},
        {"name", Helper::seekWidgetByName(root, "b"), b},
        {"name is a whole string", Helper::seekWidgetByName(root, "dee"), nullptr},
        {"name below a plain node", Helper::seekWidgetByName(root, "hidden"), nullptr},
        {"action tag", Helper::seekActionWidgetByActionTag(root, 6), deep},
        {"action tag below a plain node", Helper::seekActionWidgetByActionTag(root, 7), nullptr},
        {"null root", Helper::seekWidgetByTag(nullptr, 0), nullptr},
    };
    for (const SeekCase& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.name;
}

TEST_F(HelperTest, SubStringsCountCharacters)
{
    // Four bytes but three characters. Starts and lengths below count characters, not bytes.
    const std::string text = "a\xc3\xa9"
                             "b"; // a, e acute, b
    // The largest size_type, used as a length meaning "to the end".
    const auto all = std::numeric_limits<std::string::size_type>::max();
    struct SubCase
    {
        std::string input;
        std::string::size_type start;
        std::string::size_type length;
        std::string expected;
        std::string log;
    };
    // Start 1, length 1 yields the two-byte character alone. A length past the end is cut at the
    // end. Start 3 equals the character count, so it gives an empty result and logs nothing. Start
    // 4 logs the out-of-range line with the input. Start 2 with length all - 1 makes start plus
    // length pass the largest size_type, and the result is still the rest, "b".
    const std::vector<SubCase> cases = {
        {text, 1, 1, "\xc3\xa9", ""},
        {text, 0, 3, text, ""},
        {text, 1, 10,
         "\xc3\xa9"
         "b",
         ""},
        {text, 1, all,
         "\xc3\xa9"
         "b",
         ""},
        {text, 2, all - 1, "b", ""},
        {text, 3, 1, "", ""},
        {text, 4, 1, "", "'start' is out of range: 4, " + text + "\n"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 1, 1, "\xe6\x9c\xac", ""},
        {"a\xff"
         "b",
         0, 1, "",
         "Can't convert string to UTF-32: a\xff"
         "b\n"},
        {"", 0, 5, "", ""},
    };
    for (const SubCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.length);
        std::string got;
        const std::string log = captureLog([&] { got = Helper::getSubStringOfUTF8String(c.input, c.start, c.length); });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(log, c.log);
    }
}

// If an inset's start plus length passes the texture on an axis, the inset on that axis becomes a
// one-pixel band at half the texture's size.
TEST_F(HelperTest, CapInsetsLargerThanTheTextureBecomeAOnePixelBand)
{
    struct InsetCase
    {
        Rect insets;
        Size texture;
        Rect expected;
    };
    // Case one: 10 + 50 = 60 passes the 40-wide texture, so x becomes 40 / 2 = 20 with width 1.
    // The 100-high axis fits and keeps 10 and 50. Case two is the same on y. Case three fits and
    // is unchanged. A zero-size texture gives an all-zero rectangle.
    const std::vector<InsetCase> cases = {
        {Rect(10, 10, 50, 50), Size(40, 100), Rect(20, 10, 1, 50)},
        {Rect(10, 10, 50, 50), Size(100, 40), Rect(10, 20, 50, 1)},
        {Rect(10, 10, 20, 20), Size(40, 40), Rect(10, 10, 20, 20)},
        {Rect(1, 1, 5, 5), Size(0, 0), Rect(0, 0, 0, 0)},
    };
    for (const InsetCase& c : cases)
    {
        EXPECT_EQ(Helper::restrictCapInsetRect(c.insets, c.texture), c.expected) << c.insets << " on " << c.texture;
    }
}

TEST_F(HelperTest, ScreenRectanglesFollowTheViewsScale)
{
    GLView* view = director->getOpenGLView();
    ASSERT_EQ(view->getFrameSize(), Size(kWidth, kHeight));
    const Size design = view->getDesignResolutionSize();
    const ResolutionPolicy policy = view->getResolutionPolicy();

    Node* node = Node::create();
    node->setContentSize(Size(30, 40));
    node->setPosition(Vec2(10, 20));
    scene->addChild(node);

    // Design size 240 x 160 on the 480 x 320 frame: two pixels a point.
    view->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);
    // The expected rectangles start at the frame centre (240, 160) and add the offset from the
    // design centre (120, 80), times pixels per point. y is flipped at the node's top edge: 20 +
    // 40 = 60 gives 160 - (60 - 80) * 2 = 200. The 30 x 40 size doubles to 60 x 80.
    EXPECT_EQ(Helper::convertBoundingBoxToScreen(node), Rect(240 + (10 - 120) * 2, 160 - (60 - 80) * 2, 60, 80));

    // A content scale of 3 on the same design size; the node scaled to half.
    view->setContentScaleFactor(3);
    node->setScale(0.5f);
    node->setAnchorPoint(Vec2::ZERO);
    // At half scale the node is 15 x 20 points with its top at 20 + 20 = 40. At 3 pixels a point,
    // that is 45 x 60.
    EXPECT_EQ(Helper::convertBoundingBoxToScreen(node), Rect(240 + (10 - 120) * 3, 160 - (40 - 80) * 3, 45, 60));

    // Restores the saved design size and policy, so the window size is back to the frame size.
    view->setDesignResolutionSize(design.width, design.height, policy);
    EXPECT_EQ(director->getWinSize(), Size(kWidth, kHeight));
}

} // namespace
} // namespace ui_test
