// The fast tile map: layers, positions and sizes, quads and their flips,
// the commands per vertex z, culling to the view, wide indices, and cell
// coordinates outside the layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TileMapTestSupport.h"
#include "effects/FastTMXLayer.h"
#include "effects/FastTMXTiledMap.h"
#include "effects/TMXXMLParser.h"
#include "renderer/Renderer.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace tilemap_test;
using FastMap = tessera::experimental::TMXTiledMap;
using FastLayer = tessera::experimental::TMXLayer;

namespace {

// Builds a row-major list of count cells that all hold gid, for use as CSV layer data.
std::vector<uint32_t> filled(int count, uint32_t gid) { return std::vector<uint32_t>(static_cast<size_t>(count), gid); }

// A layer that is told the GL has no 32-bit indices.
struct NarrowLayer : FastLayer
{
    // Builds through createWith with this subclass, so initWithTilesetInfo runs under the
    // narrow-index override.
    static NarrowLayer* create(TMXTilesetInfo* tileset, TMXLayerInfo* layer, TMXMapInfo* map)
    {
        return createWith(new NarrowLayer(),
                          [&](NarrowLayer* made) { return made->initWithTilesetInfo(tileset, layer, map); });
    }
    // Forces the 16-bit index path whatever the GL supports. At 65536 vertices and four per quad,
    // such a layer is capped at 16384 quads.
    bool canUseWideIndices() const override { return false; }
};

struct FastTMXTest : TileMapTest
{
    FastMap* makeMap(const std::string& body, int width, int height, int tileWidth = 8, int tileHeight = 8,
                     const std::string& orientation = "orientation=\"orthogonal\"")
    {
        // Tiles default to 8 x 8 and the map to orthogonal; the text is parsed from memory with
        // the fixture's resources.
        return FastMap::createWithXML(mapXML(body, width, height, tileWidth, tileHeight, orientation), resources());
    }

    // Renders the node in a staged scene; returns the draws made.
    size_t draw(Node* node)
    {
        // The staged scene lives only for this call, and the node is detached again afterwards so
        // it can be drawn once more later.
        StagedScene staged;
        staged.scene->addChild(node);
        render(staged.scene);
        // The renderer's batch count for this render is what the tests compare with the
        // per-vertex-z commands.
        const size_t batches = director->getRenderer()->getDrawnBatches();
        node->removeFromParent();
        return batches;
    }

    int visibleTiles(FastLayer* layer)
    {
        int total = 0;
        // Keys are vertex z values and values are tile counts, so the sum is every tile culled
        // into view across all commands.
        for (const auto& entry : layer->getVisibleTilesPerVertexZ())
            total += entry.second;
        return total;
    }
};

} // namespace

