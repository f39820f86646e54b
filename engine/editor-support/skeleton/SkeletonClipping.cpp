/*
 * Clips mesh triangles against a clipping attachment's polygon. spSkeletonClipping_clipStart
 * computes the attachment's world polygon, orders it with makeClockwise, and has the triangulator
 * split it into convex pieces, each closed by repeating its first vertex. clipTriangles then runs
 * every triangle through clip against each piece and collects the surviving polygons as fans of
 * new vertices, interpolated UVs and 16-bit indices. Results stay in clippedVertices, clippedUVs
 * and clippedTriangles until the next clipTriangles call or clipEnd2. Only one clip is active at a
 * time: clipStart does nothing while clipAttachment is set, and clipEnd ends the clip only at its
 * end slot.
 */
#include "editor-support/skeleton/SkeletonClipping.h"

#include <cmath>

#include "editor-support/skeleton/Attachment.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/Slot.h"
#include "editor-support/skeleton/SlotData.h"
#include "editor-support/skeleton/Triangulator.h"

namespace {

// Indices are stored as unsigned short, so one clipTriangles call produces at most 65535 vertices
// (indices 0 to 65534); going past that drops the whole result.
constexpr int kMaxClippedVertices = 65535;

// Makes the shoelace signed area of an open x,y polygon negative, reversing the vertex order
// otherwise; a zero-area polygon is reversed too. Fewer than three vertices are left alone.
void makeClockwise(spFloatArray* polygon)
{
    const int s = polygon->size;
    if (s < 6)
        return;
    float* v = polygon->items;
    // Wrap-around term from the last vertex to the first; the loop adds the remaining consecutive
    // pairs.
    float area = v[s - 2] * v[1] - v[0] * v[s - 1];
    for (int i = 0, n = s - 3; i < n; i += 2)
        area += v[i] * v[i + 3] - v[i + 2] * v[i + 1];
    if (area < 0)
        return;
    // Swaps vertex i with its mirror from the end; for s = 8 (four vertices) it swaps 0 with 6 and
    // 2 with 4, and with an odd vertex count the middle vertex swaps with itself.
    for (int i = 0, lastX = s - 2, n = s >> 1; i < n; i += 2)
    {
        const float x = v[i], y = v[i + 1];
        const int other = lastX - i;
        v[i] = v[other];
        v[i + 1] = v[other + 1];
        v[other] = x;
        v[other + 1] = y;
    }
}

// Clips one triangle against one closed convex piece; 1 when it was clipped (output may be empty).
int clip(spSkeletonClipping* self, float x1, float y1, float x2, float y2, float x3, float y3, spFloatArray* piece,
         spFloatArray* output)
{
    // Returns 0 only when no segment of the triangle crosses or lies outside any piece edge,
    // meaning the whole triangle is inside; the caller then ignores output.
    spFloatArray* originalOutput = output;
    // A closed piece needs three vertices plus the repeated first one (8 floats); anything smaller
    // removes the triangle.
    if (piece->size < 8)
    {
        spFloatArray_clear(output);
        return 1;
    }
    int clipped = 0;
    spFloatArray* input;
    // Buffers swap after every edge but the last, so a piece of k vertices (size 2k+2) gives k
    // passes and k-1 swaps. Starting input on the caller's array when k is even makes the last
    // pass write into it: a 4-vertex piece (size 10, 10 % 4 = 2) writes pass one to scratch and,
    // after three swaps, ends in output.
    if (piece->size % 4 >= 2)
    {
        input = output;
        output = self->scratch;
    }
    else
    {
        input = self->scratch;
    }

    // The triangle is closed by repeating its first vertex, so each pass sees three segments.
    spFloatArray_clear(input);
    spFloatArray_add(input, x1);
    spFloatArray_add(input, y1);
    spFloatArray_add(input, x2);
    spFloatArray_add(input, y2);
    spFloatArray_add(input, x3);
    spFloatArray_add(input, y3);
    spFloatArray_add(input, x1);
    spFloatArray_add(input, y1);
    spFloatArray_clear(output);

    const float* edges = piece->items;
    // The last edge starts at size - 4 because the piece's final vertex repeats its first.
    const int edgesLength = piece->size - 4;
    for (int i = 0;; i += 2)
    {
        const float edgeX = edges[i], edgeY = edges[i + 1];
        const float edgeX2 = edges[i + 2], edgeY2 = edges[i + 3];
        const float deltaX = edgeX - edgeX2, deltaY = edgeY - edgeY2;
        const int outputStart = output->size;
        const float* in = input->items;
        for (int ii = 0, n = input->size - 2; ii < n; ii += 2)
        {
            const float inputX = in[ii], inputY = in[ii + 1];
            const float inputX2 = in[ii + 2], inputY2 = in[ii + 3];
            // A positive cross product against the edge marks the side that is kept.
            const bool side2 = deltaX * (inputY2 - edgeY2) - deltaY * (inputX2 - edgeX2) > 0;
            const bool side1 = deltaX * (inputY - edgeY2) - deltaY * (inputX - edgeX2) > 0;
            // Cases: kept to kept adds the end point, kept to dropped adds the crossing, dropped
            // to kept adds the crossing and then the end point, and dropped to dropped adds
            // nothing. Every case except kept to kept marks the triangle as clipped.
            if (side1)
            {
                if (side2)
                {
                    spFloatArray_add(output, inputX2);
                    spFloatArray_add(output, inputY2);
                    continue;
                }
                const float c0 = inputY2 - inputY, c2 = inputX2 - inputX;
                // ua is the crossing's parameter along the piece edge, from the line intersection
                // of segment and edge; it is only computed when the segment's ends lie on
                // different sides.
                const float ua =
                    (c2 * (edgeY - inputY) - c0 * (edgeX - inputX)) / (c0 * (edgeX2 - edgeX) - c2 * (edgeY2 - edgeY));
                spFloatArray_add(output, edgeX + (edgeX2 - edgeX) * ua);
                spFloatArray_add(output, edgeY + (edgeY2 - edgeY) * ua);
            }
            else if (side2)
            {
                const float c0 = inputY2 - inputY, c2 = inputX2 - inputX;
                const float ua =
                    (c2 * (edgeY - inputY) - c0 * (edgeX - inputX)) / (c0 * (edgeX2 - edgeX) - c2 * (edgeY2 - edgeY));
                spFloatArray_add(output, edgeX + (edgeX2 - edgeX) * ua);
                spFloatArray_add(output, edgeY + (edgeY2 - edgeY) * ua);
                spFloatArray_add(output, inputX2);
                spFloatArray_add(output, inputY2);
            }
            clipped = 1;
        }

        if (outputStart == output->size)
        {
            // Everything of the triangle lies outside this edge.
            spFloatArray_clear(originalOutput);
            return 1;
        }
        // Close the new polygon so the next pass also works on a closed loop.
        spFloatArray_add(output, output->items[0]);
        spFloatArray_add(output, output->items[1]);

        if (i == edgesLength)
            break;
        spFloatArray* swap = output;
        output = input;
        spFloatArray_clear(output);
        input = swap;
    }

    // The closing vertex is dropped; a copy is needed only when the final pass did not write into
    // the caller's array.
    if (originalOutput != output)
    {
        spFloatArray_clear(originalOutput);
        spFloatArray_addAllValues(originalOutput, output->items, 0, output->size - 2);
    }
    else
    {
        spFloatArray_setSize(originalOutput, originalOutput->size - 2);
    }
    return clipped;
}

} // namespace

