// The sprite-batch tile map: layers and their numbers, positions for every
// orientation, flips, vertex z, cell edits and their quads, and cell
// coordinates that are outside the layer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TileMapTestSupport.h"
#include "effects/TMXLayer.h"
#include "effects/TMXTiledMap.h"
#include "effects/TMXXMLParser.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"

using namespace tessera;
using namespace tilemap_test;

namespace {

using TMXTiledMapTest = TileMapTest;

// Makes `count` copies of one GID for a CSV layer body; for example, filled(4, 1) gives {1, 1, 1,
// 1} for a 2 x 2 layer of tile 1.
std::vector<uint32_t> filled(int count, uint32_t gid) { return std::vector<uint32_t>(static_cast<size_t>(count), gid); }

// The tile a quad shows, from the middle of its texture coordinates.
int gidOfQuad(const V3F_C4B_T2F_Quad& quad)
{
    // Averaging all four corners finds the quad's texture centre. A flip only swaps which corner
    // holds which coordinate, so a mirrored tile still maps back to its own GID.
    const float u = (quad.bl.texCoords.u + quad.br.texCoords.u + quad.tl.texCoords.u + quad.tr.texCoords.u) / 4;
    const float v = (quad.bl.texCoords.v + quad.br.texCoords.v + quad.tl.texCoords.v + quad.tr.texCoords.v) / 4;
    // The formula reads the tileset as two tiles by two. A centre in the right half adds 1 and one
    // in the lower half adds 2. For example, a centre of (0.75, 0.25) gives 1 + 1 + 0 = 2, and
    // (0.75, 0.75) gives 4.
    return 1 + (u > 0.5f ? 1 : 0) + (v > 0.5f ? 2 : 0);
}

Vec2 quadOrigin(const V3F_C4B_T2F_Quad& quad)
{
    // The smallest x and y over the four corners give the quad's bottom-left, whichever corner a
    // flip or turn put there.
    return Vec2(std::min({quad.bl.vertices.x, quad.br.vertices.x, quad.tl.vertices.x, quad.tr.vertices.x}),
                std::min({quad.bl.vertices.y, quad.br.vertices.y, quad.tl.vertices.y, quad.tr.vertices.y}));
}

// The GIDs of the atlas quads, in atlas order.
std::vector<int> atlasGids(TMXLayer* layer)
{
    std::vector<int> gids;
    TextureAtlas* atlas = layer->getTextureAtlas();
    // Walks only the quads the atlas still holds, so removed tiles drop out and the order shows
    // each quad's atlas index.
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
        gids.push_back(gidOfQuad(atlas->getQuads()[i]));
    return gids;
}

} // namespace