TEST_F(FastTMXTest, LayersSizesPositionsAndDescriptions)
{
    // Four layers: an invisible one, 'l' offset one tile right and two down, an empty 2 x 2 layer,
    // and a second 'l' of one tile.
    const std::string body = tilesetXML(1, 32, 32) + csvLayerXML("hidden", 10, 10, filled(100, 1), "visible=\"0\"") +
                             csvLayerXML("l", 10, 10, filled(100, 1), "x=\"1\" y=\"2\"") +
                             csvLayerXML("empty", 2, 2, filled(4, 0)) + csvLayerXML("l", 1, 1, {1});
    FastMap* map = nullptr;
    // Tiles are 32 x 32 here, so the 10 x 10 layer spans 320 points.
    const std::string log = captureLog([&] { map = makeMap(body, 10, 10, 32, 32); });
    ASSERT_NE(map, nullptr);
    EXPECT_NE(log.find("tessera: Warning: TMX Layer 'empty' has no tiles\n"), std::string::npos) << log;
    // Only the two 'l' layers become children; the hidden and empty layers make none.
    ASSERT_EQ(map->getChildrenCount(), 2);
    // With two layers named 'l', the lookup returns the first child.
    FastLayer* layer = map->getLayer("l");
    EXPECT_EQ(layer, map->getChildren().at(0));
    EXPECT_EQ(layer->getTag(), 0) << "an invisible layer takes no number";
    // Tag 2 on the second 'l' shows that the empty layer took number 1, even though it made no
    // child.
    EXPECT_EQ(map->getChildren().at(1)->getTag(), 2);
    EXPECT_EQ(layer->getContentSize(), Size(320, 320));
    // Rows count from the top, so cell (0, 0) sits at y (10 - 1) * 32 = 288 and cell (9, 9) at y
    // 0.
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(0, 288));
    EXPECT_EQ(layer->getPositionAt(Vec2(9, 9)), Vec2(288, 0));
    // The layer offset of one tile right and two down becomes (32, -64), because tile y grows
    // downward.
    EXPECT_EQ(layer->getPosition(), Vec2(32, -64));
    EXPECT_EQ(map->getContentSize(), Size(320, 320));
    EXPECT_EQ(layer->getDescription(), "<FastTMXLayer | tag = 0, size = 10,10>");
    map->setTag(5);
    EXPECT_EQ(map->getDescription(), "<FastTMXTiledMap | Tag = 5, Layers = 2");

    // Isometric: a diamond of tiles; content in tiles times tile size.
    map = makeMap(tilesetXML(1, 64, 32) + csvLayerXML("iso", 4, 4, filled(16, 1), "x=\"1\" y=\"2\""), 4, 4, 64, 32,
                  "orientation=\"isometric\"");
    layer = map->getLayer("iso");
    // With 64 x 32 tiles on a 4 x 4 grid, cell (0, 0) is at x 32 * (4 - 1) = 96 and y 16 * (8 - 2)
    // = 96. Each step in x moves 32 right and 16 down, and each step in y moves 32 left and 16
    // down.
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(96, 96));
    EXPECT_EQ(layer->getPositionAt(Vec2(3, 3)), Vec2(96, 0));
    EXPECT_EQ(layer->getPositionAt(Vec2(3, 0)), Vec2(192, 48));
    // The offset (1, 2) maps to x 32 * (1 - 2) = -32 and y -16 * (1 + 2) = -48.
    EXPECT_EQ(layer->getPosition(), Vec2(-32, -48));
    EXPECT_EQ(layer->getContentSize(), Size(256, 128));

    // At content scale 2 the geometry is in points.
    director->setContentScaleFactor(2.0f);
    map = makeMap(tilesetXML(1, 32, 32) + csvLayerXML("l", 10, 10, filled(100, 1)), 10, 10, 32, 32);
    // 320 pixels at scale 2 are 160 points, and row 0 sits at 9 * 16 = 144.
    EXPECT_EQ(map->getLayer("l")->getContentSize(), Size(160, 160));
    EXPECT_EQ(map->getLayer("l")->getPositionAt(Vec2(0, 0)), Vec2(0, 144));
    director->setContentScaleFactor(1.0f);

    // Other orientations are built, with a log line.
    std::string unsupported = captureLog([&] {
        map = makeMap(tilesetXML() + csvLayerXML("hex", 2, 2, filled(4, 1)), 2, 2, 8, 8, "orientation=\"hexagonal\"");
    });
    ASSERT_NE(map, nullptr);
    // The map is still built and still positions its cells; only the log line marks the
    // orientation as unsupported.
    EXPECT_NE(unsupported.find("FastTMX does not support type 1\n"), std::string::npos) << unsupported;
    EXPECT_EQ(map->getLayer("hex")->getPositionAt(Vec2(1, 0)), Vec2(8 * 0.8660254f, 4));
}

