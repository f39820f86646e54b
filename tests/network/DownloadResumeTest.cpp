// Unfinished file downloads: the temporary file and its resume record, resuming with Range and
// If-Range, restarting when the server's file changed, and a destination that is never left
// half written.

#include "network/DownloadTestSupport.h"

#include "network/DownloadResumeRecord.h"

#include <curl/curl.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied so the child test inherits it with two added variables.
extern char** environ;

namespace download_test {
namespace {

using tessera::network::DownloadResumeRecord;

// Size served by /resumable/400000; half of it, 200000, is the resume offset seen in the Range
// headers below.
const size_t kSize = 400000;

class DownloadResumeTest : public DownloadTest
{
protected:
    std::string url() const { return server.url("/resumable/400000"); }
    std::string target() const { return dir.file("patch.bin"); }
    // The default temporary file is the destination plus .tmp, and its resume record is the
    // temporary name plus .resume.
    std::string temp() const { return target() + ".tmp"; }
    std::string record() const { return temp() + ".resume"; }

    // Starts the file, waits until half of it is on disk, then destroys the downloader.
    void interruptHalfway(const DownloaderHints& hints = DownloaderHints())
    {
        // In STALL_HALF mode the server sends half the body and then stops, so the task is still
        // running when the downloader is destroyed at the end of this scope.
        server.setFreshMode(DownloadTestServer::FreshMode::STALL_HALF);
        Downloader downloader(hints);
        Journal journal;
        journal.attach(downloader);
        downloader.createDownloadFileTask(url(), target(), "first");
        ASSERT_TRUE(pumpUntil([&] {
            // With kSize 400000 the wait ends once at least 200000 bytes are counted.
            return !journal.progress.empty() && journal.progress.back().total >= static_cast<int64_t>(kSize / 2);
        }));
        EXPECT_TRUE(journal.ended.empty());
    }

    // Downloads the file again with a fresh downloader; the journal of that run.
    Journal downloadAgain()
    {
        // FULL mode lets this run receive the rest of the file, or all of it when no resume is
        // made.
        server.setFreshMode(DownloadTestServer::FreshMode::FULL);
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        downloader.createDownloadFileTask(url(), target(), "again");
        // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void.
        EXPECT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        return journal;
    }

    DownloadTestServer::Seen lastRequest() const
    {
        const auto seen = server.seen();
        // Gives an empty Seen when the server got no request, so the checks compare default fields
        // instead of reading past the end.
        return seen.empty() ? DownloadTestServer::Seen() : seen.back();
    }
};

TEST_F(DownloadResumeTest, DestroyedDownloaderKeepsPartialFileAndRecord)
{
    dir.write("patch.bin", "the installed version");
    interruptHalfway();
    // A destination that was already there stays as it was while the new file grows in the
    // temporary file.
    EXPECT_EQ(readFile(target()), "the installed version") << "the destination was touched";
    EXPECT_TRUE(readFile(temp()) == DownloadTestServer::content(kSize).substr(0, kSize / 2));
    DownloadResumeRecord saved;
    ASSERT_TRUE(saved.read(record()));
    EXPECT_EQ(saved.url, url());
    EXPECT_EQ(saved.offset, static_cast<int64_t>(kSize / 2));
    EXPECT_EQ(saved.etag, "\"v1\"");
    // The record keeps the server's validators so that a later run can check the file did not
    // change.
    EXPECT_EQ(saved.lastModified, "Wed, 01 Jan 2025 00:00:00 GMT");
}

TEST_F(DownloadResumeTest, SameUrlAndPathResumeWithRangeAndAppend)
{
    interruptHalfway();
    // stdout is captured to find the resume line the back end prints.
    testing::internal::CaptureStdout();
    const Journal journal = downloadAgain();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize));
    // The second request asks for the bytes from 200000 on, and only if the tag still matches v1.
    EXPECT_EQ(lastRequest().range, "bytes=200000-");
    EXPECT_EQ(lastRequest().ifRange, "\"v1\"");
    // On success the temporary file becomes the destination and the record is removed.
    EXPECT_FALSE(fileExists(temp()));
    EXPECT_FALSE(fileExists(record()));
    EXPECT_NE(out.find("didResumeAtOffset: 200000"), std::string::npos) << out;

    // Progress counts the whole file: the resumed part is already written.
    ASSERT_FALSE(journal.progress.empty());
    // Totals start from the 200000 bytes already on disk: a first step of 16384 bytes must report
    // a total of 216384, while expected stays 400000.
    int64_t sum = kSize / 2;
    for (const auto& step : journal.progress)
    {
        sum += step.bytes;
        EXPECT_EQ(step.total, sum);
        EXPECT_EQ(step.expected, static_cast<int64_t>(kSize));
    }
    EXPECT_EQ(sum, static_cast<int64_t>(kSize));
}

