// 100 files of 1 MiB from a local server into a folder: the Downloader with 6 slots (file tasks,
// main thread pumped as fast as it goes, and at 60 frames a second) against bare libcurl multi
// with 6 transfers writing the same files. Prints milliseconds per batch (best of N runs, N from
// the first argument, 5 by default), MiB/s and the ratio Downloader / bare curl; above 1 the
// Downloader is slower.

#include <httplib.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "network/Downloader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each file is 1 MiB, and both methods keep at most kSlots transfers at once.
const int kFiles = 100;
const size_t kFileSize = 1 << 20;
const int kSlots = 6;

// Returns the folder with a trailing slash so file names can be appended, or an empty string if
// mkdtemp failed.
std::string makeFolder()
{
    char pattern[] = "/tmp/tessera-bench-download-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string();
}

// Removes f0.bin to f99.bin. The unlink result is not checked, so files that are already missing
// are simply passed over.
void clearFolder(const std::string& folder)
{
    for (int i = 0; i < kFiles; ++i)
        ::unlink((folder + "f" + std::to_string(i) + ".bin").c_str());
}

// Files of the right size in the folder.
int countGood(const std::string& folder)
{
    int good = 0;
    for (int i = 0; i < kFiles; ++i)
    {
        struct stat info;
        if (::stat((folder + "f" + std::to_string(i) + ".bin").c_str(), &info) == 0 &&
            static_cast<size_t>(info.st_size) == kFileSize)
            ++good;
    }
    return good;
}

// The engine logs a few lines per task; they stay out of the figures.
class QuietStdout
{
public:
    // stdout is flushed first, so earlier buffered output still reaches the real stream.
    // Descriptor 1 is then saved, pointed at /dev/null, and the extra descriptor is closed.
    QuietStdout()
    {
        std::fflush(stdout);
        _saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    // Flushes whatever went to /dev/null, then puts the saved descriptor back on 1.
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(_saved, 1);
        ::close(_saved);
    }

private:
    int _saved;
};

