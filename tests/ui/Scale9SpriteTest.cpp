// The nine-slice sprite: cap insets on untrimmed and trimmed frames, the
// pictures it draws (read back from the headless view), nine-patch images,
// re-initialisation with a second image, copies, and refused input.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLHeaders.h"
#include "platform/Image.h"
#include "platform/AppPaths.h"
#include "platform/linux/AppPaths.h"
#include "platform/linux/GLViewImpl.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/PolygonInfo.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "menus/MenusTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace scale9_test {

using namespace tessera;
using ui::Scale9Sprite;

using menus_test::Pixel;
using Quad = std::array<float, 4>;

// Full-alpha colours; kBlack is also what expectPieces requires just outside a drawn sprite.
constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};

// Nine colours, one per piece (column + 3 x row, rows from the top).
constexpr Pixel kPieces[9] = {
    {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 0, 255},   {0, 255, 255, 255},
    {255, 0, 255, 255}, {255, 128, 0, 255}, {128, 0, 255, 255}, {255, 255, 255, 255},
};

// A rectangle as origin x, origin y, width, height, so rectangles compare as arrays and print by
// component.
Quad parts(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

// Centre rectangles go through fractions of the texture rectangle and back.
void expectNear(const Rect& actual, const Quad& expected, const std::string& label)
{
    const Quad got = parts(actual);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-3) << label << ": component " << i;
}

using menus_test::captureLog;

// Pieces of a 3 x 3 image: columns and rows (from the top) in pixels.
struct Grid
{
    // Widths of the left, middle and right pieces, and heights of the top, middle and bottom ones.
    std::array<int, 3> columns;
    std::array<int, 3> rows;
};

// The three-colour image: red corners, green edges, a blue centre.
Pixel threeColours(int column, int row)
{
    // Only the centre piece is blue; the other pieces on the middle column or row are edges.
    if (column == 1 && row == 1)
        return kBlue;
    return (column == 1 || row == 1) ? kGreen : kRed;
}

// Row-major: column 2 of row 1 is kPieces[5].
Pixel nineColours(int column, int row) { return kPieces[column + 3 * row]; }

// Which of the three pieces a pixel coordinate falls in: with sizes 10, 20, 10, coordinate 9 is
// piece 0, 25 is piece 1 and 35 is piece 2.
int pieceOf(int at, const std::array<int, 3>& sizes) { return at < sizes[0] ? 0 : (at < sizes[0] + sizes[1] ? 1 : 2); }

