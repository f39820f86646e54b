// The character-map label on the atlas node: cells of its bytes, growth of
// the atlas, colours, the description, scale rules and a drawn picture.
#include <gtest/gtest.h>

#include <string>

#include "core/Utils.h"
#include "core/VertexTypes.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/LabelAtlas.h"
#include "scene/SceneTestSupport.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Cells of a 40 x 20 map with 10 x 20 cells: red, green, blue, white.
Pixel cellColour(int x, int /*y*/)
{
    // The four entries are the cells from left to right. An x of 0..39 picks index 0..3; for
    // example, x = 25 gives 25 / 10 = 2, which is blue. The y argument is ignored, so every row of
    // a cell has the same colour.
    static const Pixel colours[] = {kRed, kGreen, kBlue, kWhite};
    return colours[x / 10];
}

// Each test builds labels on top of SceneGLTest and reads their texture atlas directly. Labels
// come from PNG or plist files written into the bundle, or from textures made in memory.
struct LabelAtlasTest : SceneGLTest
{
    void TearDown() override
    {
        // One test sets the scale factor to 2. Restoring it here stops later tests from measuring
        // cells in halved points.
        Director::getInstance()->setContentScaleFactor(1.0f);
        // Clearing the cache makes the next test load its freshly written cells.png or digits.png
        // instead of a texture left in the cache under the same name.
        Director::getInstance()->getTextureCache()->removeAllTextures();
        SceneGLTest::TearDown();
    }

    // Reads quad i straight from the label's atlas. The caller must keep i below the atlas's total
    // quad count.
    static const V3F_C4B_T2F_Quad& quad(LabelAtlas* label, int i) { return label->getTextureAtlas()->getQuads()[i]; }

    // Formats the colour as "r,g,b,a" with std::to_string, so each channel prints as a number. A
    // failing comparison then shows readable values instead of raw bytes.
    static std::string colour(const Color4B& c)
    {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    }

    // Writes a plist naming the texture, the cell size in pixels and the first character. Passing
    // '0' as first stores 48. Because this is a helper, a failing ASSERT_TRUE returns only from
    // it, not from the calling test.
    void writeDescription(const std::string& name, const std::string& texture, int w, int h, int first)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>textureFilename</key><string>" +
                                 texture + "</string><key>itemWidth</key><integer>" + std::to_string(w) +
                                 "</integer><key>itemHeight</key><integer>" + std::to_string(h) +
                                 "</integer><key>firstChar</key><integer>" + std::to_string(first) +
                                 "</integer></dict></plist>\n";
        ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(text, bundle.file(name)));
    }
};

} // namespace

TEST_F(LabelAtlasTest, BytesPickTheirCellsRowByRow)
{
    writePng("digits.png", 100, 40, [](int, int) { return kWhite; });
    // A 100 x 40 map with 10 x 20 cells holds 10 cells per row and 2 per column. The four bytes
    // give four quads over 40 x 20 points.
    LabelAtlas* label = LabelAtlas::create("0:/5", "digits.png", 10, 20, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 10);
    EXPECT_EQ(label->getItemsPerColumn(), 2);
    EXPECT_TRUE(label->getContentSize().equals(Size(40, 20)));
    EXPECT_EQ(label->getQuadsToDraw(), 4);

    // Each cell index is the byte minus '0', taken as an unsigned byte. Its column is the index
    // mod 10, giving u = column x 0.1. Its row is the index / 10, giving v = row x 0.5.
    const struct
    {
        int index;
        float left, top;
    } cases[] = {
        {0, 0.0f, 0.0f},  // "0": the first cell
        {1, 0.0f, 0.5f},  // ":" (58): cell 10, row 1 column 0
        {2, 0.5f, 12.5f}, // "/" (47) wraps to cell 255: row 25 column 5
        {3, 0.5f, 0.0f},  // "5": cell 5
    };
    // Every cell is 0.1 wide and 0.5 high in texture space. Quad i sits at x = 10i to 10i + 10,
    // with its top at y = 20 and its bottom at y = 0.
    for (const auto& c : cases)
    {
        const V3F_C4B_T2F_Quad& q = quad(label, c.index);
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, c.left) << c.index;
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, c.top) << c.index;
        EXPECT_FLOAT_EQ(q.br.texCoords.u, c.left + 0.1f) << c.index;
        EXPECT_FLOAT_EQ(q.br.texCoords.v, c.top + 0.5f) << c.index;
        EXPECT_EQ(q.tl.vertices, Vec3(c.index * 10.0f, 20, 0)) << c.index;
        EXPECT_EQ(q.bl.vertices, Vec3(c.index * 10.0f, 0, 0)) << c.index;
        EXPECT_EQ(q.tr.vertices, Vec3(c.index * 10.0f + 10, 20, 0)) << c.index;
        EXPECT_EQ(q.br.vertices, Vec3(c.index * 10.0f + 10, 0, 0)) << c.index;
    }
    label->setTag(7);
    // The description shows the tag and the current text.
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = 7, Label = '0:/5'>");
}