TEST_F(DownloadResumeTest, ChangedFileOnTheServerRestartsFromTheStart)
{
    interruptHalfway();
    // The server now answers with new validators, so the saved tag no longer matches.
    server.setValidators("\"v2\"", "Thu, 02 Jan 2025 00:00:00 GMT");
    const Journal journal = downloadAgain();
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    // The retry still sends the old tag; the server answers with the whole file instead of the
    // range, and the old half must be thrown away.
    EXPECT_EQ(lastRequest().ifRange, "\"v1\"");
    EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize)) << "the old half was kept";
    EXPECT_FALSE(fileExists(temp()));
    EXPECT_FALSE(fileExists(record()));
}

TEST_F(DownloadResumeTest, ValidatorIsAStrongTagElseTheDateElseNoResume)
{
    struct Case
    {
        const char* name;
        std::string etag;
        std::string lastModified;
        std::string ifRange;
    };
    // A weak tag is not used and the date stands in for it; with a weak tag and no date there is
    // nothing to send, so no resume is made.
    const Case cases[] = {
        {"weak tag", "W/\"w1\"", "Fri, 03 Jan 2025 00:00:00 GMT", "Fri, 03 Jan 2025 00:00:00 GMT"},
        {"date only", "", "Sat, 04 Jan 2025 00:00:00 GMT", "Sat, 04 Jan 2025 00:00:00 GMT"},
        {"nothing to check with", "W/\"w2\"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.setValidators(c.etag, c.lastModified);
        interruptHalfway();
        // A record and a temporary file are kept only when there is a validator to resume with.
        EXPECT_EQ(fileExists(record()), !c.ifRange.empty());
        EXPECT_EQ(fileExists(temp()), !c.ifRange.empty()) << "an unusable partial file was kept";
        const Journal journal = downloadAgain();
        ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
        EXPECT_EQ(lastRequest().ifRange, c.ifRange);
        // The range from 200000 on is asked for only together with an If-Range validator.
        EXPECT_EQ(lastRequest().range, c.ifRange.empty() ? "" : "bytes=200000-");
        EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize));
    }
}

TEST_F(DownloadResumeTest, ConnectionCutMidBodyKeepsThePartForTheRetry)
{
    // CUT_HALF closes the connection midway, so the task ends in an error instead of being
    // destroyed.
    server.setFreshMode(DownloadTestServer::FreshMode::CUT_HALF);
    {
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        downloader.createDownloadFileTask(url(), target(), "cut");
        ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        ASSERT_EQ(journal.errors.size(), 1u);
        EXPECT_EQ(journal.errors[0].code, -3);
        EXPECT_EQ(journal.errors[0].internal, CURLE_PARTIAL_FILE);
    }
    EXPECT_FALSE(fileExists(target()));
    // No destination appears after the failure, but the record survives for the next run.
    EXPECT_TRUE(fileExists(record()));
    const Journal journal = downloadAgain();
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    EXPECT_EQ(lastRequest().range, "bytes=200000-");
    EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize));
}

TEST_F(DownloadResumeTest, RecordThatDoesNotFitIsNotUsed)
{
    struct Case
    {
        const char* name;
        std::string url;
        int64_t offset;
        size_t tempSize;
        std::vector<std::string> ranges;
    };
    // Each case writes a temporary file and a record that do not match; ranges lists the Range
    // header of every request made afterwards, empty when none was sent.
    const Case cases[] = {
        // Offset at the end: the server answers 416 and the file is fetched whole.
        {"range past the end", url(), static_cast<int64_t>(kSize), kSize, {"bytes=400000-", ""}},
        {"another URL", server.url("/resumable/1"), 1000, 1000, {""}},
        {"temporary file shorter than the record", url(), 5000, 10, {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Requests made before this case are skipped when the ranges are collected.
        const size_t before = server.seen().size();
        dir.write("patch.bin.tmp", DownloadTestServer::content(kSize).substr(0, c.tempSize));
        DownloadResumeRecord stale;
        stale.url = c.url;
        stale.offset = c.offset;
        stale.etag = "\"v1\"";
        // The record is written by hand, so its fields, not a real interruption, decide whether a
        // resume is tried.
        ASSERT_TRUE(stale.write(record()));
        const Journal journal = downloadAgain();
        ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
        EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize));
        std::vector<std::string> ranges;
        const auto seen = server.seen();
        for (size_t i = before; i < seen.size(); ++i)
            ranges.push_back(seen[i].range);
        EXPECT_EQ(ranges, c.ranges);
        // Every unusable record is deleted once the download succeeds.
        EXPECT_FALSE(fileExists(record()));
    }
}

TEST_F(DownloadResumeTest, EmptySuffixKeepsNoResumeDataAndNeverTouchesTheDestination)
{
    dir.write("patch.bin", "the installed version");
    DownloaderHints hints;
    // With an empty suffix there is no temporary file name, so neither partial data nor a record
    // is kept.
    hints.tempFileNameSuffix = "";
    interruptHalfway(hints);
    EXPECT_EQ(readFile(target()), "the installed version");
    // temp() and record() still name the default .tmp files, which must not exist.
    EXPECT_FALSE(fileExists(temp()));
    EXPECT_FALSE(fileExists(record()));

    server.setFreshMode(DownloadTestServer::FreshMode::FULL);
    Downloader downloader(hints);
    Journal journal;
    journal.attach(downloader);
    downloader.createDownloadFileTask(url(), target(), "again");
    ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize));
    // With nothing saved, the second run asks for the whole file.
    EXPECT_EQ(lastRequest().range, "");
}

