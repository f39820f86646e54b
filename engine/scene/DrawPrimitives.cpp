/*
 * Draws points, lines, rectangles, polygons, circles and curves at once through one shared colour
 * program kept in file-scope state, which lazy_init takes and retains and free releases. Every
 * drawing call goes through begin, which binds the program, its built-in uniforms and a colour,
 * and then drawArrays, which feeds client-side positions to one GL draw. Circle and curve calls
 * first build a temporary point array, and every count is checked against drawcurves::kMaxPoints
 * before anything is allocated or drawn.
 */
#include "scene/DrawPrimitives.h"

#include <memory>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "effects/PointArray.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/DrawCurves.h"

namespace tessera {
namespace DrawPrimitives {

namespace {

// Non-null only between a successful lazy_init and free, and then holds one retained reference.
GLProgram* s_shader = nullptr;
// Stays -1 until lazy_init reads the location; GL ignores uniform updates at location -1.
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
// Opaque white until set; used by every shape except the solid polygon and solid rectangle, which
// take their own colour.
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
// Stored already multiplied by the content scale factor.
float s_pointSize = 1.0f;
bool s_initialized = false;

// Uses the shared program with the Director's matrices and the colour; false
// when there is no program to draw with.
bool begin(const Color4F& color)
{
    // When no program is found, lazy_init leaves s_initialized false, so every later call tries
    // again.
    lazy_init();
    if (!s_shader)
        return false;
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);
    return true;
}

// Draws client-side positions (pairs of floats on attribute 0 only).
void drawArrays(GLenum mode, const Vec2* points, size_t count)
{
    // With no buffer bound, the attribute pointer below is read as a client memory address.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Only the position attribute is fed; the colour comes from the uniform.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    // The pointer names memory of the caller's: a later draw that found the
    // array still enabled would read it after it is gone.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_NONE);
    // Each call counts as one batch and count vertices, only when a renderer exists.
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

// Counts come from scripts: refuse what would overflow or exhaust memory.
bool tooMany(size_t count, const char* operation)
{
    // A count equal to the limit is still allowed.
    if (count <= drawcurves::kMaxPoints)
        return false;
    log("%s : %zu points exceed the limit of %zu", operation, count, drawcurves::kMaxPoints);
    return true;
}

// A curve's points: segments + 1 of them, drawn as a line strip.
template <typename Fill> void drawCurve(size_t segments, const char* operation, Fill&& fill)
{
    const size_t count = segments + 1;
    // Zero segments give a single point and are refused here.
    if (count < 2 || tooMany(count, operation))
        return;
    // The nothrow form yields null on failure, which is logged, and nothing is drawn.
    std::unique_ptr<Vec2[]> points(new (std::nothrow) Vec2[count]);
    TS_RETURN_VOID_IF(!points, "%s : %s", operation, "out of memory");
    // fill must write all count points; the array is freed on return either way.
    fill(points.get());
    if (begin(s_color))
        drawArrays(GL_LINE_STRIP, points.get(), count);
}

// The circle's rim (segments + 1 points) and its centre after them, in an
// array from the engine's allocator; null when refused.
Vec2* circlePoints(const Vec2& center, float radius, float angle, size_t segments, float scaleX, float scaleY,
                   const char* operation)
{
    // One point more than the rim's segments + 1, for the centre.
    if (tooMany(segments + 2, operation))
        return nullptr;
    // Zeroed memory from the engine's allocator; callers free it with ccFree.
    auto* points = static_cast<Vec2*>(ccCalloc(segments + 2, sizeof(Vec2)));
    TS_RETURN_IF(!points, nullptr, "%s : %s", operation, "out of memory");
    drawcurves::circle(points, center, radius, angle, segments, scaleX, scaleY);
    points[segments + 1] = center;
    return points;
}

} // namespace

void lazy_init()
{
    // Once a program has been taken, further calls do nothing until free.
    if (s_initialized)
        return;
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Without a program cache there is no program, and nothing is marked initialized.
    s_shader = cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr;
    if (!s_shader)
        return;
    // Balanced by the release in free.
    s_shader->retain();
    s_colorLocation = s_shader->getUniformLocation("u_color");
    s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
    s_initialized = true;
}

void init() { lazy_init(); }

void free()
{
    if (s_shader)
        s_shader->release();
    s_shader = nullptr;
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    // Cleared so that the next lazy_init reads the program and locations afresh.
    s_initialized = false;
}

bool isInitialized() { return s_initialized; }

void setDrawColor4F(float r, float g, float b, float a) { s_color = Color4F(r, g, b, a); }

void setDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // For example, 128 becomes about 0.502.
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

Color4F getDrawColor() { return s_color; }

// The scale factor is read now: setPointSize(2) with a factor of 2 stores 4, and later changes of
// the factor do not alter it.
void setPointSize(float pointSize) { s_pointSize = pointSize * Director::getInstance()->getContentScaleFactor(); }

float getPointSize() { return s_pointSize; }

void drawPoint(const Vec2& point) { drawPoints(&point, 1); }

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    if (!points || numberOfPoints == 0 || tooMany(numberOfPoints, "DrawPrimitives::drawPoints"))
        return;
    if (!begin(s_color))
        return;
    // Only point drawing sets the size uniform.
    s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    drawArrays(GL_POINTS, points, numberOfPoints);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    // Stack storage is enough, since drawArrays disables the attribute before returning.
    const Vec2 vertices[2] = {origin, destination};
    if (begin(s_color))
        drawArrays(GL_LINES, vertices, 2);
}

void drawRect(Vec2 origin, Vec2 destination)
{
    // Four separate draws, so four batches; the edges go origin x to destination x along origin y,
    // then around.
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon)
{
    // Fewer than two vertices cannot make a line.
    if (!vertices || numberOfPoints < 2 || tooMany(numberOfPoints, "DrawPrimitives::drawPoly"))
        return;
    if (begin(s_color))
        drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numberOfPoints);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color)
{
    // A triangle fan needs at least three vertices.
    if (!poli || numberOfPoints < 3 || tooMany(numberOfPoints, "DrawPrimitives::drawSolidPoly"))
        return;
    if (begin(color))
        drawArrays(GL_TRIANGLE_FAN, poli, numberOfPoints);
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    // The corners run around the rectangle, so the fan from origin splits it into two triangles.
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    if (segments == 0)
        return;
    Vec2* points = circlePoints(center, radius, angle, segments, scaleX, scaleY, "DrawPrimitives::drawCircle");
    if (!points)
        return;
    if (begin(s_color))
        drawArrays(GL_LINE_STRIP, points, size_t(segments) + (drawLineToCenter ? 2 : 1));
    ccFree(points);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY)
{
    // A fan of fewer than three points covers nothing.
    if (segments < 2)
        return;
    Vec2* points = circlePoints(center, radius, angle, segments, scaleX, scaleY, "DrawPrimitives::drawSolidCircle");
    if (!points)
        return;
    if (begin(s_color))
        drawArrays(GL_TRIANGLE_FAN, points, size_t(segments) + 1);
    ccFree(points);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    // The lambda is called inside drawCurve before it returns, so capturing by reference is
    // enough.
    drawCurve(segments, "DrawPrimitives::drawQuadBezier",
              [&](Vec2* out) { drawcurves::quadBezier(out, origin, control, destination, segments); });
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    drawCurve(segments, "DrawPrimitives::drawCubicBezier",
              [&](Vec2* out) { drawcurves::cubicBezier(out, origin, control1, control2, destination, segments); });
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    // A spline needs at least two control points; zero segments would also be refused in
    // drawCurve.
    if (!config || config->count() < 2 || segments == 0)
        return;
    drawCurve(segments, "DrawPrimitives::drawCardinalSpline",
              [&](Vec2* out) { drawcurves::cardinalSpline(out, *config, tension, segments); });
}

// Catmull-Rom is the cardinal spline with tension 0.5.
void drawCatmullRom(PointArray* points, unsigned int segments) { drawCardinalSpline(points, 0.5f, segments); }

} // namespace DrawPrimitives
} // namespace tessera
