#pragma once

#include <cstddef>

#include "core/Color.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace tessera {

struct Tex2F
{
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// Interleaved vertex of sprites, labels, particles and triangle commands.
struct V3F_C4B_T2F
{
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Corners in the order top-left, bottom-left, top-right, bottom-right; drawn as
// the triangles 0, 1, 2 and 3, 2, 1.
struct V3F_C4B_T2F_Quad
{
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// A quad in the shape most sprites have, in a third of the bytes: corners on
// an axis-aligned rectangle at z = 0, one colour, and texture coordinates
// given by two opposite corners (the texture rectangle upright, or stored
// turned). expand() gives the quad back, to the bit.
struct RectQuad
{
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    Tex2F topLeft;
    Tex2F bottomRight;
    Color4B color;
    bool turned = false;

    void expand(V3F_C4B_T2F_Quad* quad) const
    {
        quad->tl = {Vec3(left, top, 0.0f), color, topLeft};
        quad->bl = {Vec3(left, bottom, 0.0f), color,
                    turned ? Tex2F(bottomRight.u, topLeft.v) : Tex2F(topLeft.u, bottomRight.v)};
        quad->tr = {Vec3(right, top, 0.0f), color,
                    turned ? Tex2F(topLeft.u, bottomRight.v) : Tex2F(bottomRight.u, topLeft.v)};
        quad->br = {Vec3(right, bottom, 0.0f), color, bottomRight};
    }
};

// Vertex of the draw node's buffers.
struct V2F_C4B_T2F
{
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V2F_C4B_T2F_Triangle
{
    V2F_C4B_T2F a;
    V2F_C4B_T2F b;
    V2F_C4B_T2F c;
};

// GL reads these as interleaved attributes at fixed offsets.
static_assert(sizeof(V3F_C4B_T2F) == 24 && offsetof(V3F_C4B_T2F, colors) == 12 &&
                  offsetof(V3F_C4B_T2F, texCoords) == 16,
              "V3F_C4B_T2F layout");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "V3F_C4B_T2F_Quad layout");
static_assert(sizeof(V2F_C4B_T2F) == 20 && offsetof(V2F_C4B_T2F, colors) == 8 && offsetof(V2F_C4B_T2F, texCoords) == 12,
              "V2F_C4B_T2F layout");
static_assert(sizeof(V2F_C4B_T2F_Triangle) == 60, "V2F_C4B_T2F_Triangle layout");

} // namespace tessera
