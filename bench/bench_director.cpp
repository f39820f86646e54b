// Cost of one main-loop pass on a headless 960 x 640 view: an idle scene
// (most ticks skipped by idle skipping), a scene drawn every tick, and the
// same with the statistics display. Each iteration is one display-link tick.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Scene.h"

using namespace tessera;

namespace {

Director* director() { return Director::getInstance(); }

void runTicks(benchmark::State& state, bool dirtyDrawEnabled, bool stats)
{
    director()->setDirtyDrawEnable(dirtyDrawEnabled);
    director()->setDisplayStats(stats);
    director()->setDirtyDraw();
    const unsigned drawnBefore = director()->getTotalFrames();
    for (auto _ : state)
        director()->mainLoop(1.0f / 60);
    state.counters["drawn%"] =
        100.0 * (director()->getTotalFrames() - drawnBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_IdleSceneTick(benchmark::State& state) { runTicks(state, true, false); }
BENCHMARK(BM_IdleSceneTick);

void BM_DrawnTick(benchmark::State& state) { runTicks(state, false, false); }
BENCHMARK(BM_DrawnTick);

void BM_DrawnTickWithStatistics(benchmark::State& state) { runTicks(state, false, true); }
BENCHMARK(BM_DrawnTickWithStatistics);

} // namespace

int main(int argc, char** argv)
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench", Rect(0, 0, 960, 640));
    if (!view)
    {
        std::fprintf(stderr, "no headless GL view\n");
        return 1;
    }
    director()->setOpenGLView(view);
    director()->runWithScene(Scene::create());
    director()->mainLoop(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    // Destroying the Director would end the process; it simply stays.
    return 0;
}