TEST_F(FastTMXTest, TextThatDoesNotParseMakesNoMap)
{
    FastMap* map = nullptr;
    // The text stops inside an attribute, so parsing fails and createWithXML returns null with a
    // log line.
    const std::string log = captureLog([&] { map = FastMap::createWithXML("<map><layer name=", resources()); });
    EXPECT_EQ(map, nullptr);
    EXPECT_NE(log.find("tessera: FastTMX: createWithXML: the map text does not parse\n"), std::string::npos) << log;
    // Empty text and a missing file also give no map.
    EXPECT_EQ(FastMap::createWithXML("", resources()), nullptr);
    EXPECT_EQ(FastMap::create(bundle.file("none.tmx")), nullptr);
    // A map written to the bundle loads through its file path, just as it does from text.
    bundle.write("m.tmx", mapXML(tilesetXML() + csvLayerXML("l", 2, 1, {1, 2}), 2, 1));
    map = FastMap::create(bundle.file("m.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->getLayer("l"), nullptr);
}

TEST_F(FastTMXTest, QuadsCarryFlipsAndTextureRectangles)
{
    const uint32_t H = kTMXTileHorizontalFlag;
    const uint32_t V = kTMXTileVerticalFlag;
    const uint32_t D = kTMXTileDiagonalFlag;
    // Tiles 16 x 8 on a grid of 8 x 8: a diagonal flag exchanges width and height.
    const std::string tileset = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"8\">"
                                "<image source=\"tiles.png\"/></tileset>";
    // Five cells in one row: a plain tile, one tile for each single flag, then gid 2.
    FastMap* map = makeMap(tileset + csvLayerXML("l", 5, 1, {1, 1 | H, 1 | V, 1 | D, 2}), 5, 1);
    FastLayer* layer = map->getLayer("l");
    draw(map);
    const auto& quads = layer->getQuads();
    ASSERT_EQ(quads.size(), 5u);
    const V3F_C4B_T2F_Quad& plain = quads[0];
    // The 16-wide tile overhangs its 8-point cell out to x 16. The bottom corners sit at y 8 and
    // the top corners at y 0.
    EXPECT_EQ(plain.bl.vertices, Vec3(0, 8, 0));
    EXPECT_EQ(plain.br.vertices, Vec3(16, 8, 0));
    EXPECT_EQ(plain.tl.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(plain.tr.vertices, Vec3(16, 0, 0));
    // u runs from 0 to 1 and v from 0 to 0.5, so one tile spans the texture's full width and half
    // its height.
    EXPECT_EQ(plain.bl.texCoords.u, 0.0f);
    EXPECT_EQ(plain.br.texCoords.u, 1.0f);
    EXPECT_EQ(plain.bl.texCoords.v, 0.0f);
    EXPECT_EQ(plain.tl.texCoords.v, 0.5f);
    EXPECT_EQ(plain.bl.colors, Color4B::WHITE);

    // Horizontal: left and right exchanged, texture coordinates kept.
    EXPECT_EQ(quads[1].bl.vertices, Vec3(24, 8, 0));
    // Cell 1 starts at x 8, so the tile covers 8 to 24, and the flip puts the bottom-left corner
    // at 24.
    EXPECT_EQ(quads[1].br.vertices, Vec3(8, 8, 0));
    EXPECT_EQ(quads[1].bl.texCoords.u, plain.bl.texCoords.u);
    // Vertical: top and bottom exchanged.
    EXPECT_EQ(quads[2].bl.vertices, Vec3(16, 0, 0));
    EXPECT_EQ(quads[2].tl.vertices, Vec3(16, 8, 0));
    // Diagonal: 8 wide and 16 high, corners turned.
    EXPECT_EQ(quads[3].bl.vertices, Vec3(24, 16, 0));
    // Cell 3 starts at x 24. With width and height exchanged, the tile spans 24 to 32 in x and 0
    // to 16 in y.
    EXPECT_EQ(quads[3].br.vertices, Vec3(24, 0, 0));
    EXPECT_EQ(quads[3].tl.vertices, Vec3(32, 16, 0));
    EXPECT_EQ(quads[3].tr.vertices, Vec3(32, 0, 0));
    // The second tile is the first of the second row of 16 x 8 tiles.
    EXPECT_EQ(quads[4].bl.texCoords.u, 0.0f);
    // v 0.5 is where the second row starts, half the texture's height.
    EXPECT_EQ(quads[4].bl.texCoords.v, 0.5f);
}

TEST_F(FastTMXTest, OneCommandPerVertexZ)
{
    // 8 x 6 cells of 8 pixels fill the 64 x 48 view.
    const std::string automatic =
        csvLayerXML("auto", 8, 6, filled(48, 1), "",
                    properties(property("cc_vertexz", "automatic") + property("cc_alpha_func", "0.5")));
    // Automatic vertex z gives orthogonal row y the value -(6 - y): -6 for the top row and -1 for
    // the bottom.
    FastMap* map = makeMap(tilesetXML() + automatic, 8, 6);
    FastLayer* layer = map->getLayer("auto");
    EXPECT_EQ(draw(map), 6u) << "one draw per row";
    const auto& rows = layer->getVisibleTilesPerVertexZ();
    ASSERT_EQ(rows.size(), 6u);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(rows.at(-(6 - y)), 8) << "row " << y << " has vertex z " << -(6 - y);
    // Quad 0 is in row 0 and quad 47 in row 5, so quads run row by row from the top.
    EXPECT_EQ(layer->getQuads()[0].bl.vertices.z, -6);
    EXPECT_EQ(layer->getQuads()[47].bl.vertices.z, -1);

    const std::string fixed = csvLayerXML("fixed", 8, 6, filled(48, 2), "", properties(property("cc_vertexz", "5")));
    map = makeMap(tilesetXML() + fixed, 8, 6);
    layer = map->getLayer("fixed");
    // A fixed cc_vertexz puts all 48 tiles under z 5 in one command.
    EXPECT_EQ(draw(map), 1u);
    ASSERT_EQ(layer->getVisibleTilesPerVertexZ().size(), 1u);
    EXPECT_EQ(layer->getVisibleTilesPerVertexZ().at(5), 48);

    // Isometric automatic vertex z: -(width + height - (x + y)).
    map = makeMap(tilesetXML(1, 16, 8) +
                      csvLayerXML("iso", 3, 3, filled(9, 1), "", properties(property("cc_vertexz", "automatic"))),
                  3, 3, 16, 8, "orientation=\"isometric\"");
    draw(map);
    // Quad 5 of a 3 x 3 layer is cell (2, 1), so its z is -(3 + 3 - (2 + 1)) = -3.
    EXPECT_EQ(map->getLayer("iso")->getQuads()[5].bl.vertices.z, -(6 - (2 + 1)));
}

TEST_F(FastTMXTest, OnlyTilesInTheViewAreDrawn)
{
    // A 20 x 20 layer of 8-point cells is 160 points square, far larger than the 64 x 48 view.
    FastMap* map = makeMap(tilesetXML() + csvLayerXML("l", 20, 20, filled(400, 3)), 20, 20);
    FastLayer* layer = map->getLayer("l");
    draw(map);
    // All 400 cells hold quads; culling limits only what is counted as visible.
    EXPECT_EQ(layer->getQuadCount(), 400);
    EXPECT_EQ(visibleTiles(layer), 8 * 6) << "the view is 8 x 6 cells";

    // Moved right by five cells: three columns stay in view.
    layer->setPosition(40, 0);
    draw(map);
    // The view keeps x 40 to 64, which is three columns of 8 points, times six rows.
    EXPECT_EQ(visibleTiles(layer), 3 * 6);
    // Moved down so that only the layer's top row stays in view.
    layer->setPosition(0, -152);
    draw(map);
    // At y -152 the 160-point layer reaches up to y 8, one row into the view.
    EXPECT_EQ(visibleTiles(layer), 8);
    layer->setPosition(-160, 0);
    draw(map);
    // At x -160 the layer ends exactly at the view's left edge.
    EXPECT_EQ(visibleTiles(layer), 0);

    // Tiles larger than the grid reach into the view from one cell further.
    map = makeMap(tilesetXML(1, 16, 16) + csvLayerXML("big", 20, 20, filled(400, 1)), 20, 20);
    layer = map->getLayer("big");
    draw(map);
    // 16-point tiles overhang their 8-point cells, so one extra column and one extra row reach the
    // view: 9 x 7 = 63.
    EXPECT_EQ(visibleTiles(layer), 9 * 7);
}

TEST_F(FastTMXTest, TileSpritesStandInForTheirCells)
{
    FastMap* map = makeMap(tilesetXML() + csvLayerXML("l", 3, 2, {1, 2, 3, 4, 1, 2 | kTMXTileHorizontalFlag}), 3, 2);
    FastLayer* layer = map->getLayer("l");
    draw(map);
    // Six non-empty cells give six quads.
    EXPECT_EQ(layer->getQuadCount(), 6);

    // Asking for the tile at (2, 1) makes a sprite child, and asking again returns the same
    // sprite.
    Sprite* sprite = layer->getTileAt(Vec2(2, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(2, 1)), sprite);
    EXPECT_EQ(sprite->getParent(), layer);
    // The tag is y * width + x = 1 * 3 + 2 = 5.
    EXPECT_EQ(sprite->getTag(), 5);
    // Row 1 is the bottom of the two rows, so y is 0, and x is 2 * 8.
    EXPECT_EQ(sprite->getPosition(), Vec2(16, 0));
    EXPECT_EQ(sprite->getTextureRect(), Rect(8, 0, 8, 8));
    TMXTileFlags flags;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 1), &flags), 2u) << "the sprite keeps the cell's GID";
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    draw(map);
    // Once a cell has a sprite its quad is left out, so the count goes from 6 to 5.
    EXPECT_EQ(layer->getQuadCount(), 5) << "the sprite replaces the cell's quad";

    // A new GID with flags: the sprite is set up again at its cell.
    layer->setTileGID(3, Vec2(2, 1), static_cast<TMXTileFlags>(kTMXTileVerticalFlag | kTMXTileDiagonalFlag));
    // The vertical and diagonal flags come out as a 270-degree rotation, and the sprite moves to
    // (20, 4), half a tile past the cell's corner at (16, 0).
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 8, 8, 8));
    EXPECT_EQ(sprite->getRotation(), 270.0f);
    EXPECT_EQ(sprite->getPosition(), Vec2(20, 4));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 1), &flags), 3u);

    layer->setTileGID(0, Vec2(2, 1));
    // GID 0 empties the cell and removes its sprite.
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTileAt(Vec2(2, 1)), nullptr);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 1)), 0u);

    // Plain cells change their quads.
    layer->setTileGID(4, Vec2(0, 0));
    // Cell (1, 0) loses its quad, and with (2, 1) already empty, four quads remain.
    layer->removeTileAt(Vec2(1, 0));
    draw(map);
    EXPECT_EQ(layer->getQuadCount(), 4);
    // GID 4 is the tile at u 0.5, v 0.5 of the texture.
    EXPECT_EQ(layer->getQuads()[0].bl.texCoords.u, 0.5f) << "cell (0, 0) now shows tile 4";
    EXPECT_EQ(layer->getQuads()[0].bl.texCoords.v, 0.5f);
    layer->setTileGID(2, Vec2(1, 0));
    draw(map);
    // Refilling the removed cell brings the quad count back to five.
    EXPECT_EQ(layer->getQuadCount(), 5);
}

