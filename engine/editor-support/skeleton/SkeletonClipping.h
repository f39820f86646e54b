#pragma once

#include "editor-support/skeleton/SkeletonArrays.h"

struct spClippingAttachment;
struct spSlot;
struct spTriangulator;

// Clips the triangles of the slots between a clipping attachment and its end slot against the
// clipping polygon, cut into convex pieces once per clip start.
struct spSkeletonClipping
{
    spTriangulator* triangulator;
    spFloatArray* clippingPolygon;
    spFloatArray* clipOutput;
    spFloatArray* clippedVertices;
    spFloatArray* clippedUVs;
    spUnsignedShortArray* clippedTriangles;
    spFloatArray* scratch;
    spClippingAttachment* clipAttachment;
    spArrayFloatArray* clippingPolygons;
};

spSkeletonClipping* spSkeletonClipping_create();
void spSkeletonClipping_dispose(spSkeletonClipping* self);
// Number of convex pieces; 0 when a clip is already in force. A polygon of fewer than three
// vertices starts a clip of no pieces, which removes every triangle until it ends.
int spSkeletonClipping_clipStart(spSkeletonClipping* self, spSlot* slot, spClippingAttachment* clip);
void spSkeletonClipping_clipEnd(spSkeletonClipping* self, spSlot* slot);
void spSkeletonClipping_clipEnd2(spSkeletonClipping* self);
int spSkeletonClipping_isClipping(const spSkeletonClipping* self);
// Results in clippedVertices, clippedUVs and clippedTriangles. Output that would pass 65,535
// vertices is dropped whole (16-bit indices).
void spSkeletonClipping_clipTriangles(spSkeletonClipping* self, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride);
