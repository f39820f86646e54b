// The map description: tilesets (inline and external), layer data in every
// encoding, objects, properties, and the refusals of malformed input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TileMapTestSupport.h"
#include "effects/TMXXMLParser.h"

using namespace tessera;
using namespace tilemap_test;

namespace {

using TMXParserTest = TileMapTest;

// Copies a layer's cell array into a vector so whole layers can be compared with EXPECT_EQ. A
// layer without an array gives an empty vector, which is why some tests also check _tiles against
// nullptr directly.
std::vector<uint32_t> tilesOf(const TMXLayerInfo* layer)
{
    // _tiles is null when a layer had no data element, its size was refused, or its data failed to
    // decode. Reading _tilesCount entries from it would then be undefined.
    if (!layer->_tiles)
        return {};
    // Takes exactly _tilesCount entries. The comparison therefore covers what the parser sized the
    // layer to, including the zero padding it adds to short data.
    return std::vector<uint32_t>(layer->_tiles, layer->_tiles + layer->_tilesCount);
}

// Wraps createWithXML. The second argument is a resource folder that relative image paths are
// joined to: "/res" turns "img/tiles.png" into "/res/img/tiles.png", while an empty one leaves the
// path as written. Empty or malformed text gives nullptr.
TMXMapInfo* parse(const std::string& text, const std::string& resources)
{
    return TMXMapInfo::createWithXML(text, resources);
}

} // namespace

// Drives getRectForGID directly on hand-built tilesets, so no XML is involved. Each case sets
// image width, tile size, margin, spacing and first GID, then checks the origin of the returned
// rect.
TEST_F(TMXParserTest, TileRectanglesFollowMarginAndSpacing)
{
    const struct
    {
        // Only the image width takes part in the column count; every case uses the same image
        // height of 64.
        float imageWidth, tileWidth, tileHeight;
        int margin, spacing, firstGid;
        uint32_t gid;
        float x, y;
    } cases[] = {
        // (100 - 2 + 2) / 34 = 2 columns: the fourth tile is the second of the second row.
        {100, 32, 32, 2, 2, 1, 4, 36, 36},
        {64, 16, 16, 0, 0, 1, 6, 16, 16},
        {64, 16, 8, 0, 0, 10, 13, 48, 0},
        // Flags do not move the tile.
        {64, 16, 16, 0, 0, 1, 6 | kTMXTileHorizontalFlag | kTMXTileDiagonalFlag, 16, 16},
        // An image narrower than a tile has no columns: the index is the column.
        {8, 16, 16, 1, 2, 1, 4, 55, 1},
        // A stride of zero divides nothing.
        {64, 0, 16, 0, 0, 1, 3, 0, 0},
    };
    // Worked cases: a 64-wide image of 16-wide tiles has 4 columns, so gid 6 with first GID 1 is
    // index 5, column 1 and row 1, giving (16, 16). Gid 13 with first GID 10 is index 3, giving
    // (48, 0). With no columns, index 3 becomes x = 1 + 3 × (16 + 2) = 55 and y = margin 1.
    for (const auto& c : cases)
    {
        // A fresh tileset for each case, given back with release() at the end of the iteration, so
        // no case's settings carry into the next.
        auto* tileset = new TMXTilesetInfo();
        tileset->_imageSize = Size(c.imageWidth, 64);
        tileset->_tileSize = Size(c.tileWidth, c.tileHeight);
        tileset->_margin = c.margin;
        tileset->_spacing = c.spacing;
        tileset->_firstGid = c.firstGid;
        // The flagged case lands where the plain gid 6 does, so flag bits are masked off before
        // the index is computed.
        const Rect rect = tileset->getRectForGID(c.gid);
        EXPECT_EQ(rect.origin, Vec2(c.x, c.y)) << "image " << c.imageWidth << ", gid " << (c.gid & kTMXFlippedMask);
        // The size is the tile size in every case, whatever the margin, spacing or stride.
        EXPECT_EQ(rect.size, Size(c.tileWidth, c.tileHeight));
        tileset->release();
    }
}

// One parse carrying every map-level attribute, followed by a sweep over the orientation names.
TEST_F(TMXParserTest, MapAttributesAndTheirLogLines)
{
    const std::string text = "<map version=\"1.2\" orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" "
                             "hexsidelength=\"12.9\" width=\"7\" height=\"5\" tilewidth=\"32\" tileheight=\"30\"/>";
    TMXMapInfo* info = nullptr;
    // captureLog gathers everything logged while the lambda runs; info is written through the
    // reference capture.
    const std::string log = captureLog([&] { info = parse(text, ""); });
    ASSERT_NE(info, nullptr);
    // The version 1.2 warning is logged, but parsing goes on and every later attribute is still
    // read.
    EXPECT_NE(log.find("tessera: TMXFormat: Unsupported TMX version: 1.2\n"), std::string::npos) << log;
    EXPECT_EQ(info->getOrientation(), TMXOrientationHex);
    EXPECT_EQ(info->getStaggerAxis(), TMXStaggerAxis_X);
    EXPECT_EQ(info->getStaggerIndex(), TMXStaggerIndex_Odd);
    // hexsidelength "12.9" is kept as an integer, so the fraction is dropped and 12 remains.
    EXPECT_EQ(info->getHexSideLength(), 12);
    EXPECT_EQ(info->getMapSize(), Size(7, 5));
    EXPECT_EQ(info->getTileSize(), Size(32, 30));

    // Orientation names map to the codes 0 to 3 in this order; orthogonal is 0.
    const struct
    {
        const char* orientation;
        int expected;
    } orientations[] = {{"orthogonal", 0}, {"hexagonal", 1}, {"isometric", 2}, {"staggered", 3}};
    for (const auto& o : orientations)
    {
        // These maps carry only version and orientation. The missing size and tile attributes do
        // not stop the parse.
        TMXMapInfo* map = parse("<map version=\"1.0\" orientation=\"" + std::string(o.orientation) + "\"/>", "");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getOrientation(), o.expected) << o.orientation;
        // Defaults: stagger along y, even rows.
        EXPECT_EQ(map->getStaggerAxis(), TMXStaggerAxis_Y);
        EXPECT_EQ(map->getStaggerIndex(), TMXStaggerIndex_Even);
    }
    // An orientation name outside the four is logged and still yields a map description.
    const std::string unsupported =
        captureLog([&] { info = parse("<map version=\"1.0\" orientation=\"round\"/>", ""); });
    EXPECT_NE(unsupported.find("tessera: TMXFomat: Unsupported orientation: 0\n"), std::string::npos) << unsupported;
    // The unknown name leaves the orientation at 0, the same code as orthogonal.
    EXPECT_EQ(info->getOrientation(), 0);
}

