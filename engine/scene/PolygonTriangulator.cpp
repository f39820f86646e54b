/*
 * Triangulates one polygon outline by ear clipping. triangulate rejects inputs with fewer than 3
 * points. For the rest, EarClipper links the points into a circular doubly linked list that runs
 * counter-clockwise and marks the points that do not turn left as reflex. It then keeps cutting
 * off a convex corner whose triangle contains no live reflex point. After each cut only the two
 * neighbours are reclassified, and the reflex list is pruned lazily during ear tests. When a whole
 * round finds no ear, fallback chooses a corner so the loop still ends.
 */
#include "scene/PolygonTriangulator.h"

#include <algorithm>
#include <cstdint>

namespace tessera {

namespace {

// Twice the signed area of (a, b, c): positive when they turn counter-clockwise.
double turn(const Vec2& a, const Vec2& b, const Vec2& c)
{
    // Computed in double so that products of large float coordinates keep their precision. a =
    // (0,0), b = (1,0), c = (0,1) gives 1*1 - 0*0 = 1.
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Inside or on the border of the counter-clockwise triangle (a, b, c).
bool inTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c)
{
    // Points on an edge count as inside, so a reflex point touching the candidate triangle blocks
    // it.
    return turn(a, b, p) >= 0.0 && turn(b, c, p) >= 0.0 && turn(c, a, p) >= 0.0;
}

class EarClipper
{
public:
    explicit EarClipper(const std::vector<Vec2>& points) : _points(points), _count(static_cast<int>(points.size()))
    {
        // An area of exactly 0 is treated as counter-clockwise.
        const bool ccw = PolygonTriangulator::doubleSignedArea(points) >= 0.0;
        _next.resize(_count);
        _prev.resize(_count);
        // _reflex marks corners that turn right or run straight, _inReflexList keeps a point from
        // being pushed twice, and _removed marks clipped points.
        _reflex.assign(_count, 0);
        _inReflexList.assign(_count, 0);
        _removed.assign(_count, 0);
        // A clockwise outline is walked backwards, so every ear turns counter-clockwise.
        for (int i = 0; i < _count; ++i)
        {
            _next[i] = ccw ? (i + 1) % _count : (i + _count - 1) % _count;
            _prev[i] = ccw ? (i + _count - 1) % _count : (i + 1) % _count;
        }
        for (int i = 0; i < _count; ++i)
            classify(i);
    }

    std::vector<unsigned int> run()
    {
        std::vector<unsigned int> indices;
        // n points give n - 2 triangles of 3 indices each.
        indices.reserve(static_cast<size_t>(_count - 2) * 3);
        int remaining = _count;
        int current = 0;
        int withoutEar = 0;
        // Stops at three live points; the last triangle is emitted below without an ear test.
        while (remaining > 3)
        {
            if (isEar(current))
            {
                current = clip(current, indices);
                --remaining;
                withoutEar = 0;
                continue;
            }
            current = _next[current];
            // withoutEar counts steps since the last cut. Once it reaches the number of live
            // points, each of them has been tried once.
            if (++withoutEar >= remaining)
            {
                // A whole round without a proper ear: only degenerate outlines get here.
                current = clip(fallback(current), indices);
                --remaining;
                withoutEar = 0;
            }
        }
        // The last three live points around the final position of the walk.
        emit(_prev[current], current, _next[current], indices);
        return indices;
    }

private:
    const Vec2& at(int i) const { return _points[static_cast<size_t>(i)]; }

    void classify(int i)
    {
        // Straight corners count as reflex, so isEar never picks a zero-area corner; only fallback
        // can cut one.
        _reflex[i] = turn(at(_prev[i]), at(i), at(_next[i])) <= 0.0;
        if (_reflex[i] && !_inReflexList[i])
        {
            _inReflexList[i] = 1;
            _reflexList.push_back(i);
        }
    }

    bool isEar(int i)
    {
        if (_reflex[i])
            return false;
        const int a = _prev[i];
        const int c = _next[i];
        const Vec2& pa = at(a);
        const Vec2& pb = at(i);
        const Vec2& pc = at(c);
        const float minX = std::min({pa.x, pb.x, pc.x});
        const float maxX = std::max({pa.x, pb.x, pc.x});
        const float minY = std::min({pa.y, pb.y, pc.y});
        const float maxY = std::max({pa.y, pb.y, pc.y});
        // Only points that do not turn left can lie in an ear of a simple outline.
        size_t kept = 0;
        bool blocked = false;
        // Compacts the list in place. Removed points and points that became convex are dropped,
        // and their flag is cleared so classify can add them again. The scan goes on after a block
        // only to finish this compaction.
        for (size_t k = 0; k < _reflexList.size(); ++k)
        {
            const int j = _reflexList[k];
            if (_removed[j] || !_reflex[j])
            {
                _inReflexList[j] = 0;
                continue;
            }
            _reflexList[kept++] = j;
            // The ear's own neighbours are corners of the triangle and cannot block it.
            if (blocked || j == a || j == c)
                continue;
            const Vec2& p = at(j);
            // A cheap bounding-box test comes first. Points equal to a triangle corner are
            // skipped, so a duplicate of a corner does not block the ear.
            if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY || p == pa || p == pb || p == pc)
                continue;
            blocked = inTriangle(p, pa, pb, pc);
        }
        _reflexList.resize(kept);
        return !blocked;
    }

    int fallback(int current) const
    {
        // First a point on a straight run (its triangle has no area), else the
        // widest left turn, else where the walk stands.
        int best = -1;
        // Only a left turn beats 0, so best stays -1 when every remaining corner turns right.
        double widest = 0.0;
        int i = current;
        do
        {
            const double t = turn(at(_prev[i]), at(i), at(_next[i]));
            if (t == 0.0)
                return i;
            if (t > widest)
            {
                widest = t;
                best = i;
            }
            i = _next[i];
        } while (i != current);
        return best >= 0 ? best : current;
    }

    void emit(int a, int b, int c, std::vector<unsigned int>& indices) const
    {
        indices.push_back(static_cast<unsigned int>(a));
        indices.push_back(static_cast<unsigned int>(b));
        indices.push_back(static_cast<unsigned int>(c));
    }

    // Cuts the triangle at i off the outline; the walk goes on at its successor.
    int clip(int i, std::vector<unsigned int>& indices)
    {
        const int a = _prev[i];
        const int c = _next[i];
        emit(a, i, c, indices);
        _removed[i] = 1;
        // Relinks the neighbours around i. Their turns have changed, so both are reclassified, and
        // a neighbour that became reflex joins the list.
        _next[a] = c;
        _prev[c] = a;
        classify(a);
        classify(c);
        return c;
    }

    const std::vector<Vec2>& _points;
    const int _count;
    std::vector<int> _next;
    std::vector<int> _prev;
    std::vector<char> _reflex;
    std::vector<char> _inReflexList;
    std::vector<char> _removed;
    std::vector<int> _reflexList;
};

} // namespace

double PolygonTriangulator::doubleSignedArea(const std::vector<Vec2>& points)
{
    double area = 0.0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vec2& p = points[i];
        const Vec2& q = points[(i + 1) % n];
        area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return area;
}

std::vector<unsigned int> PolygonTriangulator::triangulate(const std::vector<Vec2>& points)
{
    // Larger inputs would overflow the int indices and counts inside EarClipper.
    if (points.size() < 3 || points.size() > static_cast<size_t>(INT32_MAX))
        return {};
    return EarClipper(points).run();
}

} // namespace tessera
