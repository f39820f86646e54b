// Start-up to the first frame: the engine (startup_engine_frame: the
// application's own set-up, headless, one frame of an empty scene) against a bare
// EGL program (startup_bare_egl: the same EGL and frame-buffer set-up, one clear
// and present), all started as fresh processes, in turn, in one run. The span is
// from just before the process is spawned to the moment its first frame has
// finished on the GPU. Prints the median and the best of each and the ratio
// engine / bare (target: at most 1.2). The engine is also measured with the
// statistics display on, whose first frame loads a texture, builds a program and
// draws, which a clear-only frame does not.
//
//   bench_startup [rounds]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace {

std::string ownFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    std::string result(path);
    const size_t slash = result.rfind('/');
    return slash == std::string::npos ? "." : result.substr(0, slash);
}

struct Frame
{
    double ms = -1;    // spawn to first frame; negative on failure
    double cpuMs = -1; // the process's user + system time, all threads, to its exit
    int width = 0;
    int height = 0;
};

// Runs the program and reads "<finish-ns> <width> <height>" from the last line of
// its output (the engine logs to the same stream before it).
Frame runOnce(const std::vector<std::string>& command)
{
    Frame frame;
    int out[2];
    if (pipe(out) != 0)
        return frame;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const long long start = nowNs();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    if (spawned != 0)
        return frame;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    frame.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t lineStart = text.rfind('\n');
    const std::string last = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
    long long finished = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(last.c_str(), "%lld %d %d", &finished, &frame.width, &frame.height) != 3)
        return frame;
    frame.ms = double(finished - start) / 1e6;
    return frame;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string folder = ownFolder();
    const std::vector<std::string> engine = {folder + "/startup_engine_frame"};
    const std::vector<std::string> engineStats = {folder + "/startup_engine_frame", "--stats"};

    // One unmeasured start of each warms the file cache and the driver's shader cache.
    const Frame first = runOnce(engine);
    if (first.ms < 0)
    {
        std::fprintf(stderr, "bench_startup: %s drew no frame\n", engine[0].c_str());
        return 1;
    }
    const std::vector<std::string> bare = {folder + "/startup_bare_egl", std::to_string(first.width),
                                           std::to_string(first.height)};
    if (runOnce(bare).ms < 0 || runOnce(engineStats).ms < 0)
    {
        std::fprintf(stderr, "bench_startup: a warm-up start failed\n");
        return 1;
    }

    const std::vector<std::string>* programs[] = {&bare, &engine, &engineStats};
    std::vector<double> ms[3], cpuMs[3];
    for (int i = 0; i < rounds; ++i)
    {
        // Rotate the order, so that none always follows another.
        for (int k = 0; k < 3; ++k)
        {
            const int which = (i + k) % 3;
            const Frame frame = runOnce(*programs[which]);
            if (frame.ms < 0)
            {
                std::fprintf(stderr, "bench_startup: round %d of %s failed\n", i, (*programs[which])[0].c_str());
                return 1;
            }
            ms[which].push_back(frame.ms);
            cpuMs[which].push_back(frame.cpuMs);
        }
    }

    const char* names[] = {"bare EGL program", "engine, empty scene", "engine, statistics on"};
    std::printf("start to first frame, %dx%d headless, %d rounds (ms)\n", first.width, first.height, rounds);
    std::printf("%-24s %10s %10s %14s %12s\n", "", "median", "best", "median ratio", "best ratio");
    const double bareMedian = averagedMedian(ms[0]), bareBest = *std::min_element(ms[0].begin(), ms[0].end());
    for (int i = 0; i < 3; ++i)
    {
        const double m = averagedMedian(ms[i]), b = *std::min_element(ms[i].begin(), ms[i].end());
        std::printf("%-24s %10.2f %10.2f %14.2f %12.2f\n", names[i], m, b, m / bareMedian, b / bareBest);
    }
    // Processor time is what the wall-clock span is made of on an idle machine; on a
    // shared one it is the steadier of the two.
    std::printf("processor time of the whole process, all threads (ms)\n");
    const double bareCpu = averagedMedian(cpuMs[0]);
    for (int i = 0; i < 3; ++i)
    {
        const double m = averagedMedian(cpuMs[i]);
        std::printf("%-24s %10.2f %25.2f\n", names[i], m, m / bareCpu);
    }
    std::printf("target: engine, empty scene / bare EGL program <= 1.20\n");
    return 0;
}
