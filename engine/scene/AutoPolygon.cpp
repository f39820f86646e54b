/*
 * Traces the outline of an image's pixels above an alpha threshold and turns it into a textured
 * triangle mesh. The constructor loads the image and widens it to 8-bit RGBA if needed; it keeps
 * the pixel pointer and size only when enough bytes are present, and otherwise leaves _data null
 * so every later call yields an empty PolygonInfo. generateTriangles maps a rect in points to
 * whole pixels of the image, then generateMesh runs trace, reduce, expand, triangulate and
 * calculateUV in that order, each working on the previous stage's output. Outline points are in
 * points, relative to the rect's origin, with y growing upward; calculateUV maps them back to
 * image coordinates. A stage left with fewer than three points passes on an empty list, so the
 * mesh stays empty.
 */
#include "scene/AutoPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <polyclipping/clipper.hpp>

#include "core/Director.h"
#include "core/Log.h"
#include "core/VertexTypes.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "scene/PolygonTriangulator.h"

namespace tessera {

namespace {

// Outlines go through Clipper in fixed point with one decimal.
constexpr double kPrecision = 10.0;

// Walks Clipper's node order from the first node, skipping holes; the result is null when the tree
// has no outer contour.
const ClipperLib::PolyNode* firstOuterNode(const ClipperLib::PolyTree& tree)
{
    const ClipperLib::PolyNode* node = tree.GetFirst();
    while (node && node->IsHole())
        node = node->GetNext();
    return node;
}

// Exact-equality key of a vertex position (negative zero is zero).
uint64_t positionKey(float x, float y)
{
    // Adding 0.0f turns -0.0 into +0.0, so both zeros map to one key. The bits of x fill the high
    // 32 bits and the bits of y the low 32.
    const float px = x + 0.0f;
    const float py = y + 0.0f;
    uint32_t bx = 0;
    uint32_t by = 0;
    std::memcpy(&bx, &px, sizeof bx);
    std::memcpy(&by, &py, sizeof by);
    return (static_cast<uint64_t>(bx) << 32) | by;
}

} // namespace

AutoPolygon::AutoPolygon(const std::string& filename) : _filename(filename)
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Every step divides by the factor: without a usable one nothing is traced.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        log("AUTOPOLYGON: cannot trace %s at the content scale factor %f", filename.c_str(), scale);
        return;
    }
    _scaleFactor = scale;
    // The image is held until the destructor releases it, even when it proves unusable below.
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithImageFile(filename))
    {
        delete image;
        log("AUTOPOLYGON: cannot load the image %s", filename.c_str());
        return;
    }
    _image = image;
    const int width = image->getWidth();
    const int height = image->getHeight();
    // Bytes an RGBA image of this size needs, counted in size_t, with negative sides counted as 0;
    // 64x32 needs 8192.
    const size_t needed = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
    unsigned char* pixels = image->getData();
    ssize_t length = image->getDataLen();
    // Compressed images are not converted, so they fail the RGBA test below.
    if (pixels && image->getRenderFormat() != Texture2DPixelFormat::RGBA8888 && !image->isCompressed())
    {
        // The alpha test reads 8-bit RGBA: grey, grey-alpha and RGB images are widened.
        unsigned char* converted = nullptr;
        ssize_t convertedLength = 0;
        const Texture2DPixelFormat format = Texture2D::convertDataToFormat(
            pixels, length, image->getRenderFormat(), Texture2DPixelFormat::RGBA8888, &converted, &convertedLength);
        // The converted buffer is kept, and freed with std::free in the destructor, only if it is
        // RGBA8888 and separate from the image's own data. Any other separate buffer is freed at
        // once.
        if (format == Texture2DPixelFormat::RGBA8888 && converted && converted != pixels)
        {
            _convertedData = converted;
            pixels = converted;
            length = convertedLength;
        }
        else if (converted && converted != pixels)
            std::free(converted);
    }
    // Pixels count as RGBA only if they are the kept conversion or the image was RGBA8888 to begin
    // with.
    const bool rgba =
        pixels && (pixels == _convertedData || image->getRenderFormat() == Texture2DPixelFormat::RGBA8888);
    // The byte check keeps every getAlphaByPos read inside the buffer for rects that getRealRect
    // has limited to the image.
    if (!rgba || width <= 0 || height <= 0 || length < 0 || static_cast<size_t>(length) < needed)
    {
        log("AUTOPOLYGON: %s has no 8-bit RGBA pixels (format %d)", filename.c_str(),
            static_cast<int>(image->getRenderFormat()));
        return;
    }
    _data = pixels;
    _width = static_cast<unsigned int>(width);
    _height = static_cast<unsigned int>(height);
}