TEST_F(TMXTiledMapTest, VisibleLayersAreNumberedInFileOrder)
{
    // The body holds a duplicated map property, a hidden layer, an all-zero layer, a 3 x 1 layer
    // and a second layer named "a", plus two object groups with one name.
    const std::string body =
        properties(property("map", "yes") + property("map", "no")) + tilesetXML() +
        csvLayerXML("a", 2, 2, filled(4, 1)) + csvLayerXML("hidden", 2, 2, filled(4, 1), "visible=\"0\"") +
        csvLayerXML("empty", 2, 2, filled(4, 0)) + csvLayerXML("c", 3, 1, filled(3, 2)) +
        csvLayerXML("a", 1, 1, filled(1, 3)) + "<objectgroup name=\"g\"/><objectgroup name=\"g\"/>";
    TMXTiledMap* map = nullptr;
    // captureLog gathers what is logged while the map is parsed, so the warning for the empty
    // layer can be checked.
    const std::string log = captureLog([&] { map = TMXTiledMap::createWithXML(mapXML(body, 3, 2), resources()); });
    ASSERT_NE(map, nullptr);
    EXPECT_NE(log.find("tessera: Warning: TMX Layer 'empty' has no tiles\n"), std::string::npos) << log;

    // Visible layers a, empty, c, a take 0 to 3; "empty" has no node but keeps its number.
    EXPECT_EQ(map->getLayerNum(), 4);
    // Numbers 0 to 3 go to a, empty, c and a. The empty layer makes no node, so the three children
    // carry tags and z orders 0, 2 and 3.
    ASSERT_EQ(map->getChildrenCount(), 3);
    const auto& children = map->getChildren();
    const int expectedTags[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(children.at(i)->getTag(), expectedTags[i]);
        EXPECT_EQ(children.at(i)->getLocalZOrder(), expectedTags[i]);
    }
    // With two layers named "a", lookup returns the first one in child order, the one numbered 0.
    EXPECT_EQ(map->getLayer("a"), children.at(0)) << "the first of two layers of one name";
    // A hidden layer gets no number and no node, so it cannot be found by name.
    EXPECT_EQ(map->getLayer("hidden"), nullptr);
    EXPECT_EQ(map->getLayer("c")->getLayerSize(), Size(3, 1));
    // The largest width and the largest height of the layers.
    EXPECT_EQ(map->getContentSize(), Size(24, 16));
    EXPECT_EQ(map->getMapSize(), Size(3, 2));
    EXPECT_EQ(map->getTileSize(), Size(8, 8));
    // For a map made from XML text, the resource file is that text itself.
    EXPECT_EQ(map->getResourceFile(), mapXML(body, 3, 2));

    // Of two object groups with one name, the first is returned.
    EXPECT_EQ(map->getObjectGroup("g"), map->getObjectGroups().at(0));
    EXPECT_EQ(map->getObjectGroup("none"), nullptr);
    // Of the two "map" properties, the first value, "yes", is kept.
    EXPECT_EQ(map->getProperty("map").asString(), "yes");
    EXPECT_TRUE(map->getProperty("none").isNull());
    EXPECT_TRUE(map->getPropertiesForGID(1).isNull());

    map->setTag(5);
    // The layer count here is the number of child nodes (3), not getLayerNum's 4.
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = 5, Layers = 3");
    map->getLayer("c")->setTag(7);
    // The size printed is 8,8, which here equals the tile size rather than the 3 x 1 layer size.
    EXPECT_EQ(map->getLayer("c")->getDescription(), "<TMXLayer | tag = 7, size = 8,8>");
}

