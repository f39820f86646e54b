// Frame cost of sprites: N sprites of one 32 x 32 texture, each moved every
// frame from C++, drawn by the Director on a headless 960 x 640 view; the
// same as children of a SpriteBatchNode, and alternating two textures. Each
// is timed for the full frame and with a 1 x 1 scissor (rasterising costs
// nothing, so the CPU side shows). Beside them, in the same run, a bare
// GLES2 loop that writes the same moved quads into one vertex buffer, uploads
// it and draws them once over a static index buffer. Prints ms per frame, ns per sprite, draw calls and the
// ratio to the bare loop; exits 1 when a frame draws nothing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <vector>

#include "BenchSupport.h"

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

// View width and height: placeOf keeps every 32 × 32 sprite fully inside these bounds.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
// The first kWarmup frames of each case run but are not recorded; each median comes from the
// kFrames that follow them.
constexpr int kWarmup = 10;
constexpr int kFrames = 60;

// This is set when any engine frame after the first two draws nothing, and main then exits with 1.
bool s_failed = false;

// Returns milliseconds of CPU time used by the calling thread, so driver threads and other
// processes are not counted.
double threadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

Texture2D* makeTexture(const char* key, unsigned char r, unsigned char g, unsigned char b)
{
    // The texture is 32 × 32 RGBA in one opaque colour. It is added to the texture cache under
    // key, and the image is released afterwards.
    std::vector<unsigned char> rgba(32 * 32 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 32, 32, 8);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

// Where sprite i is in frame f: spread over the view, drifting every frame.
inline void placeOf(int i, int frame, float* x, float* y)
{
    *x = static_cast<float>((i * 37 + frame * 3) % (kWidth - 32) + 16);
    *y = static_cast<float>((i * 53 + frame * 2) % (kHeight - 32) + 16);
}

// A 1 × 1 scissor leaves almost every fragment unwritten, so a frame costs mostly CPU work and
// command submission. Passing false turns the test off and restores full-view drawing.
void setScissor(bool tiny)
{
    if (tiny)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

struct Figures
{
    // Median wall milliseconds per frame, timed from before the sprites move until glFinish
    // returns.
    double msPerFrame = 0;
    // The main thread's own CPU time per frame (median): steadier than the
    // wall clock on a shared machine, blind to the driver's threads.
    double cpuMsPerFrame = 0;
    // Draw calls and vertices of the last frame run, as the renderer reports them; the bare loop
    // reports 1 draw and its index count.
    size_t drawCalls = 0;
    size_t vertices = 0;
};

// One engine case: the scene is built by `build`, which returns the sprites to move.
template <typename Build> Figures runEngine(int count, bool tinyScissor, Build&& build)
{
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites = build(scene, count);
    director->replaceScene(scene);
    // The scissor is set after the scene swap and switched off again when the case ends, so the
    // next case starts with full-view drawing.
    setScissor(tinyScissor);
    Figures figures;
    std::vector<double> times, cpuTimes;
    // Every frame moves every sprite, so positions change for all count sprites in each frame.
    for (int frame = 0; frame < kWarmup + kFrames; ++frame)
    {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        for (int i = 0; i < count; ++i)
        {
            float x, y;
            placeOf(i, frame, &x, &y);
            sprites[static_cast<size_t>(i)]->setPosition(x, y);
        }
        director->mainLoop(1.0f / 60);
        // glFinish waits for the GPU, so the wall time includes the drawing itself and not only
        // its submission.
        glFinish();
        const auto end = Clock::now();
        if (frame >= kWarmup)
        {
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            cpuTimes.push_back(threadCpuMs() - cpuStart);
        }
        Renderer* renderer = director->getRenderer();
        figures.drawCalls = renderer->getDrawnBatches();
        figures.vertices = renderer->getDrawnVertices();
        // Frames 0 and 1 are not checked. A frame that draws nothing stops the case early; if that
        // happens during warm-up, times stays empty and both figures read 0.
        if (frame > 1 && figures.drawCalls == 0)
        {
            std::printf("bench_sprites: ERROR: frame %d of %d sprites drew nothing\n", frame, count);
            s_failed = true;
            break;
        }
    }
    setScissor(false);
    figures.msPerFrame = times.empty() ? 0 : median(times);
    figures.cpuMsPerFrame = cpuTimes.empty() ? 0 : median(cpuTimes);
    return figures;
}

// The bare loop: one program, one vertex buffer of the moved quads in world
// space re-uploaded each frame, one draw over a static 32-bit index buffer.
struct BareLoop
{
    GLuint program = 0;
    // buffers[0] holds the per-frame vertices and buffers[1] the static indices.
    GLuint buffers[2] = {0, 0};
    // Location of u_mvp; it stays -1 until the constructor looks it up.
    GLint mvp = -1;
    std::vector<V3F_C4B_T2F> verts;
    std::vector<GLuint> indices;

    // Returns the shader name right after compiling; the compile status is not read here.
    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // Position, colour and uv are bound to attribute locations 0, 1 and 2 before linking, matching
    // the indices that run passes to glVertexAttribPointer.
    BareLoop()
    {
        const char* vs = "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
                         "uniform mat4 u_mvp; varying vec4 v_color; varying vec2 v_uv;\n"
                         "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_uv = a_texCoord; }\n";
        const char* fs = "precision mediump float; varying vec4 v_color; varying vec2 v_uv; uniform sampler2D u_tex;\n"
                         "void main() { gl_FragColor = v_color * texture2D(u_tex, v_uv); }\n";
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_color");
        glBindAttribLocation(program, 2, "a_texCoord");
        glLinkProgram(program);
        mvp = glGetUniformLocation(program, "u_mvp");
        glGenBuffers(2, buffers);
    }

    ~BareLoop()
    {
        glDeleteBuffers(2, buffers);
        glDeleteProgram(program);
    }

    // Indices are built and uploaded once. Each frame then rewrites every quad on the CPU, uploads
    // the vertices and draws them, timed over the same window as runEngine.
    Figures run(int count, bool tinyScissor, GLuint texture)
    {
        verts.resize(static_cast<size_t>(count) * 4);
        // The quad indices never change: uploaded once, before the frames.
        indices.resize(static_cast<size_t>(count) * 6);
        for (int i = 0; i < count; ++i)
        {
            // Quad i uses vertices 4i to 4i + 3, drawn as triangles (0,1,2) and (3,2,1). For
            // example, quad 2 gives 8, 9, 10, 11, 10, 9.
            const auto base = static_cast<GLuint>(i * 4);
            const GLuint quad[6] = {base, base + 1, base + 2, base + 3, base + 2, base + 1};
            std::memcpy(&indices[static_cast<size_t>(i) * 6], quad, sizeof quad);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Column-major orthographic matrix from 0..960 × 0..640 to clip space: x' = 2x/960 − 1, so
        // x = 480 maps to 0 and x = 960 maps to 1. z is negated.
        const float ortho[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        setScissor(tinyScissor);
        std::vector<double> times, cpuTimes;
        const Color4B white(255, 255, 255, 255);
        for (int frame = 0; frame < kWarmup + kFrames; ++frame)
        {
            const auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            V3F_C4B_T2F* v = verts.data();
            for (int i = 0; i < count; ++i, v += 4)
            {
                float x, y;
                placeOf(i, frame, &x, &y);
                // placeOf gives the centre; subtracting 16 from each gives the lower-left corner
                // of the 32 × 32 quad.
                x -= 16;
                y -= 16;
                // Vertex order is top-left, bottom-left, top-right, bottom-right, with v = 0 along
                // the top edge.
                v[0] = {Vec3(x, y + 32, 0), white, Tex2F(0, 0)};
                v[1] = {Vec3(x, y, 0), white, Tex2F(0, 1)};
                v[2] = {Vec3(x + 32, y + 32, 0), white, Tex2F(1, 0)};
                v[3] = {Vec3(x + 32, y, 0), white, Tex2F(1, 1)};
            }
            // Clear, program, uniform, texture and blend state are all issued every frame, so they
            // count in each frame's time.
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(program);
            glUniformMatrix4fv(mvp, 1, GL_FALSE, ortho);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_BLEND);
            // Premultiplied-alpha blending: the source colour is added in full and the destination
            // is scaled by 1 − source alpha.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            // The whole vertex array is re-uploaded every frame; 20,000 sprites means 80,000
            // vertices.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V3F_C4B_T2F)), verts.data(),
                         GL_DYNAMIC_DRAW);
            for (GLuint a = 0; a < 3; ++a)
                glEnableVertexAttribArray(a);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F), nullptr);
            // Colour bytes are normalised, so 255 reaches the shader as 1.0.
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            // One draw covers all count × 6 indices. On GLES2, 32-bit indices need
            // GL_OES_element_index_uint, which main checks for.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
            glFinish();
            const auto end = Clock::now();
            if (frame >= kWarmup)
            {
                times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                cpuTimes.push_back(threadCpuMs() - cpuStart);
            }
        }
        // Both buffers are unbound, so the engine's next frames do not start with this loop's
        // bindings.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        setScissor(false);
        Figures figures;
        figures.msPerFrame = median(times);
        figures.cpuMsPerFrame = median(cpuTimes);
        figures.drawCalls = 1;
        // vertices reports the index count, which is 6 per sprite.
        figures.vertices = indices.size();
        return figures;
    }
};

