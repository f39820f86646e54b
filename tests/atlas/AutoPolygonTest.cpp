// Meshes traced from generated images: structure (one outline, n - 2
// counter-clockwise triangles covering its area, vertices inside the traced
// region), texture coordinates, the steps' log lines and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <png.h>

#include <cstring>

#include "core/Data.h"
#include "core/VertexTypes.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "scene/AutoPolygon.h"
#include "scene/PolygonTriangulator.h"
#include "scene/SceneTestSupport.h"

using namespace tessera;
using namespace scene_test;

namespace {

// Opaque where the predicate holds, clear elsewhere.
std::function<Pixel(int, int)> where(std::function<bool(int, int)> opaque)
{
    return [opaque](int x, int y) { return opaque(x, y) ? kWhite : kClear; };
}

bool ring(int x, int y)
{
    const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
    return d >= 6 && d <= 12;
}

double triangleArea(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
            (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x)) /
           2;
}

// Walks every triangle: indices in range, counter-clockwise, inside `bounds`
// (points); the mesh is one outline, so its triangles are its vertices - 2.
// Returns the covered area.
double expectSoundMesh(const PolygonInfo& info, const Rect& bounds, const std::string& label)
{
    const TrianglesCommand::Triangles& t = info.triangles;
    EXPECT_TRUE(info.ownsArrays()) << label;
    EXPECT_GE(t.vertCount, 3) << label;
    EXPECT_EQ(static_cast<int>(info.getTrianglesCount()), t.vertCount - 2) << label;
    EXPECT_EQ(t.indexCount % 3, 0) << label;
    double covered = 0;
    for (int i = 0; i + 2 < t.indexCount; i += 3)
    {
        for (int k = 0; k < 3; ++k)
            if (t.indices[i + k] >= t.vertCount)
            {
                ADD_FAILURE() << label << ": index " << t.indices[i + k] << " of " << t.vertCount;
                return 0;
            }
        const double area = triangleArea(t.verts[t.indices[i]].vertices, t.verts[t.indices[i + 1]].vertices,
                                         t.verts[t.indices[i + 2]].vertices);
        EXPECT_GE(area, -1e-4) << label << ": triangle " << i / 3 << " turns clockwise";
        covered += area;
    }
    for (int v = 0; v < t.vertCount; ++v)
    {
        const Vec3& p = t.verts[v].vertices;
        EXPECT_TRUE(p.x >= bounds.getMinX() && p.x <= bounds.getMaxX() && p.y >= bounds.getMinY() &&
                    p.y <= bounds.getMaxY())
            << label << ": vertex (" << p.x << ", " << p.y << ") outside";
        EXPECT_EQ(p.z, 0.0f) << label;
    }
    EXPECT_NEAR(info.getArea(), covered, 1e-3 * std::max(1.0, covered)) << label;
    return covered;
}

// Whether a point lies in one of the mesh's triangles.
bool covers(const PolygonInfo& info, const Vec2& p)
{
    const TrianglesCommand::Triangles& t = info.triangles;
    const Vec3 q(p.x, p.y, 0);
    for (int i = 0; i + 2 < t.indexCount; i += 3)
    {
        const Vec3& a = t.verts[t.indices[i]].vertices;
        const Vec3& b = t.verts[t.indices[i + 1]].vertices;
        const Vec3& c = t.verts[t.indices[i + 2]].vertices;
        if (triangleArea(a, b, q) >= 0 && triangleArea(b, c, q) >= 0 && triangleArea(c, a, q) >= 0)
            return true;
    }
    return false;
}

double outlineArea(const std::vector<Vec2>& points)
{
    return std::fabs(PolygonTriangulator::doubleSignedArea(points)) / 2;
}

// A field of square values that always says "go right": its outline never closes.
struct EndlessAutoPolygon : AutoPolygon
{
    using AutoPolygon::AutoPolygon;
    unsigned int getSquareValue(int, int, const Rect&, float) const override { return 2; }
};

