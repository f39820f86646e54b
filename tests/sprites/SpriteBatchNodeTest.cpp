// Batch nodes: atlas order under z changes and reordering, atlas growth and
// its limit, removal, refused children, a batch with nothing to draw, and
// moved sprites placed where their matrices put them.

#include <functional>
#include <utility>
#include <vector>

#include "SpriteTestSupport.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

using namespace tessera;
using namespace sprite_test;

namespace {

// Each test gets a fresh 4x4 all-white texture. Every sprite built from it matches the batch's
// texture, so batches take it. Base setup runs before the texture is made, and base teardown runs
// after it is released.
struct BatchTest : SpriteGLTest
{
    void SetUp() override
    {
        SpriteGLTest::SetUp();
        texture = makeTexture(4, 4, [](int, int) { return kWhite; });
    }
    void TearDown() override
    {
        texture->release();
        SpriteGLTest::TearDown();
    }

    // A sprite whose quad is recognisable in the atlas: its tag in the first vertex's red.
    Sprite* tagged(int tag)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setTag(tag);
        // The cast keeps only the low 8 bits, so a tag reads back unchanged only below 256; the
        // tags used here run from 0 to 30.
        sprite->setColor(Color3B(static_cast<uint8_t>(tag), 0, 0));
        return sprite;
    }

    // Tags in atlas order, read from the quads, and checked against the descendants.
    static std::vector<int> atlasOrder(SpriteBatchNode* batch)
    {
        std::vector<int> tags;
        TextureAtlas* atlas = batch->getTextureAtlas();
        const auto& descendants = batch->getDescendants();
        // Descendants and quads must stay in step: their counts match, and descendant i sits at
        // atlas index i.
        EXPECT_EQ(static_cast<ssize_t>(descendants.size()), atlas->getTotalQuads());
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
        {
            EXPECT_EQ(descendants[static_cast<size_t>(i)]->getAtlasIndex(), i);
            // The red set by tagged() comes back from the quad's top-left vertex, so the vector
            // names sprites in the order the atlas holds them.
            tags.push_back(atlas->getQuads()[i].tl.colors.r);
            EXPECT_EQ(tags.back(), descendants[static_cast<size_t>(i)]->getTag());
        }
        return tags;
    }

    Texture2D* texture = nullptr;
};

} // namespace

TEST_F(BatchTest, AtlasOrderFollowsZAndReordering)
{
    StagedScene staged;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    staged.scene->addChild(batch);
    Sprite* parent = tagged(10);
    batch->addChild(parent, 0);
    parent->addChild(tagged(11), 1);
    parent->addChild(tagged(12), -1);
    batch->addChild(tagged(20), 0);
    render(staged.scene);
    // Atlas order is a depth-first walk. Each sprite's negative-z children come before it and its
    // other children after it, and siblings of equal z keep the order they were added in: 12 (z
    // -1), 10, 11 (z 1), then 20.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{12, 10, 11, 20})) << "negative child, sprite, positive child";
    // One draw is counted for all four quads, not one per sprite.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u) << "one command for the whole batch";

    batch->reorderChild(parent, 0);
    render(staged.scene);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{12, 10, 11, 20})) << "the same z changes nothing";

    batch->reorderChild(parent, 5);
    render(staged.scene);
    // The parent's subtree now has z 5, above tag 20's z 0, so 20 takes index 0 and the parent's
    // three quads follow it.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{20, 12, 10, 11}));

    parent->reorderChild(parent->getChildByTag(12), 3);
    render(staged.scene);
    // Child 12 goes from z -1 to z 3, above 11's z 1, so it moves from before its parent to after
    // 11.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{20, 10, 11, 12}));

    // Removing a sprite with children takes all their quads; later ones move down.
    batch->addChild(tagged(30), 9);
    render(staged.scene);
    // Before removal the order is 20, 10, 11, 12, 30. The subtree gives up three quads, so 30
    // moves from index 4 to index 1.
    batch->removeChild(parent, true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{20, 30}));
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    // A sprite that leaves the batch goes back to drawing its own quad.
    EXPECT_EQ(parent->getRenderMode(), Sprite::RenderMode::QUAD);
}

