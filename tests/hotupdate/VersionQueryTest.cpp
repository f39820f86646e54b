// The version query in both modes, its retries, and the decision on the answer.

#include "HotUpdateFixture.h"

#include <regex>
#include <sys/stat.h>

#include "app/ReviewCipher.h"

using namespace hotupdate_test;

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Runs fn while capturing standard output and returns what it printed. A failing ASSERT inside fn
// returns only from fn, so GetCapturedStdout still runs and the capture is always closed.
std::string captured(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace

// Patch 3 is published and patch 3 is installed, so the one version query gets an answer with
// nothing to fetch. The plain-mode query lists its parameters in a fixed order and ends with the
// time.
TEST_F(HotUpdateTest, QueryNamesTheInstalledClient)
{
    publishDiff(3, {});
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());

    ASSERT_EQ(server->queries().size(), 1u);
    const patchserver::Query q = server->queries()[0];
    EXPECT_FALSE(q.review);
    EXPECT_EQ(q.text.rfind("arch=x64&plat=ios&app=1.0.0&min_patch=3&patch=3&channel=store&tag=beta&t=", 0), 0u)
        << q.text;
    // The time is written with two decimals, and the fraction is always zero.
    EXPECT_TRUE(std::regex_match(q.param("t"), std::regex("[0-9]+\\.00"))) << q.param("t");
    const long long t = std::atoll(q.param("t").c_str());
    // From 2^30 to 2^31 seconds a 32-bit float can only hold multiples of 128, so a time rounded
    // through a float loses its low seven bits.
    EXPECT_EQ(t % 128, 0) << "the time passes through a 32-bit float";
    EXPECT_FALSE(q.has("shenhe") || q.has("obb") || q.has("fake"));

    // Code 5 reports the version progress and code 3 reports that the client is already up to
    // date, in that order.
    EXPECT_EQ(codes(), (std::vector<int>{5, 3})) << "version progress, then already up to date";
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_FALSE(exists(storage() + "_temp")) << "an answer with nothing to fetch removes the temporary folder";
}

// Each case rewrites the bundle's version list and restarts the manager. It then checks two
// things: the separator in front of the query (? when the URL has no query, & when it has one) and
// the single flag, if any, that follows the time.
TEST_F(HotUpdateTest, QueryFlagsAndSeparators)
{
    struct Case
    {
        const char* what;
        std::string versionUrl;
        bool obb;
        bool obbLoaded;
        const char* fakeFile;
        std::string prefix;
        std::string flag; // the one flag that ends the URL, or empty: it ends with the time
    } cases[] = {
        {"plain", "http://h/v", false, false, nullptr, "http://h/v?arch=x64&", ""},
        {"url with a query", "http://h/v?k=v", false, false, nullptr, "http://h/v?k=v&arch=x64&", ""},
        {"obb without its mapping", "http://h/v", true, false, nullptr, "http://h/v?", "&obb=true"},
        {"obb with its mapping", "http://h/v", true, true, nullptr, "http://h/v?", ""},
        {"fake file", "http://h/v", false, false, "fake", "http://h/v?", "&fake=true"},
        {"hidden fake file", "http://h/v", false, false, ".fake", "http://h/v?", "&fake=true"},
    };
    for (const Case& c : cases)
    {
        // Each case starts from the fixture's default list, so a field set in one case does not
        // carry into the next.
        VersionList list = bundleList();
        list.versionUrl = c.versionUrl;
        list.forOBB = c.obb;
        writeBundle(list);
        // The fake file is written into the bundle before the restart and removed at the end of
        // the case, so the next case does not see it.
        if (c.fakeFile)
            bundle.write(c.fakeFile, "");
        ASSERT_NE(restart(), nullptr);
        // The OBB mapping state is set after the restart, because restart() builds a new manager.
        // It must be set before makeVersionUrl() reads it.
        manager->setObbMappingLoaded(c.obbLoaded);
        const std::string url = open(manager)->makeVersionUrl();
        EXPECT_EQ(url.rfind(c.prefix, 0), 0u) << c.what << ": " << url;
        // The tail starts at the last "&t=". find('&', 1) skips the tail's own leading '&', so it
        // finds only a flag written after the time.
        const std::string tail = url.substr(url.rfind("&t="));
        if (c.flag.empty())
            EXPECT_EQ(tail.find('&', 1), std::string::npos) << c.what << ": " << url;
        else
            EXPECT_EQ(tail.substr(tail.find('&', 1)), c.flag) << c.what << ": " << url;
        if (c.fakeFile)
            ::remove(bundle.file(c.fakeFile).c_str());
    }
}