TEST_F(FastTMXTest, CoordinatesOutsideTheCellsAnswerNothing)
{
    FastMap* map = makeMap(tilesetXML() + csvLayerXML("l", 3, 2, {1, 2, 3, 4, 1, 2}), 3, 2);
    FastLayer* layer = map->getLayer("l");
    // A NaN coordinate must be refused like any other out-of-range coordinate.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each point lies off the 3 x 2 grid: negative, one past an edge, NaN, far too large, or a
    // negative fraction.
    const Vec2 outside[] = {Vec2(-1, 0),  Vec2(0, -1),    Vec2(3, 0),     Vec2(0, 2),
                            Vec2(nan, 0), Vec2(1e10f, 1), Vec2(-0.5f, 0), Vec2(0, 1e9f)};
    for (const Vec2& at : outside)
    {
        EXPECT_EQ(layer->getTileGIDAt(at), 0u) << at.x << "," << at.y;
        EXPECT_EQ(layer->getTileAt(at), nullptr);
        // Writes and removals at these points must change nothing.
        layer->setTileGID(4, at);
        layer->removeTileAt(at);
    }
    // Growing the reported size does not grow the tile data. Reads past the old grid still give 0,
    // and writes there are dropped, which leaves six quads.
    layer->setLayerSize(Size(50, 50));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(10, 10)), 0u);
    layer->setTileGID(4, Vec2(3, 1));
    EXPECT_EQ(layer->getTileAt(Vec2(40, 40)), nullptr);
    draw(map);
    EXPECT_EQ(layer->getQuadCount(), 6);

    TMXTilesetInfo* tileset = layer->getTileSet();
    // Retained so that the tileset outlives its time off the layer and can be put back.
    tileset->retain();
    layer->setTileSet(nullptr);
    const std::string log = captureLog([&] { layer->setTileGID(4, Vec2(0, 0)); });
    EXPECT_NE(log.find("tessera: FastTMX: setTileGID: layer 'l' has no tileset\n"), std::string::npos) << log;
    // Without a tileset the write is refused: the cell keeps gid 1 and no sprite is made.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    draw(map);
    layer->setTileSet(tileset);
    tileset->release();
}

