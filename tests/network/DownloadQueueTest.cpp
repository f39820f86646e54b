// The start rule of the back end: how many tasks start at once and in which order the waiting
// ones follow. Held requests show on the server which tasks are running.

#include "network/DownloadTestSupport.h"

#include <algorithm>
#include <set>

namespace download_test {
namespace {

// Drops order and duplicates, so tasks that may start in either order compare equal.
std::set<std::string> asSet(const std::vector<std::string>& names)
{
    return std::set<std::string>(names.begin(), names.end());
}

class DownloadQueueTest : public DownloadTest
{
protected:
    // Waits until exactly these holds are running, then a little longer to be sure no other
    // task starts.
    ::testing::AssertionResult running(const std::set<std::string>& expected)
    {
        // The result of this wait is ignored: the check after the extra pause decides, so a set
        // that matched only briefly still fails.
        pumpUntil([&] { return asSet(server.holding()) == expected; }, std::chrono::seconds(5));
        // The extra 150 ms gives a task that should not have started time to reach the server and
        // show up as a hold.
        pumpFor(std::chrono::milliseconds(150));
        const std::set<std::string> now = asSet(server.holding());
        if (now == expected)
            return ::testing::AssertionSuccess();
        std::string names;
        for (const std::string& name : now)
            names += name + " ";
        // The message lists the holds actually running, in sorted order, to show which task was
        // wrongly started or is missing.
        return ::testing::AssertionFailure() << "running: " << names;
    }

    std::vector<std::string> arrivals() const
    {
        std::vector<std::string> names;
        // Keeps the name after the /hold/ prefix, in the order requests reached the server; it is
        // called only in tests whose every request goes to /hold/.
        for (const auto& seen : server.seen())
            names.push_back(seen.path.substr(std::string("/hold/").size()));
        return names;
    }
};

TEST_F(DownloadQueueTest, LimitOfTwoStartsTwoAndFillsFreedSlotsInOrder)
{
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 2;
    Downloader downloader(hints);
    Journal journal;
    journal.attach(downloader);
    for (const char* name : {"q1", "q2", "q3", "q4"})
        downloader.createDownloadDataTask(server.url(std::string("/hold/") + name), name);
    // With a limit of 2, only the first two of the four tasks start; q3 and q4 wait.
    EXPECT_TRUE(running({"q1", "q2"}));

    server.release("q1");
    ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == 1; }));
    EXPECT_TRUE(running({"q2", "q3"}));

    // The queue now holds one entry (q4), fewer than the limit: a new task starts at once.
    downloader.createDownloadDataTask(server.url("/hold/q5"), "q5");
    // q5 starts beside q2 and q3 because only one task waits, fewer than the limit, so three run
    // at once although the limit is 2.
    EXPECT_TRUE(running({"q2", "q3", "q5"}));

    server.release("q2");
    ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == 2; }));
    // Freeing q2 starts q4, the one task that was waiting, so three run again.
    EXPECT_TRUE(running({"q3", "q4", "q5"}));

    for (const char* name : {"q3", "q4", "q5"})
        server.release(name);
    ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == 5; }));
    EXPECT_TRUE(journal.errors.empty());
    EXPECT_EQ(journal.data["q4"], "held q4");
    const std::vector<std::string> order = arrivals();
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(asSet({order[0], order[1]}), asSet({"q1", "q2"}));
    // q1 and q2 start together, so their order is open; after them the server sees q3, then q5
    // (started at once), then q4 (which waited).
    EXPECT_EQ(std::vector<std::string>(order.begin() + 2, order.end()), (std::vector<std::string>{"q3", "q5", "q4"}));
}

TEST_F(DownloadQueueTest, WaitingTasksStartInCreationOrder)
{
    // A limit of 0 goes through the same checks as a limit of 1: in both, exactly one task runs at
    // a time.
    for (uint32_t limit : {1u, 0u})
    {
        SCOPED_TRACE(limit);
        tessera_test::TempDir folder;
        DownloaderHints hints;
        hints.countOfMaxProcessingTasks = limit;
        Downloader downloader(hints);
        Journal journal;
        journal.attach(downloader);
        // The prefix keeps the names of the two passes apart on the server, whose seen list spans
        // both.
        const std::string prefix = "l" + std::to_string(limit) + "_";
        const std::vector<std::string> names = {prefix + "a", prefix + "b", prefix + "c", prefix + "d"};
        for (const std::string& name : names)
            downloader.createDownloadFileTask(server.url("/hold/" + name), folder.file(name), name);
        for (const std::string& name : names)
        {
            // Each task must be the only one running before it is released, which proves the order
            // a, b, c, d.
            EXPECT_TRUE(running({name}));
            server.release(name);
        }
        ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == names.size(); }));
        EXPECT_EQ(journal.ended, names);
        EXPECT_EQ(readFile(folder.file(names[3])), "held " + names[3]);
    }
    std::vector<std::string> order = arrivals();
    // The server's list covers both passes, so the eight arrivals are the limit-1 pass followed by
    // the limit-0 pass.
    EXPECT_EQ(order, (std::vector<std::string>{"l1_a", "l1_b", "l1_c", "l1_d", "l0_a", "l0_b", "l0_c", "l0_d"}));
}

TEST_F(DownloadQueueTest, FailedAndRefusedTasksFreeOrTakeNoSlot)
{
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 1;
    Downloader downloader(hints);
    Journal journal;
    journal.attach(downloader);
    downloader.createDownloadFileTask(server.url("/status/404"), dir.file("missing.bin"), "missing");
    // An empty URL is refused inside the call; it returns no task and never takes the single slot.
    EXPECT_EQ(downloader.createDownloadDataTask("", "refused"), nullptr);
    downloader.createDownloadDataTask(server.url("/hold/after"), "after");
    // The 404 task has already failed and given back the slot, so after is the only task running.
    EXPECT_TRUE(running({"after"}));
    server.release("after");
    ASSERT_TRUE(pumpUntil([&] { return journal.ended.size() == 3; }));
    // refused ends first because its error comes within the create call; missing ends before
    // after, which the server still holds.
    EXPECT_EQ(journal.ended, (std::vector<std::string>{"refused", "missing", "after"}));
}

} // namespace
} // namespace download_test
