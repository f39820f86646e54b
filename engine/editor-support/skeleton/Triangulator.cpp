/*
 * Ear-clipping triangulation of a polygon given as x,y float pairs, with a second step that groups
 * the resulting triangles into convex pieces. Scratch arrays live in the triangulator and are
 * reused on every call. The float and index arrays of the pieces are recycled through two pools.
 * Both results are the triangulator's own arrays and are cleared or recycled by the next call of
 * the same function.
 */
#include "editor-support/skeleton/Triangulator.h"

#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

bool positiveArea(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y)
{
    // This is the sign of the cross product, and collinear points count as positive. For (0,0),
    // (1,0), (0,1) the sum is -1, so it is false.
    return p1x * (p3y - p2y) + p2x * (p1y - p3y) + p3x * (p2y - p1y) >= 0;
}

int isConcave(int index, int vertexCount, const float* vertices, const short* indices)
{
    // index is a position in the current ring of remaining vertices. Shifting a vertex number left
    // by one gives the offset of its x in the float array.
    const int previous = indices[(vertexCount + index - 1) % vertexCount] << 1;
    const int current = indices[index] << 1;
    const int next = indices[(index + 1) % vertexCount] << 1;
    return !positiveArea(vertices[previous], vertices[previous + 1], vertices[current], vertices[current + 1],
                         vertices[next], vertices[next + 1]);
}

int winding(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y)
{
    const float px = p2x - p1x, py = p2y - p1y;
    // Gives 1 or -1 by the side p3 lies on of the line p1→p2; collinear points count as 1.
    return p3x * py - p3y * px + px * p1y - p1x * py >= 0 ? 1 : -1;
}

spFloatArray* obtainPolygon(spTriangulator* self)
{
    // Reuses a pooled array, cleared, or makes one with capacity 16; null only when making one
    // fails. obtainIndices works the same way for index arrays.
    spFloatArray* polygon =
        self->polygonPool->size > 0 ? spArrayFloatArray_pop(self->polygonPool) : spFloatArray_create(16);
    if (polygon)
        spFloatArray_clear(polygon);
    return polygon;
}

spShortArray* obtainIndices(spTriangulator* self)
{
    spShortArray* indices =
        self->polygonIndicesPool->size > 0 ? spArrayShortArray_pop(self->polygonIndicesPool) : spShortArray_create(16);
    if (indices)
        spShortArray_clear(indices);
    return indices;
}

void freePolygon(spTriangulator* self, spFloatArray* polygon)
{
    // An array goes back to its pool; if the pool cannot grow, it is disposed instead. Null is
    // ignored.
    if (polygon && !spArrayFloatArray_add(self->polygonPool, polygon))
        spFloatArray_dispose(polygon);
}

void freeIndices(spTriangulator* self, spShortArray* indices)
{
    if (indices && !spArrayShortArray_add(self->polygonIndicesPool, indices))
        spShortArray_dispose(indices);
}

// Moves a finished piece into the output lists, or back to the pools when it is empty.
bool keep(spTriangulator* self, spFloatArray* polygon, spShortArray* indices)
{
    if (polygon->size == 0)
    {
        freePolygon(self, polygon);
        freeIndices(self, indices);
        return true;
    }
    if (!spArrayFloatArray_add(self->convexPolygons, polygon))
    {
        freePolygon(self, polygon);
        freeIndices(self, indices);
        return false;
    }
    if (!spArrayShortArray_add(self->convexPolygonsIndices, indices))
    {
        // The polygon was already added, so it is popped back off, which keeps the two output
        // lists paired by index.
        freePolygon(self, spArrayFloatArray_pop(self->convexPolygons));
        freeIndices(self, indices);
        return false;
    }
    return true;
}

void disposeAll(spArrayFloatArray* arrays)
{
    if (!arrays)
        return;
    for (int i = 0; i < arrays->size; ++i)
        spFloatArray_dispose(arrays->items[i]);
    spArrayFloatArray_dispose(arrays);
}

void disposeAll(spArrayShortArray* arrays)
{
    if (!arrays)
        return;
    for (int i = 0; i < arrays->size; ++i)
        spShortArray_dispose(arrays->items[i]);
    spArrayShortArray_dispose(arrays);
}

} // namespace

