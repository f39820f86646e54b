// Crash and exception reports: a crash in a child process leaves a report that the next launch
// uploads; the uploader's form fields, size limit, answers, send errors and configuration reader;
// the glue's user information and exception uploads.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "ShellTestSupport.h"
#include "app/ClientDump.h"
#include "app/CrashUploader.h"
#include "platform/linux/CrashHandler.h"
#include "platform/linux/CrashReportController.h"
#include "platform/linux/HTTPMultipartUpload.h"
#include "support/ChildProcess.h"

using namespace tessera;
using namespace shell_test;

namespace {

// This environment variable marks the child process. Its value carries the report URL that the
// child hands to InitClientDump.
const char* const kChildFlag = "TESSERA_SHELL_CRASH_CHILD";

// The fixture adds a local ReportServer to the shared shell folders. It also resets the crash kit
// before and after each test, so the singleton controller carries no state from one test into the
// next.
class CrashReportTest : public ShellFoldersTest
{
protected:
    // Info.plist supplies the product name and version that the uploads must carry. The two log
    // files are the attachments the uploads are checked for.
    void SetUp() override
    {
        ShellFoldersTest::SetUp();
        resetClientDump();
        ASSERT_TRUE(server.start());
        bundle.write("Info.plist", plist({{"CFBundleDisplayName", "Tessera Demo"}, {"CFBundleVersion", "117"}}));
        writable.write("qw_device.log", "{\"type\": \"ios\"}");
        writable.write("qw_debug.log", "debug lines\n");
    }

    // The fixture waits for pending uploads before stopping the controller and turning uploading
    // off. If it stopped first, a send still in flight could reach the server after it stops, or
    // spill into the next test.
    void TearDown() override
    {
        platform::CrashReportController::sharedInstance()->waitUntilIdle(20000);
        platform::CrashReportController::sharedInstance()->stop();
        platform::CrashReportController::sharedInstance()->setUploadingEnabled(false);
        resetClientDump();
        server.stop();
        ShellFoldersTest::TearDown();
    }

    // Stored reports live in the Breakpad subfolder of caches. This assumes caches.path() ends
    // with a separator, which the "Breakpad/" concatenation relies on.
    std::string reports() const { return caches.path() + "Breakpad/"; }

    // A stored report as the kit leaves it: the report file and its configuration.
    void storeReport(const std::string& id, const std::string& dump,
                     std::vector<std::pair<std::string, std::string>> extra = {})
    {
        // The dump file is named after the id. The reader and the uploader find it through
        // MinidumpDir and MinidumpID in the configuration.
        caches.write("Breakpad/" + id + ".dmp", dump);
        // BreakpadURL points at the test server's /report/dump, and that URL, not the one given to
        // InitClientDump, decides where the stored report is posted.
        std::vector<std::pair<std::string, std::string>> records = {
            {"BreakpadURL", server.url("/report/dump")},
            {"BreakpadProduct", "Tessera Demo"},
            {"BreakpadVersion", "117"},
            {"BreakpadProcessUpTime", "1234"},
            {"MinidumpDir", caches.path() + "Breakpad"},
            {"MinidumpID", id},
        };
        // Extra records go after the defaults. The reader keeps the later of two records with the
        // same key, so an extra record overrides a default one.
        records.insert(records.end(), extra.begin(), extra.end());
        caches.write("Breakpad/Config-" + id, configText(records));
    }

    // Each record is written as the key, a newline, the value's length in decimal, a newline, then
    // the raw value with no terminator. For example {"a","x"} becomes "a\n1\nx".
    static std::string configText(const std::vector<std::pair<std::string, std::string>>& records)
    {
        std::string text;
        for (const auto& record : records)
            text += record.first + "\n" + std::to_string(record.second.size()) + "\n" + record.second;
        return text;
    }

    // The next launch: the kit starts and sends what is stored.
    void launchAndUpload()
    {
        // Starting the kit makes it look for stored reports and send them.
        InitClientDump(server.url("/report"));
        // The test asserts the result of the wait, so an upload that never finishes fails the test
        // instead of racing TearDown.
        ASSERT_TRUE(platform::CrashReportController::sharedInstance()->waitUntilIdle(20000));
    }

    ReportServer server;
};

std::string field(const Post& post, const char* name)
{
    const auto it = post.fields.find(name);
    return it == post.fields.end() ? "<none>" : it->second;
}

} // namespace