// In review mode the URL's own query (k=v) moves into the enciphered text. Only "q=" follows the
// '?'.
TEST_F(HotUpdateTest, ReviewModeEnciphersTheWholeQueryIncludingTheUrlsOwn)
{
    VersionList list = bundleList();
    list.versionUrl = "http://h/v?k=v";
    list.forShenhe = true;
    writeBundle(list);
    ASSERT_NE(makeManager(), nullptr);
    const std::string url = open(manager)->makeVersionUrl();
    ASSERT_EQ(url.rfind("http://h/v?q=", 0), 0u) << url;
    EXPECT_EQ(url.find_first_of("+/=", 13), std::string::npos) << "Base64 signs are escaped";

    std::string q = url.substr(13);
    // The percent escapes are undone before deciphering. Each replace shortens the text, so the
    // search starts again from the beginning.
    for (auto [from, to] : {std::pair<const char*, const char*>{"%2B", "+"}, {"%2F", "/"}, {"%3D", "="}})
        for (size_t at = q.find(from); at != std::string::npos; at = q.find(from))
            q.replace(at, 3, to);
    std::string plain;
    ASSERT_TRUE(decipherReviewText(q, &plain));
    EXPECT_EQ(plain.rfind("k=v&arch=x64&plat=ios&app=1.0.0&", 0), 0u) << plain;
    // "&shenhe=true" is 12 characters, so it must be the very end of the deciphered query.
    EXPECT_EQ(plain.substr(plain.size() - 12), "&shenhe=true") << plain;
}

// The review-mode query reaches the server, which decodes it. Two update steps then install patch
// 4 and leave the manager up to date.
TEST_F(HotUpdateTest, ReviewModeUpdateRoundTripsThroughTheServer)
{
    VersionList list = bundleList();
    list.forShenhe = true;
    writeBundle(list);
    publishPatch(4, {{"res/a.txt", "reviewed"}});
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);

    ASSERT_EQ(server->queries().size(), 1u);
    const patchserver::Query q = server->queries()[0];
    EXPECT_TRUE(q.review);
    EXPECT_TRUE(q.decoded);
    EXPECT_EQ(q.param("app"), "1.0.0");
    EXPECT_EQ(q.param("shenhe"), "true");
    std::string stored;
    patchserver::readFile(storage() + "4/version.diff", &stored);
    // The stored diff begins with '{', so the patch folder holds the JSON after deciphering, not
    // the enciphered answer.
    EXPECT_EQ(stored.rfind("{", 0), 0u) << "the patch keeps the deciphered diff list";
}

// The wrongBytes fault makes the server answer with bytes that cannot be deciphered. The manager
// reports this as a version download failure against the "@version" asset.
TEST_F(HotUpdateTest, UndecipherableReviewAnswerFailsWithEvent1)
{
    VersionList list = bundleList();
    list.forShenhe = true;
    writeBundle(list);
    publishPatch(4, {{"res/a.txt", "x"}});
    patchserver::Fault wrong;
    wrong.wrongBytes = true;
    server->setFault("/version", wrong);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::FAILED);
    const Seen* failed = last(Code::VERSION_DOWNLOAD_FAILED);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->assetId, "@version");
    EXPECT_EQ(failed->message, "the review-mode answer could not be deciphered");
}

