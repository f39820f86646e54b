#pragma once

#include "core/Color.h"
#include "core/math/Vec2.h"

namespace tessera {

class PointArray;

// Immediate drawing: each call issues its GL draw at once with one shared
// program ("ShaderPosition_uColor") and one global colour, in the current
// model-view and projection of the Director. Meant for render-time callbacks
// (a custom command's function); one draw call per drawing call, so not for
// many shapes per frame (the draw node batches instead). A shape given fewer
// points than it needs draws nothing.
namespace DrawPrimitives {

// Takes the shared program when not done yet; every drawing call starts here.
void lazy_init();
void init();
// Releases the shared program; the next drawing call takes it again.
void free();
bool isInitialized();

void setDrawColor4F(float r, float g, float b, float a);
// Each byte / 255.
void setDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
Color4F getDrawColor();
// In points: the size in pixels is this times the content scale factor.
void setPointSize(float pointSize);
float getPointSize();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(Vec2 origin, Vec2 destination);
// A line loop when closed, else a line strip.
void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon);
// A triangle fan in the given colour; the global colour stays.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color);
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

} // namespace DrawPrimitives

} // namespace tessera