// The menus' headless 480 x 320 view in the 2D projection (one point per
// pixel, origin lower left) and fresh bundle and writable folders per test.
class Scale9SpriteTest : public menus_test::MenusTest
{
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        // Scale factor 1 makes one point one pixel, so piece sizes in points are pixel counts on
        // the read-back.
        director->setContentScaleFactor(1);
        // Starting from an empty frame cache keeps frames registered by an earlier test out of
        // this one.
        SpriteFrameCache::destroyInstance();
    }

    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        // Dropping cached textures too means a later test's image written under the same name is
        // loaded from its file rather than from the cache.
        director->getTextureCache()->removeAllTextures();
        MenusTest::TearDown();
    }

    // A PNG of w x h pixels in the bundle, `colour(x, y)` from the top left.
    std::string writeImage(const std::string& name, int w, int h, const std::function<Pixel(int, int)>& colour)
    {
        // Four bytes per pixel, filled row by row from the top, matching the 8 bits per component
        // passed to initWithRawData.
        std::vector<unsigned char> bytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Pixel p = colour(x, y);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        const std::string path = bundle.file(name);
        // Folders on the way, as for "res/img/placeholder.png", are made before the file is saved.
        platform::makeDirectories(path.substr(0, path.rfind('/') + 1));
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        // The name, not the full path, is returned: the tests load images by their bundle-relative
        // name.
        return name;
    }

    std::string writeGridPng(const std::string& name, const Grid& grid, Pixel (*colour)(int, int))
    {
        // The image is the sum of the piece sizes, and each pixel takes the colour of the piece
        // pieceOf places it in.
        const int w = grid.columns[0] + grid.columns[1] + grid.columns[2];
        const int h = grid.rows[0] + grid.rows[1] + grid.rows[2];
        return writeImage(name, w, h,
                          [&](int x, int y) { return colour(pieceOf(x, grid.columns), pieceOf(y, grid.rows)); });
    }

    // Loads through the director's texture cache, so two calls with one name give the same
    // texture, which later comparisons rely on.
    Texture2D* texture(const std::string& name) { return director->getTextureCache()->addImage(name); }

    // Draws the sprite alone with its lower left corner at (x, y).
    static void draw(Scale9Sprite* sprite, float x = kX, float y = kY)
    {
        // Every draw starts from a cleared target so only this sprite's pixels are read.
        clearTarget();
        // Anchor zero makes the position the sprite's lower left corner.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(x, y);
        Renderer* renderer = Director::getInstance()->getRenderer();
        // Visiting with the transform-dirty flag makes the node compute its transform from the
        // identity parent; render() then runs the queued commands so the pixels can be read.
        sprite->visit(renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
        renderer->render();
    }

    static Pixel colourAt(int x, int y)
    {
        Pixel p = pixel(x, y);
        p[3] = 255; // the target's alpha is not what these tests look at
        return p;
    }

    // Checks the four corner pixels of every drawn piece, and that nothing is
    // drawn just outside the whole, which starts at (x, y).
    static void expectPieces(const Grid& drawn, const std::function<Pixel(int, int)>& colour, const std::string& label,
                             int x = kX, int y = kY)
    {
        const int width = drawn.columns[0] + drawn.columns[1] + drawn.columns[2];
        const int height = drawn.rows[0] + drawn.rows[1] + drawn.rows[2];
        int left = x;
        for (int column = 0; column < 3; ++column)
        {
            // The target's origin is lower left, so the image's top row sits at y + height - 1 and
            // rows step downward.
            int top = y + height - 1; // rows are counted from the top
            for (int row = 0; row < 3; ++row)
            {
                const int w = drawn.columns[column];
                const int h = drawn.rows[row];
                // A piece drawn with no width or height, such as the middle column when the sprite
                // is narrower than its borders, has no pixels to check.
                if (w > 0 && h > 0)
                {
                    const Pixel expected = colour(column, row);
                    // Checking the piece's four corner pixels shows both where it starts and where
                    // it ends.
                    for (const auto& [px, py] : {std::pair{left, top}, std::pair{left + w - 1, top},
                                                 std::pair{left, top - h + 1}, std::pair{left + w - 1, top - h + 1}})
                        EXPECT_EQ(colourAt(px, py), expected)
                            << label << ": piece (" << column << ", " << row << ") at " << px << ", " << py;
                }
                top -= h;
            }
            left += drawn.columns[column];
        }
        // One pixel past each side: left of the bottom left corner, right of the top right, below
        // and above; all must be black.
        for (const auto& [px, py] : {std::pair{x - 1, y}, std::pair{x + width, y + height - 1}, std::pair{x, y - 1},
                                     std::pair{x + width - 1, y + height}})
            EXPECT_EQ(colourAt(px, py), kBlack) << label << ": outside at " << px << ", " << py;
    }

    // All drawings start here, inside the 480 x 320 view, so the pixels just outside lie on the
    // target too.
    static constexpr int kX = 100;
    static constexpr int kY = 80;
};

// A 30 x 30 image of nine 10 x 10 pieces.
const Grid kTen = {{10, 10, 10}, {10, 10, 10}};

