// The skeleton renderer node: vertex colours and blend pairs, dark colours, slot ranges, clipping,
// the shared binary data, bounding boxes, failed loads, and pixels of a generated skeleton.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "SkeletonNodeSupport.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"

using namespace skeleton_test;

namespace {

// Fixture over SkeletonNodeTest with helpers that keep a node alive past the autorelease pool and
// that read back which attachment or slot produced each drawn command.
struct SkeletonRendererTest : SkeletonNodeTest
{
    // Retains a non-null node, then drains the current autorelease pool, so the node outlives the
    // drain while everything else autoreleased during the load is freed now; the caller owns one
    // reference and must release it.
    template <typename T> T* keep(T* node)
    {
        if (node)
            node->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        return node;
    }

    // Casts the slot's current attachment without checking its type, so it is only valid while
    // that attachment really is a region attachment.
    static spRegionAttachment* regionOf(SkeletonRenderer* node, int slot)
    {
        return reinterpret_cast<spRegionAttachment*>(node->getSkeleton()->slots[slot]->attachment);
    }

    // The slot each drawn box command came from: boxes sit 10 apart along x.
    static std::vector<int> drawnSlots()
    {
        // Works backwards from positions: a box of width 8 centred at slot * 10 has its left edge
        // at slot * 10 - 4. For slot 3 the edge is 26, and (26 + 4) / 10 rounds to 3; for slot 0
        // the edge is -4, giving 0.
        std::vector<int> slots;
        for (TrianglesCommand* command : commands())
        {
            // Starts far above any vertex so the first vertex sets the minimum; a command with no
            // vertices would report a huge slot number.
            float minX = 1e9f;
            for (int i = 0; i < command->getVertexCount(); ++i)
                minX = std::min(minX, command->getVertices()[i].vertices.x);
            slots.push_back(static_cast<int>(std::lround((minX + 4) / 10)));
        }
        return slots;
    }
};

// Checks every blend mode, with and without premultiplied alpha, for both the vertex colours and
// the source/destination blend factors.
TEST_F(SkeletonRendererTest, VertexColoursAndBlendPairs)
{
    // The region colour is (1, 0.5, 0, 0.5). Without premultiplying, that gives (255, 127, 0,
    // 127). Premultiplying scales rgb by alpha, so 255 * 0.5 gives 127 and 127 * 0.5 gives 63.
    // Normal and additive swap GL_SRC_ALPHA for GL_ONE once the colour already carries alpha;
    // multiply and screen use the same pair either way.
    const struct
    {
        const char* blend;
        bool premultiplied;
        std::array<int, 4> colour;
        BlendFunc pair;
    } cases[] = {
        {"normal", true, {127, 63, 0, 127}, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {"normal", false, {255, 127, 0, 127}, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"additive", true, {127, 63, 0, 127}, {GL_ONE, GL_ONE}},
        {"additive", false, {255, 127, 0, 127}, {GL_SRC_ALPHA, GL_ONE}},
        {"multiply", true, {127, 63, 0, 127}, {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}},
        {"multiply", false, {255, 127, 0, 127}, {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}},
        {"screen", true, {127, 63, 0, 127}, {GL_ONE, GL_ONE_MINUS_SRC_COLOR}},
        {"screen", false, {255, 127, 0, 127}, {GL_ONE, GL_ONE_MINUS_SRC_COLOR}},
    };
    for (const auto& c : cases)
    {
        // The extra argument is a JSON fragment that gives the slot the blend mode under test.
        SkeletonRenderer* node = boxes(1, "", std::string(",\"blend\":\"") + c.blend + "\"");
        ASSERT_NE(node, nullptr);
        // Tints the region attachment rather than the slot; the half alpha makes premultiplication
        // visible in the expected bytes.
        spColor_setFromFloats(&regionOf(node, 0)->color, 1, 0.5f, 0, 0.5f);
        node->setOpacityModifyRGB(c.premultiplied);
        drawNow(node);
        ASSERT_EQ(commands().size(), 1u) << c.blend;
        TrianglesCommand* command = commands()[0];
        ASSERT_EQ(command->getVertexCount(), 4);
        for (int i = 0; i < 4; ++i)
        {
            const Color4B& got = command->getVertices()[i].colors;
            EXPECT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}), c.colour) << c.blend << " " << c.premultiplied;
        }
        EXPECT_EQ(command->getBlendType().src, c.pair.src) << c.blend << " " << c.premultiplied;
        EXPECT_EQ(command->getBlendType().dst, c.pair.dst) << c.blend << " " << c.premultiplied;
        // Drops the collected commands so the next case sees only its own single command.
        renderer->clean();
    }
}

