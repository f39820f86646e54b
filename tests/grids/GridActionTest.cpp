// Grid action bases: installing, replacing and reusing grids, StopGrid,
// ReuseGrid, targets that are not grid nodes, reverse and clone.

#include "GridTestSupport.h"

#include "effects/ActionGrid3D.h"
#include "effects/ActionTiledGrid.h"

namespace grid_test {
namespace {

using GridActionTest = GridTest;

// A vertex effect started on a NodeGrid installs an active grid of its own size.
TEST_F(GridActionTest, AVertexEffectInstallsAnActiveGridOfItsSize)
{
    NodeGrid* node = NodeGrid::create();
    start(Waves3D::create(1, Size(4, 3), 1, 5), node);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    EXPECT_TRUE(sameSize(grid->getGridSize(), Size(4, 3)));
    // When no rectangle is given, the grid covers the capture texture's content size from the
    // origin.
    EXPECT_TRUE(grid->getGridRect().equals(Rect(Vec2::ZERO, grid->getTexture()->getContentSize())));
    // Waves3D does not ask for a depth test when blitting; the page turn checked below does.
    EXPECT_FALSE(grid->getNeedDepthTestForBlit());

    // A rectangle given to the NodeGrid becomes the rectangle of the grid it receives.
    NodeGrid* withRect = NodeGrid::create(Rect(4, 4, 40, 30));
    start(ShakyTiles3D::create(1, Size(2, 5), 1, false), withRect);
    auto* tiled = dynamic_cast<TiledGrid3D*>(withRect->getGrid());
    ASSERT_NE(tiled, nullptr);
    EXPECT_TRUE(tiled->isActive());
    EXPECT_TRUE(tiled->getGridRect().equals(Rect(4, 4, 40, 30)));

    start(PageTurn3D::create(1, Size(2, 2)), node);
    auto* page = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->getNeedDepthTestForBlit());
}

TEST_F(GridActionTest, EveryStartWithoutReuseReplacesTheGrid)
{
    NodeGrid* node = NodeGrid::create();
    auto* first = start(Waves3D::create(1, Size(4, 3), 1, 5), node);
    // The update moves vertices, so the first grid holds non-original data when it is replaced.
    first->update(0.5f);
    GridBase* firstGrid = node->getGrid();
    // Retained, so the first grid can still be queried after the node moves on to another grid; it
    // is released at the end.
    firstGrid->retain();

    start(Waves3D::create(1, Size(2, 2), 1, 5), node);
    EXPECT_NE(node->getGrid(), firstGrid) << "another size";
    EXPECT_FALSE(firstGrid->isActive()) << "the replaced grid is switched off";
    GridBase* second = node->getGrid();

    // The same size as the current grid, but its reuse count is 0, so a new grid is still built.
    start(Waves3D::create(1, Size(2, 2), 1, 5), node);
    EXPECT_NE(node->getGrid(), second) << "the same size, no reuse: a fresh mesh";
    auto* fresh = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(fresh, nullptr);
    // The new grid's current vertex matches its original and has z 0, so nothing carried over from
    // the earlier waves.
    EXPECT_TRUE(near3(Vec3(fresh->getOriginalVertex(Vec2(1, 1))), fresh->getVertex(Vec2(1, 1)), 0.0f));
    EXPECT_EQ(fresh->getVertex(Vec2(1, 1)).z, 0.0f);
    firstGrid->release();
}

TEST_F(GridActionTest, ReuseGridKeepsTheGridAndItsVertices)
{
    NodeGrid* node = NodeGrid::create();
    auto* first = start(Waves3D::create(1, Size(3, 3), 1, 10), node);
    // Halfway through the quarter mark the waves have lifted point (1, 2) off the plane; the
    // assert guards that premise.
    first->update(0.25f);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    const Vec3 left = grid->getVertex(Vec2(1, 2));
    ASSERT_NE(left.z, 0.0f);

    // ReuseGrid adds its count to the active grid.
    start(ReuseGrid::create(2), node);
    EXPECT_EQ(grid->getReuseGrid(), 2);
    // A matching start keeps the grid, lowers the count by one and takes the current vertices as
    // the new originals.
    auto* second = start(Waves3D::create(1, Size(3, 3), 1, 10), node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_TRUE(near3(left, grid->getOriginalVertex(Vec2(1, 2)), 0.0f)) << "starts from what the first left";
    second->update(0.25f);
    // Any vertex effect of the same size may use the count, not only another Waves3D.
    start(Twirl::create(1, Size(3, 3), Vec2(20, 20), 1, 1), node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(grid->getReuseGrid(), 0);
    // With the count at 0, the next start builds a new grid.
    start(Twirl::create(1, Size(3, 3), Vec2(20, 20), 1, 1), node);
    EXPECT_NE(node->getGrid(), grid) << "the count is used up";
}

TEST_F(GridActionTest, ReuseNeverKeepsAGridThatDoesNotFit)
{
    struct Case
    {
        const char* what;
        std::function<void(NodeGrid*)> prepare;
    };
    // Each case leaves a reuse count of 1 but breaks one condition for reuse: the grid is
    // inactive, has another size, or is tiled.
    const Case cases[] = {
        {"inactive", [](NodeGrid* node) { node->getGrid()->setActive(false); }},
        {"another size", [](NodeGrid* node) { node->getGrid()->setGridSize(Size(2, 2)); }},
        {"the other kind",
         [](NodeGrid* node) {
             TiledGrid3D* tiled = TiledGrid3D::create(Size(3, 3));
             tiled->setActive(true);
             tiled->setReuseGrid(1);
             node->setGrid(tiled);
         }},
    };
    for (const Case& c : cases)
    {
        NodeGrid* node = NodeGrid::create();
        start(Waves3D::create(1, Size(3, 3), 1, 10), node);
        node->getGrid()->setReuseGrid(1);
        c.prepare(node);
        GridBase* before = node->getGrid();
        // The second start must replace the grid that does not fit.
        auto* effect = start(Waves3D::create(1, Size(3, 3), 1, 10), node);
        auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr) << c.what;
        EXPECT_NE(grid, before) << c.what;
        EXPECT_TRUE(grid->isActive()) << c.what;
        EXPECT_TRUE(sameSize(grid->getGridSize(), Size(3, 3))) << c.what;
        effect->update(0.5f);
        // After the update the effect writes into the new grid, so corner (3, 3) has left the
        // plane.
        EXPECT_NE(grid->getVertex(Vec2(3, 3)).z, 0.0f) << c.what;
    }

    // A tiled effect on a vertex grid marked for reuse gets a tiled grid.
    NodeGrid* node = NodeGrid::create();
    start(Waves3D::create(1, Size(3, 3), 1, 10), node);
    start(ReuseGrid::create(1), node);
    // The count of 1 is on a vertex grid, so the tiled effect cannot reuse it.
    start(WavesTiles3D::create(1, Size(3, 3), 1, 10), node);
    EXPECT_NE(dynamic_cast<TiledGrid3D*>(node->getGrid()), nullptr);
}

TEST_F(GridActionTest, StopGridAndReuseGridActOnlyOnAnActiveGrid)
{
    NodeGrid* node = NodeGrid::create();
    // With no grid installed, neither StopGrid nor ReuseGrid has anything to act on.
    start(StopGrid::create(), node);
    start(ReuseGrid::create(3), node);
    EXPECT_EQ(node->getGrid(), nullptr) << "no grid: nothing happens";

    start(Waves3D::create(1, Size(2, 2), 1, 1), node);
    GridBase* grid = node->getGrid();
    // StopGrid switches the grid off but leaves it installed on the node.
    start(StopGrid::create(), node);
    EXPECT_EQ(node->getGrid(), grid) << "the grid stays installed";
    EXPECT_FALSE(grid->isActive());
    // A second StopGrid on a grid that is already off produces no marks.
    EXPECT_EQ(marksOf([&] { start(StopGrid::create(), node); }), 0) << "already off: nothing";
    start(ReuseGrid::create(3), node);
    // ReuseGrid skips an inactive grid, so the 3 is not added.
    EXPECT_EQ(grid->getReuseGrid(), 0) << "an inactive grid keeps its count";

    grid->setActive(true);
    start(ReuseGrid::create(3), node);
    start(ReuseGrid::create(2), node);
    // Counts add up: 3 + 2 = 5.
    EXPECT_EQ(grid->getReuseGrid(), 5);
    grid->setReuseGrid(2147483647);
    start(ReuseGrid::create(5), node);
    // 2147483647 + 5 would overflow an int; the count stays at the largest value instead.
    EXPECT_EQ(grid->getReuseGrid(), 2147483647) << "the count saturates";

    auto* stop = StopGrid::create();
    EXPECT_NE(dynamic_cast<StopGrid*>(stop->clone()), nullptr);
    EXPECT_NE(dynamic_cast<StopGrid*>(stop->reverse()), nullptr);
    auto* reuse = ReuseGrid::create(4);
    // The clone and the reverse both carry the count 4. The count is reset first so each start
    // adds exactly 4.
    for (ReuseGrid* copy : {reuse->clone(), reuse->reverse()})
    {
        grid->setReuseGrid(0);
        start(copy, node);
        EXPECT_EQ(grid->getReuseGrid(), 4);
    }
}

TEST_F(GridActionTest, TargetsThatAreNotGridNodesAreLeftAlone)
{
    Node* plain = Node::create();
    std::vector<GridAction*> effects = {
        Waves3D::create(1, Size(2, 2), 1, 1),   Lens3D::create(1, Size(2, 2), Vec2(1, 1), 5),
        PageTurn3D::create(1, Size(2, 2)),      FlipX3D::create(1),
        ShuffleTiles::create(1, Size(2, 2), 3), TurnOffTiles::create(1, Size(2, 2)),
        FadeOutTRTiles::create(1, Size(2, 2)),  SplitRows::create(1, 3)};
    for (GridAction* effect : effects)
    {
        // Starting on a plain Node logs one line; the two updates that follow add nothing to the
        // log.
        const std::string log = captureLog([&] {
            effect->startWithTarget(plain);
            effect->update(0.5f);
            effect->update(1.0f);
        });
        EXPECT_EQ(log, "GridAction::startWithTarget : the target is not a NodeGrid, its grid is left alone\n");
    }
    EXPECT_EQ(captureLog([&] { start(StopGrid::create(), plain); }),
              "StopGrid::startWithTarget : the target is not a NodeGrid, its grid is left alone\n");
    EXPECT_EQ(captureLog([&] { start(ReuseGrid::create(1), plain); }),
              "ReuseGrid::startWithTarget : the target is not a NodeGrid, its grid is left alone\n");

    // Never started, or stopped: updates and accessors do nothing.
    auto* waves = Waves3D::create(1, Size(2, 2), 1, 1);
    // An effect that was never started updates nothing and reports zero vertices and a zero
    // rectangle.
    waves->update(0.5f);
    EXPECT_TRUE(near3(Vec3::ZERO, waves->getOriginalVertex(Vec2(1, 1)), 0.0f));
    EXPECT_TRUE(waves->getGridRect().equals(Rect::ZERO));
    NodeGrid* node = NodeGrid::create();
    start(waves, node);
    // After stop, updates no longer touch the grid, so the vertex keeps z 0.
    waves->stop();
    waves->update(0.5f);
    EXPECT_EQ(dynamic_cast<Grid3D*>(node->getGrid())->getVertex(Vec2(1, 1)).z, 0.0f);
}

TEST_F(GridActionTest, AGridOfTheOtherKindIsNotWrittenThrough)
{
    NodeGrid* node = NodeGrid::create();
    auto* waves = start(Waves3D::create(1, Size(2, 2), 1, 10), node);
    // The installed grid is swapped for a tiled one after the vertex effect has started.
    TiledGrid3D* tiled = TiledGrid3D::create(Size(2, 2));
    node->setGrid(tiled);
    // 48 floats cover the 4 tiles at 12 floats each.
    const std::vector<float> before(tiled->getVertices(), tiled->getVertices() + 48);
    waves->update(0.5f);
    waves->setVertex(Vec2(0, 0), Vec3(1, 1, 1));
    // The vertex effect neither reads nor writes a tiled grid: getVertex returns zero and the tile
    // data is unchanged.
    EXPECT_TRUE(near3(Vec3::ZERO, waves->getVertex(Vec2(1, 1)), 0.0f));
    EXPECT_EQ(before, std::vector<float>(tiled->getVertices(), tiled->getVertices() + 48));

    auto* shaky = start(ShakyTiles3D::create(1, Size(2, 2), 4, true), node);
    // The reverse case: a tiled effect facing a vertex grid reads zeros and writes nothing.
    node->setGrid(Grid3D::create(Size(2, 2)));
    shaky->update(0.5f);
    shaky->setTile(Vec2(0, 0), Quad3());
    EXPECT_TRUE(near3(Vec3::ZERO, shaky->getOriginalTile(Vec2(1, 1)).tr, 0.0f));
}

TEST_F(GridActionTest, ReversePlaysACopyBackwards)
{
    NodeGrid* forwardNode = NodeGrid::create();
    NodeGrid* backwardNode = NodeGrid::create();
    auto* waves = Waves3D::create(2, Size(2, 2), 2, 7);
    ActionInterval* reversed = waves->reverse();
    ASSERT_NE(reversed, nullptr);
    // The reverse keeps the duration of 2.
    EXPECT_EQ(reversed->getDuration(), 2.0f);
    start(waves, forwardNode);
    start(reversed, backwardNode);
    waves->update(0.8f);
    // The reverse played at 0.2 matches the forward effect at 1 - 0.2 = 0.8, exactly, at every
    // point.
    reversed->update(0.2f);
    auto* forward = dynamic_cast<Grid3D*>(forwardNode->getGrid());
    auto* backward = dynamic_cast<Grid3D*>(backwardNode->getGrid());
    ASSERT_NE(backward, nullptr);
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            EXPECT_TRUE(near3(forward->getVertex(Vec2(i, j)), backward->getVertex(Vec2(i, j)), 0.0f));

    // Made with new, so it is released by hand at the end.
    GridAction* abstract = new GridAction();
    // The base GridAction makes no clone, no reverse and no grid.
    EXPECT_EQ(abstract->clone(), nullptr);
    EXPECT_EQ(abstract->reverse(), nullptr);
    EXPECT_EQ(abstract->getGrid(), nullptr);
    NodeGrid* node = NodeGrid::create();
    abstract->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), nullptr) << "no grid to install";
    abstract->release();
}