// The first three answers are status 500 and the fourth succeeds. One try plus three retries gives
// four hits, and no failure event is sent while a retry remains.
TEST_F(HotUpdateTest, VersionFileRetriesThreeTimesWithoutAnEvent)
{
    publishDiff(3, {});
    patchserver::Fault fault;
    fault.status = 500;
    fault.times = 3;
    server->setFault("/version", fault);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    EXPECT_EQ(server->hits("/version"), 4);
    EXPECT_EQ(count(Code::VERSION_DOWNLOAD_FAILED), 0);
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
}

// Without a times limit the fault never stops. Four hits use up the try and its three retries, and
// only then is the failure event sent.
TEST_F(HotUpdateTest, VersionFileFailingFourTimesSendsEvent1AndResetsTheRetries)
{
    patchserver::Fault fault;
    fault.status = 500;
    server->setFault("/version", fault);
    ASSERT_NE(makeManager(), nullptr);
    ASSERT_TRUE(step());
    EXPECT_EQ(server->hits("/version"), 4);
    EXPECT_EQ(manager->getState(), State::FAILED);
    const Seen* failed = last(Code::VERSION_DOWNLOAD_FAILED);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->assetId, "@version");
    EXPECT_NE(failed->message.find("status code (500)"), std::string::npos) << failed->message;
    EXPECT_EQ(failed->curle, -3);
    EXPECT_EQ(failed->curlm, 0);

    // The retry count was reset after the failure, so the next step makes another four attempts
    // and sends a second event.
    ASSERT_TRUE(step()) << "no diff list: update() in FAILED queries again";
    EXPECT_EQ(server->hits("/version"), 8);
    EXPECT_EQ(count(Code::VERSION_DOWNLOAD_FAILED), 2);
}

// A file entry that climbs out of its folder with "../" makes the diff list invalid. The step
// fails before any listed file is requested.
TEST_F(HotUpdateTest, InvalidDiffFailsWithEvent1AndTheNextUpdateQueriesAgain)
{
    patchserver::writeFile(serverRoot.path(), "version.diff", R"({"patch_url":"x","files":[{"name":"../../escape"}]})");
    ASSERT_NE(makeManager(), nullptr);
    std::string out = captured([&] { ASSERT_TRUE(step()); });
    EXPECT_NE(out.find("AssetsManagerEx : Fail to parse version file, step skipped\n"), std::string::npos);
    EXPECT_EQ(manager->getState(), State::FAILED);
    const Seen* failed = last(Code::VERSION_DOWNLOAD_FAILED);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, "the version file is not a valid diff list");
    // The single hit is the version query itself.
    EXPECT_EQ(server->totalHits(), 1) << "nothing of the list was fetched";

    // After a valid diff is published, the same manager recovers on its next step, without a
    // restart.
    publishDiff(3, {});
    ASSERT_TRUE(step());
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
}

// A published patch equal to the installed one (3) ends as up to date and removes the temporary
// folder. A lower patch fails with code 1 and keeps the folder. In both cases only the version
// query reaches the server and the saved patch stays 3.
TEST_F(HotUpdateTest, PatchNotAboveTheInstalledOneIsNeverFetched)
{
    struct Case
    {
        int patch;
        int code;
        const char* message;
        bool tempKept;
    } cases[] = {
        // The installed patch: nothing to do, and the temporary folder goes.
        {3, 3, "", false},
        {2, 1, "patch 2 is not above the installed patch 3", true},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(restart(), nullptr);
        // A file of the player's own in the temporary folder shows whether the folder as a whole
        // is removed or left alone.
        writable.write("patch/_temp/keep.me", "mine");
        publishPatch(c.patch, {{"res/a.txt", "older"}});
        // Counters are reset after the restart and the publish, so totalHits() counts only this
        // case's step.
        server->resetCounters();
        ASSERT_TRUE(step());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, c.code) << c.patch;
        EXPECT_EQ(events.back().message, c.message) << c.patch;
        EXPECT_EQ(manager->getState(), c.code == 3 ? State::UP_TO_DATE : State::FAILED) << c.patch;
        EXPECT_EQ(server->totalHits(), 1) << c.patch;
        EXPECT_EQ(exists(storage() + "_temp"), c.tempKept) << c.patch;
        EXPECT_EQ(exists(storage() + "_temp/keep.me"), c.tempKept) << c.patch;
        EXPECT_FALSE(exists(storage() + "_temp/res/a.txt"));
        // The remote manifest stays unloaded, so the next update() starts with a fresh query.
        EXPECT_FALSE(manager->getRemoteManifest()->isLoaded()) << "update() queries again";
        EXPECT_EQ(savedInt("morvek_version2"), 3);
    }
}