TEST_F(TMXTiledMapTest, MapsThatCannotBeMade)
{
    // An empty string and a cut-off document both fail to parse, so no map is made.
    EXPECT_EQ(TMXTiledMap::createWithXML("", resources()), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("<map><layer", resources()), nullptr);
    EXPECT_EQ(TMXTiledMap::create(bundle.file("none.tmx")), nullptr);

    // A tileset image that does not load leaves its layer out.
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapXML(tilesetXML(1, 8, 8, "missing.png") + csvLayerXML("l", 1, 1, {1}), 1, 1), resources());
    // The map is still made when a tileset image fails to load. The layer keeps its number but has
    // no node.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 0);
    EXPECT_EQ(map->getLayerNum(), 1);

    // One map from a file.
    bundle.write("m.tmx", mapXML(tilesetXML() + csvLayerXML("l", 2, 1, {1, 2}), 2, 1));
    // Loading from a path makes the path, not the file's text, the resource file.
    map = TMXTiledMap::create(bundle.file("m.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getResourceFile(), bundle.file("m.tmx"));
    EXPECT_EQ(atlasGids(map->getLayer("l")), (std::vector<int>{1, 2}));
}

TEST_F(TMXTiledMapTest, PositionsOffsetsAndSizesForEveryOrientation)
{
    // The two hexagonal prefixes end at staggerindex= so each table row can append "odd" or
    // "even".
    const std::string hexY = "orientation=\"hexagonal\" staggeraxis=\"y\" hexsidelength=\"16\" staggerindex=";
    const std::string hexX = "orientation=\"hexagonal\" staggeraxis=\"x\" hexsidelength=\"16\" staggerindex=";
    const struct
    {
        std::string orientation;
        int width, height, tileWidth, tileHeight;
        Vec2 cell, position;
    } positions[] = {
        {"orientation=\"orthogonal\"", 10, 8, 32, 32, Vec2(0, 0), Vec2(0, 224)},
        {"orientation=\"orthogonal\"", 10, 8, 32, 32, Vec2(9, 7), Vec2(288, 0)},
        {"orientation=\"isometric\"", 4, 4, 64, 32, Vec2(0, 0), Vec2(96, 96)},
        {"orientation=\"isometric\"", 4, 4, 64, 32, Vec2(3, 3), Vec2(96, 0)},
        {"orientation=\"staggered\"", 4, 6, 64, 32, Vec2(0, 1), Vec2(32, 64)},
        {"orientation=\"staggered\"", 4, 6, 64, 32, Vec2(1, 2), Vec2(64, 48)},
        {hexY + "\"odd\"", 4, 4, 32, 32, Vec2(0, 1), Vec2(16, 48)},
        {hexY + "\"even\"", 4, 4, 32, 32, Vec2(0, 1), Vec2(-16, 48)},
        {hexY + "\"even\"", 4, 4, 32, 32, Vec2(1, 0), Vec2(32, 72)},
        {hexX + "\"even\"", 4, 4, 32, 32, Vec2(1, 0), Vec2(24, 112)},
        {hexX + "\"odd\"", 4, 4, 32, 32, Vec2(1, 0), Vec2(24, 80)},
        {hexX + "\"odd\"", 4, 4, 32, 32, Vec2(2, 1), Vec2(48, 64)},
    };
    // Positions are in points, so at a content scale factor of 2 each expected pixel value is
    // halved.
    for (float scale : {1.0f, 2.0f})
    {
        director->setContentScaleFactor(scale);
        for (const auto& p : positions)
        {
            const std::string body = tilesetXML(1, p.tileWidth, p.tileHeight) +
                                     csvLayerXML("l", p.width, p.height, filled(p.width * p.height, 1));
            TMXTiledMap* map = TMXTiledMap::createWithXML(
                mapXML(body, p.width, p.height, p.tileWidth, p.tileHeight, p.orientation), resources());
            ASSERT_NE(map, nullptr) << p.orientation;
            // The expected values count rows from the top. For the orthogonal rows, y = (8 - 1 -
            // row) * 32, so cell (0, 0) sits at y 224. For the isometric rows, (0, 0) gives x = 32
            // * (3 + 0 - 0) = 96 and y = 16 * (6 - 0 - 0) = 96. For hexagonal rows staggered on y,
            // rows step by (32 + 16) / 2 = 24, so row 1 of four is at 48.
            const Vec2 at = map->getLayer("l")->getPositionAt(p.cell);
            EXPECT_EQ(at, Vec2(p.position.x / scale, p.position.y / scale))
                << p.orientation << " cell " << p.cell.x << "," << p.cell.y << " at scale " << scale;
        }
    }
    // Puts the scale back to 1 so the checks that follow, and later tests, see pixel positions.
    director->setContentScaleFactor(1.0f);

    // The tileset's tile offset moves hexagonal tiles only.
    const std::string offsetTileset = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
                                      "<tileoffset x=\"4\" y=\"2\"/><image source=\"tiles.png\"/></tileset>";
    TMXTiledMap* hex = TMXTiledMap::createWithXML(
        mapXML(offsetTileset + csvLayerXML("l", 4, 4, filled(16, 1)), 4, 4, 32, 32, hexY + "\"even\""), resources());
    // The offset adds 4 to x and takes 2 from y, so (32, 72) without it becomes (36, 70).
    EXPECT_EQ(hex->getLayer("l")->getPositionAt(Vec2(1, 0)), Vec2(36, 70));

    const struct
    {
        std::string orientation;
        int width, height, tileWidth, tileHeight;
        Vec2 layerOffset, position;
        Size contentSize;
    } layers[] = {
        {"orientation=\"orthogonal\"", 10, 8, 32, 32, Vec2(1, 2), Vec2(32, -64), Size(320, 256)},
        {"orientation=\"isometric\"", 4, 4, 64, 32, Vec2(1, 2), Vec2(-32, -48), Size(256, 128)},
        {"orientation=\"staggered\"", 4, 6, 64, 32, Vec2(1, 1), Vec2(96, -16), Size(256, 192)},
        {hexY + "\"even\"", 4, 5, 32, 32, Vec2(1, 1), Vec2(48, -24), Size(144, 128)},
        {hexY + "\"odd\"", 4, 5, 32, 32, Vec2(1, 1), Vec2(32, -24), Size(144, 128)},
        {hexX + "\"odd\"", 5, 4, 32, 32, Vec2(1, 1), Vec2(24, -16), Size(128, 144)},
        {hexX + "\"even\"", 5, 4, 32, 32, Vec2(1, 1), Vec2(24, -32), Size(128, 144)},
    };
    for (const auto& l : layers)
    {
        // std::to_string writes the offsets as "1.000000", so the layer's x and y attributes
        // arrive as decimal text.
        const std::string extra =
            "x=\"" + std::to_string(l.layerOffset.x) + "\" y=\"" + std::to_string(l.layerOffset.y) + "\"";
        const std::string body = tilesetXML(1, l.tileWidth, l.tileHeight) +
                                 csvLayerXML("l", l.width, l.height, filled(l.width * l.height, 1), extra);
        TMXTiledMap* map = TMXTiledMap::createWithXML(
            mapXML(body, l.width, l.height, l.tileWidth, l.tileHeight, l.orientation), resources());
        ASSERT_NE(map, nullptr) << l.orientation;
        TMXLayer* layer = map->getLayer("l");
        // Layer offsets count in tiles, with y pointing down. In the orthogonal row, (1, 2)
        // becomes (1 * 32, -2 * 32) = (32, -64). In the isometric row, it becomes (32 * (1 - 2),
        // -16 * (1 + 2)) = (-32, -48).
        EXPECT_EQ(layer->getPosition(), l.position) << l.orientation;
        // For orthogonal layers, the content size is cells times tile size: 10 * 32 by 8 * 32 is
        // 320 by 256.
        EXPECT_EQ(layer->getContentSize(), l.contentSize) << l.orientation;
    }
}

TEST_F(TMXTiledMapTest, FlipFlagsTurnAndMirrorTileSprites)
{
    const uint32_t H = kTMXTileHorizontalFlag;
    const uint32_t V = kTMXTileVerticalFlag;
    const uint32_t D = kTMXTileDiagonalFlag;
    const struct
    {
        uint32_t flags;
        float rotation;
        bool flippedX, flippedY;
        Vec2 anchor;
    } cases[] = {
        {H, 0, true, false, Vec2::ZERO},
        {V, 0, false, true, Vec2::ZERO},
        {H | V, 0, true, true, Vec2::ZERO},
        {D, 270, true, false, Vec2(0.5f, 0.5f)},
        {V | D, 270, false, false, Vec2(0.5f, 0.5f)},
        {H | D, 90, false, false, Vec2(0.5f, 0.5f)},
        {H | V | D, 90, true, false, Vec2(0.5f, 0.5f)},
    };
    // Each case builds a fresh map, so flips from one case never carry over to the next sprite.
    for (const auto& c : cases)
    {
        TMXTiledMap* map =
            TMXTiledMap::createWithXML(mapXML(tilesetXML() + csvLayerXML("l", 2, 2, {1, 2, 3, 4}), 2, 2), resources());
        TMXLayer* layer = map->getLayer("l");
        // Cell (1, 0) of a 2 x 2 layer of 8-pixel tiles has its corner at (8, 8), which is the
        // unturned position checked below.
        Sprite* sprite = layer->getTileAt(Vec2(1, 0));
        ASSERT_NE(sprite, nullptr);
        EXPECT_FALSE(sprite->isFlippedX()) << "flags are applied only by setTileGID";
        layer->setTileGID(2, Vec2(1, 0), static_cast<TMXTileFlags>(c.flags));
        // setTileGID reuses the existing sprite for the cell rather than replacing it.
        EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), sprite);
        EXPECT_EQ(sprite->getRotation(), c.rotation) << std::hex << c.flags;
        EXPECT_EQ(sprite->isFlippedX(), c.flippedX) << std::hex << c.flags;
        EXPECT_EQ(sprite->isFlippedY(), c.flippedY) << std::hex << c.flags;
        EXPECT_EQ(sprite->getAnchorPoint(), c.anchor) << std::hex << c.flags;
        // A quarter-turned tile keeps its cell: its centre is the cell's centre.
        const Vec2 expected = c.flags & D ? Vec2(12, 12) : Vec2(8, 8);
        EXPECT_EQ(sprite->getPosition(), expected) << std::hex << c.flags;
        TMXTileFlags flags;
        // The flag bits are stripped from the returned GID and handed back through the pointer.
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 2u);
        EXPECT_EQ(static_cast<uint32_t>(flags), c.flags);
    }

    // Quads written at build time carry the flips: mirrored texture, same place.
    TMXTiledMap* map =
        TMXTiledMap::createWithXML(mapXML(tilesetXML() + csvLayerXML("l", 2, 1, {1, 1 | H}), 2, 1), resources());
    const V3F_C4B_T2F_Quad* quads = map->getLayer("l")->getTextureAtlas()->getQuads();
    EXPECT_EQ(quadOrigin(quads[1]), Vec2(8, 0));
    // The flipped quad swaps its left and right u coordinates against the unflipped quad 0, while
    // quadOrigin shows its place is unchanged.
    EXPECT_EQ(quads[1].bl.texCoords.u, quads[0].br.texCoords.u);
    EXPECT_EQ(quads[1].br.texCoords.u, quads[0].bl.texCoords.u);
}

