/*
 * Gives the math tests two gtest predicates that name the first mismatch instead of returning a
 * bare boolean. matNear compares all sixteen stored floats of two matrices, and sameRotation
 * compares quaternions up to sign.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"

namespace tessera_test {

// Element (row, column) of a column-major matrix.
inline float at(const tessera::Mat4& m, int row, int col) { return m.m[col * 4 + row]; }

inline ::testing::AssertionResult matNear(const tessera::Mat4& actual, const tessera::Mat4& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated <= makes a NaN in either element fail the check instead of passing it.
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance))
        {
            std::string text = "element " + std::to_string(i) + ": expected " + std::to_string(expected.m[i]) +
                               ", got " + std::to_string(actual.m[i]);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// q and -q are the same rotation.
inline ::testing::AssertionResult sameRotation(const tessera::Quaternion& a, const tessera::Quaternion& b,
                                               float tolerance)
{
    // For unit quaternions, |dot| is 1 only when they are equal or negated, so both signs pass;
    // inputs must be normalised.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    if (std::fabs(d - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                                         << "), got (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ")";
}

} // namespace tessera_test