void print(const char* label, int count, const Figures& figures, double bareMs)
{
    // ns per sprite is ms × 1e6 / count, so 3 ms for 20,000 sprites is 150 ns. The ratio divides
    // by bareMs; profile mode passes 1.0, so its ratio equals the raw milliseconds.
    std::printf("  %-26s %8.3f ms  %7.1f ns/sprite  %5zu draws  %7zu vertices  ratio %.2f\n", label, figures.msPerFrame,
                figures.msPerFrame * 1e6 / count, figures.drawCalls, figures.vertices, figures.msPerFrame / bareMs);
}

} // namespace

int main(int argc, char** argv)
{
    // "profile [rounds] [batch]": only plain sprites (or batch node children) at 20,000 under a 1 x 1 scissor,
    // many frames (20 rounds unless given), for a profiler.
    const bool profileOnly = argc > 1 && std::strcmp(argv[1], "profile") == 0;
    // atoi of a non-number gives 0, which max raises to 1 round.
    const int profileRounds = profileOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const bool profileBatch = profileOnly && argc > 3 && std::strcmp(argv[3], "batch") == 0;
    // "quick [rounds] [count]": the bare loop, plain sprites and batch node children only, CPU side, interleaved (5
    // rounds of 20,000 unless given), for comparing builds.
    const bool quickOnly = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const int quickRounds = quickOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int quickCount = quickOnly && argc > 3 ? std::max(1, std::atoi(argv[3])) : 20000;
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_sprites", Rect(0, 0, kWidth, kHeight));
    if (!view)
    {
        std::printf("bench_sprites: no headless GL view\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setDirtyDrawEnable(false);
    // An empty scene and one frame run before any texture is made or any case starts.
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);

    Texture2D* textureA = makeTexture("/bench_sprites_a", 255, 255, 255);
    Texture2D* textureB = makeTexture("/bench_sprites_b", 128, 255, 64);
    // Without this extension the run carries on, and only a note is printed.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_OES_element_index_uint"))
        std::printf("bench_sprites: note: no 32-bit indices, the bare loop's single draw may be refused\n");

    // Every sprite is a direct child of the scene and all of them share texture A.
    auto plain = [&](Scene* scene, int count) {
        std::vector<Sprite*> sprites;
        for (int i = 0; i < count; ++i)
        {
            Sprite* sprite = Sprite::createWithTexture(textureA);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        return sprites;
    };
    // Odd indices take texture B, so sprites next to each other in child order never share a
    // texture.
    auto alternating = [&](Scene* scene, int count) {
        std::vector<Sprite*> sprites;
        for (int i = 0; i < count; ++i)
        {
            Sprite* sprite = Sprite::createWithTexture((i & 1) ? textureB : textureA);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        return sprites;
    };
    // One batch node holds at most 16,384 quads (16-bit indices): larger
    // counts are split over as few batch nodes as needed.
    auto batched = [&](Scene* scene, int count) {
        std::vector<Sprite*> sprites;
        const int perBatch = std::min(count, SpriteBatchNode::MAX_CAPACITY);
        SpriteBatchNode* batch = nullptr;
        for (int i = 0; i < count; ++i)
        {
            // A new batch node starts whenever i is a multiple of perBatch. Its capacity is the
            // smaller of perBatch and the remaining count − i, so a count of 1000 fits into one
            // node of capacity 1000.
            if (i % perBatch == 0)
            {
                batch = SpriteBatchNode::createWithTexture(textureA, std::min(perBatch, count - i));
                scene->addChild(batch);
            }
            Sprite* sprite = Sprite::createWithTexture(textureA);
            batch->addChild(sprite);
            sprites.push_back(sprite);
        }
        return sprites;
    };

    std::printf("bench_sprites: %d x %d headless, sprites of a 32 x 32 texture moved every frame, median of %d "
                "frames\n",
                kWidth, kHeight, kFrames);
    std::printf("  sizeof(Sprite) %zu bytes, sizeof(Node) %zu bytes\n", sizeof(Sprite), sizeof(Node));
    // One BareLoop serves the whole run. It is built after the view, so its GL calls have a
    // context.
    BareLoop bare;
    if (profileOnly)
    {
        // Each profile round builds, runs and prints one fresh 20,000-sprite case under the 1 × 1
        // scissor.
        for (int round = 0; round < profileRounds; ++round)
            if (profileBatch)
                print("SpriteBatchNode children", 20000, runEngine(20000, true, batched), 1.0);
            else
                print("sprites", 20000, runEngine(20000, true, plain), 1.0);
        return s_failed ? 1 : 0;
    }
    if (quickOnly)
    {
        for (int round = 0; round < quickRounds; ++round)
        {
            const Figures bareFigures = bare.run(quickCount, true, textureA->getName());
            const Figures plainFigures = runEngine(quickCount, true, plain);
            const Figures batchFigures = runEngine(quickCount, true, batched);
            // Drains the current autorelease pool between rounds, so objects from finished cases
            // do not pile up.
            PoolManager::getInstance()->getCurrentPool()->clear();
            print("bare GLES2 loop", quickCount, bareFigures, bareFigures.msPerFrame);
            print("sprites", quickCount, plainFigures, bareFigures.msPerFrame);
            print("SpriteBatchNode children", quickCount, batchFigures, bareFigures.msPerFrame);
            // Compares the main thread's CPU time per sprite for plain sprites against the bare
            // loop.
            std::printf("  main thread CPU: bare %.1f ns/sprite, sprites %.1f ns/sprite, ratio %.2f\n",
                        bareFigures.cpuMsPerFrame * 1e6 / quickCount, plainFigures.cpuMsPerFrame * 1e6 / quickCount,
                        plainFigures.cpuMsPerFrame / bareFigures.cpuMsPerFrame);
        }
        return s_failed ? 1 : 0;
    }
    // These are filled only by the 20,000-sprite, 1 × 1 scissor case and stay 0 otherwise.
    double plainCpuRatioAt20k = 0;
    double batchCpuAt20k = 0;
    double plainCpuAt20k = 0;
    // The machine is shared: CPU-side cases run in three interleaved rounds
    // and each keeps its best median, so that a busy moment does not decide
    // a ratio.
    for (int count : {1000, 5000, 20000})
    {
        for (bool tiny : {false, true})
        {
            std::printf("N = %d, %s\n", count, tiny ? "1x1 scissor (CPU side)" : "full frame");
            Figures best[4];
            // Full-frame cases run once; scissored cases run three times.
            const int rounds = tiny ? 3 : 1;
            for (int round = 0; round < rounds; ++round)
            {
                // Each round runs all four cases in a fixed order: bare, plain, batched,
                // alternating.
                const Figures figures[4] = {bare.run(count, tiny, textureA->getName()), runEngine(count, tiny, plain),
                                            runEngine(count, tiny, batched), runEngine(count, tiny, alternating)};
                for (int k = 0; k < 4; ++k)
                    if (round == 0 || figures[k].msPerFrame < best[k].msPerFrame)
                        best[k] = figures[k];
                PoolManager::getInstance()->getCurrentPool()->clear();
            }
            print("bare GLES2 loop", count, best[0], best[0].msPerFrame);
            print("sprites", count, best[1], best[0].msPerFrame);
            print("SpriteBatchNode children", count, best[2], best[0].msPerFrame);
            print("two textures alternating", count, best[3], best[0].msPerFrame);
            if (count == 20000 && tiny)
            {
                plainCpuRatioAt20k = best[1].msPerFrame / best[0].msPerFrame;
                plainCpuAt20k = best[1].msPerFrame;
                batchCpuAt20k = best[2].msPerFrame;
            }
        }
    }
    // For example, a bare loop at 4 ms and plain sprites at 5.6 ms give 1.40, which is met.
    std::printf("target: plain sprites at 20,000, CPU side, <= 1.5 x the bare loop: %.2f (%s)\n", plainCpuRatioAt20k,
                plainCpuRatioAt20k <= 1.5 ? "met" : "NOT met");
    std::printf("target: batch node no slower than plain sprites at 20,000, CPU side: %.3f ms against %.3f ms (%s)\n",
                batchCpuAt20k, plainCpuAt20k, batchCpuAt20k <= plainCpuAt20k ? "met" : "NOT met");
    // An empty scene and one more frame end the run before the exit code is returned.
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
    return s_failed ? 1 : 0;
}