TEST_F(TMXTiledMapTest, VertexZFromTheLayerProperties)
{
    // A numeric cc_vertexz gives every tile of the layer that one z, on its sprites and its quads
    // alike.
    const std::string fixed = csvLayerXML("fixed", 2, 2, filled(4, 1), "", properties(property("cc_vertexz", "-2")));
    const std::string automatic =
        csvLayerXML("auto", 3, 10, filled(30, 1), "",
                    properties(property("cc_vertexz", "automatic") + property("cc_alpha_func", "0.5")));
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapXML(tilesetXML() + fixed + automatic, 3, 10), resources());
    ASSERT_NE(map, nullptr);

    TMXLayer* layer = map->getLayer("fixed");
    EXPECT_EQ(layer->getTileAt(Vec2(1, 1))->getPositionZ(), -2);
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[0].bl.vertices.z, -2);

    layer = map->getLayer("auto");
    // With "automatic" on an orthogonal layer, z = -(height - y): row 0 of 10 gets -10 and row 9
    // gets -1.
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0))->getPositionZ(), -10);
    EXPECT_EQ(layer->getTileAt(Vec2(2, 9))->getPositionZ(), -1);
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[0].tl.vertices.z, -10);
    // The cc_alpha_func property selects the alpha-test shader for the layer.
    EXPECT_EQ(layer->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));

    // Isometric: -(width + height - (x + y)).
    const std::string iso =
        csvLayerXML("iso", 4, 4, filled(16, 1), "", properties(property("cc_vertexz", "automatic")));
    map = TMXTiledMap::createWithXML(mapXML(tilesetXML(1, 64, 32) + iso, 4, 4, 64, 32, "orientation=\"isometric\""),
                                     resources());
    // Cell (1, 2) of the 4 x 4 isometric layer gives -(4 + 4 - (1 + 2)) = -5.
    EXPECT_EQ(map->getLayer("iso")->getTileAt(Vec2(1, 2))->getPositionZ(), -5);
}

