#pragma once

#include "editor-support/skeleton/SkeletonArrays.h"

// Ear-clipping triangulation and convex decomposition of a polygon (x, y pairs).
struct spTriangulator
{
    spArrayFloatArray* convexPolygons;
    spArrayShortArray* convexPolygonsIndices;
    spShortArray* indicesArray;
    spIntArray* isConcaveArray;
    spShortArray* triangles;
    spArrayFloatArray* polygonPool;
    spArrayShortArray* polygonIndicesPool;
};

spTriangulator* spTriangulator_create();
void spTriangulator_dispose(spTriangulator* self);
// Vertex numbers, three per triangle; null when the scratch arrays cannot grow.
spShortArray* spTriangulator_triangulate(spTriangulator* self, spFloatArray* vertices);
// Convex pieces of the triangulated polygon; null when the scratch arrays cannot grow.
spArrayFloatArray* spTriangulator_decompose(spTriangulator* self, spFloatArray* vertices, spShortArray* triangles);