spSkeletonClipping* spSkeletonClipping_create()
{
    spSkeletonClipping* self = SP_NEW(spSkeletonClipping);
    if (!self)
        return nullptr;
    // If any member fails to allocate, the partial object is disposed and null is returned.
    self->triangulator = spTriangulator_create();
    self->clippingPolygon = spFloatArray_create(128);
    self->clipOutput = spFloatArray_create(128);
    self->clippedVertices = spFloatArray_create(128);
    self->clippedUVs = spFloatArray_create(128);
    self->clippedTriangles = spUnsignedShortArray_create(128);
    self->scratch = spFloatArray_create(128);
    if (!self->triangulator || !self->clippingPolygon || !self->clipOutput || !self->clippedVertices ||
        !self->clippedUVs || !self->clippedTriangles || !self->scratch)
    {
        spSkeletonClipping_dispose(self);
        return nullptr;
    }
    return self;
}

void spSkeletonClipping_dispose(spSkeletonClipping* self)
{
    if (!self)
        return;
    // Only the triangulator and arrays made in create are released; clippingPolygons is not
    // disposed here.
    spTriangulator_dispose(self->triangulator);
    spFloatArray_dispose(self->clippingPolygon);
    spFloatArray_dispose(self->clipOutput);
    spFloatArray_dispose(self->clippedVertices);
    spFloatArray_dispose(self->clippedUVs);
    spUnsignedShortArray_dispose(self->clippedTriangles);
    spFloatArray_dispose(self->scratch);
    SP_FREE(self);
}