// Run in a child process by the test below: downloads until half the file is on disk, says so
// with a marker file, then waits to be killed.
TEST(DownloadKillChild, DISABLED_DownloadUntilKilled)
{
    const char* url = std::getenv("DOWNLOAD_KILL_URL");
    const char* path = std::getenv("DOWNLOAD_KILL_PATH");
    ASSERT_TRUE(url && path);
    // This plain TEST has no fixture set-up, so the director instance is made here before the
    // downloader.
    tessera::Director::getInstance();
    Downloader downloader;
    Journal journal;
    journal.attach(downloader);
    downloader.createDownloadFileTask(url, path, "killed");
    ASSERT_TRUE(pumpUntil(
        [&] { return !journal.progress.empty() && journal.progress.back().total >= static_cast<int64_t>(kSize / 2); }));
    // The marker file beside the destination tells the parent that half the file is on disk.
    std::FILE* ready = std::fopen((std::string(path) + ".ready").c_str(), "w");
    ASSERT_NE(ready, nullptr);
    std::fclose(ready);
    // Keeps the process running far longer than the parent needs to kill it.
    pumpFor(std::chrono::seconds(20));
}

TEST_F(DownloadResumeTest, KilledProcessLeavesTheDestinationWhole)
{
    dir.write("patch.bin", "the installed version");
    server.setFreshMode(DownloadTestServer::FreshMode::STALL_HALF);

    std::vector<std::string> env;
    // Copies the parent's environment and adds the URL and path the child reads.
    for (char** entry = environ; *entry; ++entry)
        env.push_back(*entry);
    env.push_back("DOWNLOAD_KILL_URL=" + url());
    env.push_back("DOWNLOAD_KILL_PATH=" + target());
    std::vector<char*> envp;
    // envp points into the strings held by env, so env must not change after this loop.
    for (std::string& entry : env)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    // Runs this same test binary through the Linux /proc link, filtered to the disabled child
    // test.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=DownloadKillChild.DISABLED_DownloadUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {&self[0], &filter[0], &disabled[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to /dev/null so its gtest output does not mix with the parent's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const bool ready = pumpUntil([&] { return fileExists(target() + ".ready"); });
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // ready is checked only after the kill and waitpid, so the child is stopped and reaped even
    // when it never got half the file.
    ASSERT_TRUE(ready) << "the child never got half the file";
    // The child must have died of the signal rather than ended on its own.
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(readFile(target()), "the installed version") << "the kill left a broken destination";
    // The kill leaves the first half in the temporary file, and the next run resumes from it.
    EXPECT_TRUE(readFile(temp()) == DownloadTestServer::content(kSize).substr(0, kSize / 2));
    const Journal journal = downloadAgain();
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    EXPECT_TRUE(readFile(target()) == DownloadTestServer::content(kSize));
}

TEST(DownloadResumeRecordTest, RoundTripsAndRefusesWhatIsNotARecord)
{
    tessera_test::TempDir dir;
    DownloadResumeRecord record;
    // The values hold '=' signs, and the offset needs more than 32 bits; all must come back
    // unchanged.
    record.url = "http://127.0.0.1/a?b=c=d";
    record.offset = 123456789012LL;
    record.etag = "\"x=y\"";
    record.lastModified = "Wed, 01 Jan 2025 00:00:00 GMT";
    ASSERT_TRUE(record.write(dir.file("r")));
    DownloadResumeRecord back;
    ASSERT_TRUE(back.read(dir.file("r")));
    EXPECT_EQ(back.url, record.url);
    EXPECT_EQ(back.offset, record.offset);
    EXPECT_EQ(back.etag, record.etag);
    EXPECT_EQ(back.lastModified, record.lastModified);

    record.url = "http://127.0.0.1/a\nurl=http://elsewhere/";
    // A newline inside a field is refused on write and leaves no file behind.
    EXPECT_FALSE(record.write(dir.file("r2")));
    EXPECT_FALSE(fileExists(dir.file("r2")));

    // Texts refused on read: empty, no header line, no url, a negative offset, an offset with
    // trailing letters, and no offset.
    const char* const bad[] = {"",
                               "url=http://x/\noffset=1\n",
                               "tessera-download-resume 1\noffset=1\n",
                               "tessera-download-resume 1\nurl=http://x/\noffset=-4\n",
                               "tessera-download-resume 1\nurl=http://x/\noffset=9z\n",
                               "tessera-download-resume 1\nurl=http://x/\n"};
    for (const char* text : bad)
    {
        dir.write("bad", text);
        EXPECT_FALSE(back.read(dir.file("bad"))) << text;
    }
    // A file that does not exist is refused too.
    EXPECT_FALSE(back.read(dir.file("none")));
}

} // namespace
} // namespace download_test
