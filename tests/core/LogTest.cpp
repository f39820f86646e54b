/*
 * Checks the logging function: a call prints its formatted text plus one line feed to stdout and,
 * while a log file is open, appends the same line to that file; a line the formatter cannot
 * produce is dropped from both. The LogFile fixture opens a file in a fresh temporary directory
 * before each of its tests and closes it afterwards, so fileText reads only what that test wrote.
 * The tests cover printf-style formatting, lines on both sides of the internal buffer size, a
 * formatter failure, and many threads logging at once. The last test covers Console, which opens
 * the file under the writable path and stops the logging to it once the console is released.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Console.h"
#include "core/Log.h"
#include "platform/linux/AppPaths.h"
#include "support/TempDir.h"

using namespace tessera;
using tessera_test::TempDir;

namespace {

// Runs fn with stdout captured and returns what it printed.
template <typename Fn> std::string captureStdout(Fn fn)
{
    // Capture starts before fn runs and is read back right after, so the returned text is only
    // what fn printed.
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

class LogFile : public testing::Test
{
protected:
    // ASSERT_TRUE in SetUp aborts the test when the file cannot be opened, so no test body runs
    // against a file that is not there.
    void SetUp() override { ASSERT_TRUE(logging::openLogFile(dir.file("qw_debug.log").c_str())); }
    // Closing here means the next test's SetUp opens a new file in its own directory, and no lines
    // carry over between tests.
    void TearDown() override { logging::closeLogFile(); }
    std::string fileText() const { return dir.read("qw_debug.log"); }

    // Members are destroyed after TearDown has run, so the log file is closed before its directory
    // is removed.
    TempDir dir;
};

} // namespace

TEST_F(LogFile, EachCallWritesOneLineWithExactlyOneLineFeed)
{
    // Each case holds one log call wrapped in captureStdout. Its expected text is both what stdout
    // must show and what the file must gain.
    struct Case
    {
        const char* label;
        // A plain function pointer is enough because none of the case lambdas captures anything,
        // so each converts to one.
        std::string (*emit)();
        std::string expected;
    };
    // A line feed is appended whatever the text ends with: "done\n" prints "done\n\n", and an
    // empty string prints a bare "\n".
    const Case cases[] = {
        {"plain", [] { return captureStdout([] { log("hello"); }); }, "hello\n"},
        {"printf arguments", [] { return captureStdout([] { log("%d-%s-%.2f", 7, "x", 1.5); }); }, "7-x-1.50\n"},
        {"text already ending in a line feed", [] { return captureStdout([] { log("done\n"); }); }, "done\n\n"},
        {"empty", [] { return captureStdout([] { log("%s", ""); }); }, "\n"},
    };
    std::string expectedFile;
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.emit(), c.expected) << c.label;
        // The file is appended in the same order as the calls, so the expected file is the cases
        // joined: "hello\n7-x-1.50\ndone\n\n\n".
        expectedFile += c.expected;
    }
    EXPECT_EQ(fileText(), expectedFile) << "the file gets the same lines as stdout";
}

TEST_F(LogFile, LinesAroundTheStaticBufferSizeAreWrittenWhole)
{
    // 16,380 characters fit the static 16 KB buffer; longer lines take a heap buffer.
    const size_t lengths[] = {1, 16379, 16380, 16381, 16383, 16384, 16385, 100000};
    // Each length goes through one log call in turn, and the file must end up holding all eight
    // lines in order.
    std::string expectedFile;
    for (size_t length : lengths)
    {
        // The fill letter depends on the length, so lines of neighbouring lengths differ: 16380 %
        // 26 is 0, giving 'a', and 16381 gives 'b'.
        const std::string text(length, static_cast<char>('a' + length % 26));
        const std::string out = captureStdout([&] { log("%s", text.c_str()); });
        // The size is compared first so that a mismatch reports two numbers before the full
        // comparison prints up to 100,000 characters.
        EXPECT_EQ(out.size(), length + 1) << "length " << length;
        EXPECT_EQ(out, text + "\n") << "length " << length;
        expectedFile += text + "\n";
    }
    EXPECT_EQ(fileText(), expectedFile);
}

TEST_F(LogFile, FormattingErrorDropsTheLineInsteadOfGrowingForever)
{
    // Not representable in the C locale: the formatter fails whatever the buffer size.
    const wchar_t unencodable[] = {0x263A, 0};
    // The time bound catches a retry that is slow but ends; a loop that never ends would hang the
    // test instead of failing it.
    const auto start = std::chrono::steady_clock::now();
    const std::string out = captureStdout([&] {
        log("bad %ls", unencodable);
        // The second call proves logging still works after the failed one, and the exact output
        // shows that no part of "bad " was written.
        log("after");
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(out, "after\n");
    EXPECT_EQ(fileText(), "after\n");
}

TEST_F(LogFile, LinesFromManyThreadsNeverMix)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 60;
    // Lengths on both sides of the static buffer, so both paths run at once.
    const size_t lengths[] = {200, 9000, 16380, 20000};
    // Stdout is captured only to keep 480 long lines off the console; the checks below read the
    // file.
    captureStdout([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([t, &lengths] {
                for (int i = 0; i < kLines; ++i)
                {
                    // Lengths cycle 200, 9000, 16380, 20000, so each thread writes 15 lines of
                    // each length. Thread t fills its lines with 'A' + t, so thread 3 writes 'D'.
                    const std::string text(lengths[i % 4], static_cast<char>('A' + t));
                    log("%s", text.c_str());
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    });

    const std::string text = fileText();
    std::vector<int> perThread(kThreads, 0);
    size_t start = 0;
    int lines = 0;
    // The file is split at line feeds. Every line, including the last, must end in one, or the
    // find below fails.
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        ASSERT_FALSE(line.empty()) << "line " << lines;
        // A line written by a single call holds a single letter, so a second letter anywhere in it
        // means two threads' output were interleaved.
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lines << " mixes threads";
        ASSERT_TRUE(line.size() == 200 || line.size() == 9000 || line.size() == 16380 || line.size() == 20000)
            << "line " << lines << " has length " << line.size();
        // The letter gives back the thread index, so 'C' counts toward thread 2.
        ++perThread[line[0] - 'A'];
        ++lines;
        start = end + 1;
    }
    // Each thread must have exactly 60 whole lines in the file, so no line was lost or merged into
    // another.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(perThread[t], kLines) << "thread " << t;
}

TEST(LogConsole, ConsoleOpensTheFileAnewAndClosesItWhenDestroyed)
{
    TempDir dir;
    // Earlier content is put in place first, so the check below can show that the console starts
    // the file again rather than appending to it.
    dir.write("qw_debug.log", "line of an earlier run\n");
    // This points the console's log file into the temporary directory.
    platform::setWritablePath(dir.path());

    captureStdout([&] {
        auto* console = new Console();
        log("first of this run");
        // Releasing the console's reference destroys it here, so the next line goes to stdout
        // only.
        console->release();
        log("after the console is gone");
    });
    EXPECT_EQ(dir.read("qw_debug.log"), "first of this run\n")
        << "the file holds this run only, and nothing once its console is destroyed";
}