spTriangulator* spTriangulator_create()
{
    spTriangulator* self = SP_NEW(spTriangulator);
    if (!self)
        return nullptr;
    self->convexPolygons = spArrayFloatArray_create(16);
    self->convexPolygonsIndices = spArrayShortArray_create(16);
    self->indicesArray = spShortArray_create(128);
    self->isConcaveArray = spIntArray_create(128);
    self->triangles = spShortArray_create(128);
    self->polygonPool = spArrayFloatArray_create(16);
    self->polygonIndicesPool = spArrayShortArray_create(128);
    if (!self->convexPolygons || !self->convexPolygonsIndices || !self->indicesArray || !self->isConcaveArray ||
        !self->triangles || !self->polygonPool || !self->polygonIndicesPool)
    {
        // A partly built triangulator is handed to dispose.
        spTriangulator_dispose(self);
        return nullptr;
    }
    return self;
}

void spTriangulator_dispose(spTriangulator* self)
{
    if (!self)
        return;
    disposeAll(self->convexPolygons);
    disposeAll(self->convexPolygonsIndices);
    spShortArray_dispose(self->indicesArray);
    spIntArray_dispose(self->isConcaveArray);
    spShortArray_dispose(self->triangles);
    disposeAll(self->polygonPool);
    disposeAll(self->polygonIndicesPool);
    SP_FREE(self);
}

// Returns self->triangles, cleared at the start of every call. It is empty for fewer than 3 or
// more than 32767 vertices, and null when the scratch arrays cannot be sized.
spShortArray* spTriangulator_triangulate(spTriangulator* self, spFloatArray* verticesArray)
{
    const float* vertices = verticesArray->items;
    int vertexCount = verticesArray->size >> 1;
    spShortArray* triangles = self->triangles;
    spShortArray_clear(triangles);
    // Vertex numbers are 16-bit.
    if (vertexCount < 3 || vertexCount > 32767)
        return triangles;

    spShortArray* indicesArray = spShortArray_setSize(self->indicesArray, vertexCount);
    spIntArray* isConcaveArray = spIntArray_setSize(self->isConcaveArray, vertexCount);
    // At most vertexCount - 2 triangles of three indices come out, which fits the (vertexCount -
    // 2) * 4 reserved here; the adds below do not check their results.
    if (!indicesArray || !isConcaveArray || !spShortArray_ensureCapacity(triangles, (vertexCount - 2) * 4))
        return nullptr;
    short* indices = indicesArray->items;
    int* concave = isConcaveArray->items;
    // indices is the ring of vertex numbers still in the polygon, and concave holds a flag for
    // each position in it.
    for (int i = 0; i < vertexCount; ++i)
        indices[i] = static_cast<short>(i);
    for (int i = 0; i < vertexCount; ++i)
        concave[i] = isConcave(i, vertexCount, vertices, indices);

    while (vertexCount > 3)
    {
        // Each search starts at position 0, with the last position as its previous neighbour.
        int previous = vertexCount - 1, i = 0, next = 1;
        for (;;)
        {
            // Only a convex vertex can be an ear, and only concave vertices can lie in its
            // triangle. It is an ear when none of them is inside or on the triangle, which the
            // three positiveArea tests check.
            if (!concave[i])
            {
                const int p1 = indices[previous] << 1, p2 = indices[i] << 1, p3 = indices[next] << 1;
                const float p1x = vertices[p1], p1y = vertices[p1 + 1];
                const float p2x = vertices[p2], p2y = vertices[p2 + 1];
                const float p3x = vertices[p3], p3y = vertices[p3 + 1];
                bool ear = true;
                // ii walks every other ring position, from after next around to just before
                // previous.
                for (int ii = (next + 1) % vertexCount; ii != previous; ii = (ii + 1) % vertexCount)
                {
                    if (!concave[ii])
                        continue;
                    const int v = indices[ii] << 1;
                    const float vx = vertices[v], vy = vertices[v + 1];
                    if (positiveArea(p3x, p3y, p1x, p1y, vx, vy) && positiveArea(p1x, p1y, p2x, p2y, vx, vy) &&
                        positiveArea(p2x, p2y, p3x, p3y, vx, vy))
                    {
                        ear = false;
                        break;
                    }
                }
                if (ear)
                    break;
            }
            // next is 0 only when i is the last position, so the whole ring was scanned. The walk
            // back from there stops at the last convex vertex, or at 0 when there is none.
            if (next == 0)
            {
                // A whole pass without an ear (a self-intersecting outline): cut the last convex vertex.
                while (concave[i] && i > 0)
                    --i;
                break;
            }
            previous = i;
            i = next;
            next = (next + 1) % vertexCount;
        }

        // The triangle of i and its two neighbours is emitted, and i leaves the ring.
        spShortArray_add(triangles, indices[(vertexCount + i - 1) % vertexCount]);
        spShortArray_add(triangles, indices[i]);
        spShortArray_add(triangles, indices[(i + 1) % vertexCount]);
        spShortArray_removeAt(indicesArray, i);
        spIntArray_removeAt(isConcaveArray, i);
        --vertexCount;

        // The neighbours now sit at i - 1, wrapping, and at i, or at 0 if i was last; they are
        // re-flagged because each lost a neighbour. With 5 vertices and i = 4, the count drops to
        // 4, previousIndex is 3 and nextIndex is 0.
        const int previousIndex = (vertexCount + i - 1) % vertexCount;
        const int nextIndex = i == vertexCount ? 0 : i;
        concave[previousIndex] = isConcave(previousIndex, vertexCount, vertices, indices);
        concave[nextIndex] = isConcave(nextIndex, vertexCount, vertices, indices);
    }

    if (vertexCount == 3)
    {
        // The order 2, 0, 1 is previous, current, next with position 0 as current, matching the
        // triangles emitted above.
        spShortArray_add(triangles, indices[2]);
        spShortArray_add(triangles, indices[0]);
        spShortArray_add(triangles, indices[1]);
    }
    return triangles;
}

