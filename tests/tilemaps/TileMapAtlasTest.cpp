// The tile map read from a TGA image: quads per non-empty pixel, their
// texture rectangles, cell edits and the maps that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TileMapTestSupport.h"
#include "effects/TileMapAtlas.h"
#include "renderer/TextureAtlas.h"

using namespace tessera;
using namespace tilemap_test;

namespace {

// An uncompressed true-colour TGA, rows bottom first; `pixels` are RGB(A) per pixel.
std::string tga(int width, int height, int depth, const std::vector<std::vector<uint8_t>>& pixels, int imageType = 2)
{
    // The header is 18 bytes: the image type at byte 2, width and height stored low byte first at
    // 12 to 15, and bits per pixel at 16.
    std::string file(18, '\0');
    file[2] = static_cast<char>(imageType);
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(depth);
    for (const auto& p : pixels)
    {
        // An 8-bit image stores one byte per pixel, taken from p[0].
        if (depth == 8)
        {
            file.push_back(static_cast<char>(p[0]));
            continue;
        }
        // Pixels are stored blue first, so p[0] is what reads back as red.
        file.push_back(static_cast<char>(p[2]));
        file.push_back(static_cast<char>(p[1]));
        file.push_back(static_cast<char>(p[0]));
        // At 32 bits each pixel gains an opaque alpha byte.
        if (depth == 32)
            file.push_back(static_cast<char>(255));
    }
    return file;
}

struct TileMapAtlasTest : TileMapTest
{
    void SetUp() override
    {
        TileMapTest::SetUp();
        // 64 x 64 of 16 x 16 items: 4 per row.
        writePng("items.png", 64, 64, [](int, int) { return kWhite; });
        // Bottom row red 0, 1, 0, 2; top row 3, 0, 0, 0.
        bundle.write(
            "map.tga",
            tga(4, 2, 24, {{0, 9, 9}, {1, 10, 11}, {0, 0, 0}, {2, 0, 0}, {3, 4, 5}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    }

    // Names a quad by its bottom-left vertex. Cell (1, 0) at 16 pixels reads "16,0".
    static std::string cell(const V3F_C4B_T2F_Quad& quad)
    {
        return std::to_string(static_cast<int>(quad.bl.vertices.x)) + "," +
               std::to_string(static_cast<int>(quad.bl.vertices.y));
    }
};

} // namespace

TEST_F(TileMapAtlasTest, OneQuadPerFilledPixelColumnsFirst)
{
    TileMapAtlas* atlas = TileMapAtlas::create("items.png", "map.tga", 16, 16);
    ASSERT_NE(atlas, nullptr);
    // Only pixels with a non-zero red get a quad: three of the eight.
    EXPECT_EQ(atlas->getItemsToRender(), 3);
    // Content size is 4 cells * 16 by 2 cells * 16.
    EXPECT_EQ(atlas->getContentSize(), Size(64, 32));
    TextureAtlas* quads = atlas->getTextureAtlas();
    ASSERT_EQ(quads->getTotalQuads(), 3);
    // Columns outer: (0, 1) tile 3, (1, 0) tile 1, (3, 0) tile 2.
    EXPECT_EQ(cell(quads->getQuads()[0]), "0,16");
    EXPECT_EQ(cell(quads->getQuads()[1]), "16,0");
    EXPECT_EQ(cell(quads->getQuads()[2]), "48,0");
    // The keys are "x,y" cells and the values are atlas indices, in column-first order.
    const ValueMap& keys = atlas->getPositionToAtlasIndex();
    EXPECT_EQ(keys.at("0,1").asInt(), 0);
    EXPECT_EQ(keys.at("1,0").asInt(), 1);
    EXPECT_EQ(keys.at("3,0").asInt(), 2);

    const V3F_C4B_T2F_Quad& first = quads->getQuads()[0];
    EXPECT_EQ(first.br.vertices, Vec3(16, 16, 0));
    EXPECT_EQ(first.tl.vertices, Vec3(0, 32, 0));
    EXPECT_EQ(first.tr.vertices, Vec3(16, 32, 0));
    // Tile 3: the fourth item of the first row; texture rows run downward.
    EXPECT_FLOAT_EQ(first.tl.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(first.tr.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(first.tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(first.bl.texCoords.v, 0.25f);
    EXPECT_EQ(first.bl.colors, Color4B(255, 255, 255, 255));

    // getTileAt returns the pixel's whole colour, not just its red.
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(1, 10, 11));
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 1)), Color3B(3, 4, 5));
    EXPECT_EQ(atlas->getTileAt(Vec2(2, 1)), Color3B(0, 0, 0));
}

TEST_F(TileMapAtlasTest, ChangingCells)
{
    TileMapAtlas* atlas = TileMapAtlas::create("items.png", "map.tga", 16, 16);
    ASSERT_NE(atlas, nullptr);
    TextureAtlas* quads = atlas->getTextureAtlas();
    const V3F_C4B_T2F_Quad before = quads->getQuads()[0];

    // Tile 6 of 4 per row: column 2, row 1.
    atlas->setTile(Color3B(6, 7, 8), Vec2(3, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(3, 0)), Color3B(6, 7, 8));
    const V3F_C4B_T2F_Quad& changed = quads->getQuads()[2];
    EXPECT_EQ(cell(changed), "48,0") << "rewritten in place";
    EXPECT_FLOAT_EQ(changed.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(changed.tr.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(changed.tl.texCoords.v, 0.25f);
    EXPECT_FLOAT_EQ(changed.bl.texCoords.v, 0.5f);
    EXPECT_EQ(quads->getTotalQuads(), 3);

    // An empty cell cannot be filled.
    const std::string log = captureLog([&] { atlas->setTile(Color3B(5, 0, 0), Vec2(2, 0)); });
    EXPECT_NE(log.find("tessera: Value.r must be non 0.\n"), std::string::npos) << log;
    EXPECT_EQ(atlas->getTileAt(Vec2(2, 0)), Color3B(0, 0, 0));
    EXPECT_EQ(quads->getTotalQuads(), 3);

    // A fractional coordinate names its whole cell: quad 1, not quad 0.
    atlas->setTile(Color3B(2, 0, 0), Vec2(1.5f, 0.25f));
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(2, 0, 0));
    EXPECT_EQ(cell(quads->getQuads()[1]), "16,0");
    EXPECT_FLOAT_EQ(quads->getQuads()[1].tl.texCoords.u, 0.5f);
    EXPECT_EQ(cell(quads->getQuads()[0]), cell(before));
    EXPECT_EQ(quads->getQuads()[0].tl.texCoords.u, before.tl.texCoords.u);

    // The node colour and opacity reach rewritten quads.
    atlas->setOpacityModifyRGB(false);
    atlas->setColor(Color3B(10, 20, 30));
    atlas->setOpacity(40);
    atlas->setTile(Color3B(1, 0, 0), Vec2(0, 1));
    EXPECT_EQ(quads->getQuads()[0].tl.colors, Color4B(10, 20, 30, 40));
}

TEST_F(TileMapAtlasTest, CellsOutsideTheImageOrAfterReleaseAreNothing)
{
    TileMapAtlas* atlas = TileMapAtlas::create("items.png", "map.tga", 16, 16);
    ASSERT_NE(atlas, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The list holds cells past each edge of the 4 x 2 image, NaN, huge values and a negative
    // fraction.
    const Vec2 outside[] = {Vec2(-1, 0),  Vec2(0, -1),   Vec2(4, 0),     Vec2(0, 2),
                            Vec2(nan, 0), Vec2(3, 1e9f), Vec2(-0.5f, 0), Vec2(1e20f, 1e20f)};
    for (const Vec2& at : outside)
    {
        EXPECT_EQ(atlas->getTileAt(at), Color3B(0, 0, 0)) << at.x << "," << at.y;
        atlas->setTile(Color3B(9, 9, 9), at);
    }
    // None of the outside writes reached a real cell or changed the quad count.
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 1)), Color3B(3, 4, 5));
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3);

