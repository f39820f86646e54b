// Colour, gradient and radial-gradient layers: their corner colours, blend
// functions and what they draw.
#include <cmath>
#include <string>

#include "MenusTestSupport.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "scene/LayerColor.h"
#include "scene/LayerRadialGradient.h"

using namespace menus_test;

namespace {

// A colour layer before any init, to see the blend function construction gives.
class BareLayerColor : public LayerColor
{
public:
    // Defaulted so the object goes through the LayerColor constructor alone, with no init call, so
    // the blend function checked below is the one construction leaves.
    BareLayerColor() = default;
};

// Formats the four float components to four decimals for failure messages; 96 bytes is ample for
// four such numbers and the punctuation.
std::string describe(const Color4F& c)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f, %.4f)", c.r, c.g, c.b, c.a);
    return text;
}

std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

// Compares only channels 0 to 2, so alpha never affects the result, and the tolerance is
// inclusive: a difference of 2 passes and 3 fails. The int conversions make each difference signed
// before abs.
bool near(const Pixel& p, const Pixel& expected, int tolerance = 2)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(p[i]) - int(expected[i])) > tolerance)
            return false;
    }
    return true;
}

// Component-wise mix E + (S - E) t.
Color4F mix(const Color4F& s, const Color4F& e, float t)
{
    // At t = 1 this returns s and at t = 0 it returns e. For example, red over blue with t = 0.25
    // gives (0.25, 0, 0.75, 1).
    return Color4F(e.r + (s.r - e.r) * t, e.g + (s.g - e.g) * t, e.b + (s.b - e.b) * t, e.a + (s.a - e.a) * t);
}

using LayerColorTest = MenusTest;

} // namespace

