// Asynchronous file operations: work on the file-I/O worker, callbacks on the main thread in order.

#include <chrono>
#include <set>
#include <thread>

#include "FilesFixture.h"
#include "core/Director.h"
#include "core/Scheduler.h"

using namespace tessera;
using files_test::captureLog;

namespace {

class FileAsync : public files_test::FilesTest
{
protected:
    // Runs the base SetUp first so fu and the folders are ready.
    void SetUp() override
    {
        FilesTest::SetUp();
        // Records the test thread. pump() calls the scheduler from this thread, so it is the
        // thread every callback must run on.
        mainThread = std::this_thread::get_id();
    }

    // Runs scheduler updates, as the frame loop does, until `done` holds; false after 10 s.
    template <typename Pred> bool pump(Pred done)
    {
        // Scheduler updates are what deliver the completed callbacks to this thread.
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            // Without the deadline a lost callback would hang the test. Instead pump returns false
            // and the caller's ASSERT fails.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // One 60 Hz frame step, then a 1 ms sleep so the worker can make progress between
            // updates.
            scheduler->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A callback that records its result and checks the thread it runs on.
    template <typename T> std::function<void(T)> record(const std::string& name)
    {
        // Captures name by value, so the label outlives the caller's temporary string.
        return [this, name](T result) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread) << name;
            // Results are only appended, so their order is the order of delivery.
            results.emplace_back(name, describe(result));
        };
    }

    static std::string describe(bool b) { return b ? "true" : "false"; }
    static std::string describe(long n) { return std::to_string(n); }
    static std::string describe(const std::string& s) { return "'" + s + "'"; }
    static std::string describe(const std::vector<std::string>& files)
    {
        // Listing order depends on the file system. Sorting through a set makes the text
        // comparable; for example, {"b", "a"} gives "a;b;".
        std::set<std::string> sorted(files.begin(), files.end());
        std::string out;
        for (const std::string& f : sorted)
            out += f + ";";
        return out;
    }

    std::thread::id mainThread;
    std::vector<std::pair<std::string, std::string>> results;
};

} // namespace

TEST_F(FileAsync, CallbacksComeOnTheMainThreadInTheOrderOfEnqueueing)
{
    const std::string path = writable.file("order.txt");
    // Twenty writes to the same file, each with its own label, so delivery order can be checked
    // one by one.
    for (int i = 0; i < 20; ++i)
        fu->writeStringToFile("text " + std::to_string(i), path, record<bool>("write " + std::to_string(i)));
    // The read is enqueued after every write, so getting "text 19" shows that the worker runs the
    // operations in enqueue order.
    fu->getStringFromFile(path, record<std::string>("read"));

    // Never inside the call, and only from a scheduler update.
    EXPECT_TRUE(results.empty());
    // Even after 50 ms, when the worker may already be done, nothing is delivered without a
    // scheduler update.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(results.empty());

    // 21 callbacks are expected: twenty writes and one read.
    ASSERT_TRUE(pump([&] { return results.size() == 21; }));
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(results[i].first, "write " + std::to_string(i));
        EXPECT_EQ(results[i].second, "true");
    }
    EXPECT_EQ(results[20].first, "read");
    EXPECT_EQ(results[20].second, "'text 19'");
    EXPECT_EQ(writable.read("order.txt"), "text 19");
}

