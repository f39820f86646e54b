// Sprites by pixel read-back in every render mode (quad, batch-node quad,
// polygon, nine-slice), with flips, rotated frames, the placeholder image and
// the white texture; nine-slice geometry; culling; missing frames.

#include <cmath>

#include "SpriteTestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/DrawNode.h"
#include "scene/ProtectedNode.h"
#include "scene/QWHierarchyDraw.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"

using namespace tessera;
using namespace sprite_test;

namespace {

// Fixture for the read-back cases: it holds one 8 x 4 picture of four coloured quadrants and the
// same picture stored turned, so plain and rotated frames can be checked against the same expected
// colours.
struct SpriteRenderTest : SpriteGLTest
{
    void SetUp() override
    {
        // The base fixture's set-up runs first; the two textures below are made with its
        // makeTexture and released in TearDown before the base tears down.
        SpriteGLTest::SetUp();
        // 8 x 4: red top left, green top right, blue bottom left, white bottom right.
        texture = makeTexture(8, 4, [](int x, int y) { return quadrant(x, y, 8, 4); });
        // The same picture stored turned 90 degrees clockwise (4 x 8).
        turned = makeTexture(4, 8, [](int x, int y) { return quadrant(y, 3 - x, 8, 4); });
    }
    void TearDown() override
    {
        // Both textures are released before the base TearDown runs, the reverse of the order SetUp
        // made them in.
        texture->release();
        turned->release();
        SpriteGLTest::TearDown();
    }

    // The sprite four times enlarged in the middle of the view (x 16..48, y 16..32).
    static void place(Sprite* sprite)
    {
        // The 8 x 4 content times 4 gives 32 x 16 points, which is the 16..48 by 16..32 span
        // around (32, 24) named above.
        sprite->setScale(4);
        sprite->setPosition(32, 24);
    }

    // The colours seen at the middle of the four quadrants: top left, top right, bottom left, bottom right.
    std::array<Pixel, 4> quadrants() const
    {
        // Each point is the centre of one 16 x 8 quadrant: x 24 and 40 are the middles of 16..32
        // and 32..48, and y 28 and 20 the middles of 24..32 and 16..24, the higher y being the
        // top.
        return {readPixel(24, 28), readPixel(40, 28), readPixel(24, 20), readPixel(40, 20)};
    }

    Texture2D* texture = nullptr;
    Texture2D* turned = nullptr;
};

// Expected colours in the order quadrants() returns them; mirroring in x swaps the left and right
// entries of each row, and mirroring in y swaps the top pair with the bottom pair.
const std::array<Pixel, 4> kUpright = {kRed, kGreen, kBlue, kWhite};
const std::array<Pixel, 4> kMirroredX = {kGreen, kRed, kWhite, kBlue};
const std::array<Pixel, 4> kMirroredY = {kBlue, kWhite, kRed, kGreen};

} // namespace