TEST_F(FastTMXTest, LayersPastSixteenBitIndices)
{
    // 130 x 130 = 16,900 tiles: more than 16-bit indices address.
    const int side = 130;
    // The map info is parsed directly, so the layer can be built by NarrowLayer instead of by a
    // map.
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        mapXML(tilesetXML() + csvLayerXML("big", side, side, filled(side * side, 2)), side, side), resources());
    ASSERT_NE(info, nullptr);
    TMXLayerInfo* layerInfo = info->getLayers().at(0);

    // Without 32-bit indices the layer is refused rather than drawn wrong.
    NarrowLayer* narrow = nullptr;
    const std::string log =
        captureLog([&] { narrow = NarrowLayer::create(info->getTilesets().at(0), layerInfo, info); });
    // 16900 tiles exceed the 16384 quads that 16-bit indices reach, so creation fails and logs.
    EXPECT_EQ(narrow, nullptr);
    EXPECT_NE(log.find("tessera: FastTMX: layer 'big' has 16900 tiles; without 32-bit indices at most 16384 can be "
                       "drawn\n"),
              std::string::npos)
        << log;

    FastMap* map = makeMap(tilesetXML() + csvLayerXML("big", side, side, filled(side * side, 2)), side, side);
    FastLayer* layer = map->getLayer("big");
    ASSERT_NE(layer, nullptr);
    // The view shows the top-left corner: the last quads of the buffer are in it.
    layer->setPosition(0, -(side - 6) * 8.0f);
    StagedScene staged;
    staged.scene->addChild(map);
    render(staged.scene);
    EXPECT_TRUE(layer->usesWideIndices());
    // Moved down by (130 - 6) * 8 = 992, the 1040-point layer keeps its top six rows in the
    // 48-point view: 8 x 6 tiles.
    EXPECT_EQ(visibleTiles(layer), 8 * 6);
    // GID 2 draws green, so both corners of the view show the layer's tiles.
    EXPECT_EQ(readPixel(4, 44), kGreen);
    EXPECT_EQ(readPixel(60, 4), kGreen);

    // Emptying cells below the limit goes back to 16-bit indices.
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < 5; ++y)
            layer->setTileGID(0, Vec2(static_cast<float>(x), static_cast<float>(side - 1 - y)));
    // Five empty rows remove 5 * 130 = 650 quads, which leaves 16250, under 16384.
    render(staged.scene);
    EXPECT_FALSE(layer->usesWideIndices());
    EXPECT_EQ(layer->getQuadCount(), side * side - 5 * side);
    // Those rows are the bottom five and lie out of view, so the top corner still shows green.
    EXPECT_EQ(readPixel(4, 44), kGreen);
}