TEST_F(BatchTest, AtlasGrowsByAThirdWithALogLineAndRefusesPastItsLimit)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    // A requested capacity of 0 still gives an atlas of 29 quads.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    std::string printed = captureLog([&] {
        for (int i = 0; i < 30; ++i)
            batch->addChild(tagged(i));
    });
    // Adding the 30th sprite overflows 29 quads, and the capacity becomes 40.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_NE(printed.find("tessera: SpriteBatchNode: resizing TextureAtlas capacity from [29] to [40]."),
              std::string::npos)
        << printed;

    SpriteBatchNode* full = SpriteBatchNode::createWithTexture(texture, SpriteBatchNode::MAX_CAPACITY);
    // Retained because the autorelease pool is cleared below while this batch is still in use.
    full->retain();
    for (int i = 0; i < SpriteBatchNode::MAX_CAPACITY; ++i)
        full->addChild(Sprite::createWithTexture(texture));
    PoolManager::getInstance()->getCurrentPool()->clear();
    Sprite* extra = Sprite::createWithTexture(texture);
    Sprite* withChild = Sprite::createWithTexture(texture);
    printed = captureLog([&] {
        full->addChild(extra);
        // Both sprites are refused because the atlas is at its limit; the child count below
        // confirms neither was kept.
        full->addChild(withChild);
    });
    EXPECT_NE(printed.find("tessera: SpriteBatchNode: the atlas cannot grow past 16384 quads, sprite refused"),
              std::string::npos)
        << printed;
    EXPECT_EQ(full->getChildrenCount(), SpriteBatchNode::MAX_CAPACITY);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(full->getTextureAtlas()->getTotalQuads(), SpriteBatchNode::MAX_CAPACITY);

    // A batched sprite whose subtree would not fit refuses its child too.
    full->removeChild(full->getChildren().at(0), true);
    Sprite* last = static_cast<Sprite*>(full->getChildren().at(1));
    Sprite* second = Sprite::createWithTexture(texture);
    // Removing one sprite frees exactly one quad, which withChild takes, so the atlas is full
    // again before its own child arrives.
    full->addChild(withChild);
    printed = captureLog([&] { withChild->addChild(second); });
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_NE(printed.find("sprite refused"), std::string::npos);
    // A sprite already in the batch keeps its batch after the refused add, so the refusal leaves
    // the rest of the tree alone.
    EXPECT_EQ(last->getBatchNode(), full);
    full->release();
}

TEST_F(BatchTest, OnlySpritesOfTheBatchTextureAreTaken)
{
    StagedScene staged;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    staged.scene->addChild(batch);
    Texture2D* other = makeTexture(2, 2, [](int, int) { return kRed; });
    const std::string printed = captureLog([&] {
        // A plain Node is refused for not being a sprite, and the next sprite for using a
        // different texture. Each refusal writes its own log line.
        batch->addChild(Node::create());
        batch->addChild(Sprite::createWithTexture(other));
    });
    EXPECT_EQ(batch->getChildrenCount(), 0);
    EXPECT_NE(printed.find("tessera: SpriteBatchNode: only sprites can be added as children"), std::string::npos);
    EXPECT_NE(printed.find("tessera: SpriteBatchNode: a child must use the batch's texture"), std::string::npos);

    render(staged.scene);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0u) << "an empty batch queues nothing";
    // No texture means no batch: creation returns null.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
    other->release();
}

TEST_F(BatchTest, HiddenAndMovedSpritesUpdateTheirQuads)
{
    StagedScene staged;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    staged.scene->addChild(batch);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(10, 10);
    batch->addChild(sprite);
    render(staged.scene);
    const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[0];
    // The 4x4 quad is centred on the position, so a sprite at (10, 10) has its bottom-left corner
    // at (8, 8). Moving to (20, 10) shifts that corner to (18, 8).
    EXPECT_EQ(quad.bl.vertices, Vec3(8, 8, 0));
    sprite->setPosition(20, 10);
    render(staged.scene);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].bl.vertices, Vec3(18, 8, 0));
    EXPECT_EQ(readPixel(20, 10), kWhite);
    sprite->setVisible(false);
    render(staged.scene);
    // Hiding zeroes the quad's vertices rather than removing it, so the sprite keeps its atlas
    // slot but covers no pixels.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].tr.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(readPixel(20, 10), kBlack);
}

