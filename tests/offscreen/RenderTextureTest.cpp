/*
 * Tests RenderTexture against the GL context that the OffscreenTest fixture supplies. Each test
 * creates render textures, fills them through begin/end, clears, auto draw or drawOnce, then reads
 * the result back with newImage, from the screen or from saved files, and compares it with
 * expected colours. Drawing and saving wait in the renderer's queue, so a test calls render()
 * before it reads anything. GLStep puts raw GL calls into that queue, which lets depth and stencil
 * tests run inside a render texture's pass. Tests also check that GL clear values, the bound frame
 * buffer and the Director's matrix stacks are put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "OffscreenTestSupport.h"
#include "core/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "scene/DrawPrimitives.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace offscreen_test;

namespace {

// Fixture holding a 16 x 8 texture whose four quadrants have distinct colours. Every test can draw
// this known pattern and check each pixel's position.
struct RenderTextureTest : OffscreenTest
{
    // The base SetUp runs before the texture is made, and TearDown releases the texture before the
    // base TearDown, so the texture exists only inside the base fixture's span.
    void SetUp() override
    {
        OffscreenTest::SetUp();
        // quadrant takes the image size as well as the coordinates, so expectQuadrants can check
        // copies of this pattern drawn at other sizes.
        texture = makeTexture(16, 8, [](int x, int y) { return quadrant(x, y, 16, 8); });
    }
    void TearDown() override
    {
        texture->release();
        OffscreenTest::TearDown();
    }

    // Every pixel of the image against the quadrant pattern at its size.
    static void expectQuadrants(Image* image, int w, int h, const std::string& label)
    {
        // An ASSERT inside a void helper returns from the helper only, so a null or wrongly sized
        // image ends this check and the test goes on.
        ASSERT_NE(image, nullptr) << label;
        ASSERT_EQ(image->getWidth(), w) << label;
        ASSERT_EQ(image->getHeight(), h) << label;
        // Every mismatch is counted, but the short-circuit `&&` lets ADD_FAILURE report only the
        // first three, which keeps the log short. The EXPECT_EQ below still fails with the full
        // count.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixelOf(image, x, y) != quadrant(x, y, w, h) && ++wrong <= 3)
                    ADD_FAILURE() << label << ": pixel (" << x << ", " << y << ") is " << describe(pixelOf(image, x, y))
                                  << ", expected " << describe(quadrant(x, y, w, h));
        EXPECT_EQ(wrong, 0) << label;
        // The helper releases the image itself, so callers can pass rt->newImage() straight in.
        image->release();
    }

    // Every pixel of the image is `colour`.
    static void expectFilled(Image* image, const Pixel& colour, const std::string& label)
    {
        ASSERT_NE(image, nullptr) << label;
        ASSERT_GT(image->getWidth(), 0) << label;
        int wrong = 0;
        // No size is given here, so the loops run over the image's own width and height.
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                if (pixelOf(image, x, y) != colour && ++wrong <= 3)
                    ADD_FAILURE() << label << ": pixel (" << x << ", " << y << ") is " << describe(pixelOf(image, x, y))
                                  << ", expected " << describe(colour);
        EXPECT_EQ(wrong, 0) << label;
        image->release();
    }

    // Reads at most count bytes from the start of the file and shrinks the string to what was
    // actually read. A missing or short file gives fewer bytes, so the caller's size check fails
    // instead of comparing zeros.
    static std::string fileBytes(const std::string& path, size_t count)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(count, '\0');
        in.read(&bytes[0], static_cast<std::streamsize>(count));
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }

    Texture2D* texture = nullptr;
};

// Queues GL calls at render time (inside a render texture's queue when added between begin and end).
struct GLStep
{
    // The call does not run here. It runs only when the renderer reaches the command, so any GL
    // state it sets applies inside whatever pass is current at that moment.
    explicit GLStep(std::function<void()> call)
    {
        command.init(0);
        command.func = std::move(call);
    }
    // Queues a pointer to the member command, so the GLStep must outlive the render that runs it.
    // Each test therefore keeps its GLStep on the stack until after render().
    void add() { Director::getInstance()->getRenderer()->addCommand(&command); }
    CustomCommand command;
};

std::pair<int, int> pixelsOf(const Size& size) { return {static_cast<int>(size.width), static_cast<int>(size.height)}; }

// Compares all 16 entries exactly. Tests use it to tell whether a pushed marker matrix is still on
// top, so no tolerance is needed.
bool sameMatrix(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

// A red rectangle over the whole of a 16 x 8 texture, drawn with the Director's matrices.
void drawRedRect() { DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(16, 8), Color4F(1, 0, 0, 1)); }

} // namespace

TEST_F(RenderTextureTest, CreationMakesATextureShownByAFlippedSprite)
{
    // Asks for a combined depth-stencil buffer, the same request the depth and stencil tests below
    // depend on.
    RenderTexture* rt = RenderTexture::create(20, 10, Texture2DPixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    Sprite* sprite = rt->getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), rt) << "the sprite is a child";
    EXPECT_EQ(pixelsOf(sprite->getTexture()->getContentSizeInPixels()), std::make_pair(20, 10));
    EXPECT_TRUE(sprite->isFlippedY()) << "GL stores the rows bottom-up";
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    // These are the defaults: no auto draw, scale 1 and no clear flags. The later tests set each
    // of them before relying on it.
    EXPECT_FALSE(rt->isAutoDraw());
    EXPECT_EQ(rt->getAutoScale(), 1.0f);
    EXPECT_EQ(rt->getClearFlags(), 0u);

    // A new texture starts transparent.
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 20);
    EXPECT_EQ(image->getHeight(), 10);
    // Expects every channel at zero, the cleared state of a new texture.
    EXPECT_EQ(pixelOf(image, 5, 5), (Pixel{0, 0, 0, 0}));
    image->release();

    // Sizes are points: the texture has the content scale factor's pixels.
    Director::getInstance()->setContentScaleFactor(2.0f);
    // Sizes are in points. At content scale factor 2, 8 x 4 points becomes 16 x 8 pixels. The
    // factor must still be 2 when create runs, and it is reset at once so later tests see 1.
    RenderTexture* hd = RenderTexture::create(8, 4);
    Director::getInstance()->setContentScaleFactor(1.0f);
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(pixelsOf(hd->getSprite()->getTexture()->getContentSizeInPixels()), std::make_pair(16, 8));
    // Checks that creation left no pending GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTextureTest, UnusableSizesAndTargetsAreRefused)
{
    struct Case
    {
        const char* label;
        int w;
        int h;
        Texture2DPixelFormat format;
        GLuint depthStencil;
        const char* log;
    };
    // Each case pairs an unusable request with the log text that create must print. The 1 << 20
    // width (1048576) must appear in full in the message.
    const Case cases[] = {
        {"zero width", 0, 8, Texture2DPixelFormat::RGBA8888, 0,
         "RenderTexture::initWithWidthAndHeight : size 0 x 8 is not usable"},
        {"zero height", 8, 0, Texture2DPixelFormat::RGBA8888, 0,
         "RenderTexture::initWithWidthAndHeight : size 8 x 0 is not usable"},
        {"negative", -4, 8, Texture2DPixelFormat::RGBA8888, 0,
         "RenderTexture::initWithWidthAndHeight : size -4 x 8 is not usable"},
        {"beyond the GL limit", 1 << 20, 8, Texture2DPixelFormat::RGBA8888, 0,
         "RenderTexture::initWithWidthAndHeight : size 1048576 x 8 is not usable"},
        {"not colour-renderable", 8, 8, Texture2DPixelFormat::A8, 0,
         "RenderTexture::initWithWidthAndHeight : the frame buffer is not complete"},
        {"unknown depth format", 8, 8, Texture2DPixelFormat::RGBA8888, 0x1234,
         "RenderTexture::initWithWidthAndHeight : the frame buffer is not complete"},
    };
    // The frame buffer bound before the loop must be bound again after each failed create.
    GLint boundBefore = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundBefore);
    for (const Case& c : cases)
    {
        // A non-null placeholder, so the EXPECT below proves that create returned null rather than
        // the variable never being assigned.
        RenderTexture* rt = reinterpret_cast<RenderTexture*>(1);
        const std::string log = captureLog([&] { rt = RenderTexture::create(c.w, c.h, c.format, c.depthStencil); });
        EXPECT_EQ(rt, nullptr) << c.label;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.label << ": " << log;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.label;
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, boundBefore) << c.label << ": the previous frame buffer is bound again";
    }
}

TEST_F(RenderTextureTest, BeginEndDrawsIntoTheTextureAndReadsBackBothWays)
{
    RenderTexture* rt = RenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Positioned at the target's centre, (8, 4), so the 16 x 8 sprite covers the 16 x 8 render
    // texture exactly, as the per-pixel quadrant check requires.
    sprite->setPosition(8, 4);

    rt->begin();
    sprite->visit();
    rt->end();
    // Pixels are read only after render(), which processes what begin, visit and end put in the
    // queue. Afterwards the screen pixel must still be black, showing the sprite went only to the
    // texture.
    renderer()->render();

    expectQuadrants(rt->newImage(true), 16, 8, "rows top first");
    // Without flipping, row 0 is GL's bottom row. So the blue bottom-left quadrant shows up at (0,
    // 0), and red, top left in the flipped image, shows up at (0, 7).
    Image* bottomFirst = rt->newImage(false);
    ASSERT_NE(bottomFirst, nullptr);
    EXPECT_EQ(pixelOf(bottomFirst, 0, 0), kBlue) << "GL's first row is the bottom";
    EXPECT_EQ(pixelOf(bottomFirst, 15, 0), kWhite);
    EXPECT_EQ(pixelOf(bottomFirst, 0, 7), kRed);
    EXPECT_EQ(pixelOf(bottomFirst, 15, 7), kGreen);
    bottomFirst->release();

    // The screen got nothing.
    EXPECT_EQ(pixel(4, 4), kBlack);
}

TEST_F(RenderTextureTest, BeginWithClearUsesItsValuesAndRestoresGL)
{
    enum class Test
    {
        NONE,
        DEPTH,
        STENCIL
    };
    struct Case
    {
        const char* label;
        // The count picks the beginWithClear overload below: 4 passes colour only, 5 adds depth,
        // and 6 adds stencil.
        int values; // how many of r, g, b, a, depth, stencil are given
        float depth;
        int stencil;
        Test test;
        bool rectShows;
    };
    // The rect is drawn at depth 0.5 with GL_LESS. It is hidden by a cleared depth of 0.25 (0.5 <
    // 0.25 is false) and shown by 1. With stencil, an equal-1 test passes only where the clear
    // wrote 1.
    const Case cases[] = {
        {"colour only", 4, 0, 0, Test::NONE, true},
        {"depth 0.25 hides a rect at depth 0.5", 5, 0.25f, 0, Test::DEPTH, false},
        {"depth 1 shows it", 5, 1.0f, 0, Test::DEPTH, true},
        {"stencil 1 passes an equal-1 test", 6, 1.0f, 1, Test::STENCIL, true},
        {"stencil 0 fails it", 6, 1.0f, 0, Test::STENCIL, false},
    };
    RenderTexture* rt = RenderTexture::create(16, 8, Texture2DPixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    // Before each case, GL is given clear values and a depth mask that differ from what
    // beginWithClear uses. The checks after render can then tell whether each one was put back.
    for (const Case& c : cases)
    {
        // Values GL holds outside the render texture.
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClearDepthf(0.75f);
        glClearStencil(3);
        glDepthMask(GL_FALSE);

        // Runs inside the render texture's pass after its clear, so the depth or stencil test
        // compares against the values the clear just wrote. Both tests are disabled again so later
        // draws are unaffected.
        GLStep enable([&c] {
            if (c.test == Test::DEPTH)
            {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LESS);
            }
            else if (c.test == Test::STENCIL)
            {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_EQUAL, 1, 0xff);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            }
            if (c.test != Test::NONE)
                drawRedRect();
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_STENCIL_TEST);
        });
        if (c.values == 4)
            rt->beginWithClear(0, 1, 0, 1);
        else if (c.values == 5)
            rt->beginWithClear(0, 1, 0, 1, c.depth);
        else
            rt->beginWithClear(0, 1, 0, 1, c.depth, c.stencil);
        // The step is queued between beginWithClear and end, placing it in the render texture's
        // pass rather than the screen's.
        enable.add();
        rt->end();
        renderer()->render();

        EXPECT_EQ(rt->getClearColor(), Color4F(0, 1, 0, 1)) << c.label;
        Image* image = rt->newImage();
        ASSERT_NE(image, nullptr) << c.label;
        // Test::NONE draws no rect, so the green from the clear stays even though rectShows is
        // true for that case.
        const Pixel expected = c.test != Test::NONE && c.rectShows ? kRed : kGreen;
        EXPECT_EQ(pixelOf(image, 8, 4), expected) << c.label;
        image->release();

        GLfloat colour[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        // Only the green channel is checked: 0.5 differs from the render texture's green of 1, so
        // it proves the outside value came back.
        EXPECT_FLOAT_EQ(colour[1], 0.5f) << c.label << ": clear colour restored";
        GLfloat depth = 0;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        EXPECT_FLOAT_EQ(depth, 0.75f) << c.label << ": clear depth restored";
        GLint stencil = 0;
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
        EXPECT_EQ(stencil, 3) << c.label << ": clear stencil restored";
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_FALSE) << c.label << ": depth writes restored";
    }
    // The loop left depth writes off and a custom clear colour, so both are set back for later
    // tests.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
}

TEST_F(RenderTextureTest, ClearClearDepthAndClearStencil)
{
    RenderTexture* rt = RenderTexture::create(16, 8, Texture2DPixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    rt->clear(0, 0, 1, 1);
    renderer()->render();
    expectFilled(rt->newImage(), kBlue, "clear");

    // clearDepth: the rect at depth 0.5 passes a less-than test only against a farther depth.
    for (float depth : {0.25f, 1.0f})
    {
        // Each pass clears to blue first, so red from an earlier pass cannot carry over.
        // clearDepth then sets the depth the rect is compared against.
        rt->clear(0, 0, 1, 1);
        rt->clearDepth(depth);
        GLStep draw([] {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            drawRedRect();
            glDisable(GL_DEPTH_TEST);
        });
        // begin without a clear keeps the blue and the depth just written. With depth 0.25 the
        // rect fails GL_LESS and the texture stays blue; with 1.0 it passes and turns red.
        rt->begin();
        draw.add();
        rt->end();
        renderer()->render();
        EXPECT_EQ(rt->getClearDepth(), depth);
        expectFilled(rt->newImage(), depth < 0.5f ? kBlue : kRed, "clearDepth " + std::to_string(depth));
    }

    // clearStencil acts at once on the bound frame buffer (here the screen's).
    glClearStencil(7);
    // The GL clear value is 7 beforehand. clearStencil(2) must clear with 2 and still leave 7 as
    // GL's clear value.
    rt->clearStencil(2);
    GLint stencilClear = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClear);
    EXPECT_EQ(stencilClear, 7) << "the clear value is restored";
    // The rect is drawn directly, not queued, under an equal-2 stencil test. It reaches the screen
    // only where clearStencil wrote 2.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 2, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    drawRedRect();
    glDisable(GL_STENCIL_TEST);
    EXPECT_EQ(pixel(4, 4), kRed) << "the screen's stencil holds 2";
    // Resets the stencil clear value to 0 for later tests.
    glClearStencil(0);
}

TEST_F(RenderTextureTest, AutoDrawDrawsTheChildrenAtTheAutoScale)
{
    struct Case
    {
        const char* label;
        // In target-size mode the expected image is the 16 x 8 sprite times the scale: 2 gives 32
        // x 16 and 0.5 gives 8 x 4.
        float scale; // 0: not in target-size mode
        int w;
        int h;
    };
    const Case cases[] = {
        {"plain: children where they stand", 0, 16, 8},
        {"target size at scale 1", 1, 16, 8},
        {"target size at scale 2", 2, 32, 16},
        {"target size at scale 0.5", 0.5f, 8, 4},
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        RenderTexture* rt = nullptr;
        if (c.scale == 0)
        {
            rt = RenderTexture::create(16, 8);
            ASSERT_NE(rt, nullptr) << c.label;
            sprite->setPosition(8, 4);
            rt->addChild(sprite);
        }
        else
        {
            // The child's own position and scale do not matter in target-size mode.
            sprite->setPosition(30, 30);
            // These values would put the sprite off a plain 16 x 8 target, so a correct image
            // shows that target-size mode places and scales the child itself.
            sprite->setScale(1.5f);
            rt = RenderTexture::createWithNode(sprite, c.scale);
            ASSERT_NE(rt, nullptr) << c.label;
            EXPECT_EQ(pixelsOf(rt->getTargetSize()), std::make_pair(16, 8)) << c.label;
            EXPECT_EQ(rt->getAutoScale(), c.scale) << c.label;
        }
        EXPECT_EQ(sprite->getParent(), rt) << c.label;
        // Position and scale are read before drawing so the test can check they are given back
        // after the auto draw.
        const Vec2 position = sprite->getPosition();
        const float scale = sprite->getScale();
        rt->setAutoDraw(true);
        // Each auto draw then clears to opaque black before drawing the children.
        rt->setClearFlags(GL_COLOR_BUFFER_BIT);
        rt->setClearColor(Color4F(0, 0, 0, 1));
        // Set to 1 after createWithNode so the expected scale given back is 1, whatever the 1.5
        // set above.
        if (c.scale != 0)
            sprite->setScale(1.0f);

        // After one frame the texture holds the children at the auto scale. At scale 2, for
        // example, the quadrants fill a 32 x 16 image.
        frame(rt);
        expectQuadrants(rt->newImage(), c.w, c.h, c.label);
        EXPECT_EQ(sprite->getPosition(), position) << c.label << ": position given back";
        EXPECT_EQ(sprite->getScale(), c.scale != 0 ? 1.0f : scale) << c.label << ": scale given back";
    }
}

TEST_F(RenderTextureTest, CreateWithNodeAndReCreation)
{
    Node* node = Node::create();
    node->setContentSize(Size(10, 6));
    // A 10 x 6 node at scale 2 gives a 20 x 12 texture. The two children are the node and the
    // sprite.
    RenderTexture* rt = RenderTexture::createWithNode(node, 2.0f);
    ASSERT_NE(rt, nullptr);
    Sprite* first = rt->getSprite();
    EXPECT_EQ(pixelsOf(first->getTexture()->getContentSizeInPixels()), std::make_pair(20, 12));
    EXPECT_EQ(rt->getChildrenCount(), 2);

    // Within 0.000001 of the current scale, or the same target size: nothing.
    rt->setAutoScale(2.0000001f);
    // Neither setter changes anything here, so the texture is not re-created and the sprite is
    // still the first one.
    rt->setTargetSize(10, 6);
    EXPECT_EQ(rt->getSprite(), first);

    // Re-creation: a new sprite, the old one gone from the children, auto draw kept.
    rt->setAutoDraw(true);
    // Scale 3 re-creates the texture at 10 x 6 times 3 = 30 x 18. Then target size 4 x 5 at scale
    // 3 gives 12 x 15.
    rt->setAutoScale(3.0f);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_NE(rt->getSprite(), first);
    EXPECT_EQ(first->getParent(), nullptr) << "the old sprite is no longer shown";
    EXPECT_EQ(rt->getChildrenCount(), 2) << "the node and the new sprite";
    EXPECT_EQ(pixelsOf(rt->getSprite()->getTexture()->getContentSizeInPixels()), std::make_pair(30, 18));
    EXPECT_TRUE(rt->isAutoDraw());

    rt->setTargetSize(4, 5);
    EXPECT_EQ(pixelsOf(rt->getTargetSize()), std::make_pair(4, 5));
    EXPECT_EQ(pixelsOf(rt->getSprite()->getTexture()->getContentSizeInPixels()), std::make_pair(12, 15));
    EXPECT_EQ(rt->getChildrenCount(), 2);

    // Unusable sizes are refused and the texture kept.
    Sprite* kept = rt->getSprite();
    // A size of 0 x 5 and a scale of -1 are both refused with a log. The sprite, the scale and the
    // target size keep their earlier values.
    std::string log = captureLog([&] { rt->setTargetSize(0, 5); });
    EXPECT_NE(log.find("RenderTexture::setTargetSize : size 0 x 5 is not usable"), std::string::npos) << log;
    log = captureLog([&] { rt->setAutoScale(-1.0f); });
    EXPECT_NE(log.find("is not usable, the texture is kept"), std::string::npos) << log;
    EXPECT_EQ(rt->getSprite(), kept);
    EXPECT_EQ(rt->getAutoScale(), 3.0f);
    EXPECT_EQ(pixelsOf(rt->getTargetSize()), std::make_pair(4, 5));

    // Scale 1 stays 1; a node of no size gives a 2 x 2 texture.
    RenderTexture* one = nullptr;
    // A node with no size is logged and gets a 2 x 2 texture, keeping scale 1. A null node gives
    // no render texture at all.
    log = captureLog([&] { one = RenderTexture::createWithNode(Node::create(), 1.0f); });
    ASSERT_NE(one, nullptr);
    EXPECT_NE(log.find("RenderTexture can not be created with zero size"), std::string::npos) << log;
    EXPECT_EQ(one->getAutoScale(), 1.0f);
    EXPECT_EQ(pixelsOf(one->getSprite()->getTexture()->getContentSizeInPixels()), std::make_pair(2, 2));
    log = captureLog([&] { EXPECT_EQ(RenderTexture::createWithNode(nullptr, 1.0f), nullptr); });
    EXPECT_NE(log.find("RenderTexture::createWithNode : no node"), std::string::npos) << log;

    // Without a target size the scale waits for one.
    RenderTexture* plain = RenderTexture::create(8, 8);
    // A plain render texture has no target size, so setAutoScale only stores 2. The next
    // setTargetSize uses it: 5 x 4 times 2 = 10 x 8.
    Sprite* plainSprite = plain->getSprite();
    plain->setAutoScale(2.0f);
    EXPECT_EQ(plain->getSprite(), plainSprite);
    EXPECT_EQ(plain->getAutoScale(), 2.0f);
    plain->setTargetSize(5, 4);
    EXPECT_EQ(pixelsOf(plain->getSprite()->getTexture()->getContentSizeInPixels()), std::make_pair(10, 8));
}

TEST_F(RenderTextureTest, EndWithoutBeginAndADestroyedOpenBeginLeaveTheStacksAlone)
{
    Director* director = Director::getInstance();
    // The same marker goes on both stacks, so sameMatrix can detect an extra pop or a push left in
    // place.
    Mat4 marker;
    marker.m[12] = 42;
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, marker);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, marker);

    RenderTexture* rt = RenderTexture::create(8, 8);
    ASSERT_NE(rt, nullptr);
    // Three ends with no begin must pop nothing.
    for (int i = 0; i < 3; ++i)
        rt->end();
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), marker));
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), marker));

    // A second end after a matched pair pops nothing either.
    rt->begin();
    // After the matched pair, the extra end must find nothing of its own left to pop.
    rt->end();
    rt->end();
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), marker));
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), marker));
    // Drains the queue that the begin and end pair filled.
    renderer()->render();

    // Without its frame buffer (a failed re-creation) begin refuses, and end follows.
    rt->destroy(true);
    // After destroy(true) the render texture has no frame buffer or sprite. begin then logs and
    // refuses, end pushes nothing back, and newImage has nothing to read.
    const std::string log = captureLog([&] {
        rt->begin();
        rt->end();
    });
    EXPECT_NE(log.find("RenderTexture::begin : no frame buffer"), std::string::npos) << log;
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), marker));
    EXPECT_EQ(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->newImage(), nullptr) << "no texture to read";

    // A render texture that dies between begin and end gives the stacks and the queue back.
    RenderTexture* open = RenderTexture::create(8, 8);
    // The retain keeps the object alive through begin. Cleaning the queue, then the release and
    // clearing the pool, destroys it while its begin is still open, and that must restore both
    // stacks.
    open->retain();
    open->begin();
    // begin pushed its own projection, so the marker is no longer on top.
    EXPECT_FALSE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), marker));
    renderer()->clean();
    open->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), marker));
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), marker));
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(8, 4);
    // The screen needs a 2D projection on top of the marker stack before drawing. The blue read
    // back shows the queue sends draws to the screen again.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, Mat4::IDENTITY);
    director->setProjection(Director::Projection::_2D);
    frame(sprite);
    EXPECT_EQ(pixel(4, 2), kBlue) << "later draws reach the screen";

    // Pops the two markers pushed at the start, leaving both stacks as the test found them.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

TEST_F(RenderTextureTest, DrawOnce)
{
    RenderTexture* rt = RenderTexture::create(16, 8);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(8, 4);
    rt->addChild(sprite);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(Color4F(0, 0, 0, 1));

    rt->drawOnce(true);
    // A flush-only drawOnce draws no children and no clear, so the texture stays transparent
    // rather than turning black.
    expectFilled(rt->newImage(), Pixel{0, 0, 0, 0}, "flush only draws nothing");
    EXPECT_FALSE(rt->isAutoDraw());

    // A plain drawOnce clears and draws the children once. Auto draw is false both before and
    // after.
    rt->drawOnce();
    expectQuadrants(rt->newImage(), 16, 8, "drawn once");
    EXPECT_FALSE(rt->isAutoDraw()) << "auto draw is put back";

    // From inside a render it would clear the queues being drawn.
    std::string log;
    // Runs from a GLStep, so drawOnce is called during render(). It must log and do nothing.
    GLStep nested([&] { log = captureLog([&] { rt->drawOnce(); }); });
    nested.add();
    renderer()->render();
    EXPECT_NE(log.find("RenderTexture::drawOnce : called while the renderer draws, ignored"), std::string::npos) << log;
}

TEST_F(RenderTextureTest, SaveToFileWritesIntoTheWritableFolder)
{
    RenderTexture* rt = RenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(8, 4);
    rt->begin();
    sprite->visit();
    rt->end();
    renderer()->render();

    struct Case
    {
        const char* label;
        std::string name;
        // The format field is used only by the four-argument form. The three-argument form takes
        // the format from the extension, so the "d.jpg" case still writes a JPEG.
        int form; // 3: (name, RGBA flag); 4: (name, format, RGBA flag)
        Image::Format format;
        bool rgba;
        const char* log; // null: nothing logged
        bool png;
        int pngColourType; // 6 RGBA, 2 RGB
    };
    const Case cases[] = {
        {"png with alpha", "a.png", 3, Image::Format::PNG, true, nullptr, true, 6},
        {"png without alpha", "b.png", 3, Image::Format::PNG, false, nullptr, true, 2},
        {"capital extension", "c.PNG", 3, Image::Format::PNG, true, nullptr, true, 6},
        {"jpeg asked with alpha", "d.jpg", 3, Image::Format::PNG, true, "RGBA is not supported for JPG format.\n",
         false, 0},
        {"jpeg", "e.jpg", 3, Image::Format::PNG, false, nullptr, false, 0},
        {"other extension", "f.bmp", 3, Image::Format::PNG, true, "Only PNG and JPG format are supported now!\n", false,
         0},
        {"full form, jpeg with alpha", "g.jpg", 4, Image::Format::JPG, true, "RGBA is not supported for JPG format\n",
         false, 0},
        {"full form, png", "h.png", 4, Image::Format::PNG, true, nullptr, true, 6},
        {"sub-folder", "sub/i.png", 3, Image::Format::PNG, true, nullptr, true, 6},
    };
    // Writing a file under sub/ makes sure the folder exists for the "sub/i.png" case.
    writable.write("sub/.keep", "");
    std::vector<std::string> called;
    auto callback = [&](RenderTexture* node, const std::string& path) {
        EXPECT_EQ(node, rt);
        called.push_back(path);
    };
    for (const Case& c : cases)
    {
        called.clear();
        bool ok = false;
        const std::string log = captureLog([&] {
            ok = c.form == 3 ? rt->saveToFile(c.name, c.rgba, callback)
                             : rt->saveToFile(c.name, c.format, c.rgba, callback);
        });
        EXPECT_TRUE(ok) << c.label;
        EXPECT_EQ(log, c.log ? std::string(c.log) : std::string()) << c.label;
        const std::string path = writable.file(c.name);
        // saveToFile only queues the save. The file and the callback come during render(), which
        // must call the callback exactly once with the full writable path.
        EXPECT_TRUE(called.empty()) << c.label << ": written at render time";
        renderer()->render();
        ASSERT_EQ(called.size(), 1u) << c.label;
        EXPECT_EQ(called[0], path) << c.label;

        const std::string head = fileBytes(path, 26);
        ASSERT_EQ(head.size(), 26u) << c.label << ": " << path;
        if (c.png)
        {
            // The PNG signature holds "PNG" in bytes 1 to 3. Byte 25 is the colour type in the
            // IHDR header, 6 for RGBA and 2 for RGB.
            EXPECT_EQ(head.substr(1, 3), "PNG") << c.label;
            EXPECT_EQ(static_cast<int>(head[25]), c.pngColourType) << c.label;
        }
        else
        {
            // A JPEG file starts with the bytes 0xFF 0xD8.
            EXPECT_EQ(static_cast<unsigned char>(head[0]), 0xFF) << c.label << ": a JPEG";
            EXPECT_EQ(static_cast<unsigned char>(head[1]), 0xD8) << c.label;
        }
        Image* saved = new Image();
        ASSERT_TRUE(saved->initWithImageFile(path)) << c.label;
        EXPECT_EQ(saved->getWidth(), 16) << c.label;
        // Colours are checked only for RGBA PNGs, which store them exactly. Red at (0, 0) and blue
        // at (0, 7) show the rows were saved top first.
        if (c.pngColourType == 6)
        {
            EXPECT_EQ(pixelOf(saved, 0, 0)[0], 255) << c.label << ": red top left, the right way up";
            EXPECT_EQ(pixelOf(saved, 0, 7)[2], 255) << c.label << ": blue bottom left";
        }
        saved->release();
    }
}

TEST_F(RenderTextureTest, SaveToFileRefusesNamesOutsideTheWritableFolder)
{
    RenderTexture* rt = RenderTexture::create(4, 4);
    ASSERT_NE(rt, nullptr);
    tessera_test::TempDir elsewhere;
    int calls = 0;
    auto callback = [&](RenderTexture*, const std::string&) { ++calls; };
    // Each name would land outside the writable folder or is not a file name: empty, absolute,
    // climbing with "..", a backslash form, and one whose explicit length of 18 keeps an embedded
    // NUL and the path after it.
    const std::string names[] = {
        "",
        elsewhere.file("abs.png"),
        "../escape.png",
        "a/../../escape.png",
        "sub/..",
        "..\\escape.png",
        std::string("a.png\0/../../x.png", 18),
    };
    for (const std::string& name : names)
    {
        bool ok = true;
        const std::string log = captureLog([&] { ok = rt->saveToFile(name, true, callback); });
        EXPECT_FALSE(ok) << name;
        EXPECT_NE(log.find("RenderTexture::saveToFile : "), std::string::npos) << name << ": " << log;
        EXPECT_NE(log.find("is not a file name inside the writable folder"), std::string::npos) << log;
    }
    // The four-argument form refuses too. After render no callback has run and nothing was written
    // elsewhere.
    captureLog([&] { EXPECT_FALSE(rt->saveToFile("../x.jpg", Image::Format::JPG, false, callback)); });
    renderer()->render();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(std::ifstream(elsewhere.file("abs.png")).good());

    // Dots inside a name are fine.
    EXPECT_TRUE(rt->saveToFile("..a..png", true, callback));
    // A name made of dots and letters is not a parent reference, so it is saved and its callback
    // runs.
    renderer()->render();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(std::ifstream(writable.file("..a..png")).good());
}

TEST_F(RenderTextureTest, TwoSavesInOneFrameKeepTheirOwnNamesAndCallbacks)
{
    RenderTexture* rt = RenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    std::vector<std::string> called;
    rt->clear(1, 0, 0, 1);
    // Two saves queued in one frame run in order, each with its own path and callback.
    rt->saveToFile("first.png", true, [&](RenderTexture*, const std::string& path) { called.push_back("1 " + path); });
    rt->saveToFile("second.jpg", false,
                   [&](RenderTexture*, const std::string& path) { called.push_back("2 " + path); });
    renderer()->render();

    ASSERT_EQ(called.size(), 2u);
    EXPECT_EQ(called[0], "1 " + writable.file("first.png"));
    EXPECT_EQ(called[1], "2 " + writable.file("second.jpg"));
    for (const char* name : {"first.png", "second.jpg"})
    {
        Image* saved = new Image();
        ASSERT_TRUE(saved->initWithImageFile(writable.file(name))) << name;
        // The first byte is the red channel. A threshold rather than 255 leaves room for the
        // JPEG's lossy encoding.
        EXPECT_GT(saved->getData()[0], 240) << name << ": red";
        saved->release();
    }

    // A save whose frame was drawn without it (its command dropped) is not written later.
    called.clear();
    // Cleaning the queue drops this save's command, and drawScene draws a frame without it. Only
    // the later save is written, so only its callback runs and the dropped file never appears.
    rt->saveToFile("dropped.png", true, [&](RenderTexture*, const std::string& path) { called.push_back(path); });
    renderer()->clean();
    Director::getInstance()->drawScene();
    rt->saveToFile("kept.png", true, [&](RenderTexture*, const std::string& path) { called.push_back(path); });
    renderer()->render();
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0], writable.file("kept.png"));
    EXPECT_FALSE(std::ifstream(writable.file("dropped.png")).good());
}
