// Per-draw cost of feeding a program: the built-in uniforms with and without
// a changed matrix (the uniform value cache turns an unchanged one into a byte
// comparison), the plain GL upload it saves, and a sprite-like program state's
// whole apply, and a state whose uniform changes on every draw beside the plain
// uploads of the same values. Runs on a headless GL context. After the table it prints each
// built-in case and the apply beside the plain upload of the same run, as a ratio
// (a changed value must cost no more than its plain upload: at most 1.0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

// The same uploads with the model-view matrix changing on every draw, as in
// BM_BuiltinsChangedMatrix.
void BM_BuiltinsUploadedChanged(benchmark::State& state)
{
    s_program->use();
    const GLuint program = s_program->getProgram();
    const GLint p = glGetUniformLocation(program, "CC_PMatrix");
    const GLint mvLocation = glGetUniformLocation(program, "CC_MVMatrix");
    const GLint mvp = glGetUniformLocation(program, "CC_MVPMatrix");
    const Mat4 projection;
    const Mat4 matrices[2] = {modelView(10), modelView(11)};
    size_t i = 0;
    for (auto _ : state)
    {
        const Mat4& mv = matrices[++i & 1];
        glUniformMatrix4fv(p, 1, GL_FALSE, projection.m);
        glUniformMatrix4fv(mvLocation, 1, GL_FALSE, mv.m);
        const Mat4 product = projection * mv;
        glUniformMatrix4fv(mvp, 1, GL_FALSE, product.m);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuiltinsUploadedChanged);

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

// A sprite-like state whose alpha changes on every draw, set by location and
// applied: the cached path for a changed user uniform.
void BM_ProgramStateChangedUniform(benchmark::State& state)
{
    GLProgramState* programState = GLProgramState::create(s_program);
    programState->retain();
    programState->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));
    const GLint alpha = s_program->getUniformLocation("u_alpha");
    const Mat4 mv = modelView(10);
    size_t i = 0;
    for (auto _ : state)
    {
        programState->setUniformFloat(alpha, (++i & 1) ? 0.5f : 0.25f);
        programState->apply(mv);
    }
    glFinish();
    programState->release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramStateChangedUniform);

// What that apply sends, uploaded plainly on every draw.
void BM_ProgramStateUploadedChanged(benchmark::State& state)
{
    s_program->use();
    const GLuint program = s_program->getProgram();
    const GLint p = glGetUniformLocation(program, "CC_PMatrix");
    const GLint mvLocation = glGetUniformLocation(program, "CC_MVMatrix");
    const GLint mvp = glGetUniformLocation(program, "CC_MVPMatrix");
    const GLint tint = glGetUniformLocation(program, "u_tint");
    const GLint alpha = glGetUniformLocation(program, "u_alpha");
    const Mat4 projection;
    const Mat4 mv = modelView(10);
    size_t i = 0;
    for (auto _ : state)
    {
        glUniformMatrix4fv(p, 1, GL_FALSE, projection.m);
        glUniformMatrix4fv(mvLocation, 1, GL_FALSE, mv.m);
        const Mat4 product = projection * mv;
        glUniformMatrix4fv(mvp, 1, GL_FALSE, product.m);
        glUniform4f(tint, 1, 1, 1, 1);
        glUniform1f(alpha, (++i & 1) ? 0.5f : 0.25f);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramStateUploadedChanged);

// Keeps the time per iteration of every run while printing the usual table.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the median of them.
        for (const Run& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1) || median)
                nanoseconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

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

    // By default each case runs in nine slices interleaved at random with the
    // others, and the medians are compared: on a shared machine the load then
    // falls on every case alike. Any --benchmark_ option given replaces this.
    std::vector<char*> arguments(argv, argv + argc);
    bool ownOptions = false;
    for (int i = 1; i < argc; ++i)
        ownOptions = ownOptions || std::string(argv[i]).rfind("--benchmark_", 0) == 0;
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!ownOptions)
        arguments.insert(arguments.end(), {repetitions, interleaving, aggregates});
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::map<std::string, double>& ns = reporter.nanoseconds;
    auto ratio = [&](const char* name, const char* baseline) {
        const auto found = ns.find(name), base = ns.find(baseline);
        if (found != ns.end() && base != ns.end() && base->second > 0)
            std::printf("  %-30s %8.1f ns  beside %-30s %8.1f ns  ratio %.2f\n", name, found->second, baseline,
                        base->second, found->second / base->second);
    };
    std::printf("\n");
    ratio("BM_BuiltinsChangedMatrix", "BM_BuiltinsUploadedChanged");
    ratio("BM_BuiltinsUnchangedMatrix", "BM_BuiltinsUploadedEveryTime");
    ratio("BM_BuiltinsChangedMatrix", "BM_BuiltinsUploadedEveryTime");
    ratio("BM_ProgramStateApply", "BM_BuiltinsUploadedEveryTime");
    ratio("BM_ProgramStateChangedUniform", "BM_ProgramStateUploadedChanged");
    std::printf("target: a changed value costs no more than its plain upload: BM_BuiltinsChangedMatrix beside\n"
                "BM_BuiltinsUploadedChanged and BM_ProgramStateChangedUniform beside BM_ProgramStateUploadedChanged\n"
                "(the same changing values sent without the cache) <= 1.00\n");

    s_program->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    delete renderer;
    return 0;
}