// A slot colour of (2, -1, 0.5, 1) must come out as (255, 0, 127, 255), so each channel is clamped
// to [0, 1] before scaling. Premultiplying is off here, and with alpha at 1 it would not change
// rgb anyway.
TEST_F(SkeletonRendererTest, ColoursOutsideTheUnitRangeAreClamped)
{
    SkeletonRenderer* node = boxes(1);
    ASSERT_NE(node, nullptr);
    spSlot* slot = node->getSkeleton()->slots[0];
    spColor_setFromFloats(&slot->color, 2, -1, 0.5f, 1);
    node->setOpacityModifyRGB(false);
    drawNow(node);
    ASSERT_EQ(commands().size(), 1u);
    const Color4B& got = commands()[0]->getVertices()[0].colors;
    EXPECT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}), (std::array<int, 4>{255, 0, 127, 255}));
}

// Slot 0 gets no dark colour and slot 1 gets red at half alpha. With premultiplying on, the dark
// red is scaled by the slot alpha (255 * 0.5 gives 127) and the dark alpha is 255. With it off,
// the dark rgb is left unscaled and the dark alpha is 0. The main alpha is 127 in both cases.
TEST_F(SkeletonRendererTest, DarkColoursOfTwoColourVertices)
{
    SkeletonRenderer* node = boxes(2);
    ASSERT_NE(node, nullptr);
    node->setTwoColorTint(true);
    ASSERT_TRUE(node->isTwoColorTint());
    spSlot* tinted = node->getSkeleton()->slots[1];
    // The dark colour is allocated here because a slot starts without one; slot 0 keeps none and
    // must still be drawn as black.
    tinted->darkColor = spColor_create();
    spColor_setFromFloats(tinted->darkColor, 1, 0, 0, 1);
    spColor_setFromFloats(&tinted->color, 1, 1, 1, 0.5f);

    const struct
    {
        bool premultiplied;
        std::array<int, 4> plainDark, tintedDark;
        int tintedAlpha;
    } cases[] = {
        {true, {0, 0, 0, 255}, {127, 0, 0, 255}, 127},
        {false, {0, 0, 0, 0}, {255, 0, 0, 0}, 127},
    };
    for (const auto& c : cases)
    {
        node->setOpacityModifyRGB(c.premultiplied);
        drawNow(node);
        // One two-colour command is expected per slot, in slot order: the plain slot first, then
        // the tinted one.
        const std::vector<TwoColorTrianglesCommand*> drawn = twoColorCommands();
        ASSERT_EQ(drawn.size(), 2u);
        const V3F_C4B_C4B_T2F& plainVertex = drawn[0]->getTriangles().verts[0];
        const V3F_C4B_C4B_T2F& tintedVertex = drawn[1]->getTriangles().verts[0];
        EXPECT_EQ((std::array<int, 4>{plainVertex.color2.r, plainVertex.color2.g, plainVertex.color2.b,
                                      plainVertex.color2.a}),
                  c.plainDark);
        EXPECT_EQ((std::array<int, 4>{tintedVertex.color2.r, tintedVertex.color2.g, tintedVertex.color2.b,
                                      tintedVertex.color2.a}),
                  c.tintedDark);
        EXPECT_EQ(tintedVertex.color.a, c.tintedAlpha);
        // The skeleton's last two-colour command closes the batch.
        EXPECT_FALSE(drawn[0]->isForceFlush());
        EXPECT_TRUE(drawn[1]->isForceFlush());
        renderer->clean();
    }
}