AutoPolygon::~AutoPolygon()
{
    std::free(_convertedData);
    if (_image)
        _image->release();
}

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon, float threshold)
{
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

Rect AutoPolygon::getRealRect(const Rect& rect) const
{
    double x0 = 0.0;
    double y0 = 0.0;
    // A zero rect stands for the whole image, already in pixels.
    double x1 = _width;
    double y1 = _height;
    if (!rect.equals(Rect::ZERO))
    {
        // The point rect is scaled to pixels: (10, 20, 50, 40) at scale 2 gives x 20 to 120 and y
        // 40 to 120.
        x0 = static_cast<double>(rect.origin.x) * _scaleFactor;
        y0 = static_cast<double>(rect.origin.y) * _scaleFactor;
        x1 = x0 + static_cast<double>(rect.size.width) * _scaleFactor;
        y1 = y0 + static_cast<double>(rect.size.height) * _scaleFactor;
    }
    // Whole pixels inside the image; anything not a number gives an empty rect.
    auto clip = [](double v, double limit) { return v >= 0.0 ? std::floor(std::min(v, limit)) : 0.0; };
    x0 = clip(x0, _width);
    y0 = clip(y0, _height);
    // The far edge is never left of the near one, so the size is never negative.
    x1 = std::max(x0, clip(x1, _width));
    y1 = std::max(y0, clip(y1, _height));
    return Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                static_cast<float>(y1 - y0));
}

PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float epsilon, float threshold)
{
    if (!_data)
        return PolygonInfo();
    if (!std::isfinite(epsilon) || !std::isfinite(threshold))
    {
        log("AUTOPOLYGON: cannot generate a polygon for %s: epsilon %f, threshold %f", _filename.c_str(), epsilon,
            threshold);
        return PolygonInfo();
    }
    return generateMesh(getRealRect(rect), epsilon, threshold);
}

