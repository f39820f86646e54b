#pragma once

// Small number helpers shared by the tile-map nodes: float coordinates from
// callers (scripts among them) become cell numbers only through these.
#include <climits>
#include <cstdint>

#include "core/math/MathBase.h"
#include "core/math/Vec2.h"

namespace tessera {
namespace tmx {

using tessera::truncToInt;

// The cell under a tile coordinate (each part truncated) when it lies inside
// a grid of width x height cells.
inline bool cellInGrid(const Vec2& coordinate, uint32_t width, uint32_t height, uint32_t* x, uint32_t* y)
{
    if (!(coordinate.x >= 0.0f) || !(coordinate.y >= 0.0f) || !(coordinate.x < static_cast<float>(width)) ||
        !(coordinate.y < static_cast<float>(height)))
        return false;
    *x = static_cast<uint32_t>(coordinate.x);
    *y = static_cast<uint32_t>(coordinate.y);
    // A float can round a width up to a value the truncated coordinate reaches.
    return *x < width && *y < height;
}

} // namespace tmx
} // namespace tessera
