// Waves3D on a 64 x 48 grid (3,185 points): one update of the action, which
// reads every original point and writes it back through the grid, against
// the same wave computed by a plain loop over a copy of the grid's vertex
// arrays (the least an update must do). Prints microseconds per update for
// both, best of several rounds, and the ratio; the two results are checked
// equal at the end.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "effects/ActionGrid3D.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kColumns = 64;
constexpr int kRows = 48;
constexpr int kUpdates = 2000;
constexpr int kRounds = 7;
constexpr unsigned int kWaves = 3;
constexpr float kAmplitude = 12.0f;

// Microseconds per call of `step(t)` over kUpdates times in [0, 1), best of kRounds.
template <typename Step> double bestPerUpdate(Step&& step)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round)
    {
        const auto start = Clock::now();
        for (int i = 0; i < kUpdates; ++i)
            step(static_cast<float>(i) / kUpdates);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kUpdates;
        best = std::min(best, us);
    }
    return best;
}

} // namespace

int main()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_grid", Rect(0, 0, 960, 640));
    if (!view)
    {
        std::printf("bench_grid: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);

    NodeGrid* node = NodeGrid::create();
    node->retain();
    Waves3D* waves = Waves3D::create(1.0f, Size(kColumns, kRows), kWaves, kAmplitude);
    waves->retain();
    waves->startWithTarget(node);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    if (!grid)
    {
        std::printf("bench_grid: no grid installed\n");
        return 1;
    }
    PoolManager::getInstance()->getCurrentPool()->clear();

    const unsigned int points = grid->getPointCount();
    const std::vector<float> original(grid->getOriginalVertices(), grid->getOriginalVertices() + points * 3);
    std::vector<float> copy = original;

    const double action = bestPerUpdate([&](float t) { waves->update(t); });
    const double plain = bestPerUpdate([&](float t) {
        const float phase = t * 3.1415927f * static_cast<float>(kWaves) * 2;
        for (unsigned int k = 0; k < points * 3; k += 3)
            copy[k + 2] = original[k + 2] + std::sin(phase + (original[k + 1] + original[k]) * 0.01f) * kAmplitude;
    });

    // Both at the same time, compared point by point.
    waves->update(0.37f);
    const float phase = 0.37f * 3.1415927f * static_cast<float>(kWaves) * 2;
    int mismatches = 0;
    for (unsigned int k = 0; k < points * 3; k += 3)
    {
        copy[k + 2] = original[k + 2] + std::sin(phase + (original[k + 1] + original[k]) * 0.01f) * kAmplitude;
        for (int c = 0; c < 3; ++c)
            mismatches += copy[k + c] != grid->getVertices()[k + c] ? 1 : 0;
    }

    std::printf("bench_grid: Waves3D on a %d x %d grid (%u points), %d updates, best of %d rounds\n", kColumns, kRows,
                points, kUpdates, kRounds);
    std::printf("Waves3D::update:              %8.2f us per update (%.2f ns per point)\n", action,
                action * 1000.0 / points);
    std::printf("plain loop on a copy (baseline): %5.2f us per update (%.2f ns per point)\n", plain,
                plain * 1000.0 / points);
    std::printf("  ratio Waves3D / plain loop: %.2f\n", action / plain);
    std::printf("  differing coordinates: %d (must be 0)\n", mismatches);

    waves->release();
    node->release();
    return mismatches == 0 ? 0 : 1;
}
