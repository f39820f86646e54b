// AutoPolygon::generatePolygon on a 512 x 512 PNG: a wavy blob with a hole
// and a soft alpha edge. Baseline: decoding the same PNG alone, which every
// call does first. The steps (trace, reduce, expand, triangulate, texture
// coordinates) are timed one by one on a loaded image to give the
// triangulation's share, at the default epsilon 2 and at a fine 0.5.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

#include "core/Director.h"
#include "platform/Image.h"
#include "scene/AutoPolygon.h"

using namespace tessera;
using Clock = std::chrono::steady_clock;

namespace {

// 512 × 512 pixels. The loop below makes kRuns + 1 passes and drops the first as a warm-up.
constexpr int kSize = 512;
constexpr int kRuns = 15;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Draws RGBA pixels: a blob whose edge radius swings between 190 − 58 = 132 and 190 + 58 = 248,
// inside the 256-pixel half-width, with a hole whose radius ranges from 40 to 60. The PNG is saved
// in a new temporary folder. An empty path is returned if any step fails, and the image is
// released either way.
std::string writeImage()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const double dx = x + 0.5 - kSize / 2.0;
            const double dy = y + 0.5 - kSize / 2.0;
            const double r = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx);
            const double edge = 190 + 40 * std::sin(7 * a) + 18 * std::sin(13 * a + 1);
            const double hole = 50 + 10 * std::sin(5 * a);
            // Alpha falls off over 3 pixels at the edge: the threshold decides.
            const double alpha = std::clamp((edge - r) / 3.0, 0.0, 1.0) * (r < hole ? 0.0 : 1.0);
            // Four bytes per pixel, row by row.
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = 200;
            p[1] = 120;
            p[2] = 40;
            p[3] = static_cast<unsigned char>(alpha * 255);
        }
    auto* image = new Image();
    std::string path;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSize, kSize, 8))
    {
        char folder[] = "/tmp/bench_autopolygon_XXXXXX";
        if (mkdtemp(folder))
            path = std::string(folder) + "/blob.png";
        if (!path.empty() && !image->saveToFile(path, false))
            path.clear();
    }
    image->release();
    return path;
}

// Per-run times for each step. The size fields are overwritten by every call, so they hold the
// last run's counts.
struct Steps
{
    std::vector<double> trace, reduce, expand, triangulate, uv;
    size_t outline = 0, reduced = 0, expanded = 0, vertices = 0, triangles = 0;
};

// Runs generatePolygon's steps one by one with their own timers. It traces with threshold 0.05 and
// passes the same epsilon to both reduce and expand, so each step's cost can be read apart from
// the others.
void timeSteps(AutoPolygon& polygon, float epsilon, Steps& steps)
{
    const Rect rect = polygon.getRealRect(Rect::ZERO);
    auto start = Clock::now();
    const std::vector<Vec2> outline = polygon.trace(rect, 0.05f);
    steps.trace.push_back(millisecondsSince(start));
    start = Clock::now();
    const std::vector<Vec2> reduced = polygon.reduce(outline, rect, epsilon);
    steps.reduce.push_back(millisecondsSince(start));
    start = Clock::now();
    const std::vector<Vec2> expanded = polygon.expand(reduced, rect, epsilon);
    steps.expand.push_back(millisecondsSince(start));
    start = Clock::now();
    PolygonInfo info = polygon.triangulate(expanded);
    steps.triangulate.push_back(millisecondsSince(start));
    start = Clock::now();
    polygon.calculateUV(rect, info.triangles.verts, info.triangles.vertCount);
    steps.uv.push_back(millisecondsSince(start));
    steps.outline = outline.size();
    steps.reduced = reduced.size();
    steps.expanded = expanded.size();
    steps.vertices = info.getVertCount();
    steps.triangles = info.getTrianglesCount();
}

} // namespace

// Content scale 1.0 keeps the rectangles in image pixels.
int main()
{
    Director::getInstance()->setContentScaleFactor(1.0f);
    const std::string path = writeImage();
    if (path.empty())
    {
        std::fprintf(stderr, "bench_autopolygon: cannot write the test image\n");
        return 1;
    }

    std::vector<double> decode, generate, generateFine;
    Steps coarse, fine;
    size_t vertices = 0;
    for (int run = 0; run < kRuns + 1; ++run)
    {
        auto start = Clock::now();
        // The baseline times construction plus decode only, and the release happens after the
        // clock stops.
        auto* image = new Image();
        image->initWithImageFile(path);
        const double d = millisecondsSince(start);
        image->release();

        start = Clock::now();
        const PolygonInfo info = AutoPolygon::generatePolygon(path);
        const double g = millisecondsSince(start);
        vertices = info.getVertCount();

        start = Clock::now();
        const PolygonInfo fineInfo = AutoPolygon::generatePolygon(path, Rect::ZERO, 0.5f);
        const double gf = millisecondsSince(start);

        AutoPolygon polygon(path);
        timeSteps(polygon, 2.0f, coarse);
        timeSteps(polygon, 0.5f, fine);
        // Run 0 warms caches, so its step timings are cleared and its whole-call times are never
        // stored.
        if (run == 0)
        {
            // Warm-up.
            fine = Steps();
            coarse = Steps();
            continue;
        }
        decode.push_back(d);
        generate.push_back(g);
        generateFine.push_back(gf);
    }

    // Medians over the 15 kept runs damp outliers from other load on the machine.
    const double decodeMs = median(decode);
    std::printf("generatePolygon on a %d x %d PNG, median of %d runs\n", kSize, kSize, kRuns);
    std::printf("%-40s %8.3f ms\n", "PNG decode alone (baseline)", decodeMs);
    auto report = [&](const char* label, double ms, const Steps& s) {
        const double trace = median(s.trace), reduce = median(s.reduce), expand = median(s.expand);
        const double tri = median(s.triangulate), uv = median(s.uv);
        // The sum of the separately timed steps. Triangulation is shown both as a share of this
        // sum and as a share of the whole generatePolygon call.
        const double steps = trace + reduce + expand + tri + uv;
        std::printf("%-40s %8.3f ms  ratio %.2f  (%zu vertices, %zu triangles)\n", label, ms, ms / decodeMs, s.vertices,
                    s.triangles);
        std::printf("    trace %.3f ms (%zu points), reduce %.3f ms (%zu), expand %.3f ms (%zu), triangulate %.3f ms, "
                    "uv %.4f ms\n",
                    trace, s.outline, reduce, s.reduced, expand, s.expanded, tri, uv);
        std::printf("    triangulation: %.1f%% of the steps, %.1f%% of the call\n", 100 * tri / steps, 100 * tri / ms);
    };
    report("generatePolygon, epsilon 2 (default)", median(generate), coarse);
    report("generatePolygon, epsilon 0.5", median(generateFine), fine);
    if (vertices == 0)
        std::printf("no mesh was made\n");
    // Removes the PNG, then the mkdtemp folder, whose path is everything before the last '/'.
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
    return 0;
}
