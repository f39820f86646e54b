/*
 * Checks how a web view's native page is placed and drawn over the GL surface. Its frame follows
 * the widget's screen rectangle under a scaled design resolution, and it shows only while the
 * widget is visible and in the scene. Scripts repaint it, opacity and a transparent background
 * blend it with the scene, and an unchanged page stops being copied. Each test builds widgets with
 * addWebView, loads a page from the shared server, drives frames through waitFor or waitForPixel,
 * and samples surface pixels counted from the top left.
 */
#include "WebViewTestSupport.h"

#include "scene/LayerColor.h"

namespace webview_test {
namespace {

const Pixel kBlack{0, 0, 0, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};

using DrawTest = WebViewTest;

TEST_F(DrawTest, ThePageCoversTheWidgetsScreenRectangle)
{
    // Two screen pixels per design point, the widget inside a moved parent.
    const Size design = s_view->getDesignResolutionSize();
    const ResolutionPolicy policy = s_view->getResolutionPolicy();
    // EXACT_FIT of 240 x 160 onto the 480 x 320 surface gives two pixels per point on each axis;
    // the design size and policy saved above are put back at the end so later tests see the
    // fixture's own scale.
    s_view->setDesignResolutionSize(240, 160, ResolutionPolicy::EXACT_FIT);
    Node* parent = Node::create();
    parent->setPosition(40, 20);
    scene->addChild(parent);
    Journal journal;
    WebView* view = addWebView(journal, Size(50, 40), Vec2(20, 30));
    // The retain keeps the widget alive across removeFromParent until the moved parent takes its
    // own reference; the release then balances it.
    view->retain();
    view->removeFromParent();
    parent->addChild(view);
    view->release();
    view->loadURL(server->url("/red"));

    // x = (480 / 2 + (60 - 120) * 2) / 1, y = (320 / 2 - (90 - 80) * 2) / 1, 100 x 80.
    ASSERT_TRUE(waitForPixel(170, 180, kRed));
    // The sampled point (170, 180) is the frame's centre, 120 + 100 / 2 and 140 + 80 / 2.
    EXPECT_TRUE(native(view)->getFrame().equals(Rect(120, 140, 100, 80))) << native(view)->getFrame().origin.x;
    struct Probe
    {
        int x, y;
        Pixel want;
    };
    // Two pixels in from opposite corners must be red, and two pixels past each edge must be
    // black, because the fixture draws the scene over black; for example 118 is two left of x =
    // 120 and 222 two right of 220.
    const Probe inside[] = {{121, 141, kRed},   {218, 218, kRed},   {118, 180, kBlack},
                            {222, 180, kBlack}, {170, 138, kBlack}, {170, 222, kBlack}};
    for (const Probe& p : inside)
        EXPECT_TRUE(near(pixelAt(p.x, p.y), p.want)) << p.x << "," << p.y;

    // Moving the widget moves the page with it.
    view->setPosition(Vec2(30, 25));
    // One frame must carry the move: 10 and 5 more points give x = 120 + 20 = 140 and a top at 90
    // - 5 = 85 points, so y = 160 - (85 - 80) * 2 = 150.
    frame();
    EXPECT_TRUE(native(view)->getFrame().equals(Rect(140, 150, 100, 80)));
    // x = 130 was inside the old frame and is now left of 140, while 235 was outside the old right
    // edge of 220 and is now inside the new one at 240.
    EXPECT_TRUE(near(pixelAt(130, 190), kBlack));
    EXPECT_TRUE(near(pixelAt(235, 190), kRed));

    s_view->setDesignResolutionSize(design.width, design.height, policy);
}

TEST_F(DrawTest, TheNativeViewIsShownOnlyWhileTheWidgetRunsVisible)
{
    Journal journal;
    WebView* view = WebView::create();
    view->setAnchorPoint(Vec2::ZERO);
    view->setContentSize(Size(100, 100));
    // By here the native view exists and must start hidden, because the widget is neither visible
    // nor in the scene.
    view->setVisible(false);
    ASSERT_NE(native(view), nullptr);
    EXPECT_TRUE(native(view)->isHidden());
    // Off the scene, showing waits until the widget enters.
    view->setVisible(true);
    EXPECT_TRUE(native(view)->isHidden());

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool hidden;
    };
    // The steps run in order, and each one builds on the state the previous step left. The page
    // must show only while the widget is both visible and in the running scene. Leaving retains
    // the widget so removal does not free it, and re-entering releases it once addChild holds a
    // reference.
    const Step steps[] = {
        {"enters the scene", [&] { scene->addChild(view); }, false},
        {"hidden", [&] { view->setVisible(false); }, true},
        {"shown while running", [&] { view->setVisible(true); }, false},
        {"leaves the scene", [&] { view->retain(), view->removeFromParent(); }, true},
        {"shown off the scene", [&] { view->setVisible(true); }, true},
        {"enters again", [&] { scene->addChild(view), view->release(); }, false},
    };
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_EQ(native(view)->isHidden(), step.hidden) << step.what;
    }