// Every way of having no usable XML ends in nullptr rather than an empty description, whether the
// XML comes as text or as a file.
TEST_F(TMXParserTest, TextThatIsEmptyOrDoesNotParseGivesNoDescription)
{
    EXPECT_EQ(parse("", ""), nullptr);
    EXPECT_EQ(parse("<map version=\"1.0\"><layer name=\"a\"", ""), nullptr);
    EXPECT_EQ(parse("not xml at all", ""), nullptr);
    // A file that was never written into the test bundle.
    EXPECT_EQ(TMXMapInfo::create(bundle.file("absent.tmx")), nullptr);
    // A file that exists but holds nothing behaves like a missing one.
    bundle.write("empty.tmx", "");
    EXPECT_EQ(TMXMapInfo::create(bundle.file("empty.tmx")), nullptr);
}

TEST_F(TMXParserTest, InlineAndExternalTilesets)
{
    // The fixture holds two inline tilesets and one external one, read in file order.
    const std::string file = fixture("external.tmx");
    TMXMapInfo* info = TMXMapInfo::create(file);
    ASSERT_NE(info, nullptr);
    // The file name is kept exactly as it was passed to create.
    EXPECT_EQ(info->getTMXFileName(), file);
    const auto& tilesets = info->getTilesets();
    ASSERT_EQ(tilesets.size(), 3);
    // First GIDs come from each tileset's firstgid attribute as it appears in the map: 1, 65, 129.
    EXPECT_EQ(tilesets.at(0)->_firstGid, 1);
    EXPECT_EQ(tilesets.at(1)->_firstGid, 65);
    EXPECT_EQ(tilesets.at(2)->_firstGid, 129);
    EXPECT_EQ(tilesets.at(1)->_name, "second");

    // The external one takes name, geometry and image from its own file;
    // the image path is relative to the map's folder, not the tileset's.
    TMXTilesetInfo* external = tilesets.at(2);
    EXPECT_EQ(external->_name, "ext");
    EXPECT_EQ(external->_tileSize, Size(8, 8));
    EXPECT_EQ(external->_spacing, 1);
    EXPECT_EQ(external->_margin, 1);
    EXPECT_EQ(external->_originSourceImage, "tiles.png");
    EXPECT_EQ(external->_sourceImage, fixture("tiles.png"));
    // The source attribute is kept as written in the map, relative to the map's folder.
    EXPECT_EQ(info->getExternalTilesetFileName(), "sets/ext.tsx");

    // Tile properties of the external tileset are keyed by its own first GID.
    const auto& tileProperties = info->getTileProperties();
    // 131 = first GID 129 + tile id 2 of the external tileset.
    ASSERT_EQ(tileProperties.count(131), 1u);
    EXPECT_EQ(tileProperties.at(131).asValueMap().at("kind").asString(), "ext");

    ASSERT_EQ(info->getLayers().size(), 1);
    // The first four cells use the external set's GIDs 129 to 132, and the rest use the first
    // inline set's GIDs 1 to 4. Cells from both kinds of tileset sit in one layer.
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{129, 130, 131, 132, 1, 2, 3, 4}));
}

// The map is opened by a bare file name with no folder part.
TEST_F(TMXParserTest, ExternalTilesetBesideAMapWithoutFolder)
{
    // The fixture texts are copied into the bundle so that the map and its tileset sit side by
    // side.
    bundle.write("flat.tmx", readFile(fixture("flat.tmx")));
    bundle.write("flat.tsx", readFile(fixture("flat.tsx")));
    // The tileset named by the map is found beside it even though the map path has no folder to
    // join it to.
    TMXMapInfo* info = TMXMapInfo::create("flat.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 1);
    EXPECT_EQ(info->getTilesets().at(0)->_name, "flat");
    // With no map folder, the image path stays exactly as the tileset wrote it.
    EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, "tiles.png");
}

