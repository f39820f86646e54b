// Vertex-grid effects and the page turn: positions at t = 0 and at key times,
// computed here from the formulas, and the frame marks of each update.

#include "GridTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "effects/ActionGrid3D.h"

namespace grid_test {
namespace {

// Pi in single precision, used to build every expected phase below, for example t * kPi * 2 * 2
// for two waves.
constexpr float kPi = 3.1415927f;

// Effects run on a grid node whose grids cover (0, 0, 60, 40): a 3 x 2 grid
// has its points 20 apart.
class VertexEffectTest : public GridTest
{
protected:
    // Each call makes a new node and starts the effect on it, so a second call replaces `node` and
    // gives the effect a fresh grid. A missing Grid3D is reported as a failure but still returned
    // as null, so callers ASSERT on the result.
    Grid3D* run(Grid3DAction* effect)
    {
        // A 60 x 40 rectangle with a 3 x 2 grid puts points at x 0, 20, 40, 60 and y 0, 20, 40.
        node = NodeGrid::create(Rect(0, 0, 60, 40));
        effect->startWithTarget(node);
        auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    // Every point of the grid against `expected` (original position in, new out).
    static void expectPoints(Grid3D* grid, const std::function<Vec3(int, int, Vec3)>& expected, const char* what,
                             float tolerance = 1e-4f)
    {
        // Grid size counts cells, so points run from 0 to the count inclusive, hence <= in both
        // loops: a 3 x 2 grid has 4 x 3 = 12 points. Columns are the outer loop and rows the inner
        // one.
        const int columns = static_cast<int>(grid->getGridSize().width);
        const int rows = static_cast<int>(grid->getGridSize().height);
        for (int i = 0; i <= columns; ++i)
            for (int j = 0; j <= rows; ++j)
            {
                const Vec2 at(static_cast<float>(i), static_cast<float>(j));
                // `expected` gets the original vertex, so each formula works from the rest
                // positions and not from the previous frame.
                EXPECT_TRUE(near3(expected(i, j, grid->getOriginalVertex(at)), grid->getVertex(at), tolerance))
                    << what << " at point " << i << ", " << j;
            }
    }

    // Holds the node from the latest run; tests that build a node by hand store it here too.
    NodeGrid* node = nullptr;
};

TEST_F(VertexEffectTest, Waves3DMovesZOnAWave)
{
    // The arguments 2 and 5 appear in the expected formulas as the wave factor 2 in t * kPi * 2 *
    // 2 and as the amplitude 5.
    auto* effect = Waves3D::create(1, Size(3, 2), 2, 5);
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    // At t 0 the expected z has no rate factor. Point (20, 20) gets sin(0.4) * 5 ≈ 1.95.
    effect->update(0);
    expectPoints(
        grid, [](int, int, Vec3 v) { return Vec3(v.x, v.y, std::sin((v.x + v.y) * 0.01f) * 5); }, "t 0");
    for (float t : {0.25f, 0.6f, 1.0f})
    {
        // The rate is set before each update, and the expected z scales by it. At t 1, point (60,
        // 40) gets sin(4 pi + 1.0) * 2.5 ≈ 2.10.
        effect->setAmplitudeRate(0.5f);
        // marksOf counts the frame marks made while the call runs, and each update must make
        // exactly one.
        EXPECT_EQ(marksOf([&] { effect->update(t); }), 1);
        expectPoints(
            grid,
            [t](int, int, Vec3 v) {
                return Vec3(v.x, v.y, std::sin(t * kPi * 2 * 2 + (v.y + v.x) * 0.01f) * 5 * 0.5f);
            },
            "key time");
    }
}

TEST_F(VertexEffectTest, Ripple3DWavesInsideTheRadiusOnly)
{
    // Centre (20, 20) and radius 25. The values 1 and 4 appear below as the wave factor in t * kPi
    // * 2 and as the amplitude 4.
    auto* effect = Ripple3D::create(1, Size(3, 2), Vec2(20, 20), 25, 1, 4);
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        EXPECT_EQ(marksOf([&] { effect->update(t); }), 1);
        expectPoints(
            grid,
            [t](int, int, Vec3 v) {
                // Points at distance 25 or more from the centre keep their whole position, z
                // included.
                const float d = std::sqrt((v.x - 20) * (v.x - 20) + (v.y - 20) * (v.y - 20));
                if (d >= 25)
                    return v;
                // r is how far inside the radius the point lies, and the amplitude falls off as (r
                // / 25) squared. Point (40, 20) has d 20 and r 5, so it gets 4 * 0.04 = 0.16 times
                // sin(t * 2 pi + 0.5).
                const float r = 25 - d;
                return Vec3(v.x, v.y, std::sin(t * kPi * 2 + r * 0.1f) * 4 * (r / 25) * (r / 25));
            },
            "ripple");
        // At the centre the factor is 1; (60, 40) lies outside.
        EXPECT_NEAR(grid->getVertex(Vec2(1, 1)).z, std::sin(t * kPi * 2 + 2.5f) * 4, 1e-5);
        // (60, 40) is sqrt(40² + 20²) ≈ 44.7 from the centre, so nothing is added and an exact
        // compare holds.
        EXPECT_EQ(grid->getVertex(Vec2(3, 2)).z, 0.0f);
    }
}

TEST_F(VertexEffectTest, Lens3DComputesOncePerPosition)
{
    // Centre (20, 20) and radius 30. The lens effect reads 0.7 before any setter runs.
    auto* effect = Lens3D::create(1, Size(3, 2), Vec2(20, 20), 30);
    EXPECT_EQ(effect->getLensEffect(), 0.7f);
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    // Builds the expected formula for a given centre, radius, effect and concavity. Points at
    // distance 0, or at or beyond the radius, are left as they are.
    const auto lens = [](Vec2 centre, float radius, float effect, bool concave) {
        return [=](int, int, Vec3 v) {
            const float d = (centre - Vec2(v.x, v.y)).getLength();
            if (d < radius && d > 0)
            {
                // Point (0, 0) has d ≈ 28.28, so p ≈ 0.0572 and r = p^0.7 * 30 ≈ 4.05. z rises by
                // 4.05 * 0.7 ≈ 2.84.
                const float p = (radius - d) / radius;
                const float r = std::exp(std::log(p) * effect) * radius;
                v.z += (concave ? -1 : 1) * r * effect;
            }
            return v;
        };
    };
    EXPECT_EQ(marksOf([&] { effect->update(0.1f); }), 1);
    expectPoints(grid, lens(Vec2(20, 20), 30, 0.7f, false), "first frame");
    EXPECT_EQ(grid->getVertex(Vec2(1, 1)).z, 0.0f) << "the centre point itself does not move";

    // Nothing is computed again: a point moved by hand stays where it is.
    grid->setVertex(Vec2(0, 0), Vec3(1, 2, 3));
    // The position is unchanged, so the update makes no mark and leaves the hand-set point alone.
    EXPECT_EQ(marksOf([&] { effect->update(0.2f); }), 0);
    effect->setPosition(Vec2(20, 20));
    effect->setLensEffect(1.5f);
    effect->setConcave(true);
    EXPECT_EQ(marksOf([&] { effect->update(0.3f); }), 0) << "same position; lens effect and concave store only";
    // A tolerance of 0 shows the point is exactly as set: changing the lens effect and concavity
    // did not cause a recompute.
    EXPECT_TRUE(near3(Vec3(1, 2, 3), grid->getVertex(Vec2(0, 0)), 0.0f));

    // A new position makes the next update recompute with the stored 1.5 and concave settings, so
    // z is lowered rather than raised.
    effect->setPosition(Vec2(40, 0));
    EXPECT_EQ(marksOf([&] { effect->update(0.4f); }), 1);
    expectPoints(grid, lens(Vec2(40, 0), 30, 1.5f, true), "moved lens");

    // Started again on a fresh grid, the lens is computed for it.
    auto* again = run(effect);
    effect->update(0.1f);
    // The expected formula still uses centre (40, 0), effect 1.5 and concave, so the values set
    // earlier survive the restart.
    expectPoints(again, lens(Vec2(40, 0), 30, 1.5f, true), "restarted");
}

TEST_F(VertexEffectTest, Shaky3DDrawsFromTheSharedGenerator)
{
    struct Case
    {
        int range;
        bool shakeZ;
    };
    // The cases cover the smallest nonzero range, a z shake, and ranges 0 and -2, for which the
    // expected offset is 0.
    for (const Case c : {Case{1, false}, Case{3, true}, Case{0, true}, Case{-2, true}})
    {
        auto* effect = Shaky3D::create(1, Size(3, 2), c.range, c.shakeZ);
        Grid3D* grid = run(effect);
        ASSERT_NE(grid, nullptr);
        // Reseeding std::rand with 7 before the update and again before the check replays the same
        // sequence. This holds as long as the effect draws x, y and then z (when shakeZ) per
        // point, in the order expectPoints visits the points.
        std::srand(7);
        EXPECT_EQ(marksOf([&] { effect->update(0.5f); }), 1);
        std::srand(7);
        // rand() % (2 * range) - range gives -range to range - 1; a range of 3 gives -3 to 2. No
        // draw is made for a range of 0 or less, which also avoids a modulo by zero or by a
        // negative value.
        const auto offset = [&] { return c.range > 0 ? static_cast<float>(std::rand() % (2 * c.range) - c.range) : 0; };
        expectPoints(
            grid,
            [&](int, int, Vec3 v) {
                const float dx = offset();
                const float dy = offset();
                v.x += dx;
                v.y += dy;
                if (c.shakeZ)
                    v.z += offset();
                if (c.range == 1)
                {
                    EXPECT_TRUE(dx == -1 || dx == 0) << "a range of 1 moves by -1 or 0";
                    EXPECT_TRUE(dy == -1 || dy == 0);
                }
                return v;
            },
            "shaky", 0.0f);
        // For ranges 0 and -2, every point must equal its original.
        if (c.range <= 0)
            expectPoints(
                grid, [](int, int, Vec3 v) { return v; }, "no range, no shake", 0.0f);
    }
}

TEST_F(VertexEffectTest, LiquidNeverMovesTheBorder)
{
    // The arguments 3 and 6 appear below as the wave factor in t * kPi * 3 * 2 and as the
    // amplitude 6.
    auto* effect = Liquid::create(1, Size(3, 2), 3, 6);
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.0f, 0.4f})
    {
        EXPECT_EQ(marksOf([&] { effect->update(t); }), 1);
        expectPoints(
            grid,
            [t](int i, int j, Vec3 v) {
                // Border points (column 0 or 3, row 0 or 2) stay fixed, which leaves only (1, 1)
                // and (2, 1) to move.
                if (i == 0 || j == 0 || i == 3 || j == 2)
                    return v;
                const float phase = t * kPi * 3 * 2;
                // x and y each move by their own sine. At t 0, point (1, 1) at (20, 20) shifts
                // both by sin(0.2) * 6 ≈ 1.19.
                return Vec3(v.x + std::sin(phase + v.x * 0.01f) * 6, v.y + std::sin(phase + v.y * 0.01f) * 6, v.z);
            },
            "liquid");
    }
}