TEST_F(LayerColorTest, AColourLayerTakesItsColourSizeAndBlendFunction)
{
    // Made with new and never autoreleased, so the test drops its own reference at 62 once the
    // constructor's blend function is read.
    auto* bare = new BareLayerColor();
    EXPECT_EQ(bare->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    bare->release();

    // Alpha 64 becomes the opacity, and each corner colour is the byte over 255, so 128 becomes
    // about 0.502 and 64 becomes about 0.251.
    LayerColor* layer = LayerColor::create(Color4B(255, 128, 0, 64), 100, 50);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getColor(), Color3B(255, 128, 0));
    EXPECT_EQ(layer->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(layer->getOpacity(), 64);
    EXPECT_EQ(layer->getDisplayedOpacity(), 64);
    EXPECT_TRUE(layer->getContentSize().equals(Size(100, 50)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    // Corner order is bottom-left, bottom-right, top-left, top-right, so index 3 is always the
    // (width, height) corner and index 0 the origin.
    const Vec2 corners[] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(layer->getSquareVertices()[i].equals(corners[i])) << i;
        EXPECT_EQ(layer->getSquareColors()[i], Color4F(1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f)) << i;
    }
    ASSERT_NE(layer->getGLProgram(), nullptr);
    // Compared by pointer, so the layer must hold the cached position-colour program itself, not a
    // separate copy.
    EXPECT_EQ(layer->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    layer->setTag(9);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = 9>");

    // Size changes reach the corners.
    layer->changeWidth(30);
    // Only the width changed, so the far corner pairs the new width 30 with the old height 50.
    EXPECT_TRUE(layer->getSquareVertices()[3].equals(Vec2(30, 50)));
    layer->changeHeight(20);
    EXPECT_TRUE(layer->getSquareVertices()[3].equals(Vec2(30, 20)));
    // Both sides change in one call, and the content size follows the corners.
    layer->changeWidthAndHeight(7, 8);
    EXPECT_TRUE(layer->getSquareVertices()[1].equals(Vec2(7, 0)));
    EXPECT_TRUE(layer->getSquareVertices()[2].equals(Vec2(0, 8)));
    EXPECT_TRUE(layer->getContentSize().equals(Size(7, 8)));

    // Colour and opacity, also cascaded from a parent, reach the corners.
    layer->setColor(Color3B(0, 255, 0));
    layer->setOpacity(255);
    // With colour (0, 255, 0) and opacity 255, every corner is (0, 1, 0, 1); index 2 stands for
    // the rest.
    EXPECT_EQ(layer->getSquareColors()[2], Color4F(0, 1, 0, 1));
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(layer);
    // Cascading makes the displayed opacity 255 × 51 / 255 = 51, and 51 / 255 gives the 0.2 corner
    // alpha, although the layer's own opacity is still 255.
    parent->setOpacity(51);
    EXPECT_EQ(layer->getSquareColors()[1], Color4F(0, 1, 0, 0.2f));

    // The plain forms: transparent black, or the colour, over the window.
    LayerColor* plain = LayerColor::create();
    ASSERT_NE(plain, nullptr);
    // The no-argument form covers the whole window with all-zero corners, which means transparent
    // black.
    EXPECT_TRUE(plain->getContentSize().equals(Size(kWidth, kHeight)));
    EXPECT_EQ(plain->getSquareColors()[0], Color4F(0, 0, 0, 0));
    // Given only a colour, the layer is sized to the window, so corner 3 sits at (kWidth,
    // kHeight).
    LayerColor* window = LayerColor::create(Color4B(0, 0, 255, 255));
    EXPECT_TRUE(window->getSquareVertices()[3].equals(Vec2(kWidth, kHeight)));
}

TEST_F(LayerColorTest, GradientCornersFollowTheVector)
{
    // This is √2. With c = 1.4142, (c + 1) / (2c) ≈ 0.8536 and (c − 1) / (2c) ≈ 0.1464, and each
    // pair of shares sums to 1.
    const float c = 1.4142135f;
    const Color4F red(1, 0, 0, 1);
    const Color4F blue(0, 0, 1, 1);
    struct Case
    {
        const char* name;
        Vec2 vector;
        bool compressed;
        // The start colour's share at each corner, in the same corner order as the vertices. It is
        // passed to mix as t, so 1 means pure red and 0 means pure blue.
        float t[4];
    };
    const Case cases[] = {
        // Down the layer: the top corners have the start colour's share.
        {"down", Vec2(0, -1), false, {(c - 1) / (2 * c), (c - 1) / (2 * c), (c + 1) / (2 * c), (c + 1) / (2 * c)}},
        // Compressed, a horizontal vector reaches both ends fully.
        {"right, compressed", Vec2(1, 0), true, {1, 0, 1, 0}},
        {"right, plain",
         Vec2(1, 0),
         false,
         {(c + 1) / (2 * c), (c - 1) / (2 * c), (c + 1) / (2 * c), (c - 1) / (2 * c)}},
        {"right, long vector", Vec2(25, 0), true, {1, 0, 1, 0}},
        {"diagonal", Vec2(1, 1), true, {1, 0.5f, 0.5f, 0}},
        {"steep diagonal, compressed", Vec2(1, 2), true, {1, 0.5f + 1 / 6.0f, 0.5f - 1 / 6.0f, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), k.vector);
        ASSERT_NE(layer, nullptr);
        // Compression is set after create and the colours are read right after, so the expected
        // values assume this setter recomputes the corners.
        layer->setCompressedInterpolation(k.compressed);
        for (int i = 0; i < 4; ++i)
        {
            // For example, t = 0.8536 expects r ≈ 0.8536 and b ≈ 0.1464, with green at 0 because
            // neither end has any.
            const Color4F expected = mix(red, blue, k.t[i]);
            const Color4F got = layer->getSquareColors()[i];
            EXPECT_NEAR(got.r, expected.r, 1e-5f) << i << " " << describe(got);
            EXPECT_NEAR(got.b, expected.b, 1e-5f) << i << " " << describe(got);
            // Both ends are opaque, so alpha must be exactly 1 at every corner whatever the share.
            EXPECT_EQ(got.a, 1.0f) << i;
        }
    }

    // Compressed diagonals give the corners exactly the two colours.
    for (const Vec2 vector : {Vec2(1, 1), Vec2(3, 1), Vec2(1, 2)})
    {
        // Built with the default compression, which the next test shows is on. EXPECT_EQ allows no
        // rounding, so the outer corners must be exactly red and blue.
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), vector);
        EXPECT_EQ(layer->getSquareColors()[0], red) << describe(layer->getSquareColors()[0]);
        EXPECT_EQ(layer->getSquareColors()[3], blue) << describe(layer->getSquareColors()[3]);
    }
}

TEST_F(LayerColorTest, GradientColoursOpacitiesAndSetters)
{
    // The start alpha goes to the start opacity; the node stays opaque.
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 128), Color4B(0, 255, 0, 64));
    ASSERT_NE(layer, nullptr);
    // The node's own opacity stays 255, while the two Color4B alphas go to the start and end
    // opacities.
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 128);
    EXPECT_EQ(layer->getEndOpacity(), 64);
    EXPECT_EQ(layer->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getEndColor(), Color3B(0, 255, 0));
    // These are the defaults when no vector is given: straight down, with compressed interpolation
    // on.
    EXPECT_TRUE(layer->getVector().equals(Vec2(0, -1)));
    EXPECT_TRUE(layer->isCompressedInterpolation());
    EXPECT_TRUE(layer->getContentSize().equals(Size(kWidth, kHeight)));
    layer->setTag(4);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = 4>");

    // Along (0, -1), compressed: top corners start, bottom corners end.
    EXPECT_EQ(layer->getSquareColors()[2], Color4F(1, 0, 0, 128 / 255.0f));
    // Corner 0 is bottom-left, so along (0, −1) it takes the end colour, green, with the end alpha
    // 64 / 255.
    EXPECT_EQ(layer->getSquareColors()[0], Color4F(0, 1, 0, 64 / 255.0f));

    // The node's opacity scales both ends.
    layer->setOpacity(51);
    // Opacity 51 is a factor of 0.2, so the top alpha becomes 128 / 255 × 0.2 ≈ 0.1004 and the
    // bottom alpha 64 / 255 × 0.2 ≈ 0.0502.
    EXPECT_NEAR(layer->getSquareColors()[2].a, 128 / 255.0f * 0.2f, 1e-6f);
    EXPECT_NEAR(layer->getSquareColors()[0].a, 64 / 255.0f * 0.2f, 1e-6f);
    // Restored so the exact checks that follow see unscaled alphas.
    layer->setOpacity(255);

    // Each setter redoes the colours.
    layer->setStartColor(Color3B(0, 0, 255));
    EXPECT_EQ(layer->getSquareColors()[2], Color4F(0, 0, 1, 128 / 255.0f));
    layer->setEndColor(Color3B(255, 255, 255));
    EXPECT_EQ(layer->getSquareColors()[0], Color4F(1, 1, 1, 64 / 255.0f));
    layer->setStartOpacity(255);
    EXPECT_EQ(layer->getSquareColors()[2].a, 1.0f);
    layer->setEndOpacity(0);
    EXPECT_EQ(layer->getSquareColors()[0].a, 0.0f);
    // Flipping to (0, 1) makes the bottom corners take the start side, so corner 0 becomes the
    // start blue at start opacity 255.
    layer->setVector(Vec2(0, 1));
    EXPECT_EQ(layer->getSquareColors()[0], Color4F(0, 0, 1, 1));
    layer->setCompressedInterpolation(false);
    EXPECT_FALSE(layer->isCompressedInterpolation());

    // No direction: the plain colour-layer colours stay.
    layer->setVector(Vec2(0, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layer->getSquareColors()[i], Color4F(0, 0, 1, 1)) << i;

    // The plain forms: opaque black to opaque black, downwards.
    LayerGradient* plain = LayerGradient::create();
    ASSERT_NE(plain, nullptr);
    // The no-argument form has a start opacity of 255, so the default gradient is opaque black at
    // every corner.
    EXPECT_EQ(plain->getStartOpacity(), 255);
    EXPECT_EQ(plain->getEndColor(), Color3B(0, 0, 0));
    EXPECT_EQ(plain->getSquareColors()[1], Color4F(0, 0, 0, 1));
    EXPECT_TRUE(plain->getVector().equals(Vec2(0, -1)));
}