TEST_F(LabelAtlasTest, LongerTextsGrowTheAtlasShorterOnesDrawLess)
{
    writePng("digits.png", 100, 40, [](int, int) { return kWhite; });
    LabelAtlas* label = LabelAtlas::create("12", "digits.png", 10, 20, '0');
    ASSERT_NE(label, nullptr);
    TextureAtlas* atlas = label->getTextureAtlas();
    // The atlas starts with exactly as many quads as the initial text has bytes.
    EXPECT_EQ(atlas->getCapacity(), 2);

    // Growing raises both the capacity and the total quads to the new length. Shrinking keeps both
    // and only lowers the number of quads drawn and the width, which is 10 per byte.
    const struct
    {
        const char* text;
        ssize_t capacity, total, drawn;
        float width;
    } steps[] = {
        {"12345", 5, 5, 5, 50},
        {"9", 5, 5, 1, 10},
        {"", 5, 5, 0, 0},
        {"123456", 6, 6, 6, 60},
    };
    for (const auto& s : steps)
    {
        label->setString(s.text);
        EXPECT_EQ(label->getString(), s.text);
        EXPECT_EQ(atlas->getCapacity(), s.capacity) << s.text;
        EXPECT_EQ(atlas->getTotalQuads(), s.total) << s.text;
        EXPECT_EQ(label->getQuadsToDraw(), s.drawn) << s.text;
        EXPECT_TRUE(label->getContentSize().equals(Size(s.width, 20))) << s.text;
    }
    // Quad 5 is the '6' of "123456", so its cell is 6 and u = 6 x 0.1 = 0.6.
    EXPECT_FLOAT_EQ(quad(label, 5).tl.texCoords.u, 0.6f) << "the grown part is filled";

    // A label that never initialised keeps its text and draws nothing.
    LabelAtlas* empty = LabelAtlas::create();
    ASSERT_NE(empty, nullptr);
    empty->setString("abc");
    empty->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(empty->getString(), "abc");
    // Without initialisation there is no atlas, so setString and setColor above only store the
    // text and the colour.
    EXPECT_EQ(empty->getTextureAtlas(), nullptr);
}

TEST_F(LabelAtlasTest, QuadColoursFollowTheNode)
{
    // Straight alpha: the colour and the opacity reach the vertices as they are.
    Texture2D* straight = makeTexture(40, 20, cellColour);
    LabelAtlas* label = LabelAtlas::create();
    // This texture is built in memory rather than loaded from a PNG. Here the colour and opacity
    // are copied into the vertices unchanged.
    ASSERT_TRUE(label->initWithString("0123", straight, 10, 20, '0'));
    label->setColor(Color3B(200, 100, 50));
    label->setOpacity(128);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colour(quad(label, i).tl.colors), "200,100,50,128") << i;
    label->setString("01");
    // The shorter text rebuilds the quads, and the stored colour is written into them again.
    EXPECT_EQ(colour(quad(label, 1).br.colors), "200,100,50,128") << "rebuilt quads keep the colour";

    // Premultiplied at full opacity: the colour is unchanged.
    writePng("cells.png", 40, 20, cellColour);
    LabelAtlas* premultiplied = LabelAtlas::create("32", "cells.png", 10, 20, '0');
    ASSERT_NE(premultiplied, nullptr);
    // Loading the PNG makes the label modify its RGB by opacity. At opacity 255 the factor is 255
    // / 255, so 200,100,50 stays as it is.
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    premultiplied->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(colour(quad(premultiplied, 0).tl.colors), "200,100,50,255");
    EXPECT_EQ(colour(quad(premultiplied, 1).bl.colors), "200,100,50,255");
    straight->release();
}