TEST_F(SpriteRenderTest, QuadsPlainRotatedAndBatchedWithFlips)
{
    // rotated picks the turned texture and passes the rotated flag; batched puts the sprite under
    // a SpriteBatchNode of the same texture instead of straight under the scene.
    struct Case
    {
        const char* label;
        bool rotated;
        bool batched;
        bool flipX;
        bool flipY;
        std::array<Pixel, 4> expected;
    } cases[] = {
        {"quad", false, false, false, false, kUpright},
        {"quad flipped x", false, false, true, false, kMirroredX},
        {"quad flipped y", false, false, false, true, kMirroredY},
        {"rotated frame", true, false, false, false, kUpright},
        {"rotated frame flipped x", true, false, true, false, kMirroredX},
        {"rotated frame flipped y", true, false, false, true, kMirroredY},
        {"batch-node quad", false, true, false, false, kUpright},
        {"batch-node quad flipped x", false, true, true, false, kMirroredX},
        {"batch-node rotated frame flipped y", true, true, false, true, kMirroredY},
    };
    for (const Case& c : cases)
    {
        // A fresh scene per case, so no sprite from an earlier case adds to the batch count
        // checked below.
        StagedScene staged;
        Texture2D* source = c.rotated ? turned : texture;
        // The rect is 8 x 4 for both sources. With the rotated flag it is read from the 4 x 8
        // turned texture, and the expected colours still come out upright.
        Sprite* sprite = Sprite::createWithTexture(source, Rect(0, 0, 8, 4), c.rotated);
        ASSERT_NE(sprite, nullptr) << c.label;
        place(sprite);
        if (c.batched)
        {
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(source);
            batch->addChild(sprite);
            staged.scene->addChild(batch);
            // Being a child of the batch node is what switches the sprite to the batch-node quad
            // mode.
            EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD_BATCHNODE) << c.label;
        }
        else
        {
            staged.scene->addChild(sprite);
        }
        // Flipped after the first frame: a batched quad must pick the change up.
        render(staged.scene);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        render(staged.scene);
        EXPECT_EQ(quadrants(), c.expected) << c.label;
        // Every case is a single sprite, so one batch is expected whether it is drawn alone or
        // through the batch node.
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u) << c.label;
        // x 8 lies left of the sprite's 16..48 span, so the cleared background must show there.
        EXPECT_EQ(readPixel(8, 24), kBlack) << c.label << ": nothing outside the sprite";
    }
}

TEST_F(SpriteRenderTest, FlipsSwapTheTextureCoordinatesOfTheRightAxis)
{
    Sprite* plain = Sprite::createWithTexture(texture, Rect(0, 0, 8, 4));
    const Tex2F before = plain->getQuad().bl.texCoords;
    plain->setFlippedX(true);
    // An unflipped plain frame starts the bottom-left corner at u 0; flipping x moves it to 1.
    EXPECT_EQ(before.u, 0.0f);
    EXPECT_EQ(plain->getQuad().bl.texCoords.u, 1.0f);
    EXPECT_EQ(plain->getQuad().bl.texCoords.v, before.v) << "flipping x keeps v on a plain frame";

    // In the turned texture, picture x runs along the stored y axis, because texel (x, y) holds
    // picture texel (y, 3 - x). A horizontal flip therefore has to exchange v between the left and
    // right corners and leave u alone.
    Sprite* rotated = Sprite::createWithTexture(turned, Rect(0, 0, 8, 4), true);
    const V3F_C4B_T2F_Quad q = rotated->getQuad();
    rotated->setFlippedX(true);
    EXPECT_EQ(rotated->getQuad().bl.texCoords.u, q.bl.texCoords.u) << "a rotated frame keeps u";
    EXPECT_EQ(rotated->getQuad().bl.texCoords.v, q.br.texCoords.v) << "and swaps v instead";
}

TEST_F(SpriteRenderTest, PolygonDrawsOnlyItsTriangles)
{
    StagedScene staged;
    Sprite* sprite = Sprite::createWithTexture(texture);
    // The lower-left half of the picture: (0, 0), (8, 0), (0, 4).
    auto* verts = new V3F_C4B_T2F[3];
    // Texture v runs opposite to the vertex y: the bottom vertices take v 1 and the top one v 0,
    // so the triangle shows the picture's lower-left part.
    verts[0] = {Vec3(0, 0, 0), Color4B::WHITE, Tex2F(0, 1)};
    verts[1] = {Vec3(8, 0, 0), Color4B::WHITE, Tex2F(1, 1)};
    verts[2] = {Vec3(0, 4, 0), Color4B::WHITE, Tex2F(0, 0)};
    auto* indices = new unsigned short[3]{0, 1, 2};
    PolygonInfo info;
    info.setOwnedTriangles(verts, 3, indices, 3);
    sprite->setPolygonInfo(info);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    place(sprite);
    staged.scene->addChild(sprite);
    render(staged.scene);
    // Worked example: screen (20, 18) maps to content ((20 - 16) / 4, (18 - 16) / 4) = (1, 0.5).
    // That is inside the triangle, since 1 / 8 + 0.5 / 4 <= 1, and it lies in the blue bottom-left
    // quadrant. (44, 30) maps to (7, 3.5), outside it.
    EXPECT_EQ(readPixel(20, 18), kBlue);
    EXPECT_EQ(readPixel(44, 30), kBlack) << "outside the triangle";

    // Flipping a polygon mirrors its vertices in the content.
    sprite->setFlippedX(true);
    render(staged.scene);
    // After the flip the triangle's right angle sits at the right edge: (44, 18) maps to content x
    // 7, mirrored to 1, so it turns blue, and (20, 18) is left uncovered.
    EXPECT_EQ(readPixel(20, 18), kBlack);
    EXPECT_EQ(readPixel(44, 18), kBlue);
}

