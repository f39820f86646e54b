// Systems drawing through one batch node: their blocks of the shared atlas
// under adds, z changes, removals and growth, and the refusals.
#include "ParticleTestSupport.h"

#include "core/VertexTypes.h"
#include "effects/ParticleBatchNode.h"
#include "renderer/TextureAtlas.h"
#include "scene/Node.h"

namespace particle_test {
namespace {

using BatchNodeTest = ParticleTest;
using Runs = std::vector<std::pair<int, int>>;

// Writes each child's tag into the z of every quad of its block.
void markBlocks(ParticleBatchNode* batch)
{
    // Only the top-left vertex's z is written, and layout reads that same field, so each quad
    // carries the tag of the child whose block it lies in. New quads read 0, which no fixture tag
    // uses.
    V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (Node* child : batch->getChildren())
    {
        // The cast relies on the batch holding only particle systems;
        // OnlyParticleQuadSystemsAreChildren shows every other child being refused.
        auto* system = static_cast<ParticleSystem*>(child);
        // A child's block is the quads from its atlas index up to, but not including, atlas index
        // plus total particles.
        for (int i = 0; i < system->getTotalParticles(); ++i)
            quads[system->getAtlasIndex() + i].tl.vertices.z = static_cast<float>(system->getTag());
    }
}

// The atlas quads in use as runs of (z mark, length).
Runs layout(ParticleBatchNode* batch)
{
    // Run-length encodes the marks. For example, z marks 3, 3, 2 become {(3, 2), (2, 1)}. Only the
    // quads in use (getTotalQuads) are read, not the whole capacity.
    Runs runs;
    TextureAtlas* atlas = batch->getTextureAtlas();
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i)
    {
        const int mark = static_cast<int>(atlas->getQuads()[i].tl.vertices.z);
        // A new run starts whenever the mark differs from the previous quad's, so a block whose
        // marks are all one tag shows up as a single run.
        if (runs.empty() || runs.back().first != mark)
            runs.emplace_back(mark, 0);
        ++runs.back().second;
    }
    return runs;
}

// Children come back in z order, so this lists the blocks' start indices in the same order as
// tags().
std::vector<int> atlasIndices(ParticleBatchNode* batch)
{
    std::vector<int> indices;
    for (Node* child : batch->getChildren())
        indices.push_back(static_cast<ParticleSystem*>(child)->getAtlasIndex());
    return indices;
}

std::vector<int> tags(ParticleBatchNode* batch)
{
    std::vector<int> result;
    for (Node* child : batch->getChildren())
        result.push_back(child->getTag());
    return result;
}

// Every system in a test shares this 8×8 texture and draws through a batch created with room for
// 500 quads. Larger children make the atlas grow.
class BatchFixture : public BatchNodeTest
{
protected:
    void SetUp() override
    {
        BatchNodeTest::SetUp();
        texture = solidTexture(8, 8);
        batch = ParticleBatchNode::createWithTexture(texture, 500);
        ASSERT_NE(batch, nullptr);
    }

    // The system gets count slots and the fixture texture before it is added, so the batch accepts
    // it and hands it a block of count quads.
    QuadProbe* add(int count, int z, int tag)
    {
        QuadProbe* system = QuadProbe::make(count);
        system->setTexture(texture);
        batch->addChild(system, z, tag);
        return system;
    }

    Texture2D* texture = nullptr;
    ParticleBatchNode* batch = nullptr;
};

TEST_F(BatchFixture, ChildrenTakeBlocksInZOrder)
{
    // The z = -1 child sorts first, and the two z = 0 children keep their insertion order. That
    // gives blocks at 0 (200 quads), 200 (100) and 300 (50), 350 in all.
    QuadProbe* a = add(100, 0, 1);
    add(50, 0, 2);
    add(200, -1, 3);
    EXPECT_EQ(tags(batch), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 200, 300}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 350);
    EXPECT_EQ(a->getBatchNode(), batch);
    // Once batched, a system writes into the batch's atlas instead of a quad buffer of its own.
    EXPECT_EQ(a->getQuads(), nullptr) << "a batched system owns no quads";
}