TEST_F(LayerColorTest, ColourLayersDrawTheirRectangleWithTheirBlendFunction)
{
    clearTarget();
    Renderer* renderer = director->getRenderer();
    // Stats are cleared so the counts below describe only the next frame.
    renderer->clearDrawStats();

    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 40, 20);
    layer->setPosition(10, 10);
    // ignoreAnchorPoint is on, so position (10, 10) is the bottom-left corner and the layer covers
    // x 10 to 50 and y 10 to 30.
    frame(layer);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // One batch of four vertices: the rectangle is drawn as a single quad.
    EXPECT_EQ(renderer->getDrawnVertices(), 4u);
    // Straight alpha: half the red over black.
    EXPECT_TRUE(near(pixel(20, 15), {128, 0, 0, 255})) << describe(pixel(20, 15));
    // (5, 5) lies below and left of the layer, and x = 52 lies just past its right edge at 50, so
    // both keep the cleared black.
    EXPECT_TRUE(near(pixel(5, 5), {0, 0, 0, 255})) << describe(pixel(5, 5));
    EXPECT_TRUE(near(pixel(52, 15), {0, 0, 0, 255})) << describe(pixel(52, 15));

    // Premultiplied blending adds the colour whole.
    clearTarget();
    // Premultiplied blending takes the source colour at full weight: 255 × 1 + 0 over black stays
    // 255, not the 128 seen above.
    layer->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    frame(layer);
    EXPECT_TRUE(near(pixel(20, 15), {255, 0, 0, 255})) << describe(pixel(20, 15));

    // A gradient across the layer, left to right.
    clearTarget();
    LayerGradient* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(1, 0));
    // Widened to 200 so the left-to-right ramp spans many pixels. Each end pixel then holds about
    // 1 / 255 of the other colour, within tolerance 4.
    gradient->setContentSize(Size(200, 20));
    frame(gradient);
    EXPECT_TRUE(near(pixel(0, 10), {255, 0, 0, 255}, 4)) << describe(pixel(0, 10));
    EXPECT_TRUE(near(pixel(199, 10), {0, 0, 255, 255}, 4)) << describe(pixel(199, 10));
    // At the middle, each of red and blue holds about half of 255. Tolerance 4 absorbs where the
    // pixel centre falls and any rounding.
    EXPECT_TRUE(near(pixel(100, 10), {127, 0, 127, 255}, 4)) << describe(pixel(100, 10));
}

