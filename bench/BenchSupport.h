#pragma once

// Timing and file helpers the bench programs share.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/StandardUserDefaults.h"
#include "platform/UserDefault.h"

// Nanoseconds on the monotonic clock: comparable across processes, so a child
// can print its own finishing time.
inline long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The middle value of a non-empty list (the upper middle one for an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The middle value, the mean of the two middle ones for an even count; -1 for none.
inline double averagedMedian(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Writes the bytes to a new file "/tmp/<prefix>_XXXXXX"; its path, or empty
// when it could not be written.
inline std::string writeTempFile(const char* prefix, const std::string& bytes)
{
    std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return std::string();
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok ? name : std::string();
}

// A new folder "/tmp/<prefix>-XXXXXX/", its path ending in '/'; empty when it could not be made.
inline std::string makeTempFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern + "/" : std::string();
}

// Removes a folder and everything in it. The user defaults are written and let go first: they
// would be written at exit into the writable folder, which is often this one.
inline void removeTempFolder(const std::string& folder)
{
    tessera::UserDefault::destroyInstance();
    tessera::platform::StandardUserDefaults::reset();
    if (!folder.empty())
        nftw(
            folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
}

// Best time of one call of each function in seconds, over interleaved rounds (so a
// slow moment of the machine hits every function alike).
inline std::vector<double> bestTimes(const std::vector<std::function<void()>>& fns, int rounds)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> best(fns.size(), 1e30);
    for (int round = 0; round < rounds; ++round)
        for (size_t f = 0; f < fns.size(); ++f)
        {
            const auto t0 = clock::now();
            fns[f]();
            best[f] = std::min(best[f], std::chrono::duration<double>(clock::now() - t0).count());
        }
    return best;
}