TEST_F(VertexEffectTest, WavesFollowTheirFlags)
{
    struct Case
    {
        bool horizontal;
        bool vertical;
    };
    // All four flag combinations are tried; with both flags false, every point must stay put.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        auto* effect = Waves::create(1, Size(3, 2), 2, 4, c.horizontal, c.vertical);
        Grid3D* grid = run(effect);
        ASSERT_NE(grid, nullptr);
        effect->update(0.3f);
        expectPoints(
            grid,
            [c](int, int, Vec3 v) {
                const float phase = 0.3f * kPi * 2 * 2;
                // The vertical flag moves x by a sine of y, and the horizontal flag moves y by a
                // sine of x. Both use the phase for t 0.3 with wave factor 2 and amplitude 4.
                if (c.vertical)
                    v.x = v.x + std::sin(phase + v.y * 0.01f) * 4;
                if (c.horizontal)
                    v.y = v.y + std::sin(phase + v.x * 0.01f) * 4;
                return v;
            },
            "waves");
    }
}

TEST_F(VertexEffectTest, TwirlTurnsAroundItsCentre)
{
    // The centre (30, 20) is the middle of the rectangle. The values 2 and 3 appear below as the
    // wave factor and in the angle scale 0.1 * 3.
    auto* effect = Twirl::create(1, Size(3, 2), Vec2(30, 20), 2, 3);
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.0f, 0.2f, 0.7f})
    {
        EXPECT_EQ(marksOf([&] { effect->update(t); }), 1);
        expectPoints(
            grid,
            [t](int i, int j, Vec3 v) {
                // r is measured in grid cells from the grid centre (1.5, 1), not in points. Corner
                // (0, 0) has r = sqrt(2.25 + 1) ≈ 1.80.
                const float r = Vec2(i - 1.5f, j - 1.0f).getLength();
                // At t 0, cos(pi / 2) is about 0, so the angle is near zero and points barely move
                // at the start.
                const float a = r * std::cos(kPi / 2 + t * kPi * 2 * 2) * (0.1f * 3);
                const float dx = v.x - 30, dy = v.y - 20;
                // The offset from (30, 20) is rotated by angle a, and z is kept.
                return Vec3(30 + std::sin(a) * dy + std::cos(a) * dx, 20 + std::cos(a) * dy - std::sin(a) * dx, v.z);
            },
            "twirl");
    }
}