TEST_F(TMXParserTest, ExternalTilesetsNamingOthersAreNotFollowed)
{
    TMXMapInfo* info = nullptr;
    // The log is captured so the refusals can be checked alongside the resulting tileset list.
    const std::string log = captureLog([&] { info = TMXMapInfo::create(fixture("nested.tmx")); });
    ASSERT_NE(info, nullptr);
    // A file naming another file (or itself) adds nothing; a missing file adds
    // nothing; the inline tileset after them keeps its own first GID.
    ASSERT_EQ(info->getTilesets().size(), 1) << log;
    // The one surviving tileset is the inline one written after the refused external ones.
    EXPECT_EQ(info->getTilesets().at(0)->_name, "after");
    // Its first GID 30 is its own attribute. Skipped external tilesets neither shift it nor take
    // GIDs before it.
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 30);
    // The message names the referring file by its path relative to the map, and the referred one
    // as written inside it.
    EXPECT_NE(log.find("tessera: TMXFormat: external tileset 'sets/outer.tsx' names another one ('ext.tsx'), not "
                       "followed"),
              std::string::npos)
        << log;
    // A tileset that names itself gets the same message.
    EXPECT_NE(log.find("names another one ('self.tsx')"), std::string::npos) << log;
}

TEST_F(TMXParserTest, LayerAttributes)
{
    // The first layer uses a fractional opacity and offset. The second has only required
    // attributes, the third is hidden, and the fourth has an opacity above 1.
    const std::string body = "<layer name=\"half\" width=\"2\" height=\"1\" opacity=\"0.5\" x=\"3\" y=\"-1.5\"/>"
                             "<layer name=\"plain\" width=\"2\" height=\"1\"/>"
                             "<layer name=\"hidden\" width=\"2\" height=\"1\" visible=\"0\" opacity=\"1\"/>"
                             "<layer name=\"wraps\" width=\"2\" height=\"1\" opacity=\"1.2\"/>";
    TMXMapInfo* info = parse(mapXML(body, 2, 1), "");
    ASSERT_NE(info, nullptr);
    const auto& layers = info->getLayers();
    ASSERT_EQ(layers.size(), 4);
    // Opacity is the attribute times 255 with the fraction dropped: 0.5 × 255 = 127.5, stored as
    // 127.
    EXPECT_EQ(layers.at(0)->_opacity, 127);
    EXPECT_TRUE(layers.at(0)->_visible);
    // The offset comes straight from the x and y attributes, fractions and negative values
    // included.
    EXPECT_EQ(layers.at(0)->_offset, Vec2(3, -1.5f));
    EXPECT_EQ(layers.at(0)->_layerSize, Size(2, 1));
    // Without an opacity attribute a layer is fully opaque (255); without a visible attribute it
    // is shown.
    EXPECT_EQ(layers.at(1)->_opacity, 255);
    EXPECT_TRUE(layers.at(1)->_visible);
    // visible="0" hides the layer; opacity is read separately, so it is still 255.
    EXPECT_FALSE(layers.at(2)->_visible);
    EXPECT_EQ(layers.at(2)->_opacity, 255);
    // 1.2 x 255 = 306, kept as its low 8 bits.
    EXPECT_EQ(layers.at(3)->_opacity, 306 & 0xFF);
    // None of the four layers has a data element.
    for (TMXLayerInfo* layer : layers)
        EXPECT_EQ(layer->_tiles, nullptr) << "no data element, no cells";
}

TEST_F(TMXParserTest, LayerDataInEveryEncoding)
{
    // Flip bits ride in the top of the GID: 2147483653 is the horizontal flag and id 5.
    const std::vector<uint32_t> gids = {1, 2147483653u, 0, 4, 3221225474u, 3, 536870913u, 2};
    // littleEndian packs each GID into four bytes, low byte first, which is the byte layout the
    // base64 cases encode.
    const std::string bytes = littleEndian(gids);
    // deflate with 15 writes a zlib stream and with 31 a gzip stream, following zlib's window-bits
    // convention. In the xml case, a tile without gid reads as 0, and the ninth tile falls past
    // the 4 × 2 layer and is dropped.
    const struct
    {
        const char* what;
        std::string data;
    } cases[] = {
        {"csv", "<data encoding=\"csv\">" + csv(gids, 4) + "</data>"},
        {"csv on one line with a trailing comma",
         "<data encoding=\"csv\">1,2147483653,0,4,3221225474,3,536870913,2,\n   </data>"},
        {"base64", "<data encoding=\"base64\">\n   " + base64(bytes) + "\n  </data>"},
        {"base64 zlib", "<data encoding=\"base64\" compression=\"zlib\">" + base64(deflate(bytes, 15)) + "</data>"},
        {"base64 gzip", "<data encoding=\"base64\" compression=\"gzip\">" + base64(deflate(bytes, 31)) + "</data>"},
        {"xml", "<data><tile gid=\"1\"/><tile gid=\"2147483653\"/><tile/><tile gid=\"4\"/><tile gid=\"3221225474\"/>"
                "<tile gid=\"3\"/><tile gid=\"536870913\"/><tile gid=\"2\"/><tile gid=\"9\"/></data>"},
    };
    for (const auto& c : cases)
    {
        // A 4 × 2 layer holds exactly eight cells, matching the eight GIDs, so no case should need
        // fitting.
        const std::string layer = "<layer name=\"l\" width=\"4\" height=\"2\">" + c.data + "</layer>";
        std::string log;
        TMXMapInfo* info = nullptr;
        log = captureLog([&] { info = parse(mapXML(layer, 4, 2), ""); });
        ASSERT_NE(info, nullptr) << c.what;
        ASSERT_EQ(info->getLayers().size(), 1) << c.what;
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), gids) << c.what;
        // "GIDs" appears only in the length-mismatch message. Its absence shows that no encoding
        // padded or cut, even the csv with a trailing comma and the xml with an extra tile.
        EXPECT_EQ(log.find("GIDs"), std::string::npos) << c.what << ": " << log;
    }
}

