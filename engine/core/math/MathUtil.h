#pragma once

namespace tessera {

// Matrix and vector kernels on raw column-major float arrays. Each one reads all
// of its inputs before writing, so dst may alias a source.
class MathUtil
{
public:
    static void addMatrix(const float* m, float scalar, float* dst);
    static void addMatrix(const float* m1, const float* m2, float* dst);
    static void subtractMatrix(const float* m1, const float* m2, float* dst);
    static void negateMatrix(const float* m, float* dst);

    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 * m2: column j of dst is m1 applied to column j of m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);

    // Writes only the first three components of M * (x, y, z, w). Inline: the
    // renderer runs every batched vertex through it.
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst)
    {
        const float d0 = x * m[0] + y * m[4] + z * m[8] + w * m[12];
        const float d1 = x * m[1] + y * m[5] + z * m[9] + w * m[13];
        const float d2 = x * m[2] + y * m[6] + z * m[10] + w * m[14];
        dst[0] = d0;
        dst[1] = d1;
        dst[2] = d2;
    }
    // dst = M * v, four components.
    static void transformVec4(const float* m, const float* v, float* dst);
    static void crossVec3(const float* v1, const float* v2, float* dst);

    // Moves x toward target as a first-order lag of the given response time.
    static void smooth(float* x, float target, float elapsedTime, float responseTime);
    static void smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime);
    static float lerp(float from, float to, float alpha) { return from * (1.0f - alpha) + to * alpha; }
};

} // namespace tessera