TEST_F(SpriteRenderTest, NineSliceStretchesTheMiddleAndKeepsTheBorders)
{
    // 6 x 6: a red border of 2 texels around a green middle.
    Texture2D* framed =
        makeTexture(6, 6, [](int x, int y) { return (x >= 2 && x < 4 && y >= 2 && y < 4) ? kGreen : kRed; });
    StagedScene staged;
    Sprite* sprite = Sprite::createWithTexture(framed);
    sprite->setCenterRect(Rect(2, 2, 2, 2));
    // Setting a centre rect switches the sprite to nine-slice mode, and the rect reads back
    // unchanged in texels.
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    const Rect centre = sprite->getCenterRect();
    EXPECT_NEAR(centre.origin.x, 2, 1e-5);
    EXPECT_NEAR(centre.origin.y, 2, 1e-5);
    EXPECT_NEAR(centre.size.width, 2, 1e-5);
    EXPECT_NEAR(centre.size.height, 2, 1e-5);
    sprite->setContentSize(Size(24, 24));
    sprite->setPosition(32, 24); // x 20..44, y 12..36
    staged.scene->addChild(sprite);
    render(staged.scene);
    EXPECT_EQ(readPixel(32, 24), kGreen);
    // The sprite spans x 20..44. The left border covers 20..22 at its texture width of 2, so x 21
    // is red and x 23 is already in the stretched green middle.
    EXPECT_EQ(readPixel(23, 24), kGreen) << "the middle starts two points in";
    EXPECT_EQ(readPixel(21, 24), kRed) << "the left border keeps its width";
    EXPECT_EQ(readPixel(32, 13), kRed);
    EXPECT_EQ(readPixel(43, 35), kRed);
    // A 4 x 4 grid of vertices makes 3 x 3 cells, each drawn as two triangles: 16 vertices and 18
    // triangles.
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 16u);
    EXPECT_EQ(sprite->getPolygonInfo().getTrianglesCount(), 18u);

    // A centre covering the whole texture leaves no border to keep, so the sprite falls back to a
    // plain four-vertex quad.
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 4u);
    framed->release();
}