spArrayFloatArray* spTriangulator_decompose(spTriangulator* self, spFloatArray* verticesArray,
                                            spShortArray* trianglesArray)
{
    const float* vertices = verticesArray->items;
    spArrayFloatArray* convexPolygons = self->convexPolygons;
    spArrayShortArray* convexPolygonsIndices = self->convexPolygonsIndices;
    // The previous call's pieces go back to the pools before new ones are built.
    for (int i = 0; i < convexPolygons->size; ++i)
        freePolygon(self, convexPolygons->items[i]);
    spArrayFloatArray_clear(convexPolygons);
    for (int i = 0; i < convexPolygonsIndices->size; ++i)
        freeIndices(self, convexPolygonsIndices->items[i]);
    spArrayShortArray_clear(convexPolygonsIndices);

    spShortArray* polygonIndices = obtainIndices(self);
    spFloatArray* polygon = obtainPolygon(self);
    if (!polygonIndices || !polygon)
    {
        freeIndices(self, polygonIndices);
        freePolygon(self, polygon);
        return nullptr;
    }

    const short* triangles = trianglesArray->items;
    const int vertexFloats = verticesArray->size;
    int fanBaseIndex = -1, lastWinding = 0;
    bool ok = true;
    // Triangle indices are doubled into float offsets. A triangle that points outside the vertices
    // is skipped, and a trailing partial triple is ignored.
    for (int i = 0, n = trianglesArray->size; ok && i + 2 < n; i += 3)
    {
        const int t1 = triangles[i] << 1, t2 = triangles[i + 1] << 1, t3 = triangles[i + 2] << 1;
        if (t1 < 0 || t2 < 0 || t3 < 0 || t1 + 1 >= vertexFloats || t2 + 1 >= vertexFloats || t3 + 1 >= vertexFloats)
            continue;
        const float x1 = vertices[t1], y1 = vertices[t1 + 1];
        const float x2 = vertices[t2], y2 = vertices[t2 + 1];
        const float x3 = vertices[t3], y3 = vertices[t3 + 1];

        bool merged = false;
        // A triangle sharing its first vertex with the current fan is appended when both new
        // corners keep the fan's winding: last edge → new point, and new point → first edge. The
        // piece then stays convex. fanBaseIndex starts at -1, so the first triangle always starts
        // a piece, and keep recycles the empty starting piece.
        if (fanBaseIndex == t1)
        {
            const int o = polygon->size - 4;
            const float* p = polygon->items;
            const int winding1 = winding(p[o], p[o + 1], p[o + 2], p[o + 3], x3, y3);
            const int winding2 = winding(x3, y3, p[0], p[1], p[2], p[3]);
            if (winding1 == lastWinding && winding2 == lastWinding)
            {
                ok = spFloatArray_add(polygon, x3) && spFloatArray_add(polygon, y3) &&
                     spShortArray_add(polygonIndices, static_cast<short>(t3));
                merged = true;
            }
        }
        if (merged)
            continue;

        // The current piece is stored, or recycled if empty, and a new one starts from this
        // triangle.
        if (!keep(self, polygon, polygonIndices))
        {
            polygon = nullptr;
            polygonIndices = nullptr;
            ok = false;
            break;
        }
        polygon = obtainPolygon(self);
        polygonIndices = obtainIndices(self);
        ok = polygon && polygonIndices && spFloatArray_add(polygon, x1) && spFloatArray_add(polygon, y1) &&
             spFloatArray_add(polygon, x2) && spFloatArray_add(polygon, y2) && spFloatArray_add(polygon, x3) &&
             spFloatArray_add(polygon, y3) && spShortArray_add(polygonIndices, static_cast<short>(t1)) &&
             spShortArray_add(polygonIndices, static_cast<short>(t2)) &&
             spShortArray_add(polygonIndices, static_cast<short>(t3));
        lastWinding = winding(x1, y1, x2, y2, x3, y3);
        fanBaseIndex = t1;
    }
    // Either array is null only after a failed keep or obtain; the free helpers skip nulls.
    if (polygon && polygonIndices)
        ok = keep(self, polygon, polygonIndices) && ok;
    else
    {
        freePolygon(self, polygon);
        freeIndices(self, polygonIndices);
    }
    if (!ok)
        return nullptr;

    // Merge the triangles of neighbouring fans that keep the piece convex.
    for (int i = 0, n = convexPolygons->size; i < n; ++i)
    {
        // A piece absorbs a lone triangle whose first two vertices are the piece's first and last
        // vertices, if both new corners keep the piece's winding.
        polygonIndices = convexPolygonsIndices->items[i];
        // Pieces emptied by an earlier merge are skipped.
        if (polygonIndices->size == 0)
            continue;
        const int firstIndex = polygonIndices->items[0];
        const int lastIndex = polygonIndices->items[polygonIndices->size - 1];
        polygon = convexPolygons->items[i];
        const int o = polygon->size - 4;
        float prevPrevX = polygon->items[o], prevPrevY = polygon->items[o + 1];
        float prevX = polygon->items[o + 2], prevY = polygon->items[o + 3];
        const float firstX = polygon->items[0], firstY = polygon->items[1];
        const float secondX = polygon->items[2], secondY = polygon->items[3];
        const int polygonWinding = winding(prevPrevX, prevPrevY, prevX, prevY, firstX, firstY);

        for (int ii = 0; ii < n; ++ii)
        {
            if (ii == i)
                continue;
            spShortArray* otherIndices = convexPolygonsIndices->items[ii];
            if (otherIndices->size != 3)
                continue;
            const int otherFirstIndex = otherIndices->items[0];
            const int otherSecondIndex = otherIndices->items[1];
            const int otherLastIndex = otherIndices->items[2];
            spFloatArray* otherPolygon = convexPolygons->items[ii];
            const float x3 = otherPolygon->items[otherPolygon->size - 2];
            const float y3 = otherPolygon->items[otherPolygon->size - 1];
            if (otherFirstIndex != firstIndex || otherSecondIndex != lastIndex)
                continue;
            const int winding1 = winding(prevPrevX, prevPrevY, prevX, prevY, x3, y3);
            const int winding2 = winding(x3, y3, firstX, firstY, secondX, secondY);
            if (winding1 == polygonWinding && winding2 == polygonWinding)
            {
                // Emptying the absorbed triangle instead of removing it keeps i, ii and n valid
                // during the pass; the loop below removes it.
                spFloatArray_clear(otherPolygon);
                spShortArray_clear(otherIndices);
                if (!spFloatArray_add(polygon, x3) || !spFloatArray_add(polygon, y3) ||
                    !spShortArray_add(polygonIndices, static_cast<short>(otherLastIndex)))
                    return nullptr;
                prevPrevX = prevX;
                prevPrevY = prevY;
                prevX = x3;
                prevY = y3;
                ii = 0; // the scan starts over (at 1, as the increment follows)
            }
        }
    }

    // Empty pieces are removed from the back so removals do not shift positions still to be
    // visited. Removing at the same position in both lists keeps them paired.
    for (int i = convexPolygons->size - 1; i >= 0; --i)
    {
        polygon = convexPolygons->items[i];
        if (polygon->size != 0)
            continue;
        spArrayFloatArray_removeAt(convexPolygons, i);
        freePolygon(self, polygon);
        polygonIndices = convexPolygonsIndices->items[i];
        spArrayShortArray_removeAt(convexPolygonsIndices, i);
        freeIndices(self, polygonIndices);
    }
    return convexPolygons;
}