// A real fault at address 0: the undefined-behaviour checker would otherwise end the process itself
// before the store, and no signal would reach the kit.
static __attribute__((noinline, no_sanitize("undefined"))) void storeThroughNull()
{
    // Read through a volatile so the optimiser cannot see the null and drop or replace the store.
    int* volatile nowhere = nullptr;
    *static_cast<volatile int*>(nowhere) = 41;
}

// Runs only inside the child that the next test starts: the kit starts, then the process crashes.
TEST(CrashChild, StartsTheKitAndCrashes)
{
    // The test is skipped in a normal run and only does its work when the parent test sets the
    // flag in the child's environment.
    if (!std::getenv(kChildFlag))
        GTEST_SKIP() << "runs as the child of CrashReportTest.CrashInAChildIsUploadedAtTheNextLaunch";
    InitClientDump(std::getenv(kChildFlag));
    std::printf("kit started\n");
    // The flush pushes "kit started" out to the parent before the crash, because buffered stdio
    // output is lost when the process dies by a signal.
    std::fflush(stdout);
    storeThroughNull();
    // This line must never print. The parent treats "still alive" in the output as proof that the
    // fault did not reach the kit.
    std::printf("still alive\n");
}

TEST_F(CrashReportTest, CrashInAChildIsUploadedAtTheNextLaunch)
{
    // The child runs only the CrashChild tests. Its environment points the report URL and all
    // three folders at this fixture's server and temporary folders, so the report it leaves lands
    // where this test looks.
    const tessera_test::ChildRun child = tessera_test::runChildTest(
        "CrashChild.*",
        {std::string(kChildFlag) + "=" + server.url("/report"), "TESSERA_BUNDLE=" + bundle.path(),
         "TESSERA_WRITABLE=" + writable.path(), "TESSERA_CACHES=" + caches.path()},
        30000);
    ASSERT_NE(child.output.find("kit started"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("still alive"), std::string::npos);
    EXPECT_FALSE(child.timedOut);
    // Killed by the signal, or (under the address sanitizer, whose handler comes after ours) ended by it.
    EXPECT_TRUE((child.signaled && child.signal == SIGSEGV) || (child.exited && child.exitCode != 0)) << child.output;

    std::string id;
    // The id is recovered from the "Config-" file name. substr(7) drops the seven characters of
    // that prefix.
    for (const std::string& name : listFolder(reports()))
    {
        if (name.compare(0, 7, "Config-") == 0)
            id = name.substr(7);
    }
    ASSERT_FALSE(id.empty()) << "no stored configuration";
    ASSERT_TRUE(fileExists(reports() + id + ".dmp"));
    // Exactly two entries, the configuration and the dump, show that the kit left no temporary
    // file behind.
    EXPECT_EQ(listFolder(reports()).size(), 2u) << "no temporary file is left";

    const std::string dump = readFile(reports() + id + ".dmp");
    // The dump is plain text with titled sections. The checks below find the signal, the faulting
    // address, the registers, the backtrace and the map.
    EXPECT_NE(dump.find("signal 11 (SIGSEGV)\n"), std::string::npos) << dump.substr(0, 400);
    EXPECT_NE(dump.find("address 0x0000000000000000\n"), std::string::npos);
    EXPECT_NE(dump.find("registers\n"), std::string::npos);
    EXPECT_NE(dump.find("backtrace\n #0 0x"), std::string::npos);
    // The backtrace is usable: a frame lies in this program's code, as the map in the report says.
    {
        std::string exe(4096, '\0');
        // readlink does not add a terminating NUL and returns -1 on failure. Clamping to 0 leaves
        // an empty path instead of a negative size.
        exe.resize(size_t(std::max<ssize_t>(0, ::readlink("/proc/self/exe", &exe[0], exe.size()))));
        std::vector<std::pair<unsigned long long, unsigned long long>> code;
        // The map section starts right after the "maps\n" header, which is five characters long.
        std::istringstream lines(dump.substr(dump.find("maps\n") + 5));
        for (std::string line; std::getline(lines, line);)
        {
            unsigned long long from = 0, to = 0;
            char perms[8] = {};
            // Only mappings of this program's file that are executable are kept: perms[2] is the
            // third permission letter, for example the 'x' in "r-xp".
            if (line.find(exe) != std::string::npos &&
                std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3 && perms[2] == 'x')
                code.emplace_back(from, to);
        }
        ASSERT_FALSE(code.empty()) << "the map names this program";
        bool inProgram = false;
        const std::regex frame(" #[0-9]+ 0x([0-9a-f]{16})");
        // The backtrace is the text from the "backtrace" header up to the "maps" header.
        const std::string trace = dump.substr(dump.find("backtrace\n"), dump.find("maps\n") - dump.find("backtrace\n"));
        for (std::sregex_iterator it(trace.begin(), trace.end(), frame), end; it != end; ++it)
        {
            // Each frame address is 16 hex digits. It counts as inside the program when it falls
            // in a half-open range [from, to) of an executable mapping.
            const unsigned long long ip = std::stoull((*it)[1].str(), nullptr, 16);
            for (const auto& range : code)
                inProgram = inProgram || (ip >= range.first && ip < range.second);
        }
        EXPECT_TRUE(inProgram) << trace;
    }

    ReportConfiguration config;
    ASSERT_TRUE(Uploader::readConfigurationDataFromFile(reports() + "Config-" + id, &config));
    EXPECT_EQ(config["BreakpadURL"], server.url("/report/dump"));
    EXPECT_EQ(config["BreakpadProduct"], "Tessera Demo");
    EXPECT_EQ(config["BreakpadVersion"], "117");
    EXPECT_EQ(config["MinidumpID"], id);
    EXPECT_EQ(config["MinidumpDir"], caches.path() + "Breakpad");
    EXPECT_TRUE(std::regex_match(config["BreakpadProcessUpTime"], std::regex("[0-9]+")));
    // The crash time must be exactly ten digits, a whole number of seconds.
    EXPECT_TRUE(std::regex_match(config["BreakpadProcessCrashTime"], std::regex("[0-9]{10}")));
    EXPECT_FALSE(fileExists(reports() + "Config-" + id)) << "reading consumes the configuration";

    // Put it back and launch again: the kit finds it and sends it.
    caches.write("Breakpad/Config-" + id, [&] {
        // The configuration read above is written back in the stored format, because reading it
        // deleted the file.
        std::vector<std::pair<std::string, std::string>> records(config.begin(), config.end());
        return configText(records);
    }());
    // The server's answer becomes the report id, which the kit uses to rename the dump and to
    // write the upload log.
    server.answer("report-4711\n");
    launchAndUpload();
    ASSERT_EQ(server.posts().size(), 1u);
    const Post post = server.posts()[0];
    EXPECT_EQ(post.path, "/report/dump");
    EXPECT_EQ(field(post, "game_name"), "Tessera Demo");
    EXPECT_EQ(field(post, "version_code"), "117");
    EXPECT_EQ(field(post, "ptime"), config["BreakpadProcessUpTime"]);
    // The guid is only checked for its form here, hex between 3 and 24 characters long, because
    // the client makes it itself.
    EXPECT_TRUE(std::regex_match(field(post, "guid"), std::regex("[0-9a-f]{3,24}"))) << field(post, "guid");
    EXPECT_EQ(post.files.count("dump"), 1u);
    EXPECT_EQ(post.files.at("dump"), dump);
    // Guarding with count keeps at() from throwing when an attachment is missing, so a missing
    // file shows up as an empty-string mismatch.
    EXPECT_EQ(post.files.count("qw_device") ? post.files.at("qw_device") : "", "{\"type\": \"ios\"}");
    EXPECT_EQ(post.files.count("qw_debug") ? post.files.at("qw_debug") : "", "debug lines\n");

    EXPECT_FALSE(fileExists(reports() + "Config-" + id));
    EXPECT_FALSE(fileExists(reports() + id + ".dmp"));
    EXPECT_TRUE(fileExists(reports() + "report-4711.dmp")) << "renamed after the server's id";
    // Each successful upload logs one line of the form "<digits>,<report id>".
    EXPECT_TRUE(std::regex_match(readFile(reports() + "uploads.log"), std::regex("[0-9]+,report-4711\n")))
        << readFile(reports() + "uploads.log");
}

TEST_F(CrashReportTest, TheClientIdIsMadeOnceAndKept)
{
    // The first upload makes the client id. The second store is sent by calling sendStoredReports
    // directly, without starting the kit again.
    storeReport("A1", "first");
    launchAndUpload();
    storeReport("A2", "second");
    platform::CrashReportController::sharedInstance()->sendStoredReports();
    ASSERT_TRUE(platform::CrashReportController::sharedInstance()->waitUntilIdle(20000));
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(field(posts[0], "guid"), field(posts[1], "guid"));
    // The id is saved in the writable folder's UserDefault.plist, and that is where the second
    // upload gets it from.
    EXPECT_NE(readFile(writable.file("UserDefault.plist")).find(field(posts[0], "guid")), std::string::npos);
}

TEST_F(CrashReportTest, ReportIdsBecomeFileNamesOnlyWhenPlain)
{
    struct Case
    {
        const char* answer;
        const char* fileName; // in the reports folder
        const char* logged;
    };
    // Answers are trimmed of surrounding whitespace, so " id42 \r\n" becomes "id42". Single dots,
    // dashes and underscores pass. Any slash, "..", an empty answer or a line break inside turns
    // the name into "ERR".
    const Case cases[] = {
        {"abc-7_x.y\n", "abc-7_x.y.dmp", "abc-7_x.y"},
        {"  id42 \r\n", "id42.dmp", "id42"},
        {"../../outside", "ERR.dmp", "ERR"},
        {"a/b", "ERR.dmp", "ERR"},
        {"..", "ERR.dmp", "ERR"},
        {"a..b", "ERR.dmp", "ERR"},
        {"", "ERR.dmp", "ERR"},
        {"two\nlines", "ERR.dmp", "ERR"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // uploads.log and ERR.dmp have the same names in every case, so they are removed first to
        // keep one case from satisfying the next.
        std::remove((reports() + "uploads.log").c_str());
        std::remove((reports() + "ERR.dmp").c_str());
        // A fresh id per case (R1, R2, ...) gives each case its own dump, so the dump's contents
        // show which upload produced a file.
        const std::string id = "R" + std::to_string(++n);
        storeReport(id, "dump " + id);
        server.answer(c.answer);
        launchAndUpload();
        // Stopping the controller lets the next launchAndUpload start the kit afresh.
        platform::CrashReportController::sharedInstance()->stop();
        EXPECT_EQ(readFile(reports() + c.fileName), "dump " + id) << c.answer;
        EXPECT_FALSE(fileExists(reports() + id + ".dmp")) << c.answer;
        const std::string log = readFile(reports() + "uploads.log");
        EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]+," + std::string(c.logged) + "\n"))) << c.answer << log;
    }
    // Neither the plain nor the ".." spelling of a path outside the reports folder may exist after
    // answers that try to climb out of it.
    EXPECT_FALSE(fileExists(caches.path() + "outside.dmp"));
    EXPECT_FALSE(fileExists(caches.path() + "Breakpad/../outside.dmp"));
}

TEST_F(CrashReportTest, SendErrorsNameTheReportErrAndLogNoUpload)
{
    // A 500 status counts as a send error even though the server sends a body.
    server.answer("busy", 500);
    storeReport("E1", "dump E1");
    ::testing::internal::CaptureStderr();
    launchAndUpload();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Breakpad Uploader: Send Error: "), std::string::npos) << err;
    // After a failed send the dump is kept under the name ERR.dmp, and nothing is logged as
    // uploaded.
    EXPECT_EQ(readFile(reports() + "ERR.dmp"), "dump E1");
    EXPECT_FALSE(fileExists(reports() + "uploads.log"));

    // Nobody listening at all.
    platform::CrashReportController::sharedInstance()->stop();
    // The old ERR.dmp is removed so that the next check can only pass on the E2 dump.
    std::remove((reports() + "ERR.dmp").c_str());
    storeReport("E2", "dump E2", {{"BreakpadURL", "http://127.0.0.1:9/dump"}}); // the later record wins in the reader
    platform::CrashReportController::sharedInstance()->sendStoredReports();
    ASSERT_TRUE(platform::CrashReportController::sharedInstance()->waitUntilIdle(20000));
    EXPECT_EQ(readFile(reports() + "ERR.dmp"), "dump E2");
}

TEST_F(CrashReportTest, ReportsOverTheSizeLimitAreDeletedAndOnlyTheDeviceLogIsSent)
{
    // A dump of exactly MAX_MINIDUMP_SIZE bytes is still sent whole.
    const std::string atLimit(size_t(Uploader::MAX_MINIDUMP_SIZE), 'a');
    storeReport("S1", atLimit);
    launchAndUpload();
    ASSERT_EQ(server.posts().size(), 1u);
    EXPECT_EQ(server.posts()[0].files.count("dump"), 1u);
    EXPECT_EQ(server.posts()[0].files.at("dump").size(), atLimit.size());

    platform::CrashReportController::sharedInstance()->stop();
    storeReport("S2", atLimit + "b");
    ::testing::internal::CaptureStderr();
    launchAndUpload();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // One byte over the limit is refused. The logged size is the limit plus the extra "b".
    EXPECT_NE(err.find("Breakpad Uploader: minidump file too large to upload : 2097153\n"), std::string::npos) << err;
    ASSERT_EQ(server.posts().size(), 2u);
    const Post logOnly = server.posts()[1];
    EXPECT_EQ(logOnly.path, "/report/dump");
    // Instead of the dump, a post of type "log" is sent to the same URL. It carries the device log
    // under the name "log", not "qw_device".
    EXPECT_EQ(field(logOnly, "type"), "log");
    EXPECT_EQ(field(logOnly, "game_name"), "Tessera Demo");
    EXPECT_EQ(logOnly.files.count("dump"), 0u);
    EXPECT_EQ(logOnly.files.count("log") ? logOnly.files.at("log") : "", "{\"type\": \"ios\"}");
    EXPECT_FALSE(fileExists(reports() + "S2.dmp")) << "deleted";

    // An empty report file and no device log: nothing is sent at all.
    platform::CrashReportController::sharedInstance()->stop();
    // With the device log removed and an empty dump, there is nothing to send, and the test
    // expects no new post. The dump file is still deleted.
    std::remove(writable.file("qw_device.log").c_str());
    storeReport("S3", "");
    launchAndUpload();
    EXPECT_EQ(server.posts().size(), 2u);
    EXPECT_FALSE(fileExists(reports() + "S3.dmp"));
}

TEST_F(CrashReportTest, ConfigurationReaderRules)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        std::map<std::string, std::string> expected;
    };
    // The literal holds a NUL byte, so the explicit length is needed. Without it the string would
    // stop at the NUL.
    const std::string raw("\xff\xfe\x00\x01", 4);
    // Values are read by their length, not up to a newline. So "a\n1\nxbb\n3\nyyy" gives a = "x",
    // and the key "bb" follows right after. A bad or oversized record ends the reading, but the
    // records before it are kept.
    const Case cases[] = {
        {"records", "a\n1\nxbb\n3\nyyy", {{"a", "x"}, {"bb", "yyy"}}},
        {"empty lines before a key", "\n\na\n2\nxy\n\nb\n0\n", {{"a", "xy"}, {"b", ""}}},
        {"an empty key ends it", "a\n1\nx\n\n", {{"a", "x"}}},
        {"a value longer than the bytes left is refused", "a\n1\nxb\n99\nshort", {{"a", "x"}}},
        {"a huge length is refused", "b\n1\nyc\n999999999999\nz", {{"b", "y"}}},
        {"a length that is not a number", "a\n1\nxb\n1x\nz", {{"a", "x"}}},
        {"no length line", "a\n1\nxb", {{"a", "x"}}},
        {"raw bytes stay raw", "r\n4\n" + raw, {{"r", raw}}},
        {"a later record replaces an earlier one", "a\n1\nxa\n1\ny", {{"a", "y"}}},
    };
    for (const Case& c : cases)
    {
        caches.write("config", c.bytes);
        ReportConfiguration config;
        // Reading reports success even when it stops at a bad record. captureLog keeps the
        // reader's messages out of the test output.
        captureLog([&] { EXPECT_TRUE(Uploader::readConfigurationDataFromFile(caches.file("config"), &config)); });
        EXPECT_EQ(config, (ReportConfiguration(c.expected.begin(), c.expected.end()))) << c.label;
        // The file is removed as soon as it is opened, whatever its contents.
        EXPECT_FALSE(fileExists(caches.file("config"))) << c.label << ": removed when opened";
    }
    ReportConfiguration none;
    // Only a missing file makes the reader return false.
    EXPECT_FALSE(Uploader::readConfigurationDataFromFile(caches.file("missing"), &none));
}