// With frameSeconds 0, the loop polls with 50 µs sleeps. With a positive value, each pass sleeps
// to a fixed deadline.
double runDownloader(const std::string& base, const std::string& folder, double frameSeconds)
{
    clearFolder(folder);
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    QuietStdout quiet;
    const auto start = Clock::now();
    // Successes and errors both count, so the loop ends once every task has finished either way,
    // or after 120 s.
    int ended = 0;
    {
        tessera::network::DownloaderHints hints;
        hints.countOfMaxProcessingTasks = kSlots;
        // The Downloader is destroyed at the end of this block, before the clock stops, so its
        // teardown is timed.
        tessera::network::Downloader downloader(hints);
        downloader.onFileTaskSuccess = [&](const tessera::network::DownloadTask&) { ++ended; };
        downloader.onTaskError = [&](const tessera::network::DownloadTask&, int, int, const std::string&) { ++ended; };
        for (int i = 0; i < kFiles; ++i)
            downloader.createDownloadFileTask(base + "/file/" + std::to_string(i),
                                              folder + "f" + std::to_string(i) + ".bin");
        const auto frame = std::chrono::duration<double>(frameSeconds);
        auto nextFrame = Clock::now();
        while (ended < kFiles && Clock::now() - start < std::chrono::seconds(120))
        {
            // Each pass runs one scheduler update of 1/60 s on this thread.
            scheduler->update(1.0f / 60);
            if (frameSeconds > 0)
            {
                // Deadlines advance from the previous deadline, not from now, so a slow pass does
                // not push later frames back.
                nextFrame += std::chrono::duration_cast<Clock::duration>(frame);
                std::this_thread::sleep_until(nextFrame);
            }
            else
            {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct BareTransfer
{
    FILE* file = nullptr;
};

// Returns the byte count that curl expects. A short fwrite returns less than size * count, and
// libcurl then fails the transfer.
size_t bareWrite(char* data, size_t size, size_t count, void* user)
{
    return std::fwrite(data, size, count, static_cast<BareTransfer*>(user)->file) * size;
}

double runBareCurl(const std::string& base, const std::string& folder)
{
    clearFolder(folder);
    const auto start = Clock::now();
    CURLM* multi = curl_multi_init();
    // One slot per file, kept until the function returns, so the private pointers stay valid after
    // each handle is cleaned up.
    std::vector<std::unique_ptr<BareTransfer>> transfers(kFiles);
    int next = 0;
    int active = 0;
    // Opens the output file and registers the transfer as both write data and private pointer, so
    // a completion message can find its file.
    auto add = [&]() {
        const int i = next++;
        transfers[i].reset(new BareTransfer);
        transfers[i]->file = std::fopen((folder + "f" + std::to_string(i) + ".bin").c_str(), "wb");
        CURL* easy = curl_easy_init();
        const std::string url = base + "/file/" + std::to_string(i);
        // libcurl copies the URL string, so the local url may go out of scope after add returns.
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &bareWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfers[i].get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfers[i].get());
        curl_multi_add_handle(multi, easy);
        ++active;
    };
    // Starts with kSlots transfers, or fewer if there are fewer files.
    while (next < kSlots && next < kFiles)
        add();
    while (active > 0)
    {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            BareTransfer* transfer = nullptr;
            // The private pointer set in add gives back this handle's transfer, so its file can be
            // closed.
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
            std::fclose(transfer->file);
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            --active;
            // Each completed transfer starts the next one, which keeps at most kSlots in flight.
            if (next < kFiles)
                add();
        }
        // Waits up to 1000 ms for socket activity instead of spinning.
        if (active > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_cleanup(multi);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 5 runs, and any value below 1 becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Creates the Director before any run, so its scheduler exists when runDownloader asks for it.
    tessera::Director::getInstance();

    const std::string body(kFileSize, 'x');
    httplib::Server server;
    // 16 worker threads, enough to serve the 6 concurrent requests with room to spare.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Every /file/<digits> path returns the same 1 MiB of 'x'.
    server.Get(R"(/file/(\d+))", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    // Binds a free port on the loopback address; a result of 0 or below means no port was bound.
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
    {
        std::fprintf(stderr, "bench_download: no local port\n");
        return 1;
    }
    std::thread listener([&] { server.listen_after_bind(); });
    // Waits until the listener thread is actually serving before any request is made.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const std::string folder = makeFolder();

    // 1e300 is replaced by the first run. The file counts start at kFiles and keep the worst run's
    // count.
    double bare = 1e300, engine = 1e300, framed = 1e300;
    int bareGood = kFiles, engineGood = kFiles, framedGood = kFiles;
    // Each run times bare curl, the free-running Downloader and the framed Downloader in turn,
    // counting the files after each one before the next clears the folder.
    for (int i = 0; i < runs; ++i)
    {
        bare = std::min(bare, runBareCurl(base, folder));
        bareGood = std::min(bareGood, countGood(folder));
        engine = std::min(engine, runDownloader(base, folder, 0));
        engineGood = std::min(engineGood, countGood(folder));
        framed = std::min(framed, runDownloader(base, folder, 1.0 / 60));
        framedGood = std::min(framedGood, countGood(folder));
    }
    clearFolder(folder);
    ::rmdir(folder.c_str());
    server.stop();
    listener.join();

    // 100 files of 1 MiB make 100 MiB. Rates are mib / ms * 1000, so 250 ms gives 400 MiB/s.
    const double mib = double(kFiles) * kFileSize / (1 << 20);
    std::printf("%d files of %zu KiB, %d at a time, best of %d runs\n", kFiles, kFileSize / 1024, kSlots, runs);
    std::printf("%-34s %10s %10s %8s %6s\n", "", "ms", "MiB/s", "ratio", "files");
    std::printf("%-34s %10.1f %10.1f %8.2f %6d\n", "bare libcurl multi, 6 transfers", bare, mib / bare * 1000, 1.0,
                bareGood);
    std::printf("%-34s %10.1f %10.1f %8.2f %6d\n", "Downloader, 6 slots", engine, mib / engine * 1000, engine / bare,
                engineGood);
    std::printf("%-34s %10.1f %10.1f %8.2f %6d\n", "Downloader, 6 slots, 60 fps frames", framed, mib / framed * 1000,
                framed / bare, framedGood);
    // Exits with 0 only when all three methods wrote every file at full size in every run.
    return engineGood == kFiles && bareGood == kFiles && framedGood == kFiles ? 0 : 1;
}
