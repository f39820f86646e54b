/*
 * Turns a polyline into a triangle strip of stroke width. Each point gets two vertices offset
 * along a perpendicular, and a second pass swaps pairs so the strip does not twist.
 * ccVertexLineIntersect supplies that pass's crossing test: it gives where line CD meets line AB
 * as a fraction of AB's length.
 */
#include "core/Vertices.h"

#include <cmath>

#include "core/math/MathBase.h"
#include "core/math/Vec2.h"

namespace tessera {

void ccVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int nuPoints)
{
    // nuPoints becomes the end index. Points from offset up to it are written, so points and
    // vertices need room for that many points and twice that many vertices. Earlier points are
    // read as neighbours, which lets a strip be extended.
    nuPoints += offset;
    if (nuPoints <= 1)
        return;

    // Half the width goes on each side of the line.
    stroke *= 0.5f;
    const unsigned int last = nuPoints - 1;

    for (unsigned int i = offset; i < nuPoints; ++i)
    {
        const Vec2 p1 = points[i];
        Vec2 perpVector;

        if (i == 0)
        {
            perpVector = (p1 - points[i + 1]).getNormalized().getPerp();
        }
        else if (i == last)
        {
            perpVector = (points[i - 1] - p1).getNormalized().getPerp();
        }
        else
        {
            const Vec2 p0 = points[i - 1];
            const Vec2 p2 = points[i + 1];
            const Vec2 p2p1 = (p2 - p1).getNormalized();
            const Vec2 p0p1 = (p0 - p1).getNormalized();

            // Sharp joints take the bisector's normal, wide ones the bisector,
            // nearly straight ones the chord's normal.
            const float angle = std::acos(p2p1.dot(p0p1));
            if (angle < MATH_DEG_TO_RAD(70))
                perpVector = ((p2p1 + p0p1) * 0.5f).getNormalized().getPerp();
            else if (angle < MATH_DEG_TO_RAD(170))
                perpVector = ((p2p1 + p0p1) * 0.5f).getNormalized();
            else
                perpVector = (p2 - p0).getNormalized().getPerp();
        }
        perpVector = perpVector * stroke;

        vertices[2 * i] = p1 + perpVector;
        vertices[2 * i + 1] = p1 - perpVector;
    }

    // Swap side pairs whose connecting edges would cross, so the strip does not twist.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i)
    {
        // Starting one pair before offset also checks the join between the previous pair and the
        // first new one.
        const unsigned int idx = 2 * i;
        const unsigned int idx1 = idx + 2;
        const Vec2 p1 = vertices[idx];
        const Vec2 p2 = vertices[idx + 1];
        const Vec2 p3 = vertices[idx1];
        const Vec2 p4 = vertices[idx1 + 1];

        float s = 0.0f;
        // Pairs i and i+1 form a quad whose diagonals p1–p4 and p2–p3 cross inside p1–p4 when the
        // sides are paired the right way round. Parallel diagonals, or a crossing outside 0..1,
        // swap pair i+1.
        bool fixVertex = !ccVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s);
        if (!fixVertex && (s < 0.0f || s > 1.0f))
            fixVertex = true;

        if (fixVertex)
        {
            vertices[idx1] = p4;
            vertices[idx1 + 1] = p3;
        }
    }
}

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T)
{
    // A zero-length segment has no direction, so no intersection is reported.
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy))
        return false;

    // Move A to the origin and turn the plane so that B lies on the positive X axis.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distAB = std::sqrt(Bx * Bx + By * By);
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;

    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    if (Cy == Dy)
        return false;

    // Example: A(0,0), B(2,0), C(1,-1), D(1,1) gives distAB 2, and the rotation leaves C and D
    // unchanged. ABpos is 1 + 0 × 1 / 2 = 1, so T is 0.5.
    const float ABpos = Dx + (Cx - Dx) * Dy / (Dy - Cy);
    *T = ABpos / distAB;
    return true;
}

} // namespace tessera
