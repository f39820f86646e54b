/*
 * Checks DrawPrimitives' immediate drawing calls and the drawcurves point generators on
 * DrawingTest's 64 x 48 headless target. Before each test the fixture resets the global draw
 * colour and point size and loads an identity model-view, so shape coordinates are pixel
 * coordinates. Afterwards it puts the colour back to white, because every call shares it. Tests
 * draw, then read back pixels, GL state (the current program, uniforms, enabled attributes, the
 * array buffer binding) or the batch and vertex counts the renderer gathers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "DrawingTestSupport.h"
#include "effects/PointArray.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "scene/DrawCurves.h"
#include "scene/DrawPrimitives.h"

using namespace tessera;
using namespace drawing_test;

namespace {

// Builds a PointArray that reserves the list's size and holds its points in order; tests never
// release it and leave it to the pool that DrawingTest::TearDown clears.
PointArray* points(std::initializer_list<Vec2> list)
{
    PointArray* array = PointArray::create(static_cast<ssize_t>(list.size()));
    for (const Vec2& p : list)
        array->addControlPoint(p);
    return array;
}

class DrawPrimitivesTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Both are DrawPrimitives globals that another test may have changed, such as the 6-pixel
        // point size set in PointSizeIsInPointsAndReachesTheShader, so each test starts from white
        // and size 1.
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        DrawPrimitives::setPointSize(1);
        // The model-view of a render-time callback: the identity here.
        Director::getInstance()->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }
    void TearDown() override
    {
        // Put back on the way out as well, so whatever draws after this suite does not inherit a
        // test's red or blue.
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        DrawingTest::TearDown();
    }

    // The program each DrawPrimitives call is expected to make current, looked up in the shared
    // cache by name.
    static GLProgram* shader()
    {
        return GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    }
    // Reads a four-float uniform of that program straight from GL, so the value is what the last
    // draw actually set.
    static std::array<float, 4> uniform4(const char* name)
    {
        std::array<float, 4> value{};
        glGetUniformfv(shader()->getProgram(), shader()->getUniformLocation(name), value.data());
        return value;
    }
    // Asks GL itself, not the GL state cache, whether the generic attribute at index is enabled.
    static bool attributeEnabled(GLuint index)
    {
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled != 0;
    }
    // Batches and vertices a call adds to the statistics.
    static std::pair<size_t, size_t> stats(const std::function<void()>& call)
    {
        // The counters are cleared first, so the pair holds only what call adds; drawRect, for
        // example, comes back as 4 batches and 8 vertices.
        renderer()->clearDrawStats();
        call();
        return {renderer()->getDrawnBatches(), renderer()->getDrawnVertices()};
    }
};

} // namespace

TEST_F(DrawPrimitivesTest, EachCallUsesTheSharedProgramOnlyThePositionArrayAndTheGlobalColour)
{
    // Freed first so the draw below has to initialise DrawPrimitives lazily.
    DrawPrimitives::free();
    EXPECT_FALSE(DrawPrimitives::isInitialized());
    // Byte components map to 0..1 by dividing by 255, so 255, 0, 0, 255 reads back as Color4F(1,
    // 0, 0, 1).
    DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
    EXPECT_EQ(DrawPrimitives::getDrawColor(), Color4F(1, 0, 0, 1));
    // A buffer bound by someone else must not turn the client array into an offset.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // All three attributes are enabled as well, so the checks below show the call leaving colour
    // and texture coordinates off too, not only position.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);

    // y 10.5 is the centre of pixel row 10, so the one-pixel line lands in that row and pixel(30,
    // 10) reads red.
    DrawPrimitives::drawLine(Vec2(0, 10.5f), Vec2(64, 10.5f));
    EXPECT_TRUE(DrawPrimitives::isInitialized()) << "the first call initialises";
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), shader()->getProgram());
    EXPECT_EQ(uniform4("u_color"), (std::array<float, 4>{1, 0, 0, 1}));
    // The position array pointed at the call's own points: it is off again
    // once the call returns, so no later draw reads them after they are gone.
    EXPECT_FALSE(attributeEnabled(GLProgram::VERTEX_ATTRIB_POSITION));
    EXPECT_EQ(GL::enabledVertexAttribs(), 0u) << "and the state cache knows it";
    EXPECT_FALSE(attributeEnabled(GLProgram::VERTEX_ATTRIB_COLOR));
    EXPECT_FALSE(attributeEnabled(GLProgram::VERTEX_ATTRIB_TEX_COORD));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "client-side arrays";
    EXPECT_EQ(pixel(30, 10), (Pixel{255, 0, 0, 255}));
    glDeleteBuffers(1, &buffer);

    // A solid polygon in its own colour leaves the global one as it was.
    DrawPrimitives::drawSolidRect(Vec2(0, 20), Vec2(10, 30), Color4F(0, 1, 0, 1));
    // The rect spans x 0 to 10 and y 20 to 30, so pixel (5, 25) lies well inside it.
    EXPECT_EQ(pixel(5, 25), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(DrawPrimitives::getDrawColor(), Color4F(1, 0, 0, 1));
    DrawPrimitives::drawLine(Vec2(0, 40.5f), Vec2(64, 40.5f));
    EXPECT_EQ(pixel(30, 40), (Pixel{255, 0, 0, 255})) << "later calls draw in the global colour";

    // The current model-view applies.
    Mat4 moved;
    // A translation by 20 in x moves the 4 x 4 rect at the origin onto x 20 to 24, so (22, 2)
    // turns blue and (2, 2) keeps the black clear colour.
    Mat4::createTranslation(Vec3(20, 0, 0), &moved);
    Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, moved);
    DrawPrimitives::setDrawColor4F(0, 0, 1, 1);
    DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(0, 0, 1, 1));
    EXPECT_EQ(pixel(22, 2), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(2, 2), (Pixel{0, 0, 0, 255}));

    // After free the next call initialises again.
    DrawPrimitives::free();
    EXPECT_FALSE(DrawPrimitives::isInitialized());
    DrawPrimitives::drawPoint(Vec2(1, 1));
    EXPECT_TRUE(DrawPrimitives::isInitialized());
}

TEST_F(DrawPrimitivesTest, PointSizeIsInPointsAndReachesTheShader)
{
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    // The scale is raised only while the size is set and is restored before the draw. The size is
    // turned into pixels when it is set, 3 x 2 = 6, and is kept as pixels.
    director->setContentScaleFactor(2);
    DrawPrimitives::setPointSize(3);
    director->setContentScaleFactor(scale);
    EXPECT_EQ(DrawPrimitives::getPointSize(), 6.0f) << "3 points at scale 2 are 6 pixels";
    DrawPrimitives::drawPoint(Vec2(30, 30));
    GLfloat size = 0;
    glGetUniformfv(shader()->getProgram(), shader()->getUniformLocation("u_pointSize"), &size);
    EXPECT_EQ(size, 6.0f);
    // A 6-pixel point centred on (30, 30) covers pixels 27 to 32 on each axis; 33 lies just
    // outside and stays black.
    EXPECT_EQ(pixel(27, 27)[0], 255) << "a 6-pixel point around (30, 30)";
    EXPECT_EQ(pixel(32, 32)[0], 255);
    EXPECT_EQ(pixel(33, 33)[0], 0);
}

TEST_F(DrawPrimitivesTest, EveryCallIsOneDrawOfItsVertexCount)
{
    const Vec2 three[3] = {Vec2(5, 5), Vec2(30, 5), Vec2(5, 30)};
    struct Case
    {
        const char* what;
        std::function<void()> call;
        size_t batches;
        size_t vertices;
    };
    // Expected batches and vertices per call. Curves draw segments + 1 vertices: drawCircle of 10
    // segments is 11, and 12 with the line to the centre; the quadratic Bezier of 8 segments is 9
    // and the cardinal spline of 12 is 13. drawRect is four separate lines, so it counts 4 batches
    // of 2 vertices.
    const Case cases[] = {
        {"drawPoint", [] { DrawPrimitives::drawPoint(Vec2(1, 1)); }, 1, 1},
        {"drawPoints", [&] { DrawPrimitives::drawPoints(three, 3); }, 1, 3},
        {"drawLine", [] { DrawPrimitives::drawLine(Vec2(0, 0), Vec2(9, 9)); }, 1, 2},
        {"drawRect", [] { DrawPrimitives::drawRect(Vec2(0, 0), Vec2(9, 9)); }, 4, 8},
        {"drawPoly closed", [&] { DrawPrimitives::drawPoly(three, 3, true); }, 1, 3},
        {"drawPoly open", [&] { DrawPrimitives::drawPoly(three, 3, false); }, 1, 3},
        {"drawSolidPoly", [&] { DrawPrimitives::drawSolidPoly(three, 3, Color4F(1, 0, 0, 1)); }, 1, 3},
        {"drawSolidRect", [] { DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1, 0, 0, 1)); }, 1, 4},
        {"drawCircle", [] { DrawPrimitives::drawCircle(Vec2(20, 20), 5, 0, 10, false); }, 1, 11},
        {"drawCircle to the centre", [] { DrawPrimitives::drawCircle(Vec2(20, 20), 5, 0, 10, true, 2, 1); }, 1, 12},
        {"drawSolidCircle", [] { DrawPrimitives::drawSolidCircle(Vec2(20, 20), 5, 0, 10); }, 1, 11},
        {"drawQuadBezier", [] { DrawPrimitives::drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(9, 0), 8); }, 1, 9},
        {"drawCubicBezier", [] { DrawPrimitives::drawCubicBezier(Vec2(0, 0), Vec2(3, 9), Vec2(6, 9), Vec2(9, 0), 5); },
         1, 6},
        {"drawCardinalSpline",
         [] {
             DrawPrimitives::drawCardinalSpline(points({Vec2(0, 0), Vec2(9, 0), Vec2(9, 9)}), 0.3f, 12);
         },
         1, 13},
        {"drawCatmullRom",
         [] {
             DrawPrimitives::drawCatmullRom(points({Vec2(0, 0), Vec2(9, 9)}), 3);
         },
         1, 4},
        // Shapes given fewer points than they need draw nothing.
        {"drawPoints of none", [&] { DrawPrimitives::drawPoints(three, 0); }, 0, 0},
        {"drawPoly of one point", [&] { DrawPrimitives::drawPoly(three, 1, true); }, 0, 0},
        {"drawSolidPoly of two points", [&] { DrawPrimitives::drawSolidPoly(three, 2, Color4F(1, 0, 0, 1)); }, 0, 0},
        {"drawSolidPoly of no array", [] { DrawPrimitives::drawSolidPoly(nullptr, 3, Color4F(1, 0, 0, 1)); }, 0, 0},
        {"drawCircle of no segment", [] { DrawPrimitives::drawCircle(Vec2(20, 20), 5, 0, 0, true); }, 0, 0},
        {"drawSolidCircle of one segment", [] { DrawPrimitives::drawSolidCircle(Vec2(20, 20), 5, 0, 1); }, 0, 0},
        {"drawQuadBezier of no segment", [] { DrawPrimitives::drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(9, 0), 0); },
         0, 0},
        {"drawCardinalSpline of one point", [] { DrawPrimitives::drawCardinalSpline(points({Vec2(3, 3)}), 0.5f, 10); },
         0, 0},
        {"drawCardinalSpline of an empty array", [] { DrawPrimitives::drawCatmullRom(points({}), 10); }, 0, 0},
        {"drawCardinalSpline of no array", [] { DrawPrimitives::drawCatmullRom(nullptr, 10); }, 0, 0},
        {"drawCardinalSpline of no segment",
         [] {
             DrawPrimitives::drawCatmullRom(points({Vec2(0, 0), Vec2(9, 9)}), 0);
         },
         0, 0},
        // Counts beyond reason are refused before anything is allocated or read.
        {"drawCircle of UINT_MAX segments", [] { DrawPrimitives::drawCircle(Vec2(0, 0), 5, 0, UINT_MAX, true); }, 0, 0},
        {"drawSolidCircle of UINT_MAX segments", [] { DrawPrimitives::drawSolidCircle(Vec2(0, 0), 5, 0, UINT_MAX); }, 0,
         0},
        {"drawCubicBezier of UINT_MAX segments",
         [] { DrawPrimitives::drawCubicBezier(Vec2(0, 0), Vec2(3, 9), Vec2(6, 9), Vec2(9, 0), UINT_MAX); }, 0, 0},
        {"drawPoints of UINT_MAX points", [&] { DrawPrimitives::drawPoints(three, UINT_MAX); }, 0, 0},
        {"drawPoly of UINT_MAX points", [&] { DrawPrimitives::drawPoly(three, UINT_MAX, true); }, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::pair<size_t, size_t> added;
        // captureLog swallows whatever the refused calls print, so only the counters are compared.
        captureLog([&] { added = stats(c.call); });
        EXPECT_EQ(added, std::make_pair(c.batches, c.vertices)) << c.what;
    }
}

TEST_F(DrawPrimitivesTest, ClosedPolyIsALineLoopAndSolidCircleCoversTheDisc)
{
    // The vertices sit at pixel centres. The closing edge is column 10 from row 10 to 40, and the
    // edge from (40.5, 10.5) to (10.5, 40.5) keeps x + y = 51, so it passes through the centre of
    // pixel (25, 25).
    const Vec2 triangle[3] = {Vec2(10.5f, 10.5f), Vec2(40.5f, 10.5f), Vec2(10.5f, 40.5f)};
    DrawPrimitives::drawPoly(triangle, 3, false);
    EXPECT_EQ(pixel(10, 25)[0], 0) << "open: no closing edge";
    EXPECT_EQ(pixel(20, 10)[0], 255);
    EXPECT_EQ(pixel(25, 25)[0], 255);
    DrawPrimitives::drawPoly(triangle, 3, true);
    EXPECT_EQ(pixel(10, 25)[0], 255) << "closed: the edge back to the first point";

    clearTarget();
    // Radius 10 about (32, 24): the centre of pixel (39, 24) is 7.5 away and inside, while the
    // centre of (39, 31) is about 10.6 away and outside.
    DrawPrimitives::drawSolidCircle(Vec2(32, 24), 10, 0, 24);
    EXPECT_EQ(pixel(32, 24)[0], 255);
    EXPECT_EQ(pixel(39, 24)[0], 255);
    EXPECT_EQ(pixel(39, 31)[0], 0) << "outside the disc";

    clearTarget();
    // At start angle 0 the line to the centre runs along row 24 out to x 42.5, through (36, 24);
    // (32, 28) lies inside the circle but on neither the outline nor that line.
    DrawPrimitives::drawCircle(Vec2(32.5f, 24.5f), 10, 0, 24, true);
    EXPECT_EQ(pixel(36, 24)[0], 255) << "the line back to the centre";
    EXPECT_EQ(pixel(32, 28)[0], 0) << "an outline, not a disc";
}

TEST(DrawCurves, PointsFollowTheirDefinitions)
{
    Vec2 out[9];
    // Four segments give five points, at t = 0, 0.25, 0.5, 0.75 and 1.
    drawcurves::quadBezier(out, Vec2(0, 0), Vec2(4, 8), Vec2(8, 0), 4);
    EXPECT_EQ(out[0], Vec2(0, 0));
    EXPECT_EQ(out[2], Vec2(4, 4)) << "t = 0.5: 0.25 a + 0.5 c + 0.25 d";
    EXPECT_EQ(out[4], Vec2(8, 0));

    // At t = 0.5 the cubic weights are 1/8, 3/8, 3/8 and 1/8, so x = 3/8 x 8 + 1/8 x 8 = 4 and y =
    // 3/8 x 8 + 3/8 x 8 = 6.
    drawcurves::cubicBezier(out, Vec2(0, 0), Vec2(0, 8), Vec2(8, 8), Vec2(8, 0), 2);
    EXPECT_EQ(out[1], Vec2(4, 6)) << "t = 0.5";
    EXPECT_EQ(out[2], Vec2(8, 0));

    // Centre (1, 2), radius 3, four segments, x scaled by 2: point 0 at angle 0 has x = 1 + 3 x 2
    // = 7, and point 1 at a quarter turn has y = 2 + 3 = 5.
    drawcurves::circle(out, Vec2(1, 2), 3, 0, 4, 2, 1);
    EXPECT_NEAR(out[0].x, 7, 1e-5f) << "x scale 2";
    EXPECT_NEAR(out[1].y, 5, 1e-5f);
    EXPECT_NEAR(out[4].x, out[0].x, 1e-5f) << "the last point repeats the first";

    // Through the control points: at the start, at the segment joints, at the end.
    PointArray* config = points({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)});
    drawcurves::cardinalSpline(out, *config, 0.5f, 8);
    EXPECT_EQ(out[0], Vec2(0, 0));
    EXPECT_EQ(out[2], Vec2(10, 0)) << "dt 0.25 starts segment 1 with local t 0";
    EXPECT_EQ(out[8], Vec2(0, 10)) << "the last point";
}
