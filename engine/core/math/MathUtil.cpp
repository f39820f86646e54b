/*
 * Implements the MathUtil kernels on 4x4 matrices stored as 16 floats, column j at offsets 4j to
 * 4j+3, on 3- and 4-component vectors, and a first-order smoothing step. Multiply, transpose and
 * the vector transforms build their result in locals and copy it at the end, while the
 * element-wise loops touch only index i on each step.
 */
#include "core/math/MathUtil.h"

#include <cstring>

// Plain loops over whole columns: GCC turns them into packed SSE multiply-adds,
// and on arm64 into NEON, without intrinsics of our own.

namespace tessera {

void MathUtil::addMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] + scalar;
}

void MathUtil::addMatrix(const float* m1, const float* m2, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m1[i] + m2[i];
}

void MathUtil::subtractMatrix(const float* m1, const float* m2, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m1[i] - m2[i];
}

void MathUtil::negateMatrix(const float* m, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = -m[i];
}

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] * scalar;
}

// Element (row i, column j) is the sum over k of m1[4k+i] * m2[4j+k]; the local product is needed
// because with dst == m1 the first column written would corrupt rows still read for later columns.
void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    float product[16];
    for (int j = 0; j < 4; ++j)
    {
        const float* col = m2 + 4 * j;
        for (int i = 0; i < 4; ++i)
            product[4 * j + i] = m1[i] * col[0] + m1[4 + i] * col[1] + m1[8 + i] * col[2] + m1[12 + i] * col[3];
    }
    std::memcpy(dst, product, sizeof(product));
}

// The temporary keeps an in-place transpose from overwriting m[4c+r] before its mirror is read.
void MathUtil::transposeMatrix(const float* m, float* dst)
{
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * r + c] = m[4 * c + r];
    std::memcpy(dst, t, sizeof(t));
}

// Row i of M dotted with v; with a translation in m[12] = 5 and v = (1, 0, 0, 1), out[0] = 1 + 5 =
// 6.
void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    float out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = x * m[i] + y * m[4 + i] + z * m[8 + i] + w * m[12 + i];
    std::memcpy(dst, out, sizeof(out));
}

void MathUtil::crossVec3(const float* v1, const float* v2, float* dst)
{
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

// The step covers elapsed / (elapsed + response) of the gap: elapsed 0.1, response 0.3, x 0 and
// target 10 give x = 2.5; zero or negative elapsed leaves x unchanged, and response 0 jumps to
// target.
void MathUtil::smooth(float* x, float target, float elapsedTime, float responseTime)
{
    if (elapsedTime > 0)
        *x += (target - *x) * elapsedTime / (elapsedTime + responseTime);
}

// riseTime applies when target is above x, fallTime otherwise; an equal target gives delta 0 and
// no change.
void MathUtil::smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime)
{
    if (elapsedTime > 0)
    {
        const float delta = target - *x;
        *x += delta * elapsedTime / (elapsedTime + (delta > 0 ? riseTime : fallTime));
    }
}

} // namespace tessera
