/*
 * Out-of-line members of Size and Rect: a size comparison with tolerance, and edge-inclusive
 * containment, overlap and union tests that all read the edges through the min/max getters.
 */
#include "core/math/Geometry.h"

#include <algorithm>

#include "core/math/MathBase.h"

namespace tessera {

// The build fails unless Rect is exactly four floats with no padding.
static_assert(sizeof(Rect) == 16, "Rect is four packed floats");

const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

bool Size::equals(const Size& target) const
{
    // Each component must be within the tolerance; for example, widths 1.0 and 1.0000001 compare
    // equal.
    return std::fabs(width - target.width) < MATH_FLOAT_EPSILON &&
           std::fabs(height - target.height) < MATH_FLOAT_EPSILON;
}

bool Rect::containsPoint(const Vec2& point) const
{
    // With a negative width or height no point passes, because that max edge lies below the min
    // edge.
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const
{
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

void Rect::merge(const Rect& rect)
{
    const float minX = std::min(getMinX(), rect.getMinX());
    const float minY = std::min(getMinY(), rect.getMinY());
    const float maxX = std::max(getMaxX(), rect.getMaxX());
    const float maxY = std::max(getMaxY(), rect.getMaxY());
    // For example, a zero-size rect at (5, 5) merged with (0, 0, 1, 1) gives (0, 0, 5, 5).
    setRect(minX, minY, maxX - minX, maxY - minY);
}

Rect Rect::unionWithRect(const Rect& rect) const
{
    Rect result(*this);
    result.merge(rect);
    return result;
}

} // namespace tessera
