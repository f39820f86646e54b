/*
 * Tests for how the Renderer merges triangle commands into batches, splits draws that overflow its
 * arrays, orders its queue groups with the GL state of each, and falls back when the vertex buffer
 * cannot be mapped. Each test queues commands on a Renderer, calls render(), then checks the batch
 * and index counts and pixels read back from a 4x4 grid of cells on a 16x16 headless target. Most
 * tests run twice, with and without vertex array objects. The map-failure tests swap the global GL
 * map and unmap function pointers and count calls in file-level statics, so they must restore the
 * real pointers before the next case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/math/Mat4.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

using namespace tessera;
using namespace render_test;

namespace {

// One quad as a triangles command with indices of its own.
struct QuadDraw
{
    // The command's vertex pointer is &quad.tl, so this object must stay where it is until the
    // renderer has drawn it.
    V3F_C4B_T2F_Quad quad;
    // Two triangles over the quad's four vertices, sharing vertices 1 and 2.
    unsigned short indices[6] = {0, 1, 2, 3, 2, 1};
    TrianglesCommand command;

    QuadDraw(const V3F_C4B_T2F_Quad& q, Texture2D* texture, GLProgramState* state, const Mat4& mv = Mat4::IDENTITY,
             float order = 0)
        : quad(q)
    {
        // Four vertices and six indices with blending off; with the default identity matrix and
        // order 0, two QuadDraws differ in material only by texture or state.
        command.init(order, texture, state, BlendFunc::DISABLE, {&quad.tl, indices, 4, 6}, mv, 0);
    }
};

// A custom command that notes its name when the renderer reaches it.
struct Probe
{
    // The renderer calls func when it reaches this command in its sorted queue.
    CustomCommand command;

    Probe(std::vector<std::string>& log, std::string name, float order)
    {
        command.init(order);
        // The log is captured by reference, so it must outlive the render; the name is copied.
        command.func = [&log, name] { log.push_back(name); };
    }
};

class RendererTest : public GLFixture
{
protected:
    // GLFixture::SetUp can skip the test when vertex array objects are asked for but unsupported;
    // a skip there does not leave this function, hence the check before any renderer is made.
    void SetUp() override
    {
        GLFixture::SetUp();
        if (IsSkipped())
            return;
        renderer = std::make_unique<Renderer>();
        // Without a GL view, render only dispatches its event and empties the queues, as the
        // RenderBeforeTheGLView test shows.
        renderer->initGLView();
        // Merged triangles are moved to world space on the CPU, so their program must not apply a
        // model-view matrix again.
        state = worldSpaceState();
        ASSERT_NE(state, nullptr);
    }

    void TearDown() override
    {
        // The renderer goes first, before the fixture releases the textures and program caches its
        // commands may refer to.
        renderer.reset();
        GLFixture::TearDown();
    }

    // Each entry is ((column, row), colour); EXPECT rather than ASSERT reports every wrong cell,
    // not just the first.
    void expectCells(const std::vector<std::pair<std::pair<int, int>, Pixel>>& expected)
    {
        for (const auto& entry : expected)
        {
            const Pixel got = cell(entry.first.first, entry.first.second);
            EXPECT_EQ(got, entry.second) << "cell (" << entry.first.first << ", " << entry.first.second
                                         << "): expected " << describe(entry.second) << ", got " << describe(got);
        }
    }

    std::unique_ptr<Renderer> renderer;
    GLProgramState* state = nullptr;
};

// Runs each parameterised test with false and true for useVAO(), named WithoutVAO and WithVAO.
INSTANTIATE_TEST_SUITE_P(VertexArrays, RendererTest, ::testing::Bool(), vaoName);

} // namespace

// a1 and a2 share texture, program state and blend, so they form one run of 12 indices; b's
// texture differs and starts a second batch of 6.
TEST_P(RendererTest, EqualMaterialsMergeAndAnotherMaterialStartsABatchAfterThem)
{
    Texture2D* red = texture(kRed);
    Texture2D* green = texture(kGreen);
    QuadDraw a1(cellQuad(0, 0), red, state);
    QuadDraw a2(cellQuad(1, 0), red, state);
    QuadDraw b(cellQuad(2, 0), green, state);
    for (auto* draw : {&a1, &a2, &b})
        renderer->addCommand(&draw->command);
    renderer->render();

    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    // The drawn count counts indices: 3 quads × 6 = 18.
    EXPECT_EQ(renderer->getDrawnVertices(), 18u) << "indices drawn";
    // The second batch starts after the first one's 12 indices.
    expectCells({{{0, 0}, kRed}, {{1, 0}, kRed}, {{2, 0}, kGreen}, {{3, 0}, kClear}});
}

// A command with skip batching is drawn alone even when its neighbours have the same material, and
// the commands on either side cannot join across it: three batches in both cases.
TEST_P(RendererTest, SkipBatchingBreaksTheRunOnBothSides)
{
    Texture2D* red = texture(kRed);
    Texture2D* green = texture(kGreen);
    struct Case
    {
        const char* what;
        Texture2D* middle;
    };
    for (const Case& c : {Case{"same material in the middle", red}, Case{"other material in the middle", green}})
    {
        // Clearing the target and the counters keeps the first case's pixels and batches from
        // satisfying the second case.
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        QuadDraw first(cellQuad(0, 1), red, state);
        QuadDraw skipped(cellQuad(1, 1), c.middle, state);
        skipped.command.setSkipBatching(true);
        QuadDraw last(cellQuad(2, 1), red, state);
        for (auto* draw : {&first, &skipped, &last})
            renderer->addCommand(&draw->command);
        renderer->render();

        EXPECT_EQ(renderer->getDrawnBatches(), 3u) << c.what;
        expectCells({{{0, 1}, kRed}, {{1, 1}, c.middle == red ? kRed : kGreen}, {{2, 1}, kRed}});
    }
}

// Both commands share a material but carry different matrices; one batch proves the renderer
// transforms each command's vertices before merging.
TEST_P(RendererTest, VerticesAreMovedToWorldSpaceSoDifferentMatricesStillMerge)
{
    Texture2D* blue = texture(kBlue);
    Mat4 right;
    // Clip space spans 2 units, so x + 1 moves the quad from column 0 (x -1 to -0.5) to column 2
    // (x 0 to 0.5).
    right.m[12] = 1.0f; // half the target to the right
    Mat4 up;
    // y + 0.5 is one cell, so this quad lands in row 1.
    up.m[13] = 0.5f;
    QuadDraw moved(cellQuad(0, 0), blue, state, right);
    QuadDraw raised(cellQuad(0, 0), blue, state, up);
    renderer->addCommand(&moved.command);
    renderer->addCommand(&raised.command);
    renderer->render();

    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    expectCells({{{2, 0}, kBlue}, {{0, 1}, kBlue}, {{0, 0}, kClear}});
    // The transform is applied to the renderer's copy, not to the command's vertices.
    EXPECT_EQ(moved.quad.tl.vertices.x, -1.0f) << "the command's own vertices are left as they are";
}

// By the case names, 65000 + 536 = 65536 vertices and 98301 + 3 = 98304 indices fill the merged
// arrays exactly; one more vertex or three more indices force the second command into its own
// batch.
TEST_P(RendererTest, MergedDrawsBreakOnlyWhenTheArraysWouldOverflow)
{
    Texture2D* red = texture(kRed);
    std::vector<V3F_C4B_T2F> verts(Renderer::VBO_SIZE);
    // Only the counts matter here; every index is 0, so each triangle is degenerate and nothing is
    // drawn.
    std::vector<unsigned short> indices(Renderer::INDEX_VBO_SIZE, 0);
    struct Case
    {
        const char* what;
        int firstVertices, firstIndices, secondVertices, secondIndices;
        size_t batches;
    };
    const Case cases[] = {
        {"vertices fill exactly", 65000, 3, 536, 3, 1},
        {"vertices one past", 65000, 3, 537, 3, 2},
        {"indices fill exactly", 3, 98301, 3, 3, 1},
        {"indices three past", 3, 98301, 3, 6, 2},
    };
    for (const Case& c : cases)
    {
        renderer->clearDrawStats();
        TrianglesCommand first;
        TrianglesCommand second;
        first.init(0, red, state, BlendFunc::DISABLE, {verts.data(), indices.data(), c.firstVertices, c.firstIndices},
                   Mat4::IDENTITY, 0);
        second.init(0, red, state, BlendFunc::DISABLE,
                    {verts.data(), indices.data(), c.secondVertices, c.secondIndices}, Mat4::IDENTITY, 0);
        renderer->addCommand(&first);
        renderer->addCommand(&second);
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), c.batches) << c.what;
        // The index total is the same whether or not the draw was split.
        EXPECT_EQ(renderer->getDrawnVertices(), size_t(c.firstIndices + c.secondIndices)) << c.what;
    }
}

// A single command larger than the arrays must still be drawn, and anything queued before it must
// be flushed first.
TEST_P(RendererTest, TrianglesLargerThanTheArraysAreDrawnInParts)
{
    Texture2D* red = texture(kRed);
    Texture2D* green = texture(kGreen);

    // 70000 vertices, more than the vertex array holds; 16-bit indices reach
    // the first 65536 of them, and the quads drawn lie at both ends of those.
    std::vector<V3F_C4B_T2F> verts(70000);
    const V3F_C4B_T2F_Quad low = cellQuad(0, 0);
    const V3F_C4B_T2F_Quad high = cellQuad(3, 3);
    std::memcpy(static_cast<void*>(&verts[0]), &low, sizeof(low));
    // Placed at 65532 to 65535, the highest vertices 16-bit indices can reach, so both ends of the
    // index range are exercised.
    std::memcpy(static_cast<void*>(&verts[65532]), &high, sizeof(high));
    std::vector<unsigned short> indices = {0, 1, 2, 3, 2, 1, 65532, 65533, 65534, 65535, 65534, 65533};

    QuadDraw before(cellQuad(1, 1), green, state);
    TrianglesCommand big;
    big.init(0, red, state, BlendFunc::DISABLE, {verts.data(), indices.data(), 70000, 12}, Mat4::IDENTITY, 0);
    renderer->addCommand(&before.command);
    renderer->addCommand(&big);
    renderer->render();
    // The green quad is flushed as its own batch before the large command is drawn.
    EXPECT_EQ(renderer->getDrawnBatches(), 2u) << "what was queued, then the large command";
    expectCells({{{1, 1}, kGreen}, {{0, 0}, kRed}, {{3, 3}, kRed}});

    // Far more indices than the index array holds, over one quad.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->clearDrawStats();
    std::vector<unsigned short> many;
    // Stops at exactly 100002 indices (16667 quads × 6), more than the 98304 the index array
    // holds, so the command is drawn in two parts of whole triangles.
    while (many.size() < 100002)
        many.insert(many.end(), {0, 1, 2, 3, 2, 1});
    TrianglesCommand repeated;
    repeated.init(0, red, state, BlendFunc::DISABLE,
                  {verts.data() + 65532, many.data(), 4, static_cast<int>(many.size())}, Mat4::IDENTITY, 0);
    renderer->addCommand(&repeated);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), many.size());
    expectCells({{{3, 3}, kRed}, {{0, 0}, kClear}});
}

// A QuadCommand whose quads need more indices than the shared quad index set is still drawn whole.
TEST_P(RendererTest, QuadCommandsBeyondTheSharedIndicesAreDrawnWhole)
{
    Texture2D* red = texture(kRed);
    struct Case
    {
        int quads;
        size_t batches;
    };
    // 12000 quads need more indices than are shared; 20000 also more vertices
    // than one merged draw holds.
    for (const Case& c : {Case{12000, 1}, Case{20000, 2}})
    {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(c.quads));
        quads.front() = cellQuad(0, 0);
        quads.back() = cellQuad(3, 3);
        QuadCommand command;
        // Anything init prints is captured so it stays out of the test output.
        captureLog([&] { command.init(0, red, state, BlendFunc::DISABLE, quads.data(), c.quads, Mat4::IDENTITY, 0); });
        EXPECT_TRUE(command.needsQuadIndices());
        renderer->addCommand(&command);
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), c.batches) << c.quads;
        // Six indices per quad: 72000 and 120000.
        EXPECT_EQ(renderer->getDrawnVertices(), size_t(c.quads) * 6) << c.quads;
        expectCells({{{0, 0}, kRed}, {{3, 3}, kRed}, {{1, 1}, kClear}});
    }
}

namespace {

// Counts calls to either replacement map function; each test resets it before its frames.
int s_mapCalls = 0;
// Backing store for detachedMap; it lives at file scope so the pointer handed out stays valid
// until the next call.
std::vector<uint8_t> s_scratch;

// Returning null makes the renderer see a refused mapping.
void* failingMap(GLenum, GLenum)
{
    ++s_mapCalls;
    return nullptr;
}

// Hands out memory that is not the buffer, then reports the contents lost.
void* detachedMap(GLenum, GLenum)
{
    ++s_mapCalls;
    // 2 MiB (1 << 21 bytes), zeroed on each call; the renderer's writes land here and never reach
    // the GL buffer.
    s_scratch.assign(1 << 21, 0);
    return s_scratch.data();
}

// An unmap returning GL_FALSE is how GL reports that the buffer's contents were lost while mapped.
GLboolean lostUnmap(GLenum) { return GL_FALSE; }

} // namespace

// Either failure must leave both frames drawn, with the replacement map tried once per frame and
// the warning printed only once.
TEST_P(RendererTest, AFailedBufferMappingFallsBackToAPlainUpload)
{
    if (!useVAO())
        GTEST_SKIP() << "only the vertex-array path maps the buffer";
    Texture2D* red = texture(kRed);
    // The real pointers are saved so each case can restore them before the next case or test uses
    // GL.
    const auto realMap = tessera::glMapBufferOES;
    const auto realUnmap = tessera::glUnmapBufferOES;
    struct Case
    {
        const char* what;
        PFNGLMAPBUFFEROESPROC map;
        PFNGLUNMAPBUFFEROESPROC unmap;
    };
    for (const Case& c : {Case{"no mapping", failingMap, realUnmap}, Case{"contents lost", detachedMap, lostUnmap}})
    {
        // A new renderer starts with no mapping tried yet; it is set up before the pointers are
        // swapped, so its initialisation uses the real functions.
        auto fresh = std::make_unique<Renderer>();
        fresh->initGLView();
        tessera::glMapBufferOES = c.map;
        tessera::glUnmapBufferOES = c.unmap;
        s_mapCalls = 0;
        std::string log;
        for (int frame = 0; frame < 2; ++frame)
        {
            glClear(GL_COLOR_BUFFER_BIT);
            QuadDraw draw(cellQuad(frame, 2), red, state);
            fresh->addCommand(&draw.command);
            log += captureLog([&] { fresh->render(); });
            EXPECT_EQ(cell(frame, 2), kRed) << c.what << ", frame " << frame;
        }
        // Restored before the EXPECTs; failing EXPECTs do not leave the loop, so the next case
        // always starts from the real functions.
        tessera::glMapBufferOES = realMap;
        tessera::glUnmapBufferOES = realUnmap;
        EXPECT_EQ(s_mapCalls, 2) << c.what;
        EXPECT_EQ(countOf(log, "tessera: Renderer: cannot map the vertex buffer, uploading instead"), 1) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Once a mapping has worked, quads of the zero order are written into the
// mapped buffer while they are queued. A mapping that fails later must leave
// the frames after it drawn by plain uploads: at once when the map is refused,
// from the next frame on when the GL reports the written contents lost (those
// runs cannot be drawn, and nothing of them may show).
TEST_P(RendererTest, AMappingThatFailsAfterItWorkedFallsBackToAPlainUpload)
{
    // The renderer's mapping must first work for two frames, so that the later failure happens
    // after a successful map.
    if (!useVAO())
        GTEST_SKIP() << "only the vertex-array path maps the buffer";
    Texture2D* red = texture(kRed);
    const auto realMap = tessera::glMapBufferOES;
    const auto realUnmap = tessera::glUnmapBufferOES;
    struct Case
    {
        const char* what;
        PFNGLMAPBUFFEROESPROC map;
        PFNGLUNMAPBUFFEROESPROC unmap;
        // What the first frame under the failing mapping shows.
        Pixel failing;
    };
    for (const Case& c :
         {Case{"no mapping", failingMap, realUnmap, kRed}, Case{"contents lost", detachedMap, lostUnmap, kClear}})
    {
        // A new renderer per case, so the first case's fallback does not carry into the second.
        auto fresh = std::make_unique<Renderer>();
        fresh->initGLView();
        std::string log;
        for (int frame = 0; frame < 4; ++frame)
        {
            // Two frames with a working mapping, then two with the failing one.
            if (frame == 2)
            {
                tessera::glMapBufferOES = c.map;
                tessera::glUnmapBufferOES = c.unmap;
            }
            glClear(GL_COLOR_BUFFER_BIT);
            QuadDraw first(cellQuad(frame, 1), red, state);
            QuadDraw second(cellQuad(frame, 2), red, state);
            // Adding commands is captured too, since quads of order 0 are written into the mapped
            // buffer when queued and that step can log.
            log += captureLog([&] {
                fresh->addCommand(&first.command);
                fresh->addCommand(&second.command);
                fresh->render();
            });
            // Frame 2 is red when the map is refused, since the upload happens at once, and clear
            // when contents are lost, since those runs cannot be drawn; frame 3 is red either way.
            const Pixel expected = frame == 2 ? c.failing : kRed;
            EXPECT_EQ(cell(frame, 1), expected) << c.what << ", frame " << frame;
            EXPECT_EQ(cell(frame, 2), expected) << c.what << ", frame " << frame;
        }
        tessera::glMapBufferOES = realMap;
        tessera::glUnmapBufferOES = realUnmap;
        // One renderer message in four frames for each kind of failure: the switch to plain
        // uploads is logged once, not per frame.
        EXPECT_EQ(countOf(log, "tessera: Renderer: "), 1) << c.what << ": " << log;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Each group must run in its fixed order with its own depth, blend and cull state, and the state
// found before render must come back afterwards.
TEST_P(RendererTest, GroupsAreDrawnInTheirOrderWithTheirGLState)
{
    std::vector<std::string> order;
    struct Seen
    {
        bool depthTest, depthWrite, blend, cull;
    };
    std::vector<Seen> seen;
    // Records the GL state each command sees and checks that the default state block agrees with
    // GL, so cached state never diverges from the real state.
    auto note = [&](const std::string& name) {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        order.push_back(name);
        seen.push_back({glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, mask == GL_TRUE, glIsEnabled(GL_BLEND) == GL_TRUE,
                        glIsEnabled(GL_CULL_FACE) == GL_TRUE});
        auto* block = RenderState::StateBlock::_defaultState;
        EXPECT_EQ(block->isDepthTest(), seen.back().depthTest) << name;
        EXPECT_EQ(block->isDepthWrite(), seen.back().depthWrite) << name;
        EXPECT_EQ(block->isBlend(), seen.back().blend) << name;
        EXPECT_EQ(block->isCullFace(), seen.back().cull) << name;
    };

    // setDepthTest decides whether the 2D groups run with depth test and depth writes; 3D groups
    // use depth either way.
    for (bool depthFor2D : {false, true})
    {
        order.clear();
        seen.clear();
        renderer->setDepthTest(depthFor2D);
        // Starting with depth test, culling and depth writes off makes the final checks prove that
        // render restores them.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);

        CustomCommand positive, zero, transparent, opaque, negative;
        positive.init(1);
        zero.init(0);
        Mat4 mv;
        // 3D with no setTransparent call; only the opaque command below turns transparency off.
        transparent.init(0, mv, RenderCommand::FLAGS_RENDER_AS_3D);
        opaque.init(0, mv, RenderCommand::FLAGS_RENDER_AS_3D);
        opaque.setTransparent(false);
        negative.init(-1);
        positive.func = [&] { note("positive"); };
        zero.func = [&] { note("zero"); };
        transparent.func = [&] { note("transparent 3D"); };
        opaque.func = [&] { note("opaque 3D"); };
        negative.func = [&] { note("negative"); };
        for (auto* command : {&positive, &zero, &transparent, &opaque, &negative})
            renderer->addCommand(command);
        renderer->render();

        // Group order: negative, opaque 3D, transparent 3D, zero, positive, whatever order the
        // commands were added in.
        ASSERT_EQ(order, (std::vector<std::string>{"negative", "opaque 3D", "transparent 3D", "zero", "positive"}));
        // 2D groups blend without culling; opaque 3D tests and writes depth without blending;
        // transparent 3D tests depth but does not write it, blends and culls.
        const Seen expected[] = {
            {depthFor2D, depthFor2D, true, false},
            {true, true, false, true},
            {true, false, true, true},
            {depthFor2D, depthFor2D, true, false},
            {depthFor2D, depthFor2D, true, false},
        };
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_EQ(seen[i].depthTest, expected[i].depthTest) << order[i] << " 2D depth " << depthFor2D;
            EXPECT_EQ(seen[i].depthWrite, expected[i].depthWrite) << order[i] << " 2D depth " << depthFor2D;
            EXPECT_EQ(seen[i].blend, expected[i].blend) << order[i];
            EXPECT_EQ(seen[i].cull, expected[i].cull) << order[i];
        }

        // The state found before the queue is back, in GL and in the default block.
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_FALSE);
        EXPECT_FALSE(RenderState::StateBlock::_defaultState->isDepthTest());
        EXPECT_FALSE(RenderState::StateBlock::_defaultState->isCullFace());
        EXPECT_FALSE(RenderState::StateBlock::_defaultState->isDepthWrite());
    }
    // Leaves the fixture's renderer with 2D depth test off.
    renderer->setDepthTest(false);
}

// Commands of equal order keep the order they were added; a NaN order falls in the zero group and
// so runs after "0", which was added first.
TEST_P(RendererTest, GlobalOrderSortsStablyAndTransparentThreeDGoesFarFirst)
{
    std::vector<std::string> log;
    Probe a(log, "2", 2), b(log, "-1", -1), c(log, "0", 0), d(log, "1", 1), e(log, "-3", -3), f(log, "2 again", 2),
        g(log, "-1 again", -1), h(log, "not a number", std::numeric_limits<float>::quiet_NaN());
    for (auto* probe : {&a, &b, &c, &d, &e, &f, &g, &h})
        renderer->addCommand(&probe->command);
    renderer->render();
    EXPECT_EQ(log, (std::vector<std::string>{"-3", "-1", "-1 again", "0", "not a number", "1", "2", "2 again"}));

    log.clear();
    // The visiting camera is set only while the commands are queued and cleared before render, so
    // each 3D command's depth must be taken when it is added.
    Camera* camera = Camera::create();
    Camera::_visitingCamera = camera;
    std::vector<std::unique_ptr<CustomCommand>> commands;
    for (float depth : {5.0f, 9.0f, 1.0f})
    {
        Mat4 mv;
        // A z translation of -depth puts the command that far in front of the camera; transparent
        // 3D runs far first, so 9, 5, 1.
        mv.m[14] = -depth;
        commands.push_back(std::make_unique<CustomCommand>());
        commands.back()->init(0, mv, RenderCommand::FLAGS_RENDER_AS_3D);
        commands.back()->func = [&log, depth] { log.push_back(std::to_string(int(depth))); };
        renderer->addCommand(commands.back().get());
    }
    Camera::_visitingCamera = nullptr;
    renderer->render();
    EXPECT_EQ(log, (std::vector<std::string>{"9", "5", "1"}));
}

TEST_P(RendererTest, AGroupCommandDrawsItsQueueInPlaceAfterFlushingTriangles)
{
    Texture2D* red = texture(kRed);
    std::vector<std::string> log;
    QuadDraw quad(cellQuad(0, 0), red, state);
    GroupCommandManager* manager = renderer->getGroupCommandManager();
    const int queue = manager->getGroupID();

    // A group command bound to this renderer's queue; the director's own id
    // goes back to the director's renderer.
    struct LocalGroup : GroupCommand
    {
        // The initialiser runs after GroupCommand's constructor, so _directorsID keeps the id it
        // assigned; the destructor restores it before ~GroupCommand runs.
        explicit LocalGroup(int id) : _directorsID(_renderQueueID) { _renderQueueID = id; }
        ~LocalGroup() override { _renderQueueID = _directorsID; }
        int _directorsID;
    } group(queue);
    group.init(0);
    // Inside the group, -2 sorts before 3, so the group's queue is sorted on its own.
    Probe before(log, "before", 0), after(log, "after", 0), inside(log, "inside", 3), insideFirst(log, "inside -2", -2);
    // Logs the batch count when the group runs; "inside after 1" shows the red quad queued before
    // the group was flushed first.
    inside.command.func = [&] { log.push_back("inside after " + std::to_string(renderer->getDrawnBatches())); };

    renderer->addCommand(&before.command);
    renderer->addCommand(&quad.command);
    renderer->addCommand(&group);
    // Commands added between pushGroup and popGroup go to the group's queue, not the main one.
    renderer->pushGroup(queue);
    renderer->addCommand(&inside.command);
    renderer->addCommand(&insideFirst.command);
    renderer->popGroup();
    renderer->addCommand(&after.command);
    renderer->render();

    // The group's commands run where the group command sits, between "before" and "after".
    EXPECT_EQ(log, (std::vector<std::string>{"before", "inside -2", "inside after 1", "after"}));
    EXPECT_EQ(cell(0, 0), kRed);
    // Returns the id taken with getGroupID so later tests start from the same manager state.
    manager->releaseGroupID(queue);
}

TEST_P(RendererTest, MeshCommandsOfOneMaterialShareTheirSetUp)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    // Attribute offsets are into the vertex buffer bound at draw time, laid out as V3F_C4B_T2F.
    GLProgramState* meshState = GLProgramState::create(program);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    meshState->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    meshState->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                      reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    meshState->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));

    const V3F_C4B_T2F_Quad quad = cellQuad(0, 3);
    const unsigned short quadIndices[6] = {0, 1, 2, 3, 2, 1};
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), &quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quadIndices), quadIndices, GL_STATIC_DRAW);
    // Unbinding here lets the final check tell whether the mesh draws left a buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    Texture2D* blue = texture(kBlue);
    Texture2D* red = texture(kRed);
    MeshCommand meshes[3];
    for (int i = 0; i < 3; ++i)
    {
        Mat4 mv;
        // x + 0.5 per mesh is one cell, so the three meshes fill columns 0 to 2 of row 3.
        mv.m[12] = 0.5f * i;
        meshes[i].init(0, blue->getName(), meshState, nullptr, buffers[0], buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       6, mv, 0);
    }
    // The third mesh is drawn without sharing the others' set-up.
    meshes[2].setSkipBatching(true);
    // Same texture, state and blend give the first two meshes one material id, so they can share
    // their set-up.
    EXPECT_EQ(meshes[0].getMaterialID(), meshes[1].getMaterialID());

    QuadDraw triangles(cellQuad(3, 3), red, state);
    GLint boundAfter = -1;
    CustomCommand check;
    check.init(0);
    check.func = [&] { glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundAfter); };
    Renderer* statistics = Director::getInstance()->getRenderer();
    // Mesh draws are counted on the director's renderer, so its count is taken before and compared
    // after.
    const size_t meshBatches = statistics->getDrawnBatches();
    for (RenderCommand* command :
         {static_cast<RenderCommand*>(&meshes[0]), static_cast<RenderCommand*>(&meshes[1]),
          static_cast<RenderCommand*>(&meshes[2]), static_cast<RenderCommand*>(&triangles.command),
          static_cast<RenderCommand*>(&check)})
        renderer->addCommand(command);
    renderer->render();

    // This renderer counts only the red triangles; its mesh draws count elsewhere.
    EXPECT_EQ(renderer->getDrawnBatches(), 1u) << "the merged triangles";
    // Three draws even though two meshes shared their set-up.
    EXPECT_EQ(statistics->getDrawnBatches() - meshBatches, 3u) << "mesh draws count on the director's renderer";
    expectCells({{{0, 3}, kBlue}, {{1, 3}, kBlue}, {{2, 3}, kBlue}, {{3, 3}, kRed}});
    // The probe queued after the meshes sees no array buffer bound.
    EXPECT_EQ(boundAfter, 0) << "the mesh set-up is undone before other commands";
    glDeleteBuffers(2, buffers);
}

TEST_P(RendererTest, UnknownKindsAreLoggedAndSkipped)
{
    struct Stray : RenderCommand
    {
        // A type value the renderer does not handle; it must log it and carry on with the next
        // command.
        Stray() { _type = static_cast<Type>(1); }
    } stray;
    std::vector<std::string> log;
    Probe after(log, "after", 0);
    renderer->addCommand(&stray);
    renderer->addCommand(&after.command);
    const std::string printed = captureLog([&] { renderer->render(); });
    EXPECT_NE(printed.find("Unknown commands 1 in renderQueue"), std::string::npos) << printed;
    // The command after the unknown one still runs.
    EXPECT_EQ(log, std::vector<std::string>{"after"});
}

TEST_P(RendererTest, ReadsBackARenderedQuadAndClearsWithTheClearColour)
{
    // Blue clear colour with alpha 1 matches kBlue exactly.
    renderer->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    renderer->clear();
    EXPECT_EQ(cell(0, 0), kBlue);
    // After clearing, the default state block again shows depth writes off.
    EXPECT_FALSE(RenderState::StateBlock::_defaultState->isDepthWrite());

    Texture2D* green = texture(kGreen);
    QuadDraw quad(makeQuad(-1, -1, 1, 1), green, state);
    renderer->addCommand(&quad.command);
    renderer->render();
    // (7, 7) lies inside the full-target quad.
    EXPECT_EQ(context.readPixel(7, 7), kGreen);
    // render resets the rendering flag once it finishes.
    EXPECT_FALSE(renderer->isRendering());
}

// Before initGLView, render must still dispatch its before-render event and discard the queued
// commands without running them.
TEST(Renderer, RenderBeforeTheGLViewOnlyDispatchesAndEmptiesTheQueues)
{
    auto renderer = std::make_unique<Renderer>();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    // Listeners only run when the dispatcher is enabled; the earlier setting is restored at the
    // end.
    dispatcher->setEnabled(true);
    std::vector<void*> events;
    auto* listener = dispatcher->addCustomEventListener(
        "renderer_before_render", [&](EventCustom* event) { events.push_back(event->getUserData()); });

    std::vector<std::string> log;
    Probe probe(log, "drawn", 0);
    renderer->addCommand(&probe.command);
    renderer->render();
    // The event's user data is the renderer that is rendering.
    EXPECT_EQ(events, std::vector<void*>{renderer.get()});
    EXPECT_TRUE(log.empty());

    tessera_test::GLTestContext context(4, 4);
    ASSERT_TRUE(context.ok());
    renderer->initGLView();
    renderer->render();
    EXPECT_EQ(events.size(), 2u);
    // The probe was discarded, not kept for the first render with a GL view.
    EXPECT_TRUE(log.empty()) << "the queue was emptied by the first render";

    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(wasEnabled);
    renderer.reset();
}

TEST(RenderQueue, PlacesCommandsByOrderAndSortsOnlyWhenUsed)
{
    struct Case
    {
        float order;
        bool is3D;
        bool transparent;
        RenderQueue::QUEUE_GROUP group;
    };
    // A negative order goes to GLOBALZ_NEG even for 3D; order 0 splits by 3D and transparency; NaN
    // is neither below nor above 0 and goes to GLOBALZ_ZERO even when 3D; a positive order goes to
    // GLOBALZ_POS.
    const Case cases[] = {
        {-0.5f, false, true, RenderQueue::GLOBALZ_NEG}, {-2.0f, true, true, RenderQueue::GLOBALZ_NEG},
        {0.0f, true, false, RenderQueue::OPAQUE_3D},    {0.0f, true, true, RenderQueue::TRANSPARENT_3D},
        {0.0f, false, true, RenderQueue::GLOBALZ_ZERO}, {std::nanf(""), true, true, RenderQueue::GLOBALZ_ZERO},
        {3.0f, true, false, RenderQueue::GLOBALZ_POS},
    };
    for (const Case& c : cases)
    {
        RenderQueue queue;
        CustomCommand command;
        command.init(c.order);
        command.set3D(c.is3D);
        command.setTransparent(c.transparent);
        queue.push_back(&command);
        EXPECT_EQ(queue.getSubQueueSize(c.group), 1) << "order " << c.order << " 3D " << c.is3D;
        EXPECT_EQ(queue.size(), 1);
    }

    RenderQueue queue;
    CustomCommand later, earlier;
    later.init(5);
    earlier.init(1);
    queue.push_back(&later);
    queue.push_back(&earlier);
    queue.setUsed(false);
    queue.sort();
    // Unsorted, the queue keeps insertion order, so later (order 5) stays first.
    EXPECT_EQ(queue[0], &later) << "an unused queue is not sorted";
    queue.setUsed(true);
    queue.sort();
    EXPECT_EQ(queue[0], &earlier);
}

// checkVisibility culls only while the visiting camera is the running scene's default camera; with
// no scene or another camera it reports visible.
TEST(Renderer, CheckVisibilityCullsOnlyForTheDefaultCamera)
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Mat4 far;
    far.m[12] = 5000;
    // x 5000 is far outside any window, yet with no running scene the answer is visible.
    EXPECT_TRUE(renderer->checkVisibility(far, Size(10, 10))) << "no running scene";

    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("cull", Rect(0, 0, 200, 100));
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->setNextScene();
    // The default camera follows the Director: orthographic over the 200x100 window.
    const Director::Projection previousProjection = director->getProjection();
    // The default camera follows the Director's projection; 2D gives an orthographic view over the
    // 200×100 window.
    director->setProjection(Director::Projection::_2D);
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);

    struct Case
    {
        const char* what;
        float x, y, width, height;
        bool visible;
    };
    // A box is visible when it overlaps the window: x 195 with width 20 reaches 185 to 205 and
    // overlaps the right edge at 200; x 201 with width 2 starts exactly at 200 and counts as
    // outside; y -30 with height 10 ends at -25, below the bottom.
    const Case cases[] = {
        {"inside", 50, 50, 10, 10, true},
        {"far right", 400, 50, 10, 10, false},
        {"below", 50, -30, 10, 10, false},
        {"centre outside, box overlapping", 195, 50, 20, 10, true},
        {"just past the half extent", 201, 50, 2, 2, false},
    };
    Camera::_visitingCamera = camera;
    for (const Case& c : cases)
    {
        Mat4 transform;
        transform.m[12] = c.x;
        transform.m[13] = c.y;
        EXPECT_EQ(renderer->checkVisibility(transform, Size(c.width, c.height)), c.visible) << c.what;
    }

    Camera* other = Camera::create();
    Camera::_visitingCamera = other;
    EXPECT_TRUE(renderer->checkVisibility(far, Size(10, 10))) << "another camera does not cull";
    Camera::_visitingCamera = nullptr;

    // Projection, scene stack and autorelease pool are put back so later tests see the Director as
    // before.
    director->setProjection(previousProjection);
    director->popToSceneStackLevel(0);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A run may merge only with the commands right after it: the two left-half reds merge, but not
// with the first red across the green, giving 3 batches and 4 × 6 = 24 indices.
TEST_P(RendererTest, QueuedRunsOfOneMaterialKeepTheirPlaceAroundOtherMaterials)
{
    Texture2D* red = texture(kRed);
    Texture2D* green = texture(kGreen);
    // Red everywhere, green everywhere over it, red again on the left half only:
    // the second red must not join the first one's run ahead of the green.
    QuadDraw first(makeQuad(-1, -1, 1, 1), red, state);
    QuadDraw middle(makeQuad(-1, -1, 1, 1), green, state);
    QuadDraw last(makeQuad(-1, -1, 0, 1), red, state);
    QuadDraw joined(makeQuad(-1, -1, 0, 1), red, state);
    renderer->clearDrawStats();
    for (QuadDraw* draw : {&first, &middle, &last, &joined})
        renderer->addCommand(&draw->command);
    renderer->render();
    // Pixel (3, 7) is in the left half, where the last red covers the green; (12, 7) is in the
    // right half, where only the green is on top.
    EXPECT_EQ(context.readPixel(3, 7), kRed);
    EXPECT_EQ(context.readPixel(12, 7), kGreen);
    EXPECT_EQ(renderer->getDrawnBatches(), 3u);
    EXPECT_EQ(renderer->getDrawnVertices(), 24u);
}

// The renderer copies a small command's vertices when it is queued, so changes made afterwards are
// not drawn.
TEST_P(RendererTest, SmallTrianglesAreTakenAsTheyWereWhenQueued)
{
    Texture2D* red = texture(kRed);
    QuadDraw quad(makeQuad(-1, -1, 1, 1), red, state);
    renderer->addCommand(&quad.command);
    // Moving the vertices after queueing does not move what is drawn.
    quad.quad = makeQuad(2, 2, 3, 3);
    renderer->render();
    EXPECT_EQ(context.readPixel(7, 7), kRed);
}