PolygonInfo AutoPolygon::generateMesh(const Rect& realRect, float epsilon, float threshold)
{
    const std::vector<Vec2> outline = trace(realRect, threshold);
    const std::vector<Vec2> reduced = reduce(outline, realRect, epsilon);
    const std::vector<Vec2> expanded = expand(reduced, realRect, epsilon);
    PolygonInfo info = triangulate(expanded);
    // When triangulate produced no mesh, calculateUV gets whatever PolygonInfo holds; it returns
    // at once on null vertices.
    calculateUV(realRect, info.triangles.verts, info.triangles.vertCount);
    info.setFilename(_filename);
    info.setRect(realRect);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Tracing

unsigned char AutoPolygon::getAlphaByPos(int x, int y) const
{
    // Pixels are row-major at 4 bytes each with alpha last. On a 100-pixel-wide image, (3, 2)
    // reads byte (200 + 3) * 4 + 3 = 815. There is no bounds check here.
    return _data[(static_cast<size_t>(y) * _width + static_cast<size_t>(x)) * 4 + 3];
}

bool AutoPolygon::findFirstNoneTransparentPixel(const Rect& rect, float threshold, int& x, int& y) const
{
    const int x0 = static_cast<int>(rect.origin.x);
    const int y0 = static_cast<int>(rect.origin.y);
    const int x1 = x0 + static_cast<int>(rect.size.width);
    const int y1 = y0 + static_cast<int>(rect.size.height);
    for (int row = y0; row < y1; ++row)
    {
        for (int column = x0; column < x1; ++column)
        {
            // Alpha equal to the threshold counts as transparent.
            if (threshold < getAlphaByPos(column, row))
            {
                x = column;
                // Grid point (x, y) is the corner shared by pixels (x-1, y-1), (x, y-1), (x-1, y)
                // and (x, y). Starting at row + 1 puts the found pixel in bit 2 and its left
                // neighbour, already scanned and clear, in bit 1.
                y = row + 1;
                return true;
            }
        }
    }
    return false;
}

unsigned int AutoPolygon::getSquareValue(int x, int y, const Rect& rect, float threshold) const
{
    // The last column and row of the rect are never tested.
    const int left = static_cast<int>(rect.origin.x);
    const int top = static_cast<int>(rect.origin.y);
    // With origin 0 and width 10, right is 8, so pixel column 9 always reads as transparent.
    const int right = left + static_cast<int>(rect.size.width) - 2;
    const int bottom = top + static_cast<int>(rect.size.height) - 2;
    // Pixels outside the tested area count as transparent, so the outline closes along the rect's
    // edge.
    auto opaque = [&](int px, int py) {
        return px >= left && px <= right && py >= top && py <= bottom && threshold < getAlphaByPos(px, py);
    };
    unsigned int value = 0;
    // Bits: 1 is the top-left pixel, 2 top-right, 4 bottom-left and 8 bottom-right around the grid
    // point.
    if (opaque(x - 1, y - 1))
        value += 1;
    if (opaque(x, y - 1))
        value += 2;
    if (opaque(x - 1, y))
        value += 4;
    if (opaque(x, y))
        value += 8;
    return value;
}

std::vector<Vec2> AutoPolygon::trace(const Rect& rect, float threshold)
{
    int x = 0;
    int y = 0;
    if (!_data || !findFirstNoneTransparentPixel(rect, threshold, x, y))
    {
        log("AUTOPOLYGON: no pixel of %s in the rect is above the alpha threshold %f", _filename.c_str(), threshold);
        return {};
    }
    return marchSquare(rect, x, y, threshold);
}

std::vector<Vec2> AutoPolygon::marchSquare(const Rect& rect, int startX, int startY, float threshold)
{
    // A closed outline passes each grid point of the rect at most twice (saddles).
    const long long maxSteps =
        2LL * (static_cast<long long>(rect.size.width) + 1) * (static_cast<long long>(rect.size.height) + 1) + 8;
    // Saddle grid points seen once so far, keyed by y * _width + x, so the second visit can leave
    // the other way.
    std::unordered_set<long long> case9s;
    std::unordered_set<long long> case6s;
    std::vector<Vec2> points;
    int x = startX;
    int y = startY;
    int stepX = 0;
    int stepY = 0;
    int prevX = 0;
    int prevY = 0;
    long long steps = 0;
    do
    {
        const long long index = static_cast<long long>(y) * _width + x;
        switch (getSquareValue(x, y, rect, threshold))
        {
        // Each mask maps to one step, chosen so the opaque pixels stay on one side of the walk.
        case 1:
        case 5:
        case 13:
            stepX = 0;
            stepY = -1;
            break;
        case 8:
        case 10:
        case 11:
            stepX = 0;
            stepY = 1;
            break;
        case 4:
        case 12:
        case 14:
            stepX = -1;
            stepY = 0;
            break;
        case 2:
        case 3:
        case 7:
            stepX = 1;
            stepY = 0;
            break;
        case 9:
            // A saddle is left the other way on the second pass.
            if (case9s.erase(index))
            {
                stepX = 0;
                stepY = 1;
            }
            else
            {
                case9s.insert(index);
                stepX = 0;
                stepY = -1;
            }
            break;
        case 6:
            // Mask 6 is top-right plus bottom-left: the first pass leaves right, and the second
            // left.
            if (case6s.erase(index))
            {
                stepX = -1;
                stepY = 0;
            }
            else
            {
                case6s.insert(index);
                stepX = 1;
                stepY = 0;
            }
            break;
        // Masks 0 and 15 lie on no edge, so the previous step repeats. On the very first step that
        // is zero, which is caught below.
        default:
            log("%s", "this shouldn't happen.");
            stepX = prevX;
            stepY = prevY;
            break;
        }
        if (stepX == 0 && stepY == 0)
        {
            log("AUTOPOLYGON: the outline of %s has no first step", _filename.c_str());
            return {};
        }
        x += stepX;
        y += stepY;
        // Converts to points relative to the rect, with y flipped upward. With origin (0, 0),
        // height 100 and scale 2, grid point (10, 30) becomes (5, 35).
        const Vec2 point((x - rect.origin.x) / _scaleFactor, (rect.size.height - y + rect.origin.y) / _scaleFactor);
        // A step in the same direction moves the last point instead of adding one, so straight
        // runs keep only their corners.
        if (stepX == prevX && stepY == prevY && !points.empty())
            points.back() = point;
        else
            points.push_back(point);
        prevX = stepX;
        prevY = stepY;
        if (++steps > maxSteps)
        {
            log("AUTOPOLYGON: the outline of %s does not close", _filename.c_str());
            return {};
        }
    } while (x != startX || y != startY);
    return points;
}

// ---------------------------------------------------------------------------------------------
// Reduction

float AutoPolygon::perpendicularDistance(const Vec2& point, const Vec2& start, const Vec2& end) const
{
    // Vertical and horizontal chords are handled apart, so the slope below never divides by zero.
    if (start.x == end.x)
        return std::fabs(point.x - end.x);
    if (start.y == end.y)
        return std::fabs(point.y - end.y);
    const float slope = (end.y - start.y) / (end.x - start.x);
    const float intercept = start.y - slope * start.x;
    // This is the distance to the line y = mx + c. From (0, 0)-(4, 4), the point (0, 4) is |0 - 4|
    // / sqrt(2), about 2.83, away.
    return std::fabs(slope * point.x - point.y + intercept) / std::sqrt(slope * slope + 1);
}

std::vector<Vec2> AutoPolygon::rdp(const std::vector<Vec2>& points, float optimization) const
{
    if (points.size() < 3)
        return points;
    // Ranges still to split, worked off a stack so long outlines need no deep recursion.
    std::vector<char> keep(points.size(), 0);
    // Ranges include both ends, and the two end points of the outline are always kept.
    std::vector<std::pair<size_t, size_t>> ranges{{0, points.size() - 1}};
    keep.front() = keep.back() = 1;
    while (!ranges.empty())
    {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        // A range with no interior point has nothing to split.
        if (last - first < 2)
            continue;
        size_t index = first;
        float distance = 0.0f;
        // Finds the interior point farthest from the chord; on a tie the earlier point wins.
        for (size_t i = first + 1; i < last; ++i)
        {
            const float d = perpendicularDistance(points[i], points[first], points[last]);
            if (d > distance)
            {
                index = i;
                distance = d;
            }
        }
        // Only a point farther than the tolerance is kept and splits its range; otherwise every
        // interior point of the range is dropped. Each kept point is just marked, so the order in
        // which ranges are worked does not change the result.
        if (distance > optimization)
        {
            keep[index] = 1;
            ranges.emplace_back(index, last);
            ranges.emplace_back(first, index);
        }
    }
    std::vector<Vec2> result;
    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i])
            result.push_back(points[i]);
    return result;
}

