// Data and file tasks end to end against the local server: results, progress, error codes and
// texts, and the downloader's life cycle.

#include "network/DownloadTestSupport.h"

#include "platform/linux/AppPaths.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace download_test {
namespace {

// Names in the folder without . and .., sorted so comparisons do not depend on readdir's order;
// empty when the folder cannot be opened.
std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(path.c_str()))
    {
        while (dirent* entry = ::readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DownloaderHintsTest, DefaultsAreSixTasksFortyFiveSecondsAndTmp)
{
    const DownloaderHints hints;
    EXPECT_EQ(hints.countOfMaxProcessingTasks, 6u);
    EXPECT_EQ(hints.timeoutInSeconds, 45u);
    EXPECT_EQ(hints.tempFileNameSuffix, ".tmp");
}

TEST_F(DownloadTest, EmptyUrlOrPathIsRefusedInsideTheCreateCall)
{
    struct Case
    {
        const char* name;
        bool file;
        std::string url;
        std::string path;
        const char* text;
    };
    // The data task reports its own text and the file task another; all three use code -1 and
    // internal code 0.
    const Case cases[] = {
        {"data, no URL", false, "", "", "URL or is empty."},
        {"file, no URL", true, "", dir.file("a.bin"), "URL or storage path is empty."},
        {"file, no path", true, server.url("/file/10"), "", "URL or storage path is empty."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        auto task = c.file ? downloader.createDownloadFileTask(c.url, c.path, "refused")
                           : downloader.createDownloadDataTask(c.url, "refused");
        EXPECT_EQ(task, nullptr);
        // The error must already be in the journal when the create call returns, not delivered on
        // a later frame.
        ASSERT_EQ(journal.errors.size(), 1u) << "expected the error before the call returned";
        EXPECT_EQ(journal.errors[0].id, "refused");
        EXPECT_EQ(journal.errors[0].code, -1);
        EXPECT_EQ(journal.errors[0].internal, 0);
        EXPECT_EQ(journal.errors[0].text, c.text);

        // A downloader with no callbacks refuses the same input the same way.
        Downloader silent;
        EXPECT_EQ(c.file ? silent.createDownloadFileTask(c.url, c.path) : silent.createDownloadDataTask(c.url),
                  nullptr);
        pumpFor(std::chrono::milliseconds(50));
        // After 50 ms of frames the journal still holds one ended task, so the refusal is not
        // reported a second time.
        EXPECT_EQ(journal.ended.size(), 1u);
    }
}

TEST_F(DownloadTest, DataTaskDeliversTheBodyWithProgress)
{
    struct Case
    {
        const char* path;
        size_t size;
        int64_t expected;
    };
    // A chunked body has no announced size, so expected is -1; an empty body is checked only for
    // its content.
    const Case cases[] = {
        {"/file/300000", 300000, 300000},
        {"/chunked/300000", 300000, -1},
        {"/file/0", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        auto task = downloader.createDownloadDataTask(server.url(c.path), "data");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->requestURL, server.url(c.path));
        EXPECT_EQ(task->identifier, "data");
        EXPECT_TRUE(task->storagePath.empty());
        ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
        EXPECT_TRUE(journal.data["data"] == DownloadTestServer::content(c.size)) << "body differs";

        const auto steps = journal.progressOf("data");
        // An empty body brings no progress to check.
        if (c.size == 0)
            continue;
        ASSERT_FALSE(steps.empty());
        int64_t previous = 0;
        for (const auto& step : steps)
        {
            EXPECT_GT(step.total, previous);
            // For a data task each step reports the whole amount received so far, so bytes equals
            // total.
            EXPECT_EQ(step.bytes, step.total) << "nothing was taken out of the received chunks";
            EXPECT_EQ(step.expected, c.expected);
            previous = step.total;
        }
        EXPECT_EQ(steps.back().total, static_cast<int64_t>(c.size));
    }
}

TEST_F(DownloadTest, DataTaskEndsInSuccessWhateverTheStatus)
{
    Downloader downloader;
    Journal journal;
    journal.attach(downloader);
    downloader.createDownloadDataTask(server.url("/status/404"), "missing");
    ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
    EXPECT_TRUE(journal.errors.empty());
    // A data task delivers the body of an error page as its result, here the server's text for a
    // 404.
    EXPECT_EQ(journal.data["missing"], "status 404");
}

TEST_F(DownloadTest, FileTaskPutsTheWholeFileInPlace)
{
    struct Case
    {
        const char* path;
        size_t size;
        bool progress;
    };
    // Each size is checked against DownloadTestServer::content, and the redirect must be followed
    // to a 5000-byte body.
    const Case cases[] = {
        {"/file/1048576", 1048576, true},
        {"/redirect/5000", 5000, true},
        // No announced size, nothing to measure progress against.
        {"/chunked/200000", 200000, false},
        {"/file/0", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        tessera_test::TempDir folder;
        const std::string target = folder.file("out.bin");
        // An older file stands at the destination to show it is replaced whole.
        folder.write("out.bin", "an older file");
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        auto task = downloader.createDownloadFileTask(server.url(c.path), target, "file");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->storagePath, target);
        ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
        EXPECT_EQ(journal.files, std::vector<std::string>{"file"});
        EXPECT_TRUE(readFile(target) == DownloadTestServer::content(c.size)) << "file differs";
        // The temporary file must be gone after success.
        EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{"out.bin"}) << "temporary files left";

        const auto steps = journal.progressOf("file");
        if (!c.progress)
        {
            // Chunked and empty bodies give no progress events for a file task.
            EXPECT_TRUE(steps.empty());
            continue;
        }
        ASSERT_FALSE(steps.empty());
        int64_t sum = 0;
        for (const auto& step : steps)
        {
            // For a file task each step carries only the new bytes, so their running sum is the
            // total: steps of 16384 and 16384 give totals 16384 and 32768.
            sum += step.bytes;
            EXPECT_EQ(step.total, sum);
            EXPECT_EQ(step.expected, static_cast<int64_t>(c.size));
        }
        EXPECT_EQ(sum, static_cast<int64_t>(c.size));
    }
}

TEST_F(DownloadTest, TwoTasksForOneFileDoNotMixTheirBytes)
{
    Downloader downloader;
    Journal journal;
    journal.attach(downloader);
    // Both tasks write one destination and, with the default limit of six, may run at once; both
    // bodies are the same 600000 bytes, so the file must equal them whichever ends last.
    downloader.createDownloadFileTask(server.url("/file/600000"), dir.file("same.bin"), "a");
    downloader.createDownloadFileTask(server.url("/chunked/600000"), dir.file("same.bin"), "b");
    ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == 2; }));
    EXPECT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    EXPECT_TRUE(readFile(dir.file("same.bin")) == DownloadTestServer::content(600000));
    // No temporary file of either task may be left beside the destination.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"same.bin"});
}

