#pragma once

#include <vector>

#include "core/math/Vec2.h"

namespace tessera {

// Ear clipping of one closed polygon without holes, outline points only: n
// points give n - 2 triangles as index triples into the input, each turning
// counter-clockwise (y up) whichever way the outline runs. Meant for strictly
// simple outlines; collinear and degenerate ones still end, with zero-area
// triangles where no proper ear is left. At most n - 2 clips, each after at
// most one walk round the remaining points.
class PolygonTriangulator
{
public:
    static std::vector<unsigned int> triangulate(const std::vector<Vec2>& points);

    // Twice the signed area: positive for a counter-clockwise outline.
    static double doubleSignedArea(const std::vector<Vec2>& points);
};

} // namespace tessera