int spSkeletonClipping_clipStart(spSkeletonClipping* self, spSlot* slot, spClippingAttachment* clip)
{
    // A clip already running wins; a nested start returns 0 and changes nothing.
    if (self->clipAttachment)
        return 0;
    // clipAttachment is set before anything can fail, so after a failed start isClipping still
    // reports true and clipEnd still applies.
    self->clipAttachment = clip;
    // While the pieces are unknown (or cannot be made) the clip removes every triangle.
    self->clippingPolygons = nullptr;

    const int n = clip->super.worldVerticesLength;
    // A negative world vertex length is treated as zero.
    spFloatArray* polygon = spFloatArray_setSize(self->clippingPolygon, n > 0 ? n : 0);
    if (!polygon)
        return 0;
    // World positions are written as packed x,y pairs (stride 2) from the polygon's first float.
    if (n > 0)
        spVertexAttachment_computeWorldVertices(&clip->super, slot, 0, n, polygon->items, 0, 2);
    // The triangulator and decomposition receive the polygon in the winding makeClockwise
    // produces.
    makeClockwise(polygon);
    spShortArray* triangles = spTriangulator_triangulate(self->triangulator, polygon);
    spArrayFloatArray* pieces = triangles ? spTriangulator_decompose(self->triangulator, polygon, triangles) : nullptr;
    if (!pieces)
        return 0;
    for (int i = 0; i < pieces->size; ++i)
    {
        spFloatArray* piece = pieces->items[i];
        makeClockwise(piece);
        // Each convex piece is re-wound, then closed with its first vertex, the layout clip
        // expects for its edge loop.
        if (!spFloatArray_add(piece, piece->items[0]) || !spFloatArray_add(piece, piece->items[1]))
            return 0;
    }
    self->clippingPolygons = pieces;
    // Returns the number of convex pieces.
    return pieces->size;
}

void spSkeletonClipping_clipEnd(spSkeletonClipping* self, spSlot* slot)
{
    // Other slots leave the clip active; only the attachment's end slot ends it.
    if (self->clipAttachment && self->clipAttachment->endSlot == slot->data)
        spSkeletonClipping_clipEnd2(self);
}

void spSkeletonClipping_clipEnd2(spSkeletonClipping* self)
{
    if (!self->clipAttachment)
        return;
    // Only the pointer to the pieces is cleared, and the clipped output is emptied so stale
    // geometry is not read after the clip ends.
    self->clipAttachment = nullptr;
    self->clippingPolygons = nullptr;
    spFloatArray_clear(self->clippedVertices);
    spFloatArray_clear(self->clippedUVs);
    spUnsignedShortArray_clear(self->clippedTriangles);
    spFloatArray_clear(self->clippingPolygon);
}

int spSkeletonClipping_isClipping(const spSkeletonClipping* self) { return self->clipAttachment != nullptr; }