TEST_F(DownloadTest, FileTaskWithErrorStatusFailsAndLeavesTheDestination)
{
    for (const char* status : {"404", "500"})
    {
        SCOPED_TRACE(status);
        const std::string url = server.url(std::string("/status/") + status);
        tessera_test::TempDir folder;
        folder.write("kept.bin", "old");
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        // e has an existing file that must survive; n names a file that must not be created.
        downloader.createDownloadFileTask(url, folder.file("kept.bin"), "e");
        downloader.createDownloadFileTask(url, folder.file("new.bin"), "n");
        ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == 2; }));
        for (const char* id : {"e", "n"})
        {
            const Journal::Error* error = journal.errorOf(id);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code, -3);
            EXPECT_EQ(error->internal, 0);
            // Code -3 and internal 0, with a text naming the URL and the HTTP status.
            EXPECT_EQ(error->text, "Downloader: Failed to download " + url + " with status code (" + status + ")");
        }
        EXPECT_EQ(readFile(folder.file("kept.bin")), "old");
        EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{"kept.bin"});
    }
}

TEST_F(DownloadTest, DestinationThatCannotBeMadeFailsWithMinusTwo)
{
    struct Case
    {
        const char* name;
        std::string path;
        int internal;
    };
    // The folder is made with a file inside so it exists and its content can be checked
    // afterwards.
    dir.write("folder/inside", "x");
    // Each path fails with code -2 and the errno of the failed open as the internal code: a
    // missing parent folder, a folder in the way, and a file URL given as a storage path.
    const Case cases[] = {
        {"missing folder", dir.file("missing/deeper/out.bin"), ENOENT},
        {"a folder stands there", dir.file("folder"), EISDIR},
        {"a file URL", "file://" + dir.file("url.bin"), EINVAL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        downloader.createDownloadFileTask(server.url("/file/4096"), c.path, "f");
        ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        ASSERT_EQ(journal.errors.size(), 1u);
        EXPECT_EQ(journal.errors[0].code, -2);
        EXPECT_EQ(journal.errors[0].internal, c.internal);
        // The text is the system's message for that errno.
        EXPECT_EQ(journal.errors[0].text, std::strerror(c.internal));
    }
    // Missing parent folders are not created.
    EXPECT_FALSE(fileExists(dir.file("missing")));
    EXPECT_EQ(readFile(dir.file("folder/inside")), "x");
    EXPECT_EQ(listFolder(dir.file("folder")), std::vector<std::string>{"inside"});
    // Nothing else, such as a temporary file, is left in the test folder.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"folder"});
}

TEST_F(DownloadTest, RelativeStoragePathLandsInTheWritableFolder)
{
    // The writable path is global, so it is saved here and put back below.
    const std::string saved = tessera::platform::getWritablePath();
    tessera::platform::setWritablePath(dir.path());
    // The sub folder is made first, since missing folders are not created.
    dir.write("sub/keep", "");
    Downloader downloader;
    Journal journal;
    journal.attach(downloader);
    downloader.createDownloadFileTask(server.url("/file/777"), "sub/relative.bin", "r");
    const bool ended = pumpUntil([&] { return !journal.ended.empty(); });
    // Restored before the ASSERTs so that a failed check cannot leave the writable path pointing
    // at the test folder.
    tessera::platform::setWritablePath(saved);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].text;
    EXPECT_TRUE(readFile(dir.file("sub/relative.bin")) == DownloadTestServer::content(777));
}