TEST_F(SpriteRenderTest, NineSliceGeometryIncludingContentNarrowerThanItsBorders)
{
    Texture2D* plain = makeTexture(6, 6, [](int, int) { return kWhite; });
    Sprite* sprite = Sprite::createWithTexture(plain);
    sprite->setCenterRect(Rect(2, 2, 2, 2));
    // The x of the bottom row of the 4 x 4 grid, to a thousandth.
    auto columnsX = [&] {
        const V3F_C4B_T2F* v = sprite->getPolygonInfo().triangles.verts;
        std::array<float, 4> xs{};
        for (int i = 0; i < 4; ++i)
            xs[static_cast<size_t>(i)] = std::round(v[i].vertices.x * 1000) / 1000;
        return xs;
    };
    sprite->setContentSize(Size(10, 6));
    EXPECT_EQ(columnsX(), (std::array<float, 4>{0, 2, 8, 10})) << "borders of 2, middle of 6";
    // A content width of 3 is less than the two borders' 2 + 2, so each border is shrunk to half
    // of 3 and the middle column collapses to zero width at 1.5.
    sprite->setContentSize(Size(3, 6));
    EXPECT_EQ(columnsX(), (std::array<float, 4>{0, 1.5f, 1.5f, 3})) << "each border half the width, no middle";
    sprite->setFlippedX(true);
    sprite->setContentSize(Size(10, 6));
    EXPECT_EQ(columnsX(), (std::array<float, 4>{0, 2, 8, 10})) << "mirrored placement covers the same columns";
    // After the flip the same column positions are used, but the leftmost vertex samples the
    // texture's right edge, u 1.
    EXPECT_FLOAT_EQ(sprite->getPolygonInfo().triangles.verts[0].texCoords.u, 1.0f) << "with the right texels first";

    std::string printed = captureLog([&] {
        // A sprite given another sprite's nine-slice polygon is no longer in QUAD or SLICE9 mode,
        // so both calls below are expected to log a warning rather than take effect.
        Sprite* polygon = Sprite::createWithTexture(plain);
        polygon->setPolygonInfo(sprite->getPolygonInfo());
        polygon->setCenterRect(Rect(1, 1, 1, 1));
        polygon->setContentSize(Size(3, 3));
    });
    EXPECT_NE(printed.find("setCenterRect : Warning: Sprite::setCenterRect() only works with QUAD and SLICE9 render "
                           "modes"),
              std::string::npos);
    EXPECT_NE(printed.find("setContentSize : Sprite::setContentSize() doesn't stretch the sprite when using "
                           "QUAD_BATCHNODE or POLYGON render modes"),
              std::string::npos)
        << printed;
    plain->release();
}

TEST_F(SpriteRenderTest, MissingImageShowsThePlaceholderAndNoTextureShowsTintedWhite)
{
    bundle.write("res/img/folder", "");
    // The placeholder image is written first; the test then expects a missing file to show this 4
    // x 4 blue picture as the texture cache's 404 texture.
    writePng("res/img/placeholder.png", 4, 4, [](int, int) { return kBlue; });
    std::string printed = captureLog([&] { EXPECT_EQ(Sprite::create(""), nullptr); });
    EXPECT_NE(printed.find("Call Sprite::initWithFile with blank resource filename."), std::string::npos);

    StagedScene staged;
    Sprite* missing = nullptr;
    captureLog([&] { missing = Sprite::create("missing.png"); });
    // A missing file still yields a sprite, with the placeholder's size and the requested name
    // kept.
    ASSERT_NE(missing, nullptr) << "not a failure";
    EXPECT_EQ(missing->getTexture(), director->getTextureCache()->get404Texture());
    EXPECT_EQ(missing->getContentSize(), Size(4, 4));
    EXPECT_EQ(missing->getResourceName(), "missing.png");
    missing->setPosition(10, 10);
    staged.scene->addChild(missing);

    // A sprite with no texture and an 8 x 8 rect is drawn as white, and the tint makes it read
    // back pure red.
    Sprite* blank = Sprite::create();
    blank->setTextureRect(Rect(0, 0, 8, 8));
    blank->setColor(Color3B(255, 0, 0));
    blank->setPosition(40, 30);
    staged.scene->addChild(blank);
    render(staged.scene);
    EXPECT_EQ(readPixel(10, 10), kBlue);
    EXPECT_EQ(readPixel(40, 30), kRed);
}