TEST_F(TMXParserTest, DataBlocksOfTheWrongLengthAreFittedToTheLayer)
{
    // Each case names the data block, the six cells expected after fitting, and the log line or an
    // empty string for none. Bytes ending inside a GID count only whole GIDs: 8 + 2 bytes give 2.
    // Non-numeric csv tokens read as 0 and "+5" as 5.
    const struct
    {
        const char* what;
        std::string data;
        std::vector<uint32_t> expected;
        const char* log;
    } cases[] = {
        {"short base64",
         "<data encoding=\"base64\">" + base64(littleEndian({7, 8, 9})) + "</data>",
         {7, 8, 9, 0, 0, 0},
         "tessera: TiledMap: layer 'l' data holds 3 GIDs, 6 expected"},
        {"long base64",
         "<data encoding=\"base64\">" + base64(littleEndian({1, 2, 3, 4, 5, 6, 7, 8})) + "</data>",
         {1, 2, 3, 4, 5, 6},
         "tessera: TiledMap: layer 'l' data holds 8 GIDs, 6 expected"},
        {"bytes that end inside a GID",
         "<data encoding=\"base64\">" + base64(littleEndian({1, 2}) + std::string("\x05\x00", 2)) + "</data>",
         {1, 2, 0, 0, 0, 0},
         "tessera: TiledMap: layer 'l' data holds 2 GIDs, 6 expected"},
        {"short zlib",
         "<data encoding=\"base64\" compression=\"zlib\">" + base64(deflate(littleEndian({4, 4}), 15)) + "</data>",
         {4, 4, 0, 0, 0, 0},
         "tessera: TiledMap: layer 'l' data holds 2 GIDs, 6 expected"},
        {"short csv",
         "<data encoding=\"csv\">1,2,\n3</data>",
         {1, 2, 3, 0, 0, 0},
         "tessera: TiledMap: layer 'l' data holds 3 GIDs, 6 expected"},
        {"long csv",
         "<data encoding=\"csv\">1,2,3,\n4,5,6,\n7,8</data>",
         {1, 2, 3, 4, 5, 6},
         "tessera: TiledMap: layer 'l' data holds 8 GIDs, 6 expected"},
        {"csv tokens that are no numbers", "<data encoding=\"csv\">x, 2,-,\n 4,+5,6</data>", {0, 2, 0, 4, 5, 6}, ""},
        {"xml cells past the layer are ignored",
         "<data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"3\"/><tile gid=\"4\"/><tile gid=\"5\"/>"
         "<tile gid=\"6\"/><tile gid=\"7\"/></data>",
         {1, 2, 3, 4, 5, 6},
         ""},
    };
    for (const auto& c : cases)
    {
        // A 3 × 2 layer: six cells are expected whatever the data holds.
        const std::string layer = "<layer name=\"l\" width=\"3\" height=\"2\">" + c.data + "</layer>";
        TMXMapInfo* info = nullptr;
        const std::string log = captureLog([&] { info = parse(mapXML(layer, 3, 2), ""); });
        ASSERT_NE(info, nullptr) << c.what;
        const TMXLayerInfo* parsed = info->getLayers().at(0);
        // The array is always sized to width × height, never to the number of GIDs found.
        EXPECT_EQ(parsed->_tilesCount, 6u) << c.what;
        EXPECT_EQ(tilesOf(parsed), c.expected) << c.what;
        // An empty expected log means no mismatch message may appear. The xml and the
        // malformed-token csv cases fit without logging.
        if (*c.log)
            EXPECT_NE(log.find(std::string(c.log) + "\n"), std::string::npos) << c.what << ": " << log;
        else
            EXPECT_EQ(log.find("GIDs"), std::string::npos) << c.what << ": " << log;
    }
}

TEST_F(TMXParserTest, UndecodableDataLeavesTheLayerWithoutCells)
{
    // Three ways for data to fail before any cell is filled: empty base64 text, bytes that are not
    // a deflate stream, and a gzip stream cut to its first 12 bytes.
    const struct
    {
        const char* what;
        std::string data;
        const char* log;
    } cases[] = {
        {"no base64 text", "<data encoding=\"base64\">  </data>", "tessera: TiledMap: decode data error\n"},
        {"not zlib", "<data encoding=\"base64\" compression=\"zlib\">" + base64("plainly not deflated") + "</data>",
         "tessera: TiledMap: inflate data error\n"},
        {"truncated gzip",
         "<data encoding=\"base64\" compression=\"gzip\">" +
             base64(deflate(littleEndian({1, 2, 3, 4}), 31).substr(0, 12)) + "</data>",
         "tessera: TiledMap: inflate data error\n"},
    };
    for (const auto& c : cases)
    {
        // An earlier block of the same layer does not survive a failed one.
        const std::string layer =
            "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,1,1,1</data>" + c.data + "</layer>";
        TMXMapInfo* info = nullptr;
        const std::string log = captureLog([&] { info = parse(mapXML(layer, 2, 2), ""); });
        ASSERT_NE(info, nullptr) << c.what;
        // The layer ends without an array even though the csv block alone would have filled it.
        EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr) << c.what;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    }
}

