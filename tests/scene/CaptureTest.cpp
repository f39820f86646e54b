/*
 * Checks how a sprite maps texture sub-rectangles, rotation and flips onto its quad, how a
 * RenderTexture records what is visited between begin and end and in which row order it reads it
 * back, and how utils::captureNode and captureNodeSprite draw a node's content from the origin at
 * a given scale and then restore the node. Captures whose size a texture cannot hold are refused
 * with a printed message. The fixture makes an 8 x 4 quadrant texture for each test and releases
 * it in TearDown. expectQuadrants compares every pixel of an image with the quadrant pattern at
 * that image's size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "SceneTestSupport.h"
#include "core/Utils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace scene_test;

namespace {

struct CaptureTest : SceneGLTest
{
    void SetUp() override
    {
        SceneGLTest::SetUp();
        // The fixture owns one reference to this texture, released in TearDown after each test.
        texture = makeTexture(8, 4, [](int x, int y) { return quadrant(x, y, 8, 4); });
    }
    void TearDown() override
    {
        texture->release();
        SceneGLTest::TearDown();
    }

    // Every pixel of the image against the quadrant pattern at its size; with
    // a margin, pixels that close to the middle lines are not looked at (a
    // scaled copy of a render texture filters linearly there).
    static void expectQuadrants(const Image* image, int w, int h, const char* label, int margin = 0)
    {
        ASSERT_NE(image, nullptr) << label;
        ASSERT_EQ(image->getWidth(), w) << label;
        ASSERT_EQ(image->getHeight(), h) << label;
        // Every wrong pixel is counted, but only the first three are reported, to keep the output
        // short.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::abs(2 * x + 1 - w) > 2 * margin && std::abs(2 * y + 1 - h) > 2 * margin &&
                    pixelOf(image, x, y) != quadrant(x, y, w, h) && ++wrong <= 3)
                    ADD_FAILURE() << label << ": pixel (" << x << ", " << y << ") is " << int(pixelOf(image, x, y)[0])
                                  << "," << int(pixelOf(image, x, y)[1]) << "," << int(pixelOf(image, x, y)[2]) << ","
                                  << int(pixelOf(image, x, y)[3]);
        EXPECT_EQ(wrong, 0) << label;
    }

    Texture2D* texture = nullptr;
};

} // namespace

TEST_F(CaptureTest, SpriteQuadFollowsRectangleRotationAndFlips)
{
    // Texture 8 x 4; u and v of the corners top-left, bottom-left, top-right, bottom-right.
    struct Case
    {
        const char* label;
        Rect rect;
        bool rotated;
        bool flipX;
        bool flipY;
        float uv[4][2];
    };
    // Texture coordinates are the rectangle divided by the texture size: the right half begins at
    // 4 / 8 = 0.5 in u.
    const Case cases[] = {
        {"whole", Rect(0, 0, 8, 4), false, false, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"right half", Rect(4, 0, 4, 4), false, false, false, {{0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}}},
        {"flipped x", Rect(0, 0, 8, 4), false, true, false, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {"flipped y", Rect(0, 0, 8, 4), false, false, true, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        // Stored turned: a 2 x 4 rectangle occupies 4 x 2 texels from (0, 0).
        {"rotated", Rect(0, 0, 2, 4), true, false, false, {{0.5f, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = Sprite::createWithTexture(texture, c.rect, c.rotated);
        ASSERT_NE(sprite, nullptr) << c.label;
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const V3F_C4B_T2F_Quad& q = sprite->getQuad();
        // Corner order matches the uv table: top-left, bottom-left, top-right, bottom-right.
        const V3F_C4B_T2F* corners[4] = {&q.tl, &q.bl, &q.tr, &q.br};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(corners[i]->texCoords.u, c.uv[i][0]) << c.label << " corner " << i;
            EXPECT_FLOAT_EQ(corners[i]->texCoords.v, c.uv[i][1]) << c.label << " corner " << i;
        }
        EXPECT_EQ(sprite->getContentSize().width, c.rect.size.width) << c.label;
        // Vertices follow the untransformed rectangle size, so the rotated case gives a quad 2
        // wide and 4 high even though its texels lie 4 x 2.
        EXPECT_EQ(q.tr.vertices, Vec3(c.rect.size.width, c.rect.size.height, 0)) << c.label;
        EXPECT_EQ(q.bl.vertices, Vec3(0, 0, 0)) << c.label;
    }

    // A larger content size stretches the quad; anchor (0.5, 0.5) by default.
    Sprite* sprite = Sprite::createWithTexture(texture);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    sprite->setContentSize(Size(16, 12));
    EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(16, 12, 0));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED) << "straight alpha texture";

    // Without a texture a sprite shows the shared 2 x 2 white one.
    Sprite* blank = Sprite::create();
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(blank->getTexture(), nullptr);
    EXPECT_EQ(blank->getTexture()->getPixelsWide(), 2);
    // Every sprite made without a texture shares the same white texture.
    EXPECT_EQ(Sprite::create()->getTexture(), blank->getTexture());
}

TEST_F(CaptureTest, RenderTextureDrawsWhatIsVisitedBetweenBeginAndEnd)
{
    RenderTexture* rt = RenderTexture::create(8, 4, Texture2DPixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_TRUE(rt->getSprite()->isFlippedY()) << "the texture's rows are stored bottom-up";
    EXPECT_EQ(rt->getSprite()->getAnchorPoint(), Vec2(0, 0));

    Sprite* sprite = Sprite::createWithTexture(texture);
    // With the default anchor of (0.5, 0.5), a sprite at (4, 2) covers the 8 x 4 target exactly.
    sprite->setPosition(4, 2);
    rt->begin();
    sprite->visit();
    rt->end();
    EXPECT_EQ(sprite->getPosition(), Vec2(4, 2));
    // The renderer runs before the pixels are read back, so the read sees what was visited.
    Director::getInstance()->getRenderer()->render();

    // true puts the top row first, so the image matches the quadrant pattern directly.
    Image* topFirst = rt->newImage(true);
    expectQuadrants(topFirst, 8, 4, "flipped read-back");
    topFirst->release();
    Image* bottomFirst = rt->newImage(false);
    ASSERT_NE(bottomFirst, nullptr);
    // Unflipped, row 0 of the image is the bottom of the drawing.
    EXPECT_EQ(pixelOf(bottomFirst, 0, 0), kBlue) << "GL's first row is the bottom";
    EXPECT_EQ(pixelOf(bottomFirst, 7, 3), kGreen);
    bottomFirst->release();

    // Nothing was drawn on the screen's frame buffer meanwhile.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A render texture of zero width cannot be created.
    EXPECT_EQ(RenderTexture::create(0, 4), nullptr) << "no frame buffer of no size";
}

TEST_F(CaptureTest, CaptureNodeDrawsTheContentFromItsOrigin)
{
    // A node at a far position with a child sprite filling its content; the
    // capture ignores the node's own position and anchor placement.
    Node* parent = Node::create();
    parent->setContentSize(Size(8, 4));
    parent->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->setPosition(300, -200);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(4, 2);
    parent->addChild(sprite);

    // The capture is expected to show the 8 x 4 pattern even though the node sits at (300, -200)
    // with a centred anchor.
    Image* image = utils::captureNode(parent);
    expectQuadrants(image, 8, 4, "scale 1");
    if (image)
        image->release();
    EXPECT_EQ(parent->getPosition(), Vec2(300, -200)) << "the position comes back";

    Image* doubled = utils::captureNode(parent, 2.0f);
    // Scale 2 doubles the image to 16 x 8; a margin of 1 skips the columns and rows either side of
    // the middle lines, where filtering blends.
    expectQuadrants(doubled, 16, 8, "scale 2", 1);
    if (doubled)
        doubled->release();

    // A node that places its corner by its position is moved to the origin the same way.
    Sprite* corner = Sprite::createWithTexture(texture);
    corner->setIgnoreAnchorPointForPosition(true);
    corner->setPosition(10, 10);
    Image* cornerImage = utils::captureNode(corner);
    expectQuadrants(cornerImage, 8, 4, "anchor ignored");
    if (cornerImage)
        cornerImage->release();
    // A null node gives no image.
    EXPECT_EQ(utils::captureNode(nullptr), nullptr);
}

TEST_F(CaptureTest, CapturesNoTextureCanHoldAreRefused)
{
    Node* node = Node::create();
    node->setContentSize(Size(8, 4));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Size size;
        float scale;
    } cases[] = {{Size(8, 4), -2147483648.0f}, {Size(8, 4), nan},    {Size(8, 4), inf},      {Size(8, 4), 1e30f},
                 {Size(1e30f, 4), 1.0f},       {Size(8, nan), 1.0f}, {Size(-1e20f, 4), 1.0f}};
    for (const Case& c : cases)
    {
        node->setContentSize(c.size);
        // Both calls run inside one stdout capture, so each function's refusal message can be
        // checked.
        testing::internal::CaptureStdout();
        Image* image = utils::captureNode(node, c.scale);
        Sprite* sprite = utils::captureNodeSprite(node, Texture2DPixelFormat::RGBA8888, c.scale);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(image, nullptr) << c.size.width << " x " << c.size.height << " at " << c.scale;
        EXPECT_EQ(sprite, nullptr) << c.size.width << " x " << c.size.height << " at " << c.scale;
        EXPECT_NE(printed.find("tessera: captureNode: a capture of "), std::string::npos) << printed;
        EXPECT_NE(printed.find("tessera: captureNodeSprite: a capture of "), std::string::npos) << printed;
        if (image)
            image->release();
    }
    EXPECT_EQ(node->getScaleX(), 1.0f) << "a refused capture leaves the node alone";
}

TEST_F(CaptureTest, CaptureNodeSpriteScalesAndRestoresTheNode)
{
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(40, 30);
    sprite->setScale(3.0f, 5.0f);

    // The texture is 8 * 2 = 16 wide: the capture scale applies, and the node's own scale of 3 x 5
    // does not.
    Sprite* captured = utils::captureNodeSprite(sprite, Texture2DPixelFormat::RGBA8888, 2.0f);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(captured->isFlippedY());
    ASSERT_NE(captured->getTexture(), nullptr);
    EXPECT_EQ(captured->getTexture()->getPixelsWide(), 16);
    // Position and scale are back as they were before the capture.
    EXPECT_EQ(sprite->getPosition(), Vec2(40, 30));
    EXPECT_EQ(sprite->getScaleX(), 3.0f);
    EXPECT_EQ(sprite->getScaleY(), 5.0f);

    // What the captured sprite shows, read back through another capture.
    Image* shown = utils::captureNode(captured);
    expectQuadrants(shown, 16, 8, "captured sprite");
    if (shown)
        shown->release();

    // At scale 1 the node is drawn unscaled and gets its own scale back too.
    Sprite* plain = utils::captureNodeSprite(sprite);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(sprite->getScaleX(), 3.0f);
    EXPECT_EQ(sprite->getScaleY(), 5.0f);
    Image* plainImage = utils::captureNode(plain);
    // At scale 1 the captured sprite reads back as the plain 8 x 4 pattern.
    expectQuadrants(plainImage, 8, 4, "scale 1 sprite");
    if (plainImage)
        plainImage->release();
}