TEST_F(LayerColorTest, ARadialGradientDrawsAroundItsCentre)
{
    LayerRadialGradient* plain = LayerRadialGradient::create();
    ASSERT_NE(plain, nullptr);
    // The no-argument form has a transparent black start and radius 0, so it draws nothing
    // visible.
    EXPECT_EQ(plain->getStartColor(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(plain->getRadius(), 0.0f);
    EXPECT_TRUE(plain->getContentSize().equals(Size(kWidth, kHeight)));
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // Red to green, radius 50 around (100, 100), with expand 0.5.
    LayerRadialGradient* layer =
        LayerRadialGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), 50, Vec2(100, 100), 0.5f);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getStartColor3B(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getEndColor3B(), Color3B(0, 255, 0));
    // The end opacity is stored as the end colour's alpha. It is put back to 255 so the drawing
    // below is fully opaque.
    layer->setEndOpacity(128);
    EXPECT_EQ(layer->getEndColor().a, 128);
    layer->setEndOpacity(255);

    clearTarget();
    frame(layer);
    // Inside the expanded part: the start colour; past the radius: nothing.
    EXPECT_TRUE(near(pixel(100, 100), {255, 0, 0, 255})) << describe(pixel(100, 100));
    // Expand 0.5 keeps the start colour solid out to 25 px of the 50 px radius, and (110, 100) is
    // only 10 px out. The blend then runs from 25 to 50 px, so the check at (137, 100) sits at (37
    // − 25) / 25 = 0.48 of the way, about half red and half green.
    EXPECT_TRUE(near(pixel(110, 100), {255, 0, 0, 255})) << describe(pixel(110, 100));
    // (200, 100) is 100 px from the centre, twice the radius, so the cleared black shows.
    EXPECT_TRUE(near(pixel(200, 100), {0, 0, 0, 255})) << describe(pixel(200, 100));
    // Three quarters of the radius: half-way from start to end.
    EXPECT_TRUE(near(pixel(137, 100), {128, 127, 0, 255}, 8)) << describe(pixel(137, 100));

    layer->setStartColor(Color3B(0, 0, 255));
    layer->setCenter(Vec2(300, 200));
    layer->setRadius(10);
    // The new radius is 10 with expand 0.9, so solid blue reaches about 9 px around (300, 200).
    // The old centre (100, 100) is far outside and stays black.
    layer->setExpand(0.9f);
    clearTarget();
    frame(layer);
    EXPECT_TRUE(near(pixel(300, 200), {0, 0, 255, 255})) << describe(pixel(300, 200));
    EXPECT_TRUE(near(pixel(100, 100), {0, 0, 0, 255})) << describe(pixel(100, 100));
}
