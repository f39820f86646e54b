// The local patch server's answers and fault switches, and the review-mode cipher both sides share.

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "PatchServer.h"
#include "app/ReviewCipher.h"
#include "support/TempDir.h"

using namespace patchserver;

namespace {

// Each test gets a fresh root holding a default version answer with a "{base}" placeholder, a
// separate answer for clients at patch 7, and one ten-byte file in folder 4. The server reports
// the port it listens on, and the client connects to it on 127.0.0.1.
class PatchServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server replaces "{base}" with its own base URL when it answers, as the check on the
        // /version body below expects.
        root.write("version.diff", R"({"patch_url":"{base}/"})");
        root.write("version-7.diff", R"({"patch":8})");
        root.write("4/res/a.txt", "0123456789");
        PatchServer::Options options;
        options.root = root.path();
        server = std::make_unique<PatchServer>(options);
        // An ASSERT in SetUp ends the test before any request if the server fails to start.
        ASSERT_TRUE(server->start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }

    tessera_test::TempDir root;
    std::unique_ptr<PatchServer> server;
    std::unique_ptr<httplib::Client> client;
};

} // namespace

TEST_F(PatchServerTest, ServesFilesAndTheVersionAnswer)
{
    auto res = client->Get("/4/res/a.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "0123456789");
    // The ETag is the quoted md5 of the body; the range test below sends it back in If-Range.
    EXPECT_EQ(res->get_header_value("ETag"), "\"" + md5Hex("0123456789") + "\"");

    // The query's patch=3 has no version-3.diff, so the default answer comes back with {base}
    // filled in.
    res = client->Get("/version?arch=x64&patch=3");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"patch_url":")" + server->baseUrl() + R"(/"})");
    res = client->Get("/version?patch=7");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"patch":8})") << "a client at patch 7 gets version-7.diff";

    // A missing file, a path that climbs out of the folder with "..", a bare folder and the root
    // all answer 404.
    for (const char* path : {"/4/missing", "/4/../version.diff", "/4", "/"})
    {
        res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
    // Hits are counted per path without the query, so both /version requests add to one counter.
    // queries() records only the two /version requests, keeping the raw query text, its parsed
    // parameters and whether it was a review query.
    EXPECT_EQ(server->hits("/4/res/a.txt"), 1);
    EXPECT_EQ(server->hits("/version"), 2);
    ASSERT_EQ(server->queries().size(), 2u);
    EXPECT_EQ(server->queries()[0].text, "arch=x64&patch=3");
    EXPECT_EQ(server->queries()[0].param("patch"), "3");
    EXPECT_FALSE(server->queries()[0].review);
}

TEST_F(PatchServerTest, FaultSwitchesChangeTheAnswer)
{
    Fault status;
    status.status = 500;
    // With times = 2 the fault answers exactly two requests; the third one is served normally.
    status.times = 2;
    server->setFault("/4/res/a.txt", status);
    EXPECT_EQ(client->Get("/4/res/a.txt")->status, 500);
    EXPECT_EQ(client->Get("/4/res/a.txt")->status, 500);
    EXPECT_EQ(client->Get("/4/res/a.txt")->status, 200) << "the fault was limited to two requests";

    Fault wrong;
    wrong.wrongBytes = true;
    server->setFault("/4/res/a.txt", wrong);
    auto res = client->Get("/4/res/a.txt");
    ASSERT_TRUE(res);
    // wrongBytes keeps the length and changes the content, which is what size-only checks would
    // miss.
    EXPECT_EQ(res->body.size(), 10u);
    EXPECT_NE(res->body, "0123456789");

    Fault cut;
    cut.cutBody = true;
    server->setFault("/4/res/a.txt", cut);
    res = client->Get("/4/res/a.txt");
    // The request may fail outright or return a short body, so either outcome passes.
    EXPECT_TRUE(!res || res->body.size() < 10u) << "half the announced body, then the connection drops";

    Fault delay;
    delay.delayMs = 300;
    server->setFault("*", delay);
    // Setting a default Fault on the file replaces its cut-body switch, so only the "*" delay
    // remains.
    server->setFault("/4/res/a.txt", Fault());
    // Written after the server started and still served with 200.
    root.write("4/other.txt", "x");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->Get("/4/other.txt")->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    const auto quick = std::chrono::steady_clock::now();
    EXPECT_EQ(client->Get("/version")->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - quick, std::chrono::milliseconds(300)) << "'*' is for files only";

    Fault missing;
    missing.status = 404;
    server->setFault("/version", missing);
    EXPECT_EQ(client->Get("/version")->status, 404);

    // After clearing faults and resetting counters, totalHits starts again at 0.
    server->clearFaults();
    server->resetCounters();
    EXPECT_EQ(server->totalHits(), 0);
}

