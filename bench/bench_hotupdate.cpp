// bench_hotupdate: the hot update's costs on a 1,000-file patch.
//  1. MD5 check of the files on the engine's task queue: the check step (one task over the
//     whole diff list, as after a restart) and the per-file verification tasks of downloads,
//     each with its callback on the main thread; baseline: `md5sum` over the same files.
//  2. The whole download of 1,000 files from tools/patch-server on 127.0.0.1 with 32 slots
//     against 6, without and with 20 ms of simulated server latency.
// Best of three runs for the checks; one run per download setting.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "PatchServer.h"
#include "app/AssetsManagerEx.h"
#include "app/Difflist.h"
#include "app/EventListenerAssetsManagerEx.h"
#include "core/AsyncTaskPool.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/StandardUserDefaults.h"
#include "platform/UserDefault.h"
#include "platform/linux/AppPaths.h"

using namespace tessera;
using namespace tessera::extension;

namespace {

using Clock = std::chrono::steady_clock;
// Both writePatch calls use this count, and verifyOnTaskQueue waits for exactly this many
// callbacks.
constexpr int kFiles = 1000;
constexpr int kRounds = 3;

// Returns seconds as a double. The printouts scale by 1e3 for milliseconds.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A single scheduler tick with zero delta. Every wait loop below relies on these ticks to run the
// main-thread callbacks that end the wait.
void pump() { Director::getInstance()->getScheduler()->update(0.0f); }

// A minimal property list with a fixed app version, the given patch number and the URL. The
// download test writes patch 3 into the bundle, while the server publishes patch 4, so exactly one
// update is pending.
std::string versionList(const std::string& versionUrl, int patch)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>app_version</key><string>1.0.0</string>\n<key>patch</key><integer>" +
           std::to_string(patch) + "</integer>\n<key>versionUrl</key><string>" + versionUrl +
           "</string>\n</dict>\n</plist>\n";
}