TEST_F(CrashReportTest, FormFieldsByServerTypeAndExtraParameters)
{
    storeReport("T1", "dump T1",
                {{"BreakpadServerType", "socorro"},
                 {"BreakpadProcessCrashTime", "1700000000"},
                 {"BreakpadProcStartTime", "1699999000"},
                 {"BreakpadEmail", "someone@example.org"},
                 {"BreakpadServerParameterPrefix_channel", "store"},
                 {"BreakpadServerParameterPrefix_", "dropped"}});
    launchAndUpload();
    ASSERT_EQ(server.posts().size(), 1u);
    const Post post = server.posts()[0];
    // For the "socorro" server type, the stored keys are renamed (CrashTime, Email, ProductName,
    // StartupTime, Version). A prefixed parameter becomes a field named after its suffix, and an
    // empty suffix is dropped. Because the map is compared whole, no other field may appear.
    EXPECT_EQ(post.fields, (std::map<std::string, std::string>{{"CrashTime", "1700000000"},
                                                               {"Email", "someone@example.org"},
                                                               {"ProductName", "Tessera Demo"},
                                                               {"StartupTime", "1699999000"},
                                                               {"Version", "117"},
                                                               {"channel", "store"}}));

    Uploader uploader;
    uploader.initWithConfig({{"BreakpadServerType", "google"}, {"BreakpadEmail", "a b&c"}});
    // The value is percent-encoded: the space becomes %20, while '&' is left as it is.
    EXPECT_EQ(uploader.queryItemWithName("mail", "BreakpadEmail"), "mail=a%20b&c");
    EXPECT_NE(uploader.dictionaryForServerType("google"), nullptr);
    // Unknown server types have no dictionary, so the code falls back to the default naming.
    EXPECT_EQ(uploader.dictionaryForServerType("other"), nullptr);
    // The client id appears among the parameters even when the configuration does not give one.
    EXPECT_EQ(uploader.parameters().count("guid"), 1u);
}