TEST_F(GridActionTest, ClonesCopyTheArgumentsButNotTheRate)
{
    auto* waves = Waves3D::create(3, Size(5, 4), 2, 9);
    waves->setAmplitudeRate(0.5f);
    // The clone takes the duration, size and amplitude from the creation arguments.
    auto* copy = waves->clone();
    EXPECT_EQ(copy->getDuration(), 3.0f);
    EXPECT_TRUE(sameSize(copy->getGridSize(), Size(5, 4)));
    EXPECT_EQ(copy->getAmplitude(), 9.0f);
    // The amplitude rate set on the source is not copied; the clone has 1.
    EXPECT_EQ(copy->getAmplitudeRate(), 1.0f);

    auto* lens = Lens3D::create(1, Size(2, 2), Vec2(3, 4), 10);
    lens->setLensEffect(2);
    lens->setConcave(true);
    auto* lensCopy = lens->clone();
    EXPECT_EQ(lensCopy->getPosition(), Vec2(3, 4));
    // The lens effect of 2 set on the source is not copied; the clone has 0.7.
    EXPECT_EQ(lensCopy->getLensEffect(), 0.7f);

    EXPECT_NE(dynamic_cast<FlipY3D*>(FlipY3D::create(1)->clone()), nullptr);
    auto* turnOff = TurnOffTiles::create(1, Size(3, 3), 42);
    auto* turnOffCopy = turnOff->clone();
    NodeGrid* a = NodeGrid::create();
    NodeGrid* b = NodeGrid::create();
    start(turnOff, a);
    start(turnOffCopy, b);
    // Both were started with seed 42, so the shuffled tile orders match.
    EXPECT_EQ(turnOff->getTilesOrder(), turnOffCopy->getTilesOrder()) << "the copy keeps the seed";
}

} // namespace
} // namespace grid_test