TEST_F(TMXParserTest, CellsWithoutAnArrayAndOversizedLayersAreRefused)
{
    // XML cells in a layer whose data is not plain XML have nowhere to go.
    TMXMapInfo* info = parse(mapXML("<layer name=\"a\" width=\"2\" height=\"1\"><tile gid=\"3\"/><tile gid=\"4\"/>"
                                    "</layer><layer name=\"b\" width=\"2\" height=\"1\"><data encoding=\"base64\">"
                                    "<tile gid=\"3\"/></data></layer>",
                                    2, 1),
                             "");
    ASSERT_NE(info, nullptr);
    // tile elements sitting directly under a layer, with no data element, create no array.
    EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr);

    const struct
    {
        const char* width;
        const char* height;
    } sizes[] = {{"100000", "100000"}, {"4097", "4096"}, {"-3", "2"}, {"nan", "2"}, {"1e30", "0"}, {"inf", "1"}};
    for (const auto& s : sizes)
    {
        // The refused layer still carries a csv and an xml data block, which must not allocate
        // cells once the size is refused.
        const std::string layer = "<layer name=\"big\" width=\"" + std::string(s.width) + "\" height=\"" +
                                  std::string(s.height) +
                                  "\"><data encoding=\"csv\">1,2,3</data><data><tile "
                                  "gid=\"1\"/></data></layer>";
        // The map itself is 1 × 1; the limit is checked against the layer's own width and height.
        const std::string log = captureLog([&] { info = parse(mapXML(layer, 1, 1), ""); });
        ASSERT_NE(info, nullptr) << s.width << " x " << s.height;
        const TMXLayerInfo* parsed = info->getLayers().at(0);
        // A refused layer's size is reset to zero rather than kept as written.
        EXPECT_EQ(parsed->_layerSize, Size::ZERO) << s.width << " x " << s.height;
        EXPECT_EQ(parsed->_tiles, nullptr);
        EXPECT_NE(log.find("tessera: TiledMap: layer 'big' of "), std::string::npos) << log;
        // 16777216 = 4096 × 4096, the limit quoted in the refusal.
        EXPECT_NE(log.find("refused (at most 16777216 tiles)"), std::string::npos) << log;
    }

    // The largest layer allowed is read.
    const std::string edge = "<layer name=\"edge\" width=\"4096\" height=\"4096\"/>";
    // 4096 × 4096 sits exactly at the limit and is accepted. With no data element, only the size
    // is checked.
    info = parse(mapXML(edge, 1, 1), "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getLayers().at(0)->_layerSize, Size(4096, 4096));
}

TEST_F(TMXParserTest, PropertiesAndWhoseTheyAre)
{
    // Property elements sit in several places. "p" is defined twice at map level. A bare property
    // comes before and after a tile inside a tileset. Tile 2 is defined twice. The layer's and
    // group's properties repeat a name. A property in a tileset written after a layer has no
    // owner.
    const std::string body =
        "<properties><property name=\"p\" value=\"first\"/><property name=\"p\" value=\"second\"/></properties>"
        "<tileset firstgid=\"5\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">"
        "<property name=\"beforeTile\" value=\"map\"/>"
        "<tile id=\"2\"><properties><property name=\"q\" value=\"one\"/><property name=\"q\" value=\"two\"/>"
        "</properties></tile>"
        "<tile id=\"2\"><properties><property name=\"r\" value=\"again\"/></properties></tile>"
        "<property name=\"afterTile\" value=\"tile\"/>"
        "</tileset>"
        "<layer name=\"l\" width=\"1\" height=\"1\"><properties><property name=\"a\" value=\"1\"/>"
        "<property name=\"a\" value=\"2\"/></properties></layer>"
        "<tileset firstgid=\"40\" name=\"late\" tilewidth=\"8\" tileheight=\"8\">"
        "<property name=\"orphan\" value=\"x\"/></tileset>"
        "<objectgroup name=\"g\"><properties><property name=\"b\" value=\"1\"/><property name=\"b\" value=\"2\"/>"
        "</properties><object name=\"o\" x=\"1\" y=\"2\"><properties><property name=\"x\" value=\"99\"/>"
        "<property name=\"c\" value=\"1\"/><property name=\"c\" value=\"2\"/></properties></object></objectgroup>";
    TMXMapInfo* info = nullptr;
    const std::string log = captureLog([&] { info = parse(mapXML(body, 1, 1), ""); });
    ASSERT_NE(info, nullptr);
    // Map, layer and group: the first definition wins.
    EXPECT_EQ(info->getProperties().at("p").asString(), "first");
    // A tileset property written before any tile goes to the map, not the tileset.
    EXPECT_EQ(info->getProperties().at("beforeTile").asString(), "map");
    EXPECT_EQ(info->getLayers().at(0)->getProperties().at("a").asString(), "1");
    EXPECT_EQ(info->getObjectGroups().at(0)->getProperty("b").asString(), "1");
    // Objects and tiles: the last wins, standard keys included.
    const ValueMap object = info->getObjectGroups().at(0)->getObject("o");
    EXPECT_EQ(object.at("c").asString(), "2");
    // An object property named like a standard key replaces it: "x" becomes the string "99"
    // instead of the numeric position.
    EXPECT_EQ(object.at("x").getType(), Value::Type::STRING);
    EXPECT_EQ(object.at("x").asString(), "99");
    // A tile's properties: parent GID = first GID + id; a later element for
    // the same tile starts afresh; a property after a tile is still the tile's.
    const ValueMap& tile = info->getTileProperties().at(7).asValueMap();
    // Both definitions of "q" are gone, because the second element for tile 2 replaced the first's
    // map.
    EXPECT_EQ(tile.count("q"), 0u);
    EXPECT_EQ(tile.at("r").asString(), "again");
    EXPECT_EQ(tile.at("afterTile").asString(), "tile");
    // The property after the tile went only to the tile, not also to the map.
    EXPECT_EQ(info->getProperties().count("afterTile"), 0u);
    // After a layer ends, a tileset's property belongs to nothing.
    EXPECT_NE(log.find("TMX tile map: Parent element is unsupported. Cannot add property named 'orphan' with value "
                       "'x'\n"),
              std::string::npos)
        << log;
    // The orphan is logged and dropped, and the map does not pick it up.
    EXPECT_EQ(info->getProperties().count("orphan"), 0u);
}