// Deterministic contents of 1 to 64 KiB.
std::string contentOf(int i, size_t size)
{
    std::string bytes(size, '\0');
    // The file index seeds the state, so each file has different bytes. Every output byte is the
    // top byte of the next state.
    uint32_t x = 2166136261u ^ static_cast<uint32_t>(i);
    for (char& c : bytes)
    {
        x = x * 16777619u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// --- 1. MD5 checks ---------------------------------------------------------------------------

struct PatchFolder
{
    // Names are appended directly to root, so it must end with the separator.
    std::string root; // ends with '/'
    std::vector<patchserver::DiffFile> files;
    // Sum of the file sizes, used for the MiB/s figures.
    long long bytes = 0;
};

PatchFolder writePatch(const std::string& root, int patch, size_t minSize, size_t sizeStep)
{
    PatchFolder folder;
    folder.root = root;
    for (int i = 0; i < kFiles; ++i)
    {
        // i % 20 spreads the files over 20 subfolders, 50 files each.
        const std::string name = "d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".bin";
        // The size is minSize plus 0 to 63 steps. For the check folder (1024 and 1024), file 1
        // gets 7919 % 64 = 47 steps, which is 48 KiB. The download folder (2048 and 256) ranges
        // from 2 KiB to 18,176 bytes.
        const std::string bytes = contentOf(i, minSize + (static_cast<size_t>(i) * 7919u % 64u) * sizeStep);
        patchserver::writeFile(root, name, bytes);
        // Each record holds the file's name, MD5, size and patch number, as the diff list and the
        // checks expect.
        folder.files.push_back({name, patchserver::md5Hex(bytes), static_cast<long long>(bytes.size()), patch});
        folder.bytes += static_cast<long long>(bytes.size());
    }
    return folder;
}

// The check step: one task on the check queue runs over the whole list.
double checkOnTaskQueue(const PatchFolder& folder)
{
    Difflist* list = Difflist::create();
    list->retain();
    // The diff list describes exactly the files just written, so a correct check finds nothing to
    // fetch.
    patchserver::writeFile(folder.root, "version.diff",
                           patchserver::diffJson("http://h/", "", "1.0.0", 4, false, folder.files));
    list->parse(folder.root + "version.diff");
    DownloadUnits units;
    std::atomic<bool> done{false};
    const auto start = Clock::now();
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER, [&](void*) { done = true; }, nullptr,
        [&] { list->genResumeAssetsList(&units); });
    // The callback captures locals by reference. This wait keeps them alive until it has run.
    while (!done)
        pump();
    const double seconds = since(start);
    list->release();
    // Success means the units list came back empty, that is, every file on disk matched its
    // record. Anything else returns -1.
    return units.empty() ? seconds : -1;
}

// Verification after downloads: one task per file on the file queue, each reporting back.
double verifyOnTaskQueue(const PatchFolder& folder)
{
    int reported = 0;
    bool allMatch = true;
    const auto start = Clock::now();
    for (const auto& file : folder.files)
    {
        // The flag is shared through a shared_ptr between the worker, which writes it, and the
        // main-thread callback, which reads it, so it outlives the loop iteration.
        auto ok = std::make_shared<bool>(false);
        const std::string path = folder.root + file.name;
        const float size = static_cast<float>(file.size);
        const std::string md5 = file.md5;
        AsyncTaskPool::getInstance()->enqueue(
            AsyncTaskPool::TaskType::TASK_IO,
            [&, ok](void*) {
                allMatch = allMatch && *ok;
                ++reported;
            },
            nullptr, [ok, path, size, md5] { *ok = fileMatches(path, size, md5); });
    }
    // The callbacks reference allMatch and reported, so the function cannot return before all
    // kFiles callbacks have been counted.
    while (reported < kFiles)
        pump();
    const double seconds = since(start);
    return allMatch ? seconds : -1;
}

double md5sumBaseline(const PatchFolder& folder)
{
    std::vector<std::string> paths;
    for (const auto& file : folder.files)
        paths.push_back(folder.root + file.name);
    // argv points into the strings in paths, so paths must stay unchanged until exec. The list
    // ends with the nullptr pushed below.
    std::vector<char*> argv = {const_cast<char*>("md5sum")};
    for (std::string& path : paths)
        argv.push_back(&path[0]);
    argv.push_back(nullptr);
    // The clock starts before fork, so process start-up is part of the baseline.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The child sends its digests to /dev/null, so only the hashing time is measured. If exec
        // fails, the child exits with 127, which makes the result -1.
        if (FILE* null = std::freopen("/dev/null", "w", stdout))
            (void)null;
        ::execvp("md5sum", argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// --- 2. downloads ----------------------------------------------------------------------------

// Seconds from the go-ahead to the installed patch, or -1.
double downloadAll(patchserver::PatchServer& server, int slots)
{
    // Each call gets a new, empty bundle and writable folder, so no earlier download's files or
    // state carry over.
    const std::string bundle = makeTempFolder("bench-hotupdate");
    const std::string writable = makeTempFolder("bench-hotupdate");
    // The file and settings singletons are destroyed and the stored defaults reset, so the next
    // getInstance picks up the new paths and starts with no saved state.
    FileUtils::destroyInstance();
    platform::setBundlePath(bundle);
    platform::setWritablePath(writable);
    platform::setCachesPath(writable);
    UserDefault::destroyInstance();
    platform::StandardUserDefaults::reset();
    FileUtils::getInstance()->setPopupNotify(false);
    patchserver::writeFile(bundle, "res/version.plist", versionList(server.versionUrl(), 3));

    AssetsManagerEx* manager = AssetsManagerEx::create(nullptr, writable + "patch/");
    manager->retain();
    manager->setMaxConcurrentTask(slots);
    int lastCode = -1;
    bool checked = false;
    // Event code 4 with the check ID marks the end of the version check. Codes 1, 3, 8 and 9 end
    // the wait, and only 8 is treated as success below.
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        const int code = static_cast<int>(event->getEventCode());
        if (code == 4 && event->getAssetId() == AssetsManagerEx::CHECK_ID)
            checked = true;
        if (code == 1 || code == 3 || code == 8 || code == 9)
            lastCode = code;
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // The first update() runs only the version check. The download is not timed until the second
    // call.
    manager->update();
    // One 120-second limit covers both the check and the download. On timeout, seconds stays -1.
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (!checked && lastCode < 0 && Clock::now() < limit)
        pump();
    double seconds = -1;
    if (checked)
    {
        const auto start = Clock::now();
        manager->update();
        while (lastCode < 0 && Clock::now() < limit)
        {
            pump();
            // The short sleep between ticks gives the download threads time to run.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (lastCode == 8)
            seconds = since(start);
    }

    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    // The loop keeps ticking until the manager holds no more than two references. Only then is the
    // pool cleared and this function's own reference dropped.
    while (manager->getReferenceCount() > 2)
        pump();
    PoolManager::getInstance()->getCurrentPool()->clear();
    manager->release();
    FileUtils::destroyInstance();
    removeTempFolder(bundle);
    removeTempFolder(writable);
    return seconds;
}

} // namespace

int main()
{
    // The dispatcher is switched on so that the assets manager's events reach the listener.
    Director::getInstance()->getEventDispatcher()->setEnabled(true);

    // 1. MD5 checks
    const std::string checkRoot = makeTempFolder("bench-hotupdate");
    const PatchFolder folder = writePatch(checkRoot, 4, 1024, 1024);
    // One untimed md5sum pass reads every file first, so all three timed readers start from the
    // same page cache.
    md5sumBaseline(folder); // warm the page cache for every reader alike
    double check = 1e9, verify = 1e9, baseline = 1e9;
    for (int round = 0; round < kRounds; ++round)
    {
        const double c = checkOnTaskQueue(folder);
        const double v = verifyOnTaskQueue(folder);
        const double b = md5sumBaseline(folder);
        // Any failed check stops the run with status 1, without printing a partial table.
        if (c < 0 || v < 0 || b < 0)
        {
            std::fprintf(stderr, "bench_hotupdate: a check failed (%f %f %f)\n", c, v, b);
            return 1;
        }
        check = std::min(check, c);
        verify = std::min(verify, v);
        baseline = std::min(baseline, b);
    }
    removeTempFolder(checkRoot);
    const double mib = static_cast<double>(folder.bytes) / (1024.0 * 1024.0);
    std::printf("bench_hotupdate: MD5 check of %d files, %.1f MiB (page cache warm), best of %d runs\n", kFiles, mib,
                kRounds);
    std::printf("  check step, one task on the check queue:        %8.1f ms  %7.1f MiB/s\n", check * 1e3, mib / check);
    std::printf("  verification, one task per file on the file queue: %6.1f ms  %7.1f MiB/s\n", verify * 1e3,
                mib / verify);
    std::printf("  md5sum over the same files (baseline):          %8.1f ms  %7.1f MiB/s\n", baseline * 1e3,
                mib / baseline);
    std::printf("  ratio check / md5sum: %.2f   verification / md5sum: %.2f\n", check / baseline, verify / baseline);

    // 2. downloads
    const std::string serverRoot = makeTempFolder("bench-hotupdate");
    // The server's copy sits under the 4/ subfolder, the patch number it publishes.
    PatchFolder published = writePatch(serverRoot + "4/", 4, 2048, 256);
    patchserver::writeFile(serverRoot + "4/", "res/version.plist", versionList("unused", 4));
    {
        std::string plist;
        patchserver::readFile(serverRoot + "4/res/version.plist", &plist);
        // The plist written for patch 4 is added to the file list with its own MD5, so the update
        // downloads and verifies it like any other file.
        published.files.push_back(
            {"res/version.plist", patchserver::md5Hex(plist), static_cast<long long>(plist.size()), 4});
    }
    patchserver::writeFile(serverRoot, "version.diff",
                           patchserver::diffJson("{base}", "", "1.0.0", 4, false, published.files));
    patchserver::PatchServer::Options options;
    options.root = serverRoot;
    patchserver::PatchServer server(options);
    if (!server.start())
    {
        std::fprintf(stderr, "bench_hotupdate: cannot bind a port on 127.0.0.1\n");
        return 1;
    }
    std::printf("bench_hotupdate: download, verification and install of %zu files, %.1f MiB, from 127.0.0.1\n",
                published.files.size(), static_cast<double>(published.bytes) / (1024.0 * 1024.0));
    for (int latency : {0, 20})
    {
        patchserver::Fault delay;
        delay.delayMs = latency;
        // The fault applies to every path ("*"). Latency 0 gives the plain transfer, and 20 adds
        // the delay to each request.
        server.setFault("*", delay);
        const double wide = downloadAll(server, 32);
        const double narrow = downloadAll(server, 6);
        if (wide < 0 || narrow < 0)
        {
            std::fprintf(stderr, "bench_hotupdate: an update failed (%f %f)\n", wide, narrow);
            return 1;
        }
        std::printf("  server latency %2d ms:  32 slots %8.1f ms   6 slots (baseline) %8.1f ms   ratio 32/6: %.2f\n",
                    latency, wide * 1e3, narrow * 1e3, wide / narrow);
    }
    server.stop();
    removeTempFolder(serverRoot);
    // Destroying the task pool is the last step, after the server stops and every wait on queued
    // tasks has ended.
    AsyncTaskPool::destroyInstance();
    return 0;
}