    atlas->releaseMap();
    // releaseMap frees the image. Reads then return black, writes do nothing, and the built quads
    // remain.
    EXPECT_EQ(atlas->getTGAInfo(), nullptr);
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
    atlas->setTile(Color3B(9, 9, 9), Vec2(1, 0));
    atlas->updateAtlasValues();
    // A second releaseMap, with nothing left to free, still leaves the three quads.
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3);

    // A node never initialised answers the same.
    auto* blank = new TileMapAtlas();
    EXPECT_EQ(blank->getTileAt(Vec2(0, 0)), Color3B(0, 0, 0));
    blank->setTile(Color3B(1, 1, 1), Vec2(0, 0));
    blank->updateAtlasValues();
    blank->release();
}

TEST_F(TileMapAtlasTest, MapsThatAreRefused)
{
    const struct
    {
        const char* what;
        std::string file;
        const char* log;
    } cases[] = {
        {"32 bits", tga(1, 1, 32, {{1, 0, 0}}),
         "tessera: TileMapAtlas: the map 'bad.tga' has 32 bits per pixel, 24 are needed\n"},
        {"8-bit grey", tga(2, 1, 8, {{1}, {2}}, 3),
         "tessera: TileMapAtlas: the map 'bad.tga' has 8 bits per pixel, 24 are needed\n"},
        {"short data", tga(4, 4, 24, {{1, 0, 0}}), "tessera: TileMapAtlas: could not load the map 'bad.tga'\n"},
        {"empty", "", "tessera: TileMapAtlas: could not load the map 'bad.tga'\n"},
    };
    for (const auto& c : cases)
    {
        bundle.write("bad.tga", c.file);
        TileMapAtlas* atlas = nullptr;
        const std::string log = captureLog([&] { atlas = TileMapAtlas::create("items.png", "bad.tga", 16, 16); });
        EXPECT_EQ(atlas, nullptr) << c.what;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    }
    // A missing map image or a missing items texture both give no node.
    EXPECT_EQ(TileMapAtlas::create("items.png", "absent.tga", 16, 16), nullptr);
    EXPECT_EQ(TileMapAtlas::create("absent.png", "map.tga", 16, 16), nullptr);
}