TEST_F(Scale9SpriteTest, InsetsBecomeTheCentreOfUntrimmedAndTrimmedFrames)
{
    // One plain 100 x 100 texture; each case cuts its own frame from it.
    writeImage("plain.png", 100, 100, [](int, int) { return kRed; });
    Texture2D* plain = texture("plain.png");
    ASSERT_NE(plain, nullptr);

    // Each row gives the frame, the caller's insets, and the insets and centre the sprite must
    // keep.
    struct Case
    {
        const char* label;
        Rect rect;     // of the texture, trimmed when smaller than `original`
        Size original; // untrimmed
        Rect insets;
        Quad stored; // left, top, right, bottom
        Quad centre; // in the trimmed rectangle
    } cases[] = {
        {"zero insets are thirds", Rect(0, 0, 90, 30), Size(90, 30), Rect::ZERO, {30, 10, 30, 10}, {30, 10, 30, 10}},
        {"x beyond the width is 0",
         Rect(0, 0, 60, 60),
         Size(60, 60),
         Rect(100, 5, 50, 50),
         {0, 5, 10, 5},
         {0, 5, 50, 50}},
        {"a width beyond the image is 1",
         Rect(0, 0, 60, 60),
         Size(60, 60),
         Rect(10, 10, 80, 10),
         {10, 10, 49, 40},
         {10, 10, 1, 10}},
        {"trimmed", Rect(0, 0, 80, 80), Size(100, 100), Rect(20, 20, 60, 60), {20, 20, 20, 20}, {10, 10, 60, 60}},
        {"trimmed, cut to the rectangle",
         Rect(0, 0, 80, 80),
         Size(100, 100),
         Rect(5, 5, 90, 90),
         {5, 5, 5, 5},
         {0, 0, 80, 80}},
        {"trimmed, x beyond the rectangle",
         Rect(0, 0, 80, 80),
         Size(100, 100),
         Rect(95, 0, 5, 100),
         {95, 0, 0, 0},
         {80, 0, 0, 80}},
        {"negative width", Rect(0, 0, 60, 60), Size(60, 60), Rect(10, 10, -20, 10), {10, 10, 70, 40}, {10, 10, 0, 10}},
        {"negative inset", Rect(0, 0, 60, 60), Size(60, 60), Rect(-30, 10, 20, 10), {-30, 10, 70, 40}, {0, 10, 0, 10}},
    };
    // With zero insets a 90 x 30 frame is cut in thirds, 30 and 10. An x past the width becomes 0
    // and the right inset is the rest, 60 - 0 - 50 = 10; a width running past the image becomes 1,
    // leaving right 60 - 10 - 1 = 49. Trimmed frames store insets against the 100 x 100 original
    // but give the centre in the 80 x 80 rectangle, shifted by (100 - 80) / 2 = 10 and cut to it.
    // Negative widths or insets are stored as given, right 60 - 10 + 20 = 70, while the centre
    // width becomes 0.
    for (const Case& c : cases)
    {
        // Not rotated, no offset, with the untrimmed size given separately so a smaller rectangle
        // counts as trimmed.
        SpriteFrame* frame = SpriteFrame::createWithTexture(plain, c.rect, false, Vec2::ZERO, c.original);
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame, c.insets);
        ASSERT_NE(sprite, nullptr) << c.label;
        EXPECT_EQ(
            (Quad{sprite->getInsetLeft(), sprite->getInsetTop(), sprite->getInsetRight(), sprite->getInsetBottom()}),
            c.stored)
            << c.label;
        expectNear(sprite->getCenterRect(), c.centre, c.label);
        const Quad& s = c.stored;
        // Cap insets are rebuilt from the stored insets against the original size: for the trimmed
        // row, 100 - 20 - 20 = 60 wide.
        EXPECT_EQ(parts(sprite->getCapInsets()),
                  (Quad{s[0], s[1], c.original.width - s[0] - s[2], c.original.height - s[1] - s[3]}))
            << c.label;
        // Only a centre covering the whole rectangle, as in the row cut to the rectangle, leaves
        // plain QUAD drawing.
        const bool whole = c.centre == Quad{0, 0, c.rect.size.width, c.rect.size.height};
        EXPECT_EQ(sprite->getRenderMode(), whole ? Sprite::RenderMode::QUAD : Sprite::RenderMode::SLICE9) << c.label;
    }
}

TEST_F(Scale9SpriteTest, InsetSettersApplyOnlyInTheSliceType)
{
    writeImage("sixty.png", 60, 60, [](int, int) { return kRed; });
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 40, 40), "sixty.png");
    ASSERT_NE(sprite, nullptr);
    // On the 60 x 60 image with insets 10, 10, 40, 40 the right inset is 10, so moving the left to
    // 5 widens the centre to 60 - 5 - 10 = 45.
    sprite->setInsetLeft(5);
    expectNear(sprite->getCenterRect(), {5, 10, 45, 40}, "left inset");

    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    // In SIMPLE mode the setters only store: top 20, right 15 and bottom 1 give cap insets 60 - 5
    // - 15 = 40 wide and 60 - 20 - 1 = 39 high, while the normalized centre stays the whole image.
    sprite->setInsetTop(20);
    sprite->setInsetRight(15);
    sprite->setInsetBottom(1);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD) << "stored only";
    EXPECT_EQ(parts(sprite->getCenterRectNormalized()), (Quad{0, 0, 1, 1}));
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{5, 20, 40, 39}));
    EXPECT_FALSE(sprite->isScale9Enabled());

    // Switching back to SLICE applies what was stored while in SIMPLE.
    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    expectNear(sprite->getCenterRect(), {5, 20, 40, 39}, "switched back");
    EXPECT_TRUE(sprite->isScale9Enabled());
}