// The expectations: a range 3..7 draws both ends inclusive; an end of -1 draws through the last
// slot; a start of -1 with a real end draws nothing; -1, -1 draws everything; and a start of -5
// draws nothing.
TEST_F(SkeletonRendererTest, SlotRangesOpenAtTheStartAndCloseAfterTheEnd)
{
    SkeletonRenderer* node = boxes(9);
    ASSERT_NE(node, nullptr);
    const struct
    {
        int start, end;
        std::vector<int> drawn;
    } cases[] = {
        {3, 7, {3, 4, 5, 6, 7}},
        {3, -1, {3, 4, 5, 6, 7, 8}},
        {-1, 7, {}},
        {-1, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {-5, -1, {}},
    };
    for (const auto& c : cases)
    {
        node->setSlotsRange(c.start, c.end);
        drawNow(node);
        EXPECT_EQ(drawnSlots(), c.drawn) << c.start << ", " << c.end;
        renderer->clean();
    }
}

// Geometry: the polygon spans x 10..20. The s0 box spans -4..4 and comes before the clip; s1 spans
// 6..14, so only its part from 10 to 14 is inside; s2 and s3 both span 26..34.
TEST_F(SkeletonRendererTest, ClippingSlots)
{
    // s0, clip (ending at s2), s1, s2, s3; the polygon lies over the right half of s1 only.
    const std::string json =
        "{\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"s0\",\"bone\":\"root\",\"attachment\":\"box\"},"
        "{\"name\":\"clip\",\"bone\":\"root\",\"attachment\":\"clip\"},"
        "{\"name\":\"s1\",\"bone\":\"root\",\"attachment\":\"box\"},"
        "{\"name\":\"s2\",\"bone\":\"root\",\"attachment\":\"box\"},"
        "{\"name\":\"s3\",\"bone\":\"root\",\"attachment\":\"box\"}],"
        "\"skins\":{\"default\":{\"s0\":{\"box\":{\"width\":8,\"height\":8}},"
        "\"clip\":{\"clip\":{\"type\":\"clipping\",\"end\":\"s2\",\"vertexCount\":4,"
        "\"vertices\":[10,-10,20,-10,20,10,10,10]}},"
        "\"s1\":{\"box\":{\"x\":10,\"width\":8,\"height\":8}},\"s2\":{\"box\":{\"x\":30,\"width\":8,\"height\":8}},"
        "\"s3\":{\"box\":{\"x\":30,\"width\":8,\"height\":8}}}}}";
    // The atlas supplies the "box" region that every box attachment resolves to.
    SkeletonRenderer* node = SkeletonRenderer::createWithFile(writeJson("clip.json", json), bundle.file("box.atlas"));
    ASSERT_NE(node, nullptr);

    drawNow(node);
    std::vector<TrianglesCommand*> drawn = commands();
    // s2 lies outside the polygon: clipped away, it adds no command.
    ASSERT_EQ(drawn.size(), 3u);
    // s0 is drawn before the clip starts, so it keeps the shared quad indices.
    EXPECT_EQ(drawn[0]->getIndices(), quadTriangles);
    EXPECT_NE(drawn[1]->getIndices(), quadTriangles) << "clipped indices come from the pool";
    // Every vertex left after clipping must lie at or right of the polygon's left edge, allowing
    // float error.
    for (int i = 0; i < drawn[1]->getVertexCount(); ++i)
        EXPECT_GE(drawn[1]->getVertices()[i].vertices.x, 10.0f - 1e-4f);
    // The third command is s3, which comes after the clip's end slot and is unclipped.
    EXPECT_EQ(drawn[2]->getIndices(), quadTriangles) << "the clip ended at s2";
    renderer->clean();

    // A clipping slot of alpha 0 starts no clip.
    node->getSkeleton()->slots[1]->color.a = 0;
    drawNow(node);
    drawn = commands();
    ASSERT_EQ(drawn.size(), 4u);
    for (TrianglesCommand* command : drawn)
        EXPECT_EQ(command->getIndices(), quadTriangles);
}

// Loads the same binary path twice and follows the shared data's reference count, its cache entry
// and its atlas texture as the two renderers are released.
TEST_F(SkeletonRendererTest, BinaryDataIsSharedWhileRenderersUseIt)
{
    // The page image must be in the bundle so the atlas can create its texture.
    bundleFixture("hero.png");
    const std::string atlas = bundleFixture("hero.atlas");
    const std::string skel = bundleFixture("hero.skel");
    SkeletonRenderer* first = keep(SkeletonAnimation::createWithBinaryFile(skel, atlas));
    ASSERT_NE(first, nullptr);
    spSkeletonData* data = first->getSkeleton()->data;
    // The first atlas page's renderer object is its texture. The test holds its own reference so
    // it can still read the count after the data frees the atlas.
    auto* page = static_cast<Texture2D*>(data->atlas->pages->rendererObject);
    page->retain();
    // This count includes the test's own reference.
    const unsigned int pageReferences = page->getReferenceCount();

    // A second load of the path shares the data whatever its atlas and scale.
    SkeletonRenderer* second = keep(SkeletonRenderer::create());
    // This load succeeds even with an atlas that does not exist, because the cached data for the
    // path is reused and the atlas and scale arguments are not used.
    ASSERT_TRUE(second->initWithBinaryFile(skel, bundle.file("missing.atlas"), 2));
    EXPECT_EQ(second->getSkeleton()->data, data);
    EXPECT_EQ(data->refCount, 2);
    EXPECT_EQ(s_dataCache.count(skel), 1u);
    // The bone keeps the value from the first load, which shows the data was not parsed again at
    // the new scale.
    EXPECT_EQ(second->getSkeleton()->bones[1]->data->y, 96.0f) << "not read again at scale 2";

    first->release();
    EXPECT_EQ(s_dataCache.count(skel), 1u);
    EXPECT_EQ(data->refCount, 1);
    // Releasing the last user removes the cache entry and frees the atlas, which drops one
    // reference from the page.
    second->release();
    EXPECT_EQ(s_dataCache.count(skel), 0u);
    EXPECT_EQ(page->getReferenceCount(), pageReferences - 1) << "the atlas went with the data";
    page->release();

    // The next load reads the file again.
    bundle.write("hero.skel", "not a skeleton");
    EXPECT_EQ(SkeletonAnimation::createWithBinaryFile(skel, atlas), nullptr);
    EXPECT_EQ(s_dataCache.count(skel), 0u);
}

TEST_F(SkeletonRendererTest, FailedLoadsLogAndLeaveAnInertNode)
{
    // captureLog returns whatever was logged while the lambda ran.
    std::string log = captureLog([&] {
        EXPECT_EQ(SkeletonRenderer::createWithFile(writeJson("a.json", boxesJson(1)), bundle.file("none.atlas")),
                  nullptr);
    });
    EXPECT_NE(log.find("tessera: SkeletonRenderer: cannot load atlas " + bundle.file("none.atlas")), std::string::npos)
        << log;
    log = captureLog([&] {
        // The slot names the bone "x", which is not defined, so parsing fails with the runtime's
        // message.
        EXPECT_EQ(SkeletonRenderer::createWithFile(writeJson("b.json", "{\"bones\":[{\"name\":\"root\"}],"
                                                                       "\"slots\":[{\"name\":\"s\",\"bone\":\"x\"}]}"),
                                                   bundle.file("box.atlas")),
                  nullptr);
    });
    EXPECT_NE(log.find("tessera: SkeletonRenderer: cannot load " + bundle.file("b.json") + ": Slot bone not found: x"),
              std::string::npos)
        << log;
    // A one-byte binary file fails to load, and the failure must not leave a cache entry behind.
    bundle.write("bad.skel", "\x01");
    EXPECT_EQ(SkeletonAnimation::createWithBinaryFile(bundle.file("bad.skel"), bundle.file("box.atlas")), nullptr);
    EXPECT_EQ(s_dataCache.count(bundle.file("bad.skel")), 0u);

    // A node created without any data must accept every call below without drawing or crashing.
    SkeletonRenderer* empty = keep(SkeletonRenderer::create());
    empty->setPosition(3, 4);
    empty->update(0.1f);
    empty->visit(renderer, Mat4::IDENTITY, 0);
    drawNow(empty);
    EXPECT_TRUE(commands().empty());
    // With no attachments, the bounding box collapses onto the node's position.
    EXPECT_EQ(empty->getBoundingBox().origin, Vec2(3, 4));
    EXPECT_FALSE(empty->setSkin("any"));
    EXPECT_EQ(empty->findBone("root"), nullptr);
    empty->setToSetupPose();
    empty->release();
}

TEST_F(SkeletonRendererTest, BoundingBoxes)
{
    // Only a point attachment: nothing to measure.
    const std::string pointOnly = "{\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"p\",\"bone\":\"root\","
                                  "\"attachment\":\"p\"}],\"skins\":{\"default\":{\"p\":{\"p\":{\"type\":\"point\","
                                  "\"x\":50}}}}}";
    // A point attachment has no area, so the box has zero size at the node's position.
    SkeletonRenderer* point =
        SkeletonRenderer::createWithFile(writeJson("p.json", pointOnly), bundle.file("box.atlas"));
    ASSERT_NE(point, nullptr);
    point->setPosition(5, 7);
    const Rect none = point->getBoundingBox();
    EXPECT_EQ(none.origin, Vec2(5, 7));
    EXPECT_EQ(none.size.width, 0.0f);
    EXPECT_EQ(none.size.height, 0.0f);

    // A box from (6, 6) to (14, 14), under the node's scale (2, -1).
    const std::string box = "{\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"s\",\"bone\":\"root\","
                            "\"attachment\":\"box\"}],\"skins\":{\"default\":{\"s\":{\"box\":{\"x\":10,\"y\":10,"
                            "\"width\":8,\"height\":8}}}}}";
    // Traced: the box spans x 6..14. Scaled by 2 that is 12..28, and after adding the position 10
    // it is 22..38, so width 16. It spans y 6..14; scaled by -1 that is -14..-6, and after adding
    // 20 it is 6..14, so height 8.
    SkeletonRenderer* node = SkeletonRenderer::createWithFile(writeJson("box.json", box), bundle.file("box.atlas"));
    ASSERT_NE(node, nullptr);
    node->setPosition(10, 20);
    node->setScale(2, -1);
    const Rect rect = node->getBoundingBox();
    EXPECT_FLOAT_EQ(rect.origin.x, 22);
    EXPECT_FLOAT_EQ(rect.origin.y, 6);
    EXPECT_FLOAT_EQ(rect.size.width, 16);
    EXPECT_FLOAT_EQ(rect.size.height, 8);

    // Without the scratch buffer the box is still measured.
    SkeletonRenderer::destroyScratchBuffers();
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, 16);
}

