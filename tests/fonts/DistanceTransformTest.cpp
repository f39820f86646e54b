// The anti-aliased distance transform and the distance maps of glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/QWAllocator.h"
#include "scene/FontDistanceTransform.h"
#include "scene/FontFreeType.h"

using namespace tessera;

namespace {

struct Field
{
    std::vector<double> dist;
    std::vector<short> dx, dy;
};

Field transform(const std::vector<double>& img, int w, int h)
{
    std::vector<double> gx(img.size()), gy(img.size());
    computegradient(img.data(), w, h, gx.data(), gy.data());
    Field f{std::vector<double>(img.size()), std::vector<short>(img.size()), std::vector<short>(img.size())};
    edtaa3(img.data(), gx.data(), gy.data(), w, h, f.dx.data(), f.dy.data(), f.dist.data());
    return f;
}

} // namespace

TEST(DistanceTransform, EdgeDistanceOfAPartlyCoveredPixel)
{
    // Axis-aligned edges: 0.5 - a whatever the direction.
    EXPECT_DOUBLE_EQ(edgedf(0.0, 1.0, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(edgedf(1.0, 0.0, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(edgedf(0.0, 0.0, 1.0), -0.5);
    // A diagonal edge, in its three ranges of coverage (a1 = 0.5).
    const double g = std::sqrt(0.5);
    EXPECT_NEAR(edgedf(1.0, 1.0, 0.125), 0.5 * (2 * g) - std::sqrt(2 * g * g * 0.125), 1e-12);
    EXPECT_NEAR(edgedf(-3.0, 3.0, 0.875), -0.5 * (2 * g) + std::sqrt(2 * g * g * 0.125), 1e-12);
    // A steeper edge takes the middle, linear range.
    const double n = std::sqrt(1.0 + 0.0625);
    EXPECT_NEAR(edgedf(1.0, 0.25, 0.5), 0.0, 1e-12);
    EXPECT_NEAR(edgedf(0.25, 1.0, 0.3), 0.2 * (1.0 / n), 1e-12) << "components are ordered before use";
}

TEST(DistanceTransform, StartingValues)
{
    // Nothing covered: every distance stays unknown.
    const Field empty = transform(std::vector<double>(12, 0.0), 4, 3);
    for (double d : empty.dist)
        EXPECT_EQ(d, 1000000.0);
    // A grey pixel with no usable gradient starts at 0.5 - a; a covered one at 0.
    const Field grey = transform({0.5}, 1, 1);
    EXPECT_EQ(grey.dist[0], 0.0);
    const Field full = transform({1.0, 1.0, 1.0, 1.0}, 2, 2);
    for (double d : full.dist)
        EXPECT_EQ(d, 0.0);
}

TEST(DistanceTransform, DistancesGrowAwayFromAnEdge)
{
    // Left half covered, right half empty, 8 x 3: the first empty column is
    // half a pixel from the edge, and each further column one more.
    std::vector<double> img(24, 0.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            img[y * 8 + x] = 1.0;
    const Field f = transform(img, 8, 3);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(f.dist[y * 8 + x], 0.0);
        for (int x = 4; x < 8; ++x)
        {
            EXPECT_NEAR(f.dist[y * 8 + x], x - 3.5, 1e-9) << x << "," << y;
            EXPECT_EQ(f.dx[y * 8 + x], x - 3) << "offset to the nearest covered pixel";
            EXPECT_EQ(f.dy[y * 8 + x], 0);
        }
    }
    // Diagonally a covered pixel's edge is its corner: a single covered pixel
    // seen from (4, 4) away.
    std::vector<double> corner(25, 0.0);
    corner[0] = 1.0;
    const Field c = transform(corner, 5, 5);
    EXPECT_NEAR(c.dist[4 * 5 + 4], std::sqrt(32.0) - std::sqrt(0.5), 1e-9);
}

TEST(DistanceTransform, DistanceMapsAddTheSpreadOnEverySide)
{
    // One covered pixel: a 7 x 7 map, highest in the middle and symmetric.
    const unsigned char one[] = {255};
    unsigned char* map = FontFreeType::makeDistanceMap(one, 1, 1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[3 * 7 + 3], 128 + 8) << "inside, half a pixel from the edge";
    EXPECT_EQ(map[3 * 7 + 4], 128 - 8) << "outside, half a pixel from the edge";
    for (int k = 0; k < 49; ++k)
        EXPECT_LE(map[k], map[3 * 7 + 3]);
    EXPECT_EQ(map[0], map[6]);
    EXPECT_EQ(map[0], map[6 * 7]) << "the glyph is centred vertically too";
    EXPECT_EQ(map[0], map[6 * 7 + 6]);
    EXPECT_EQ(map[0], static_cast<int>(128 - 16 * (std::sqrt(18.0) - std::sqrt(0.5))));
    ccFree(map);

    // A 4 x 2 block: (4 + 6) x (2 + 6) bytes.
    const unsigned char block[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    map = FontFreeType::makeDistanceMap(block, 4, 2);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[3 * 10 + 3], 128 + 8);
    EXPECT_EQ(map[4 * 10 + 6], 128 + 8);
    EXPECT_EQ(map[3 * 10 + 0], 128 - 16 * 3 + 8);
    EXPECT_EQ(map[7 * 10 + 9], map[0]) << "last byte of the 80";
    ccFree(map);

    // Deep inside a large glyph the value clamps at 255.
    const std::vector<unsigned char> square(20 * 20, 255);
    map = FontFreeType::makeDistanceMap(square.data(), 20, 20);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[13 * 26 + 13], 255);
    ccFree(map);

    EXPECT_EQ(FontFreeType::makeDistanceMap(block, 0, 2), nullptr);

    // A map costs some 45 bytes a pixel: images wider or taller than an atlas page get none.
    const std::vector<unsigned char> row(600, 255);
    EXPECT_EQ(FontFreeType::makeDistanceMap(row.data(), 600, 1), nullptr);
    EXPECT_EQ(FontFreeType::makeDistanceMap(row.data(), 1, 600), nullptr);
    map = FontFreeType::makeDistanceMap(row.data(), 512, 1);
    EXPECT_NE(map, nullptr);
    ccFree(map);
}
