/*
 * Manages a PolygonInfo's vertex and index arrays under an ownership flag. releaseVertsAndIndices
 * frees the arrays only when they are owned. Each setter releases the old arrays before taking new
 * ones. Copying allocates fresh arrays, so every copy owns its own. getArea and isValid only read
 * the arrays and check for null pointers first.
 */
#include "scene/PolygonInfo.h"

#include <algorithm>
#include <new>

#include "core/VertexTypes.h"

namespace tessera {

namespace {

// Shared by every quad-backed PolygonInfo and never freed, because setQuad clears the ownership
// flag.
unsigned short s_quadIndices[6] = {0, 1, 2, 3, 2, 1};

} // namespace

// Delegates to operator=, so copying and assigning share one deep-copy path.
PolygonInfo::PolygonInfo(const PolygonInfo& other) { *this = other; }

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other)
{
    if (this == &other)
        return *this;
    // Frees this object's owned arrays first; the self-assignment check above keeps this from
    // freeing the source.
    releaseVertsAndIndices();
    _filename = other._filename;
    _rect = other._rect;
    // The copy owns what it allocates, even when the source only referred to a quad or to someone
    // else's arrays.
    _isVertsOwner = true;
    triangles = TrianglesCommand::Triangles();
    // Negative counts clamp to 0, so nothing is allocated for them.
    const int vertCount = std::max(0, other.triangles.vertCount);
    const int indexCount = std::max(0, other.triangles.indexCount);
    if (vertCount > 0 && other.triangles.verts)
    {
        triangles.verts = new (std::nothrow) V3F_C4B_T2F[static_cast<size_t>(vertCount)];
        // On a failed allocation the count stays 0 with a null array, which leaves the copy empty
        // but consistent.
        if (triangles.verts)
        {
            std::copy(other.triangles.verts, other.triangles.verts + vertCount, triangles.verts);
            triangles.vertCount = vertCount;
        }
    }
    if (indexCount > 0 && other.triangles.indices)
    {
        triangles.indices = new (std::nothrow) unsigned short[static_cast<size_t>(indexCount)];
        if (triangles.indices)
        {
            std::copy(other.triangles.indices, other.triangles.indices + indexCount, triangles.indices);
            triangles.indexCount = indexCount;
        }
    }
    return *this;
}

PolygonInfo::~PolygonInfo() { releaseVertsAndIndices(); }

void PolygonInfo::releaseVertsAndIndices()
{
    if (!_isVertsOwner)
        return;
    // delete[] expects arrays made with new[], which setOwnedTriangles requires and operator=
    // provides. The counts are left alone because every caller sets them right afterwards.
    delete[] triangles.verts;
    delete[] triangles.indices;
    triangles.verts = nullptr;
    triangles.indices = nullptr;
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad)
{
    releaseVertsAndIndices();
    _isVertsOwner = false;
    // The quad's corners are read as four consecutive vertices starting at tl.
    triangles.verts = &quad->tl;
    triangles.vertCount = 4;
    triangles.indices = s_quadIndices;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other)
{
    releaseVertsAndIndices();
    _isVertsOwner = false;
    triangles = other;
}

void PolygonInfo::setOwnedTriangles(V3F_C4B_T2F* verts, int vertCount, unsigned short* indices, int indexCount)
{
    releaseVertsAndIndices();
    _isVertsOwner = true;
    triangles.verts = verts;
    triangles.vertCount = vertCount;
    triangles.indices = indices;
    triangles.indexCount = indexCount;
}

float PolygonInfo::getArea() const
{
    float area = 0.0f;
    if (!triangles.verts || !triangles.indices)
        return area;
    // The highest allowed index: vertCount - 1, capped at 65535 so it fits an unsigned short. With
    // 4 vertices it is 3. With no vertices, -1 wraps to 65535, which is why the loop also checks
    // vertCount.
    const auto count = static_cast<unsigned short>(std::max(0, std::min(triangles.vertCount, 65536)) - 1);
    // Only whole triples are read; one or two trailing indices are ignored.
    for (int i = 0; i + 2 < triangles.indexCount; i += 3)
    {
        if (triangles.vertCount <= 0 || triangles.indices[i] > count || triangles.indices[i + 1] > count ||
            triangles.indices[i + 2] > count)
            continue;
        const Vec3& p = triangles.verts[triangles.indices[i]].vertices;
        const Vec3& q = triangles.verts[triangles.indices[i + 1]].vertices;
        const Vec3& r = triangles.verts[triangles.indices[i + 2]].vertices;
        // Shoelace area of one triangle. (0,0), (1,0), (0,1) gives (0*(0-1) + 1*(1-0) + 0*(0-0)) /
        // 2 = 0.5, positive because the points run counter-clockwise.
        area += (p.x * (q.y - r.y) + q.x * (r.y - p.y) + r.x * (p.y - q.y)) / 2;
    }
    return area;
}

bool PolygonInfo::isValid() const
{
    if (triangles.vertCount < 0 || triangles.indexCount < 0)
        return false;
    if (triangles.indexCount > 0 && !triangles.indices)
        return false;
    if (triangles.vertCount > 0 && !triangles.verts)
        return false;
    // Every index is checked, including those of a trailing partial triple.
    for (int i = 0; i < triangles.indexCount; ++i)
        if (triangles.indices[i] >= triangles.vertCount)
            return false;
    return true;
}

} // namespace tessera
