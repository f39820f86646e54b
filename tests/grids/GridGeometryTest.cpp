// Grids: mesh geometry, indices, texture coordinates, reuse and refusals.

#include "GridTestSupport.h"

#include <cmath>
#include <limits>
#include <utility>

#include "scene/GridGrabber.h"

namespace grid_test {
namespace {

using GridGeometryTest = GridTest;

// A one-tile grid over 480 x 320 starts inactive with no reuse count, 4 points and 6 indices.
TEST_F(GridGeometryTest, OneTileVertexGridOverAGivenRectangle)
{
    Grid3D* grid = Grid3D::create(Size(1, 1), Rect(0, 0, 480, 320));
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_EQ(grid->getPointCount(), 4u);
    ASSERT_EQ(grid->getIndexCount(), 6u);
    // Points are numbered x * 2 + y, so the corners are 0 (0,0), 1 (0,1), 2 (1,0) and 3 (1,1). The
    // two triangles are 0-2-1 and 2-3-1.
    const GLushort expected[6] = {0, 2, 1, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->getIndices()[i], expected[i]) << "index " << i;
    EXPECT_TRUE(near3(Vec3(480, 320, 0), grid->getVertex(Vec2(1, 1)), 0.0f));
    // Three floats per point, so point 3 starts at float 9.
    EXPECT_TRUE(near3(Vec3(480, 320, 0), Vec3(grid->getVertices() + 9), 0.0f)) << "point 3";
    EXPECT_TRUE(near3(Vec3(0, 320, 0), Vec3(grid->getVertices() + 3), 0.0f)) << "point 1 is (0, 1)";
    // The step is the rectangle size divided by the grid size: 480 / 1 and 320 / 1.
    EXPECT_EQ(grid->getStep(), Vec2(480, 320));
}

TEST_F(GridGeometryTest, VertexGridNumbersPointsColumnMajor)
{
    // 3 x 2 tiles of 20 x 20 from (10, 20); the capture texture is 64 x 64.
    Grid3D* grid = Grid3D::create(Size(3, 2), Rect(10, 20, 60, 40));
    ASSERT_NE(grid, nullptr);
    // (3 + 1) x (2 + 1) = 12 points, and 6 tiles with 6 indices each give 36.
    ASSERT_EQ(grid->getPointCount(), 12u);
    ASSERT_EQ(grid->getIndexCount(), 36u);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 64);
    for (int x = 0; x <= 3; ++x)
        for (int y = 0; y <= 2; ++y)
        {
            // Column-major numbering with rows + 1 = 3 points per column. Point (2, 1) is number
            // 7, floats 21 to 23, at (50, 40, 0), with texture coordinates (50 / 64, 40 / 64).
            const int number = x * 3 + y;
            const Vec3 expected(10.0f + 20.0f * x, 20.0f + 20.0f * y, 0);
            EXPECT_TRUE(near3(expected, Vec3(grid->getVertices() + number * 3), 0.0f)) << x << ", " << y;
            EXPECT_TRUE(near3(expected, grid->getOriginalVertex(Vec2(x, y)), 0.0f));
            EXPECT_FLOAT_EQ(grid->getTexCoords()[number * 2], expected.x / 64.0f);
            EXPECT_FLOAT_EQ(grid->getTexCoords()[number * 2 + 1], expected.y / 64.0f);
        }
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
        {
            // Index groups run row by row, y * 3 + x, even though points are column-major. Tile
            // (1, 1) starts at index 24 with a = 4, b = 7, c = 8 and d = 5.
            const GLushort* tile = grid->getIndices() + 6 * (y * 3 + x);
            const auto a = static_cast<GLushort>(x * 3 + y), b = static_cast<GLushort>((x + 1) * 3 + y),
                       c = static_cast<GLushort>((x + 1) * 3 + y + 1), d = static_cast<GLushort>(x * 3 + y + 1);
            // The two triangles are a-b-d and b-c-d, where a is bottom-left, b bottom-right, c
            // top-right and d top-left.
            const GLushort expected[6] = {a, b, d, b, c, d};
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(tile[i], expected[i]) << "tile " << x << ", " << y << " index " << i;
        }
}

TEST_F(GridGeometryTest, TiledGridStoresTilesColumnMajor)
{
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2), Rect(0, 0, 100, 100));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->getTileCount(), 4u);
    // A tiled grid stores 12 floats per tile, in the order bl, br, tl, tr. Tiles are numbered x *
    // rows + y, so tile (1, 0) is number 2.
    const float* tile2 = grid->getVertices() + 2 * 12;
    const float expected[12] = {50, 0, 0, 100, 0, 0, 50, 50, 0, 100, 50, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tile2[i], expected[i]) << "float " << i << " of tile number 2";
    const Quad3 quad = grid->getOriginalTile(Vec2(1, 0));
    EXPECT_TRUE(near3(Vec3(50, 0, 0), quad.bl, 0.0f));
    EXPECT_TRUE(near3(Vec3(100, 0, 0), quad.br, 0.0f));
    EXPECT_TRUE(near3(Vec3(50, 50, 0), quad.tl, 0.0f));
    EXPECT_TRUE(near3(Vec3(100, 50, 0), quad.tr, 0.0f));
    for (unsigned int i = 0; i < 4; ++i)
    {
        const GLushort* indices = grid->getIndices() + i * 6;
        // Each tile owns 4 separate points, so tile i uses points 4i to 4i + 3 in triangles (0, 1,
        // 2) and (1, 2, 3).
        const unsigned int expectedIndices[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 1, 4 * i + 2, 4 * i + 3};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(indices[k], expectedIndices[k]) << "tile " << i;
    }
    // Texture coordinates of tile (1, 0): corners over the 64 x 64 texture.
    const float* coords = grid->getTexCoords() + 2 * 8;
    const float expectedCoords[8] = {50 / 64.f, 0, 100 / 64.f, 0, 50 / 64.f, 50 / 64.f, 100 / 64.f, 50 / 64.f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(coords[i], expectedCoords[i]) << "coordinate " << i;
}

