// Skeleton batching: attachment vertices from the engine loader, two-colour commands and their
// materials, the two-colour batch's flushing, and the pool stores that grow under handed-out commands.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SkeletonNodeSupport.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"

using namespace skeleton_test;

namespace {

// The two-colour batch is a single shared instance, so it is reset before and after each test;
// commands are built over the fixture's own vertex and index arrays.
struct SkeletonBatchingTest : SkeletonNodeTest
{
    void SetUp() override
    {
        SkeletonNodeTest::SetUp();
        batch = SkeletonTwoColorBatch::getInstance();
        // The state returned for false is the default one that commands get from command().
        plain = batch->getTwoColorTintProgramState(false);
        batch->reset();
        // Drawn commands point into these; they outlive each test's draws.
        vertices.assign(65000, V3F_C4B_C4B_T2F());
        // 65000 / 3 * 3 = 64998 indices, a whole number of triangles, each one reading vertices 0,
        // 1 and 2 through i % 3.
        indices.assign(65000 / 3 * 3, 0);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<unsigned short>(i % 3);
    }

    void TearDown() override
    {
        batch->reset();
        // Textures are made with new, so each one is released here, after the batch has been
        // reset.
        for (Texture2D* texture : textures)
            texture->release();
        SkeletonNodeTest::TearDown();
    }

    Texture2D* texture()
    {
        // A 1 x 1 white RGBA texture.
        auto* texture = new Texture2D();
        const unsigned char pixel[4] = {255, 255, 255, 255};
        texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
        textures.push_back(texture);
        return texture;
    }

    // A command over the shared arrays.
    TwoColorTrianglesCommand* command(int vertCount, int indexCount, Texture2D* tex = nullptr,
                                      BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED, GLProgramState* state = nullptr)
    {
        // Commands are owned by the fixture until it is torn down, since the batch can still point
        // at one (getLastBatched).
        commandsMade.emplace_back(new TwoColorTrianglesCommand());
        TwoColorTrianglesCommand* made = commandsMade.back().get();
        made->init(0, tex ? tex : shared(), state ? state : plain, blend,
                   TwoColorTriangles{vertices.data(), indices.data(), vertCount, indexCount}, Mat4::IDENTITY, 0);
        return made;
    }

    Texture2D* shared()
    {
        // Made on first use, so every command given no texture shares one texture and, with it,
        // one material.
        if (!sharedTexture)
            sharedTexture = texture();
        return sharedTexture;
    }