TEST_F(DownloadTest, TransferFailuresReportCurlCodeAndText)
{
    struct Case
    {
        const char* name;
        std::string url;
        bool file;
        uint32_t timeout;
        int internal;
    };
    // Only the stall case uses a 1-second timeout; the others fail on their own, each with code -3
    // and curl's code as the internal code.
    const Case cases[] = {
        {"nobody listens", "http://127.0.0.1:1/x", false, 45, CURLE_COULDNT_CONNECT},
        {"ftp is not fetched", "ftp://127.0.0.1:1/x", true, 45, CURLE_UNSUPPORTED_PROTOCOL},
        {"local files are not read", "file:///etc/hostname", false, 45, CURLE_UNSUPPORTED_PROTOCOL},
        {"no host", "http://", false, 45, CURLE_URL_MALFORMAT},
        {"connection cut, data", server.url("/cut/100000"), false, 45, CURLE_PARTIAL_FILE},
        {"connection cut, file", server.url("/cut/100000"), true, 45, CURLE_PARTIAL_FILE},
        {"server stalls", server.url("/hold/stall"), true, 1, CURLE_OPERATION_TIMEDOUT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DownloaderHints hints;
        hints.timeoutInSeconds = c.timeout;
        tessera_test::TempDir folder;
        Downloader downloader(hints);
        Journal journal;
        journal.attach(downloader);
        const auto started = std::chrono::steady_clock::now();
        if (c.file)
            downloader.createDownloadFileTask(c.url, folder.file("out.bin"), "t");
        else
            downloader.createDownloadDataTask(c.url, "t");
        ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        ASSERT_EQ(journal.errors.size(), 1u);
        EXPECT_EQ(journal.errors[0].code, -3);
        EXPECT_EQ(journal.errors[0].internal, c.internal);
        EXPECT_FALSE(journal.errors[0].text.empty());
        // Every failure must come within 5 seconds, well under the 45-second timeout of most
        // cases.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // A failed file task leaves nothing in its folder.
        EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{}) << "a failed file was left";
    }
    // The stalled request is still held by the server and is released here.
    server.release("stall");
}