TEST_F(GridGeometryTest, ZeroRectangleCoversTheTextureContentSize)
{
    // The same default applies to the base grid and to both meshes.
    for (GridBase* grid : {static_cast<GridBase*>(Grid3D::create(Size(4, 2))),
                           static_cast<GridBase*>(TiledGrid3D::create(Size(4, 2))), GridBase::create(Size(4, 2))})
    {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getGridRect().origin, Vec2::ZERO);
        EXPECT_EQ(grid->getGridRect().size.width, grid->getTexture()->getContentSize().width);
        EXPECT_EQ(grid->getGridRect().size.height, grid->getTexture()->getContentSize().height);
        // The step is the rectangle size divided by 4 columns and 2 rows.
        EXPECT_EQ(grid->getStep(), Vec2(grid->getGridRect().size.width / 4, grid->getGridRect().size.height / 2));
    }
}

TEST_F(GridGeometryTest, FlippedTexturesMirrorTheVCoordinate)
{
    // 32 x 16 pixels, content the same: imageH = H = 16.
    Texture2D* texture = makeTexture(32, 16, [](int, int) { return kWhite; });
    Grid3D* grid = Grid3D::create(Size(2, 2), texture, true, Rect(0, 0, 32, 16));
    TiledGrid3D* tiled = TiledGrid3D::create(Size(2, 2), texture, true, Rect(0, 0, 32, 16));
    texture->release();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiled, nullptr);
    EXPECT_TRUE(grid->isTextureFlipped());
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y)
        {
            const int number = x * 3 + y;
            // The step in y is 16 / 2 = 8.
            const float py = 8.0f * y;
            EXPECT_FLOAT_EQ(grid->getTexCoords()[number * 2], 16.0f * x / 32.0f);
            // When flipped, v = (H - py) / H: y 0 gives 1, y 1 gives (16 - 8) / 16 = 0.5, and y 2
            // gives 0. u = 16x / 32 is not affected.
            EXPECT_FLOAT_EQ(grid->getTexCoords()[number * 2 + 1], (16.0f - py) / 16.0f) << x << ", " << y;
        }
    // Tile (0, 1): bottom corners at y 8, top corners at y 16.
    const float* coords = tiled->getTexCoords() + 1 * 8;
    // Entries 1 and 3 are the bottom corners and entries 5 and 7 the top ones, so the flip puts v
    // 0.5 at the bottom and 0 at the top.
    EXPECT_FLOAT_EQ(coords[1], 0.5f);
    EXPECT_FLOAT_EQ(coords[3], 0.5f);
    EXPECT_FLOAT_EQ(coords[5], 0.0f);
    EXPECT_FLOAT_EQ(coords[7], 0.0f);

    // The same flag again rebuilds nothing: a moved point stays moved.
    grid->setVertex(Vec2(1, 1), Vec3(1, 2, 3));
    grid->setTextureFlipped(true);
    EXPECT_TRUE(near3(Vec3(1, 2, 3), grid->getVertex(Vec2(1, 1)), 0.0f));
    // A change rebuilds the mesh from the rectangle, unflipped.
    grid->setTextureFlipped(false);
    EXPECT_TRUE(near3(Vec3(16, 8, 0), grid->getVertex(Vec2(1, 1)), 0.0f));
    EXPECT_FLOAT_EQ(grid->getTexCoords()[(1 * 3 + 1) * 2 + 1], 0.5f);
    EXPECT_FLOAT_EQ(grid->getTexCoords()[(0 * 3 + 2) * 2 + 1], 1.0f);
}

