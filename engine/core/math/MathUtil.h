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

    // Writes only the first three components of M * (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // dst = M * v, four components.
    static void transformVec4(const float* m, const float* v, float* dst);
    static void crossVec3(const float* v1, const float* v2, float* dst);

    // Moves x toward target as a first-order lag of the given response time.
    static void smooth(float* x, float target, float elapsedTime, float responseTime);
    static void smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime);
    static float lerp(float from, float to, float alpha) { return from * (1.0f - alpha) + to * alpha; }
};

} // namespace tessera