TEST_F(SpriteRenderTest, OffScreenSpritesAreCulledAndKeepTheirResultUntilMoved)
{
    // Only the running scene's default camera culls.
    Scene* scene = Scene::create();
    // Whether a scene is already running decides between replacing it and starting it. One
    // drawScene then makes this scene the running one, and the ASSERT checks that.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    director->drawScene();
    ASSERT_EQ(director->getRunningScene(), scene);
    // Exposes the scene under the same member name as StagedScene, so the calls below read alike.
    struct
    {
        Scene* scene;
    } staged{scene};
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(-500, -500);
    staged.scene->addChild(sprite);
    render(staged.scene);
    EXPECT_FALSE(sprite->isInsideBounds());
    // At (-500, -500) the sprite is culled and nothing is drawn; the second render checks that the
    // culled result still holds while the sprite has not moved.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0u);
    render(staged.scene);
    EXPECT_FALSE(sprite->isInsideBounds());
    sprite->setPosition(32, 24);
    render(staged.scene);
    EXPECT_TRUE(sprite->isInsideBounds());
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
    // Partly inside counts as inside.
    sprite->setPosition(-3, 24);
    render(staged.scene);
    EXPECT_TRUE(sprite->isInsideBounds());
}

TEST_F(SpriteRenderTest, MissingFramesAndAnimationsKeepTheCurrentFrame)
{
    // A 4 x 2 frame from the top-left region, registered in the frame cache under "first" so it
    // can be looked up by name.
    SpriteFrame* first = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 2));
    SpriteFrameCache::getInstance()->addSpriteFrame(first, "first");
    Sprite* sprite = Sprite::createWithSpriteFrameName("first");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(first));

    const std::string printed = captureLog([&] {
        sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
        sprite->setSpriteFrame("unknown");
        sprite->setDisplayFrameWithAnimationName("no such animation", 0);
        EXPECT_EQ(Sprite::createWithSpriteFrameName("unknown"), nullptr);
        EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    });
    // None of the failed calls above replaced the frame or its texture rect; each was only logged.
    EXPECT_EQ(sprite->getSpriteFrame(), first);
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 4, 2));
    EXPECT_NE(printed.find("tessera: SpriteFrameCache: Frame 'unknown' isn't found"), std::string::npos);
    EXPECT_NE(printed.find("tessera: Sprite: animation 'no such animation' not found"), std::string::npos) << printed;

    // A frame with an anchor point moves the sprite's; a later one without keeps it.
    SpriteFrame* anchored = SpriteFrame::createWithTexture(texture, Rect(4, 0, 4, 2));
    anchored->setAnchorPoint(Vec2(0, 1));
    sprite->setSpriteFrame(anchored);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    sprite->setSpriteFrame(first);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    // The description begins with the tag, which is -1 here because no tag was set.
    EXPECT_EQ(sprite->getDescription().find("<Sprite | Tag = -1, TextureID = "), 0u);
}

TEST_F(SpriteRenderTest, DebugOutlineOnlyInsideAHierarchyPass)
{
    // The switch is on from the start, yet a sprite rendered outside any hierarchy pass gets no
    // outline child.
    director->setHierarchyDebugDraw(true);
    StagedScene staged;
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(32, 24);
    staged.scene->addChild(sprite);
    render(staged.scene);
    EXPECT_EQ(sprite->getChildrenCount(), 0) << "no pass, no outline";

    ProtectedNode* root = ProtectedNode::create();
    Node* item = Node::create();
    Sprite* listed = Sprite::createWithTexture(texture);
    item->addChild(listed);
    root->addChild(item);
    root->addChild(Node::create());
    staged.scene->addChild(root);
    // Only item is in the pass's list, so only the sprite under it gets an outline child. The
    // sibling Node added to root and the scene-level sprite stay without one.
    HierarchyDrawManager::getInstance()->runHierarchyWith(director->getRenderer(), 1, root, {item}, [](bool) {});
    render(staged.scene);
    ASSERT_EQ(listed->getChildrenCount(), 1) << "one outline child inside the pass";
    EXPECT_NE(dynamic_cast<DrawNode*>(listed->getChildren().at(0)), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 0) << "a sprite outside the list has none";

    // With the switch off, the next render removes the outline child it added earlier.
    director->setHierarchyDebugDraw(false);
    render(staged.scene);
    EXPECT_EQ(listed->getChildrenCount(), 0) << "removed once the switch is off";
}
