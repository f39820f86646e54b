/*
 * Tests a DrawNode through a probe subclass that exposes its three CPU vertex buffers (triangles,
 * GL points and GL lines) with their counts, capacities and dirty flags. The first group of tests
 * checks bookkeeping without rendering: starting capacities, growth, how many vertices each draw
 * call adds, the vertex contents, clear, and refusal of oversized counts. Each case runs on a
 * fresh node. The second group runs once with and once without vertex array objects, renders
 * frames through the DrawingTest fixture, and reads back pixels, GL state and the uploaded buffer.
 * Calls expected to warn run inside captureLog, so their messages can be counted.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "effects/PointArray.h"
#include "renderer/GLProgram.h"
#include "scene/DrawNode.h"
#include "support/GLTestContext.h"

using namespace tessera;
using namespace drawing_test;

namespace {

// Full-intensity colours; a 1 component becomes 255 in the Color4B vertex colour, as the growth
// check at the end of the first test shows.
const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);
const Color4F kBlueF(0, 0, 1, 1);
const Color4F kWhiteF(1, 1, 1, 1);

// Reads the node's buffers and GL objects.
class DrawNodeProbe : public DrawNode
{
public:
    // Builds the probe through createWith, so it is set up like any other DrawNode; the default
    // width of 2 is the one the first test reads back from getLineWidth.
    static DrawNodeProbe* create(float lineWidth = 2.0f) { return createWith(new DrawNodeProbe(lineWidth)); }

    // One int per buffer, used for both used counts and allocated capacities; operator== and the
    // printer below let EXPECT_EQ compare all three and show them on failure.
    struct Counts
    {
        int triangles, points, lines;
        bool operator==(const Counts& o) const
        {
            return triangles == o.triangles && points == o.points && lines == o.lines;
        }
    };
    Counts counts() const { return {_bufferCount, _bufferCountGLPoint, _bufferCountGLLine}; }
    Counts capacities() const { return {_bufferCapacity, _bufferCapacityGLPoint, _bufferCapacityGLLine}; }
    // One flag per buffer, true when that buffer must be uploaded at the next draw.
    struct Dirty
    {
        bool triangles, points, lines;
        bool operator==(const Dirty& o) const
        {
            return triangles == o.triangles && points == o.points && lines == o.lines;
        }
    };
    Dirty dirty() const { return {_dirty, _dirtyGLPoint, _dirtyGLLine}; }
    // Clears all three flags, so a test can see exactly which buffers a single later call marks.
    void markClean() { _dirty = _dirtyGLPoint = _dirtyGLLine = false; }
    // Raw pointers into the node's arrays; the tests read them right after the draw or clear that
    // filled them.
    V2F_C4B_T2F* triangleVertices() { return _buffer; }
    V2F_C4B_T2F* pointVertices() { return _bufferGLPoint; }
    V2F_C4B_T2F* lineVertices() { return _bufferGLLine; }
    // Name of the GL buffer behind the triangle array, read back by the upload test.
    GLuint triangleVBO() const { return _vbo; }
    bool usesVAO() const { return _usesVAO; }
    // Writes the triangle count directly, so the limit test can put it next to MAX_VERTICES
    // without drawing that many vertices.
    void setTriangleCount(int count) { _bufferCount = count; }

protected:
    // Protected, so probes are made only through create.
    explicit DrawNodeProbe(float lineWidth) : DrawNode(lineWidth) {}
};

std::ostream& operator<<(std::ostream& out, const DrawNodeProbe::Counts& c)
{
    return out << "{triangles " << c.triangles << ", points " << c.points << ", lines " << c.lines << "}";
}

std::ostream& operator<<(std::ostream& out, const DrawNodeProbe::Dirty& d)
{
    return out << "{triangles " << d.triangles << ", points " << d.points << ", lines " << d.lines << "}";
}

// Builds a PointArray sized to the list and appends the points in order; used as the control
// points of the spline cases.
PointArray* points(std::initializer_list<Vec2> list)
{
    PointArray* array = PointArray::create(static_cast<ssize_t>(list.size()));
    for (const Vec2& p : list)
        array->addControlPoint(p);
    return array;
}

// Both shapes wind counter-clockwise; the square has side 10 and its fill is 6 triangle vertices,
// which is why the outline check starts at index 6.
const Vec2 kSquare[4] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
const Vec2 kPentagon[5] = {Vec2(0, 0), Vec2(10, 0), Vec2(12, 8), Vec2(5, 12), Vec2(-2, 8)};

// Tolerance for coordinates that come from trigonometry or normalised vectors and so are not
// exact.
bool near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

} // namespace

TEST_F(DrawingTest, NewNodeReservesAndGrowsByAtLeastDoubling)
{
    DrawNodeProbe* fresh = DrawNodeProbe::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->capacities(), (DrawNodeProbe::Counts{512, 64, 256}));
    EXPECT_EQ(fresh->counts(), (DrawNodeProbe::Counts{0, 0, 0}));
    EXPECT_EQ(fresh->dirty(), (DrawNodeProbe::Dirty{true, true, true})) << "init marks all three buffers";
    EXPECT_EQ(fresh->getLineWidth(), 2.0f);
    EXPECT_EQ(fresh->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    struct Case
    {
        const char* what;
        std::function<void(DrawNodeProbe*)> add;
        DrawNodeProbe::Counts capacities;
    };
    // Three hundred zero vectors: only their number matters to these cases.
    const Vec2 many[300] = {};
    // Growth adds the larger of the current capacity and the requested count. For example, 64
    // points plus 300 more grows by 300 to 364, and 256 line vertices plus 258 grows by 258 to
    // 514, but 513 triangle vertices grow 512 by 512 to 1024.
    const Case cases[] = {
        {"512 triangle vertices fit",
         [](DrawNodeProbe* n) {
             // 512 / 6 = 85 dots of 6 vertices each gives 510, and asking for 2 more fills exactly
             // 512, so nothing grows.
             for (int i = 0; i < 512 / 6; ++i)
                 n->drawDot(Vec2(1, 1), 1, kRedF);
             n->ensureCapacity(2);
         },
         {512, 64, 256}},
        {"one triangle vertex more doubles",
         [](DrawNodeProbe* n) {
             // 171 triangles of 3 vertices are 513, one past 512.
             for (int i = 0; i < 171; ++i)
                 n->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRedF);
         },
         {1024, 64, 256}},
        {"600 at once grow by 600", [](DrawNodeProbe* n) { EXPECT_TRUE(n->ensureCapacity(600)); }, {1112, 64, 256}},
        {"64 points fit, one more doubles the points",
         [&](DrawNodeProbe* n) {
             // 64 points fill the point array exactly; the single point after them is what forces
             // the doubling.
             n->drawPoints(many, 64, kRedF);
             n->drawPoint(Vec2(0, 0), 1, kRedF);
         },
         {512, 128, 256}},
        {"300 points grow by 300", [&](DrawNodeProbe* n) { n->drawPoints(many, 300, 2.0f, kRedF); }, {512, 364, 256}},
        {"256 line vertices fit, two more double the lines",
         [&](DrawNodeProbe* n) {
             // An open polygon of 129 points has 128 lines, that is 256 vertices, filling the
             // array; the two vertices of the following line double it.
             n->drawPoly(many, 129, false, kRedF);
             EXPECT_EQ(n->capacities().lines, 256);
             n->drawLine(Vec2(0, 0), Vec2(1, 1), kRedF);
         },
         {512, 64, 512}},
        {"258 line vertices at once grow by 258",
         [&](DrawNodeProbe* n) { n->drawPoly(many, 129, true, kRedF); },
         {512, 64, 514}},
        {"a negative count changes nothing",
         [](DrawNodeProbe* n) { EXPECT_FALSE(n->ensureCapacityGLLine(-1)); },
         {512, 64, 256}},
        {"a count past the limit changes nothing",
         [](DrawNodeProbe* n) { EXPECT_FALSE(n->ensureCapacityGLPoint(INT_MAX)); },
         {512, 64, 256}},
    };
    // Every case gets its own fresh node, so capacities never carry over between cases; captureLog
    // swallows the warnings that refused counts produce.
    for (const Case& c : cases)
    {
        DrawNodeProbe* node = DrawNodeProbe::create();
        ASSERT_NE(node, nullptr);
        captureLog([&] { c.add(node); });
        EXPECT_EQ(node->capacities(), c.capacities) << c.what;
    }

    // Growth keeps what was added.
    DrawNodeProbe* node = DrawNodeProbe::create();
    // A line written before growth must still be at the front of the grown array, with the same
    // position and colour.
    node->drawLine(Vec2(1, 2), Vec2(3, 4), kRedF);
    node->ensureCapacityGLLine(1000);
    EXPECT_EQ(node->lineVertices()[0].vertices, Vec2(1, 2));
    EXPECT_EQ(node->lineVertices()[1].vertices, Vec2(3, 4));
    EXPECT_EQ(node->lineVertices()[1].colors, Color4B(255, 0, 0, 255));
}

TEST_F(DrawingTest, EveryDrawCallAddsItsVertexCountToItsBuffer)
{
    struct Case
    {
        const char* what;
        std::function<void(DrawNode*)> add;
        DrawNodeProbe::Counts added;
    };
    // Small arrays for the degenerate cases. Line buffers take two vertices per line: a rectangle
    // has 4 lines (8 vertices), an open square 3 (6), and a closed polygon over a single point
    // still has one line from it back to itself (2).
    const Vec2 three[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(5, 8)};
    const Vec2 two[2] = {Vec2(0, 0), Vec2(10, 0)};
    const Vec2 one[1] = {Vec2(3, 3)};
    // A border colour with zero alpha: the transparent-border case shows it adds no outline
    // triangles even at width 2.
    const Color4F noBorder(0, 0, 1, 0);
    // Circles add segments + 1 lines, plus one more to the centre when asked (10 segments gives 22
    // or 24 vertices), and curves add one line per segment. Dots add 6 triangle vertices and
    // segments add 18. A filled polygon of n vertices adds (n - 2) * 3, and each outlined edge
    // adds 6, so the outlined pentagon gives 9 + 5 * 6 = 39.
    const Case cases[] = {
        {"drawPoint", [](DrawNode* n) { n->drawPoint(Vec2(1, 1), 4, kRedF); }, {0, 1, 0}},
        {"drawPoints", [&](DrawNode* n) { n->drawPoints(three, 3, kRedF); }, {0, 3, 0}},
        {"drawPoints sized", [&](DrawNode* n) { n->drawPoints(three, 3, 5.0f, kRedF); }, {0, 3, 0}},
        {"drawLine", [](DrawNode* n) { n->drawLine(Vec2(0, 0), Vec2(5, 5), kRedF); }, {0, 0, 2}},
        {"drawRect", [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(5, 5), kRedF); }, {0, 0, 8}},
        {"drawRect of four corners",
         [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(5, 0), Vec2(5, 5), Vec2(0, 5), kRedF); },
         {0, 0, 8}},
        {"drawPoly open", [](DrawNode* n) { n->drawPoly(kSquare, 4, false, kRedF); }, {0, 0, 6}},
        {"drawPoly closed", [](DrawNode* n) { n->drawPoly(kSquare, 4, true, kRedF); }, {0, 0, 8}},
        {"drawPoly closed over one point", [&](DrawNode* n) { n->drawPoly(one, 1, true, kRedF); }, {0, 0, 2}},
        {"drawPoly open over one point", [&](DrawNode* n) { n->drawPoly(one, 1, false, kRedF); }, {0, 0, 0}},
        {"drawPoly over no point", [&](DrawNode* n) { n->drawPoly(one, 0, true, kRedF); }, {0, 0, 0}},
        {"drawCircle", [](DrawNode* n) { n->drawCircle(Vec2(20, 20), 5, 0, 10, false, kRedF); }, {0, 0, 22}},
        {"drawCircle to the centre",
         [](DrawNode* n) { n->drawCircle(Vec2(20, 20), 5, 0, 10, true, 2, 1, kRedF); },
         {0, 0, 24}},
        {"drawCircle of no segment", [](DrawNode* n) { n->drawCircle(Vec2(20, 20), 5, 0, 0, true, kRedF); }, {0, 0, 0}},
        {"drawQuadBezier",
         [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(10, 0), 10, kRedF); },
         {0, 0, 20}},
        {"drawQuadBezier of no segment",
         [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(10, 0), 0, kRedF); },
         {0, 0, 0}},
        {"drawCubicBezier",
         [](DrawNode* n) { n->drawCubicBezier(Vec2(0, 0), Vec2(3, 9), Vec2(7, 9), Vec2(10, 0), 7, kRedF); },
         {0, 0, 14}},
        {"drawCardinalSpline",
         [](DrawNode* n) {
             // Four control points and 10 segments give 10 lines, that is 20 vertices.
             n->drawCardinalSpline(points({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)}), 0.2f, 10, kRedF);
         },
         {0, 0, 20}},
        {"drawCatmullRom",
         [](DrawNode* n) {
             // Two control points and 4 segments give 4 lines.
             n->drawCatmullRom(points({Vec2(0, 0), Vec2(10, 5)}), 4, kRedF);
         },
         {0, 0, 8}},
        {"drawCardinalSpline over one point",
         [](DrawNode* n) { n->drawCardinalSpline(points({Vec2(5, 5)}), 0.5f, 10, kRedF); },
         {0, 0, 0}},
        {"drawCardinalSpline over no array", [](DrawNode* n) { n->drawCatmullRom(nullptr, 10, kRedF); }, {0, 0, 0}},
        {"drawCardinalSpline of no segment",
         [](DrawNode* n) {
             // Zero segments adds nothing even with valid control points.
             n->drawCatmullRom(points({Vec2(0, 0), Vec2(9, 9)}), 0, kRedF);
         },
         {0, 0, 0}},
        {"drawDot", [](DrawNode* n) { n->drawDot(Vec2(5, 5), 3, kRedF); }, {6, 0, 0}},
        {"drawSegment", [](DrawNode* n) { n->drawSegment(Vec2(5, 5), Vec2(20, 9), 3, kRedF); }, {18, 0, 0}},
        {"drawPolygon", [](DrawNode* n) { n->drawPolygon(kPentagon, 5, kRedF, 0, kBlueF); }, {9, 0, 0}},
        {"drawPolygon outlined", [](DrawNode* n) { n->drawPolygon(kPentagon, 5, kRedF, 1, kBlueF); }, {39, 0, 0}},
        {"drawPolygon of two outlined vertices",
         [&](DrawNode* n) { n->drawPolygon(two, 2, kRedF, 1, kBlueF); },
         {12, 0, 0}},
        {"drawPolygon of two plain vertices",
         [&](DrawNode* n) { n->drawPolygon(two, 2, kRedF, 0, kBlueF); },
         {0, 0, 0}},
        {"drawPolygon of one outlined vertex",
         [&](DrawNode* n) { n->drawPolygon(one, 1, kRedF, 1, kBlueF); },
         {0, 0, 0}},
        {"drawPolygon of a negative count",
         [&](DrawNode* n) { n->drawPolygon(three, -3, kRedF, 1, kBlueF); },
         {0, 0, 0}},
        {"drawPolygon with a transparent border",
         [&](DrawNode* n) { n->drawPolygon(kPentagon, 5, kRedF, 2, noBorder); },
         {9, 0, 0}},
        {"drawSolidRect", [](DrawNode* n) { n->drawSolidRect(Vec2(0, 0), Vec2(5, 5), kRedF); }, {6, 0, 0}},
        {"drawSolidPoly", [](DrawNode* n) { n->drawSolidPoly(kPentagon, 5, kRedF); }, {9, 0, 0}},
        {"drawSolidPoly of two vertices", [&](DrawNode* n) { n->drawSolidPoly(two, 2, kRedF); }, {0, 0, 0}},
        {"drawSolidCircle", [](DrawNode* n) { n->drawSolidCircle(Vec2(9, 9), 4, 0, 8, kRedF); }, {18, 0, 0}},
        {"drawSolidCircle scaled",
         [](DrawNode* n) { n->drawSolidCircle(Vec2(9, 9), 4, 0, 3, 2, 1, kRedF); },
         {3, 0, 0}},
        {"drawSolidCircle of two segments",
         [](DrawNode* n) { n->drawSolidCircle(Vec2(9, 9), 4, 0, 2, kRedF); },
         {0, 0, 0}},
        {"drawTriangle", [](DrawNode* n) { n->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRedF); }, {3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        DrawNodeProbe* node = DrawNodeProbe::create();
        ASSERT_NE(node, nullptr);
        // Something in every buffer first: a call adds to what is there.
        node->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRedF);
        // One point and one line, matching the 3, 1 and 2 vertices subtracted below.
        node->drawPoint(Vec2(0, 0), 1, kRedF);
        node->drawLine(Vec2(0, 0), Vec2(1, 1), kRedF);
        // Clears the flags the priming set, so the dirty check below sees only what the case
        // itself changed.
        node->markClean();
        captureLog([&] { c.add(node); });
        const DrawNodeProbe::Counts counts = node->counts();
        // Removes the priming vertices, leaving only what the case added.
        const DrawNodeProbe::Counts added{counts.triangles - 3, counts.points - 1, counts.lines - 2};
        EXPECT_EQ(added, c.added) << c.what;
        // Exactly the buffers that grew are marked for upload.
        EXPECT_EQ(node->dirty(), (DrawNodeProbe::Dirty{c.added.triangles > 0, c.added.points > 0, c.added.lines > 0}))
            << c.what;
    }
}

TEST_F(DrawingTest, ShapesCarryTheirColourAndShapeVectors)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // 0.5 * 255 = 127.5 is stored as 127 and 0.25 * 255 = 63.75 as 63.
    node->drawPoint(Vec2(3, 4), 7, Color4F(1, 0.5f, 0, 0.25f));
    const V2F_C4B_T2F& point = node->pointVertices()[0];
    EXPECT_EQ(point.vertices, Vec2(3, 4));
    EXPECT_EQ(point.colors, Color4B(255, 127, 0, 63)) << "colours are truncated, not rounded";
    EXPECT_EQ(point.texCoords.u, 7.0f) << "u carries the point size";
    EXPECT_EQ(point.texCoords.v, 0.0f);

    node->drawDot(Vec2(10, 10), 2, kRedF);
    const V2F_C4B_T2F* dot = node->triangleVertices();
    // Centre (10, 10) with radius 2 gives a square from 8 to 12 split into two triangles; u and v
    // run from -1 to 1 across it.
    const float expected[6][4] = {{8, 8, -1, -1}, {8, 12, -1, 1}, {12, 12, 1, 1},
                                  {8, 8, -1, -1}, {12, 12, 1, 1}, {12, 8, 1, -1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(dot[i].vertices, Vec2(expected[i][0], expected[i][1])) << "dot vertex " << i;
        EXPECT_EQ(dot[i].texCoords.u, expected[i][2]);
        EXPECT_EQ(dot[i].texCoords.v, expected[i][3]);
    }

    // A horizontal segment: n = (0, 1), t = (-1, 0); the cap beyond `to` first.
    node->clear();
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, kRedF);
    const V2F_C4B_T2F* s = node->triangleVertices();
    // With width 2, nw = (0, 2) and tw = (-2, 0), so b - (nw + tw) = (10, 0) - (-2, 2) = (12, -2).
    EXPECT_EQ(s[0].vertices, Vec2(12, -2)) << "b - (nw + tw)";
    EXPECT_TRUE(near(s[0].texCoords.u, 1) && near(s[0].texCoords.v, -1));
    EXPECT_EQ(s[1].vertices, Vec2(12, 2)) << "b + (nw - tw)";
    EXPECT_EQ(s[16].vertices, Vec2(-2, 2)) << "a + (nw + tw)";
    EXPECT_TRUE(near(s[16].texCoords.u, -1) && near(s[16].texCoords.v, 1));

    // The outline straddles the edges by the border width on each side.
    node->clear();
    node->drawPolygon(kSquare, 4, kRedF, 1, kBlueF);
    // Skips the 6 fill vertices of the square, so quad points at the first outline vertex.
    const V2F_C4B_T2F* quad = node->triangleVertices() + 6;
    // The normals point to the left of each edge (inside a counter-clockwise
    // polygon), so the "inner" corners lie outside it.
    EXPECT_EQ(quad[0].vertices, Vec2(-1, -1)) << "vertex 0 less its miter offset (1, 1)";
    EXPECT_EQ(quad[2].vertices, Vec2(9, 1)) << "vertex 1 plus its miter offset (-1, 1)";
    EXPECT_EQ(quad[0].colors, Color4B(0, 0, 255, 255));
    EXPECT_TRUE(near(quad[0].texCoords.u, 0) && near(quad[0].texCoords.v, -1)) << "-e0 of the bottom edge";

    // Degenerate outline: no NaN coordinates.
    node->clear();
    // Two vertices give two edges running back along each other; the 12 outline vertices counted
    // in the previous test are checked for NaN in x.
    const Vec2 two[2] = {Vec2(0, 0), Vec2(10, 0)};
    node->drawPolygon(two, 2, kRedF, 1, kBlueF);
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(std::isnan(node->triangleVertices()[i].vertices.x)) << i;
}

TEST_F(DrawingTest, CurvesEndWhereTheySayAndCirclesClose)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // Four segments give 4 lines, that is 8 vertices, so index 7 is the end of the last line.
    node->drawQuadBezier(Vec2(0, 0), Vec2(5, 10), Vec2(10, 3), 4, kRedF);
    const V2F_C4B_T2F* lines = node->lineVertices();
    EXPECT_EQ(lines[0].vertices, Vec2(0, 0));
    EXPECT_EQ(lines[7].vertices, Vec2(10, 3)) << "the last point is the destination exactly";
    EXPECT_EQ(lines[1].vertices, lines[2].vertices) << "each line starts where the previous ended";

    node->clear();
    // Centre (20, 10), radius 5, start angle 0 and 4 segments: the first point is (25, 10), and
    // index 2, the start of the second line, is a quarter turn on.
    node->drawCircle(Vec2(20, 10), 5, 0, 4, false, kRedF);
    lines = node->lineVertices();
    EXPECT_TRUE(near(lines[0].vertices.x, 25) && near(lines[0].vertices.y, 10));
    EXPECT_TRUE(near(lines[2].vertices.x, 20) && near(lines[2].vertices.y, 15)) << "a quarter turn counter-clockwise";
    // 5 points, closed: the last line runs from the repeated first point back to it.
    EXPECT_TRUE(near(lines[8].vertices.x, 25) && near(lines[8].vertices.y, 10));
    EXPECT_EQ(lines[9].vertices, lines[0].vertices);

    node->clear();
    // Three control points and 6 segments give 6 lines, so index 11 is the last vertex.
    node->drawCatmullRom(points({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)}), 6, kRedF);
    lines = node->lineVertices();
    EXPECT_EQ(lines[0].vertices, Vec2(0, 0)) << "starts at the first control point";
    EXPECT_TRUE(near(lines[11].vertices.x, 10) && near(lines[11].vertices.y, 10)) << "ends at the last";
}

TEST_F(DrawingTest, ClearDropsShapesAndRestoresTheLineWidth)
{
    DrawNodeProbe* node = DrawNodeProbe::create(3.0f);
    node->drawSegment(Vec2(0, 0), Vec2(9, 9), 2, kRedF);
    node->drawPoint(Vec2(1, 1), 2, kRedF);
    // 200 lines are 400 vertices, past the 256 line capacity, so clear is tested on a grown array.
    for (int i = 0; i < 200; ++i)
        node->drawLine(Vec2(0, 0), Vec2(1, 1), kRedF);
    // Changes the width after construction, so clear has to restore the constructor's 3 rather
    // than keep 7.
    node->setLineWidth(7.0f);
    // Clears the flags, so the all-true result after clear comes from clear itself.
    node->markClean();
    const DrawNodeProbe::Counts capacities = node->capacities();
    node->clear();
    EXPECT_EQ(node->counts(), (DrawNodeProbe::Counts{0, 0, 0}));
    EXPECT_EQ(node->dirty(), (DrawNodeProbe::Dirty{true, true, true}));
    EXPECT_EQ(node->capacities(), capacities) << "the arrays stay";
    EXPECT_EQ(node->getLineWidth(), 3.0f) << "back at the width given at construction";
}

TEST_F(DrawingTest, CountsFromOutsideCannotWrapOrExhaustTheBuffers)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    const Vec2 few[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};
    // Each of the 11 calls below must be refused with one "exceed the limit" message and must add
    // nothing.
    const std::string log = captureLog([&] {
        node->drawCircle(Vec2(0, 0), 1, 0, UINT_MAX, true, kRedF);
        // One below UINT_MAX, so segments + 1 lines comes to exactly UINT_MAX without the centre
        // line.
        node->drawCircle(Vec2(0, 0), 1, 0, UINT_MAX - 1, false, kRedF);
        node->drawSolidCircle(Vec2(0, 0), 1, 0, UINT_MAX, kRedF);
        node->drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), UINT_MAX, kRedF);
        node->drawCubicBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), UINT_MAX, kRedF);
        node->drawCatmullRom(points({Vec2(0, 0), Vec2(1, 1)}), UINT_MAX, kRedF);
        // Counts far beyond the arrays are refused before anything is read.
        node->drawPoints(few, UINT_MAX, kRedF);
        node->drawPoly(few, UINT_MAX, true, kRedF);
        node->drawSolidPoly(few, UINT_MAX, kRedF);
        node->drawPolygon(few, INT_MAX, kRedF, 1, kBlueF);
        node->drawPolygon(few, INT_MAX, kRedF, 0, kBlueF);
    });
    EXPECT_EQ(node->counts(), (DrawNodeProbe::Counts{0, 0, 0}));
    EXPECT_EQ(node->capacities(), (DrawNodeProbe::Counts{512, 64, 256}));
    EXPECT_EQ(countOf(log, "exceed the limit"), 11) << log;

    // At the limit: growth stops at it, and one vertex more is refused.
    EXPECT_TRUE(node->ensureCapacity(static_cast<int>(DrawNode::MAX_VERTICES)));
    EXPECT_EQ(node->capacities().triangles, static_cast<int>(DrawNode::MAX_VERTICES)) << "512 + max, cut to the max";
    // Leaves room for 2 vertices, one fewer than a triangle needs.
    node->setTriangleCount(static_cast<int>(DrawNode::MAX_VERTICES) - 2);
    captureLog([&] { node->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRedF); });
    EXPECT_EQ(node->counts().triangles, static_cast<int>(DrawNode::MAX_VERTICES) - 2);
    // Resets the count so the node is not left claiming vertices that were never written.
    node->setTriangleCount(0);
}

// --- drawing, with and without vertex array objects ------------------------------------

class DrawNodeRenderTest : public DrawingTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Each run selects vertex array objects on or off, and the test is skipped when the driver
    // cannot honour the choice.
    void SetUp() override
    {
        DrawingTest::SetUp();
        choice.reset(new ScopedVAOChoice(GetParam()));
        if (!choice->available)
            GTEST_SKIP() << "no vertex array objects on this driver";
    }
    void TearDown() override
    {
        // Nodes made under the choice go before it ends.
        DrawingTest::TearDown();
        choice.reset();
    }
    // Held for the whole test and released only after the base teardown.
    std::unique_ptr<ScopedVAOChoice> choice;
};

// Runs every DrawNodeRenderTest twice, with the suffixes WithVAO and WithoutVAO.
INSTANTIATE_TEST_SUITE_P(VertexArrays, DrawNodeRenderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

TEST_P(DrawNodeRenderTest, QueuesOneCommandPerNonEmptyBufferInTheirOrder)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // The node picks up the VAO choice that is active when it is created.
    EXPECT_EQ(node->usesVAO(), GetParam());

    frame(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u) << "an empty node queues nothing";

    // At y = 20.5 the line runs through pixel row 20, which is also inside the point drawn below.
    node->drawLine(Vec2(0, 20.5f), Vec2(64, 20.5f), kBlueF);
    renderer()->clearDrawStats();
    frame(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u) << "only the line command";
    EXPECT_EQ(renderer()->getDrawnVertices(), 2u);

    // Triangles, then points, then lines: each drawn over the previous.
    node->drawSolidRect(Vec2(0, 0), Vec2(64, 48), kRedF);
    node->drawPoint(Vec2(20.5f, 20.5f), 9, kGreenF);
    // Clears the target so the pixel checks see only this frame.
    clearTarget();
    renderer()->clearDrawStats();
    frame(node);
    EXPECT_EQ(renderer()->getDrawnBatches(), 3u);
    // The rectangle's 6 triangle vertices, the single point and the line's 2 vertices.
    EXPECT_EQ(renderer()->getDrawnVertices(), 6u + 1u + 2u);
    EXPECT_EQ(pixel(40, 40), (Pixel{255, 0, 0, 255})) << "triangles";
    // A size-9 point centred at (20.5, 20.5) covers rows 16 to 24, so (20, 23) is inside it but
    // off the line.
    EXPECT_EQ(pixel(20, 23), (Pixel{0, 255, 0, 255})) << "the point over the triangles";
    EXPECT_EQ(pixel(20, 20), (Pixel{0, 0, 255, 255})) << "the line over the point";
    EXPECT_EQ(pixel(50, 20), (Pixel{0, 0, 255, 255})) << "the line over the triangles";
}

TEST_P(DrawNodeRenderTest, UnchangedNodeUploadsNothingAndLeavesTheIdleCountAlone)
{
    Director* director = Director::getInstance();
    DrawNodeProbe* node = DrawNodeProbe::create();
    node->drawTriangle(Vec2(0, 0), Vec2(30, 0), Vec2(0, 30), kRedF);
    // Primes both director counters, so the frame's effect on them can be seen.
    director->_dirtyDraw = 0;
    director->_idleFrames = 3;
    frame(node);
    // The point and line buffers are empty, so they are not uploaded and stay marked.
    EXPECT_EQ(node->dirty(), (DrawNodeProbe::Dirty{false, true, true})) << "only drawn buffers are uploaded";
    EXPECT_GE(director->_dirtyDraw, 1) << "an upload marks the frame changed";
    EXPECT_EQ(director->_idleFrames, 0);

    // Change the CPU copy behind the node's back: without an upload GL keeps the old vertices.
    node->triangleVertices()[0].vertices = Vec2(99, 99);
    director->_dirtyDraw = 0;
    director->_idleFrames = 3;
    frame(node, 0);
    EXPECT_EQ(director->_dirtyDraw, 0) << "an unchanged node does not mark the frame";
    EXPECT_EQ(director->_idleFrames, 3);
    // Reads the first vertex back from the triangle buffer object and unbinds the array buffer
    // afterwards.
    auto uploaded = [&] {
        const std::vector<uint8_t> bytes =
            tessera_test::GLTestContext::readBuffer(GL_ARRAY_BUFFER, node->triangleVBO(), sizeof(V2F_C4B_T2F));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        V2F_C4B_T2F first;
        std::memcpy(static_cast<void*>(&first), bytes.data(), sizeof(first));
        return first.vertices;
    };
    EXPECT_EQ(uploaded(), Vec2(0, 0)) << "nothing was uploaded";

    // The first frame after a change uploads the whole array again.
    node->drawDot(Vec2(40, 40), 3, kGreenF);
    frame(node, 0);
    EXPECT_EQ(uploaded(), Vec2(99, 99));
    EXPECT_GE(director->_dirtyDraw, 1);
    EXPECT_EQ(director->_idleFrames, 0);
}

TEST_P(DrawNodeRenderTest, DotsAreRoundAndSegmentsHaveRoundEnds)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    // The dot is white, so its checks read the green channel; the segment is red, so its checks
    // read the red channel.
    node->drawDot(Vec2(16, 24), 10, kWhiteF);
    node->drawSegment(Vec2(36, 24), Vec2(56, 24), 4, kRedF);
    frame(node);
    EXPECT_EQ(pixel(16, 24)[1], 255) << "dot centre";
    EXPECT_EQ(pixel(24, 24)[1], 255) << "inside the radius";
    // From the centre, (24, 31) is 8 and 7 away, a distance of about 10.6: inside the square of
    // half-side 10 but outside the radius.
    EXPECT_EQ(pixel(24, 31)[1], 0) << "corner of the square, outside the circle";
    EXPECT_EQ(pixel(45, 27)[0], 255) << "segment body, within the radius";
    // Five rows off an axis drawn with radius 4.
    EXPECT_EQ(pixel(45, 29)[0], 0) << "beyond the radius";
    EXPECT_EQ(pixel(58, 24)[0], 255) << "rounded cap beyond the end";
    // Three past the end and 3 off the axis, a distance of about 4.24: inside the cap's square but
    // beyond radius 4.
    EXPECT_EQ(pixel(59, 27)[0], 0) << "corner of the cap's square";
    EXPECT_EQ(pixel(33, 24)[0], 255) << "rounded cap before the start";
}

TEST_P(DrawNodeRenderTest, OpacityPointSizeLineWidthAndBlendReachGL)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    node->drawSolidRect(Vec2(0, 0), Vec2(10, 10), kWhiteF);
    node->drawPoint(Vec2(30.5f, 30.5f), 5, kGreenF);
    node->drawLine(Vec2(0, 40), Vec2(64, 40), kBlueF);
    node->setLineWidth(3.0f);
    node->setOpacity(128);
    frame(node);
    const Pixel faded = pixel(5, 5);
    // Opacity 128 scales the white fill's 255 down to about 128; the tolerance of 2 allows for
    // rounding.
    EXPECT_NEAR(faded[0], 128, 2) << "colour times the node's opacity: " << describe(faded);
    EXPECT_NEAR(pixel(30, 30)[1], 128, 2);
    // A size-5 point centred at (30.5, 30.5) covers 28 to 32, so 32 is inside and 33 outside.
    EXPECT_NEAR(pixel(32, 32)[1], 128, 2) << "a 5-pixel point";
    EXPECT_EQ(pixel(33, 30)[1], 0);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    GLfloat range[2] = {};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // The width is checked only when the driver's aliased range allows width 3.
    if (range[1] >= 3.0f)
    {
        EXPECT_EQ(width, 3.0f);
    }
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_ONE) << "premultiplied blending by default";

    // Switching the blend function must change the GL source factor on the very next frame.
    node->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    frame(node);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
}

TEST_P(DrawNodeRenderTest, IsolatedNodeIgnoresItsParentsTransform)
{
    Node* parent = Node::create();
    parent->setPosition(20, 10);
    parent->setScale(2);
    DrawNodeProbe* node = DrawNodeProbe::create();
    node->drawSolidRect(Vec2(0, 0), Vec2(4, 4), kRedF);
    parent->addChild(node);

    frame(parent);
    EXPECT_EQ(pixel(2, 2)[0], 0);
    // (27, 17) lies inside the 4-by-4 rectangle only once it is scaled by 2 and moved by (20, 10).
    EXPECT_EQ(pixel(27, 17)[0], 255) << "moved and scaled with the parent";

    // Once isolated, the node draws with its own transform only, so the parent's move and scale no
    // longer apply.
    node->setIsolated(true);
    EXPECT_TRUE(node->isIsolated());
    clearTarget();
    frame(parent);
    EXPECT_EQ(pixel(2, 2)[0], 255) << "at its own transform from the origin";
    EXPECT_EQ(pixel(27, 17)[0], 0);
}

TEST_P(DrawNodeRenderTest, OutlinedPolygonStraddlesItsEdges)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    const Vec2 square[4] = {Vec2(10, 10), Vec2(40, 10), Vec2(40, 40), Vec2(10, 40)};
    // A border of width 2 straddles each edge, so along y = 10 it covers rows 8 to 12.
    node->drawPolygon(square, 4, kRedF, 2, kBlueF);
    frame(node);
    EXPECT_EQ(pixel(25, 25), (Pixel{255, 0, 0, 255})) << "fill";
    EXPECT_EQ(pixel(25, 11), (Pixel{0, 0, 255, 255})) << "border inside the edge";
    EXPECT_EQ(pixel(25, 8), (Pixel{0, 0, 255, 255})) << "border outside the edge";
    // Opaque black is the cleared background, which shows that nothing is drawn more than 2 pixels
    // outside the edge.
    EXPECT_EQ(pixel(25, 6), (Pixel{0, 0, 0, 255})) << "beyond the border";
}