TEST_F(BatchFixture, ReorderingMovesTheChildsBlock)
{
    QuadProbe* a = add(100, 0, 1);
    add(50, 0, 2);
    add(200, -1, 3);
    markBlocks(batch);

    // Moving a to z 5 puts its 100 quads last: 3 keeps 0, 2 moves to 200 and a to 200 + 50 = 250.
    // The runs show that the quads' contents travel with the blocks.
    batch->reorderChild(a, 5);
    EXPECT_EQ(tags(batch), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 200, 250}));
    EXPECT_EQ(layout(batch), (Runs{{3, 200}, {2, 50}, {1, 100}}));
    EXPECT_EQ(a->getLocalZOrder(), 5);

    // setLocalZOrder asks the parent with the new z already stored.
    a->setLocalZOrder(-5);
    // At z = -5, a leads: a at 0, 3 at 100, 2 at 100 + 200 = 300.
    EXPECT_EQ(tags(batch), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(layout(batch), (Runs{{1, 100}, {3, 200}, {2, 50}}));
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 100, 300}));

    // a already has z = -5, so the call changes neither the child order nor the blocks.
    batch->reorderChild(a, -5);
    EXPECT_EQ(tags(batch), (std::vector<int>{1, 3, 2})) << "an unchanged z is nothing to do";
}

TEST_F(BatchFixture, RemovingAChildClosesTheGapAndItDrawsByItselfAgain)
{
    add(100, 0, 1);
    QuadProbe* b = add(50, 1, 2);
    add(200, 2, 3);
    markBlocks(batch);
    // The retain keeps b alive after the batch drops it with cleanup; it is released at the end of
    // the test.
    b->retain();
    batch->removeChild(b, true);
    // Removing b's 50 quads leaves 100 + 200 = 300. Child 3's block slides down from 150 to 100
    // and keeps its marks.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 300);
    EXPECT_EQ(layout(batch), (Runs{{1, 100}, {3, 200}}));
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 100}));

    EXPECT_EQ(b->getBatchNode(), nullptr);
    // After leaving the batch, the system owns quads again, so it can emit and update by itself.
    ASSERT_NE(b->getQuads(), nullptr);
    EXPECT_EQ(b->getTexture(), texture) << "it takes the batch node's texture";
    b->setLife(1);
    b->addParticles(3);
    b->update(0.0f);
    EXPECT_EQ(b->getParticleCount(), 3);

    Node* elsewhere = Node::create();
    elsewhere->addChild(b);
    // The director's _dirtyDraw counter is sampled before the visit; a rise shows that b queued
    // its own draw.
    const int marks = Director::getInstance()->_dirtyDraw;
    b->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_GT(Director::getInstance()->_dirtyDraw, marks) << "drawn by itself";
    // Rendering drains the command queued by the visit before b is released.
    renderer()->render();
    b->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(batch->getChildrenCount(), 0);
}

TEST_F(BatchFixture, GrowingTheAtlasLogsItsNewCapacity)
{
    ParticleBatchNode* small = ParticleBatchNode::createWithTexture(texture, 10);
    QuadProbe* system = QuadProbe::make(100);
    // Capacity 10 cannot hold a 100-quad block, so the atlas grows to exactly 100 rather than to
    // some larger step.
    const std::string log = captureLog([&] { small->addChild(system, 0, 1); });
    EXPECT_NE(log.find("tessera: ParticleBatchNode: resizing TextureAtlas capacity from [10] to [100]."),
              std::string::npos)
        << log;
    EXPECT_EQ(small->getTextureAtlas()->getCapacity(), 100);
    EXPECT_EQ(small->getTextureAtlas()->getTotalQuads(), 100);
}

TEST_F(BatchFixture, SystemsBeyondWhatAnAtlasAddressesAreRefused)
{
    // This first child already grows the atlas far past its initial 500 quads. The 1000 more quads
    // of extra exceed the limit named in the log.
    add(16000, 0, 1);
    QuadProbe* extra = QuadProbe::make(1000);
    const std::string log = captureLog([&] { batch->addChild(extra, 0, 2); });
    EXPECT_NE(log.find("at most 16384"), std::string::npos) << log;
    EXPECT_EQ(batch->getChildrenCount(), 1);
    // The refusal leaves extra fully detached, and the atlas keeps its 16000 quads.
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 16000);
}