TEST_F(CrashReportTest, UserInformationAndTheReportUrl)
{
    // A trailing slash is dropped from the report URL.
    SetUserInfo("url", "http://127.0.0.1:1/base/");
    EXPECT_EQ(getReportUrl(), "http://127.0.0.1:1/base");
    // The keys "URL" and "url1" do not match "url", so they stay ordinary user information. The
    // exact key "url" is kept out of getUserInfo.
    SetUserInfo("URL", "upper");
    SetUserInfo("url1", "digit");
    SetUserInfo("version", "1.0.0");
    // Setting a key again replaces its earlier value.
    SetUserInfo("version", "1.0.1");
    EXPECT_EQ(getReportUrl(), "http://127.0.0.1:1/base");
    EXPECT_EQ(getUserInfo(),
              (std::map<std::string, std::string>{{"URL", "upper"}, {"url1", "digit"}, {"version", "1.0.1"}}));

    // Exceptions go to the report URL plus "/exception" with the fields in key order.
    SetUserInfo("url", server.url("/r"));
    SetUserInfo("patch", "3");
    // The send completes before SendException returns, so the post is already there on the next
    // line.
    SendException("boom at line 7");
    ASSERT_EQ(server.posts().size(), 1u) << "sent synchronously";
    Post post = server.posts()[0];
    EXPECT_EQ(post.path, "/r/exception");
    EXPECT_EQ(post.fields, (std::map<std::string, std::string>{{"URL", "upper"},
                                                               {"exception", "boom at line 7"},
                                                               {"patch", "3"},
                                                               {"url1", "digit"},
                                                               {"version", "1.0.1"}}));
    EXPECT_EQ(post.files.count("qw_device") ? post.files.at("qw_device") : "", "{\"type\": \"ios\"}");

    // A user key "exception" replaces the text; without a device log nothing is attached.
    SetUserInfo("exception", "from user info");
    // Removing the device log leaves the next exception post with no attachment.
    std::remove(writable.file("qw_device.log").c_str());
    SendException("the text");
    ASSERT_EQ(server.posts().size(), 2u);
    post = server.posts()[1];
    EXPECT_EQ(field(post, "exception"), "from user info");
    EXPECT_TRUE(post.files.empty());

    // An empty URL turns exception reports off.
    SetUserInfo("url", "");
    // With the URL empty, nothing is posted and the count stays at 2.
    SendException("not sent");
    EXPECT_EQ(server.posts().size(), 2u);
}

TEST_F(CrashReportTest, SendExceptionWaitsAtMostTheUploadTimeout)
{
    // The server waits 13000 ms before it answers, longer than the client is willing to wait.
    server.setDelay(std::chrono::milliseconds(13000));
    SetUserInfo("url", server.url());
    const auto start = std::chrono::steady_clock::now();
    SendException("slow server");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The bounds, 9.5 to 12 s, show that the call gives up at its own timeout rather than waiting
    // out the server's delay. The server still records the post.
    EXPECT_GE(seconds, 9.5);
    EXPECT_LT(seconds, 12.0);
    EXPECT_EQ(server.posts().size(), 1u);
}
