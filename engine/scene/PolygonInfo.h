#pragma once

#include <string>

#include "core/math/Geometry.h"
#include "core/VertexTypes.h"
#include "renderer/TrianglesCommand.h"

namespace tessera {

// The mesh a sprite draws: vertices with position, colour and texture
// coordinates, 16-bit triangle indices, the image rectangle (pixels) they
// belong to and the image file. It owns its arrays, or refers to arrays owned
// by someone else (a sprite's quad or nine-slice grid); copies always own.
class PolygonInfo
{
public:
    PolygonInfo() = default;
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Refers to the quad's four vertices and the shared quad indices.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Refers to the given arrays; they stay the caller's.
    void setTriangles(const TrianglesCommand::Triangles& triangles);
    // Takes arrays allocated with new[]: they become this object's.
    void setOwnedTriangles(V3F_C4B_T2F* verts, int vertCount, unsigned short* indices, int indexCount);

    unsigned int getVertCount() const { return static_cast<unsigned int>(triangles.vertCount); }
    unsigned int getTrianglesCount() const { return static_cast<unsigned int>(triangles.indexCount / 3); }
    // Signed sum of the triangles' areas: positive for counter-clockwise ones.
    float getArea() const;
    // Whether every index names a vertex the mesh has.
    bool isValid() const;

    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    const std::string& getFilename() const { return _filename; }
    void setFilename(const std::string& filename) { _filename = filename; }
    bool ownsArrays() const { return _isVertsOwner; }

    TrianglesCommand::Triangles triangles;

protected:
    void releaseVertsAndIndices();

    bool _isVertsOwner = true;
    Rect _rect;
    std::string _filename;
};

} // namespace tessera