TEST_F(TMXTiledMapTest, EditingCellsKeepsTheQuadsInCellOrder)
{
    // The cells in row order are 1, 0, 2 / 3, 4, 0. Zero cells get no quad, so the atlas starts as
    // 1, 2, 3, 4.
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapXML(tilesetXML() + csvLayerXML("l", 3, 2, {1, 0, 2, 3, 4, 0}), 3, 2), resources());
    TMXLayer* layer = map->getLayer("l");
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 3, 4}));

    layer->setTileGID(0, Vec2(1, 0));
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 3, 4})) << "clearing an empty cell changes nothing";

    // Clearing cell (2, 0) removes the quad of GID 2.
    layer->setTileGID(0, Vec2(2, 0));
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 3, 4})) << "the later quads move down";
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);

    // The refilled cell (1, 0) is inserted at atlas index 1, after cell (0, 0). Its corner is x =
    // 8, y = (2 - 1 - 0) * 8 = 8.
    layer->setTileGID(2, Vec2(1, 0));
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 3, 4})) << "a filled cell takes its place in cell order";
    EXPECT_EQ(quadOrigin(layer->getTextureAtlas()->getQuads()[1]), Vec2(8, 8));

    layer->setTileGID(1, Vec2(1, 1));
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 3, 1})) << "a changed cell is rewritten in place";

    // A tile sprite follows its cell's edits and leaves with it.
    Sprite* sprite = layer->getTileAt(Vec2(0, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 1)), sprite);
    EXPECT_EQ(sprite->getTag(), 3);
    layer->setTileGID(4, Vec2(0, 1));
    // GID 4 is the bottom-right tile of the 16-pixel tileset, so its rectangle starts at (8, 8).
    EXPECT_EQ(sprite->getTextureRect(), Rect(8, 8, 8, 8));
    // Removing the tile takes away both its sprite and its quad, leaving 1, 2, 1.
    layer->removeTileAt(Vec2(0, 1));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 1}));

    // Sprites stand for their cells only; removing one empties its cell.
    sprite = layer->getTileAt(Vec2(1, 1));
    Sprite* stranger = Sprite::createWithTexture(layer->getTexture());
    layer->addChild(stranger, 0, 9);
    EXPECT_EQ(layer->getChildrenCount(), 1);
    // Removing the tile sprite as a child clears its cell and its quad as well, leaving 1, 2.
    layer->removeChild(sprite, true);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1)), 0u);
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2}));

    // Removing every child takes only the tile sprites' quads.
    layer->getTileAt(Vec2(0, 0));
    layer->removeAllChildren();
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{2}));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u);
}

