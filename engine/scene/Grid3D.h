#pragma once

#include "platform/GLHeaders.h"
#include "scene/GridBase.h"

namespace tessera {

// A mesh of shared points, (columns + 1) x (rows + 1), numbered column-major
// (point (x, y) is x * (rows + 1) + y), two triangles per tile: effects that
// bend the picture move the points.
class Grid3D : public GridBase
{
public:
    // What 16-bit indices reach.
    static constexpr unsigned int MAX_POINTS = 65536;

    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    Grid3D() = default;
    ~Grid3D() override;

    // Positions are point coordinates (x in 0 .. columns, y in 0 .. rows);
    // outside the mesh the getters answer (0, 0, 0) and setVertex does nothing.
    Vec3 getVertex(const Vec2& pos) const
    {
        const int at = offsetOf(pos);
        return at < 0 ? Vec3::ZERO : Vec3(_vertices[at], _vertices[at + 1], _vertices[at + 2]);
    }
    Vec3 getOriginalVertex(const Vec2& pos) const
    {
        const int at = offsetOf(pos);
        return at < 0 ? Vec3::ZERO : Vec3(_originalVertices[at], _originalVertices[at + 1], _originalVertices[at + 2]);
    }
    void setVertex(const Vec2& pos, const Vec3& vertex)
    {
        const int at = offsetOf(pos);
        if (at < 0)
            return;
        _vertices[at] = vertex.x;
        _vertices[at + 1] = vertex.y;
        _vertices[at + 2] = vertex.z;
    }

    // The same by whole point numbers, for effects that visit every point.
    Vec3 getOriginalVertex(int x, int y) const
    {
        const int at = offsetOf(x, y);
        return at < 0 ? Vec3::ZERO : Vec3(_originalVertices[at], _originalVertices[at + 1], _originalVertices[at + 2]);
    }
    void setVertex(int x, int y, const Vec3& vertex)
    {
        const int at = offsetOf(x, y);
        if (at < 0)
            return;
        _vertices[at] = vertex.x;
        _vertices[at + 1] = vertex.y;
        _vertices[at + 2] = vertex.z;
    }

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool neededDepthTest) { _needDepthTestForBlit = neededDepthTest; }

    // The mesh as built: 3 floats per point, 2 texture coordinates per point,
    // 6 indices per tile (tile (x, y) from 6 * (y * columns + x)).
    unsigned int getPointCount() const { return _pointCount; }
    const GLfloat* getVertices() const { return _vertices; }
    const GLfloat* getOriginalVertices() const { return _originalVertices; }
    const GLfloat* getTexCoords() const { return _texCoordinates; }
    const GLushort* getIndices() const { return _indices; }
    unsigned int getIndexCount() const { return _indexCount; }

protected:
    // Float offset of a point, or -1 outside the arrays.
    int offsetOf(const Vec2& pos) const
    {
        if (!(pos.x >= 0.0f && pos.y >= 0.0f && pos.x <= static_cast<float>(_meshColumns) &&
              pos.y <= static_cast<float>(_meshRows)))
            return -1;
        const int at = static_cast<int>((pos.x * static_cast<float>(_meshRows + 1) + pos.y) * 3.0f);
        return at >= 0 && static_cast<unsigned int>(at) + 3 <= _pointCount * 3 ? at : -1;
    }
    int offsetOf(int x, int y) const
    {
        if (static_cast<unsigned int>(x) > static_cast<unsigned int>(_meshColumns) ||
            static_cast<unsigned int>(y) > static_cast<unsigned int>(_meshRows))
            return -1;
        return (x * (_meshRows + 1) + y) * 3;
    }
    void releaseArrays();

    GLfloat* _texCoordinates = nullptr;
    GLfloat* _vertices = nullptr;
    GLfloat* _originalVertices = nullptr;
    GLushort* _indices = nullptr;
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
    bool _oldDepthWriteValue = false;
    // What the arrays were built for.
    int _meshColumns = 0;
    int _meshRows = 0;
    unsigned int _pointCount = 0;
    unsigned int _indexCount = 0;
};

} // namespace tessera
