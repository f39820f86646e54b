/*
 * Draws clipping scenes into a small off-screen target through the DrawingTest fixture and checks
 * single rows of the result, where redRow(y) and band(x0, x1) describe which columns are red. The
 * helpers build stencils and contents from solid DrawNodes and from a texture that is half
 * transparent. Staged calls a node's enter and exit methods the way a running scene would, which
 * the clipping nodes need before they draw. The tests cover inversion, missing stencils or
 * children, nesting up to the stencil bit depth, alpha thresholds with their program swap, scissor
 * rectangles under scaled parents, and list items whose stencils are regrouped into one layer.
 * TearDown checks that every stencil layer was closed again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/StencilStateManager.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/ClippingRectangleNode.h"
#include "scene/DrawNode.h"
#include "scene/ProtectedNode.h"
#include "scene/QWHierarchyDraw.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace drawing_test;

namespace {

// A filled rectangle [x0, x1) x [y0, y1) in its parent's space.
DrawNode* solid(float x0, float y0, float x1, float y1, const Color4F& color)
{
    // The rectangle's corners are given in the node's own space, and the node stays at the origin,
    // so these are also the coordinates in its parent.
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), color);
    return node;
}

// The 64 x 48 rectangle covers the whole render target, so whatever clipping leaves red is due to
// the stencil alone.
DrawNode* redScreen() { return solid(0, 0, 64, 48, Color4F(1, 0, 0, 1)); }

// A stencil band over the full height.
DrawNode* stencilBand(float x0, float x1) { return solid(x0, 0, x1, 48, Color4F(0, 1, 0, 1)); }

// A clipping node of that stencil with a full red screen as its content.
ClippingNode* clipped(Node* stencil)
{
    // The clipping node takes the stencil; the red screen is added as its content.
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->addChild(redScreen());
    return clip;
}

// An 8 x 8 texture, transparent over its left half, elsewhere white with the given alpha.
Texture2D* halfTransparent(uint8_t alpha)
{
    std::vector<unsigned char> bytes;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The left four columns have alpha 0. The colour bytes repeat the alpha value, so the
            // opaque half is premultiplied white: 255 gives full white, and 128 gives
            // half-transparent white.
            const uint8_t a = x < 4 ? 0 : alpha;
            bytes.insert(bytes.end(), {a, a, a, a});
        }
    auto* texture = new Texture2D();
    // 8 x 8 pixels times 4 bytes gives the 256 bytes the RGBA8888 format needs.
    EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), Texture2DPixelFormat::RGBA8888,
                                      8, 8, Size(8, 8)));
    // Nearest filtering keeps the boundary between the transparent and opaque halves sharp when
    // the texture is stretched.
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

// A sprite of the texture stretched over [x0, x1) x [0, 48).
Sprite* spriteOver(Texture2D* texture, float x0, float x1)
{
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(x0, 0);
    // Stretches the 8-texel texture to the span: for [0, 32) the scale is 4 across and 6 down, so
    // the transparent half covers [0, 16).
    sprite->setScale((x1 - x0) / 8, 48.0f / 8);
    return sprite;
}

// A node staged for the test, as if in a running scene.
struct Staged
{
    // Retains the node and calls enter and then enter-finished, the order a running scene uses;
    // the destructor undoes them in reverse and releases the node.
    explicit Staged(Node* n) : node(n)
    {
        node->retain();
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
    ~Staged()
    {
        node->onExitTransitionDidStart();
        node->onExit();
        node->release();
    }
    Node* node;
};

class ClippingTest : public DrawingTest
{
protected:
    void TearDown() override
    {
        // A layer index left above -1, or the stencil test still enabled, means some clipping node
        // did not close the layer it opened.
        EXPECT_EQ(StencilStateManager::s_layer, -1) << "every layer was closed";
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << "the stencil test is off again";
        DrawingTest::TearDown();
    }
};

} // namespace

TEST_F(ClippingTest, ContentShowsOnlyWhereTheStencilDrewOrInvertedOnlyWhereItDidNot)
{
    // The stencil band covers [0, 32); the threshold defaults to 1 and inversion to off.
    ClippingNode* clip = clipped(stencilBand(0, 32));
    EXPECT_EQ(clip->getAlphaThreshold(), 1.0f);
    EXPECT_FALSE(clip->isInverted());
    Staged staged(clip);
    frame(clip);
    EXPECT_EQ(redRow(24), band(0, 32));
    // The stencil is drawn only into the stencil buffer, so inside the band the pixel is pure red
    // and not mixed with green.
    EXPECT_EQ(pixel(10, 24), (Pixel{255, 0, 0, 255})) << "the stencil itself reaches no colour";
    EXPECT_EQ(pixel(40, 24), (Pixel{0, 0, 0, 255}));

    // Inverted, the content shows only where the stencil did not draw: [32, 64).
    clip->setInverted(true);
    EXPECT_TRUE(clip->isInverted());
    clearTarget();
    frame(clip);
    EXPECT_EQ(redRow(24), band(32, 64));
    EXPECT_EQ(pixel(10, 24), (Pixel{0, 0, 0, 255}));
}

TEST_F(ClippingTest, WithoutChildrenNothingIsDrawnNotEvenTheStencil)
{
    ClippingNode* clip = ClippingNode::create(stencilBand(0, 64));
    Staged staged(clip);
    frame(clip);
    // With no children the node draws nothing at all, not even its stencil or the clear.
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u);
    EXPECT_EQ(pixel(10, 10), (Pixel{0, 0, 0, 255}));
}

TEST_F(ClippingTest, WithoutAStencilTheContentIsDrawnUnclipped)
{
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(redScreen());
    EXPECT_EQ(clip->getStencil(), nullptr);
    // Entering without a stencil logs a warning, and the content is then drawn unclipped.
    std::string log = captureLog([&] { clip->onEnter(); });
    EXPECT_NE(log.find("ClippingNode warning: _stencil is nil."), std::string::npos) << log;
    frame(clip);
    EXPECT_EQ(redRow(24), band(0, 64));
    // A single batch: the content, with no stencil clear or stencil drawn.
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u) << "the content only: no stencil clear";
    clip->onExit();
}

TEST_F(ClippingTest, NestedNodesClipToTheIntersectionOneBitEach)
{
    // The outer node clips to [0, 40) and the inner one to [20, 64). Each level uses its own
    // stencil bit, so the red inner content shows only in the overlap [20, 40).
    ClippingNode* outer = ClippingNode::create(stencilBand(0, 40));
    outer->addChild(solid(0, 0, 64, 24, Color4F(0, 0, 1, 1)));
    ClippingNode* inner = clipped(stencilBand(20, 64));
    outer->addChild(inner);
    Staged staged(outer);
    frame(outer);
    EXPECT_EQ(redRow(30), band(20, 40)) << "inside both stencils";
    // The blue content covers only the lower half, so rows below 24 show it clipped by the outer
    // stencil alone.
    EXPECT_EQ(pixel(10, 10), (Pixel{0, 0, 255, 255})) << "the outer content, clipped by the outer stencil";
    EXPECT_EQ(pixel(50, 10), (Pixel{0, 0, 0, 255}));
    // Two clears, two stencils, the blue and the red content.
    EXPECT_EQ(renderer()->getDrawnBatches(), 6u);
}

TEST_F(ClippingTest, NestingDeeperThanTheStencilBitsStopsClippingThereAndLogsOnce)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The expected results assume eight stencil bits, one for each of eight levels.
    if (bits != 8)
        GTEST_SKIP() << "the target has " << bits << " stencil bits";
    // Level i's stencil covers [i, 64): eight levels leave [7, 64); the ninth
    // would leave [8, 64) but has no bit.
    Node* root = Node::create();
    Node* parent = root;
    ClippingNode* innermost = nullptr;
    // Nine levels are nested, each inside the previous one; the ninth has no bit left, so it does
    // not clip.
    for (int level = 0; level < 9; ++level)
    {
        ClippingNode* clip = ClippingNode::create(stencilBand(static_cast<float>(level), 64));
        parent->addChild(clip);
        parent = innermost = clip;
    }
    innermost->addChild(redScreen());
    Staged staged(root);
    // Two frames are drawn to show the warning about running out of stencil bits is logged only
    // once.
    const std::string log = captureLog([&] {
        frame(root);
        frame(root);
    });
    EXPECT_EQ(redRow(24), band(7, 64));
    EXPECT_EQ(countOf(log, "stencil bits"), 1) << log;

    // Eight levels clip with every bit, the eighth included.
    auto* eighth = static_cast<ClippingNode*>(innermost->getParent());
    ASSERT_NE(eighth, nullptr);
    eighth->removeAllChildren();
    eighth->addChild(redScreen());
    clearTarget();
    frame(root);
    EXPECT_EQ(redRow(24), band(7, 64));
}

TEST_F(ClippingTest, AlphaThresholdClipsToTheOpaquePartWithTheAlphaTestProgram)
{
    // The sprite covers [0, 32) with its left half transparent.
    Sprite* sprite = spriteOver(halfTransparent(255), 0, 32);
    GLProgram* own = sprite->getGLProgram();
    ASSERT_NE(own, nullptr);
    ClippingNode* clip = clipped(sprite);
    Staged staged(clip);

    frame(clip);
    // At a threshold of 1 the alpha test is off, so transparent stencil fragments still write the
    // stencil.
    EXPECT_EQ(redRow(24), band(0, 32)) << "at 1 every fragment of the stencil counts";

    clip->setAlphaThreshold(0.05f);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.05f);
    clearTarget();
    frame(clip);
    // At 0.05 the transparent half [0, 16) is discarded, so red shows only on [16, 32).
    EXPECT_EQ(redRow(24), band(16, 32)) << "the transparent half is discarded";
    GLProgram* alphaTest =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    EXPECT_EQ(sprite->getGLProgram(), alphaTest);
    GLfloat value = 0;
    // The threshold is passed to the alpha-test program through its CC_alpha_value uniform.
    glGetUniformfv(alphaTest->getProgram(), alphaTest->getUniformLocation("CC_alpha_value"), &value);
    EXPECT_FLOAT_EQ(value, 0.05f);

    clip->setAlphaThreshold(1.0f);
    // Setting the threshold back to 1 gives the sprite back the program it had before the swap.
    EXPECT_EQ(sprite->getGLProgram(), own) << "back at 1 the sprite has its own program";
    clearTarget();
    frame(clip);
    EXPECT_EQ(redRow(24), band(0, 32));
}

TEST_F(ClippingTest, AlphaThresholdReachesEveryNodeOfTheStencilAndGivesEachItsOwnProgramBack)
{
    Texture2D* texture = halfTransparent(255);
    Node* stencil = Node::create();
    // The left sprite spans [0, 16) at scale 2, so its opaque half is [8, 16); the right one spans
    // [32, 48), so its opaque half is [40, 48).
    Sprite* left = spriteOver(texture, 0, 16);
    Sprite* right = spriteOver(texture, 32, 48);
    stencil->addChild(left);
    stencil->addChild(right);
    GLProgram* own = left->getGLProgram();
    ClippingNode* clip = clipped(stencil);
    Staged staged(clip);
    clip->setAlphaThreshold(0.5f);
    frame(clip);
    std::string expected = band(8, 16);
    // Marks columns 40 to 47 as red in the row band(8, 16) built, giving the right sprite's opaque
    // half.
    expected.replace(40, 8, 8, '#');
    EXPECT_EQ(redRow(24), expected) << "the opaque halves of both sprites";

    clip->setAlphaThreshold(1.0f);
    // The plain container node had no program before the threshold was set and has none
    // afterwards.
    EXPECT_EQ(stencil->getGLProgram(), nullptr) << "a plain node keeps having none";
    EXPECT_EQ(left->getGLProgram(), own);
    EXPECT_EQ(right->getGLProgram(), own);
}

TEST_F(ClippingTest, TwoThresholdsInOneFrameEachClipByTheirOwn)
{
    // Stencils of alpha 0.5: they count at threshold 0.05 and not at 0.9.
    Texture2D* texture = halfTransparent(128);
    Node* root = Node::create();
    ClippingNode* low = ClippingNode::create(spriteOver(texture, 0, 32));
    low->addChild(solid(0, 0, 32, 48, Color4F(1, 0, 0, 1)));
    low->setAlphaThreshold(0.05f);
    ClippingNode* high = ClippingNode::create(spriteOver(texture, 32, 64));
    high->addChild(solid(32, 0, 64, 48, Color4F(1, 0, 0, 1)));
    high->setAlphaThreshold(0.9f);
    root->addChild(low);
    root->addChild(high);
    Staged staged(root);
    frame(root);
    // Both thresholds are used in the same frame, and each node clips by its own value: the low
    // one shows [16, 32) and the high one shows nothing on [32, 64).
    EXPECT_EQ(redRow(24), band(16, 32)) << "the low threshold shows its opaque half, the high one nothing";
}

TEST_F(ClippingTest, ClippingRectangleFollowsTheScaleOfItsAncestors)
{
    Node* parent = Node::create();
    parent->setScale(2);
    // The region is 8 x 8 at (4, 4) in the node's space. The parent's scale of 2 puts it at [8,
    // 24) on both axes in the target.
    ClippingRectangleNode* rect = ClippingRectangleNode::create(Rect(4, 4, 8, 8));
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(rect->isClippingEnabled());
    EXPECT_TRUE(rect->getClippingRegion().size.equals(Size(8, 8)));
    rect->addChild(redScreen());
    parent->addChild(rect);
    Staged staged(parent);

    frame(parent);
    EXPECT_EQ(redRow(12), band(8, 24)) << "twice the region's size at its origin's world position";
    // Rows 7 and 24 lie just outside the box, and row 23 is its last row inside.
    EXPECT_EQ(redRow(7), band(0, 0));
    EXPECT_EQ(redRow(23), band(8, 24));
    EXPECT_EQ(redRow(24), band(0, 0));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "off again after the subtree";

    // A mirrored parent: the box extends the other way instead of being refused.
    parent->setScaleX(-2);
    parent->setPositionX(64);
    clearTarget();
    frame(parent);
    EXPECT_EQ(redRow(12), band(40, 56));

    rect->setClippingEnabled(false);
    clearTarget();
    renderer()->clearDrawStats();
    frame(parent);
    // With clipping disabled the scissor commands still run but clip nothing, so the whole row is
    // red.
    EXPECT_EQ(redRow(30), band(0, 64)) << "disabled: its commands run and do nothing";
}

TEST_F(ClippingTest, ListItemsClippedAlikeShareOneStencilLayer)
{
    // Three items, each clipping a red block of 16 pixels to its middle 8.
    ProtectedNode* root = ProtectedNode::create();
    std::vector<Node*> items;
    for (int i = 0; i < 3; ++i)
    {
        Node* item = Node::create();
        const float x = 16.0f * i;
        // Item i clips a block over [16i, 16i + 16) to its middle 8 columns, [16i + 4, 16i + 12).
        ClippingNode* clip = ClippingNode::create(stencilBand(x + 4, x + 12));
        clip->addChild(solid(x, 0, x + 16, 48, Color4F(1, 0, 0, 1)));
        item->addChild(clip);
        root->addChild(item);
        items.push_back(item);
    }
    Staged staged(root);
    // Each 16-column segment shows red on columns 4 to 11; the last 16 columns of the row stay
    // black.
    const std::string expected =
        band(4, 12).substr(0, 16) + band(4, 12).substr(0, 16) + band(4, 12).substr(0, 16) + band(0, 0).substr(0, 16);

    frame(root);
    EXPECT_EQ(redRow(24), expected);
    // Drawn one by one, each item takes a clear, a stencil and its content: 3 times 3 gives 9
    // batches.
    EXPECT_EQ(renderer()->getDrawnBatches(), 9u) << "alone: a clear, a stencil and a content each";

    clearTarget();
    renderer()->clearDrawStats();
    std::vector<bool> ends;
    // Regroups the three items so that they share one stencil layer. The callback is called once
    // and receives false.
    HierarchyDrawManager::getInstance()->runHierarchyWith(renderer(), 1, root, items,
                                                          [&](bool raw) { ends.push_back(raw); });
    frame(root);
    EXPECT_EQ(ends, std::vector<bool>{false}) << "regrouped";
    EXPECT_EQ(redRow(24), expected);
    // Sharing the layer needs one clear plus three stencils and three contents: 7 batches, with
    // the same pixels as before.
    EXPECT_EQ(renderer()->getDrawnBatches(), 7u) << "one clear for the three items";
}