TEST_F(TMXParserTest, ObjectsArePlacedBottomUpInPoints)
{
    const std::string body =
        "<objectgroup name=\"things\" x=\"1\" y=\"2\">"
        "<object id=\"3\" name=\"box\" type=\"crate\" x=\"10.9\" y=\"32\" width=\"20\" height=\"16\" "
        "rotation=\"45.5\"/>"
        "<object name=\"shape\" x=\"0\" y=\"0\"><polygon points=\"0,0 32,0 32,-16\"/></object>"
        "<object name=\"line\" x=\"0\" y=\"0\"><polyline points=\"5,6  7 ,9,1\"/></object>"
        "</objectgroup><objectgroup name=\"plain\">"
        "<object name=\"shape\" x=\"4\" y=\"8\"><polygon points=\"0,0 32,0 32,-16\"/></object></objectgroup>";
    // Runs at content scale 1 and 2. Object positions and sizes are divided by the scale; group
    // offsets, points and rotation are not.
    for (float scale : {1.0f, 2.0f})
    {
        // director comes from the test fixture; the scale must be set before parsing because the
        // parser reads it while building objects.
        director->setContentScaleFactor(scale);
        TMXMapInfo* info = parse(mapXML(body, 10, 10, 32, 32), "");
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getObjectGroups().size(), 2);
        TMXObjectGroup* group = info->getObjectGroups().at(0);
        EXPECT_EQ(group->getGroupName(), "things");
        // Group offset in tiles times the 32-pixel tile size: (1 × 32, 2 × 32) = (32, 64), the
        // same at both scales.
        EXPECT_EQ(group->getPositionOffset(), Vec2(32, 64));

        const ValueMap box = group->getObject("box");
        EXPECT_EQ(box.at("name").asString(), "box");
        EXPECT_EQ(box.at("type").asString(), "crate");
        // The id is kept as the string "3", not as a number.
        EXPECT_EQ(box.at("id").asString(), "3");
        // An object without a gid attribute has a null gid entry, not a missing one.
        EXPECT_TRUE(box.at("gid").isNull());
        // x = offset + x (as an integer); y = map height - y - offset - height: the bottom edge.
        EXPECT_FLOAT_EQ(box.at("x").asFloat(), (32 + 10) / scale);
        // 320 = 10 rows × 32 pixels. 320 - 32 - 64 - 16 = 208, divided by the scale.
        EXPECT_FLOAT_EQ(box.at("y").asFloat(), (320 - 32 - 64 - 16) / scale);
        EXPECT_FLOAT_EQ(box.at("width").asFloat(), 20 / scale);
        EXPECT_FLOAT_EQ(box.at("height").asFloat(), 16 / scale);
        // Rotation is stored as a double and is not scaled.
        EXPECT_DOUBLE_EQ(box.at("rotation").asDouble(), 45.5);

        // Points stay raw pixels relative to the object, y downward, moved by the group offset.
        const ValueMap shape = group->getObject("shape");
        const ValueVector& points = shape.at("points").asValueVector();
        ASSERT_EQ(points.size(), 3u);
        // Point x 32 plus the group's x offset 32.
        EXPECT_EQ(points[2].asValueMap().at("x").asInt(), 32 + 32);
        EXPECT_EQ(points[2].asValueMap().at("y").asInt(), -16 + 64);
        // Point coordinates are stored as integers.
        EXPECT_EQ(points[2].asValueMap().at("x").getType(), Value::Type::INTEGER);
        const ValueMap polyline = group->getObject("line");
        // Polyline points go under their own key, apart from polygon points.
        const ValueVector& line = polyline.at("polylinePoints").asValueVector();
        ASSERT_EQ(line.size(), 3u);
        EXPECT_EQ(line[0].asValueMap().at("x").asInt(), 5 + 32);
        EXPECT_EQ(line[1].asValueMap().count("y"), 0u) << "a pair without its second part";
        EXPECT_EQ(line[2].asValueMap().at("y").asInt(), 9 + 64);

        const ValueMap plain = info->getObjectGroups().at(1)->getObject("shape");
        // The second group has no offset and the object no height: 320 - 8 = 312, divided by the
        // scale.
        EXPECT_FLOAT_EQ(plain.at("y").asFloat(), (320 - 8) / scale);
        const ValueVector& plainPoints = plain.at("points").asValueVector();
        // Without a group offset, points keep their raw pixel values.
        EXPECT_EQ(plainPoints[2].asValueMap().at("x").asInt(), 32);
        EXPECT_EQ(plainPoints[2].asValueMap().at("y").asInt(), -16);
    }
    // getObject with a name no object has returns an empty map.
    EXPECT_TRUE(parse(mapXML("<objectgroup name=\"g\"/>", 1, 1), "")->getObjectGroups().at(0)->getObject("x").empty());
}

