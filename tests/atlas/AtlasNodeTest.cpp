// Tile counts, colour and blend rules, the quad count and the refusals of
// the tiled atlas node.
#include <gtest/gtest.h>

#include <string>

#include "core/BlendFunc.h"
#include "core/VertexTypes.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/AtlasNode.h"
#include "scene/SceneTestSupport.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Shows the quad command the node queued.
struct ProbedAtlasNode : AtlasNode
{
    // Runs initWithTexture inside createWith on a fresh node; the tests check the result against
    // null.
    static ProbedAtlasNode* create(Texture2D* texture, int w, int h, int items)
    {
        return createWith(new ProbedAtlasNode(),
                          [&](ProbedAtlasNode* node) { return node->initWithTexture(texture, w, h, items); });
    }
    // Exposes the protected quad command so tests can read the quad count and vertex pointer that
    // draw() set.
    const QuadCommand& command() const { return _quadCommand; }
};

struct AtlasNodeTest : SceneGLTest
{
    void TearDown() override
    {
        // Tests change the content scale factor on the shared Director; putting it back to 1 keeps
        // the next test's tile sizes unscaled.
        Director::getInstance()->setContentScaleFactor(1.0f);
        SceneGLTest::TearDown();
    }

    // Formats a colour as "r,g,b" so mismatches print readably.
    static std::string str(const Color3B& c)
    {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
};

} // namespace

TEST_F(AtlasNodeTest, TilesPerRowAndColumnAreTruncated)
{
    Texture2D* texture = makeTexture(256, 64, [](int, int) { return kWhite; });
    // Tiles per row and column are the texture size divided by the tile size, truncated: 256 / 24
    // = 10.67 gives 10, and a 300-wide tile gives 0. A content scale factor of 2 doubles the tile
    // in pixels, so 16-point tiles give 256 / 32 = 8 and 64 / 32 = 2, unless the node ignores the
    // factor.
    const struct
    {
        int tileWidth, tileHeight;
        float scale;
        bool ignoreScale;
        int perRow, perColumn;
    } cases[] = {
        {16, 16, 1.0f, false, 16, 4}, {24, 16, 1.0f, false, 10, 4}, {256, 64, 1.0f, false, 1, 1},
        {300, 16, 1.0f, false, 0, 4}, {16, 16, 2.0f, false, 8, 2},  {16, 16, 2.0f, true, 16, 4},
    };
    for (const auto& c : cases)
    {
        Director::getInstance()->setContentScaleFactor(c.scale);
        auto* node = new AtlasNode();
        node->setIgnoreContentScaleFactor(c.ignoreScale);
        ASSERT_TRUE(node->initWithTexture(texture, c.tileWidth, c.tileHeight, 3));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow) << c.tileWidth << " x " << c.tileHeight << " at " << c.scale;
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn) << c.tileWidth << " x " << c.tileHeight << " at " << c.scale;
        // The item count of 3 sets both the atlas capacity and the number of quads to draw.
        EXPECT_EQ(node->getQuadsToDraw(), 3);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 3);
        EXPECT_EQ(node->getTexture(), texture);
        node->release();
    }
    texture->release();
}

TEST_F(AtlasNodeTest, ColourIsPremultipliedByOpacityWhenTheTextureIs)
{
    // A PNG loads with premultiplied alpha: the node premultiplies its colour.
    const std::string file = writePng("tiles.png", 32, 16, [](int, int) { return kWhite; });
    AtlasNode* node = AtlasNode::create(file, 16, 16, 2);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->getTexture()->hasPremultipliedAlpha());
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(node->getItemsPerRow(), 2);

    // When premultiplied, each displayed channel is scaled by opacity / 255: 200 × 128 / 255 =
    // 100.4, 100 × 128 / 255 = 50.2 and 50 × 128 / 255 = 25.1, truncated to 100, 50 and 25.
    node->setOpacity(128);
    node->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(str(node->getDisplayedColor()), "100,50,25") << "the node colour carries the opacity";
    EXPECT_EQ(str(node->getColor()), "200,100,50") << "the colour as set";

    node->setOpacity(255);
    EXPECT_EQ(str(node->getDisplayedColor()), "200,100,50") << "a new opacity premultiplies again";
    // Opacity 0 takes every displayed channel to 0.
    node->setOpacity(0);
    EXPECT_EQ(str(node->getDisplayedColor()), "0,0,0");

    // Switching premultiplication off keeps the colour as set, now unmodified.
    node->setOpacityModifyRGB(false);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(str(node->getColor()), "200,100,50");
    EXPECT_EQ(str(node->getDisplayedColor()), "200,100,50");
    Director::getInstance()->getTextureCache()->removeTextureForKey(file);
}