TEST_F(Scale9SpriteTest, DrawsCornersAtTheirSizeAndStretchesTheRest)
{
    writeGridPng("three.png", kTen, threeColours);
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 10, 10), "three.png");
    ASSERT_NE(sprite, nullptr);
    sprite->getTexture()->setAliasTexParameters(); // exact piece borders
    auto colours = [](int column, int row) { return threeColours(column, row); };

    struct Case
    {
        const char* label;
        Size size;
        std::function<void(Scale9Sprite*)> change;
        Grid drawn;
        // Differs from kX, kY only when nine-slice is off, where the 30 x 30 image is drawn at its
        // own size centred in 90 x 60: (90 - 30) / 2 = 30 and (60 - 30) / 2 = 15 from the corner.
        int x, y; // where the image starts
    } cases[] = {
        {"90 x 60", Size(90, 60), nullptr, {{10, 70, 10}, {10, 40, 10}}, kX, kY},
        {"narrower and lower than the borders: halves", Size(12, 8), nullptr, {{6, 0, 6}, {4, 0, 4}}, kX, kY},
        {"nine-slice off: own size, centred", Size(90, 60), [](Scale9Sprite* s) { s->setScale9Enabled(false); }, kTen,
         kX + 30, kY + 15},
        {"nine-slice on again",
         Size(90, 60),
         [](Scale9Sprite* s) { s->setScale9Enabled(true); },
         {{10, 70, 10}, {10, 40, 10}},
         kX,
         kY},
        {"simple: stretched",
         Size(90, 60),
         [](Scale9Sprite* s) { s->setRenderingType(Scale9Sprite::RenderingType::SIMPLE); },
         {{30, 30, 30}, {20, 20, 20}},
         kX,
         kY},
    };
    // Rows share one sprite and run in order; the fourth undoes the third. At 90 x 60 with
    // 10-pixel borders the centre is 90 - 20 = 70 by 60 - 20 = 40; at 12 x 8, less than the
    // borders, each side gets half and the centre nothing; SIMPLE scales every 10-pixel piece by 3
    // across and 2 up.
    for (const Case& c : cases)
    {
        if (c.change)
            c.change(sprite);
        // The preferred size becomes the content size, checked next, before drawing.
        sprite->setPreferredSize(c.size);
        EXPECT_EQ(sprite->getContentSize().width, c.size.width) << c.label;
        draw(sprite);
        expectPieces(c.drawn, colours, c.label, c.x, c.y);
    }
}

TEST_F(Scale9SpriteTest, GrayStateDrawsLuminance)
{
    writeGridPng("three.png", kTen, threeColours);
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 10, 10), "three.png");
    ASSERT_NE(sprite, nullptr);
    sprite->getTexture()->setAliasTexParameters();
    // Kept to compare against once the gray state is set and left again.
    GLProgramState* normal = sprite->getGLProgramState();

    sprite->setState(Scale9Sprite::State::GRAY);
    GLProgramState* gray = sprite->getGLProgramState();
    // GRAY swaps in a different program state built on the grayscale shader.
    EXPECT_NE(gray, normal);
    EXPECT_EQ(gray->getGLProgram(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE)->getGLProgram());
    // Setting the same state again keeps the same program state object.
    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(sprite->getGLProgramState(), gray);
    draw(sprite);
    // 0.2126 red, 0.7152 green, 0.0722 blue.
    const std::array<std::array<int, 3>, 3> grays = {{{1, 1, 54}, {15, 1, 182}, {15, 15, 18}}};
    for (const auto& [dx, dy, value] : grays)
    {
        const Pixel p = colourAt(kX + dx, kY + dy);
        EXPECT_NEAR(p[0], value, 2) << dx << ", " << dy;
        // Gray means all three channels equal.
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
    }

    // Anything but the two states changes nothing.
    const std::string printed = captureLog([&] { sprite->setState(static_cast<Scale9Sprite::State>(2)); });
    EXPECT_EQ(sprite->getState(), Scale9Sprite::State::GRAY) << printed;
    EXPECT_EQ(sprite->getGLProgramState(), gray);

    sprite->setState(Scale9Sprite::State::NORMAL);
    // Back in NORMAL the sprite draws with the shader it had before.
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), normal->getGLProgram());
    draw(sprite);
    expectPieces(kTen, threeColours, "normal again");
}