// Each debug switch turns the director's threaded drawing off. Setting bones to false counts too,
// so the value passed does not matter.
TEST_F(SkeletonRendererTest, DebugSwitchesTurnThreadedDrawingOff)
{
    SkeletonRenderer* node = boxes(1);
    ASSERT_NE(node, nullptr);
    for (int which = 0; which < 3; ++which)
    {
        // Threaded drawing is switched back on before each switch so each one is tested on its
        // own.
        director->setSkeletonThreadDrawEnabled(true);
        EXPECT_TRUE(node->isThreadEnabled());
        if (which == 0)
            node->setDebugBonesEnabled(false);
        else if (which == 1)
            node->setDebugSlotsEnabled(false);
        else
            node->setDebugMeshesEnabled(true);
        EXPECT_FALSE(director->isSkeletonThreadDrawEnabled()) << which;
    }
    // A debug switch keeps the node's own drawing on the main thread.
    director->setSkeletonThreadDrawEnabled(true);
    // The meshes switch set in the last round keeps this node off the threads even though the
    // director allows threading again.
    EXPECT_FALSE(node->isThreadEnabled());
    node->setDebugMeshesEnabled(false);
    node->setDebugBonesEnabled(true);
    node->setDebugSlotsEnabled(true);
    drawNow(node);
    // With debug drawing on, exactly one box triangles command is still collected.
    EXPECT_EQ(commands().size(), 1u);
}