struct AutoPolygonTest : SceneGLTest
{
    void TearDown() override
    {
        Director::getInstance()->setContentScaleFactor(1.0f);
        SceneGLTest::TearDown();
    }

    static bool contains(const std::string& log, const std::string& text)
    {
        return log.find(text) != std::string::npos;
    }
};

} // namespace

TEST_F(AutoPolygonTest, ShapesGiveSoundMeshesOfTheirGrownOutline)
{
    // Rectilinear shapes grown by e with square corners gain perimeter x e plus
    // e^2 for each corner turning out less each turning in (four more, always).
    const struct
    {
        const char* label;
        std::function<bool(int, int)> opaque;
        float epsilon;
        double area;
        int vertices;
    } cases[] = {
        {"square", [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; }, 2.0f, 16 * 16 + 64 * 2 + 4 * 4,
         4},
        {"L",
         [](int x, int y) { return (y >= 4 && y < 12 && x >= 4 && x < 28) || (x >= 4 && x < 12 && y >= 4 && y < 28); },
         1.0f, 320 + 96 + 4, 6},
    };
    for (const auto& c : cases)
    {
        const std::string file = writePng(std::string(c.label) + ".png", 32, 32, where(c.opaque));
        AutoPolygon polygon(file);
        ASSERT_TRUE(polygon.isLoaded());
        const PolygonInfo info = polygon.generateTriangles(Rect::ZERO, c.epsilon);
        const double covered = expectSoundMesh(info, Rect(0, 0, 32, 32), c.label);
        EXPECT_NEAR(covered, c.area, 0.5) << c.label;
        EXPECT_EQ(static_cast<int>(info.getVertCount()), c.vertices) << c.label;
        EXPECT_EQ(info.getFilename(), file);
        EXPECT_TRUE(info.getRect().equals(Rect(0, 0, 32, 32)));

        // The mesh is the triangulation of the grown outline, no more and no less.
        const Rect rect = polygon.getRealRect(Rect::ZERO);
        const std::vector<Vec2> outline = polygon.trace(rect, 0.05f);
        const std::vector<Vec2> grown = polygon.expand(polygon.reduce(outline, rect, c.epsilon), rect, c.epsilon);
        EXPECT_NEAR(covered, outlineArea(grown), 1e-3) << c.label;

        // Texture coordinates: pixels of the image, rows top first.
        for (int v = 0; v < info.triangles.vertCount; ++v)
        {
            const V3F_C4B_T2F& vertex = info.triangles.verts[v];
            EXPECT_FLOAT_EQ(vertex.texCoords.u, vertex.vertices.x / 32) << c.label;
            EXPECT_FLOAT_EQ(vertex.texCoords.v, (32 - vertex.vertices.y) / 32) << c.label;
            EXPECT_EQ(vertex.colors, Color4B::WHITE);
        }
    }
}

TEST_F(AutoPolygonTest, TraceFollowsThePixelEdgesAndSkipsTheLastRowAndColumn)
{
    // The 16 x 16 square of the test above: its outline runs along the pixel edges.
    const std::string file =
        writePng("square.png", 32, 32, where([](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; }));
    AutoPolygon polygon(file);
    const std::vector<Vec2> outline = polygon.trace(Rect(0, 0, 32, 32), 0.05f);
    ASSERT_GE(outline.size(), 4u);
    EXPECT_DOUBLE_EQ(outlineArea(outline), 256.0);
    for (const Vec2& p : outline)
        EXPECT_TRUE((p.x == 8 || p.x == 24 || p.y == 8 || p.y == 24) && p.x >= 8 && p.x <= 24 && p.y >= 8 && p.y <= 24)
            << p.x << ", " << p.y;

    // A fully opaque image: the last column and row are not traced; the growth
    // and the clip to the image make up for them.
    const std::string full = writePng("full.png", 20, 10, [](int, int) { return kWhite; });
    AutoPolygon whole(full);
    EXPECT_DOUBLE_EQ(outlineArea(whole.trace(Rect(0, 0, 20, 10), 0.05f)), 19.0 * 9.0);
    const PolygonInfo info = whole.generateTriangles();
    EXPECT_NEAR(expectSoundMesh(info, Rect(0, 0, 20, 10), "full"), 200.0, 1e-3);
    EXPECT_EQ(info.getVertCount(), 4u);
}