TEST_F(Scale9SpriteTest, RotatedAndFlippedFramesGiveTheSamePicture)
{
    // A 40 x 30 image of nine colours, as a file and as a frame stored turned
    // clockwise in a sheet (the frame at (0, 0) is 30 wide and 40 high there).
    const Grid image = {{10, 20, 10}, {10, 10, 10}};
    writeGridPng("nine.png", image, nineColours);
    // In the 48 x 48 sheet only the 30 x 40 corner holds the frame; the rest is black, so a
    // misread texture rectangle shows up in the pixels.
    writeImage("sheet.png", 48, 48, [&](int x, int y) {
        if (x >= 30 || y >= 40)
            return kBlack;
        // Turning clockwise puts image column y and image row 29 - x at sheet pixel (x, y): sheet
        // pixel (29, 0) shows the image's top left corner.
        const int column = y, row = 29 - x; // stored (x, y) shows (column, row) of the image
        return nineColours(pieceOf(column, image.columns), pieceOf(row, image.rows));
    });
    // The frame is declared 40 x 30, its size as an image, with rotated true and the sheet written
    // above as its texture.
    bundle.write("sheet.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                "<key>frames</key><dict><key>turned.png</key><dict>"
                                "<key>frame</key><string>{{0,0},{40,30}}</string>"
                                "<key>offset</key><string>{0,0}</string>"
                                "<key>sourceSize</key><string>{40,30}</string>"
                                "<key>rotated</key><true/></dict></dict>"
                                "<key>metadata</key><dict><key>format</key><integer>2</integer>"
                                "<key>textureFileName</key><string>sheet.png</string>"
                                "<key>size</key><string>{48,48}</string></dict></dict></plist>\n");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");

    // The insets follow the image's grid: left and top 10, centre 20 x 10.
    const Rect insets(10, 10, 20, 10);
    Scale9Sprite* fromFile = Scale9Sprite::create(insets, "nine.png");
    Scale9Sprite* fromSheet = Scale9Sprite::createWithSpriteFrameName("turned.png", insets);
    ASSERT_NE(fromFile, nullptr);
    ASSERT_NE(fromSheet, nullptr);
    ASSERT_TRUE(fromSheet->isTextureRectRotated());
    // The original width is the image's 40, not the 30 the frame takes in the sheet.
    EXPECT_EQ(fromSheet->getOriginalSize().width, 40);

    // Both sprites at 90 x 60 draw 10-pixel borders around a 70 x 40 centre.
    const Grid drawn = {{10, 70, 10}, {10, 40, 10}};
    for (Scale9Sprite* sprite : {fromFile, fromSheet})
    {
        sprite->getTexture()->setAliasTexParameters();
        sprite->setContentSize(Size(90, 60));
        const std::string source = sprite == fromFile ? "file" : "rotated frame";
        for (const auto& [flipX, flipY] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}})
        {
            sprite->setFlippedX(flipX);
            sprite->setFlippedY(flipY);
            draw(sprite);
            expectPieces(
                drawn,
                [flipX = flipX, flipY = flipY](int column, int row) {
                    return nineColours(flipX ? 2 - column : column, flipY ? 2 - row : row);
                },
                source + (flipX ? ", flipped x" : "") + (flipY ? ", flipped y" : ""));
        }
    }
}

