/*
 * Tests of a web view's JavaScript alerts, taps sent from the GL view into the page, and typed
 * text. Each test builds a view through the shared web view fixture. It records loads, navigation
 * requests and probe URLs in a Journal, then waits on those lists. Alerts are found as the
 * controller presented by the root view controller. Taps and keys go through the fixture's helpers
 * or the native view.
 */
#include "WebViewTestSupport.h"

#include "platform/linux/UIAlertController.h"

namespace webview_test {
namespace {

using AlertTest = WebViewTest;

// Returns nullptr while no alert is presented, which the tests use to detect that an alert is
// shown or closed.
UIAlertController* presentedAlert() { return UIViewController::rootViewController()->presentedViewController(); }

// The alert's text becomes the title with an empty message and a single Ok action of Cancel style.
// Its view is the last subview, so it is drawn over the page.
TEST_F(AlertTest, AnAlertShowsTheMessageAndThePageWaitsForOk)
{
    Journal journal;
    auto* view = addWebView<ScriptedWebView>(journal);
    view->setJavascriptInterfaceScheme("probe");
    view->setJSCallback([&](WebView*, const std::string& url) { journal.js.push_back(url); });
    view->loadHTMLString("<script>var v = 'before'; alert('Hello there'); v = 'after';</script>");
    ASSERT_TRUE(waitFor([] { return presentedAlert() != nullptr; }));
    UIAlertController* alert = presentedAlert();
    EXPECT_EQ(alert->title(), "Hello there");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title(), "Ok");
    EXPECT_EQ(alert->actions()[0].style(), UIAlertAction::Style::Cancel);
    // Drawn above the page.
    ASSERT_NE(alert->view(), nullptr);
    EXPECT_EQ(eagl()->getSubviews().back(), alert->view());

    // The page's script is held until the button is pressed.
    view->evaluateJS("location.href = 'probe://' + v");
    settle(200);
    EXPECT_TRUE(journal.js.empty());
    EXPECT_TRUE(journal.finished.empty());

    // A tap on the button (the panel's bottom row) presses it.
    const Rect panel = alert->view()->getFrame();
    // The tap lands 10 points above the panel's bottom edge. The alert then closes at once, and
    // the held script sees v as 'after'.
    tapView(panel.getMidX(), panel.getMaxY() - 10);
    EXPECT_EQ(presentedAlert(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !journal.js.empty(); }));
    EXPECT_EQ(journal.js, std::vector<std::string>{"probe://after"});
    EXPECT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
}

TEST_F(AlertTest, ATapOnALinkNavigates)
{
    Journal journal;
    WebView* view = addWebView(journal);
    // Returning true lets the navigation go ahead, and the requested URL is recorded.
    view->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        journal.asked.push_back(url);
        return true;
    });
    view->loadHTMLString(solidPage("#ffffff", "<a href=\"" + server->url("/green") +
                                                  "\" style=\"display:block;width:100%;height:150px\">go</a>"),
                         "");
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 1; }));
    // The widget spans (40, 140) to (240, 290) on screen.
    tapView(140, 215);
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 2; }));
    EXPECT_EQ(journal.finished.back(), server->url("/green"));
    EXPECT_EQ(journal.asked.back(), server->url("/green"));
}

TEST_F(AlertTest, TextGoesToThePageTappedLast)
{
    Journal journal;
    auto* view = addWebView<ScriptedWebView>(journal);
    view->setJavascriptInterfaceScheme("probe");
    view->setJSCallback([&](WebView*, const std::string& url) { journal.js.push_back(url); });
    view->loadHTMLString("<input id=i style=\"width:100%;height:150px;font-size:40px\">");
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    // Nothing is taken before the page is tapped.
    EXPECT_EQ(WKWebView::keyTarget(), nullptr);
    tapView(140, 215);
    // The tap on the input makes this native view the key target.
    ASSERT_EQ(WKWebView::keyTarget(), native(view));
    for (char32_t c : std::u32string(U"h\u00e9!"))
        native(view)->insertText(c);
    // Back space removes the '!' just typed. That leaves h and é, whose UTF-8 bytes
    // encodeURIComponent writes as %C3%A9.
    native(view)->keyPressed(0xFF08); // back space
    // The page takes its keys on its own time: ask again after each answer until it has them all.
    size_t asked = 0;
    const std::string want = "probe://h%C3%A9";
    EXPECT_TRUE(waitFor([&] {
        // A new query is sent only once every earlier query has had an answer, so there is never
        // more than one outstanding. Each answer is then checked against the expected text.
        if (journal.js.size() == asked)
        {
            view->evaluateJS("location.href = 'probe://' + encodeURIComponent(document.getElementById('i').value)");
            ++asked;
        }
        return !journal.js.empty() && journal.js.back() == want;
    })) << (journal.js.empty() ? "" : journal.js.back());
}

// Destroying the widget while its alert is open closes the alert and leaves the GL view with no
// subviews. A second view afterwards still gets its alert, and pressing Ok lets its load finish.
TEST_F(AlertTest, AnAlertOpenWhenTheWidgetDiesIsClosedOnce)
{
    {
        Journal journal;
        WebView* view = addWebView(journal);
        view->loadHTMLString("<script>alert('going');</script>");
        ASSERT_TRUE(waitFor([] { return presentedAlert() != nullptr; }));
        view->removeFromParent();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(presentedAlert(), nullptr);
    EXPECT_TRUE(eagl()->getSubviews().empty());
    settle(200);

    // WebKit goes on serving pages and alerts.
    Journal journal;
    WebView* next = addWebView(journal);
    next->loadHTMLString("<script>alert('next');</script>");
    ASSERT_TRUE(waitFor([] { return presentedAlert() != nullptr; }));
    EXPECT_EQ(presentedAlert()->title(), "next");
    presentedAlert()->pressActionAtIndex(0);
    EXPECT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
}

} // namespace
} // namespace webview_test