TEST_F(AutoPolygonTest, RingsAreCoveredWholeAndSaddlesClose)
{
    const std::string file = writePng("ring.png", 32, 32, where(ring));
    const PolygonInfo info = AutoPolygon::generatePolygon(file);
    const double covered = expectSoundMesh(info, Rect(0, 0, 32, 32), "ring");
    // Only the outer outline is traced: the hole is covered too.
    EXPECT_GT(covered, M_PI * 12 * 12);
    EXPECT_LT(covered, M_PI * 15.5 * 15.5);
    EXPECT_TRUE(covers(info, Vec2(16, 16))) << "the hole";

    // Two pixels touching only at a corner make a saddle: the first pass turns
    // away from the second pixel, whichever diagonal they lie on.
    for (const auto& pair : {std::make_pair(Vec2(2, 2), Vec2(3, 3)), std::make_pair(Vec2(3, 2), Vec2(2, 3))})
    {
        const std::string file =
            writePng("pair.png", 8, 8,
                     where([&](int x, int y) { return Vec2(x, y) == pair.first || Vec2(x, y) == pair.second; }));
        AutoPolygon saddle(file);
        EXPECT_DOUBLE_EQ(outlineArea(saddle.trace(Rect(0, 0, 8, 8), 0.05f)), 1.0);
    }
    // A hook whose end touches its start at a corner: the outline passes that
    // saddle twice and pinches off the pixel the hook encloses.
    const std::string hook = writePng("hook.png", 8, 8, where([](int x, int y) {
                                          return (y == 1 && x >= 2 && x <= 4) || (x == 4 && y >= 2 && y <= 3) ||
                                                 (x == 3 && y == 3) || (x == 2 && y == 2);
                                      }));
    AutoPolygon hooked(hook);
    const std::vector<Vec2> outline = hooked.trace(Rect(0, 0, 8, 8), 0.05f);
    EXPECT_EQ(outline.size(), 11u);
    EXPECT_DOUBLE_EQ(outlineArea(outline), 7.0);
    expectSoundMesh(hooked.generateTriangles(Rect::ZERO, 0.5f), Rect(0, 0, 8, 8), "hook");
}

TEST_F(AutoPolygonTest, EmptyAndOnePixelImagesGiveEmptyMeshesWithTheStepsLogLines)
{
    const std::string empty = writePng("empty.png", 16, 16, [](int, int) { return kClear; });
    const std::string single = writePng("single.png", 1, 1, [](int, int) { return kWhite; });
    // Only the last column is opaque: the trace finds it but may not test it.
    const std::string edge = writePng("edge.png", 4, 4, where([](int x, int) { return x == 3; }));
    const struct
    {
        const std::string& file;
        std::vector<std::string> lines;
    } cases[] = {
        {empty, {"AUTOPOLYGON: no pixel of " + empty + " in the rect is above the alpha threshold"}},
        {single, {"this shouldn't happen.", "AUTOPOLYGON: the outline of " + single + " has no first step"}},
        {edge, {"this shouldn't happen.", "AUTOPOLYGON: the outline of " + edge + " has no first step"}},
    };
    for (const auto& c : cases)
    {
        PolygonInfo info;
        const std::string log = captureLog([&] { info = AutoPolygon::generatePolygon(c.file); });
        EXPECT_EQ(info.triangles.vertCount, 0) << c.file;
        EXPECT_EQ(info.triangles.indexCount, 0) << c.file;
        EXPECT_EQ(info.getArea(), 0.0f);
        std::vector<std::string> lines = c.lines;
        lines.push_back("AUTOPOLYGON: cannot reduce points for " + c.file +
                        " that has less than 3 points in input, e: 2.000000");
        lines.push_back("AUTOPOLYGON: cannot expand points for " + c.file + " with less than 3 points, e: 2.000000");
        lines.push_back("AUTOPOLYGON: cannot triangulate " + c.file + " with less than 3 points");
        for (const std::string& line : lines)
            EXPECT_TRUE(contains(log, line)) << "missing \"" << line << "\" in:\n" << log;
    }
}