TEST_F(PatchServerTest, RangesAreHonouredUnlessSwitchedOffOrStale)
{
    const std::string etag = "\"" + md5Hex("0123456789") + "\"";
    // The matching If-Range ETag allows the range: bytes 4 to 9 of the ten-byte file come back
    // with 206 and "bytes 4-9/10".
    auto res = client->Get("/4/res/a.txt", {{"Range", "bytes=4-"}, {"If-Range", etag}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_EQ(res->body, "456789");
    EXPECT_EQ(res->get_header_value("Content-Range"), "bytes 4-9/10");

    res = client->Get("/4/res/a.txt", {{"Range", "bytes=4-"}, {"If-Range", "\"other\""}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << "a changed file is sent whole";
    EXPECT_EQ(res->body, "0123456789");

    // On a ten-byte file the last index is 9, so a range starting at 10 cannot be satisfied and
    // gets 416.
    res = client->Get("/4/res/a.txt", {{"Range", "bytes=10-"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 416);

    Fault noRange;
    noRange.ignoreRange = true;
    server->setFault("/4/res/a.txt", noRange);
    res = client->Get("/4/res/a.txt", {{"Range", "bytes=4-"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "0123456789");
}

TEST_F(PatchServerTest, HeldRequestsWaitAndCountAsInFlight)
{
    // A held path blocks its request inside the server until release, so the request stays counted
    // in inFlight.
    server->hold("/4/res/a.txt");
    std::thread requester([this] {
        httplib::Client second("127.0.0.1", server->port());
        auto res = second.Get("/4/res/a.txt");
        EXPECT_TRUE(res && res->status == 200);
    });
    // Waits up to about two seconds, in 1 ms steps, for the second thread's request to reach the
    // server.
    for (int i = 0; i < 2000 && server->inFlight() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(server->inFlight(), 1);
    server->release("/4/res/a.txt");
    requester.join();
    // After the release the request finishes, so inFlight returns to 0 while peakInFlight keeps
    // the highest count seen.
    EXPECT_EQ(server->inFlight(), 0);
    EXPECT_EQ(server->peakInFlight(), 1);
}

TEST_F(PatchServerTest, ReviewQueriesAreDecipheredAndAnsweredEnciphered)
{
    const std::string plain = "arch=x64&patch=3&shenhe=true";
    // The plain query is enciphered with the same cipher the client uses and then URL-encoded into
    // the single q parameter.
    const std::string q = tessera::extension::UrlEncode(tessera::extension::encipherReviewText(plain));
    auto res = client->Get(("/version?q=" + q).c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    std::string answer;
    // The answer body comes back enciphered too; deciphering it yields the ordinary version answer
    // with {base} filled in.
    ASSERT_TRUE(tessera::extension::decipherReviewText(res->body, &answer));
    EXPECT_EQ(answer, R"({"patch_url":")" + server->baseUrl() + R"(/"})");
    ASSERT_EQ(server->queries().size(), 1u);
    EXPECT_TRUE(server->queries()[0].review);
    EXPECT_TRUE(server->queries()[0].decoded);
    EXPECT_EQ(server->queries()[0].text, plain);
    // The deciphered text is parsed like a plain query, so its parameters can be read through
    // param().
    EXPECT_EQ(server->queries()[0].param("shenhe"), "true");

    // A q value the server cannot decipher gets 400 rather than a version answer.
    res = client->Get("/version?q=bm90IGNpcGhlcg%3D%3D");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST(PatchFolder, MakeDiffListsTheNewestCopyOfEveryFile)
{
    tessera_test::TempDir root;
    root.write("1/a.txt", "one");
    root.write("1/b.txt", "bee");
    root.write("2/a.txt", "two");
    root.write("2/version.diff", "ignored");
    std::string error;
    ASSERT_EQ(makeDiff(root.path(), 2, "1.2.0", "{base}/", &error), 3) << error;
    const std::string diff = root.read("version.diff");
    EXPECT_NE(diff.find(R"({"name": "a.txt", "md5": ")" + md5Hex("two") + R"(", "size": 3, "patch": 2})"),
              std::string::npos)
        << diff;
    EXPECT_NE(diff.find(R"("name": "b.txt")"), std::string::npos);
    EXPECT_NE(diff.find(R"("name": "res/version.plist")"), std::string::npos);
    EXPECT_EQ(diff.find("version.diff\""), std::string::npos);
    EXPECT_EQ(root.read("2/res/version.plist"), versionPlist("1.2.0", 2));
}

// Each failure must print a line naming the step that failed: the size check for empty text,
// base64 decoding for text that is not base64, and decryption for valid base64 that is too short
// to be cipher text.
TEST(ReviewCipher, RoundTripsAndNamesTheFailingStep)
{
    const std::string plain = "arch=x64&plat=ios&app=1.0.0";
    const std::string text = tessera::extension::encipherReviewText(plain);
    ASSERT_FALSE(text.empty());
    std::string back;
    ASSERT_TRUE(tessera::extension::decipherReviewText(text, &back));
    EXPECT_EQ(back, plain);

    struct Case
    {
        std::string text;
        const char* line;
    } cases[] = {
        {"", "version content size error"},
        {"!!!!", "base64Decode version error"},
        {"QUJD", "decryptXXTEA version error"}, // "ABC": three bytes are no cipher text
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(tessera::extension::decipherReviewText(c.text, &back)) << c.text;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.text << ": " << out;
    }
}

// Letters, digits and "-._~" pass unchanged, a space becomes "+", and every other byte becomes "%"
// with two upper-case hex digits, including bytes above 0x7F.
TEST(ReviewCipher, UrlEncodeEscapesAllButTheUnreservedBytes)
{
    using tessera::extension::UrlEncode;
    EXPECT_EQ(UrlEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(UrlEncode("a b"), "a+b");
    EXPECT_EQ(UrlEncode("+/="), "%2B%2F%3D");
    EXPECT_EQ(UrlEncode("\xff\x01"), "%FF%01");
    EXPECT_EQ(UrlEncode(""), "");
}
