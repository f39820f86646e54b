// Tiled-grid effects: tiles at t = 0 and key times, the seeded shuffles
// reproduced with srand, the tile operations' checks and the frame marks.

#include "GridTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <utility>

#include "effects/ActionTiledGrid.h"

namespace grid_test {
namespace {

constexpr float kPi = 3.1415927f;

// The shuffled order the effects must produce after the generator was seeded.
std::vector<unsigned int> referenceOrder(unsigned int count)
{
    std::vector<unsigned int> order(count);
    std::iota(order.begin(), order.end(), 0u);
    for (int k = static_cast<int>(count) - 1; k >= 0; --k)
        std::swap(order[k], order[std::rand() % (k + 1)]);
    return order;
}

Quad3 offsetQuad(Quad3 q, float dx, float dy, float dz = 0)
{
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
    {
        corner->x += dx;
        corner->y += dy;
        corner->z += dz;
    }
    return q;
}

::testing::AssertionResult sameQuad(const Quad3& expected, const Quad3& actual, float tolerance = 1e-4f)
{
    const Vec3* e[4] = {&expected.bl, &expected.br, &expected.tl, &expected.tr};
    const Vec3* a[4] = {&actual.bl, &actual.br, &actual.tl, &actual.tr};
    for (int i = 0; i < 4; ++i)
    {
        ::testing::AssertionResult corner = near3(*e[i], *a[i], tolerance);
        if (!corner)
            return corner << " at corner " << i;
    }
    return ::testing::AssertionSuccess();
}

bool isOff(const Quad3& q) { return sameQuad(Quad3(), q, 0.0f); }

// Effects run on a grid node whose grids cover (0, 0, 80, 60): a 4 x 3 grid
// has 20 x 20 tiles.
class TiledEffectTest : public GridTest
{
protected:
    TiledGrid3D* run(TiledGrid3DAction* effect)
    {
        node = NodeGrid::create(Rect(0, 0, 80, 60));
        effect->startWithTarget(node);
        auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    static void expectTiles(TiledGrid3D* grid, const std::function<Quad3(int, int, Quad3)>& expected, const char* what,
                            float tolerance = 1e-4f)
    {
        const int columns = static_cast<int>(grid->getGridSize().width);
        const int rows = static_cast<int>(grid->getGridSize().height);
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j)
            {
                const Vec2 at(static_cast<float>(i), static_cast<float>(j));
                EXPECT_TRUE(sameQuad(expected(i, j, grid->getOriginalTile(at)), grid->getTile(at), tolerance))
                    << what << " at tile " << i << ", " << j;
            }
    }

    NodeGrid* node = nullptr;
};

TEST_F(TiledEffectTest, ShakyTilesJitterEveryCornerEachFrame)
{
    for (int range : {2, 0, -1})
    {
        auto* effect = ShakyTiles3D::create(1, Size(4, 3), range, true);
        TiledGrid3D* grid = run(effect);
        ASSERT_NE(grid, nullptr);
        for (int frame = 0; frame < 2; ++frame)
        {
            std::srand(100 + frame);
            EXPECT_EQ(marksOf([&] { effect->update(0.5f); }), 1);
            std::srand(100 + frame);
            expectTiles(
                grid,
                [range](int, int, Quad3 q) {
                    const auto draw = [range] {
                        return range > 0 ? static_cast<float>(std::rand() % (2 * range) - range) : 0.0f;
                    };
                    for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z})
                        for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
                            corner->*axis += draw();
                    return q;
                },
                "shaky", 0.0f);
        }
    }
}