TEST_F(AutoPolygonTest, RectsAreInPointsAndClippedToTheImage)
{
    const std::string file = writePng("opaque.png", 64, 64, [](int, int) { return kWhite; });
    Director::getInstance()->setContentScaleFactor(2.0f);
    AutoPolygon polygon(file);
    EXPECT_TRUE(polygon.getRealRect(Rect(10, 10, 20, 20)).equals(Rect(20, 20, 40, 40)));
    EXPECT_TRUE(polygon.getRealRect(Rect::ZERO).equals(Rect(0, 0, 64, 64)));
    EXPECT_TRUE(polygon.getRealRect(Rect(-5, 20, 10, 40)).equals(Rect(0, 40, 10, 24)));
    EXPECT_TRUE(polygon.getRealRect(Rect(40, 40, 10, 10)).size.equals(Size(0, 0)));
    EXPECT_EQ(polygon.getRealRect(Rect(5, 5, -3, 4)).size.width, 0.0f);

    // The region (20, 20, 40, 40) in pixels is 20 x 20 points, filled whole.
    const PolygonInfo info = polygon.generateTriangles(Rect(10, 10, 20, 20));
    EXPECT_TRUE(info.getRect().equals(Rect(20, 20, 40, 40)));
    EXPECT_NEAR(expectSoundMesh(info, Rect(0, 0, 20, 20), "region"), 400.0, 1e-3);
    for (int v = 0; v < info.triangles.vertCount; ++v)
    {
        const V3F_C4B_T2F& vertex = info.triangles.verts[v];
        EXPECT_FLOAT_EQ(vertex.texCoords.u, (vertex.vertices.x * 2 + 20) / 64);
        EXPECT_FLOAT_EQ(vertex.texCoords.v, (20 + 40 - vertex.vertices.y * 2) / 64);
    }

    // Half outside the image: only the inside is traced.
    const PolygonInfo clipped = polygon.generateTriangles(Rect(-10, -10, 20, 20));
    EXPECT_TRUE(clipped.getRect().equals(Rect(0, 0, 20, 20)));
    EXPECT_NEAR(expectSoundMesh(clipped, Rect(0, 0, 10, 10), "clipped"), 100.0, 1e-3);

    // Wholly outside: nothing to trace.
    PolygonInfo outside;
    const std::string log = captureLog([&] { outside = polygon.generateTriangles(Rect(100, 100, 10, 10)); });
    EXPECT_EQ(outside.triangles.vertCount, 0);
    EXPECT_TRUE(contains(log, "in the rect is above the alpha threshold")) << log;
}