TEST_F(BatchTest, ChildrenOfAMovedBatchedSpriteFollowIt)
{
    StagedScene staged;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    staged.scene->addChild(batch);
    Sprite* parent = Sprite::createWithTexture(texture);
    parent->setPosition(10, 10);
    batch->addChild(parent);
    Sprite* child = Sprite::createWithTexture(texture);
    child->setPosition(4, 4);
    parent->addChild(child);
    render(staged.scene);
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // The child's corner is recorded before the move so that only the parent's shift, 10 in x, is
    // expected afterwards.
    const Vec3 before = quads[child->getAtlasIndex()].bl.vertices;
    EXPECT_FALSE(child->isDirty());

    parent->setPosition(20, 10);
    // Moving a batched sprite only marks it dirty; its quad and its children's quads are rewritten
    // at the next render.
    EXPECT_TRUE(parent->isDirty()) << "a moved batched sprite waits for the batch";
    render(staged.scene);
    quads = batch->getTextureAtlas()->getQuads();
    EXPECT_EQ(quads[child->getAtlasIndex()].bl.vertices, Vec3(before.x + 10, before.y, 0));
    EXPECT_FALSE(parent->isDirty());

    // A child joining a childless sprite later is placed with its parent's matrix.
    Sprite* solo = Sprite::createWithTexture(texture);
    solo->setPosition(30, 30);
    batch->addChild(solo);
    render(staged.scene);
    Sprite* late = Sprite::createWithTexture(texture);
    solo->addChild(late);
    render(staged.scene);
    quads = batch->getTextureAtlas()->getQuads();
    // Solo's 4x4 quad centred at (30, 30) puts its local origin at (28, 28). Late sits at that
    // origin with its own quad centred there, so its bottom-left is (26, 26).
    EXPECT_EQ(quads[late->getAtlasIndex()].bl.vertices, Vec3(26, 26, 0));

    // Leaving the batch, the sprite draws itself where it is.
    batch->removeChild(parent, false);
    staged.scene->addChild(parent);
    render(staged.scene);
    EXPECT_EQ(readPixel(20, 10), kWhite);
}

TEST_F(BatchTest, ABatchWithoutAnAtlasRefusesWhatNeedsOne)
{
    // Constructed without init, so this batch has neither an atlas nor a texture.
    auto* bare = new SpriteBatchNode();
    bare->autorelease();
    Sprite* sprite = Sprite::createWithTexture(texture);
    const std::string out = captureLog([&] {
        bare->reserveCapacity(10);
        EXPECT_FALSE(bare->increaseAtlasCapacity());
        bare->insertQuadFromSprite(sprite, 0);
        bare->removeSpriteFromAtlas(sprite);
        EXPECT_FALSE(bare->appendChild(sprite));
        // Every call here needs an atlas. Each one refuses and logs rather than touching the
        // sprite, and setTexture leaves the texture null.
        bare->setTexture(texture);
    });
    EXPECT_EQ(bare->getTextureAtlas(), nullptr);
    EXPECT_EQ(bare->getTexture(), nullptr);
    EXPECT_EQ(sprite->getBatchNode(), nullptr) << "nothing took the sprite";
    EXPECT_NE(out.find("no atlas"), std::string::npos) << out;
    StagedScene staged;
    staged.scene->addChild(bare);
    // Rendering a batch with no atlas must get through the draw path without needing one.
    render(staged.scene);
}

TEST_F(BatchTest, TheAtlasIsNeverSetToNull)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    TextureAtlas* atlas = batch->getTextureAtlas();
    const std::string out = captureLog([&] { batch->setTextureAtlas(nullptr); });
    EXPECT_EQ(batch->getTextureAtlas(), atlas);
    // The null is refused, and the existing atlas stays in place.
    EXPECT_EQ(out, "tessera: SpriteBatchNode: setTextureAtlas: the atlas is null\n");
    const int count = atlas->getReferenceCount();
    batch->setTextureAtlas(atlas);
    // Setting the atlas already held leaves its reference count unchanged.
    EXPECT_EQ(atlas->getReferenceCount(), count) << "the atlas it holds: nothing changes";
}