TEST_F(TiledEffectTest, ShatteredTilesFallOnceForTheInstancesLife)
{
    auto* effect = ShatteredTiles3D::create(1, Size(4, 3), 3, false);
    TiledGrid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    std::srand(9);
    EXPECT_EQ(marksOf([&] { effect->update(0.1f); }), 1);
    std::srand(9);
    const auto shattered = [](int, int, Quad3 q) {
        for (float Vec3::*axis : {&Vec3::x, &Vec3::y})
            for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr})
                corner->*axis += static_cast<float>(std::rand() % 6 - 3);
        return q;
    };
    expectTiles(grid, shattered, "first frame", 0.0f);
    const Quad3 fallen = grid->getTile(Vec2(2, 1));
    EXPECT_EQ(marksOf([&] { effect->update(0.9f); }), 0);
    EXPECT_TRUE(sameQuad(fallen, grid->getTile(Vec2(2, 1)), 0.0f)) << "later frames do nothing";

    // Restarted, the instance leaves its fresh grid alone; a clone shatters.
    TiledGrid3D* fresh = run(effect);
    effect->update(0.5f);
    expectTiles(
        fresh, [](int, int, Quad3 q) { return q; }, "restarted", 0.0f);
    auto* copy = effect->clone();
    TiledGrid3D* copied = run(copy);
    std::srand(9);
    copy->update(0.5f);
    std::srand(9);
    expectTiles(copied, shattered, "clone", 0.0f);
}

TEST_F(TiledEffectTest, ShuffleTilesFollowTheSeededOrder)
{
    auto* effect = ShuffleTiles::create(1, Size(4, 3), 5);
    TiledGrid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    std::srand(5);
    const std::vector<unsigned int> order = referenceOrder(12);
    EXPECT_EQ(effect->getTilesOrder(), order);

    // The same order on every run with that seed.
    auto* again = ShuffleTiles::create(1, Size(4, 3), 5);
    run(again);
    EXPECT_EQ(again->getTilesOrder(), order);

    for (float t : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_EQ(marksOf([&] { effect->update(t); }), 1);
        expectTiles(
            grid,
            [&](int i, int j, Quad3 q) {
                const unsigned int n = order[i * 3 + j];
                const int dx = static_cast<int>(n / 3) - i;
                const int dy = static_cast<int>(n % 3) - j;
                EXPECT_EQ(effect->getDelta(Size(i, j)).width, dx);
                EXPECT_EQ(effect->getDelta(Size(i, j)).height, dy);
                return offsetQuad(q, std::trunc(20 * dx * t), std::trunc(20 * dy * t));
            },
            "shuffle", 0.0f);
    }
    // At t = 1 every tile sits where the order sends it.
    const unsigned int n = order[0];
    EXPECT_TRUE(sameQuad(grid->getOriginalTile(Vec2(n / 3, n % 3)), grid->getTile(Vec2(0, 0)), 0.0f));

    // Without a seed the shared sequence simply continues.
    std::srand(11);
    auto* unseeded = ShuffleTiles::create(1, Size(4, 3), kTileNoSeed);
    run(unseeded);
    std::srand(11);
    EXPECT_EQ(unseeded->getTilesOrder(), referenceOrder(12));
}

TEST_F(TiledEffectTest, ShufflesOfGridsThatCannotBeEndAtOnce)
{
    for (const Size& size : {Size(0, 0), Size(-3, 2), Size(200, 200)})
    {
        auto* shuffle = ShuffleTiles::create(1, size, 5);
        auto* turnOff = TurnOffTiles::create(1, size, 5);
        NodeGrid* target = NodeGrid::create();
        captureLog([&] {
            shuffle->startWithTarget(target);
            shuffle->update(0.5f);
            turnOff->startWithTarget(target);
            turnOff->update(0.5f);
        });
        EXPECT_TRUE(shuffle->getTilesOrder().empty());
        EXPECT_TRUE(turnOff->getTilesOrder().empty());
        EXPECT_EQ(target->getGrid(), nullptr) << "no grid of that size can be made";
    }
}

