// Redundant GL state changes through the state cache against the raw calls,
// on the headless context (Mesa llvmpipe): what a draw pays per bind.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/linux/CCES2Renderer.h"
#include "renderer/GLStateCache.h"

using namespace tessera;

namespace {

CCES2Renderer* context()
{
    // The static local makes the context once, on first use, and every benchmark shares it. The
    // third argument to setenv is 0, so a value already set by the caller is kept.
    static CCES2Renderer* s_renderer = [] {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        CCES2Renderer* renderer =
            CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
        if (renderer)
            renderer->resizeFromLayer(16, 16, GL_RGBA8_OES);
        return renderer;
    }();
    return s_renderer;
}

// Zero until setUp generates them; a nonzero first name means they already exist.
GLuint textures[4];

void setUp()
{
    if (!textures[0])
        glGenTextures(4, textures);
    // The cache is reset before each benchmark, so that bindings left by the previous one do not
    // make the first cached call look redundant.
    GL::invalidateStateCache();
}

void BM_RawBindSameTexture(benchmark::State& state)
{
    if (!context())
        return state.SkipWithError("no GL context");
    setUp();
    for (auto _ : state)
    {
        glActiveTexture(GL_TEXTURE0);
        // The raw path issues both GL calls on every iteration, even though neither changes state
        // after the first pass.
        glBindTexture(GL_TEXTURE_2D, textures[0]);
    }
}
BENCHMARK(BM_RawBindSameTexture);

void BM_CachedBindSameTexture(benchmark::State& state)
{
    if (!context())
        return state.SkipWithError("no GL context");
    setUp();
    for (auto _ : state)
        GL::bindTexture2DN(0, textures[0]);
}
BENCHMARK(BM_CachedBindSameTexture);

void BM_CachedBindAlternatingTextures(benchmark::State& state)
{
    if (!context())
        return state.SkipWithError("no GL context");
    setUp();
    unsigned i = 0;
    for (auto _ : state)
        GL::bindTexture2DN(0, textures[++i & 3]);
}
BENCHMARK(BM_CachedBindAlternatingTextures);

void BM_RawBlendFuncAndAttribs(benchmark::State& state)
{
    if (!context())
        return state.SkipWithError("no GL context");
    setUp();
    for (auto _ : state)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Enables attributes 0 to 2, the raw counterpart of the single flag passed to the cached
        // call below.
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
    }
}
BENCHMARK(BM_RawBlendFuncAndAttribs);

void BM_CachedBlendFuncAndAttribs(benchmark::State& state)
{
    if (!context())
        return state.SkipWithError("no GL context");
    setUp();
    for (auto _ : state)
    {
        GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    }
}
BENCHMARK(BM_CachedBlendFuncAndAttribs);

} // namespace

BENCHMARK_MAIN();