TEST_F(BatchTest, MadeAgainTheBatchLetsItsSpritesGoFirst)
{
    StagedScene staged;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    staged.scene->addChild(batch);
    Sprite* sprite = tagged(3);
    // Retained so the sprite outlives its removal when the batch is initialised again.
    sprite->retain();
    batch->addChild(sprite);
    render(staged.scene);
    ASSERT_EQ(sprite->getBatchNode(), batch);
    // Initialising a live batch again first detaches its sprites, then builds a new atlas with the
    // new capacity of 5.
    ASSERT_TRUE(batch->initWithTexture(texture, 5));
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 5);
    // The sprite no longer points into the atlas that went.
    sprite->setPosition(5, 5);
    staged.scene->addChild(sprite);
    render(staged.scene);
    sprite->release();
}

TEST_F(BatchTest, SpritesOfItsTreeForgetTheBatchWhenItGoes)
{
    auto* batch = SpriteBatchNode::createWithTexture(texture);
    batch->retain();
    Sprite* parent = tagged(1);
    batch->addChild(parent);
    // A quad given to a sprite of the tree that is not among the descendants.
    Sprite* loose = tagged(2);
    loose->retain();
    parent->addChild(loose);
    // Loose stays a child of parent but loses its quad and its batch.
    batch->removeSpriteFromAtlas(loose);
    ASSERT_EQ(loose->getBatchNode(), nullptr);
    // Loose gets a quad again but is not put back among the batch's descendants, so only the
    // sprite's own link ties it to the batch.
    batch->insertQuadFromSprite(loose, 0);
    ASSERT_EQ(loose->getBatchNode(), batch);
    parent->retain();
    batch->release();
    // Parent is retained and the batch released, so clearing the pool destroys the batch while
    // both sprites live on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(loose->getBatchNode(), nullptr) << "the batch is gone";
    loose->addChild(Sprite::createWithTexture(texture)); // would reach the batch otherwise
    loose->release();
    parent->release();
}

TEST_F(BatchTest, IndexFunctionsCheckTheirArguments)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* first = tagged(1);
    Sprite* second = tagged(2);
    batch->addChild(first);
    batch->addChild(second);
    Sprite* stranger = tagged(9);
    captureLog([&] {
        EXPECT_EQ(batch->highestAtlasIndexInChild(nullptr), -1);
        EXPECT_EQ(batch->lowestAtlasIndexInChild(nullptr), -1);
        EXPECT_EQ(batch->atlasIndexForChild(nullptr, 0), -1);
        // With a null sprite the index passed in comes back unchanged.
        EXPECT_EQ(batch->rebuildIndexInOrder(nullptr, 1), 1);
        EXPECT_EQ(batch->rebuildIndexInOrder(stranger, 0), 0) << "a sprite the batch does not draw";
        EXPECT_EQ(stranger->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
        EXPECT_EQ(batch->rebuildIndexInOrder(second, -1), -1);
        // Index 3 lies past the two descendants, so it is returned without renumbering anything.
        EXPECT_EQ(batch->rebuildIndexInOrder(second, 3), 3) << "past the descendants";
    });
    // Second is given index 1, and the call returns the next free index, 2, leaving the order 1,
    // 2.
    EXPECT_EQ(batch->rebuildIndexInOrder(second, 1), 2);
    EXPECT_EQ(atlasOrder(batch), std::vector<int>({1, 2}));

    // A sprite that has a parent is not added without a quad.
    Sprite* held = tagged(4);
    Node* holder = Node::create();
    holder->addChild(held);
    // A sprite that already has a parent is refused: the call returns null and the sprite stays
    // with its holder.
    const std::string out = captureLog([&] { EXPECT_EQ(batch->addSpriteWithoutQuad(held, 5, 5), nullptr); });
    EXPECT_EQ(held->getParent(), holder);
    EXPECT_EQ(batch->getDescendants().size(), 2u);
    EXPECT_NE(out.find("the sprite has a parent"), std::string::npos) << out;
    Sprite* tile = tagged(5);
    EXPECT_EQ(batch->addSpriteWithoutQuad(tile, 2, 7), batch);
    EXPECT_EQ(tile->getParent(), batch);
    // The tile becomes the batch's child and the last descendant without any quad being written.
    EXPECT_EQ(batch->getDescendants().back(), tile);
}

