// CPU cost of the renderer's queueing and batching: sprite-like quads, each its
// own triangles command initialised and queued every frame, rendered through the
// merged-draw path; set against a bare loop that fills one vertex and index
// array with the same world-space quads and draws them. Runs headless on a 1x1
// target so that rasterising costs nothing and the CPU side dominates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/VertexTypes.h"
#include "core/math/Mat4.h"
#include "platform/linux/CCES2Renderer.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"

using namespace tessera;

namespace {

using Clock = std::chrono::steady_clock;

// A one-texel opaque texture of the given grey shade, bound on unit 0 through the GL state cache
// while it is filled. Nearest filtering for both min and mag matters: GL ES 2 starts with a
// mipmapping min filter, and a texture with one level and no mipmaps would be incomplete under it.
class SolidTexture : public Texture2D
{
public:
    explicit SolidTexture(unsigned char shade)
    {
        const unsigned char rgba[4] = {shade, shade, shade, 255};
        glGenTextures(1, &_name);
        GL::bindTexture2DN(0, _name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
};

// What a sprite keeps: its quad, its command and its transform.
struct Sprite
{
    // Corners of the unit square in local space; the four corners lie in a row starting at tl,
    // which both the command and the bare loop read as one vertex array.
    V3F_C4B_T2F_Quad quad;
    // Initialised again every frame and queued by address, so the Sprite must not move while a
    // frame is in flight.
    TrianglesCommand command;
    Mat4 transform;
    // Not owned: the two textures in main are shared by all sprites and released there.
    Texture2D* texture;
};

// Two triangles over the four vertices that start at quad.tl. The bare loop reuses them, offset by
// each quad's first vertex.
unsigned short s_quadIndices[6] = {0, 1, 2, 3, 2, 1};

// Spreads sprites on a 100 by 100 grid in steps of 0.001 from (-0.5, -0.5). Sprite 250, for
// example, gets i % 100 = 50 and i / 100 % 100 = 2, so it sits at (-0.45, -0.498). With b null
// every sprite uses a; otherwise odd sprites use b, so no two neighbours share a texture.
std::vector<std::unique_ptr<Sprite>> makeSprites(int count, Texture2D* a, Texture2D* b)
{
    std::vector<std::unique_ptr<Sprite>> sprites;
    const Color4B white(255, 255, 255, 255);
    for (int i = 0; i < count; ++i)
    {
        // Held by unique_ptr so that growing the vector never moves a Sprite whose command or quad
        // the renderer points at.
        auto sprite = std::make_unique<Sprite>();
        sprite->quad.tl = {Vec3(0, 1, 0), white, Tex2F(0, 0)};
        sprite->quad.bl = {Vec3(0, 0, 0), white, Tex2F(0, 1)};
        sprite->quad.tr = {Vec3(1, 1, 0), white, Tex2F(1, 0)};
        sprite->quad.br = {Vec3(1, 0, 0), white, Tex2F(1, 1)};
        Mat4::createTranslation(-0.5f + 0.001f * float(i % 100), -0.5f + 0.001f * float(i / 100 % 100), 0,
                                &sprite->transform);
        sprite->texture = (b && (i & 1)) ? b : a;
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

// One frame through the renderer: every sprite initialises and queues its
// command, then the renderer sorts, merges and draws.
double rendererFrame(Renderer& renderer, std::vector<std::unique_ptr<Sprite>>& sprites, GLProgramState* state)
{
    // The clock stops before glFinish, so only the CPU side of queueing, sorting and issuing is
    // timed. glFinish then drains the GPU so the next measurement does not absorb this frame's
    // work.
    const auto start = Clock::now();
    for (auto& sprite : sprites)
    {
        // Every command shares the same program state, blend and index list; only texture and
        // transform differ between sprites.
        sprite->command.init(0, sprite->texture, state, BlendFunc::ALPHA_PREMULTIPLIED,
                             {&sprite->quad.tl, s_quadIndices, 4, 6}, sprite->transform, 0);
        renderer.addCommand(&sprite->command);
    }
    renderer.render();
    const auto end = Clock::now();
    glFinish();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// The least work that draws the same: world-space vertices and indices written
// once into fixed arrays, uploaded, and one draw per run of one texture.
struct BareLoop
{
    // Sized to the renderer's own buffer limits, so one fill holds no more than one of its batches
    // can.
    std::vector<V3F_C4B_T2F> verts = std::vector<V3F_C4B_T2F>(Renderer::VBO_SIZE);
    std::vector<GLushort> indices = std::vector<GLushort>(Renderer::INDEX_VBO_SIZE);
    GLuint buffers[2] = {0, 0};

    BareLoop() { glGenBuffers(2, buffers); }
    ~BareLoop() { glDeleteBuffers(2, buffers); }

    double frame(std::vector<std::unique_ptr<Sprite>>& sprites, GLProgramState* state, int* draws)
    {
        const auto start = Clock::now();
        *draws = 0;
        size_t next = 0;
        while (next < sprites.size())
        {
            const size_t first = next;
            int vertexCount = 0;
            int indexCount = 0;
            // Stops a fill before the vertex array would overflow, so each pass of the outer loop
            // takes at most VBO_SIZE / 4 quads. The remaining sprites start the next pass at next.
            for (; next < sprites.size() && vertexCount + 4 <= Renderer::VBO_SIZE; ++next)
            {
                const Sprite& sprite = *sprites[next];
                const float* m = sprite.transform.m;
                const V3F_C4B_T2F* src = &sprite.quad.tl;
                for (int v = 0; v < 4; ++v)
                {
                    // Copies colour and texture coordinates, then overwrites the position with the
                    // column-major transform, whose translation sits in m[12], m[13] and m[14].
                    // For the sprite at (-0.45, -0.498), tl (0, 1, 0) becomes (-0.45, 0.502, 0).
                    V3F_C4B_T2F& dst = verts[size_t(vertexCount + v)];
                    dst = src[v];
                    const Vec3 p = src[v].vertices;
                    dst.vertices.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
                    dst.vertices.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
                    dst.vertices.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
                }
                for (int k = 0; k < 6; ++k)
                    indices[size_t(indexCount + k)] = GLushort(vertexCount + s_quadIndices[k]);
                vertexCount += 4;
                indexCount += 6;
            }
            // Only the filled part of each array is uploaded, on every pass.
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(V3F_C4B_T2F) * size_t(vertexCount)), verts.data(),
                         GL_DYNAMIC_DRAW);
            GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
            // Attributes 0, 1 and 2 take position, normalised byte colour and texture coordinates
            // at their offsets in V3F_C4B_T2F.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F), nullptr);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                                  reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(GLushort) * size_t(indexCount)), indices.data(),
                         GL_STATIC_DRAW);
            GL::blendFunc(BlendFunc::ALPHA_PREMULTIPLIED.src, BlendFunc::ALPHA_PREMULTIPLIED.dst);
            // Applied with the identity, because the positions were already moved into world space
            // above.
            state->apply(Mat4::IDENTITY);
            // One draw per run of equal texture within what was filled.
            int runStart = 0;
            for (size_t i = first; i < next; ++i)
            {
                const bool endOfRun = i + 1 == next || sprites[i + 1]->texture != sprites[i]->texture;
                if (!endOfRun)
                    continue;
                GL::bindTexture2D(sprites[i]->texture->getName());
                // With alternating textures, every quad ends a run: the first draws indices 0 to
                // 6, the next 6 to 12, and so on. With one texture a single draw covers the whole
                // fill. The byte offset passed to glDrawElements is runStart times
                // sizeof(GLushort).
                const int runEnd = int(i - first + 1) * 6;
                glDrawElements(GL_TRIANGLES, runEnd - runStart, GL_UNSIGNED_SHORT,
                               reinterpret_cast<GLvoid*>(sizeof(GLushort) * size_t(runStart)));
                ++*draws;
                runStart = runEnd;
            }
            // Leaves no buffer bound for the renderer's frame that follows.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        const auto end = Clock::now();
        glFinish();
        return std::chrono::duration<double, std::micro>(end - start).count();
    }
};

} // namespace

int main()
{
    // Chooses the surfaceless EGL platform only when the variable is not already set, since the
    // last argument to setenv is 0.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    CCES2Renderer* context = CCES2Renderer::create(GL_DEPTH24_STENCIL8_OES, GL_RGBA8_OES, nullptr, false, 0, nullptr);
    if (!context)
    {
        std::fprintf(stderr, "bench_render: no GL ES 2 context\n");
        return 1;
    }
    // A 1x1 target and viewport, so almost nothing is rasterised.
    context->resizeFromLayer(1, 1, GL_RGBA8_OES);
    glViewport(0, 0, 1, 1);
    GL::invalidateStateCache();
    // GPU information is gathered before the renderer is made, and the printout below reads it.
    Configuration::getInstance()->gatherGPUInfo();
    RenderState::initialize();

    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!state)
        return 1;
    // Made with new and ended with release at teardown.
    auto* first = new SolidTexture(200);
    auto* second = new SolidTexture(100);

    std::printf("renderer: %s, vertex arrays %s, buffer mapping %s\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                Configuration::getInstance()->supportsShareableVAO() ? "yes" : "no",
                supportsShareableVAO_MapBuffer ? "yes" : "no");
    std::printf("%8s %10s %12s %16s %16s %8s\n", "quads", "textures", "draws/frame", "renderer us/quad", "bare us/quad",
                "ratio");

    // Turns false once any row's ratio exceeds 2.0, which makes the final line read NO.
    bool withinBudget = true;
    for (int count : {1000, 10000, 50000})
    {
        for (bool alternating : {false, true})
        {
            auto sprites = makeSprites(count, first, alternating ? second : nullptr);
            BareLoop bare;
            // Fifteen timed frames at 50,000 quads and forty otherwise. The three extra frames
            // with frame < 3 are discarded as warm-up.
            const int frames = count >= 50000 ? 15 : 40;
            std::vector<double> rendererTimes;
            std::vector<double> bareTimes;
            size_t draws = 0;
            int bareDraws = 0;
            for (int frame = 0; frame < frames + 3; ++frame)
            {
                // Cleared before every renderer frame, so getDrawnBatches reports that frame
                // alone. It is printed beside the bare loop's count, with a note when the two
                // differ.
                renderer->clearDrawStats();
                const double r = rendererFrame(*renderer, sprites, state);
                draws = renderer->getDrawnBatches();
                const double b = bare.frame(sprites, state, &bareDraws);
                if (frame >= 3)
                {
                    rendererTimes.push_back(r);
                    bareTimes.push_back(b);
                }
            }
            const double perQuad = median(rendererTimes) / count;
            const double barePerQuad = median(bareTimes) / count;
            // A ratio of medians per quad: 0.06 us beside 0.03 us gives 2.00, which still counts
            // as within budget.
            const double ratio = perQuad / barePerQuad;
            std::printf("%8d %10s %12zu %16.4f %16.4f %8.2f", count, alternating ? "two, alt." : "one", draws, perQuad,
                        barePerQuad, ratio);
            if (size_t(bareDraws) != draws)
                std::printf("   (bare loop: %d draws)", bareDraws);
            std::printf("\n");
            if (ratio > 2.0)
                withinBudget = false;
        }
    }
    std::printf("batching overhead within 2x of the bare loop: %s\n", withinBudget ? "yes" : "NO");

    // Everything that holds GL objects is torn down before the context is deleted at the end.
    renderer.reset();
    first->release();
    second->release();
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    RenderState::finalize();
    PoolManager::getInstance()->getCurrentPool()->clear();
    delete context;
    return 0;
}