TEST_F(TMXParserTest, ElementsWithoutTheirOwnerDoNothing)
{
    // Nothing to attach to: no crash, nothing added.
    TMXMapInfo* info = parse(mapXML("<tile id=\"1\"/><data encoding=\"csv\">1</data><object x=\"1\"/>"
                                    "<polygon points=\"1,1\"/><image source=\"a.png\"/><tileoffset x=\"1\"/>",
                                    1, 1),
                             "");
    // The parse itself succeeds; only the ownerless elements are ignored.
    ASSERT_NE(info, nullptr);
    // The csv data outside a layer creates no layer, and the tile outside a tileset creates no
    // tile properties.
    EXPECT_TRUE(info->getLayers().empty());
    EXPECT_TRUE(info->getTilesets().empty());
    EXPECT_TRUE(info->getTileProperties().empty());
}

TEST_F(TMXParserTest, ImagePathsAndTileOffsets)
{
    // A tileset with spacing, margin, a negative tile offset, and an image in a subfolder.
    const std::string body = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" spacing=\"2\" "
                             "margin=\"3\"><tileoffset x=\"4\" y=\"-6\"/><image source=\"img/tiles.png\"/></tileset>";
    // Parsed from text with resource folder "/res", which is joined to the image path with a
    // slash.
    TMXMapInfo* fromText = parse(mapXML(body, 1, 1), "/res");
    ASSERT_NE(fromText, nullptr);
    TMXTilesetInfo* tileset = fromText->getTilesets().at(0);
    EXPECT_EQ(tileset->_sourceImage, "/res/img/tiles.png");
    // The path exactly as written is kept beside the resolved one.
    EXPECT_EQ(tileset->_originSourceImage, "img/tiles.png");
    EXPECT_EQ(tileset->_tileOffset, Vec2(4, -6));
    EXPECT_EQ(tileset->_spacing, 2);
    EXPECT_EQ(tileset->_margin, 3);
    // With an empty resource folder, the resolved path equals the written one.
    EXPECT_EQ(parse(mapXML(body, 1, 1), "")->getTilesets().at(0)->_sourceImage, "img/tiles.png");

    bundle.write("maps/m.tmx", mapXML(body, 1, 1));
    // Parsed from a file in "maps", so the image resolves against the map's folder rather than a
    // resource folder.
    TMXMapInfo* fromFile = TMXMapInfo::create(bundle.file("maps/m.tmx"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getTilesets().at(0)->_sourceImage, bundle.file("maps/img/tiles.png"));
}

TEST_F(TMXParserTest, InfiniteMapChunksLandInTheirCells)
{
    // Two 2 x 2 chunks at (-2, 0) and (2, 1) of a 4 x 2 map: the layer spans
    // columns -2..3 and rows 0..2, empty where no chunk is.
    const std::vector<uint32_t> left = {1, 2, 3, 4}, right = {5, 6, 7, 2147483653u};
    // 6 columns (-2..3) by 3 rows (0..2) = 18 cells. The right chunk, at column 2, starts at index
    // 2 - (-2) = 4 of rows 1 and 2.
    const std::vector<uint32_t> spanned = {1, 2, 0, 0, 0, 0, //
                                           3, 4, 0, 0, 5, 6, //
                                           0, 0, 0, 0, 7, 2147483653u};
    // Builds a 2 × 2 chunk element at the given position around an encoded body.
    auto chunk = [](int x, int y, const std::string& body) {
        return "<chunk x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"2\" height=\"2\">" +
               body + "</chunk>\n";
    };
    // Builds one tile element per GID for the xml case.
    auto xmlCells = [](const std::vector<uint32_t>& gids) {
        std::string cells;
        for (uint32_t gid : gids)
            cells += "<tile gid=\"" + std::to_string(gid) + "\"/>";
        return cells;
    };
    const struct
    {
        const char* what;
        std::string data;
    } cases[] = {
        {"csv", "<data encoding=\"csv\">\n" + chunk(-2, 0, csv(left, 2)) + chunk(2, 1, csv(right, 2)) + "</data>"},
        {"base64", "<data encoding=\"base64\">" + chunk(-2, 0, base64(littleEndian(left))) +
                       chunk(2, 1, base64(littleEndian(right))) + "</data>"},
        {"base64 zlib", "<data encoding=\"base64\" compression=\"zlib\">" +
                            chunk(-2, 0, base64(deflate(littleEndian(left), 15))) +
                            chunk(2, 1, base64(deflate(littleEndian(right), 15))) + "</data>"},
        {"base64 gzip", "<data encoding=\"base64\" compression=\"gzip\">" +
                            chunk(2, 1, base64(deflate(littleEndian(right), 31))) +
                            chunk(-2, 0, base64(deflate(littleEndian(left), 31))) + "</data>"},
        {"xml", "<data>" + chunk(-2, 0, xmlCells(left)) + chunk(2, 1, xmlCells(right)) + "</data>"},
    };
    for (const auto& c : cases)
    {
        // The layer's own x of 1 adds to its offset; width 4 and height 2 are replaced by the span
        // of its chunks.
        const std::string layer = "<layer name=\"l\" width=\"4\" height=\"2\" x=\"1\">" + c.data + "</layer>";
        TMXMapInfo* info = nullptr;
        const std::string log = captureLog(
            [&] { info = parse(mapXML(layer, 4, 2, 8, 8, "orientation=\"orthogonal\" infinite=\"1\""), ""); });
        ASSERT_NE(info, nullptr) << c.what;
        ASSERT_EQ(info->getLayers().size(), 1) << c.what;
        const TMXLayerInfo* l = info->getLayers().at(0);
        // The layer size becomes the chunks' span, 6 × 3, not the declared 4 × 2.
        EXPECT_EQ(l->_layerSize, Size(6, 3)) << c.what;
        EXPECT_EQ(tilesOf(l), spanned) << c.what;
        // Column -2 and row 0 of the map, with the file's own offset of one column;
        // rows count from the layer's top, three rows against the map's two.
        EXPECT_EQ(l->_offset, Vec2(-1, 1)) << c.what;
        // An empty log: every chunk held exactly its 2 × 2 GIDs.
        EXPECT_EQ(log, "") << c.what;
    }
}

TEST_F(TMXParserTest, ChunksThatDoNotFitAreRefusedOrFitted)
{
    auto layerOf = [](const std::string& chunks) {
        // Every case is a 4 × 2 csv layer whose data is made only of the given chunks; the map
        // element carries no infinite attribute.
        return "<layer name=\"l\" width=\"4\" height=\"2\"><data encoding=\"csv\">" + chunks + "</data></layer>";
    };
    TMXMapInfo* info = nullptr;
    // A short chunk is filled with empty cells, a long one cut.
    std::string log = captureLog([&] {
        // The 2 × 1 chunk holds one GID and the 1 × 1 chunk holds two; together they span columns
        // 0 to 2 of row 0.
        info = parse(mapXML(layerOf("<chunk x=\"0\" y=\"0\" width=\"2\" height=\"1\">7</chunk>"
                                    "<chunk x=\"2\" y=\"0\" width=\"1\" height=\"1\">8,9</chunk>"),
                            4, 2),
                     "");
    });
    ASSERT_NE(info, nullptr);
    // The missing second GID of the first chunk is 0, and the second chunk's extra 9 is cut.
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{7, 0, 8}));
    // Each mismatch names the source ("map text" for a parse from text), the layer, the chunk's
    // origin, and the count it should hold.
    EXPECT_EQ(log, "tessera: TiledMap: map text: layer 'l': chunk at (0, 0) does not hold 2 GIDs\n"
                   "tessera: TiledMap: map text: layer 'l': chunk at (2, 0) does not hold 1 GIDs\n");

    // Chunks of no size or past the cell limit are left out; chunks spanning more than it leave no cells.
    log = captureLog([&] {
        // A 0 × 2 chunk, a 5000 × 5000 chunk (25000000 cells, over 16777216), and one valid 1 × 1
        // chunk.
        info = parse(mapXML(layerOf("<chunk x=\"0\" y=\"0\" width=\"0\" height=\"2\"></chunk>"
                                    "<chunk x=\"0\" y=\"0\" width=\"5000\" height=\"5000\">1</chunk>"
                                    "<chunk x=\"1\" y=\"0\" width=\"1\" height=\"1\">4</chunk>"),
                            4, 2),
                     "");
    });
    ASSERT_NE(info, nullptr);
    // Refused chunks do not count toward the span, so the layer is only the one cell of the chunk
    // at (1, 0).
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), (std::vector<uint32_t>{4}));
    EXPECT_NE(log.find("chunk of 0 x 2 cells at (0, 0) refused"), std::string::npos) << log;
    EXPECT_NE(log.find("chunk of 5000 x 5000 cells at (0, 0) refused"), std::string::npos) << log;

    log = captureLog([&] {
        // Each chunk is small, but their span is 16000000 - (-16000000) + 1 = 32000001 columns.
        info = parse(mapXML(layerOf("<chunk x=\"-16000000\" y=\"0\" width=\"1\" height=\"1\">1</chunk>"
                                    "<chunk x=\"16000000\" y=\"0\" width=\"1\" height=\"1\">2</chunk>"),
                            4, 2),
                     "");
    });
    ASSERT_NE(info, nullptr);
    // A span over the limit leaves the layer with no array at all, not even for its valid chunks.
    EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr);
    EXPECT_NE(log.find("chunks span 32000001 x 1 tiles, refused"), std::string::npos) << log;
}

TEST_F(TMXParserTest, AMapFileThatDoesNotParseIsNamed)
{
    // The same truncated text that gives nullptr when parsed from a string, written as a file.
    bundle.write("broken.tmx", "<map version=\"1.0\"><layer name=\"a\"");
    std::string log;
    // create returns nullptr, and the SAX parser's error line names the full path of the file that
    // failed.
    log = captureLog([&] { EXPECT_EQ(TMXMapInfo::create(bundle.file("broken.tmx")), nullptr); });
    EXPECT_NE(log.find("tessera: SAXParser: Error parsing xml file " + bundle.file("broken.tmx") + ": "),
              std::string::npos)
        << log;
}