TEST_F(BatchTest, ASpriteAddedTwiceKeepsOneQuad)
{
    StagedScene staged;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    staged.scene->addChild(batch);
    Sprite* parent = tagged(1);
    Sprite* child = tagged(2);
    batch->addChild(parent);
    parent->addChild(child);
    const std::string printed = captureLog([&] {
        batch->addChild(parent);
        parent->addChild(child);
        batch->addChild(child);
    });
    // Each of the three repeated adds is refused with one log line. The middle line comes from the
    // sprite, not the batch.
    EXPECT_EQ(printed, "tessera: SpriteBatchNode: addChild : child already has a parent\n"
                       "tessera: Sprite: addChild : child already has a parent\n"
                       "tessera: SpriteBatchNode: addChild : child already has a parent\n");
    // The refused adds left no extra quads: still one each for 1 and 2.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 2}));
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(parent->getChildrenCount(), 1);

    child->removeFromParent();
    parent->removeFromParent();
    // Removing the child, then its parent, empties the atlas; rendering the empty batch must still
    // work.
    EXPECT_EQ(atlasOrder(batch), std::vector<int>{});
    render(staged.scene);
}

TEST_F(BatchTest, AMovedSpriteOfTheBatchIsPlacedWhereItsMatrixPutsIt)
{
    // The quad of a moved sprite is worked out without building its matrix
    // when the matrix is flat; the matrix asked afterwards must agree with it.
    struct Case
    {
        const char* name;
        std::function<void(Sprite*)> setUp;
    };
    const Mat4 turned = [] {
        Mat4 m;
        Mat4::createRotationZ(0.3f, &m);
        return m;
    }();
    const std::vector<Case> cases = {
        {"plain", [](Sprite*) {}},
        {"rotated and scaled",
         [](Sprite* s) {
             s->setRotation(30);
             s->setScale(2.0f, 0.5f);
         }},
        {"anchored at a corner", [](Sprite* s) { s->setAnchorPoint(Vec2(0, 0)); }},
        {"skewed", [](Sprite* s) { s->setSkewX(20); }},
        {"anchor ignored", [](Sprite* s) { s->setIgnoreAnchorPointForPosition(true); }},
        {"additional transform", [&](Sprite* s) { s->setAdditionalTransform(turned); }},
        {"3D rotation", [](Sprite* s) { s->setRotation3D(Vec3(20, 0, 10)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StagedScene staged;
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        staged.scene->addChild(batch);
        Sprite* sprite = Sprite::createWithTexture(texture);
        c.setUp(sprite);
        batch->addChild(sprite);
        // The positions include negative and fractional values, so the translation is checked
        // beyond whole numbers.
        for (const Vec2& at : {Vec2(10, 10), Vec2(25, 12), Vec2(-3.5f, 40.25f)})
        {
            sprite->setPosition(at);
            render(staged.scene);
            const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
            const Mat4& m = sprite->getNodeToParentTransform();
            // Maps a local point through the 2D part of the column-major matrix: x and y scale
            // columns 0 and 1, and m[12] and m[13] add the translation.
            const auto place = [&](float x, float y) {
                return Vec2(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]);
            };
            // The 4x4 content runs from (0, 0) to (4, 4) in the sprite's own space, so its four
            // corners are mapped and compared with the quad's.
            const std::pair<Vec3, Vec2> corners[] = {{quad.bl.vertices, place(0, 0)},
                                                     {quad.br.vertices, place(4, 0)},
                                                     {quad.tl.vertices, place(0, 4)},
                                                     {quad.tr.vertices, place(4, 4)}};
            for (const auto& [vertex, expected] : corners)
            {
                // Only x and y are compared, so depth from the 3D rotation case does not count.
                // The 1e-4 tolerance allows for float rounding between the two paths.
                EXPECT_NEAR(vertex.x, expected.x, 1e-4f);
                EXPECT_NEAR(vertex.y, expected.y, 1e-4f);
            }
        }
    }
}