// A child whose total changes grows or shrinks its own block; the blocks of
// its neighbours move along untouched.
TEST_F(BatchFixture, ChangingAChildsTotalResizesItsBlockOnly)
{
    add(10, 0, 1);
    QuadProbe* b = add(20, 1, 2);
    add(30, 2, 3);
    markBlocks(batch);

    // b grows from 20 to 50, so child 3 moves from 30 to 10 + 50 = 60. The whole 50-quad block
    // reads mark 0, not only the 30 added quads.
    b->setTotalParticles(50);
    EXPECT_EQ(b->getTotalParticles(), 50);
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 10, 60}));
    EXPECT_EQ(layout(batch), (Runs{{1, 10}, {0, 50}, {3, 30}})) << "the grown block starts empty";

    markBlocks(batch);
    // Shrinking to 5 moves child 3 to 10 + 5 = 15. The store keeps its 50 slots, so growing again
    // up to 50 needs no new allocation.
    b->setTotalParticles(5);
    EXPECT_EQ(b->getAllocatedParticles(), 50) << "lowering keeps the store";
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 10, 15}));
    EXPECT_EQ(layout(batch), (Runs{{1, 10}, {0, 5}, {3, 30}}));

    // Emission stays inside the block even with more slots allocated.
    markBlocks(batch);
    b->setLife(10);
    b->setStartSize(3);
    // Only 5 particles fit the total of 5, though 50 slots exist.
    b->addParticles(50);
    EXPECT_EQ(b->getParticleCount(), 5);
    b->update(0.01f);
    // The first and last runs are intact, so the update wrote only inside quads 10 to 14.
    const Runs runs = layout(batch);
    EXPECT_EQ(runs.front(), (std::pair<int, int>{1, 10}));
    EXPECT_EQ(runs.back(), (std::pair<int, int>{3, 30}));

    // Too large for the atlas: refused, nothing moves.
    markBlocks(batch);
    // markBlocks ran just before, so b's surviving run of mark 2 proves the refused resize touched
    // no quad.
    std::string log = captureLog([&] { b->setTotalParticles(20000); });
    EXPECT_NE(log.find("does not fit"), std::string::npos) << log;
    EXPECT_EQ(b->getTotalParticles(), 5);
    EXPECT_EQ(layout(batch), (Runs{{1, 10}, {2, 5}, {3, 30}}));
}

TEST_F(BatchFixture, DeadParticlesCollapseTheirQuads)
{
    QuadProbe* a = add(4, 0, 1);
    add(4, 0, 2);
    // GROUPED mode emits at (0, 0), so the placed coordinates go straight into the quads.
    a->setPositionType(ParticleSystem::PositionType::GROUPED);
    for (int i = 0; i < 4; ++i)
        a->placeParticle(i, 10.0f * (i + 1), 5, 2, 0, Color4F(1, 1, 1, 1));
    a->updateParticleQuads();
    V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    // Slot 1 is placed at x = 20; with the size argument 2, its top-right x comes out at 20 + 1 =
    // 21.
    EXPECT_NEAR(quads[1].tr.vertices.x, 21.0f, 1e-4f);

    // Only slot 1 gets a zero time to live, so the update with dt 0 kills that particle alone.
    a->data().timeToLive[1] = 0.0f;
    a->update(0.0f);
    EXPECT_EQ(a->getParticleCount(), 3);
    // All corners of the dead particle's quad sit at zero, so it covers no pixels while its block
    // keeps its length.
    EXPECT_EQ(quads[1].tr.vertices.x, 0.0f) << "the dead particle's quad is a point";
    EXPECT_EQ(quads[1].bl.vertices.y, 0.0f);
    // The live particles use three distinct quads of the block.
    std::vector<unsigned int> used(a->data().atlasIndex, a->data().atlasIndex + 3);
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, (std::vector<unsigned int>{0, 2, 3}));
    // The dead particle's quad index is parked in slot 3, past the live range of three, so the
    // block's four quads stay assigned to four slots.
    EXPECT_EQ(a->data().atlasIndex[3], 1u);
}

TEST_F(BatchFixture, DrawingIsOneCommandForTheWholeAtlas)
{
    batch->visit(renderer(), Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    renderer()->render();
    // An empty atlas queues nothing at all.
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u) << "no quads, no command";

    QuadProbe* a = add(3, 0, 1);
    add(3, 0, 2);
    // Placing slot 0 gives the batch one live particle; the other five quads are still counted in
    // the draw.
    a->placeParticle(0, 0, 0, 4, 0, Color4F(1, 1, 1, 1));
    renderer()->clearDrawStats();
    const int marks = Director::getInstance()->_dirtyDraw;
    batch->visit(renderer(), Mat4::IDENTITY, 0);
    renderer()->render();
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u);
    // Six quads at six vertices each (two triangles per quad) make 36, all in the single batched
    // command.
    EXPECT_EQ(renderer()->getDrawnVertices(), 36u) << "six quads";
    EXPECT_GT(Director::getInstance()->_dirtyDraw, marks) << "live particles keep the frame from idling";
}