TEST_F(GridGeometryTest, ReuseSnapshotsTheCurrentVerticesWhileTheCountLasts)
{
    Grid3D* grid = Grid3D::create(Size(2, 2), Rect(0, 0, 40, 40));
    TiledGrid3D* tiled = TiledGrid3D::create(Size(2, 2), Rect(0, 0, 40, 40));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiled, nullptr);

    grid->setVertex(Vec2(1, 1), Vec3(5, 5, 5));
    // With a reuse count of 0, reuse leaves the originals alone.
    grid->reuse();
    EXPECT_TRUE(near3(Vec3(20, 20, 0), grid->getOriginalVertex(Vec2(1, 1)), 0.0f)) << "count 0 changes nothing";

    grid->setReuseGrid(2);
    // Each reuse while the count is positive copies the current vertices into the originals and
    // lowers the count by one.
    grid->reuse();
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_TRUE(near3(Vec3(5, 5, 5), grid->getOriginalVertex(Vec2(1, 1)), 0.0f));
    grid->setVertex(Vec2(1, 1), Vec3(6, 6, 6));
    grid->reuse();
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_TRUE(near3(Vec3(6, 6, 6), grid->getOriginalVertex(Vec2(1, 1)), 0.0f));
    grid->setVertex(Vec2(1, 1), Vec3(7, 7, 7));
    // The count is used up, so the 7 is not taken as a new original.
    grid->reuse();
    EXPECT_TRUE(near3(Vec3(6, 6, 6), grid->getOriginalVertex(Vec2(1, 1)), 0.0f));

    Quad3 moved = tiled->getTile(Vec2(1, 1));
    moved.tr.z = 9;
    tiled->setTile(Vec2(1, 1), moved);
    tiled->setReuseGrid(1);
    // A tiled grid snapshots whole tiles the same way.
    tiled->reuse();
    EXPECT_EQ(tiled->getReuseGrid(), 0);
    EXPECT_EQ(tiled->getOriginalTile(Vec2(1, 1)).tr.z, 9.0f);
}