TEST_F(TMXTiledMapTest, CellsBelowTheFirstGidHaveNoQuad)
{
    // With firstgid 3, only GIDs 3 and 4 belong to the tileset. Cell 0's GID 1 is kept in the
    // layer but gets no quad and no sprite.
    const std::string body = tilesetXML(3) + csvLayerXML("l", 3, 1, {1, 3, 4});
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapXML(body, 3, 1), resources());
    TMXLayer* layer = map->getLayer("l");
    ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    // Changing a cell without a quad gives it one; lowering a cell takes its quad away.
    layer->setTileGID(4, Vec2(0, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_NE(layer->getTileAt(Vec2(0, 0)), nullptr);
    // Lowering cell (2, 0) from 4 to 2 removes its quad but still stores GID 2.
    layer->setTileGID(2, Vec2(2, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 2u);
    EXPECT_EQ(layer->getTileAt(Vec2(2, 0)), nullptr);
}

TEST_F(TMXTiledMapTest, LayerOpacityReachesEveryTile)
{
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapXML(tilesetXML() + csvLayerXML("l", 2, 1, {1, 2}, "opacity=\"0.5\""), 2, 1), resources());
    TMXLayer* layer = map->getLayer("l");
    // Half of 255 comes out as 127 on both the quads and the tile sprites.
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[0].tl.colors.a, 127);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0))->getOpacity(), 127);
}