TEST_F(AtlasNodeTest, StraightAlphaTexturesBlendByAlphaAndKeepTheColour)
{
    Texture2D* texture = makeTexture(32, 32, [](int, int) { return kWhite; });
    ASSERT_FALSE(texture->hasPremultipliedAlpha());
    auto* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 8, 8, 1));
    // With straight alpha the node blends non-premultiplied and passes its colour through, so
    // opacity 128 still displays 200,100,50.
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    node->setOpacity(128);
    node->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(str(node->getDisplayedColor()), "200,100,50");
    EXPECT_EQ(str(node->getColor()), "200,100,50");

    // A premultiplied texture switches blend and premultiplication on.
    const std::string file = writePng("other.png", 16, 16, [](int, int) { return kWhite; });
    Texture2D* premultiplied = Director::getInstance()->getTextureCache()->addImage(file);
    ASSERT_NE(premultiplied, nullptr);
    // setTexture reads the new texture's alpha mode. The blend becomes premultiplied, and the
    // colour set earlier is premultiplied by the opacity, still 128.
    node->setTexture(premultiplied);
    EXPECT_EQ(node->getTexture(), premultiplied);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(str(node->getDisplayedColor()), "100,50,25");

    // A blend set explicitly is kept as given.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);
    node->release();
    texture->release();
    Director::getInstance()->getTextureCache()->removeTextureForKey(file);
}

TEST_F(AtlasNodeTest, QuadsToDrawStayWithinTheAtlas)
{
    Texture2D* texture = makeTexture(32, 32, [](int, int) { return kWhite; });
    ProbedAtlasNode* node = ProbedAtlasNode::create(texture, 8, 8, 5);
    ASSERT_NE(node, nullptr);
    // setQuadsToDraw keeps the count between 0 and the atlas capacity of 5: 6 and 1000000 give 5,
    // and -1 gives 0.
    const struct
    {
        ssize_t asked, kept;
    } cases[] = {{3, 3}, {5, 5}, {6, 5}, {1000000, 5}, {-1, 0}, {0, 0}};
    for (const auto& c : cases)
    {
        node->setQuadsToDraw(c.asked);
        EXPECT_EQ(node->getQuadsToDraw(), c.kept) << "asked " << c.asked;
    }

    Renderer* renderer = Director::getInstance()->getRenderer();
    // No quads still queues the command, empty.
    node->setQuadsToDraw(0);
    node->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->command().getQuadCount(), 0);
    node->setQuadsToDraw(4);
    node->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->command().getQuadCount(), 4);
    // The command points at the first quad's top-left vertex inside the atlas, so it reads the
    // atlas's own quad memory.
    EXPECT_EQ(node->command().getVertices(), &node->getTextureAtlas()->getQuads()->tl);

    // An atlas shrunk behind the node's back bounds what is drawn.
    node->getTextureAtlas()->resizeCapacity(2);
    // The node still asks for 4 quads, but draw counts only 2 once the capacity is 2.
    node->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->command().getQuadCount(), 2);
    // Empties what draw() queued before the texture is released.
    renderer->clean();
    texture->release();
}