TEST_F(BatchFixture, TheFirstSystemDecidesTheBlendFunction)
{
    QuadProbe* additive = QuadProbe::make(2);
    additive->setBlendAdditive(true);
    // The first child's additive blend becomes the batch's. The plain system added next leaves it
    // unchanged.
    batch->addChild(additive, 0, 1);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ADDITIVE);
    QuadProbe* plain = QuadProbe::make(2);
    batch->addChild(plain, 0, 2);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(BatchFixture, AFileAppliedToAChildKeepsTheBatchTexture)
{
    QuadProbe* a = add(10, 0, 1);
    add(10, 0, 2);
    markBlocks(batch);
    ValueMap dictionary;
    dictionary["maxParticles"] = Value(25);
    dictionary["particleLifespan"] = Value(2.0f);
    // Both texture keys hold unusable values, so any attempt to read them would show up as a
    // changed texture or a failed init.
    dictionary["textureFileName"] = Value("missing.png");
    dictionary["textureImageData"] = Value("not base64 at all");
    ASSERT_TRUE(a->initWithDictionary(dictionary));
    EXPECT_EQ(a->getTexture(), texture) << "neither texture key is read";
    EXPECT_EQ(a->getTotalParticles(), 25);
    // a's block grows from 10 to 25 and reads all zeros, as in the resize test; child 2's block
    // moves from 10 to 25.
    EXPECT_EQ(layout(batch), (Runs{{0, 25}, {2, 10}})) << "the block follows the new count";
    EXPECT_EQ(atlasIndices(batch), (std::vector<int>{0, 25}));
}

TEST_F(BatchNodeTest, AnImageThatCannotBeLoadedGivesNoBatchNode)
{
    ParticleBatchNode* batch = nullptr;
    // A path that cannot be loaded gives nullptr, and the log names that path.
    const std::string log = captureLog([&] { batch = ParticleBatchNode::create("no/such/image.png"); });
    EXPECT_EQ(batch, nullptr);
    EXPECT_NE(log.find("no/such/image.png"), std::string::npos) << log;
}

TEST_F(BatchFixture, OnlyParticleQuadSystemsAreChildren)
{
    Node* plain = Node::create();
    ParticleSystem* bare = ParticleSystem::createWithTotalParticles(5);
    // A plain node, a particle system that is not a quad system, and a null pointer are each
    // refused with a log line naming addChild.
    for (Node* child : {plain, static_cast<Node*>(bare), static_cast<Node*>(nullptr)})
    {
        const std::string log = captureLog([&] { batch->addChild(child, 0, 1); });
        EXPECT_NE(log.find("ParticleBatchNode: addChild"), std::string::npos) << log;
    }
    // The overload without z and tag refuses a plain node too.
    batch->addChild(plain);
    EXPECT_EQ(batch->getChildrenCount(), 0);

    QuadProbe* owned = QuadProbe::make(2);
    // owned already sits under another node, so the batch refuses it even though it is a quad
    // system.
    Node::create()->addChild(owned);
    const std::string log = captureLog([&] { batch->addChild(owned, 0, 1); });
    EXPECT_NE(log.find("already has a parent"), std::string::npos);
    EXPECT_EQ(batch->getChildrenCount(), 0);
}

TEST_F(BatchFixture, IndexFunctionsCheckTheirRanges)
{
    add(4, 0, 1);
    QuadProbe* outsider = QuadProbe::make(4);
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    // Each call passes an index or a child that is out of range: the batch has four quads and one
    // child, and outsider was never added.
    const Case cases[] = {
        {"disableParticle", [&] { batch->disableParticle(4); }},
        {"disableParticle", [&] { batch->disableParticle(-1); }},
        {"removeChildAtIndex", [&] { batch->removeChildAtIndex(1, true); }},
        {"removeChildAtIndex", [&] { batch->removeChildAtIndex(-1, true); }},
        {"insertChild", [&] { batch->insertChild(outsider, 5); }},
        {"insertChild", [&] { batch->insertChild(outsider, -1); }},
        {"resizeChildBlock", [&] { batch->resizeChildBlock(outsider, 10); }},
    };
    for (const Case& c : cases)
    {
        const std::string log = captureLog(c.call);
        EXPECT_NE(log.find(c.what), std::string::npos) << c.what << ": " << log;
    }
    // None of the refused calls changed the children or the atlas.
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4);
    // Index 0 is the only valid child index and removes the last child.
    batch->removeChildAtIndex(0, true);
    EXPECT_EQ(batch->getChildrenCount(), 0);

    // A batch node built without init has no atlas. It refuses the child, and disableParticle and
    // visit are called on it anyway.
    ParticleBatchNode* bare = new ParticleBatchNode();
    bare->addChild(QuadProbe::make(2), 0, 1);
    bare->disableParticle(0);
    bare->visit(renderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(bare->getChildrenCount(), 0) << "a batch node without an atlas takes no child";
    bare->release();
}

} // namespace
} // namespace particle_test