// The timeout is an idle limit: a transfer with no byte for that long ends within a second of it,
// whether the server fell silent before its header or after a few bytes of the body.
TEST_F(DownloadTest, StalledTransfersEndWithinASecondOfTheirIdleLimit)
{
    struct Case
    {
        const char* name;
        const char* path;
        bool file;
    };
    // Each case stops sending: one before any header, two after ten bytes of body, for a data and
    // for a file task.
    const Case cases[] = {
        {"silent before the header", "/hold/idleheader", false},
        {"silent after ten bytes, data", "/trickle/idledata", false},
        {"silent after ten bytes, file", "/trickle/idlefile", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DownloaderHints hints;
        hints.timeoutInSeconds = 1;
        tessera_test::TempDir folder;
        Downloader downloader(hints);
        Journal journal;
        journal.attach(downloader);
        const auto started = std::chrono::steady_clock::now();
        if (c.file)
            downloader.createDownloadFileTask(server.url(c.path), folder.file("out.bin"), "t");
        else
            downloader.createDownloadDataTask(server.url(c.path), "t");
        ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(journal.errors.size(), 1u);
        EXPECT_EQ(journal.errors[0].code, -3);
        EXPECT_EQ(journal.errors[0].internal, CURLE_OPERATION_TIMEDOUT);
        // With a 1-second limit the end must come between 0.95 and 2 seconds after the start.
        EXPECT_GE(seconds, 0.95);
        EXPECT_LT(seconds, 2.0);
    }
    // Frees the three requests the server still holds.
    for (const char* name : {"idleheader", "idledata", "idlefile"})
        server.release(name);
}

TEST_F(DownloadTest, TaskReportsAfterItsPointerWasDropped)
{
    Downloader downloader;
    Journal journal;
    journal.attach(downloader);
    // The shared pointer from the create call is dropped at once; only a weak pointer watches the
    // task.
    std::weak_ptr<const DownloadTask> watch = downloader.createDownloadDataTask(server.url("/file/100"), "dropped");
    ASSERT_TRUE(pumpUntil([&] { return !journal.ended.empty(); }));
    // The task still reports its 100-byte body.
    EXPECT_EQ(journal.data["dropped"].size(), 100u);
    EXPECT_TRUE(watch.expired()) << "the back end let go of the ended task";
}

TEST_F(DownloadTest, NoCallbackArrivesAfterTheDownloaderIsDestroyed)
{
    Journal journal;
    {
        Downloader downloader;
        journal.attach(downloader);
        downloader.createDownloadDataTask(server.url("/file/2000"), "quick");
        downloader.createDownloadFileTask(server.url("/hold/gone"), dir.file("gone.bin"), "held");
        // Waited for without frames, so that nothing is delivered before the downloader goes:
        // the quick task's events wait on the scheduler by then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Sleeps instead of pumping frames until the held request reaches the server, giving up
        // after 15 seconds.
        while (server.holding().size() != 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(server.holding().size(), 1u);
        // Gives the quick task time to finish in the background while its events stay queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Releasing after the downloader is gone lets the held transfer end; nothing may be written or
    // reported.
    server.release("gone");
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(journal.ended.empty());
    EXPECT_TRUE(journal.progress.empty());
    EXPECT_FALSE(fileExists(dir.file("gone.bin")));
}

TEST_F(DownloadTest, DownloaderMayBeDestroyedFromItsOwnCallback)
{
    auto downloader = std::make_unique<Downloader>();
    int calls = 0;
    // The first error destroys the downloader from inside its own callback.
    downloader->onTaskError = [&](const DownloadTask&, int, int, const std::string&) {
        ++calls;
        downloader.reset();
    };
    downloader->onDataTaskSuccess = [&](const DownloadTask&, std::vector<unsigned char>&) { ++calls; };
    downloader->createDownloadDataTask(server.url("/hold/late"));
    // Two 404 file tasks fail, but only the first error may be delivered, since the downloader is
    // gone after it.
    downloader->createDownloadFileTask(server.url("/status/404"), dir.file("a.bin"));
    downloader->createDownloadFileTask(server.url("/status/404"), dir.file("b.bin"));
    // Pumps frames until the error callback has reset the pointer.
    ASSERT_TRUE(pumpUntil([&] { return downloader == nullptr; }));
    server.release("late");
    pumpFor(std::chrono::milliseconds(200));
    // One call in all: no second error, and no data for the late task once it is released.
    EXPECT_EQ(calls, 1);

    // Refused inside the create call, from the same callback.
    downloader = std::make_unique<Downloader>();
    // The refusal comes inside the create call, so the reset happens before that call returns.
    downloader->onTaskError = [&](const DownloadTask&, int, int, const std::string&) { downloader.reset(); };
    EXPECT_EQ(downloader->createDownloadDataTask(""), nullptr);
    EXPECT_EQ(downloader, nullptr);
}

TEST_F(DownloadTest, LogLinesNameTheCurlBackEnd)
{
    // Capture starts before the block so the destructor lines printed at its end are caught.
    testing::internal::CaptureStdout();
    {
        Downloader downloader;
        Journal journal;
        journal.attach(downloader);
        downloader.createDownloadDataTask(server.url("/file/10"), "d");
        downloader.createDownloadFileTask(server.url("/file/10"), dir.file("f.bin"), "f");
        // The result of the wait is not checked; the log lines decide.
        pumpUntil([&] { return journal.ended.size() == 2; });
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The file task reports finishing into f.bin.tmp, the destination plus the default suffix.
    for (const std::string& line :
         {"DownloaderCurlImpl createDataTask: " + server.url("/file/10"),
          "DownloaderCurlImpl createFileTask: " + server.url("/file/10"),
          "DownloaderCurlImpl dataTask: \"" + server.url("/file/10") + "\" didReceiveDataLen 10",
          "DownloaderCurlImpl downloadTask: \"" + server.url("/file/10") + "\" didFinishDownloadingToURL file://" +
              dir.file("f.bin.tmp"),
          "DownloaderCurlImpl task: \"" + server.url("/file/10") + "\" didCompleteWithError: 0 errDesc: ",
          std::string("Destruct DownloaderCurlImpl 0x"), std::string("Destruct DownloaderCurl 0x")})
        EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << out;
}

} // namespace
} // namespace download_test