TEST_F(Scale9SpriteTest, NinePatchImagesBringTheirInsets)
{
    // 32 x 32 with a guide border: black guide pixels at 11 .. 20 of the top
    // row and the left column, a 30 x 30 image inside.
    writeImage("button.9.png", 32, 32, [](int x, int y) -> Pixel {
        // Guide pixels lie on the top row and the left column only; the right column and bottom
        // row stay transparent.
        if (y == 0 || x == 0)
            return (x >= 11 && x <= 20) || (y >= 11 && y <= 20) ? Pixel{0, 0, 0, 255} : Pixel{0, 0, 0, 0};
        if (y == 31 || x == 31)
            return {0, 0, 0, 0};
        return kGreen;
    });

    // The insets passed here are replaced by those the image's guide pixels give.
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(2, 2, 2, 2), "button.9.png");
    ASSERT_NE(sprite, nullptr);
    // The texture rectangle is the 30 x 30 image inside the guide border.
    EXPECT_EQ(parts(sprite->getTextureRect()), (Quad{1.3f, 1.3f, 30, 30}));
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{11, 11, 10, 10})) << "the image's, not the caller's";

    // Loading it again cuts the border once, and later inits keep the image's insets.
    EXPECT_TRUE(sprite->initWithFile("button.9.png", Rect::ZERO, Rect(3, 3, 3, 3)));
    EXPECT_EQ(parts(sprite->getTextureRect()), (Quad{1.3f, 1.3f, 30, 30}));
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{11, 11, 10, 10}));
    // A direct call still applies.
    sprite->setCapInsets(Rect(4, 4, 4, 4));
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{4, 4, 4, 4}));

    // A copy shows the same rectangle of the image.
    sprite->setCapInsets(Rect(11, 11, 10, 10));
    // copyTo carries the look into a blank sprite, whose texture rectangle must still be the 30 x
    // 30 inside rather than the whole file.
    Scale9Sprite* copy = Scale9Sprite::create();
    sprite->copyTo(copy);
    EXPECT_EQ(parts(copy->getTextureRect()), (Quad{1.3f, 1.3f, 30, 30}));
    EXPECT_EQ(parts(copy->getCapInsets()), (Quad{11, 11, 10, 10}));
}

TEST_F(Scale9SpriteTest, ASecondImageKeepsTheInsetsOfTheFirst)
{
    writeImage("a.png", 30, 30, [](int, int) { return kRed; });
    writeImage("b.png", 60, 40, [](int, int) { return kBlue; });
    // A plain file given no insets is cut into thirds: 30 / 3 = 10 each side.
    Scale9Sprite* sprite = Scale9Sprite::create("a.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{10, 10, 10, 10})) << "thirds on a fresh sprite";
    // Explicit insets that each of the loads below must keep.
    sprite->setCapInsets(Rect(5, 6, 10, 12));

    struct Case
    {
        const char* label;
        std::function<bool()> load;
    } cases[] = {
        {"initWithFile (file)", [&] { return sprite->initWithFile("b.png"); }},
        {"initWithFile (file, rect)", [&] { return sprite->initWithFile("b.png", Rect(0, 0, 60, 40)); }},
        {"initWithSpriteFrameName",
         [&] {
             // SetUp and TearDown empty the frame cache, so the frame is registered here just
             // before the load.
             SpriteFrameCache::getInstance()->addSpriteFrame(
                 SpriteFrame::createWithTexture(texture("b.png"), Rect(0, 0, 60, 40)), "b-frame");
             return sprite->initWithSpriteFrameName("b-frame");
         }},
    };
    // Rows run on one sprite in order. Each load of the 60 x 40 image keeps the cap insets, so the
    // edge insets are worked out anew: right 60 - 5 - 10 = 45, bottom 40 - 6 - 12 = 22.
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.load()) << c.label;
        EXPECT_EQ(sprite->getContentSize().width, 60) << c.label;
        EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{5, 6, 10, 12})) << c.label;
        EXPECT_EQ(
            (Quad{sprite->getInsetLeft(), sprite->getInsetTop(), sprite->getInsetRight(), sprite->getInsetBottom()}),
            (Quad{5, 6, 45, 22}))
            << c.label;
        expectNear(sprite->getCenterRect(), {5, 6, 10, 12}, c.label);
    }
}

