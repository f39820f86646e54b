/*
 * Helpers shared by the video tests. The fixture files are written once per test program by a
 * script into a temporary folder. Frames are run until a condition holds or a time limit passes.
 * Expected colours of colours.mkv can be computed and compared with a per-channel tolerance
 * against pixels read from RGBA buffers.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "support/ProcessThreads.h"
#include "support/TempDir.h"

namespace video_test {

// The files of tools/make-video-fixtures.sh, written once per test program;
// the folder ends with '/', empty when the script failed.
inline const std::string& fixtures()
{
    // The pointer is never deleted, so the folder object lives for the whole program.
    static tessera_test::TempDir* dir = new tessera_test::TempDir();
    static const std::string path = [] {
        const std::string command =
            std::string(TESSERA_TOOLS_DIR) + "/make-video-fixtures.sh " + dir->path() + " >/dev/null 2>&1";
        // Any nonzero exit status of the script leaves the path empty.
        return std::system(command.c_str()) == 0 ? dir->path() : std::string();
    }();
    return path;
}

#define VIDEO_FIXTURES_OR_SKIP()                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (video_test::fixtures().empty())                                                                            \
            FAIL() << "tools/make-video-fixtures.sh did not write the fixtures";                                       \
    } while (0)

using tessera_test::threadCount;

using Rgba = std::array<int, 4>;

// The solid colour of frame `index` of colours.mkv.
inline Rgba frameColour(int index) { return {12 * index, 255 - 12 * index, (40 * index) % 256, 255}; }

// Runs scheduler updates (functions queued for the main thread among them)
// until done() or the limit; whether done() came true.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    // Each round updates the scheduler by 0.005 s, then sleeps 2 ms. done() is checked first, so a
    // condition that already holds returns true without any update.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        tessera::Director::getInstance()->getScheduler()->update(0.005f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Formats a colour as "(r, g, b, a)" for failure messages.
inline std::string describe(const Rgba& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

// Differences equal to the tolerance still count as near.
inline bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

inline Rgba pixelAt(const uint8_t* rgba, int width, int x, int y)
{
    // Pixels are 4 bytes, row-major. For a width of 64, x 2 and y 1 start at byte (64 + 2) * 4 =
    // 264.
    const uint8_t* p = rgba + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace video_test