void spSkeletonClipping_clipTriangles(spSkeletonClipping* self, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride)
{
    // vertices and uvs are both read at index times stride, so they share one layout; the result
    // replaces any earlier output.
    spFloatArray* clipOutput = self->clipOutput;
    spFloatArray* clippedVertices = self->clippedVertices;
    spFloatArray* clippedUVs = self->clippedUVs;
    spUnsignedShortArray* clippedTriangles = self->clippedTriangles;
    spFloatArray_clear(clippedVertices);
    spFloatArray_clear(clippedUVs);
    spUnsignedShortArray_clear(clippedTriangles);
    // Without pieces (no active clip, or a failed clipStart) the output stays empty.
    if (!self->clippingPolygons)
        return;
    spFloatArray** pieces = self->clippingPolygons->items;
    const int piecesCount = self->clippingPolygons->size;

    // On an allocation failure or index overflow everything produced so far is discarded, so
    // callers get the whole result or nothing.
    const auto drop = [&] {
        spFloatArray_clear(clippedVertices);
        spFloatArray_clear(clippedUVs);
        spUnsignedShortArray_clear(clippedTriangles);
    };
    // index counts the vertices output so far and is the base index of each new fan.
    int index = 0;
    for (int i = 0; i + 2 < trianglesLength; i += 3)
    {
        const int o1 = triangles[i] * stride, o2 = triangles[i + 1] * stride, o3 = triangles[i + 2] * stride;
        // Triangles that refer past verticesLength are skipped.
        if (o1 + 1 >= verticesLength || o2 + 1 >= verticesLength || o3 + 1 >= verticesLength)
            continue;
        const float x1 = vertices[o1], y1 = vertices[o1 + 1], u1 = uvs[o1], v1 = uvs[o1 + 1];
        const float x2 = vertices[o2], y2 = vertices[o2 + 1], u2 = uvs[o2], v2 = uvs[o2 + 1];
        const float x3 = vertices[o3], y3 = vertices[o3 + 1], u3 = uvs[o3], v3 = uvs[o3 + 1];

        // A triangle is clipped against each piece in turn, and each non-empty result is appended
        // separately.
        for (int p = 0; p < piecesCount; ++p)
        {
            int s = clippedVertices->size;
            if (clip(self, x1, y1, x2, y2, x3, y3, pieces[p], clipOutput))
            {
                const int n = clipOutput->size;
                // An empty result means the triangle lies outside this piece, so the next piece is
                // tried.
                if (n == 0)
                    continue;
                const int count = n >> 1;
                if (index + count > kMaxClippedVertices)
                {
                    drop();
                    return;
                }
                // d is the inverse of twice the triangle's signed area; a zero-area triangle makes
                // it infinite or NaN.
                const float d0 = y2 - y3, d1 = x3 - x2, d2 = x1 - x3, d4 = y3 - y1;
                const float d = 1 / (d0 * d2 + d1 * (y1 - y3));
                const bool degenerate = !std::isfinite(d);
                if (!spFloatArray_setSize(clippedVertices, s + n) || !spFloatArray_setSize(clippedUVs, s + n))
                {
                    drop();
                    return;
                }
                const float* out = clipOutput->items;
                float* cv = clippedVertices->items;
                float* cu = clippedUVs->items;
                for (int ii = 0; ii < n; ii += 2)
                {
                    const float x = out[ii], y = out[ii + 1];
                    cv[s] = x;
                    cv[s + 1] = y;
                    if (degenerate)
                    {
                        // No area to interpolate over: the nearest corner's UV.
                        const float e1 = (x - x1) * (x - x1) + (y - y1) * (y - y1);
                        const float e2 = (x - x2) * (x - x2) + (y - y2) * (y - y2);
                        const float e3 = (x - x3) * (x - x3) + (y - y3) * (y - y3);
                        const bool first = e1 <= e2 && e1 <= e3;
                        cu[s] = first ? u1 : (e2 <= e3 ? u2 : u3);
                        cu[s + 1] = first ? v1 : (e2 <= e3 ? v2 : v3);
                    }
                    else
                    {
                        const float c0 = x - x3, c1 = y - y3;
                        // a, b and c are the point's barycentric weights for corners 1, 2 and 3;
                        // at corner 1, c0 = d2 and c1 = y1 - y3 give a = 1 and b = 0.
                        const float a = (d0 * c0 + d1 * c1) * d;
                        const float b = (d4 * c0 + d2 * c1) * d;
                        const float c = 1 - a - b;
                        cu[s] = u1 * a + u2 * b + u3 * c;
                        cu[s + 1] = v1 * a + v2 * b + v3 * c;
                    }
                    s += 2;
                }
                s = clippedTriangles->size;
                // A convex polygon of count vertices becomes count - 2 fan triangles; a pentagon
                // (count 5) adds (index, index+1, index+2), (index, index+2, index+3) and (index,
                // index+3, index+4).
                const int added = 3 * (count - 2);
                if (!spUnsignedShortArray_setSize(clippedTriangles, s + (added > 0 ? added : 0)))
                {
                    drop();
                    return;
                }
                unsigned short* ct = clippedTriangles->items;
                for (int ii = 1; ii < count - 1; ++ii, s += 3)
                {
                    ct[s] = static_cast<unsigned short>(index);
                    ct[s + 1] = static_cast<unsigned short>(index + ii);
                    ct[s + 2] = static_cast<unsigned short>(index + ii + 1);
                }
                index += count;
            }
            else
            {
                // clip returned 0, so the triangle lies wholly inside this piece and is copied
                // unchanged as three new vertices.
                if (index + 3 > kMaxClippedVertices || !spFloatArray_setSize(clippedVertices, s + 6) ||
                    !spFloatArray_setSize(clippedUVs, s + 6))
                {
                    drop();
                    return;
                }
                float* cv = clippedVertices->items;
                float* cu = clippedUVs->items;
                cv[s] = x1;
                cv[s + 1] = y1;
                cv[s + 2] = x2;
                cv[s + 3] = y2;
                cv[s + 4] = x3;
                cv[s + 5] = y3;
                cu[s] = u1;
                cu[s + 1] = v1;
                cu[s + 2] = u2;
                cu[s + 3] = v2;
                cu[s + 4] = u3;
                cu[s + 5] = v3;
                s = clippedTriangles->size;
                if (!spUnsignedShortArray_setSize(clippedTriangles, s + 3))
                {
                    drop();
                    return;
                }
                unsigned short* ct = clippedTriangles->items;
                ct[s] = static_cast<unsigned short>(index);
                ct[s + 1] = static_cast<unsigned short>(index + 1);
                ct[s + 2] = static_cast<unsigned short>(index + 2);
                index += 3;
                // Stops trying the remaining pieces, so an uncut triangle is emitted only once.
                break;
            }
        }
    }
}