TEST_F(FastTMXTest, NarrowIndicesRefuseTheTileTooMany)
{
    // 16,384 tiles fill 16-bit indices exactly; the last row of 129 x 128 cells stays partly empty.
    const int width = 129;
    const int height = 128;
    // 129 x 128 = 16512 cells, and only the first 16384 in row order get gid 1, so the last 128
    // cells, all in the bottom row, stay empty.
    std::vector<uint32_t> gids = filled(width * height, 0);
    std::fill(gids.begin(), gids.begin() + 16384, 1u);
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        mapXML(tilesetXML() + csvLayerXML("full", width, height, gids), width, height), resources());
    NarrowLayer* layer = NarrowLayer::create(info->getTilesets().at(0), info->getLayers().at(0), info);
    ASSERT_NE(layer, nullptr);
    // Called directly, since the layer was built without a map node.
    layer->setupTiles();
    const Vec2 empty(static_cast<float>(width - 1), static_cast<float>(height - 1));
    // Cell (128, 127) is empty and would need a new quad, but all 16384 are in use, so the write
    // is refused.
    std::string log = captureLog([&] { layer->setTileGID(3, empty); });
    EXPECT_EQ(layer->getTileGIDAt(empty), 0u);
    EXPECT_NE(log.find("tessera: FastTMX: layer 'full' is full (16384 tiles without 32-bit indices), tile (128, 127) "
                       "not set\n"),
              std::string::npos)
        << log;
    layer->setTileGID(2, Vec2(1, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u) << "changing a filled cell adds no quad";
    // Removing a filled cell frees one quad for the empty cell.
    layer->removeTileAt(Vec2(2, 0));
    layer->setTileGID(3, empty);
    EXPECT_EQ(layer->getTileGIDAt(empty), 3u) << "a freed place can be filled";
    // One batch and 16384 quads: the layer stays on 16-bit indices at exactly the limit.
    EXPECT_EQ(draw(layer), 1u);
    EXPECT_FALSE(layer->usesWideIndices());
    EXPECT_EQ(layer->getQuadCount(), 16384);
}