TEST_F(VertexEffectTest, FlipsTurnTheFourPointsOver)
{
    // Created with only a duration, the flip gets a 1 x 1 grid.
    EXPECT_EQ(FlipX3D::create(1)->getGridSize().width, 1.0f);
    FlipX3D* refused = new FlipX3D();
    // A 2 x 1 grid is refused, and the same object then accepts 1 x 1.
    EXPECT_FALSE(refused->initWithSize(Size(2, 1), 1));
    EXPECT_TRUE(refused->initWithSize(Size(1, 1), 1));
    // The object was made with new, so it is released by hand.
    refused->release();

    auto* flipX = FlipX3D::create(1);
    Grid3D* grid = run(flipX);
    ASSERT_NE(grid, nullptr);
    flipX->update(0);
    // Points a and b are (0, 0) and (0, 1): x becomes 0; c and d keep their x.
    EXPECT_TRUE(near3(Vec3(0, 0, 0), grid->getVertex(Vec2(0, 0)), 0.0f));
    EXPECT_TRUE(near3(Vec3(0, 40, 0), grid->getVertex(Vec2(0, 1)), 0.0f));
    EXPECT_TRUE(near3(Vec3(60, 0, 0), grid->getVertex(Vec2(1, 0)), 0.0f));
    EXPECT_TRUE(near3(Vec3(60, 40, 0), grid->getVertex(Vec2(1, 1)), 0.0f));
    for (float t : {0.3f, 0.5f, 1.0f})
    {
        EXPECT_EQ(marksOf([&] { flipX->update(t); }), 1);
        // At t 0.5 the left edge moves in by 60 - 60 * cos(pi / 4) ≈ 17.57 and rises by |floor(60
        // * 1 / 4)| = 15. At t 0.3 the rise is floor(12.1) = 12.
        const float dx = 60 - 60 * std::cos(kPi * t / 2);
        const float dz = std::fabs(std::floor(60 * std::sin(kPi * t) / 4));
        EXPECT_TRUE(near3(Vec3(dx, 0, dz), grid->getVertex(Vec2(0, 0)))) << t;
        EXPECT_TRUE(near3(Vec3(dx, 40, dz), grid->getVertex(Vec2(0, 1)))) << t;
        // The right edge moves in by the same dx and sinks by dz, mirroring the left pair.
        EXPECT_TRUE(near3(Vec3(60 - dx, 0, -dz), grid->getVertex(Vec2(1, 0)))) << t;
        EXPECT_TRUE(near3(Vec3(60 - dx, 40, -dz), grid->getVertex(Vec2(1, 1)))) << t;
    }
    // A grid turned over already (x of (1, 1) not beyond (0, 0)) flips back the other way.
    grid->setVertex(Vec2(0, 0), Vec3(60, 0, 0));
    grid->setVertex(Vec2(0, 1), Vec3(60, 40, 0));
    grid->setVertex(Vec2(1, 0), Vec3(0, 0, 0));
    grid->setVertex(Vec2(1, 1), Vec3(0, 40, 0));
    // With reuse set and applied, the next update is expected to start from the hand-placed,
    // turned-over positions.
    grid->setReuseGrid(1);
    grid->reuse();
    flipX->update(0.5f);
    // dx and dz are the same as in the forward flip at t 0.5 (≈ 17.57 and 15), but now the (1, y)
    // points rise and the (0, y) points sink.
    const float dx = 60 - 60 * std::cos(kPi * 0.25f);
    EXPECT_TRUE(near3(Vec3(dx, 0, 15), grid->getVertex(Vec2(1, 0))));
    EXPECT_TRUE(near3(Vec3(dx, 40, 15), grid->getVertex(Vec2(1, 1))));
    EXPECT_TRUE(near3(Vec3(60 - dx, 0, -15), grid->getVertex(Vec2(0, 0))));
    EXPECT_TRUE(near3(Vec3(60 - dx, 40, -15), grid->getVertex(Vec2(0, 1))));

    // FlipY3D plays the same roles along y, with rows in place of columns and height 40 in place
    // of width 60.
    auto* flipY = FlipY3D::create(1);
    grid = run(flipY);
    ASSERT_NE(grid, nullptr);
    flipY->update(0);
    EXPECT_TRUE(near3(Vec3(0, 0, 0), grid->getVertex(Vec2(0, 0)), 0.0f)) << "a: y becomes 0";
    EXPECT_TRUE(near3(Vec3(60, 0, 0), grid->getVertex(Vec2(1, 0)), 0.0f)) << "c: y becomes 0";
    EXPECT_TRUE(near3(Vec3(0, 40, 0), grid->getVertex(Vec2(0, 1)), 0.0f)) << "b keeps its y";
    flipY->update(0.5f);
    const float dy = 40 - 40 * std::cos(kPi * 0.25f);
    // At t 0.5, dy = 40 - 40 * cos(pi / 4) ≈ 11.72 and dz = |floor(40 / 4)| = 10.
    const float dz = std::fabs(std::floor(40 * std::sin(kPi * 0.5f) / 4));
    EXPECT_TRUE(near3(Vec3(0, dy, dz), grid->getVertex(Vec2(0, 0))));
    EXPECT_TRUE(near3(Vec3(60, dy, dz), grid->getVertex(Vec2(1, 0))));
    EXPECT_TRUE(near3(Vec3(0, 40 - dy, -dz), grid->getVertex(Vec2(0, 1))));
    EXPECT_TRUE(near3(Vec3(60, 40 - dy, -dz), grid->getVertex(Vec2(1, 1))));
}