TEST_F(AutoPolygonTest, ReductionKeepsCornersAndLeavesShortOutlines)
{
    AutoPolygon polygon(writePng("blank.png", 4, 4, [](int, int) { return kClear; }));
    const Rect rect(0, 0, 40, 40);

    // Five points are too few to reduce: returned as they are, with a line.
    const std::vector<Vec2> five{{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}};
    std::vector<Vec2> reduced;
    std::string log = captureLog([&] { reduced = polygon.reduce(five, rect, 2.0f); });
    EXPECT_EQ(reduced, five);
    EXPECT_TRUE(contains(log, "AUTOPOLYGON: cannot reduce points for ")) << log;
    EXPECT_TRUE(contains(log, " e: 2.000000")) << log;
    // ... but still grown and triangulated.
    const std::vector<Vec2> grown = polygon.expand(reduced, rect, 1.0f);
    EXPECT_GE(grown.size(), 5u);
    EXPECT_EQ(polygon.triangulate(grown).getTrianglesCount(), grown.size() - 2);

    // A square outline with points along its sides loses them; a point off the
    // line by more than epsilon stays.
    const std::vector<Vec2> sides{{0, 0},   {5, 0},   {10, 0}, {15, 0}, {20, 0}, {20, 10}, {20, 20},
                                  {10, 23}, {10, 20}, {5, 20}, {0, 20}, {0, 10}, {0, 1}};
    reduced = polygon.reduce(sides, rect, 2.0f);
    const std::vector<Vec2> corners{{0, 0}, {20, 0}, {20, 20}, {10, 23}, {10, 20}, {0, 20}, {0, 1}};
    EXPECT_EQ(reduced, corners);
    // An epsilon beyond half the rect is clamped to it.
    reduced = polygon.reduce(sides, Rect(0, 0, 4, 40), 100.0f);
    EXPECT_LT(reduced.size(), sides.size());
    EXPECT_GE(reduced.size(), 3u);

    // The last point closes onto the first when it is that close above it.
    std::vector<Vec2> closing = sides;
    closing.back() = Vec2(0.2f, 0.5f);
    closing.front() = Vec2(0, 0.4f);
    reduced = polygon.reduce(closing, rect, 2.0f);
    EXPECT_EQ(reduced.front(), Vec2(0, 0.5f));
    EXPECT_NE(reduced.back(), Vec2(0.2f, 0.5f));
}

TEST_F(AutoPolygonTest, ImagesWithoutEightBitAlphaAreConvertedOrRefused)
{
    // Grey with alpha decodes to two channels: the alpha still draws the shape.
    auto lShape = [](int x, int y) { return (y >= 4 && y < 12 && x >= 4 && x < 28) || (x >= 4 && x < 12 && y >= 4); };
    std::vector<unsigned char> greyAlpha;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            greyAlpha.insert(greyAlpha.end(), {90, static_cast<unsigned char>(lShape(x, y) ? 200 : 0)});
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 32;
    png.height = 32;
    png.format = PNG_FORMAT_GA;
    const std::string grey = bundle.file("grey_alpha.png");
    ASSERT_TRUE(png_image_write_to_file(&png, grey.c_str(), 0, greyAlpha.data(), 0, nullptr));
    auto* decoded = new Image();
    ASSERT_TRUE(decoded->initWithImageFile(grey));
    EXPECT_EQ(decoded->getRenderFormat(), Texture2DPixelFormat::AI88);
    decoded->release();
    const std::string rgba = writePng("same_alpha.png", 32, 32, where(lShape));
    const PolygonInfo fromGrey = AutoPolygon::generatePolygon(grey, Rect::ZERO, 1.0f);
    const PolygonInfo fromRgba = AutoPolygon::generatePolygon(rgba, Rect::ZERO, 1.0f);
    EXPECT_EQ(fromGrey.getVertCount(), 6u);
    EXPECT_EQ(fromGrey.getVertCount(), fromRgba.getVertCount());
    EXPECT_FLOAT_EQ(fromGrey.getArea(), fromRgba.getArea());

    // Without alpha every pixel is opaque: the whole image.
    auto* opaque = new Image();
    const std::vector<unsigned char> clear = pixels(12, 8, [](int, int) { return kClear; });
    ASSERT_TRUE(opaque->initWithRawData(clear.data(), static_cast<ssize_t>(clear.size()), 12, 8, 8));
    const std::string rgb = bundle.file("rgb.png");
    ASSERT_TRUE(opaque->saveToFile(rgb, true));
    opaque->release();
    AutoPolygon fromRgb(rgb);
    ASSERT_TRUE(fromRgb.isLoaded());
    EXPECT_NEAR(expectSoundMesh(fromRgb.generateTriangles(), Rect(0, 0, 12, 8), "rgb"), 96.0, 1e-3);

    // 16-bit pixels are not widened: refused.
    std::vector<unsigned char> pvr(52 + 4 * 4 * 2, 0xFF);
    const uint32_t header[] = {0x03525650, 0, 0x61626772, 0x04040404, 0, 0, 4, 4, 1, 1, 1, 1, 0};
    std::memcpy(pvr.data(), header, sizeof header);
    const std::string rgba4444 = bundle.file("rgba4444.pvr");
    Data bytes;
    bytes.copy(pvr.data(), static_cast<ssize_t>(pvr.size()));
    ASSERT_TRUE(FileUtils::getInstance()->writeDataToFile(bytes, rgba4444));
    PolygonInfo refused;
    std::string log = captureLog([&] { refused = AutoPolygon::generatePolygon(rgba4444); });
    EXPECT_EQ(refused.triangles.vertCount, 0);
    EXPECT_TRUE(contains(log, "AUTOPOLYGON: " + rgba4444 + " has no 8-bit RGBA pixels")) << log;

    log = captureLog([&] { refused = AutoPolygon::generatePolygon("missing.png"); });
    EXPECT_EQ(refused.triangles.vertCount, 0);
    EXPECT_TRUE(contains(log, "AUTOPOLYGON: cannot load the image missing.png")) << log;
}

