/*
 * Tests render-command bookkeeping without drawing anything. It covers how TrianglesCommand
 * derives and keeps its material id, how QuadCommand grows and shares one static index array, how
 * the 3D flag takes depth from the visiting camera, and how group commands borrow and give back
 * render queue ids. The shared quad index array is reset around each quad test, so growth always
 * starts from the same empty state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <xxhash.h>

#include "RendererTestSupport.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"
#include "scene/Camera.h"

using namespace tessera;
using render_test::captureLog;
using render_test::countOf;

namespace {

// Shared quad indices back to their state at process start.
struct SharedQuadIndices : QuadCommand
{
    // Capacity -1 is the starting size that the first resize reports in its log ("from [-1]"), so
    // every fixture test sees the first growth.
    static void reset()
    {
        delete[] __indices;
        __indices = nullptr;
        __indexCapacity = -1;
    }
};

// Program states and texture names only serve as keys here; nothing is drawn.
GLProgramState* fakeState(uintptr_t value) { return reinterpret_cast<GLProgramState*>(value); }

// Static storage keeps both pointers valid after return. Three vertices and three indices make
// exactly one whole triangle, so init has nothing to trim.
TrianglesCommand::Triangles someTriangles()
{
    static V3F_C4B_T2F verts[3];
    static unsigned short indices[3] = {0, 1, 2};
    return {verts, indices, 3, 3};
}

struct Material
{
    GLuint texture;
    uintptr_t state;
    BlendFunc blend;
};

// A throwaway command with identity matrix, order 0 and flags 0, so only texture, program state
// and blend can affect the id it returns.
uint32_t materialOf(const Material& m)
{
    TrianglesCommand command;
    command.init(0, m.texture, fakeState(m.state), m.blend, someTriangles(), Mat4::IDENTITY, 0);
    return command.getMaterialID();
}

} // namespace

TEST(TrianglesCommand, MaterialIdsAreEqualExactlyForEqualTextureBlendAndProgramState)
{
    const Material base{7, 0x1000, BlendFunc::ALPHA_PREMULTIPLIED};
    struct Case
    {
        const char* what;
        Material other;
        bool equal;
    };
    // The last case builds the premultiplied pair with its factors reversed, so a hash that
    // ignored the order of the factors would give a false match.
    const Case cases[] = {
        {"same state", base, true},
        {"other texture", {8, 0x1000, BlendFunc::ALPHA_PREMULTIPLIED}, false},
        {"other program state", {7, 0x2000, BlendFunc::ALPHA_PREMULTIPLIED}, false},
        {"other blend source", {7, 0x1000, BlendFunc::ALPHA_NON_PREMULTIPLIED}, false},
        {"other blend destination", {7, 0x1000, BlendFunc::ADDITIVE}, false},
        {"blend source and destination swapped", {7, 0x1000, {BlendFunc::ALPHA_PREMULTIPLIED.dst, 1}}, false},
    };
    const uint32_t baseID = materialOf(base);
    for (const Case& c : cases)
        EXPECT_EQ(materialOf(c.other) == baseID, c.equal) << c.what;
}

TEST(TrianglesCommand, MaterialIdIsTheHashOfProgramStateTextureAndBlend)
{
    // The id is stable across runs and builds: it hashes a fixed 24-byte record.
    struct
    {
        void* state;
        uint32_t texture, src, dst, zero;
    } record;
    // Zeroing first clears the trailing field and any padding, so the hashed bytes are fully
    // defined. On a 64-bit build the pointer takes 8 bytes and the four 32-bit fields take 16,
    // giving 24.
    std::memset(&record, 0, sizeof(record));
    record.state = fakeState(0x1234560);
    record.texture = 42;
    record.src = BlendFunc::ALPHA_NON_PREMULTIPLIED.src;
    record.dst = BlendFunc::ALPHA_NON_PREMULTIPLIED.dst;
    ASSERT_EQ(sizeof(record), 24u);

    // XXH32 with seed 0 over this exact record must equal the command's id, so changing the field
    // order, the width or the seed changes every id.
    EXPECT_EQ(materialOf({42, 0x1234560, BlendFunc::ALPHA_NON_PREMULTIPLIED}), XXH32(&record, sizeof(record), 0));
}

TEST(TrianglesCommand, OnlyALookChangeRecomputesTheMaterialId)
{
    V3F_C4B_T2F verts[6];
    unsigned short indices[6] = {0, 1, 2, 3, 4, 5};
    TrianglesCommand command;
    // Order 0, texture 3, one triangle. The next init changes order, matrix and counts but keeps
    // texture, state and blend.
    command.init(0, 3, fakeState(0x10), BlendFunc::DISABLE, {verts, indices, 3, 3}, Mat4::IDENTITY, 0);
    const uint32_t id = command.getMaterialID();

    Mat4 moved;
    moved.m[12] = 50;
    command.init(5, 3, fakeState(0x10), BlendFunc::DISABLE, {verts, indices, 6, 6}, moved, 0);
    EXPECT_EQ(command.getMaterialID(), id) << "matrix, order and triangles are not part of the material";
    EXPECT_EQ(command.getModelView().m[12], 50.0f);
    EXPECT_EQ(command.getVertexCount(), 6);

    // Only the texture changes, from 3 to 4, and that alone yields a new id.
    command.init(5, 4, fakeState(0x10), BlendFunc::DISABLE, {verts, indices, 6, 6}, moved, 0);
    EXPECT_NE(command.getMaterialID(), id);
}

TEST(TrianglesCommand, IndexCountIsCutToWholeTriangles)
{
    V3F_C4B_T2F verts[8];
    unsigned short indices[8] = {};
    TrianglesCommand command;
    const std::string log = captureLog([&] {
        // Eight indices are two whole triangles plus two leftovers, so init cuts the count to 6
        // and logs the resize.
        command.init(0, 1u, nullptr, BlendFunc::DISABLE, {verts, indices, 8, 8}, Mat4::IDENTITY, 0);
    });
    EXPECT_EQ(command.getIndexCount(), 6);
    EXPECT_NE(log.find("Resize indexCount from 8 to 6, size must be multiple times of 3"), std::string::npos) << log;
}

TEST(RenderCommand, ThreeDFlagTakesTheDepthFromTheVisitingCamera)
{
    Mat4 mv;
    mv.m[14] = -7.0f; // seven units in front of a camera at the origin

    CustomCommand command;
    command.init(0, mv, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);

    // The pool is cleared at the end of the test so the created camera does not outlive it.
    Camera* camera = Camera::create();
    // Depth is taken from the visiting camera only while it is set. With the camera at the origin,
    // a model-view z of -7 gives depth 7.
    Camera::_visitingCamera = camera;
    command.init(0, mv, RenderCommand::FLAGS_RENDER_AS_3D);
    Camera::_visitingCamera = nullptr;
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 7.0f);

    mv.m[14] = -2.0f;
    // No visiting camera is set now, so the z of -2 is not used and the depth of 7 from the
    // previous init remains.
    command.init(1, mv, RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 7.0f) << "without a visiting camera the depth stays";

    command.init(2);
    EXPECT_TRUE(command.is3D()) << "the order-only form keeps the 3D flag";
    EXPECT_EQ(command.getGlobalOrder(), 2.0f);

    // An init with flags 0 clears the 3D flag and resets depth to 0.
    command.init(0, mv, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(RenderCommand, KindsAndDefaults)
{
    CustomCommand custom;
    TrianglesCommand triangles;
    QuadCommand quad;
    EXPECT_EQ(custom.getType(), RenderCommand::Type::CUSTOM);
    EXPECT_EQ(triangles.getType(), RenderCommand::Type::TRIANGLES);
    EXPECT_EQ(quad.getType(), RenderCommand::Type::TRIANGLES);
    // A fresh custom command counts as transparent and batchable. QuadCommand reports TRIANGLES as
    // well, and a triangles command starts with blending disabled.
    EXPECT_TRUE(custom.isTransparent());
    EXPECT_FALSE(custom.isSkipBatching());
    EXPECT_EQ(triangles.getBlendType(), BlendFunc::DISABLE);
    custom.execute(); // no function: nothing happens
}

// Resetting on both sides of each test keeps the shared array's growth from leaking between tests.
// The 20000 default quads cover the largest request, 12000.
class QuadCommandIndices : public ::testing::Test
{
protected:
    void SetUp() override { SharedQuadIndices::reset(); }
    void TearDown() override { SharedQuadIndices::reset(); }

    static void expectQuadPattern(int quads)
    {
        const unsigned short* indices = QuadCommand::getSharedIndices();
        for (int i = 0; i < quads; ++i)
        {
            // Quad i uses vertices 4i to 4i+3 as two triangles, (4i, 4i+1, 4i+2) and (4i+3, 4i+2,
            // 4i+1). For example, quad 1 gives 4,5,6,7,6,5.
            const unsigned short expected[6] = {
                static_cast<unsigned short>(4 * i),     static_cast<unsigned short>(4 * i + 1),
                static_cast<unsigned short>(4 * i + 2), static_cast<unsigned short>(4 * i + 3),
                static_cast<unsigned short>(4 * i + 2), static_cast<unsigned short>(4 * i + 1)};
            for (int k = 0; k < 6; ++k)
                ASSERT_EQ(indices[i * 6 + k], expected[k]) << "quad " << i << " index " << k;
        }
    }

    std::vector<V3F_C4B_T2F_Quad> quads = std::vector<V3F_C4B_T2F_Quad>(20000);
};

TEST_F(QuadCommandIndices, FirstQuadGrowsTheSharedArrayToItsFloor)
{
    QuadCommand command;
    const std::string log =
        captureLog([&] { command.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 1, Mat4::IDENTITY, 0); });
    // One quad needs only 6 indices, yet the first growth goes to 2560. That holds 426 whole
    // quads, which is 2556 indices, so only those are checked.
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), 2560);
    EXPECT_NE(log.find("tessera: QuadCommand: resizing index size from [-1] to [2560]"), std::string::npos) << log;
    expectQuadPattern(426);
    EXPECT_EQ(command.getIndices(), QuadCommand::getSharedIndices());
    EXPECT_EQ(command.getVertexCount(), 4);
    EXPECT_EQ(command.getIndexCount(), 6);
    // Six indices fit in the shared array, so the command can use it and does not ask the renderer
    // for indices.
    EXPECT_FALSE(command.needsQuadIndices());
}

TEST_F(QuadCommandIndices, GrowthIsCappedAndLaterCommandsOnlyRewrite)
{
    QuadCommand first;
    // 10000 quads need 60000 indices. Growth lands on 65536, which holds 10922 whole quads.
    first.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 10000, Mat4::IDENTITY, 0); // 60000 indices
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), 65536);
    expectQuadPattern(65536 / 6);

    QuadCommand second;
    const std::string log =
        captureLog([&] { second.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 2, Mat4::IDENTITY, 0); });
    // Two quads need 12 indices, well inside the existing capacity, so nothing is resized or
    // logged.
    EXPECT_EQ(log, "") << "a later command rewrites the indices without growing them";
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), 65536);
}

TEST_F(QuadCommandIndices, MoreQuadsThanTheSharedIndicesCoverAreLeftToTheRenderer)
{
    QuadCommand command;
    std::string log =
        captureLog([&] { command.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 12000, Mat4::IDENTITY, 0); });
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), 65536);
    EXPECT_TRUE(command.needsQuadIndices()) << "12000 quads need 72000 indices";
    EXPECT_EQ(countOf(log, "resizing index size"), 1);

    // Frame after frame the same command neither grows nor logs again.
    for (int frame = 0; frame < 3; ++frame)
    {
        log = captureLog(
            [&] { command.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 12000, Mat4::IDENTITY, 0); });
        EXPECT_EQ(log, "");
    }
    // 100 quads need 600 indices, which fit again, so the flag clears.
    command.init(0, 1u, nullptr, BlendFunc::DISABLE, quads.data(), 100, Mat4::IDENTITY, 0);
    EXPECT_FALSE(command.needsQuadIndices());
}

TEST(GroupCommandManager, ReleasedIdsAreReusedLastReleasedFirst)
{
    // A separate Renderer, so ids start fresh at 1 and are not shared with the director's
    // renderer.
    auto renderer = std::make_unique<Renderer>();
    auto* manager = renderer->getGroupCommandManager();
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(manager->getGroupID());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5})) << "queue 0 is the default queue";

    // Freed ids come back last released first: releasing 3 then 5 hands out 5, then 3, then a new
    // 6.
    manager->releaseGroupID(3);
    manager->releaseGroupID(5);
    EXPECT_EQ(manager->getGroupID(), 5);
    EXPECT_EQ(manager->getGroupID(), 3);
    EXPECT_EQ(manager->getGroupID(), 6) << "with no free id a new queue is made";
}

TEST(GroupCommand, HoldsAQueueOfTheDirectorsRendererForItsLifetime)
{
    // GroupCommand takes its queue id from the director's renderer. The inner scope's destructor
    // returns that id before the next command is built.
    Renderer* renderer = Director::getInstance()->getRenderer();
    int id = -1;
    {
        GroupCommand group;
        EXPECT_EQ(group.getType(), RenderCommand::Type::GROUP);
        id = group.getRenderQueueID();
        EXPECT_GT(id, 0);
    }
    GroupCommand next;
    EXPECT_EQ(next.getRenderQueueID(), id) << "the released queue goes to the next group command";
    EXPECT_EQ(renderer->getGroupCommandManager(), Director::getInstance()->getRenderer()->getGroupCommandManager());
}
