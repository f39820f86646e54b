#pragma once

#include "core/math/Vec2.h"

namespace tessera {

class Size
{
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& point) : width(point.x), height(point.y) {}
    constexpr Size(const Size&) = default;
    Size& operator=(const Size&) = default;
    Size& operator=(const Vec2& point)
    {
        setSize(point.x, point.y);
        return *this;
    }

    operator Vec2() const { return Vec2(width, height); }

    Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }
    // Absolute tolerance of 1.1920929e-7 per component.
    bool equals(const Size& target) const;

    static const Size ZERO;
};

// Origin plus size; width and height may be negative.
class Rect
{
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    constexpr Rect(const Rect&) = default;
    Rect& operator=(const Rect&) = default;

    void setRect(float x, float y, float width, float height)
    {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }
    // All four edges count as inside.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& rect) const;
    // Grows this to the smallest rectangle holding both; a zero-size rectangle
    // still counts as the point at its origin.
    void merge(const Rect& rect);
    Rect unionWithRect(const Rect& rect) const;

    static const Rect ZERO;
};

} // namespace tessera