TEST_F(Scale9SpriteTest, CopyAndResizableSpriteCarryTheLook)
{
    writeImage("a.png", 30, 30, [](int, int) { return kRed; });
    // One source with many properties changed, so each copy shows which of them copyTo carries
    // over.
    Scale9Sprite* source = Scale9Sprite::create(Rect(5, 6, 10, 12), "a.png");
    ASSERT_NE(source, nullptr);
    source->setContentSize(Size(80, 50));
    source->setPosition(7, 9);
    source->setScale(2, 3);
    source->setRotation(30);
    source->setRotationSkewX(10);
    source->setRotationSkewY(20);
    source->setColor(Color3B(10, 20, 30));
    source->setOpacity(99);
    source->setState(Scale9Sprite::State::GRAY);

    struct Case
    {
        const char* label;
        Scale9Sprite::RenderingType type;
    } cases[] = {{"slice", Scale9Sprite::RenderingType::SLICE}, {"simple", Scale9Sprite::RenderingType::SIMPLE}};
    for (const Case& c : cases)
    {
        // The rendering type is set on the source before each copy; the copy takes it, and with it
        // the stretch setting.
        source->setRenderingType(c.type);
        Scale9Sprite* copy = Scale9Sprite::create();
        source->copyTo(copy);
        EXPECT_EQ(copy->getTexture(), source->getTexture()) << c.label;
        EXPECT_EQ(parts(copy->getCapInsets()), (Quad{5, 6, 10, 12})) << c.label;
        EXPECT_EQ(copy->getRenderingType(), c.type) << c.label;
        EXPECT_EQ(copy->isStretchEnabled(), c.type == Scale9Sprite::RenderingType::SLICE) << c.label;
        EXPECT_EQ(copy->getState(), Scale9Sprite::State::GRAY) << c.label;
        EXPECT_NE(copy->getGLProgramState()->getGLProgram(), source->getGLProgramState()->getGLProgram())
            << c.label << ": the state is copied, the shader is not switched";
        EXPECT_EQ(copy->getContentSize().width, 80) << c.label;
        EXPECT_EQ(copy->getContentSize().height, 50) << c.label;
        EXPECT_EQ(copy->getPosition(), Vec2(7, 9)) << c.label;
        EXPECT_EQ(copy->getScaleX(), 2) << c.label;
        EXPECT_EQ(copy->getScaleY(), 3) << c.label;
        EXPECT_EQ(copy->getRotationSkewX(), 10) << c.label;
        EXPECT_EQ(copy->getRotationSkewY(), 20) << c.label;
        EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30)) << c.label;
        EXPECT_EQ(copy->getOpacity(), 99) << c.label;
        // The original size is the image's 30, not the 80 x 50 content size.
        EXPECT_EQ(copy->getOriginalSize().width, 30) << c.label;
    }

    // A new sprite over the same texture rectangle with other insets, sized to the image rather
    // than to the source.
    Scale9Sprite* resized = source->resizableSpriteWithCapInsets(Rect(1, 2, 3, 4));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->getTexture(), source->getTexture());
    EXPECT_EQ(parts(resized->getTextureRect()), parts(source->getTextureRect()));
    EXPECT_EQ(parts(resized->getCapInsets()), (Quad{1, 2, 3, 4}));
    EXPECT_EQ(resized->getContentSize().width, 30) << "the image's size, not the source's content size";
}

TEST_F(Scale9SpriteTest, SpriteAndBatchNodeForms)
{
    writeImage("a.png", 30, 30, [](int, int) { return kRed; });
    writeImage("wide.png", 64, 32, [](int, int) { return kRed; });
    // The sprite and the batch node both use wide.png, so the one texture check against source
    // also holds for the batch node row.
    Sprite* source = Sprite::create("wide.png");
    SpriteBatchNode* batch = SpriteBatchNode::create("wide.png", 4);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(batch, nullptr);

    // One sprite reinitialised by every row in order; the last row's insets 4, 2, 4, 2 are what
    // the checks after the loop expect.
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    struct Case
    {
        const char* label;
        std::function<bool()> run;
        Quad rect;
        Size size;
    } cases[] = {
        {"a zero rect is the whole texture",
         [&] { return sprite->init(source, Rect::ZERO, Rect::ZERO); },
         {0, 0, 64, 32},
         Size(64, 32)},
        {"a rect", [&] { return sprite->init(source, Rect(4, 2, 20, 10), Rect::ZERO); }, {4, 2, 20, 10}, Size(20, 10)},
        {"trimmed",
         [&] { return sprite->init(source, Rect(0, 0, 20, 10), false, Vec2::ZERO, Size(30, 20), Rect::ZERO); },
         {0, 0, 20, 10},
         Size(30, 20)},
        {"batch node",
         [&] { return sprite->initWithBatchNode(batch, Rect(8, 8, 16, 16), Rect::ZERO); },
         {8, 8, 16, 16},
         Size(16, 16)},
        {"update with a sprite",
         [&] { return sprite->updateWithSprite(source, Rect(1, 1, 12, 6), false, Rect(4, 2, 4, 2)); },
         {1, 1, 12, 6},
         Size(12, 6)},
    };
    // A zero rect takes the whole 64 x 32 texture, while the trimmed row sets the content size to
    // the 30 x 20 original rather than the 20 x 10 rectangle.
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.run()) << c.label;
        EXPECT_EQ(sprite->getTexture(), source->getTexture()) << c.label;
        EXPECT_EQ(parts(sprite->getTextureRect()), c.rect) << c.label;
        EXPECT_EQ(sprite->getContentSize().width, c.size.width) << c.label;
        EXPECT_EQ(sprite->getContentSize().height, c.size.height) << c.label;
    }
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{4, 2, 4, 2}));

    // A null sprite is refused and leaves the sprite as it was.
    std::string printed = captureLog([&] {
        EXPECT_FALSE(sprite->updateWithSprite(nullptr, Rect(0, 0, 5, 5), false, Rect::ZERO));
        EXPECT_FALSE(sprite->initWithBatchNode(nullptr, Rect(0, 0, 5, 5), Rect::ZERO));
    });
    // Only the first refusal's log text is looked for; both calls must return false.
    EXPECT_NE(printed.find("updateWithSprite"), std::string::npos) << printed;
    // The rectangle and insets are still those of the last successful call.
    EXPECT_EQ(parts(sprite->getTextureRect()), (Quad{1, 1, 12, 6}));
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{4, 2, 4, 2}));

    // With a frame of its own the sprite takes new insets.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture("a.png"), Rect(0, 0, 30, 30));
    sprite->setSpriteFrame(frame, Rect(3, 3, 3, 3));
    EXPECT_EQ(sprite->getTexture(), texture("a.png"));
    EXPECT_EQ(parts(sprite->getCapInsets()), (Quad{3, 3, 3, 3}));
}