TEST_F(TiledEffectTest, TileOperationsCheckPositionAndStart)
{
    auto* fade = FadeOutTRTiles::create(1, Size(4, 3));
    auto* turnOff = TurnOffTiles::create(1, Size(4, 3));
    auto* shuffle = ShuffleTiles::create(1, Size(4, 3), 1);
    // Before the start: nothing to act on.
    fade->turnOffTile(Vec2(0, 0));
    fade->turnOnTile(Vec2(0, 0));
    fade->transformTile(Vec2(1, 1), 0.5f);
    turnOff->turnOffTile(Vec2(0, 0));
    EXPECT_TRUE(sameSize(shuffle->getDelta(Size(1, 1)), Size::ZERO));
    Tile tile;
    tile.position = Vec2(1, 1);
    shuffle->placeTile(Vec2(0, 0), &tile);

    TiledGrid3D* grid = run(fade);
    ASSERT_NE(grid, nullptr);
    grid->setReuseGrid(2);
    turnOff->startWithTarget(node);
    shuffle->startWithTarget(node);
    ASSERT_EQ(node->getGrid(), grid);
    const std::vector<float> before(grid->getVertices(), grid->getVertices() + 12 * 12);
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(4, 0), Vec2(0, 3), Vec2(0.5f, 1), Vec2(1e9f, 0)})
    {
        fade->turnOffTile(outside);
        fade->transformTile(outside, 0.5f);
        turnOff->turnOffTile(outside);
        EXPECT_TRUE(sameSize(shuffle->getDelta(Size(outside.x, outside.y)), Size::ZERO));
        shuffle->placeTile(outside, &tile);
        shuffle->placeTile(Vec2(0, 0), nullptr);
    }
    EXPECT_EQ(before, std::vector<float>(grid->getVertices(), grid->getVertices() + 12 * 12));

    fade->turnOffTile(Vec2(3, 2));
    EXPECT_TRUE(isOff(grid->getTile(Vec2(3, 2))));
    turnOff->turnOnTile(Vec2(3, 2));
    EXPECT_TRUE(sameQuad(grid->getOriginalTile(Vec2(3, 2)), grid->getTile(Vec2(3, 2)), 0.0f));
}

TEST_F(TiledEffectTest, FadeOutTilesShrinkByTheirTests)
{
    struct Case
    {
        const char* name;
        FadeOutTRTiles* effect;
        std::function<float(float, float, float)> test; // i, j, t
        bool vertical;                                  // flattens rows only
    };
    const Case cases[] = {
        {"TR", FadeOutTRTiles::create(1, Size(4, 3)),
         [](float i, float j, float t) {
             const float n = 4 * t + 3 * t;
             return n == 0 ? 1.0f : std::pow((i + j) / n, 6.0f);
         },
         false},
        {"BL", FadeOutBLTiles::create(1, Size(4, 3)),
         [](float i, float j, float t) {
             return i + j == 0 ? 1.0f : std::pow((4 * (1 - t) + 3 * (1 - t)) / (i + j), 6.0f);
         },
         false},
        {"Up", FadeOutUpTiles::create(1, Size(4, 3)),
         [](float, float j, float t) { return 3 * t == 0 ? 1.0f : std::pow(j / (3 * t), 6.0f); }, true},
        {"Down", FadeOutDownTiles::create(1, Size(4, 3)),
         [](float, float j, float t) { return std::pow(3 * (1 - t) / (j > 0 ? j : 0.1f), 6.0f); }, true},
    };
    for (const Case& c : cases)
    {
        TiledGrid3D* grid = run(c.effect);
        ASSERT_NE(grid, nullptr);
        for (float t : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f})
        {
            EXPECT_EQ(marksOf([&] { c.effect->update(t); }), 1);
            expectTiles(
                grid,
                [&](int i, int j, Quad3 q) {
                    const float d = c.test(static_cast<float>(i), static_cast<float>(j), t);
                    EXPECT_NEAR(c.effect->testFunc(Size(i, j), t), d, 1e-4 * std::max(1.0f, d)) << c.name;
                    if (d == 0)
                        return Quad3();
                    if (d >= 1)
                        return q;
                    const float sx = c.vertical ? 0 : 10 * (1 - d);
                    const float sy = 10 * (1 - d);
                    q.bl.x += sx;
                    q.bl.y += sy;
                    q.br.x -= sx;
                    q.br.y += sy;
                    q.tl.x += sx;
                    q.tl.y -= sy;
                    q.tr.x -= sx;
                    q.tr.y -= sy;
                    return q;
                },
                c.name);
        }
    }
    // TR: all on at t = 0; tile (0, 0) off at once afterwards.
    auto* tr = FadeOutTRTiles::create(1, Size(4, 3));
    TiledGrid3D* grid = run(tr);
    tr->update(0);
    expectTiles(
        grid, [](int, int, Quad3 q) { return q; }, "TR at 0", 0.0f);
    tr->update(0.01f);
    EXPECT_TRUE(isOff(grid->getTile(Vec2(0, 0))));
    // Down divides row 0 by 0.1.
    EXPECT_FLOAT_EQ(FadeOutDownTiles::create(1, Size(4, 3))->testFunc(Size(2, 0), 0.5f), std::pow(15.0f, 6.0f));
}

