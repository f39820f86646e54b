// Per-draw cost of feeding a program: the built-in uniforms with and without
// a changed matrix (the uniform value cache turns an unchanged one into a byte
// comparison), the plain GL upload it saves, and a sprite-like program state's
// whole apply. Runs on a headless GL context.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/AutoreleasePool.h"
#include "core/math/Mat4.h"
#include "core/math/Vec4.h"
#include "platform/linux/CCES2Renderer.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

using namespace tessera;

namespace {

const char* kVertex = "attribute vec4 a_position;\n"
                      "attribute vec4 a_color;\n"
                      "attribute vec2 a_texCoord;\n"
                      "varying lowp vec4 v_color;\n"
                      "varying mediump vec2 v_texCoord;\n"
                      "void main()\n"
                      "{\n"
                      "    gl_Position = CC_PMatrix * CC_MVMatrix * a_position + CC_MVPMatrix * a_position;\n"
                      "    v_color = a_color;\n"
                      "    v_texCoord = a_texCoord;\n"
                      "}\n";
const char* kFragment = "uniform vec4 u_tint;\n"
                        "uniform float u_alpha;\n"
                        "varying lowp vec4 v_color;\n"
                        "varying mediump vec2 v_texCoord;\n"
                        "void main() { gl_FragColor = texture2D(CC_Texture0, v_texCoord) * v_color * u_tint * u_alpha; "
                        "}\n";

GLProgram* s_program = nullptr;

Mat4 modelView(float x)
{
    Mat4 m;
    Mat4::createTranslation(x, 20, 0, &m);
    m.rotateZ(0.25f);
    return m;
}

void BM_BuiltinsUnchangedMatrix(benchmark::State& state)
{
    s_program->use();
    const Mat4 mv = modelView(10);
    for (auto _ : state)
        s_program->setUniformsForBuiltins(mv);
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuiltinsUnchangedMatrix);

void BM_BuiltinsChangedMatrix(benchmark::State& state)
{
    s_program->use();
    const Mat4 matrices[2] = {modelView(10), modelView(11)};
    size_t i = 0;
    for (auto _ : state)
        s_program->setUniformsForBuiltins(matrices[++i & 1]);
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuiltinsChangedMatrix);

// The same three matrices sent to GL on every draw, as without the cache.
void BM_BuiltinsUploadedEveryTime(benchmark::State& state)
{
    s_program->use();
    const GLuint program = s_program->getProgram();
    const GLint p = glGetUniformLocation(program, "CC_PMatrix");
    const GLint mvLocation = glGetUniformLocation(program, "CC_MVMatrix");
    const GLint mvp = glGetUniformLocation(program, "CC_MVPMatrix");
    const Mat4 projection;
    const Mat4 mv = modelView(10);
    for (auto _ : state)
    {
        glUniformMatrix4fv(p, 1, GL_FALSE, projection.m);
        glUniformMatrix4fv(mvLocation, 1, GL_FALSE, mv.m);
        const Mat4 product = projection * mv;
        glUniformMatrix4fv(mvp, 1, GL_FALSE, product.m);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuiltinsUploadedEveryTime);

void BM_ProgramStateApply(benchmark::State& state)
{
    GLProgramState* programState = GLProgramState::create(s_program);
    programState->retain();
    programState->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));
    programState->setUniformFloat("u_alpha", 0.5f);
    const Mat4 mv = modelView(10);
    for (auto _ : state)
        programState->apply(mv);
    glFinish();
    programState->release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramStateApply);

} // namespace

int main(int argc, char** argv)
{
    setenv("EGL_PLATFORM", "surfaceless", 0);
    CCES2Renderer* renderer = CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
    if (!renderer)
    {
        std::fprintf(stderr, "bench_program_state: no GL ES 2 context\n");
        return 1;
    }
    renderer->resizeFromLayer(64, 64, GL_RGBA8_OES);
    GL::invalidateStateCache();
    s_program = GLProgram::createWithByteArrays(kVertex, kFragment);
    if (!s_program)
        return 1;
    s_program->retain();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    s_program->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    delete renderer;
    return 0;
}