// The page turn as the formulas give it, in double precision.
Vec3 pageTurned(Vec3 v, float t, float originX)
{
    // The extra lift starts only after t 0.25. At t 0.5, tt is 0.25 and ay = -100 - 500 * 0.0625 =
    // -131.25.
    const double tt = std::max(0.0, t - 0.25);
    const double ay = -100 - 500 * tt * tt;
    const double s = std::sqrt(static_cast<double>(t));
    // theta uses the larger of sqrt(t) and 1 - sqrt(t), so it is never below pi / 4.
    const double theta = (s > 0.5 ? s : 1 - s) * M_PI / 2;
    // rho falls from 2 pi at t 0 to pi at t 1.
    const double rho = (2 - t) * M_PI;
    const double px = v.x - originX;
    // R is the distance from (originX, ay) to the point. It is positive here because ay is at most
    // -100 while grid y is never negative.
    const double R = std::sqrt(px * px + (v.y - ay) * (v.y - ay));
    const double r = R * std::sin(theta);
    const double beta = std::asin(px / R) / std::sin(theta);
    const double x1 = beta <= M_PI ? r * std::sin(beta) : 0;
    const double y = R + ay - r * (1 - std::cos(beta)) * std::sin(theta);
    const double z1 = r * (1 - std::cos(beta)) * std::cos(theta);
    const double x2 = z1 * std::sin(rho) + x1 * std::cos(rho);
    double z = (z1 * std::cos(rho) - x2 * std::sin(rho)) / 7;
    // The floor of 0.5 is why t 0 expects z 0.5 everywhere and why the top row is checked against
    // 0.5.
    if (z < 0.5)
        z = 0.5;
    // originX is subtracted in px before the curl and added back here.
    return Vec3(static_cast<float>(x2 + originX), static_cast<float>(y), static_cast<float>(z));
}