TEST_F(TiledEffectTest, TurnOffTilesGoOffInTheSeededOrder)
{
    auto* effect = TurnOffTiles::create(1, Size(4, 3));
    TiledGrid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    std::srand(0);
    const std::vector<unsigned int> order = referenceOrder(12);
    EXPECT_EQ(effect->getTilesOrder(), order) << "created without a seed: seed 0";
    auto* again = TurnOffTiles::create(1, Size(4, 3));
    run(again);
    EXPECT_EQ(again->getTilesOrder(), order) << "the same order on every run";

    for (float t : {0.0f, 0.5f, 0.75f, 1.0f})
    {
        EXPECT_EQ(marksOf([&] { effect->update(t); }), 1);
        const auto offCount = static_cast<unsigned int>(12 * t);
        for (unsigned int k = 0; k < 12; ++k)
        {
            const Vec2 at(static_cast<float>(order[k] / 3), static_cast<float>(order[k] % 3));
            if (k < offCount)
                EXPECT_TRUE(isOff(grid->getTile(at))) << "t " << t << " tile " << k;
            else
                EXPECT_TRUE(sameQuad(grid->getOriginalTile(at), grid->getTile(at), 0.0f)) << "t " << t;
        }
    }
    // Times beyond 0 .. 1 (scripts) stay within the tiles.
    effect->update(7.0f);
    effect->update(-3.0f);

    auto* seeded = TurnOffTiles::create(1, Size(4, 3), 77);
    run(seeded);
    std::srand(77);
    EXPECT_EQ(seeded->getTilesOrder(), referenceOrder(12));
}

TEST_F(TiledEffectTest, WavesAndJumpsLiftWholeTiles)
{
    auto* waves = WavesTiles3D::create(1, Size(4, 3), 2, 6);
    TiledGrid3D* grid = run(waves);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.0f, 0.35f})
    {
        EXPECT_EQ(marksOf([&] { waves->update(t); }), 1);
        expectTiles(
            grid,
            [t](int, int, Quad3 q) {
                const float z = std::sin(t * kPi * 2 * 2 + (q.bl.y + q.bl.x) * 0.01f) * 6;
                q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
                return q;
            },
            "waves tiles");
    }

    auto* jumps = JumpTiles3D::create(1, Size(4, 3), 2, 5);
    grid = run(jumps);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.0f, 0.1f, 0.6f})
    {
        EXPECT_EQ(marksOf([&] { jumps->update(t); }), 1);
        const float even = std::sin(kPi * t * 2 * 2) * 5;
        const float odd = std::sin(kPi * (t * 2 * 2 + 1)) * 5;
        expectTiles(
            grid, [&](int i, int j, Quad3 q) { return offsetQuad(q, 0, 0, (i + j) % 2 == 0 ? even : odd); }, "jumps");
        if (t > 0)
        {
            EXPECT_LT(grid->getTile(Vec2(0, 0)).bl.z * grid->getTile(Vec2(1, 0)).bl.z, 0.0f)
                << "neighbours move in opposite phases";
        }
    }
}

TEST_F(TiledEffectTest, SplitsSlideRowsAndColumnsOutByTheWindow)
{
    auto* rows = SplitRows::create(1, 3);
    EXPECT_TRUE(sameSize(rows->getGridSize(), Size(1, 3)));
    TiledGrid3D* grid = run(rows);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_EQ(marksOf([&] { rows->update(t); }), 1);
        expectTiles(
            grid, [t](int, int j, Quad3 q) { return offsetQuad(q, (j % 2 == 0 ? -1 : 1) * kWidth * t, 0); },
            "split rows");
    }

    auto* cols = SplitCols::create(1, 4);
    EXPECT_TRUE(sameSize(cols->getGridSize(), Size(4, 1)));
    grid = run(cols);
    ASSERT_NE(grid, nullptr);
    cols->update(1);
    expectTiles(
        grid, [](int i, int, Quad3 q) { return offsetQuad(q, 0, (i % 2 == 0 ? -1 : 1) * kHeight); }, "split cols");
}

} // namespace
} // namespace grid_test
