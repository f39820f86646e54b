#pragma once

#include "platform/GLHeaders.h"
#include "scene/GridBase.h"

namespace tessera {

// A mesh where every tile has four corners of its own, so that tiles can move
// apart. Tiles are stored column-major: tile (x, y) is number x * rows + y,
// 12 floats from number * 12 (bottom-left, bottom-right, top-left, top-right).
class TiledGrid3D : public GridBase
{
public:
    // What 16-bit indices reach at four corners a tile.
    static constexpr unsigned int MAX_TILES = 16384;

    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    TiledGrid3D() = default;
    ~TiledGrid3D() override;

    // Positions are tile coordinates (x in 0 .. columns - 1, y in 0 .. rows - 1);
    // outside the mesh the getters answer an all-zero quad and setTile does nothing.
    Quad3 getTile(const Vec2& pos) const
    {
        const int at = offsetOf(pos);
        return at < 0 ? Quad3() : quadAt(_vertices + at);
    }
    Quad3 getOriginalTile(const Vec2& pos) const
    {
        const int at = offsetOf(pos);
        return at < 0 ? Quad3() : quadAt(_originalVertices + at);
    }
    void setTile(const Vec2& pos, const Quad3& coords)
    {
        const int at = offsetOf(pos);
        if (at < 0)
            return;
        GLfloat* out = _vertices + at;
        const Vec3* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
        for (const Vec3* corner : corners)
        {
            *out++ = corner->x;
            *out++ = corner->y;
            *out++ = corner->z;
        }
    }

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // The mesh as built: 12 floats and 8 texture coordinates per tile, 6 indices per tile.
    unsigned int getTileCount() const { return _tileCount; }
    const GLfloat* getVertices() const { return _vertices; }
    const GLfloat* getOriginalVertices() const { return _originalVertices; }
    const GLfloat* getTexCoords() const { return _texCoordinates; }
    const GLushort* getIndices() const { return _indices; }

protected:
    // Float offset of a tile, or -1 outside the arrays.
    int offsetOf(const Vec2& pos) const
    {
        if (!(pos.x >= 0.0f && pos.y >= 0.0f && pos.x < static_cast<float>(_meshColumns) &&
              pos.y < static_cast<float>(_meshRows)))
            return -1;
        const int at = static_cast<int>((static_cast<float>(_meshRows) * pos.x + pos.y) * 12.0f);
        return at >= 0 && static_cast<unsigned int>(at) + 12 <= _tileCount * 12 ? at : -1;
    }
    static Quad3 quadAt(const GLfloat* in)
    {
        Quad3 quad;
        quad.bl.set(in[0], in[1], in[2]);
        quad.br.set(in[3], in[4], in[5]);
        quad.tl.set(in[6], in[7], in[8]);
        quad.tr.set(in[9], in[10], in[11]);
        return quad;
    }
    void releaseArrays();

    GLfloat* _texCoordinates = nullptr;
    GLfloat* _vertices = nullptr;
    GLfloat* _originalVertices = nullptr;
    GLushort* _indices = nullptr;
    // What the arrays were built for.
    int _meshColumns = 0;
    int _meshRows = 0;
    unsigned int _tileCount = 0;
};

} // namespace tessera