    // A hidden page draws nothing.
    view->loadURL(server->url("/red"));
    // (50, 270) from the top is 50 points up, inside the 100 x 100 widget anchored at the scene
    // origin.
    ASSERT_TRUE(waitForPixel(50, 270, kRed));
    view->setVisible(false);
    frame();
    EXPECT_TRUE(near(pixelAt(50, 270), kBlack));
}

TEST_F(DrawTest, ScriptsChangeThePage)
{
    Journal journal;
    WebView* view = addWebView(journal);
    view->loadURL(server->url("/red"));
    ASSERT_TRUE(waitForPixel(100, 200, kRed));
    // The script's repaint arrives over later frames, so the test waits for blue rather than
    // checking once.
    view->evaluateJS("document.body.style.background = '#0000ff'");
    EXPECT_TRUE(waitForPixel(100, 200, kBlue));
}

TEST_F(DrawTest, OpacityIsZeroUntilTheViewExistsThenTheAlphaSet)
{
    // Off the scene nothing has made the native view yet (entering a scene shows it).
    WebView* view = WebView::create();
    // With no native view yet, the opacity getter answers 0.
    EXPECT_EQ(view->getOpacityWebView(), 0.0f);
    EXPECT_EQ(native(view), nullptr);
    // Setting the opacity makes the native view; it stays opaque because opacity blends the page
    // instead of clearing its background.
    view->setOpacityWebView(0.5f);
    EXPECT_EQ(view->getOpacityWebView(), 0.5f);
    EXPECT_TRUE(native(view)->isOpaque());
    view->setAnchorPoint(Vec2::ZERO);
    view->setContentSize(Size(200, 150));
    view->setPosition(Vec2(40, 30));
    scene->addChild(view);
    view->loadURL(server->url("/red"));
    // Half-opaque red over black gives 255 * 0.5 ≈ 128 red, which is within the tolerance of 8 in
    // near.
    EXPECT_TRUE(waitForPixel(100, 200, Pixel{128, 0, 0, 255}));
}

TEST_F(DrawTest, ATransparentBackgroundShowsTheSceneBehind)
{
    // At z order -1 the green layer sits behind both widgets.
    scene->addChild(LayerColor::create(Color4B(0, 255, 0, 255)), -1);
    Journal journal;
    WebView* plain = addWebView(journal, Size(100, 100), Vec2(20, 20));
    WebView* clear = addWebView(journal, Size(100, 100), Vec2(200, 20));
    clear->setBackgroundTransparent();
    EXPECT_FALSE(native(clear)->isOpaque());
    plain->loadHTMLString("<p></p>");
    clear->loadHTMLString("<p></p>");
    // Both pages must finish loading before either colour is sampled.
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 2; }));
    // x = 60 lies in the plain widget (20..120), which shows the page's default white; x = 250
    // lies in the clear one (200..300), which shows the green layer. y = 260 is 60 points up.
    EXPECT_TRUE(waitForPixel(60, 260, kWhite));
    EXPECT_TRUE(waitForPixel(250, 260, kGreen));
}

TEST_F(DrawTest, UnchangedPagesAreNotCopiedAgain)
{
    Journal journal;
    WebView* view = addWebView(journal);
    view->loadURL(server->url("/green"));
    ASSERT_TRUE(waitForPixel(100, 200, kGreen));
    // The page may still paint after it shows (later on a busy machine): wait for 300 ms without a
    // copy first. A view copied every frame never gets there.
    unsigned copies = native(view)->getPageCopyCount();
    auto since = std::chrono::steady_clock::now();
    // Each change in the copy count restarts the quiet window, so the wait ends only after 300 ms
    // with no copy.
    ASSERT_TRUE(waitFor([&] {
        const auto now = std::chrono::steady_clock::now();
        if (native(view)->getPageCopyCount() != copies)
        {
            copies = native(view)->getPageCopyCount();
            since = now;
        }
        return now - since >= std::chrono::milliseconds(300);
    }));
    // Showing the page needed at least one copy.
    EXPECT_GT(copies, 0u);
    settle(300);
    // After the quiet window, 300 ms more of frames must add no copies.
    EXPECT_EQ(native(view)->getPageCopyCount(), copies);
}

} // namespace
} // namespace webview_test
