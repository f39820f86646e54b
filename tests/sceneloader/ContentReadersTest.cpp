/*
 * Tests the sprite, particle and tile-map readers in both directions: writing option tables from
 * XML elements, and building or updating nodes from those tables. WrittenOptions runs one reader
 * over one parsed element into its own builder. Tests read the finished table back either as typed
 * options or as a raw table handed to setPropsWithFlatBuffers or createNodeWithFlatBuffers.
 * CountingSprite records which sprite setters run and in what order. Full-load tests convert
 * bundle documents, load them with CSLoader, and check the tree, the drawn pixels, or the error
 * label left in place of a broken map.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "editor-support/studio/readers/GameMapReader.h"
#include "editor-support/studio/readers/ParticleReader.h"
#include "editor-support/studio/readers/SpriteReader.h"
#include "effects/ParticleSystemQuad.h"
#include "effects/TMXTiledMap.h"
#include "scene/Label.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "sceneloader/LoaderTestSupport.h"

using namespace loader_test;
using studio::FlatBuffersSerialize;
using studio::SpriteReader;

namespace {

// Options a reader writes from one XML element, inside a conversion of the serializer so that
// sheets it names are listed; the list is read back before the conversion's builder goes.
struct WrittenOptions
{
    // The reader writes its options into this object's own builder, and Finish makes the table the
    // buffer's root. Pointers from table() and as() stay valid only while this object lives.
    WrittenOptions(studio::NodeReaderProtocol* reader, const std::string& xml)
    {
        document.Parse(xml.c_str());
        // RootElement is the single element given, so the reader sees the test's attributes and
        // children directly.
        auto options = reader->createOptionsWithFlatBuffers(document.RootElement(), &builder);
        builder.Finish(options);
    }
    const flatbuffers::Table* table() const
    {
        // Returned untyped so it can go straight to the readers' setProps and createNode methods,
        // which take a raw table.
        return flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    }
    template <typename T> const T* as() const { return flatbuffers::GetRoot<T>(builder.GetBufferPointer()); }

    tinyxml2::XMLDocument document;
    flatbuffers::FlatBufferBuilder builder;
};

// Counts the sprite setters the reader applies only for values other than the neutral ones.
struct CountingSprite : Sprite
{
    // init runs before autorelease so the sprite is complete before the pool owns it. Any setter
    // calls made during init are cleared by the caller.
    static CountingSprite* create()
    {
        auto sprite = new CountingSprite();
        sprite->init();
        sprite->autorelease();
        return sprite;
    }
    // Records the value and still calls the base setter, so getDisplayedOpacity below reflects
    // what was applied.
    void setOpacity(uint8_t opacity) override
    {
        calls.push_back("opacity " + std::to_string(opacity));
        Sprite::setOpacity(opacity);
    }
    void setColor(const Color3B& color) override
    {
        calls.push_back("color");
        Sprite::setColor(color);
    }
    std::vector<std::string> calls;
};

// The text of the error label a map node holds, or "".
std::string labelText(Node* node)
{
    // Only a node with exactly one child that is a Label counts. Anything else gives an empty
    // string, as for a map that was built.
    auto label = node->getChildrenCount() == 1 ? dynamic_cast<Label*>(node->getChildren().at(0)) : nullptr;
    return label ? label->getString() : std::string();
}

class SpriteReaderTest : public LoaderTest
{
protected:
    // The base SetUp runs first so the bundle paths exist before sheet.plist is read. The frames
    // then resolve for every PlistSubImage case in this fixture.
    void SetUp() override
    {
        LoaderTest::SetUp();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    }
};

TEST_F(SpriteReaderTest, BlendStructIsAlwaysWrittenAndApplied)
{
    WrittenOptions plain(SpriteReader::getInstance(), "<Sprite />");
    auto options = plain.as<flatbuffers::SpriteOptions>();
    ASSERT_TRUE(options->blendFunc());
    // With no BlendFunc element, the struct is still written with source 1 and destination 771.
    // The file data table is also present, with an empty path and type 0.
    EXPECT_EQ(options->blendFunc()->src(), 1);
    EXPECT_EQ(options->blendFunc()->dst(), 771);
    EXPECT_EQ(options->fileData()->path()->str(), "");
    EXPECT_EQ(options->fileData()->type(), 0);

    Sprite* sprite = Sprite::create();
    // The sprite starts additive, so the check shows that the written values replace what the
    // sprite had.
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    SpriteReader::getInstance()->setPropsWithFlatBuffers(sprite, plain.table());
    EXPECT_EQ(sprite->getBlendFunc().src, 1u);
    EXPECT_EQ(sprite->getBlendFunc().dst, 771u);

    // Attributes of a later element overwrite one by one; "xyz" reads as 0.
    WrittenOptions twice(SpriteReader::getInstance(),
                         R"(<Sprite><BlendFunc Src="770" Dst="1" /><BlendFunc Dst="xyz" /></Sprite>)");
    // Src 770 survives from the first element. The second element's Dst reads as 0 and overwrites
    // the 1.
    EXPECT_EQ(twice.as<flatbuffers::SpriteOptions>()->blendFunc()->src(), 770);
    EXPECT_EQ(twice.as<flatbuffers::SpriteOptions>()->blendFunc()->dst(), 0);

    // A table without the struct leaves the sprite's blend function alone.
    flatbuffers::FlatBufferBuilder builder;
    // An options table with no fields at all, not even the blend struct.
    builder.Finish(flatbuffers::CreateSpriteOptions(builder));
    Sprite* untouched = Sprite::create();
    untouched->setBlendFunc(BlendFunc::ADDITIVE);
    SpriteReader::getInstance()->setPropsWithFlatBuffers(
        untouched, flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    EXPECT_EQ(untouched->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
}

TEST_F(SpriteReaderTest, ColourOpacityAndFlipsAreAppliedOnlyWhenNotNeutral)
{
    struct Case
    {
        const char* xml;
        std::vector<std::string> calls;
        uint8_t opacity;
    };
    // The node reader's calls come first: opacity from "Alpha" when not 255, the colour always.
    const Case cases[] = {
        // Alpha byte 255 and white: the opacity the node reader set from "Alpha" stays.
        {R"(<Sprite Alpha="100"><CColor A="255" R="255" G="255" B="255" /></Sprite>)", {"opacity 100", "color"}, 100},
        // An alpha byte of 0 is applied after it and replaces it.
        {R"(<Sprite Alpha="100"><CColor A="0" R="255" G="255" B="255" /></Sprite>)",
         {"opacity 100", "color", "opacity 0"},
         0},
        {R"(<Sprite><CColor A="255" R="1" G="255" B="255" /></Sprite>)", {"color", "color"}, 255},
    };
    for (const Case& c : cases)
    {
        WrittenOptions written(SpriteReader::getInstance(), c.xml);
        CountingSprite* sprite = CountingSprite::create();
        // Drops whatever create and init recorded, so only the calls made by
        // setPropsWithFlatBuffers are compared.
        sprite->calls.clear();
        SpriteReader::getInstance()->setPropsWithFlatBuffers(sprite, written.table());
        EXPECT_EQ(sprite->calls, c.calls) << c.xml;
        EXPECT_EQ(sprite->getDisplayedOpacity(), c.opacity) << c.xml;
    }

    // False flags never unflip; true ones flip.
    WrittenOptions unflipped(SpriteReader::getInstance(), "<Sprite />");
    Sprite* flipped = Sprite::create();
    flipped->setFlippedX(true);
    SpriteReader::getInstance()->setPropsWithFlatBuffers(flipped, unflipped.table());
    EXPECT_TRUE(flipped->isFlippedX());
    EXPECT_FALSE(flipped->isFlippedY());
    WrittenOptions flips(SpriteReader::getInstance(), R"(<Sprite FlipX="True" FlipY="True" />)");
    Sprite* plain = Sprite::create();
    SpriteReader::getInstance()->setPropsWithFlatBuffers(plain, flips.table());
    EXPECT_TRUE(plain->isFlippedX());
    EXPECT_TRUE(plain->isFlippedY());
}

TEST_F(SpriteReaderTest, ResourceTypesAndListedSheets)
{
    auto serializer = FlatBuffersSerialize::getInstance();
    // _isSimulator is state on the shared serializer. It is saved here and restored after the loop
    // so later tests see the old mode.
    const bool saved = serializer->_isSimulator;
    struct Case
    {
        const char* type;
        bool simulator;
        int resourceType;
    };
    // Normal and Default give 0, and PlistSubImage gives 1. MarkedSubImage gives 1 normally but 0
    // in simulator mode, and an unknown type gives 1 in simulator mode.
    const Case cases[] = {{"Normal", false, 0},         {"Default", false, 0},       {"PlistSubImage", false, 1},
                          {"MarkedSubImage", false, 1}, {"MarkedSubImage", true, 0}, {"Other", true, 1}};
    for (const Case& c : cases)
    {
        serializer->_isSimulator = c.simulator;
        EXPECT_EQ(SpriteReader::getInstance()->getResourceType(c.type), c.resourceType) << c.type;
        // Inside a conversion, a type-1 frame lists its sheet among the file's textures.
        const std::string path = writeDocument(
            "typed.csd", std::string("<AbstractNodeData Name=\"s\" ctype=\"SpriteObjectData\"><FileData Type=\"") +
                             c.type + "\" Path=\"green.png\" Plist=\"sheet.plist\" /></AbstractNodeData>");
        flatbuffers::FlatBufferBuilder* builder = serializer->createFlatBuffersWithXMLFileForSimulator(path);
        ASSERT_TRUE(builder);
        auto scene = flatbuffers::GetCSParseBinary(builder->GetBufferPointer());
        // A type-1 frame adds its plist to the file's texture list, so the count is 1 for type 1
        // and 0 otherwise.
        EXPECT_EQ(scene->textures()->size(), c.resourceType == 1 ? 1u : 0u) << c.type;
        // The options are stored as an untyped table, so the first child's data is cast to the
        // sprite options the sprite reader wrote.
        auto sprite = reinterpret_cast<const flatbuffers::SpriteOptions*>(
            scene->nodeTree()->children()->Get(0)->options()->data());
        EXPECT_EQ(sprite->fileData()->type(), c.resourceType) << c.type;
        // The builder came from the serializer, and deleteFlatBufferBuilder hands it back.
        serializer->deleteFlatBufferBuilder(builder);
    }
    serializer->_isSimulator = saved;

    // Outside a conversion a reader lists nothing: its builder is nobody's.
    WrittenOptions alone(SpriteReader::getInstance(),
                         R"(<Sprite><FileData Type="PlistSubImage" Plist="a.plist" /></Sprite>)");
    // The serializer's texture list stays empty: a reader running on its own builder does not add
    // the plist it writes.
    EXPECT_TRUE(serializer->_textures.empty());
    EXPECT_EQ(alone.as<flatbuffers::SpriteOptions>()->fileData()->plist()->str(), "a.plist");

    // A second element overwrites what it gives; the type is not reset.
    WrittenOptions twice(SpriteReader::getInstance(), R"(<Sprite><FileData Type="PlistSubImage" Path="a.png" />
        <FileData Path="b.png" Plist="b.plist" /></Sprite>)");
    auto fileData = twice.as<flatbuffers::SpriteOptions>()->fileData();
    EXPECT_EQ(fileData->path()->str(), "b.png");
    EXPECT_EQ(fileData->plist()->str(), "b.plist");
    EXPECT_EQ(fileData->type(), 1);
}

TEST_F(SpriteReaderTest, ImagesFromFilesAndSheetFrames)
{
    struct Case
    {
        const char* xml;
        float width; // the content size the image gives; 0 when the sprite has none
    };
    // A frame found in the sheet gives 16, and solid.png gives 8. A frame missing from the cache
    // or a missing file leaves the sprite at the 99 taken from the node's Size.
    const Case cases[] = {
        {R"(<Sprite><Size X="99" Y="99" /><FileData Type="PlistSubImage" Path="green.png" Plist="sheet.plist" /></Sprite>)",
         16},
        {R"(<Sprite><Size X="99" Y="99" /><FileData Type="Normal" Path="solid.png" /></Sprite>)", 8},
        // Not in the cache, although the sheet exists; a missing file.
        {R"(<Sprite><Size X="99" Y="99" /><FileData Type="PlistSubImage" Path="nope.png" Plist="sheet.plist" /></Sprite>)",
         99},
        {R"(<Sprite><Size X="99" Y="99" /><FileData Type="Normal" Path="gone.png" /></Sprite>)", 99},
    };
    for (const Case& c : cases)
    {
        WrittenOptions written(SpriteReader::getInstance(), c.xml);
        Node* sprite = SpriteReader::getInstance()->createNodeWithFlatBuffers(written.table());
        ASSERT_TRUE(dynamic_cast<Sprite*>(sprite)) << c.xml;
        EXPECT_EQ(sprite->getContentSize().width, c.width) << c.xml;
    }

    // Absent node options and resource: a bare sprite, no image.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(flatbuffers::CreateSpriteOptions(builder));
    Node* bare = SpriteReader::getInstance()->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    ASSERT_TRUE(dynamic_cast<Sprite*>(bare));
    EXPECT_EQ(bare->getContentSize().width, 0.0f);
    // A null table also gives a Sprite, so callers get a node even with no options to read.
    EXPECT_TRUE(dynamic_cast<Sprite*>(SpriteReader::getInstance()->createNodeWithFlatBuffers(nullptr)));
}

TEST_F(LoaderTest, LoadedSpriteShowsItsSheetFrame)
{
    Node* root = CSLoader::createNode(convert("sprites.csd"));
    ASSERT_TRUE(root);
    ASSERT_EQ(childNames(root), (std::vector<std::string>{"sheet-sprite", "file-sprite", "missing-frame"}));
    auto sheetSprite = dynamic_cast<Sprite*>(childNamed(root, "sheet-sprite"));
    ASSERT_TRUE(sheetSprite);
    // Origin x 16 shows that the frame taken from the sheet is the right-hand one, not the sheet's
    // first frame.
    EXPECT_EQ(sheetSprite->getSpriteFrame()->getRect().origin.x, 16.0f);
    // The sprite with a missing frame keeps the 3-wide size the document gives it.
    EXPECT_EQ(childNamed(root, "missing-frame")->getContentSize().width, 3.0f);

    StagedScene staged;
    staged.scene->addChild(root);
    render(staged.scene);
    // These pixels fall inside the sheet frame drawn at its position. The black ones beside it
    // show that nothing else was drawn there.
    EXPECT_EQ(readPixel(20, 24), kGreen) << "the sheet frame at its position";
    EXPECT_EQ(readPixel(27, 31), kGreen);
    EXPECT_EQ(readPixel(50, 24), kBlue) << "the image file";
    EXPECT_EQ(readPixel(35, 24), kBlack);
    EXPECT_EQ(readPixel(10, 24), kBlack) << "never the sheet's other frame";
}

TEST_F(LoaderTest, ParticlesAndTileMaps)
{
    Node* root = CSLoader::createNode(convert("content.csd"));
    ASSERT_TRUE(root);
    // The broken map is left out with its subtree, and so is a particle file that is none.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"spark", "no-spark", "map-ok", "map-empty", "map-hidden",
                                                          "map-nolayer", "map-missing"}));

    auto spark = dynamic_cast<ParticleSystemQuad*>(childNamed(root, "spark"));
    ASSERT_TRUE(spark);
    // The particle node takes the blend function, position type and scale stored for it in
    // content.csd.
    EXPECT_EQ(spark->getBlendFunc().src, 1u);
    EXPECT_EQ(spark->getBlendFunc().dst, 1u);
    EXPECT_EQ(spark->getPositionType(), ParticleSystem::PositionType::GROUPED);
    EXPECT_EQ(spark->getScaleX(), 2.0f);

    // A particle entry whose file cannot be used leaves a plain Node, which still takes its
    // position and scale from the node options.
    Node* noSpark = childNamed(root, "no-spark");
    EXPECT_EQ(typeid(*noSpark), typeid(Node));
    EXPECT_EQ(noSpark->getPosition(), Vec2(11, 21));
    EXPECT_EQ(noSpark->getScaleX(), 3.0f);

    auto map = dynamic_cast<TMXTiledMap*>(childNamed(root, "map-ok"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getContentSize().width, 16.0f) << "the map's own size, not the editor's";
    EXPECT_TRUE(dynamic_cast<TMXTiledMap*>(childNamed(root, "map-hidden")));

    struct ErrorNode
    {
        const char* name;
        const char* label;
    };
    // A map that fails the gid check becomes a plain Node holding one label. The label names the
    // failing layer, or names '' when the layer has no name.
    const ErrorNode errors[] = {{"map-empty", "Some error of gid are in TMX Layer 'nothing'"},
                                {"map-nolayer", "Some error of gid are in TMX Layer ''"}};
    for (const ErrorNode& e : errors)
    {
        Node* node = childNamed(root, e.name);
        ASSERT_TRUE(node) << e.name;
        EXPECT_EQ(typeid(*node), typeid(Node)) << e.name;
        EXPECT_EQ(node->getScaleX(), 1.0f) << e.name;
        EXPECT_EQ(labelText(node), e.label) << e.name;
    }
    // A missing map file gives a plain Node with its position, and no label is checked.
    Node* missing = childNamed(root, "map-missing");
    EXPECT_EQ(typeid(*missing), typeid(Node));
    EXPECT_EQ(missing->getPosition(), Vec2(7, 8));
}

TEST_F(LoaderTest, MapLayersAreCheckedAgainstTheSmallestFirstGid)
{
    // Builds a 2 x 1 orthogonal map with 8-pixel tiles. It holds the given tilesets and one CSV
    // layer with the given name and gids.
    auto map = [](const std::string& tilesets, const std::string& name, const std::string& gids) {
        return "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"1\" "
               "tilewidth=\"8\" tileheight=\"8\">" +
               tilesets + "<layer name=\"" + name + "\" width=\"2\" height=\"1\"><data encoding=\"csv\">" + gids +
               "</data></layer></map>";
    };
    // A tileset that starts at firstGid and draws on tiles.png, which is written below.
    auto tileset = [](int firstGid) {
        return "<tileset firstgid=\"" + std::to_string(firstGid) +
               "\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\" width=\"16\" "
               "height=\"16\"/></tileset>";
    };
    struct Case
    {
        std::string tmx;
        const char* label; // null: the map is built
    };
    // The first map has tilesets starting at 5 and 1, so the smallest is 1 and gid 2 passes, with
    // 0 allowed beside it. In the second, gids 4 and 3 lie below the only firstgid, 5, so the map
    // is replaced by a label naming the layer.
    const Case cases[] = {
        {map(tileset(5) + tileset(1), "two", "2,0"), nullptr},
        {map(tileset(5), "low", "4,3"), "Some error of gid are in TMX Layer 'low'"},
        // The layer's name is an argument, never the format.
        {map(tileset(5), "%s%n", "1,0"), "Some error of gid are in TMX Layer '%s%n'"},
    };
    // The 16 x 16 white image that every tileset names, so an image load is not what fails the
    // map.
    writePng("tiles.png", 16, 16, [](int, int) { return kWhite; });
    for (const Case& c : cases)
    {
        // Both files are rewritten for each case, so each load reads only this case's map.
        bundle.write("case.tmx", c.tmx);
        const std::string path = writeDocument(
            "map.csd",
            R"(<AbstractNodeData Name="m" ctype="GameMapObjectData"><FileData Path="case.tmx" /></AbstractNodeData>)");
        Node* root = CSLoader::createNode(convert(path));
        ASSERT_TRUE(root);
        Node* node = childNamed(root, "m");
        ASSERT_TRUE(node) << c.tmx;
        // A label is expected exactly when the map is not built.
        EXPECT_EQ(dynamic_cast<TMXTiledMap*>(node) != nullptr, c.label == nullptr) << c.tmx;
        EXPECT_EQ(labelText(node), c.label ? c.label : "") << c.tmx;
    }
}

TEST_F(LoaderTest, ContentReadersWriteTheirTables)
{
    WrittenOptions particle(studio::ParticleReader::getInstance(),
                            R"(<P Name="p"><FileData Type="PlistSubImage" Path="a.plist" Plist="b.plist" /></P>)");
    // The particle reader writes the node name and both file fields. It drops the Type attribute
    // and writes a default blend struct of 1 and 771.
    auto particleOptions = particle.as<flatbuffers::ParticleOptions>();
    EXPECT_EQ(particleOptions->nodeOptions()->name()->str(), "p");
    EXPECT_EQ(particleOptions->fileNameData()->path()->str(), "a.plist");
    EXPECT_EQ(particleOptions->fileNameData()->plist()->str(), "b.plist");
    EXPECT_EQ(particleOptions->fileNameData()->type(), 0) << "the type attribute is ignored";
    EXPECT_EQ(particleOptions->blendFunc()->src(), 1);
    EXPECT_EQ(particleOptions->blendFunc()->dst(), 771);

    WrittenOptions gameMap(studio::GameMapReader::getInstance(), R"(<M><FileData Type="x" Path="m.tmx" /></M>)");
    EXPECT_EQ(gameMap.as<flatbuffers::GameMapOptions>()->fileNameData()->path()->str(), "m.tmx");
    // The map reader keeps the path and also leaves the type at 0 despite Type="x".
    EXPECT_EQ(gameMap.as<flatbuffers::GameMapOptions>()->fileNameData()->type(), 0);

    // Absent resources: place holders, never a read of what is missing.
    for (studio::NodeReaderProtocol* reader :
         {static_cast<studio::NodeReaderProtocol*>(studio::ParticleReader::getInstance()),
          static_cast<studio::NodeReaderProtocol*>(studio::GameMapReader::getInstance())})
    {
        // Options with no file data, read as a raw table. Each reader must fall back to a plain
        // Node rather than read a resource that is absent.
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(flatbuffers::CreateSingleNodeOptions(builder));
        Node* node =
            reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
        ASSERT_TRUE(node);
        EXPECT_EQ(typeid(*node), typeid(Node));
        // A null table must also give a plain Node for both readers.
        EXPECT_EQ(typeid(*reader->createNodeWithFlatBuffers(nullptr)), typeid(Node));
    }
}

} // namespace