TEST_F(GridGeometryTest, PositionsOutsideTheMeshAreIgnored)
{
    Grid3D* grid = Grid3D::create(Size(2, 2), Rect(0, 0, 40, 40));
    TiledGrid3D* tiled = TiledGrid3D::create(Size(2, 2), Rect(0, 0, 40, 40));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiled, nullptr);
    const std::vector<float> before(grid->getVertices(), grid->getVertices() + grid->getPointCount() * 3);
    const std::vector<float> tilesBefore(tiled->getVertices(), tiled->getVertices() + tiled->getTileCount() * 12);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Quad3 quad;
    quad.bl = Vec3(9, 9, 9);
    // Points run from 0 to the column or row count, 2 here. Negative, larger, fractional, NaN and
    // huge positions are refused, and the getters return zero for them.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(0, -1), Vec2(3, 0), Vec2(0, 3), Vec2(2.5f, 2), Vec2(nan, 0),
                                Vec2(1e9f, 1e9f), Vec2(-1e9f, 0)})
    {
        grid->setVertex(outside, Vec3(9, 9, 9));
        EXPECT_TRUE(near3(Vec3::ZERO, grid->getVertex(outside), 0.0f));
        EXPECT_TRUE(near3(Vec3::ZERO, grid->getOriginalVertex(outside), 0.0f));
        tiled->setTile(outside, quad);
        EXPECT_TRUE(near3(Vec3::ZERO, tiled->getOriginalTile(outside).bl, 0.0f));
    }
    // The integer overloads apply the same bounds, including a value near the lowest int.
    for (const auto& [x, y] : {std::pair<int, int>{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {-2147483647, 1}})
    {
        grid->setVertex(x, y, Vec3(9, 9, 9));
        EXPECT_TRUE(near3(Vec3::ZERO, grid->getOriginalVertex(x, y), 0.0f)) << x << ", " << y;
    }
    // A tiled grid's last column and row are at columns - 1 and rows - 1.
    for (const Vec2& outside : {Vec2(2, 0), Vec2(0, 2), Vec2(1.5f, 1.5f)})
        tiled->setTile(outside, quad);
    // None of the refused writes changed either array.
    EXPECT_EQ(before, std::vector<float>(grid->getVertices(), grid->getVertices() + grid->getPointCount() * 3));
    EXPECT_EQ(tilesBefore, std::vector<float>(tiled->getVertices(), tiled->getVertices() + tiled->getTileCount() * 12));
    // The corner point (columns, rows) is inside.
    grid->setVertex(Vec2(2, 2), Vec3(1, 1, 1));
    EXPECT_TRUE(near3(Vec3(1, 1, 1), grid->getVertex(Vec2(2, 2)), 0.0f));
}

// Both meshes use 16-bit indices. A vertex grid may have at most 65536 points, (w + 1)(h + 1). A
// tiled grid may have at most 16384 tiles, w * h, at 4 points each.
TEST_F(GridGeometryTest, SizesThe16BitIndicesCannotReachAreRefused)
{
    struct Case
    {
        Size size;
        bool vertex;
        bool tiled;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For example, 128 x 129 gives a vertex grid 129 * 130 = 16770 points, which is allowed, but a
    // tiled grid 16512 tiles, which is refused. 16384 x 1 gives 16385 * 2 points and exactly 16384
    // tiles, so both are allowed. Zero, negative, fractional, NaN and huge sizes fail for both.
    const Case cases[] = {
        {Size(255, 255), true, false},                                    // 65,536 points; 65,025 tiles
        {Size(256, 255), false, false},                                   // 65,792 points
        {Size(65535, 0), false, false},     {Size(128, 128), true, true}, // 16,384 tiles
        {Size(128, 129), true, false},      {Size(16384, 1), true, true},  {Size(0, 4), false, false},
        {Size(-2, 4), false, false},        {Size(2.5f, 4), false, false}, {Size(nan, 4), false, false},
        {Size(1e30f, 1e30f), false, false},
    };
    for (const Case& c : cases)
    {
        std::string log;
        log = captureLog([&] { EXPECT_EQ(Grid3D::create(c.size) != nullptr, c.vertex); });
        // A successful create prints nothing and a refused one prints a reason, so an empty log
        // must match success.
        EXPECT_EQ(log.empty(), c.vertex) << c.size.width << " x " << c.size.height << ": " << log;
        log = captureLog([&] { EXPECT_EQ(TiledGrid3D::create(c.size) != nullptr, c.tiled); });
        EXPECT_EQ(log.empty(), c.tiled) << c.size.width << " x " << c.size.height << ": " << log;
    }
    EXPECT_EQ(captureLog([] { EXPECT_EQ(Grid3D::create(Size(256, 256)), nullptr); }),
              "tessera: Grid: a 256 x 256 grid needs more than 65536 points\n");
    EXPECT_EQ(captureLog([] { EXPECT_EQ(TiledGrid3D::create(Size(200, 200)), nullptr); }),
              "tessera: Grid: a 200 x 200 tiled grid has more than 16384 tiles\n");
}

TEST_F(GridGeometryTest, NullTexturesAndUncapturableTexturesFailTheGrid)
{
    EXPECT_EQ(captureLog([] { EXPECT_EQ(Grid3D::create(Size(2, 2), nullptr, false), nullptr); }),
              "tessera: Grid: no texture\n");
    EXPECT_EQ(captureLog([] { EXPECT_EQ(TiledGrid3D::create(Size(2, 2), nullptr, false), nullptr); }),
              "tessera: Grid: no texture\n");

    // An alpha-only texture is no colour target: the grab fails, so does the grid.
    std::vector<unsigned char> alpha(16 * 16, 255);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(alpha.data(), static_cast<ssize_t>(alpha.size()), Texture2DPixelFormat::A8, 16,
                                      16, Size(16, 16)));
    GLint bound = -1;
    const std::string log = captureLog([&] { EXPECT_EQ(Grid3D::create(Size(2, 2), texture, false), nullptr); });
    EXPECT_NE(log.find("tessera: Grid: the texture cannot be captured into (frame buffer status 0x"), std::string::npos)
        << log;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Even when the grab fails, the framebuffer bound before it is bound again.
    EXPECT_EQ(bound, viewFramebuffer) << "the grab gives the previous binding back";
    texture->release();
    // Errors raised by the failed grab are drained, so later GL checks start clean.
    while (glGetError() != GL_NO_ERROR)
    {}

    // The window-sized capture texture can be drawn into.
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->getGrabber(), nullptr);
    EXPECT_NE(grid->getGrabber()->getFrameBuffer(), 0u);
}