// Any https URL with a host is allowed, whatever the scheme's case. Plain http is allowed only to
// 127.x.x.x, localhost in any case, or [::1]. Host names that merely begin with a loopback name,
// other schemes, empty text and an https URL without a host are all refused.
TEST(UpdateUrls, HttpsOrPlainHttpToThisMachineOnly)
{
    const struct
    {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://updates.example.com/version", true},
        {"HTTPS://updates.example.com:8443/v?x=1", true},
        {"http://127.0.0.1:18041/version", true},
        {"http://127.3.4.5/version", true},
        {"http://localhost:80/", true},
        {"http://LOCALHOST/", true},
        {"http://[::1]:8080/version", true},
        {"http://updates.example.com/version", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://128.0.0.1/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"x", false},
        {"https:///nohost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetsManagerEx::isFetchAllowed(c.url), c.allowed) << c.url;
}

// The version answer and the patch files decide which code the game runs: plain http is refused
// (one log line naming the URL, event 1) unless it goes to this machine.
TEST_F(HotUpdateTest, PlainHttpToAnotherHostIsRefused)
{
    // queries is the number of server hits expected. It is 0 when the version URL is refused
    // before any request, and 1 when the query succeeds and the patch URL in its answer is
    // refused.
    struct Case
    {
        const char* what;
        std::string versionUrl;
        std::string patchUrl;
        std::string logLine;
        int queries;
    };
    const Case cases[] = {
        {"version URL", "http://updates.example.invalid/version", "{base}/",
         "AssetsManagerEx : refused the version URL http://updates.example.invalid/version", 0},
        {"patch URL", "", "http://cdn.example.invalid/",
         "AssetsManagerEx : refused the patch URL http://cdn.example.invalid/", 1},
    };
    // The patch files are published once and reused by both cases. Only the version list and the
    // diff change per case.
    const auto files = publishPatch(4, {{"res/a.txt", "fetched"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VersionList list = bundleList();
        // An empty versionUrl keeps the bundle list's default, which points at the test server.
        if (!c.versionUrl.empty())
            list.versionUrl = c.versionUrl;
        writeBundle(list);
        patchserver::writeFile(serverRoot.path(), "version.diff",
                               patchserver::diffJson(c.patchUrl, "", "1.0.0", 4, false, files));

        ASSERT_NE(restart(), nullptr);
        server->resetCounters();
        // Events are cleared so that events.back() belongs to this case.
        events.clear();
        bool stepped = false;
        const std::string out = captured([&] { stepped = step(); });
        ASSERT_TRUE(stepped);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, 1) << out;
        EXPECT_EQ(count(Code::NEW_VERSION), 0);
        EXPECT_EQ(manager->getState(), State::FAILED);
        EXPECT_EQ(server->totalHits(), c.queries);
        size_t lines = 0;
        // The refusal must be logged exactly once, so every occurrence of the line is counted.
        for (size_t pos = out.find(c.logLine); pos != std::string::npos; pos = out.find(c.logLine, pos + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << out;
        // Nothing is committed: the saved patch stays 3 and no folder for patch 4 is created.
        EXPECT_EQ(savedInt("morvek_version2"), 3);
        EXPECT_FALSE(exists(storage() + "4"));
    }
}