// Renders the hero skeleton through a real scene and camera and reads back one pixel of the body,
// at the setup pose and halfway into "walk".
TEST_F(SkeletonRendererTest, PixelsOfTheGeneratedSkeletonAtSetupAndMidAnimation)
{
    bundleFixture("hero.png");
    SkeletonAnimation* node =
        keep(SkeletonAnimation::createWithJsonFile(bundleFixture("hero.json"), bundleFixture("hero.atlas"), 1));
    ASSERT_NE(node, nullptr);
    // World units are window pixels.
    const Director::Projection projection = director->getProjection();
    director->setProjection(Director::Projection::_2D);
    // A running scene: its camera draws it.
    Scene* scene = Scene::create();
    // The new scene only becomes the running one after a drawScene call, which the assert then
    // checks.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    director->drawScene();
    ASSERT_EQ(director->getRunningScene(), scene);
    scene->addChild(node);
    // The body alone: region "body", an opaque colour on the generated page.
    node->setSlotsRange(1, 1);
    node->setScale(0.25f);
    const int bodySlot = 1;
    // This must match the colour the generated page holds inside the body region.
    const std::array<int, 3> texel{(60 + 53) % 256, (200 - 37) % 256, (90 + 71) % 256};

    // Averages the body's four world corners to find its centre and positions the node so that
    // centre, at scale 0.25, lands on pixel (32, 32). For a centre of (100, 200), the position is
    // (7, -18).
    const auto drawAndSample = [&] {
        spSlot* slot = node->getSkeleton()->slots[bodySlot];
        float corners[8];
        spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                corners, 0, 2);
        const float cx = (corners[0] + corners[2] + corners[4] + corners[6]) / 4;
        const float cy = (corners[1] + corners[3] + corners[5] + corners[7]) / 4;
        node->setPosition(32 - cx * 0.25f, 32 - cy * 0.25f);
        // Turns off tests that could mask the fragment, then clears to opaque black so the pixel
        // is only the blended body.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        scene->render(renderer, Mat4::IDENTITY, nullptr);
        // The body is a single slot, so exactly one command comes from the main pool.
        EXPECT_EQ(BatchThreadPool::getMainPool()->getUsedCommands(), 1u);
        std::array<unsigned char, 4> pixel{};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        const spColor& c = slot->color;
        for (int i = 0; i < 3; ++i)
        {
            // Against black, the pixel is the texel times the slot's channel times its alpha,
            // within 3 for rounding.
            const float tint = (i == 0 ? c.r : i == 1 ? c.g : c.b) * c.a;
            EXPECT_NEAR(pixel[i], texel[i] * tint, 3) << "channel " << i;
        }
        // Ends the frame so the pooled commands are released before the next draw.
        afterDraw();
    };
    drawAndSample();
    EXPECT_EQ(node->getSkeleton()->slots[bodySlot]->color.a, 1.0f);

    // Half a second into the looping walk, the colour timeline has lowered the body's alpha and
    // green. The second sample checks that the rendered pixel follows the new tint.
    ASSERT_NE(node->setAnimation(0, "walk", true), nullptr);
    node->update(0.5f);
    const spColor& mid = node->getSkeleton()->slots[bodySlot]->color;
    EXPECT_LT(mid.a, 0.9f) << "the colour timeline has reached the body";
    EXPECT_LT(mid.g, 0.9f);
    drawAndSample();
    // Restores the projection, detaches the node and drops the reference taken by keep.
    director->setProjection(projection);
    scene->removeAllChildren();
    node->release();
}

} // namespace