TEST_F(LabelAtlasTest, DrawsTheCellsOfItsText)
{
    writePng("cells.png", 40, 20, cellColour);
    LabelAtlas* label = LabelAtlas::create("1032", "cells.png", 10, 20, '0');
    ASSERT_NE(label, nullptr);
    // Renders the label into an image of its 40 x 20 content size.
    Image* image = utils::captureNode(label);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 40);
    ASSERT_EQ(image->getHeight(), 20);
    // The text "1032" selects cells 1, 0, 3 and 2, which are green, red, white and blue.
    const Pixel expected[] = {kGreen, kRed, kWhite, kBlue};
    // Each cell is sampled at its centre column, i x 10 + 5, and at three rows spread over its
    // height.
    for (int i = 0; i < 4; ++i)
        for (int y : {2, 10, 17})
            EXPECT_EQ(pixelOf(image, i * 10 + 5, y), expected[i]) << "cell " << i << " row " << y;
    image->release();
}

TEST_F(LabelAtlasTest, CellSizesFollowTheContentScaleFactor)
{
    writePng("cells.png", 40, 20, cellColour);
    writeDescription("cells.plist", "cells.png", 10, 20, '0');
    // From here on, one point is two pixels.
    Director::getInstance()->setContentScaleFactor(2.0f);

    // The description is in pixels: 10 x 20 pixels are 5 x 10 points.
    LabelAtlas* described = LabelAtlas::create("12", "cells.plist");
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->getItemWidth(), 5);
    EXPECT_EQ(described->getItemHeight(), 10);
    // A 40-pixel texture with 10-pixel cells gives 4 cells per row. "12" spans 2 x 5 = 10 points.
    EXPECT_EQ(described->getItemsPerRow(), 4);
    EXPECT_TRUE(described->getContentSize().equals(Size(10, 10)));
    // The '2' is cell 2 and spans u = 20/40 to 30/40.
    EXPECT_FLOAT_EQ(quad(described, 1).tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad(described, 1).tr.texCoords.u, 0.75f);

    // Ignoring the scale factor, sizes are pixels throughout (the statistics labels).
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("cells.png");
    LabelAtlas* pixels = LabelAtlas::create();
    // This is set before initWithString, so the 10 x 20 cell size is taken as pixels.
    pixels->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(pixels->initWithString("3", texture, 10, 20, '0'));
    EXPECT_EQ(pixels->getItemsPerRow(), 4);
    // The '3' is cell 3 and spans u = 30/40 to 40/40.
    EXPECT_FLOAT_EQ(quad(pixels, 0).tl.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(quad(pixels, 0).tr.texCoords.u, 1.0f);
}

TEST_F(LabelAtlasTest, FailingFormsGiveNull)
{
    writePng("cells.png", 40, 20, cellColour);
    writeDescription("zero.plist", "cells.png", 0, 20, '0');
    writeDescription("nothing.plist", "nothing.png", 10, 20, '0');
    const struct
    {
        const char* label;
        // The lambdas capture nothing, so they convert to plain function pointers.
        LabelAtlas* (*make)();
    } cases[] = {
        {"missing image", [] { return LabelAtlas::create("0", "missing.png", 10, 20, '0'); }},
        {"zero width", [] { return LabelAtlas::create("0", "cells.png", 0, 20, '0'); }},
        {"negative height", [] { return LabelAtlas::create("0", "cells.png", 10, -20, '0'); }},
        {"description with zero width", [] { return LabelAtlas::create("0", "zero.plist"); }},
        {"description of a missing image", [] { return LabelAtlas::create("0", "nothing.plist"); }},
        {"missing description", [] { return LabelAtlas::create("0", "none.plist"); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.make(), nullptr) << c.label;

    LabelAtlas* label = LabelAtlas::create();
    // The cast selects the Texture2D* overload.
    EXPECT_FALSE(label->initWithString("0", static_cast<Texture2D*>(nullptr), 10, 20, '0'));
}
