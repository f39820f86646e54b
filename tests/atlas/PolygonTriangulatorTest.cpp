// Ear clipping: n points give n - 2 counter-clockwise triangles that cover
// exactly the outline, whatever its direction, collinear runs included.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/PolygonTriangulator.h"

using namespace tessera;

namespace {

// Returns twice the signed area of abc as the cross product of ab and ac, computed in double. A
// counter-clockwise triangle gives a positive value; for example, (0,0), (1,0), (0,1) gives 1 x 1
// − 0 x 0 = 1.
double area2(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Crossing-number test: strictly inside the outline.
bool insideOutline(const std::vector<Vec2>& poly, const Vec2& p)
{
    bool inside = false;
    // j starts at the last vertex, so the first edge checked is the one that closes the outline.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const Vec2& a = poly[i];
        const Vec2& b = poly[j];
        // An edge counts when it straddles the horizontal line through p and crosses it to the
        // right of p. Straddling means a.y ≠ b.y, so the division never divides by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Reversing the points flips the winding from counter-clockwise to clockwise.
std::vector<Vec2> reversed(std::vector<Vec2> points) { return std::vector<Vec2>(points.rbegin(), points.rend()); }

// Places n points counter-clockwise on radius r, starting at (r, 0).
std::vector<Vec2> circle(int n, float r)
{
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2 * M_PI * i / n;
        points.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    return points;
}

// Produces 2 x spikes points a half-spike angle apart. Even i lies on the outer radius and odd i
// on the inner one, so star(12, 10, 3) has 24 points and 12 reflex corners.
std::vector<Vec2> star(int spikes, float outer, float inner)
{
    std::vector<Vec2> points;
    for (int i = 0; i < 2 * spikes; ++i)
    {
        const double a = M_PI * i / spikes;
        const float r = i % 2 ? inner : outer;
        points.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    return points;
}

// A corridor winding inwards round a square: many reflex corners.
std::vector<Vec2> spiral()
{
    return {{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 4},   {6, 4},   {6, 6},   {4, 6},   {4, 8},
            {8, 8}, {8, 2},  {1, 2},   {1, 11}, {11, 11}, {11, -1}, {-1, -1}, {-1, 12}, {0, 12}};
}

// A comb: a back along y = 0..1 with teeth up to y = 5 between deep gaps.
std::vector<Vec2> comb(int teeth)
{
    // Starts with the bottom edge of the back, then adds each tooth from right to left. Each tooth
    // goes up its right side to y = 5, across, and down to the back at y = 1. comb(20) has 2 + 4 x
    // 20 = 82 points, and the last point, (0, 1), closes the outline to (0, 0).
    std::vector<Vec2> points{{0, 0}, {static_cast<float>(2 * teeth), 0}};
    for (int t = teeth - 1; t >= 0; --t)
    {
        const auto x = static_cast<float>(2 * t);
        points.insert(points.end(), {{x + 2, 5}, {x + 1, 5}, {x + 1, 1}, {x, 1}});
    }
    return points;
}

void expectSoundTriangulation(const std::vector<Vec2>& poly, const std::string& label)
{
    const std::vector<unsigned int> indices = PolygonTriangulator::triangulate(poly);
    // The outline must have at least 3 points. A fatal assert here leaves only this helper.
    ASSERT_EQ(indices.size(), 3 * (poly.size() - 2)) << label;
    double covered = 0;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        for (size_t k = 0; k < 3; ++k)
            ASSERT_LT(indices[t + k], poly.size()) << label;
        const Vec2& a = poly[indices[t]];
        const Vec2& b = poly[indices[t + 1]];
        const Vec2& c = poly[indices[t + 2]];
        const double twice = area2(a, b, c);
        // Any clockwise triangle fails, allowing only rounding error.
        EXPECT_GE(twice, -1e-6) << label << ": triangle " << t / 3 << " turns clockwise";
        covered += twice / 2;
        // Triangles that are flat or nearly flat are skipped, since their centre may lie on the
        // outline.
        if (twice > 1e-3)
        {
            const Vec2 centre((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
            EXPECT_TRUE(insideOutline(poly, centre)) << label << ": triangle " << t / 3 << " lies outside";
        }
    }
    // fabs lets clockwise inputs, which have a negative signed area, be compared too. Together
    // with no triangle turning clockwise, matching the area shows that the triangles neither leave
    // gaps nor overlap.
    const double area = std::fabs(PolygonTriangulator::doubleSignedArea(poly)) / 2;
    EXPECT_NEAR(covered, area, 1e-6 * std::max(1.0, area)) << label;
}

} // namespace

TEST(PolygonTriangulator, OutlinesOfEveryShapeGiveNMinusTwoTriangles)
{
    const std::vector<Vec2> L{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    // The 8 points include 4 midpoints on the sides, which should give 6 triangles.
    const std::vector<Vec2> squareWithMidpoints{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    // Six points lie on the x axis, plus the apex (0, 3), which should give 5 triangles.
    const std::vector<Vec2> fanEdge{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 3}};
    // The vertex (2, 1) is reflex and dips into the square.
    const std::vector<Vec2> notch{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
    const struct
    {
        const char* label;
        std::vector<Vec2> points;
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"L", L},
        {"L clockwise", reversed(L)},
        {"square with collinear midpoints", squareWithMidpoints},
        {"triangle with a collinear run", fanEdge},
        {"collinear run clockwise", reversed(fanEdge)},
        {"notch", notch},
        {"star", star(12, 10, 3)},
        {"star clockwise", reversed(star(12, 10, 3))},
        {"spiral", spiral()},
        {"spiral clockwise", reversed(spiral())},
        {"comb", comb(20)},
        {"circle", circle(360, 50)},
    };
    for (const auto& c : cases)
        expectSoundTriangulation(c.points, c.label);
}

TEST(PolygonTriangulator, DegenerateInputsEndWithoutLooping)
{
    // Fewer than three points give no indices.
    EXPECT_TRUE(PolygonTriangulator::triangulate({}).empty());
    EXPECT_TRUE(PolygonTriangulator::triangulate({{0, 0}, {1, 1}}).empty());

    // Everything on one line: no ear anywhere, still n - 2 triangles, all flat.
    const std::vector<Vec2> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    std::vector<unsigned int> indices = PolygonTriangulator::triangulate(line);
    // Five points give 3 triangles. Every y is 0, so each cross product is exactly 0.
    ASSERT_EQ(indices.size(), 9u);
    for (size_t t = 0; t < indices.size(); t += 3)
        EXPECT_EQ(area2(line[indices[t]], line[indices[t + 1]], line[indices[t + 2]]), 0.0);

    // Repeated points and a self-touching bow tie end too.
    const std::vector<Vec2> repeated{{0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Only the counts are checked here: 6 points give 4 triangles, or 12 indices, and the 4 points
    // of the bow tie give 2 triangles, or 6 indices.
    EXPECT_EQ(PolygonTriangulator::triangulate(repeated).size(), 12u);
    const std::vector<Vec2> bowTie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    EXPECT_EQ(PolygonTriangulator::triangulate(bowTie).size(), 6u);
}