TEST_F(AutoPolygonTest, TracesThatNeverCloseAndOversizedMeshesAreRefused)
{
    const std::string file = writePng("dot.png", 16, 16, where([](int x, int y) { return x == 5 && y == 5; }));
    EndlessAutoPolygon endless(file);
    std::vector<Vec2> outline{{1, 1}};
    std::string log = captureLog([&] { outline = endless.trace(Rect(0, 0, 16, 16), 0.05f); });
    EXPECT_TRUE(outline.empty());
    EXPECT_TRUE(contains(log, "AUTOPOLYGON: the outline of " + file + " does not close")) << log;

    // More outline points than 16-bit indices can address.
    AutoPolygon polygon(file);
    std::vector<Vec2> huge;
    for (int i = 0; i < 70000; ++i)
    {
        const double a = 2 * M_PI * i / 70000;
        huge.emplace_back(static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a)));
    }
    PolygonInfo info;
    log = captureLog([&] { info = polygon.triangulate(huge); });
    EXPECT_EQ(info.triangles.vertCount, 0);
    EXPECT_TRUE(contains(log, "70000 points are more than 65535 vertices")) << log;
    huge.resize(3000);
    EXPECT_EQ(polygon.triangulate(huge).getVertCount(), 3000u);

    // Numbers that are not finite stop the generator before it starts.
    for (float bad : {NAN, INFINITY})
    {
        log = captureLog([&] { info = polygon.generateTriangles(Rect::ZERO, bad); });
        EXPECT_EQ(info.triangles.vertCount, 0);
        EXPECT_TRUE(contains(log, "AUTOPOLYGON: cannot generate a polygon for " + file)) << log;
    }
    // Every step divides by the content scale factor: zero loads nothing.
    Director::getInstance()->setContentScaleFactor(0.0f);
    log = captureLog([&] { info = AutoPolygon::generatePolygon(file); });
    Director::getInstance()->setContentScaleFactor(1.0f);
    EXPECT_EQ(info.triangles.vertCount, 0);
    EXPECT_TRUE(contains(log, "AUTOPOLYGON: cannot trace " + file + " at the content scale factor 0.000000")) << log;

    // A huge epsilon grows the outline over the whole image and no further.
    EXPECT_NEAR(expectSoundMesh(polygon.generateTriangles(Rect::ZERO, 1e30f), Rect(0, 0, 16, 16), "huge epsilon"),
                256.0, 1e-3);
}