    SkeletonTwoColorBatch* batch = nullptr;
    GLProgramState* plain = nullptr;
    std::vector<V3F_C4B_C4B_T2F> vertices;
    std::vector<unsigned short> indices;
    std::vector<std::unique_ptr<TwoColorTrianglesCommand>> commandsMade;
    std::vector<Texture2D*> textures;
    Texture2D* sharedTexture = nullptr;
};

TEST_F(SkeletonBatchingTest, LoaderGivesRegionsAndMeshesTheirVertices)
{
    std::string uvs, mesh, triangles;
    for (int i = 0; i < 10; ++i)
    {
        // Ten mesh vertices: uvs (i / 10, 1 - i / 10) and positions x = 4 i, y = 0 or 8 in turn.
        uvs += (i ? "," : "") + std::to_string(i / 10.0) + "," + std::to_string(1 - i / 10.0);
        mesh += (i ? "," : "") + std::to_string(i * 4) + "," + std::to_string(i % 2 * 8);
    }
    for (int i = 0; i < 18; ++i)
        triangles += (i ? "," : "") + std::to_string(i % 10);
    const std::string json = "{\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"a\",\"bone\":\"root\","
                             "\"attachment\":\"box\"},{\"name\":\"b\",\"bone\":\"root\",\"attachment\":\"m\"}],"
                             "\"skins\":{\"default\":{\"a\":{\"box\":{\"width\":8,\"height\":8}},\"b\":{\"m\":{"
                             "\"type\":\"mesh\",\"path\":\"box\",\"uvs\":[" +
                             uvs + "],\"triangles\":[" + triangles + "],\"vertices\":[" + mesh + "],\"hull\":4}}}}}";
    SkeletonRenderer* node = SkeletonRenderer::createWithFile(writeJson("m.json", json), bundle.file("box.atlas"));
    ASSERT_NE(node, nullptr);
    spSkeleton* skeleton = node->getSkeleton();

    auto* region = reinterpret_cast<spRegionAttachment*>(skeleton->slots[0]->attachment);
    AttachmentVertices* quad = node->getAttachmentVertices(region);
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(quad->texture, nullptr);
    EXPECT_EQ(quad->triangles.vertCount, 4);
    EXPECT_EQ(quad->triangles.indexCount, 6);
    // Regions share the one static quad index list rather than owning a copy.
    EXPECT_EQ(quad->triangles.indices, quadTriangles);
    EXPECT_EQ(std::vector<unsigned short>(quadTriangles, quadTriangles + 6),
              (std::vector<unsigned short>{0, 1, 2, 2, 3, 0}));
    for (int i = 0; i < 4; ++i)
    {
        // Region uvs are copied into the vertices in order, u then v.
        EXPECT_EQ(quad->triangles.verts[i].texCoords.u, region->uvs[i * 2]);
        EXPECT_EQ(quad->triangles.verts[i].texCoords.v, region->uvs[i * 2 + 1]);
    }

    auto* meshAttachment = reinterpret_cast<spMeshAttachment*>(skeleton->slots[1]->attachment);
    AttachmentVertices* meshVertices = node->getAttachmentVertices(meshAttachment);
    ASSERT_NE(meshVertices, nullptr);
    // Both attachments use the atlas region "box", and so the same page texture.
    EXPECT_EQ(meshVertices->texture, quad->texture);
    EXPECT_EQ(meshVertices->triangles.vertCount, 10);
    EXPECT_EQ(meshVertices->triangles.indexCount, 18);
    // A mesh uses its attachment's own triangles array directly.
    EXPECT_EQ(meshVertices->triangles.indices, meshAttachment->triangles);
    // Vertex 9's v is uvs[19], that is 1 - 0.9.
    EXPECT_EQ(meshVertices->triangles.verts[9].texCoords.v, meshAttachment->uvs[19]);
}

TEST_F(SkeletonBatchingTest, IndexCountIsCutToWholeTriangles)
{
    TwoColorTrianglesCommand* cut = nullptr;
    const std::string log = captureLog([&] { cut = command(3, 7); });
    // 7 indices are cut to the 6 of two whole triangles.
    EXPECT_EQ(cut->getIndexCount(), 6);
    EXPECT_NE(log.find("Resize indexCount from 7 to 6, size must be multiple times of 3"), std::string::npos) << log;
}

TEST_F(SkeletonBatchingTest, MaterialsMatchOnEveryPartNotOnASum)
{
    // Builds a command from a raw texture name, so textures can differ without creating any.
    const auto byName = [&](GLuint name, BlendFunc blend, GLProgramState* state) {
        commandsMade.emplace_back(new TwoColorTrianglesCommand());
        TwoColorTrianglesCommand* made = commandsMade.back().get();
        made->init(0, name, state, blend, TwoColorTriangles{vertices.data(), indices.data(), 3, 3}, Mat4::IDENTITY, 0);
        return made;
    };
    // Texture 3 with (1, 771) and texture 4 with (770, 1) add up to the same number.
    const struct
    {
        const char* what;
        GLuint texture;
        BlendFunc blend;
        GLProgramState* state;
        bool shares;
    } cases[] = {
        {"the same material", 3, BlendFunc{1, 771}, plain, true},
        {"texture 4 with (770, 1)", 4, BlendFunc{770, 1}, plain, false},
        {"swapped factors", 3, BlendFunc{771, 1}, plain, false},
        {"another program state", 3, BlendFunc{1, 771}, batch->getTwoColorTintProgramState(true), false},
    };
    // With the comment above: 3 + 1 + 771 = 775 and 4 + 770 + 1 = 775, so a material built from a
    // sum could not tell these two apart.
    TwoColorTrianglesCommand* first = byName(3, BlendFunc{1, 771}, plain);
    for (const auto& c : cases)
    {
        TwoColorTrianglesCommand* other = byName(c.texture, c.blend, c.state);
        EXPECT_EQ(first->sharesMaterialWith(*other), c.shares) << c.what;
        // The material ID must agree with sharesMaterialWith in each case.
        EXPECT_EQ(first->getMaterialID() == other->getMaterialID(), c.shares) << c.what;
    }

    // The alpha texture of the texture given now is part of the material.
    Texture2D* withAlpha = texture();
    Texture2D* alpha = texture();
    withAlpha->setAlphaTexture(alpha);
    // A command made for the shared texture, then initialised again with one that has an alpha
    // texture.
    TwoColorTrianglesCommand* reused = command(3, 3);
    reused->init(0, withAlpha, plain, BlendFunc::ALPHA_PREMULTIPLIED,
                 TwoColorTriangles{vertices.data(), indices.data(), 3, 3}, Mat4::IDENTITY, 0);
    // The alpha texture is read from the texture at this init, not kept from the first one.
    EXPECT_EQ(reused->getAlphaTextureID(), alpha->getName());
    // The same texture name, given without its alpha texture.
    TwoColorTrianglesCommand* noAlpha = byName(withAlpha->getName(), BlendFunc::ALPHA_PREMULTIPLIED, plain);
    EXPECT_FALSE(reused->sharesMaterialWith(*noAlpha));
    EXPECT_NE(reused->getMaterialID(), noAlpha->getMaterialID());
}

TEST_F(SkeletonBatchingTest, StateWithUniformsIsDrawnAlone)
{
    // The stock two-colour vertex shader with a fragment shader that adds the uniform u_extra.
    GLProgram* program = GLProgram::createWithByteArrays(
        TWO_COLOR_TINT_VERTEX_SHADER, "#ifdef GL_ES\nprecision lowp float;\n#endif\nuniform float u_extra;\n"
                                      "varying vec4 v_light;\nvoid main() { gl_FragColor = v_light * u_extra; }\n");
    ASSERT_NE(program, nullptr);
    GLProgramState* withUniform = GLProgramState::create(program);
    withUniform->setUniformFloat("u_extra", 1.0f);
    // setUniformFloat gives the state a uniform of its own, which is what keeps its commands out
    // of batching.
    ASSERT_GT(withUniform->getUniformCount(), 0);

    TwoColorTrianglesCommand* alone = command(3, 3, shared(), BlendFunc::ALPHA_PREMULTIPLIED, withUniform);
    EXPECT_TRUE(alone->isSkipBatching());
    EXPECT_EQ(alone->getMaterialID(), 0u);
    // Even two commands with the same lone state share no material.
    EXPECT_FALSE(alone->sharesMaterialWith(*command(3, 3, shared(), BlendFunc::ALPHA_PREMULTIPLIED, withUniform)));
    batch->batch(command(3, 3));
    batch->batch(alone);
    // The lone command first flushes the pending one, then is drawn by itself.
    EXPECT_EQ(batch->getDrawCalls(), 2u) << "the pending command, then the lone one with its own material";
    EXPECT_EQ(batch->getPendingVertexCount(), 0u);
    // Reused with a state without uniforms, the command batches again.
    alone->init(0, shared(), plain, BlendFunc::ALPHA_PREMULTIPLIED,
                TwoColorTriangles{vertices.data(), indices.data(), 3, 3}, Mat4::IDENTITY, 0);
    EXPECT_FALSE(alone->isSkipBatching());
}

TEST_F(SkeletonBatchingTest, PendingTrianglesFlushOnOverflowMaterialAndForceFlush)
{
    Texture2D* other = texture();
    // 63,990 pending: 10 more would pass 63,999 and flush first; 9 more are appended.
    batch->batch(command(63990, 3));
    EXPECT_EQ(batch->getPendingVertexCount(), 63990u);
    batch->batch(command(9, 3));
    EXPECT_EQ(batch->getPendingVertexCount(), 63999u);
    EXPECT_EQ(batch->getDrawCalls(), 0u);
    // reset clears both the pending triangles and the draw count between cases.
    batch->reset();
    batch->batch(command(63990, 3));
    // 63990 + 10 = 64000 passes 63999, so the 63990 go out in one draw and the 10 wait.
    batch->batch(command(10, 3));
    EXPECT_EQ(batch->getDrawCalls(), 1u);
    EXPECT_EQ(batch->getPendingVertexCount(), 10u);
    batch->reset();

    // Equal materials share one draw; another material flushes them first.
    batch->batch(command(4, 6));
    batch->batch(command(4, 6));
    EXPECT_EQ(batch->getDrawCalls(), 0u);
    // Two commands of 6 indices each are held as 12.
    EXPECT_EQ(batch->getPendingIndexCount(), 12u);
    batch->batch(command(4, 6, other));
    EXPECT_EQ(batch->getDrawCalls(), 1u);
    // The other texture flushes the 12 and leaves its own 6 pending.
    EXPECT_EQ(batch->getPendingIndexCount(), 6u);

    // A null flush keeps what is pending; forceFlush draws everything at once.
    batch->flush(nullptr);
    EXPECT_EQ(batch->getPendingIndexCount(), 6u);
    TwoColorTrianglesCommand* last = command(4, 6, other);
    // last shares the pending command's material, so it is appended and all 12 indices go out in
    // one draw.
    last->setForceFlush(true);
    batch->batch(last);
    EXPECT_EQ(batch->getDrawCalls(), 2u);
    EXPECT_EQ(batch->getPendingIndexCount(), 0u);
    // The batch keeps a pointer to the last command it took.
    EXPECT_EQ(batch->getLastBatched(), last);
}

TEST_F(SkeletonBatchingTest, BatchedIndicesAreRebasedAndPositionsMoved)
{
    // Vertices 0 to 5 sit at x = 0 to 5, y = 1.
    for (int i = 0; i < 6; ++i)
        vertices[i].position = Vec3(static_cast<float>(i), 1, 0);
    Mat4 moved;
    Mat4::createTranslation(100, 0, 0, &moved);
    batch->batch(command(3, 3));
    commandsMade.emplace_back(new TwoColorTrianglesCommand());
    TwoColorTrianglesCommand* second = commandsMade.back().get();
    // The second command covers vertices 3 to 5 with the same indices 0, 1, 2, under a translation
    // of 100 in x.
    second->init(0, shared(), plain, BlendFunc::ALPHA_PREMULTIPLIED,
                 TwoColorTriangles{vertices.data() + 3, indices.data(), 3, 3}, moved, 0);
    batch->batch(second);
    ASSERT_EQ(batch->getPendingVertexCount(), 6u);
    ASSERT_EQ(batch->getPendingIndexCount(), 6u);
    EXPECT_EQ(batch->getDrawCalls(), 0u);
    const V3F_C4B_C4B_T2F* pending = batch->getPendingVertices();
    EXPECT_EQ(pending[1].position.x, 1.0f);
    // Vertex 4 has x = 4, moved by 100 to 104.
    EXPECT_EQ(pending[4].position.x, 104.0f) << "moved by its command's matrix";
    EXPECT_EQ(pending[4].position.y, 1.0f);
    const unsigned short* pendingIndices = batch->getPendingIndices();
    // The second command's 0, 1, 2 are shifted past the 3 vertices already pending: 3, 4, 5.
    EXPECT_EQ((std::vector<unsigned short>(pendingIndices, pendingIndices + 6)),
              (std::vector<unsigned short>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SkeletonBatchingTest, CommandTooLargeForTheBuffersIsDrawnAlone)
{
    batch->batch(command(4, 6));
    // 64000 vertices and 64998 indices exceed what the batch can hold at once.
    batch->batch(command(64000, 64998));
    EXPECT_EQ(batch->getDrawCalls(), 2u) << "what was pending, then the large command by itself";
    EXPECT_EQ(batch->getPendingVertexCount(), 0u);
    // The batch takes small commands again afterwards.
    batch->batch(command(4, 6));
    EXPECT_EQ(batch->getPendingVertexCount(), 4u);
}

TEST_F(SkeletonBatchingTest, GrowingStoresKeepHandedOutCommandsPointingAtTheirData)
{
    // A pool made directly with a key other than the main thread's.
    BatchThreadPool pool(BatchThreadPool::getMainThreadKey() + 1);
    ASSERT_EQ(pool.getVertexCapacity(), 500u);
    V3F_C4B_T2F* first = pool.allocateVertices(480);
    for (int i = 0; i < 480; ++i)
        first[i].vertices.x = static_cast<float>(i);
    TrianglesCommand* command = pool.nextFreeCommand();
    command->init(0, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED,
                  TrianglesCommand::Triangles{first + 100, quadTriangles, 4, 6}, Mat4::IDENTITY, 0);
    // 480 + 30 = 510 is past the 500 held, so the store grows.
    pool.allocateVertices(30);
    EXPECT_EQ(pool.getVertexCapacity(), 1061u);
    // The command pointed at element 100 of the old store and now reads the same value from the
    // new one.
    EXPECT_EQ(command->getVertices()[0].vertices.x, 100.0f);
    // An index list outside the pool is left as it was.
    EXPECT_EQ(command->getIndices(), quadTriangles);

    // Indices taken from the pool move with it; an attachment's own list stays.
    unsigned short* clipped = pool.allocateIndices(300);
    for (int i = 0; i < 300; ++i)
        clipped[i] = static_cast<unsigned short>(i % 4);
    // Element 3 holds a marker no other element has, to follow it across the move.
    clipped[3] = 7;
    TrianglesCommand* clippedCommand = pool.nextFreeCommand();
    clippedCommand->init(0, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED,
                         TrianglesCommand::Triangles{first, clipped, 8, 6}, Mat4::IDENTITY, 0);
    pool.allocateIndices(40);
    // The index store grows to exactly the 340 asked for in all.
    EXPECT_EQ(pool.getIndexCapacity(), 340);
    EXPECT_EQ(clippedCommand->getIndices()[3], 7);
    EXPECT_EQ(command->getIndices(), quadTriangles);

    // Two-colour vertices have their own store, which grows like the plain one: 480 then 30 gives
    // 1061.
    V3F_C4B_C4B_T2F* twoColor = pool.allocateTwoColorVertices(480);
    twoColor[5].position.y = 5;
    TwoColorTrianglesCommand* twoColorCommand = pool.nextFreeTwoColorCommand();
    twoColorCommand->init(
        0, 0u, nullptr, BlendFunc::ALPHA_PREMULTIPLIED,
        TwoColorTriangles{twoColor + 5, const_cast<unsigned short*>(clippedCommand->getIndices()), 3, 3},
        Mat4::IDENTITY, 0);
    pool.allocateTwoColorVertices(30);
    EXPECT_EQ(pool.getTwoColorVertexCapacity(), 1061u);
    EXPECT_EQ(twoColorCommand->getTriangles().verts->position.y, 5.0f);
    // 1000 more indices force the index store to move again, and the two-colour command must
    // follow it.
    pool.allocateIndices(1000);
    EXPECT_EQ(twoColorCommand->getTriangles().indices[3], 7);

    // Clearing resets the counters and keeps the stores.
    pool.clear();
    EXPECT_EQ(pool.getUsedVertices(), 0u);
    EXPECT_EQ(pool.getUsedIndices(), 0);
    EXPECT_EQ(pool.getVertexCapacity(), 1061u);
}

} // namespace