TEST_F(GridGeometryTest, SetGridSizeRebuildsTheMeshOrKeepsIt)
{
    Grid3D* grid = Grid3D::create(Size(2, 2), Rect(0, 0, 40, 40));
    TiledGrid3D* tiled = TiledGrid3D::create(Size(2, 2), Rect(0, 0, 40, 40));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiled, nullptr);

    grid->setGridSize(Size(4, 1));
    EXPECT_TRUE(sameSize(grid->getGridSize(), Size(4, 1)));
    // 4 x 1 tiles give 5 * 2 = 10 points and 4 * 6 = 24 indices.
    EXPECT_EQ(grid->getPointCount(), 10u);
    EXPECT_EQ(grid->getIndexCount(), 24u);
    // The step is 40 / 4 = 10 across and 40 / 1 = 40 up.
    EXPECT_EQ(grid->getStep(), Vec2(10, 40));
    EXPECT_TRUE(near3(Vec3(40, 40, 0), grid->getVertex(Vec2(4, 1)), 0.0f));

    tiled->setGridSize(Size(1, 4));
    EXPECT_EQ(tiled->getTileCount(), 4u);
    // Tile (0, 3) is the top tile of the single column, so its top-right corner is the rectangle's
    // corner.
    EXPECT_TRUE(near3(Vec3(40, 40, 0), tiled->getTile(Vec2(0, 3)).tr, 0.0f));

    // Sizes the mesh cannot take leave grid and arrays as they were.
    for (const Size& refused : {Size(300, 300), Size(0, 2), Size(1.5f, 2)})
    {
        const std::string log = captureLog([&] {
            grid->setGridSize(refused);
            tiled->setGridSize(refused);
        });
        EXPECT_FALSE(log.empty());
        EXPECT_TRUE(sameSize(grid->getGridSize(), Size(4, 1)));
        EXPECT_EQ(grid->getPointCount(), 10u);
        EXPECT_EQ(grid->getStep(), Vec2(10, 40));
        EXPECT_TRUE(sameSize(tiled->getGridSize(), Size(1, 4)));
        EXPECT_EQ(tiled->getTileCount(), 4u);
    }
    EXPECT_TRUE(near3(Vec3(40, 40, 0), grid->getVertex(Vec2(4, 1)), 0.0f));
}

TEST_F(GridGeometryTest, ActivationReappliesTheProjectionAndMarksTheFrame)
{
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // The 3D projection is applied first, so the restore below has a value to compare against.
    director->setProjection(Director::Projection::_3D);
    const Mat4 projection3D = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Activating the grid produces one mark; activating it again while it is already on produces
    // none.
    EXPECT_EQ(marksOf([&] { grid->setActive(true); }), 1);
    EXPECT_EQ(marksOf([&] { grid->setActive(true); }), 0);
    // The projection is overwritten with identity, so the check below can see whether switching
    // the grid off really re-applies the 3D projection.
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    EXPECT_EQ(marksOf([&] { grid->setActive(false); }), 1);
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection3D))
        << "switching off re-applies the director's projection";
    // The 2D projection is restored for the tests that follow.
    director->setProjection(Director::Projection::_2D);
}

} // namespace
} // namespace grid_test