TEST_F(AtlasNodeTest, TextureAtlasIsRetainedAndNullIsRefused)
{
    Texture2D* texture = makeTexture(32, 32, [](int, int) { return kWhite; });
    ProbedAtlasNode* node = ProbedAtlasNode::create(texture, 8, 8, 5);
    ASSERT_NE(node, nullptr);
    TextureAtlas* first = node->getTextureAtlas();
    ASSERT_NE(first, nullptr);

    // A null atlas is refused with a log line, and the current atlas is kept.
    std::string log = captureLog([&] { node->setTextureAtlas(nullptr); });
    EXPECT_EQ(node->getTextureAtlas(), first);
    EXPECT_NE(log.find("AtlasNode::setTextureAtlas : texture atlas must not be null"), std::string::npos) << log;

    auto* second = new TextureAtlas();
    ASSERT_TRUE(second->initWithTexture(texture, 2));
    // The test takes a reference to the first atlas so its count can be read after the node lets
    // it go: 2 before the switch, 1 after.
    first->retain();
    node->setTextureAtlas(second);
    // The count of 2 on second is the test's reference from new plus the node's retain.
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the old atlas is released";
    node->setTextureAtlas(second);
    EXPECT_EQ(second->getReferenceCount(), 2u) << "the same atlas again changes nothing";
    // The count set for the old atlas is cut to the new one's capacity when drawn.
    node->draw(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(node->command().getQuadCount(), 2);
    Director::getInstance()->getRenderer()->clean();

    // A null texture is refused the same way, and the current texture is kept.
    log = captureLog([&] { node->setTexture(nullptr); });
    EXPECT_EQ(node->getTexture(), texture);
    EXPECT_NE(log.find("AtlasNode::setTexture : texture must not be null"), std::string::npos) << log;

    // Each reference the test took is given back, texture last.
    first->release();
    second->release();
    texture->release();
}

TEST_F(AtlasNodeTest, InitialisationRefusesWhatWouldBreakIt)
{
    Texture2D* texture = makeTexture(32, 32, [](int, int) { return kWhite; });
    // Each bad input is refused with its own log line: a null texture, a tile side of 0 or less,
    // and a negative item count, which gets the generic message instead.
    const struct
    {
        const char* label;
        Texture2D* texture;
        int w, h, items;
        const char* message;
    } cases[] = {
        {"no texture", nullptr, 8, 8, 1, "AtlasNode::initWithTexture: no texture"},
        {"zero width", texture, 0, 8, 1, "AtlasNode::initWithTexture: tile size 0 x 8 is not positive"},
        {"zero height", texture, 8, 0, 1, "AtlasNode::initWithTexture: tile size 8 x 0 is not positive"},
        {"negative", texture, -4, -4, 1, "AtlasNode::initWithTexture: tile size -4 x -4 is not positive"},
        {"negative count", texture, 8, 8, -1, "tessera: Could not initialize AtlasNode. Invalid Texture."},
    };
    for (const auto& c : cases)
    {
        auto* node = new AtlasNode();
        bool ok = true;
        const std::string log = captureLog([&] { ok = node->initWithTexture(c.texture, c.w, c.h, c.items); });
        EXPECT_FALSE(ok) << c.label;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.label << ": " << log;
        // A failed init leaves the node without an atlas.
        EXPECT_EQ(node->getTextureAtlas(), nullptr) << c.label;
        // Drawing a node that never initialised queues nothing and reads nothing.
        node->draw(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
        // With no atlas, the count cannot rise above 0.
        node->setQuadsToDraw(3);
        EXPECT_EQ(node->getQuadsToDraw(), 0) << c.label;
        node->release();
    }
    // create() returns null when the tile file cannot be loaded, and logs the file name.
    std::string log = captureLog([&] { EXPECT_EQ(AtlasNode::create("missing.png", 8, 8, 1), nullptr); });
    EXPECT_NE(log.find("AtlasNode::initWithTileFile: cannot load the tile file missing.png"), std::string::npos) << log;
    const std::string file = writePng("tiles.png", 16, 16, [](int, int) { return kWhite; });
    // The same tile size check applies through create() with a file.
    EXPECT_EQ(AtlasNode::create(file, 0, 8, 1), nullptr);
    EXPECT_NE(AtlasNode::create(file, 8, 8, 0), nullptr) << "an atlas of no quads is still an atlas";
    Director::getInstance()->getTextureCache()->removeTextureForKey(file);
    texture->release();
}