std::vector<Vec2> AutoPolygon::reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon)
{
    const size_t size = points.size();
    // Fewer than 3 points give an empty list; 3 to 8 points are passed on unreduced.
    if (size < 3)
    {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f", _filename.c_str(),
            epsilon);
        return {};
    }
    if (size < 9)
    {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", _filename.c_str(), epsilon);
        return points;
    }
    float low = 0.0f;
    // The tolerance is capped at half the rect's smaller side in points: a 200x100-pixel rect at
    // scale 2 caps it at 25, so an epsilon of 40 becomes 25 and a negative one becomes 0.
    float high = std::min(rect.size.width, rect.size.height) / _scaleFactor / 2;
    if (high < low)
        std::swap(low, high);
    const float ep = std::clamp(epsilon, low, high);

    std::vector<Vec2> result = rdp(points, ep);
    // The trace starts and ends on the same point: close a gap the reduction left.
    const Vec2 last = result.back();
    // When the last point lies above the first and within half the tolerance of it, the first
    // point takes the last point's y and the last point is dropped.
    if (last.y > result.front().y && last.distance(result.front()) < ep * 0.5f)
    {
        result.front().y = last.y;
        result.pop_back();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Expansion

std::vector<Vec2> AutoPolygon::expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon)
{
    if (points.size() < 3)
    {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f", _filename.c_str(), epsilon);
        return {};
    }
    if (!std::isfinite(epsilon))
    {
        log("AUTOPOLYGON: cannot expand points for %s by e: %f", _filename.c_str(), epsilon);
        return {};
    }
    // The rect's size in points, in Clipper units, truncated: 201 pixels at scale 2 gives 1005.
    // This is also the clip box's size.
    const double width = std::trunc(rect.size.width / _scaleFactor * kPrecision);
    const double height = std::trunc(rect.size.height / _scaleFactor * kPrecision);
    // Growing past the rect's diagonal changes nothing after the clip, and keeps
    // Clipper's integers far from overflowing.
    const double reach = std::sqrt(width * width + height * height) + kPrecision;
    // An epsilon of 2 gives a delta of 20 Clipper units.
    const double delta = std::clamp(static_cast<double>(epsilon) * kPrecision, -reach, reach);

    try
    {
        ClipperLib::Path subject;
        subject.reserve(points.size());
        // Coordinates are truncated toward zero to tenths of a point.
        for (const Vec2& p : points)
            subject.emplace_back(static_cast<ClipperLib::cInt>(p.x * kPrecision),
                                 static_cast<ClipperLib::cInt>(p.y * kPrecision));
        // Miter limit 2 and arc tolerance 0.25 are ClipperOffset's constructor arguments; the
        // miter joins keep corners sharp up to that limit.
        ClipperLib::ClipperOffset offset(2.0, 0.25);
        offset.AddPath(subject, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::PolyTree grown;
        offset.Execute(grown, delta);

        // Only the first outer contour is kept, so holes and separate pieces of the grown outline
        // are dropped.
        const ClipperLib::PolyNode* outer = firstOuterNode(grown);
        if (!outer)
        {
            log("%s", "AUTOPOLYGON: Clipper failed to expand the points");
            // With nothing grown, the reduced points go on unexpanded.
            return points;
        }

        const auto w = static_cast<ClipperLib::cInt>(width);
        const auto h = static_cast<ClipperLib::cInt>(height);
        // The box starts at (0, 0) because outline points are relative to the rect's origin.
        const ClipperLib::Path bounds{{0, 0}, {w, 0}, {w, h}, {0, h}};
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPath(outer->Contour, ClipperLib::ptSubject, true);
        clipper.AddPath(bounds, ClipperLib::ptClip, true);
        ClipperLib::PolyTree clipped;
        // The intersection keeps only the part of the grown outline inside the box.
        clipper.Execute(ClipperLib::ctIntersection, clipped, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);

        const ClipperLib::PolyNode* inside = firstOuterNode(clipped);
        if (!inside)
        {
            log("AUTOPOLYGON: nothing of the outline of %s is left inside the rect", _filename.c_str());
            return {};
        }
        std::vector<Vec2> result;
        result.reserve(inside->Contour.size());
        for (const ClipperLib::IntPoint& p : inside->Contour)
            result.emplace_back(static_cast<float>(p.X / kPrecision), static_cast<float>(p.Y / kPrecision));
        return result;
    }
    catch (const std::exception& e)
    {
        log("AUTOPOLYGON: Clipper refused the outline of %s: %s", _filename.c_str(), e.what());
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Triangulation

PolygonInfo AutoPolygon::triangulate(const std::vector<Vec2>& points)
{
    PolygonInfo info;
    if (points.size() < 3)
    {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", _filename.c_str());
        return info;
    }
    // Vertex indices are unsigned short, so the point count is capped before indexing.
    if (points.size() > MAX_VERTICES)
    {
        log("AUTOPOLYGON: cannot triangulate %s: %zu points are more than %zu vertices", _filename.c_str(),
            points.size(), MAX_VERTICES);
        return info;
    }
    // Each entry names one of the points; the loop below reads them in order as triangle corners.
    const std::vector<unsigned int> corners = PolygonTriangulator::triangulate(points);

    // One vertex per distinct position, in the order the triangles first name them.
    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;
    std::unordered_map<uint64_t, unsigned short> seen;
    verts.reserve(points.size());
    indices.reserve(corners.size());
    // Corners at the same position share one vertex, so a position named by several triangles is
    // stored once.
    for (unsigned int corner : corners)
    {
        const Vec2& p = points[corner];
        const auto found = seen.find(positionKey(p.x, p.y));
        if (found != seen.end())
        {
            indices.push_back(found->second);
            continue;
        }
        const auto index = static_cast<unsigned short>(verts.size());
        seen.emplace(positionKey(p.x, p.y), index);
        // Vertices are white, and their texture coordinates are set later by calculateUV.
        verts.push_back({Vec3(p.x, p.y, 0.0f), Color4B::WHITE, Tex2F(0.0f, 0.0f)});
        indices.push_back(index);
    }

    // If either allocation fails, both arrays are deleted and the info is returned without
    // triangles.
    auto* vertArray = new (std::nothrow) V3F_C4B_T2F[verts.size()];
    auto* indexArray = new (std::nothrow) unsigned short[indices.size()];
    if (!vertArray || !indexArray)
    {
        delete[] vertArray;
        delete[] indexArray;
        log("AUTOPOLYGON: out of memory for the mesh of %s", _filename.c_str());
        return info;
    }
    std::copy(verts.begin(), verts.end(), vertArray);
    std::copy(indices.begin(), indices.end(), indexArray);
    // The arrays pass to the info, which owns them from here on.
    info.setOwnedTriangles(vertArray, static_cast<int>(verts.size()), indexArray, static_cast<int>(indices.size()));
    return info;
}

void AutoPolygon::calculateUV(const Rect& rect, V3F_C4B_T2F* verts, ssize_t count)
{
    if (!verts || _width == 0 || _height == 0)
        return;
    const float width = static_cast<float>(_width);
    const float height = static_cast<float>(_height);
    for (ssize_t i = 0; i < count; ++i)
    {
        const Vec3& p = verts[i].vertices;
        // This undoes the point mapping of the trace. On a 100x100 image with rect origin (0, 0),
        // height 100 and scale 2, vertex (5, 35) gets u = 10 / 100 = 0.1 and v = (100 - 70) / 100
        // = 0.3, matching grid point (10, 30).
        verts[i].texCoords.u = (p.x * _scaleFactor + rect.origin.x) / width;
        verts[i].texCoords.v = (rect.origin.y + rect.size.height - p.y * _scaleFactor) / height;
    }
}

} // namespace tessera
