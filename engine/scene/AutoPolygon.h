#pragma once

#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/PolygonInfo.h"

namespace tessera {

class Image;
struct V3F_C4B_T2F;

// Builds a sprite mesh from the opaque pixels of an image: traces their
// outline (marching squares), simplifies it (Ramer-Douglas-Peucker), grows it
// by a margin and clips it to the traced rectangle, then triangulates it.
// Outlines are in points relative to the rectangle, y upwards. Every step
// hands on an empty outline when it cannot go on, so a failure ends in an
// empty mesh with a log line, never in a loop. Main thread only.
class AutoPolygon
{
public:
    // Loads the image; one that does not load, or has no 8-bit RGBA form,
    // gives empty meshes.
    explicit AutoPolygon(const std::string& filename);
    virtual ~AutoPolygon();
    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;

    // A zero rect means the whole image; others are in points.
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO, float epsilon = 2.0f,
                                       float threshold = 0.05f);
    // The mesh owns its arrays; its rect is the traced region in pixels.
    PolygonInfo generateTriangles(const Rect& rect = Rect::ZERO, float epsilon = 2.0f, float threshold = 0.05f);

    // `rect` in pixels, as getRealRect gives it.
    std::vector<Vec2> trace(const Rect& rect, float threshold = 0.0f);
    std::vector<Vec2> reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon = 2.0f);
    std::vector<Vec2> expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    // Vertices shared between triangles once, white, texture coordinates unset.
    PolygonInfo triangulate(const std::vector<Vec2>& points);
    void calculateUV(const Rect& rect, V3F_C4B_T2F* verts, ssize_t count);

    // Points to pixels, clipped to the image in whole pixels.
    Rect getRealRect(const Rect& rect) const;

    bool isLoaded() const { return _data != nullptr; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

    // Meshes address their vertices with 16-bit indices.
    static constexpr size_t MAX_VERTICES = 65535;

protected:
    // The steps of generateTriangles on a checked rect (one named result, returned without a copy).
    PolygonInfo generateMesh(const Rect& realRect, float epsilon, float threshold);
    // False when no pixel of the rect is above the threshold.
    bool findFirstNoneTransparentPixel(const Rect& rect, float threshold, int& x, int& y) const;
    std::vector<Vec2> marchSquare(const Rect& rect, int startX, int startY, float threshold);
    // Virtual so that a test can feed a field whose outline never closes.
    virtual unsigned int getSquareValue(int x, int y, const Rect& rect, float threshold) const;
    unsigned char getAlphaByPos(int x, int y) const;
    std::vector<Vec2> rdp(const std::vector<Vec2>& points, float optimization) const;
    float perpendicularDistance(const Vec2& point, const Vec2& start, const Vec2& end) const;

    Image* _image = nullptr;
    // RGBA8888 rows, top first: the image's own pixels or a converted copy.
    unsigned char* _data = nullptr;
    unsigned char* _convertedData = nullptr;
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    float _scaleFactor = 1.0f;
};

} // namespace tessera
