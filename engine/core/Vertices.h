#pragma once

namespace tessera {

class Vec2;

// Turns the polyline points[0 .. offset + count) into a triangle strip of width
// stroke: vertices[2i] and vertices[2i + 1] lie on either side of point i. Only
// points from offset on are (re)computed; vertices must hold 2 * (offset + count).
void ccVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int nuPoints);

// Where the line CD crosses the line AB, as the parameter T along AB. False for
// a degenerate or parallel line.
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T);

} // namespace tessera
