#pragma once

// What the three constraint kinds share: finding their bones, angle wrapping.
#include <cmath>

#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/SkeletonInternal.h"

// The instances of the constrained bones, found by name; null when one is missing.
inline spBone** _spConstraint_findBones(const spSkeleton* skeleton, spBoneData* const* bones, int count)
{
    spBone** found = SP_CALLOC(spBone*, count > 0 ? count : 1);
    if (!found)
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        found[i] = bones && bones[i] ? spSkeleton_findBone(skeleton, bones[i]->name) : nullptr;
        if (!found[i])
        {
            SP_FREE(found);
            return nullptr;
        }
    }
    return found;
}

inline float _spWrapPi(float r)
{
    if (r > SP_PI)
        return r - SP_PI2;
    if (r < -SP_PI)
        return r + SP_PI2;
    return r;
}

inline float _spWrap180(float r)
{
    if (r > 180)
        return r - 360;
    if (r < -180)
        return r + 360;
    return r;
}

// Brings degrees into [-180, 180), in double precision with the truncation to 32 bits. Angles too
// large for that (or not numbers) come back unchanged.
inline float _spWrapDegreesLocal(float r)
{
    const double t = 16384.499999999996 - r / 360.0;
    if (!(t > -2147483648.0 && t < 2147483647.0))
        return r;
    return static_cast<float>(r - (16384 - static_cast<long long>(static_cast<int>(t))) * 360.0);
}

// Makes the applied transform match the world matrix when a constraint changed the matrix.
inline void _spBone_validateApplied(spBone* bone)
{
    if (!bone->appliedValid)
        spBone_updateAppliedTransform(bone);
}

// Rotates the first two columns of the world matrix by r radians.
inline void _spBone_rotateWorld(spBone* bone, float r)
{
    const float cosine = std::cos(r), sine = std::sin(r);
    const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
    bone->a = cosine * a - sine * c;
    bone->b = cosine * b - sine * d;
    bone->c = sine * a + cosine * c;
    bone->d = sine * b + cosine * d;
}