TEST_F(FastTMXTest, DrawsEachCellWithItsTile)
{
    std::vector<uint32_t> gids;
    // Cell (x, y) gets gid 1 + (x + y) % 4, which cycles through the four tile colours.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            gids.push_back(static_cast<uint32_t>(1 + (x + y) % 4));
    FastMap* map = makeMap(tilesetXML() + csvLayerXML("l", 8, 6, gids), 8, 6);
    ASSERT_NE(map, nullptr);
    StagedScene staged;
    staged.scene->addChild(map);
    render(staged.scene);
    const Pixel colours[] = {kRed, kGreen, kBlue, kWhite};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(readPixel(x * 8 + 4, (5 - y) * 8 + 4), colours[(x + y) % 4]) << "cell " << x << "," << y;
    // All 48 cells go out in a single batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);

    // A cell turned into a sprite is still drawn, by the sprite.
    map->getLayer("l")->getTileAt(Vec2(3, 2));
    // Cell (3, 2) has become a sprite, and its colour, index (3 + 2) % 4 = 1, must still show at
    // pixel row (5 - 2) * 8 + 4.
    render(staged.scene);
    EXPECT_EQ(readPixel(3 * 8 + 4, 3 * 8 + 4), colours[1]);
    map->getLayer("l")->removeTileAt(Vec2(4, 2));
    render(staged.scene);
    // Removing (4, 2) leaves the cleared background showing through.
    EXPECT_EQ(readPixel(4 * 8 + 4, 3 * 8 + 4), kBlack);
}
