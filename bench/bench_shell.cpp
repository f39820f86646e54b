// Start-up of the application shell to the game's first drawn frame, through the whole road with
// an up-to-date patch: the application object before main, launch, device log, crash reporter,
// the updater's script state, the version query to the patch server on 127.0.0.1 (answered "up to
// date"), the restart of the script engine and the game script's first frame. Each start is a
// fresh process (startup_shell_frame over a copy of samples/demo with patch 1 installed), the span
// from just before the spawn to the moment the game's first frame has finished on the GPU, with
// ticks back to back and, as on screen, every 1/60 s. The bare engine's first frame
// (startup_engine_frame: view, Director, one empty frame) runs in the same rounds for reference.
// Then, in this process, the restart's cost: closing the Lua state and a full LuaStack::init with
// every registration. Reference: a peer Lua engine starts to its first frame in 51 ms off-screen
// (target: at most 50 ms).
//
//   bench_shell [rounds]      (BENCH_SHELL_KEEP=1 keeps the bundle and folders for profiling)

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PatchServer.h"
#include "app/ResourceKey.h"
#include "core/AutoreleasePool.h"
#include "core/ScriptSupport.h"
#include "qwpack/QwPack.h"
#include "scripting/lua/LuaEngine.h"

extern char** environ;

namespace {

constexpr double kPeerFirstFrameMs = 51.0;

std::string ownFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    const std::string result(path);
    return result.substr(0, result.rfind('/'));
}

struct Start
{
    double ms = -1;
    double cpuMs = -1;
};

// Runs the program and reads "<finish-ns> <width> <height>" from the last line of its output.
Start runOnce(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    Start run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(environment);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    pid_t pid = 0;
    const long long start = nowNs();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t lineStart = text.rfind('\n');
    const std::string last = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
    long long finished = 0;
    int width = 0, height = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(last.c_str(), "%lld %d %d", &finished, &width, &height) != 3)
    {
        std::fprintf(stderr, "bench_shell: %s failed:\n%s\n", command[0].c_str(), text.c_str());
        return run;
    }
    run.ms = double(finished - start) / 1e6;
    return run;
}

double best(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

std::string makeFolder()
{
    char pattern[] = "/tmp/tessera-bench-shell-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string();
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void pointAt(const std::string& path, const std::string& versionUrl)
{
    const std::string text =
        std::regex_replace(readText(path), std::regex("http://127\\.0\\.0\\.1:18041/version"), versionUrl);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Series
{
    const char* label;
    std::vector<std::string> command;
    std::vector<double> ms;
    std::vector<double> cpu;
};

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string folder = ownFolder();
    const std::string root = makeFolder();
    if (root.empty())
        return 1;
    const std::string bundle = root + "bundle/", writable = root + "writable/", caches = root + "caches/",
                      served = root + "server/";
    const std::string samples = TESSERA_SAMPLES_DIR "/demo/";
    fs::create_directories(bundle);
    for (const char* part : {"framework", "res", "src", "updater"})
        fs::copy(samples + part, bundle + part, fs::copy_options::recursive);
    fs::copy(samples + "Info.plist", bundle + "Info.plist");
    fs::copy(samples + "patches", served, fs::copy_options::recursive);
    fs::create_directories(writable);
    fs::create_directories(caches);

    patchserver::PatchServer::Options options;
    options.root = served;
    patchserver::PatchServer server(options);
    if (!server.start())
        return 1;
    pointAt(bundle + "res/version.plist", server.versionUrl());
    pointAt(served + "1/res/version.plist", server.versionUrl());
    qwpack::Key key;
    qwpack::parseHexKey(tessera::makeResourceKey(), key);
    const qwpack::Key salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::ofstream(served + "1/src/title.lua", std::ios::binary | std::ios::trunc)
        << qwpack::packCompressedEncrypted(readText(samples + "patches/1/src/title.lua"), key, salt);
    std::string error;
    if (patchserver::makeDiff(served, 1, "1.0.0", "{base}/", &error) < 0)
    {
        std::fprintf(stderr, "bench_shell: %s\n", error.c_str());
        return 1;
    }

    const std::vector<std::string> environment = {"TESSERA_CACHES=" + caches};
    const std::vector<std::string> shell = {folder + "/startup_shell_frame", "--bundle", bundle, "--writable",
                                            writable};
    std::vector<std::string> shellRealTime = shell;
    shellRealTime.push_back("--real-time");

    // The first start installs patch 1 (and warms the caches); every later one finds it up to date.
    if (runOnce(shell, environment).ms < 0 || !fs::exists(writable + "patch/1/src/title.lua"))
    {
        std::fprintf(stderr, "bench_shell: the first start did not install patch 1\n");
        return 1;
    }
    runOnce({folder + "/startup_engine_frame"}, environment);

    std::vector<Series> series = {
        {"shell, ticks back to back", shell, {}, {}},
        {"shell, ticks every 1/60 s", shellRealTime, {}, {}},
        {"bare engine, empty scene", {folder + "/startup_engine_frame"}, {}, {}},
    };
    for (int round = 0; round < rounds; ++round)
    {
        for (Series& s : series)
        {
            const Start start = runOnce(s.command, environment);
            if (start.ms < 0)
                return 1;
            s.ms.push_back(start.ms);
            s.cpu.push_back(start.cpuMs);
        }
    }
    server.stop();

    std::printf("Start to the game's first drawn frame, patch up to date (%d rounds, ms):\n", rounds);
    std::printf("  %-28s %8s %8s %9s %14s\n", "", "median", "best", "CPU med", "median / peer");
    for (const Series& s : series)
        std::printf("  %-28s %8.2f %8.2f %9.2f %14.2f\n", s.label, averagedMedian(s.ms), best(s.ms),
                    averagedMedian(s.cpu), averagedMedian(s.ms) / kPeerFirstFrameMs);
    std::printf("  peer Lua engine, first frame off-screen: %.0f ms (target: shell <= 50 ms)\n", kPeerFirstFrameMs);

    // The restart: the script engine removed (its state closed) and a new one made and installed.
    using namespace tessera;
    ScriptEngineManager* engines = ScriptEngineManager::getInstance();
    engines->setScriptEngine(LuaEngine::getInstance());
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::vector<double> closeMs, initMs, totalMs;
    for (int i = 0; i < 200; ++i)
    {
        const long long t0 = nowNs();
        engines->removeScriptEngine();
        // The stack was autoreleased when made: the state closes when the pool lets it go (at the
        // end of the restart's frame).
        PoolManager::getInstance()->getCurrentPool()->clear();
        const long long t1 = nowNs();
        engines->setScriptEngine(LuaEngine::getInstance());
        const long long t2 = nowNs();
        closeMs.push_back(double(t1 - t0) / 1e6);
        initMs.push_back(double(t2 - t1) / 1e6);
        totalMs.push_back(double(t2 - t0) / 1e6);
    }
    engines->removeScriptEngine();
    std::printf("Restart of the script engine (200 times, ms): close %.3f, full LuaStack::init %.3f, "
                "both %.3f (best %.3f)\n",
                averagedMedian(closeMs), averagedMedian(initMs), averagedMedian(totalMs), best(totalMs));

    if (!std::getenv("BENCH_SHELL_KEEP"))
        fs::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return 0;
}
