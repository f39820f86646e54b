// Loading 200 PNG files of 256 x 256 through the texture cache: asynchronously
// (four loader threads decode, a 60 Hz frame loop uploads and answers) and
// synchronously (decode and upload on the main thread). Prints the wall time of
// both and over how many frames the asynchronous answers arrived.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/TextureCache.h"

namespace {

using Clock = std::chrono::steady_clock;
// 200 files of 256 by 256 RGBA make about 50 MB of decoded pixels per pass.
constexpr int kFiles = 200;
constexpr int kSize = 256;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Noisy pictures, so that decoding costs what real art costs.
bool writeFiles(const std::string& folder)
{
    // One buffer of 256 * 256 * 4 = 262,144 bytes is refilled for each file.
    std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4);
    // A fixed seed gives the same pictures on every run, so timings from different runs stay
    // comparable.
    uint32_t seed = 12345;
    for (int i = 0; i < kFiles; ++i)
    {
        for (size_t p = 0; p < pixels.size(); ++p)
        {
            // A linear congruential step. Its top byte varies the most, which is why the next line
            // reads bits 24 and up.
            seed = seed * 1664525u + 1013904223u;
            // Every fourth byte is alpha and is fixed at 255. Each colour byte is a noise value of
            // 0..63 plus a band of (p / 1024) % 192, and 1024 bytes is one 256-pixel row. For
            // example, p = 2048 is row 2, so it gets 2..65. The largest value, 63 + 191 = 254,
            // still fits in a byte.
            pixels[p] = static_cast<unsigned char>((p % 4 == 3) ? 255 : ((seed >> 24) & 0x3F) + (p / 1024) % 192);
        }
        auto* image = new tessera::Image();
        // Short-circuit: the file is saved only if the raw data was accepted.
        const bool ok = image->initWithRawData(pixels.data(), ssize_t(pixels.size()), kSize, kSize, 8) &&
                        image->saveToFile(folder + "img" + std::to_string(i) + ".png", false);
        image->release();
        // Stops at the first failure. Files written before it stay in the folder.
        if (!ok)
            return false;
    }
    return true;
}

struct AsyncResult
{
    // Frame fields are loop indexes: -1 means no answer arrived, and frames counts the frames run,
    // including frame 0.
    double milliseconds = 0;
    int firstFrame = -1;
    int lastFrame = -1;
    int frames = 0;
};

AsyncResult loadAsync(const std::string& folder)
{
    // A new cache for each measurement, so no texture from an earlier round can answer from
    // memory.
    auto* cache = new tessera::TextureCache();
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    AsyncResult result;
    int answered = 0;
    int frame = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kFiles; ++i)
        cache->addImageAsync(folder + "img" + std::to_string(i) + ".png", [&](tessera::Texture2D*) {
            if (result.firstFrame < 0)
                result.firstFrame = frame;
            result.lastFrame = frame;
            ++answered;
        });
    // A 60 Hz frame loop: update, then wait for the next tick.
    const auto interval = std::chrono::microseconds(16667);
    auto nextTick = Clock::now() + interval;
    // The 6000-frame cap is about 100 seconds at 60 Hz and ends the loop if answers stop arriving.
    while (answered < kFiles && frame < 6000)
    {
        // A fixed 1/60-second delta is passed whatever time actually passed, as one frame of the
        // loop.
        scheduler->update(1.0f / 60.0f);
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        // Breaking before the increment leaves frame at the index that gave the last answer. If
        // everything answers in frame 0, frames becomes 1.
        if (answered >= kFiles)
            break;
        ++frame;
        // Sleeping until absolute ticks stops the loop from drifting by the update time. If an
        // update overruns a tick, the next sleep returns at once.
        std::this_thread::sleep_until(nextTick);
        nextTick += interval;
    }
    // The time is read before waitForQuit, so tearing down the cache is not counted.
    result.milliseconds = millisecondsSince(start);
    result.frames = frame + 1;
    cache->waitForQuit();
    cache->release();
    return result;
}

double loadSync(const std::string& folder)
{
    auto* cache = new tessera::TextureCache();
    const auto start = Clock::now();
    for (int i = 0; i < kFiles; ++i)
        cache->addImage(folder + "img" + std::to_string(i) + ".png");
    const double milliseconds = millisecondsSince(start);
    cache->waitForQuit();
    cache->release();
    return milliseconds;
}

} // namespace

int main()
{
    const std::string folder = makeTempFolder("bench-texture-cache");
    if (folder.empty())
        return 1;
    tessera::platform::setBundlePath(folder);
    tessera::platform::setWritablePath(folder);

    tessera::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    tessera::GLView::setGLContextAttrs(attrs);
    tessera::GLViewImpl* view = tessera::GLViewImpl::createWithRect("bench", tessera::Rect(0, 0, 64, 64));
    if (!view)
    {
        std::printf("bench_texture_cache: no GL context\n");
        return 1;
    }
    tessera::Director::getInstance()->setOpenGLView(view);

    if (!writeFiles(folder))
    {
        std::printf("bench_texture_cache: cannot write the PNG files\n");
        return 1;
    }
    // Warm the page cache so that both forms read from memory, and compile the
    // built-in programs (the first upload asks for one) outside the measures.
    for (int i = 0; i < kFiles; ++i)
        tessera::FileUtils::getInstance()->getDataFromFile(folder + "img" + std::to_string(i) + ".png");
    {
        auto* warm = new tessera::TextureCache();
        warm->addImage(folder + "img0.png");
        warm->release();
    }

    std::printf("bench_texture_cache: %d PNG files of %d x %d, 4 loader threads, 60 Hz frames\n", kFiles, kSize, kSize);
    // Each round runs the asynchronous form and then the synchronous one on the same files, each
    // with a cache of its own.
    for (int round = 1; round <= 3; ++round)
    {
        const AsyncResult async = loadAsync(folder);
        const double sync = loadSync(folder);
        // The span of answering frames is last - first + 1. For example, answers in frames 3..40
        // span 38 frames.
        std::printf("round %d: async %.1f ms (answers in frames %d..%d: %d frames, %d frames in all), "
                    "sync %.1f ms\n",
                    round, async.milliseconds, async.firstFrame, async.lastFrame,
                    async.lastFrame - async.firstFrame + 1, async.frames, sync);
    }
    removeTempFolder(folder);
    return 0;
}