TEST_F(TMXTiledMapTest, CoordinatesOutsideTheCellsAnswerNothing)
{
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapXML(tilesetXML() + csvLayerXML("l", 3, 2, {1, 2, 3, 4, 1, 2}), 3, 2), resources());
    TMXLayer* layer = map->getLayer("l");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The list covers cells just past each edge of the 3 x 2 layer, NaN, infinities, values beyond
    // int range, and fractions whose cell is outside (such as -0.5 or row 2.0).
    const Vec2 outside[] = {Vec2(-1, 0),
                            Vec2(0, -1),
                            Vec2(3, 0),
                            Vec2(0, 2),
                            Vec2(nan, 0),
                            Vec2(0, nan),
                            Vec2(inf, 0),
                            Vec2(-inf, 1),
                            Vec2(1e10f, 0),
                            Vec2(-0.5f, 0),
                            Vec2(2.5f, 2.0f),
                            Vec2(0, 1e9f),
                            Vec2(-2147483648.0f, 0)};
    auto check = [&](const char* when) {
        for (const Vec2& at : outside)
        {
            // Flags start non-zero so the check shows that an outside read resets them to 0.
            TMXTileFlags flags = kTMXTileHorizontalFlag;
            EXPECT_EQ(layer->getTileGIDAt(at, &flags), 0u) << when << " " << at.x << "," << at.y;
            EXPECT_EQ(static_cast<uint32_t>(flags), 0u);
            EXPECT_EQ(layer->getTileAt(at), nullptr) << when;
            // Setting, clearing and removing outside cells must all be ignored; the atlas check
            // after the first pass confirms this.
            layer->setTileGID(3, at);
            layer->setTileGID(0, at);
            layer->removeTileAt(at);
        }
    };
    check("before");
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 3, 4, 1, 2}));

    // A layer size set later does not widen the cells the layer holds.
    layer->setLayerSize(Size(100, 100));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(50, 50)), 0u);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 3)), nullptr);
    layer->setTileGID(2, Vec2(3, 0));
    EXPECT_EQ(atlasGids(layer), (std::vector<int>{1, 2, 3, 4, 1, 2}));
    layer->setLayerSize(Size(3, 2));

    // Without a tileset a cell cannot be set.
    TMXTilesetInfo* tileset = layer->getTileSet();
    // The retain keeps the tileset alive while the layer holds none; the release after it is set
    // back balances it.
    tileset->retain();
    layer->setTileSet(nullptr);
    const std::string log = captureLog([&] { layer->setTileGID(4, Vec2(0, 0)); });
    EXPECT_NE(log.find("tessera: TMXLayer: setTileGID: layer 'l' has no tileset\n"), std::string::npos) << log;
    // The refused edit leaves cell (0, 0) at GID 1 and makes no sprite for it.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    layer->setTileSet(tileset);
    tileset->release();

    // releaseMap drops the cell data. Afterwards, every cell, inside or out, reads 0 and edits do
    // nothing, but the six quads already built stay in the atlas.
    layer->releaseMap();
    check("after releaseMap");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const Vec2 at(static_cast<float>(x), static_cast<float>(y));
            EXPECT_EQ(layer->getTileGIDAt(at), 0u);
            EXPECT_EQ(layer->getTileAt(at), nullptr);
            layer->setTileGID(4, at);
            layer->removeTileAt(at);
        }
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 6);
}

TEST_F(TMXTiledMapTest, StaggeredColumnsFindTheirOwnQuads)
{
    // Hexagonal maps staggered along x keep their quads in drawing order
    // (odd columns first for even stagger); every cell operation still
    // reaches the quad of its own cell.
    for (const char* index : {"even", "odd"})
    {
        // Tiles are 8 pixels wide with a side length of 4, so columns step by (8 + 4) / 2 = 6.
        const std::string orientation =
            std::string("orientation=\"hexagonal\" staggeraxis=\"x\" hexsidelength=\"4\" staggerindex=\"") + index +
            "\"";
        TMXTiledMap* map = TMXTiledMap::createWithXML(
            mapXML(tilesetXML() + csvLayerXML("l", 5, 1, {1, 2, 3, 4, 1}), 5, 1, 8, 8, orientation), resources());
        ASSERT_NE(map, nullptr);
        TMXLayer* layer = map->getLayer("l");
        const bool even = std::string(index) == "even";
        // For "even", columns 1 and 3 (GIDs 2 and 4) come first, then columns 0, 2 and 4 (GIDs 1,
        // 3 and 1). For "odd", the even columns lead.
        EXPECT_EQ(atlasGids(layer), even ? (std::vector<int>{2, 4, 1, 3, 1}) : (std::vector<int>{1, 3, 1, 2, 4}))
            << index;

        // Cell (3, 0) holds GID 4, so its sprite shows the tileset's bottom-right 8 x 8 tile.
        Sprite* sprite = layer->getTileAt(Vec2(3, 0));
        ASSERT_NE(sprite, nullptr) << index;
        EXPECT_EQ(sprite->getTextureRect(), Rect(8, 8, 8, 8)) << index;
        // Removing column 1 takes away the GID 2 quad wherever its column group placed it.
        layer->removeTileAt(Vec2(1, 0));
        EXPECT_EQ(atlasGids(layer), even ? (std::vector<int>{4, 1, 3, 1}) : (std::vector<int>{1, 3, 1, 4})) << index;
        // The refilled column 1 goes back into the odd-column group: first for "even", after the
        // even columns for "odd".
        layer->setTileGID(3, Vec2(1, 0));
        EXPECT_EQ(atlasGids(layer), even ? (std::vector<int>{3, 4, 1, 3, 1}) : (std::vector<int>{1, 3, 1, 3, 4}))
            << index;
        // Removing column 3's sprite clears only that cell; the neighbouring column keeps its GID.
        layer->removeChild(sprite, true);
        EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 0)), 0u) << index;
        EXPECT_EQ(layer->getTileGIDAt(Vec2(4, 0)), 1u) << index;
    }
}

