/*
 * Tests the web view's navigation against the local page server and records each callback in a
 * Journal. The tests cover which URLs reach should-start and which finish or fail, and how
 * interface-scheme links go to the script callback without loading. They also cover cache-ignoring
 * loads with their own time limit, history moves, and how HTML strings and files resolve under the
 * bundle. Finally they check what clone copies and that freed widgets hear nothing. Each test
 * polls frames until the expected entries appear, then settles to show that nothing more arrives.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include "WebViewTestSupport.h"

namespace webview_test {
namespace {

// A port on 127.0.0.1 that nothing listens on.
int refusedPort()
{
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back.
    // Closing the socket without listening leaves that port with nothing behind it, so connecting
    // to it is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    // The port comes back in network byte order.
    return ntohs(address.sin_port);
}

using NavigationTest = WebViewTest;

TEST_F(NavigationTest, WithoutAShouldStartCallbackEveryNavigationLoads)
{
    Journal journal;
    WebView* view = addWebView(journal);
    view->loadURL(server->url("/redirect"));
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    // The redirect reports only its target as finished, not /redirect itself.
    EXPECT_EQ(journal.finished, std::vector<std::string>{server->url("/green")});
    EXPECT_TRUE(journal.failed.empty());
}

TEST_F(NavigationTest, ShouldStartIsAskedForEachNavigationAndRedirect)
{
    Journal journal;
    WebView* view = addWebView(journal);
    // The callback refuses any URL containing /blue and accepts every other.
    view->setOnShouldStartLoading([&](WebView* sender, const std::string& url) {
        EXPECT_EQ(sender, view);
        journal.asked.push_back(url);
        return url.find("/blue") == std::string::npos;
    });
    view->loadURL(server->url("/redirect"));
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    // Should-start is asked once for the requested URL and again for the redirect target.
    EXPECT_EQ(journal.asked, (std::vector<std::string>{server->url("/redirect"), server->url("/green")}));

    // A refused navigation loads nothing and finishes nothing; the next one does.
    journal.finished.clear();
    view->loadURL(server->url("/blue"));
    // /red is requested straight after the refused /blue; settle then gives a late finish for
    // /blue time to show up.
    view->loadURL(server->url("/red"));
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    settle(200);
    EXPECT_EQ(journal.finished, std::vector<std::string>{server->url("/red")});
    EXPECT_TRUE(journal.failed.empty());
}

TEST_F(NavigationTest, InterfaceSchemeLinksGoToTheScriptCallbackWithoutLoading)
{
    struct Case
    {
        const char* scheme;
        const char* link;
    };
    // The scheme must match regardless of case, whether the scheme is set in mixed case or the
    // link is written in upper case.
    const Case cases[] = {
        {"myapp", "myapp://say?hello=1"},
        {"MyApp", "myapp://upper-set"},
        {"myapp", "MYAPP://upper-link"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.link);
        Journal journal;
        // ScriptedWebView is used because it can set the JS callback.
        auto* view = addWebView<ScriptedWebView>(journal);
        view->setJavascriptInterfaceScheme(c.scheme);
        view->setJSCallback([&](WebView*, const std::string& url) { journal.js.push_back(url); });
        view->setOnShouldStartLoading([&](WebView*, const std::string& url) {
            journal.asked.push_back(url);
            return true;
        });
        view->loadHTMLString("<a id=l href=\"" + std::string(c.link) + "\">go</a>");
        ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
        journal.finished.clear();
        view->evaluateJS("document.getElementById('l').click()");
        ASSERT_TRUE(waitFor([&] { return !journal.js.empty(); }));
        settle(100);
        ASSERT_EQ(journal.js.size(), 1u);
        // strncasecmp compares only the link's length and ignores case, because the URL handed to
        // the callback may differ in case from the link as written.
        EXPECT_EQ(strncasecmp(journal.js[0].c_str(), c.link, strlen(c.link)), 0) << journal.js[0];
        // Not asked about and not loaded.
        EXPECT_EQ(journal.asked.size(), 1u);
        EXPECT_TRUE(journal.finished.empty());
        // Removing each case's view keeps the views of earlier cases out of the next case's
        // frames.
        view->removeFromParent();
    }
}

TEST_F(NavigationTest, FailuresBeforeThePageStartsReportTheFailingURL)
{
    Journal journal;
    WebView* view = addWebView(journal);
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/nothing";
    view->loadURL(refused);
    ASSERT_TRUE(waitFor([&] { return !journal.failed.empty(); }));
    // A connection failure reports the URL that was requested.
    EXPECT_EQ(journal.failed, std::vector<std::string>{refused});
    EXPECT_TRUE(journal.finished.empty());
}

TEST_F(NavigationTest, LoadIgnoringCacheSendsNoCacheAndTimesOut)
{
    Journal journal;
    WebView* view = addWebView(journal);
    // A page first: starting the view's processes can take longer than the time limit on a busy
    // machine, and the request must reach the server before the limit ends the load.
    view->loadURL(server->url("/green"));
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    journal.finished.clear();

    // The server holds the answer.
    UIWebViewWrapper::cleanLoadTimeout = 2.0;
    const int before = server->slowRequests();
    const auto start = std::chrono::steady_clock::now();
    view->loadURL(server->url("/slow"), true);
    const bool failed = waitFor([&] { return !journal.failed.empty(); });
    const auto waited = std::chrono::steady_clock::now() - start;
    UIWebViewWrapper::cleanLoadTimeout = 60.0;
    ASSERT_TRUE(failed);
    EXPECT_EQ(journal.failed, std::vector<std::string>{server->url("/slow")});
    // 1950 ms leaves a little slack below the 2 s limit, and under 15 s shows that this load's own
    // limit ended it.
    EXPECT_GE(waited, std::chrono::milliseconds(1950));
    EXPECT_LT(waited, std::chrono::seconds(15)) << "the load's own limit, not the default one";
    EXPECT_EQ(server->slowRequests(), before + 1);
    // The single held request carried no-cache.
    EXPECT_EQ(server->slowCacheControl(), "no-cache");
    settle(100);
    // Once the load has timed out, no second failure and no late finish may follow.
    EXPECT_EQ(journal.failed.size(), 1u);
    EXPECT_TRUE(journal.finished.empty());
    // This lets the held server thread answer instead of sleeping out its long wait.
    server->releaseSlow();

    // Without it, the default request: no header, no time limit of its own.
    journal.failed.clear();
    // With false, the request carries no header and has no limit of its own.
    view->loadURL(server->url("/red"), false);
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    EXPECT_TRUE(journal.failed.empty());
}

TEST_F(NavigationTest, BackAndForwardFollowTheHistory)
{
    // Before the native view exists the queries answer false and the moves do nothing.
    WebView* early = WebView::create();
    EXPECT_FALSE(early->canGoBack());
    EXPECT_FALSE(early->canGoForward());
    early->goBack();
    early->goForward();
    early->reload();
    early->stopLoading();
    // None of these calls made a native view.
    EXPECT_EQ(native(early), nullptr);

    Journal journal;
    WebView* view = addWebView(journal);

    view->loadURL(server->url("/red"));
    // Finished counts rise by one per load or move, so each wait marks that step's completion.
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 1; }));
    view->loadURL(server->url("/green"));
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 2; }));
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    view->goBack();
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 3; }));
    EXPECT_EQ(journal.finished.back(), server->url("/red"));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());
    view->goForward();
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 4; }));
    EXPECT_EQ(journal.finished.back(), server->url("/green"));
    view->reload();
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 5; }));
    // A reload reports the current page again.
    EXPECT_EQ(journal.finished.back(), server->url("/green"));
}

TEST_F(NavigationTest, HtmlStringsResolveUnderTheBundleFolder)
{
    Journal journal;
    WebView* view = addWebView(journal);
    view->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        journal.asked.push_back(url);
        return true;
    });
    view->loadHTMLString("<a id=l href=\"page.html\">next</a>", "pages/");
    ASSERT_TRUE(waitFor([&] { return journal.finished.size() == 1; }));
    view->evaluateJS("document.getElementById('l').click()");
    // asked[0] is the HTML string's own load and asked[1] is the click.
    ASSERT_TRUE(waitFor([&] { return journal.asked.size() == 2; }));
    EXPECT_EQ(journal.asked[1], "file://" + bundle.path() + "pages/page.html");
}

TEST_F(NavigationTest, FilesLoadThroughFileUtilsAndMissingOnesFailByName)
{
    bundle.write("docs/page.html", solidPage("#00ff00"));
    Journal journal;
    WebView* view = addWebView(journal);
    view->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        journal.asked.push_back(url);
        return true;
    });
    // The name is found through FileUtils in the bundle, and it finishes as a file URL.
    view->loadFile("docs/page.html");
    ASSERT_TRUE(waitFor([&] { return !journal.finished.empty(); }));
    EXPECT_EQ(journal.finished, std::vector<std::string>{"file://" + bundle.path() + "docs/page.html"});

    // Not the file URL of an empty path (the machine's root folder): nothing is asked for or loaded.
    journal.asked.clear();
    journal.finished.clear();
    view->loadFile("docs/missing.html");
    ASSERT_TRUE(waitFor([&] { return !journal.failed.empty(); }));
    settle(100);
    // The missing file fails under the name as given, before should-start is asked.
    EXPECT_EQ(journal.failed, std::vector<std::string>{"docs/missing.html"});
    EXPECT_TRUE(journal.asked.empty());
    EXPECT_TRUE(journal.finished.empty());
}

TEST_F(NavigationTest, CloneCopiesTheFourCallbacksOnly)
{
    Journal journal;
    auto* model = addWebView<ScriptedWebView>(journal);
    // This should-start refuses every URL; the clone must keep that behaviour.
    model->setOnShouldStartLoading([](WebView*, const std::string&) { return false; });
    model->setJSCallback([&](WebView*, const std::string& url) { journal.js.push_back(url); });
    model->loadURL(server->url("/red"));
    model->setOpacityWebView(0.25f);

    auto* clone = dynamic_cast<WebView*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->getOnShouldStartLoading()(clone, "x"));
    // The finish and fail callbacks set by addWebView are copied as well.
    ASSERT_TRUE(clone->getOnDidFinishLoading());
    ASSERT_TRUE(clone->getOnDidFailLoading());
    // The clone's JS callback still writes to the model's journal.
    clone->getOnJSCallback()(clone, "js:1");
    EXPECT_EQ(journal.js, std::vector<std::string>{"js:1"});
    // Its own native view, made only when it needs one.
    EXPECT_NE(clone->getImpl(), model->getImpl());
    EXPECT_EQ(native(clone), nullptr);
    EXPECT_EQ(clone->getOpacityWebView(), 0.0f);
}

TEST_F(NavigationTest, NothingReachesAWidgetThatDied)
{
    // Loads in flight and a queued failure, then the widget goes.
    bool heard = false;
    {
        Journal journal;
        auto* view = WebView::create();
        view->retain();
        // The comma expression records that the callback ran and still allows the load.
        view->setOnShouldStartLoading([&](WebView*, const std::string&) { return heard = true, true; });
        view->setOnDidFinishLoading([&](WebView*, const std::string&) { heard = true; });
        view->setOnDidFailLoading([&](WebView*, const std::string&) { heard = true; });
        // The missing file queues a failure, and the HTML string starts a second load while it is
        // pending.
        view->loadFile("missing.html");
        view->loadHTMLString("<p>x</p>");
        view->release();
    }
    // Clearing the current autorelease pool is expected to drop the last reference, so the widget
    // is gone before the frames below run.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // 300 ms of frames give any queued callbacks the chance to fire.
    settle(300);
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace webview_test