TEST_F(FileAsync, EveryOperationReportsItsResult)
{
    bundle.write("res/five.txt", "12345");
    bundle.write("res/D/x", "x");
    bundle.write("res/D/s/y", "y");
    writable.write("old.txt", "o");
    writable.write("f/a", "a");
    writable.write("gone/inside.txt", "g");
    fu->setSearchPaths({"res"});
    // Missing names are probed on purpose below, so the lookup's log lines are turned off.
    fu->setPopupNotify(false);
    const std::string d = bundle.file("res/D");

    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("bytes"), 5);
    fu->writeDataToFile(data, writable.file("data.bin"), record<bool>("writeData"));
    fu->writeValueMapToFile(ValueMap{{"k", Value(1)}}, writable.file("m.plist"), record<bool>("writeMap"));
    fu->writeValueVectorToFile(ValueVector{Value("v")}, writable.file("v.plist"), record<bool>("writeVector"));
    // A vector holding only a null Value is expected to be reported as a failed write.
    fu->writeValueVectorToFile(ValueVector{Value()}, writable.file("null.plist"), record<bool>("writeNullVector"));
    fu->getStringFromFile("five.txt", record<std::string>("read"));
    // A missing name gives an empty string, not an error value.
    fu->getStringFromFile("missing.txt", record<std::string>("readMissing"));
    fu->isFileExist("five.txt", record<bool>("exists"));
    fu->isFileExist("missing.txt", record<bool>("existsMissing"));
    fu->isDirectoryExist(d, record<bool>("dirExists"));
    fu->createDirectory(writable.file("new/deeper"), record<bool>("mkdir"));
    fu->removeDirectory(writable.file("gone"), record<bool>("rmdir"));
    fu->removeFile(writable.file("old.txt"), record<bool>("rm"));
    // The folder ends in a slash because the names are appended to it without a separator.
    fu->renameFile(writable.file("f/"), "a", "b", record<bool>("renameIn"));
    fu->renameFile(writable.file("f/b"), writable.file("f/c"), record<bool>("rename"));
    fu->getFileSize("five.txt", record<long>("size"));
    fu->getFileSize("missing.txt", record<long>("sizeMissing"));
    // The relative "D" is found through the search path "res". The plain listing includes the "./"
    // and "../" entries, and folders end in a slash.
    fu->listFilesAsync("D", record<std::vector<std::string>>("list"));
    // The recursive listing has no dot entries.
    fu->listFilesRecursivelyAsync("D", record<std::vector<std::string>>("listAll"));

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"writeData", "true"},
        {"writeMap", "true"},
        {"writeVector", "true"},
        {"writeNullVector", "false"},
        {"read", "'12345'"},
        {"readMissing", "''"},
        {"exists", "true"},
        {"existsMissing", "false"},
        {"dirExists", "true"},
        {"mkdir", "true"},
        {"rmdir", "true"},
        {"rm", "true"},
        {"renameIn", "true"},
        {"rename", "true"},
        {"size", "5"},
        {"sizeMissing", "0"},
        {"list", d + "/../;" + d + "/./;" + d + "/s/;" + d + "/x;"},
        {"listAll", d + "/s/;" + d + "/s/y;" + d + "/x;"},
    };
    // The pump runs inside captureLog so the lookup's log lines do not reach the output. A failed
    // ASSERT here only leaves the lambda, and the comparison below still runs.
    captureLog([&] { ASSERT_TRUE(pump([&] { return results.size() == expected.size(); })); });
    // Comparing whole pairs checks both each result and that delivery follows enqueue order.
    EXPECT_EQ(results, expected);

    EXPECT_EQ(writable.read("data.bin"), "bytes");
    EXPECT_EQ(fu->getValueMapFromFile(writable.file("m.plist")).at("k").asInt(), 1);
    EXPECT_TRUE(fu->isDirectoryExist(writable.file("new/deeper")));
    EXPECT_FALSE(fu->isDirectoryExist(writable.file("gone")));
    EXPECT_EQ(writable.read("f/c"), "a");
}

TEST_F(FileAsync, NamesAreResolvedWhenTheOperationIsStarted)
{
    bundle.write("a/x.txt", "from a");
    bundle.write("b/x.txt", "from b");
    fu->setSearchPaths({"a"});
    // Both operations are enqueued while "a" is the only search path.
    fu->getStringFromFile("x.txt", record<std::string>("read"));
    fu->getFileSize("x.txt", record<long>("size"));
    // The search paths change before any work is delivered. Answers from "a" show that the name
    // was resolved on the calling thread when the operation was enqueued.
    fu->setSearchPaths({"b"});
    ASSERT_TRUE(pump([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].second, "'from a'");
    // "from a" is six bytes, so the size also comes from the "a" copy.
    EXPECT_EQ(results[1].second, "6");
}

TEST_F(FileAsync, AnEmptyCallbackStillRunsTheWork)
{
    // A null callback is allowed.
    fu->writeStringToFile("quiet", writable.file("quiet.txt"), nullptr);
    // Operations run in order, so this check runs only after the quiet write has finished.
    fu->isFileExist(writable.file("quiet.txt"), record<bool>("after"));
    ASSERT_TRUE(pump([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].second, "true");
    EXPECT_EQ(writable.read("quiet.txt"), "quiet");
}