TEST_F(VertexEffectTest, PageTurnCurlsThePage)
{
    auto* effect = PageTurn3D::create(1, Size(3, 2));
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    // The page turn asks for depth testing when its grid is blitted.
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());
    EXPECT_EQ(marksOf([&] { effect->update(0); }), 1);
    expectPoints(
        grid,
        [](int, int, Vec3 v) {
            // At t 0 the original z must not be negative; only z is replaced, by the 0.5 floor.
            EXPECT_GE(v.z, 0.0f);
            return Vec3(v.x, v.y, 0.5f);
        },
        "t 0 keeps x and y", 2e-3f);
    for (float t : {0.3f, 0.5f, 0.9f})
    {
        effect->update(t);
        expectPoints(
            grid, [t](int, int, Vec3 v) { return pageTurned(v, t, 0); }, "page turn", 2e-3f);
        // Row 2 is the top edge at y 40.
        for (int i = 0; i <= 3; ++i)
            EXPECT_GE(grid->getVertex(Vec2(i, 2)).z, 0.5f);
    }

    // The rectangle's x is taken off before the curl and put back after.
    auto* shifted = PageTurn3D::create(1, Size(2, 2));
    // The rectangle starts at x 10 and is 40 wide, so the 2 x 2 grid has points at x 10, 30, 50
    // and y 0, 20, 40.
    node = NodeGrid::create(Rect(10, 0, 40, 40));
    shifted->startWithTarget(node);
    auto* shiftedGrid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(shiftedGrid, nullptr);
    shifted->update(0.5f);
    expectPoints(
        shiftedGrid, [](int, int, Vec3 v) { return pageTurned(v, 0.5f, 10); }, "shifted page", 2e-3f);
}

TEST_F(VertexEffectTest, UpdatesReadOriginalsNotTheLastFrame)
{
    auto* effect = Waves3D::create(1, Size(3, 2), 1, 5);
    Grid3D* grid = run(effect);
    ASSERT_NE(grid, nullptr);
    // Going to t 0.7 and back to 0.4 must reproduce the first result exactly, which works only if
    // each update starts from the original vertices.
    effect->update(0.4f);
    const Vec3 once = grid->getVertex(Vec2(2, 1));
    effect->update(0.7f);
    effect->update(0.4f);
    EXPECT_TRUE(near3(once, grid->getVertex(Vec2(2, 1)), 0.0f));
}

} // namespace
} // namespace grid_test