TEST_F(Scale9SpriteTest, CreationFailuresAndRefusals)
{
    writeImage("a.png", 30, 30, [](int, int) { return kRed; });
    // With a placeholder image at this path, a missing file still gives a sprite.
    writeImage("res/img/placeholder.png", 4, 4, [](int, int) { return kBlue; });
    EXPECT_NE(Scale9Sprite::create("nowhere.png"), nullptr) << "a missing file shows the placeholder";
    EXPECT_NE(Scale9Sprite::create("a.png", Rect(0, 0, 10, 10)), nullptr);

    struct Case
    {
        const char* label;
        std::function<Scale9Sprite*()> create;
        const char* logged;
    } failures[] = {
        {"blank file name", [] { return Scale9Sprite::create(""); },
         "Call Sprite::initWithFile with blank resource filename."},
        {"frame name not cached", [] { return Scale9Sprite::createWithSpriteFrameName("nowhere"); },
         "Could not allocate Scale9Sprite()"},
        {"null frame", [] { return Scale9Sprite::createWithSpriteFrame(nullptr); },
         "tessera: Scale9Sprite: initWithSpriteFrame without a sprite frame"},
    };
    // Each failure returns null and logs its own text; an uncached frame name brings only the
    // generic creation message.
    for (const Case& c : failures)
    {
        Scale9Sprite* made = nullptr;
        const std::string printed = captureLog([&] { made = c.create(); });
        EXPECT_EQ(made, nullptr) << c.label;
        EXPECT_NE(printed.find(c.logged), std::string::npos) << c.label << ": " << printed;
    }

    // A mesh sprite refuses both switches and keeps its centre.
    Scale9Sprite* mesh = Scale9Sprite::create(Rect(10, 10, 10, 10), "a.png");
    ASSERT_NE(mesh, nullptr);
    // Setting polygon info, here an empty one, puts the sprite in a POLYGON render mode, where
    // both switches below are refused with a log.
    mesh->setPolygonInfo(PolygonInfo());
    const std::string printed = captureLog([&] {
        mesh->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        mesh->setScale9Enabled(false);
        // setCapInsets logs no refusal; it stores the new insets, while the centre keeps its
        // earlier value.
        mesh->setCapInsets(Rect(1, 1, 1, 1));
    });
    EXPECT_NE(printed.find("setRenderingType : Scale9Sprite::setRenderingType() can't be called when using POLYGON "
                           "render modes"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("setScale9Enabled : Scale9Sprite::setScale9Enabled() can't be called when using POLYGON "
                           "render modes"),
              std::string::npos)
        << printed;
    EXPECT_EQ(mesh->getRenderingType(), Scale9Sprite::RenderingType::SLICE);
    EXPECT_TRUE(mesh->isStretchEnabled());
    EXPECT_EQ(parts(mesh->getCapInsets()), (Quad{1, 1, 1, 1})) << "stored";
    expectNear(mesh->getCenterRect(), {10, 10, 10, 10}, "left alone");
}

} // namespace scale9_test