TEST_F(TMXTiledMapTest, DrawsEachCellWithItsTile)
{
    // 8 x 6 cells of 8 pixels fill the 64 x 48 view.
    std::vector<uint32_t> gids;
    // GIDs run 1 to 4 along each diagonal, so neighbouring cells always differ.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            gids.push_back(static_cast<uint32_t>(1 + (x + y) % 4));
    TMXTiledMap* map =
        TMXTiledMap::createWithXML(mapXML(tilesetXML() + csvLayerXML("l", 8, 6, gids), 8, 6), resources());
    ASSERT_NE(map, nullptr);
    StagedScene staged;
    staged.scene->addChild(map);
    render(staged.scene);
    const Pixel colours[] = {kRed, kGreen, kBlue, kWhite};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(readPixel(x * 8 + 4, (5 - y) * 8 + 4), colours[(x + y) % 4]) << "cell " << x << "," << y;
    // All 48 tiles of the layer go out in a single batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u) << "one draw for the layer";
}

TEST_F(TMXTiledMapTest, ALayerPastOneBatchKeepsTheTilesItCanDraw)
{
    // 130 x 130 tiles are more than one batch's 16,384 quads: the rest get none.
    const int side = 130;
    TMXTiledMap* map = nullptr;
    const std::string log = captureLog([&] {
        map = TMXTiledMap::createWithXML(
            mapXML(tilesetXML() + csvLayerXML("big", side, side, filled(side * side, 2)), side, side), resources());
    });
    ASSERT_NE(map, nullptr);
    EXPECT_NE(log.find("tessera: TMXLayer: layer 'big' has more tiles than one batch draws (16384); the rest are left "
                       "out\n"),
              std::string::npos)
        << log;
    TMXLayer* layer = map->getLayer("big");
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 16384);
    const Vec2 last(side - 1, side - 1);
    EXPECT_EQ(layer->getTileGIDAt(last), 2u);
    // The last cell keeps its GID but has no quad, so no sprite can be made for it.
    EXPECT_EQ(layer->getTileAt(last), nullptr);
    // Removing a cell that has no quad changes nothing. Removing (0, 0) frees one slot, leaving
    // 16,383.
    layer->removeTileAt(last);
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 16383);
    // The freed slot lets the last cell be drawn. Its quad goes last in the atlas, at index
    // 16,383.
    layer->setTileGID(3, last);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 16384);
    EXPECT_EQ(gidOfQuad(layer->getTextureAtlas()->getQuads()[16383]), 3);
    // With the batch full again, setting (0, 0) is refused and logged, and the cell stays empty.
    const std::string full = captureLog([&] { layer->setTileGID(3, Vec2(0, 0)); });
    EXPECT_NE(full.find("tessera: TMXLayer: layer 'big' is full (16384 tiles), tile (0, 0) not set\n"),
              std::string::npos)
        << full;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
}

TEST_F(TMXTiledMapTest, ALayerMadeAgainDropsItsTileSprites)
{
    TMXMapInfo* info =
        TMXMapInfo::createWithXML(mapXML(tilesetXML() + csvLayerXML("l", 2, 1, {1, 2}), 2, 1), resources());
    TMXLayerInfo* layerInfo = info->getLayers().at(0);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    // The layer is built by hand from the parsed records, so the test can run setupTiles twice on
    // one layer record.
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, info);
    ASSERT_NE(layer, nullptr);
    layer->setupTiles();
    ASSERT_NE(layer->getTileAt(Vec2(1, 0)), nullptr);
    // The record gave its cells away: a second layer from it has none.
    EXPECT_EQ(layerInfo->_tiles, nullptr);
    // Initialising again from the same record finds no cells. The layer then has no sprites and no
    // quads, and it still has to draw without them.
    ASSERT_TRUE(layer->initWithTilesetInfo(tileset, layerInfo, info));
    layer->setupTiles();
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);
    StagedScene staged;
    staged.scene->addChild(layer);
    render(staged.scene);
}
