/*
 * Poses a bone. It holds a local pose, a world matrix a, b, c, d whose columns are the world x
 * axis (a, c) and y axis (b, d), and a world position. updateWorldTransformWith combines the local
 * pose with the parent's matrix, so a parent must be updated before its children.
 * updateAppliedTransform works the other way, recovering a local pose from the world matrix.
 */
#include "editor-support/skeleton/Bone.h"

#include <cmath>

#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/SkeletonInternal.h"

spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent)
{
    spBone* self = SP_NEW(spBone);
    if (!self)
        return nullptr;
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    // The matrix is the identity until the first world update.
    self->a = 1;
    self->d = 1;
    spBone_setToSetupPose(self);
    return self;
}

void spBone_dispose(spBone* self)
{
    if (!self)
        return;
    // Only the children array is freed; the child bones themselves are not.
    SP_FREE(self->children);
    SP_FREE(self);
}

void spBone_setToSetupPose(spBone* self)
{
    const spBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->shearX = data->shearX;
    self->shearY = data->shearY;
}

void spBone_updateWorldTransform(spBone* self)
{
    spBone_updateWorldTransformWith(self, self->x, self->y, self->rotation, self->scaleX, self->scaleY, self->shearX,
                                    self->shearY);
}

void spBone_updateWorldTransformWith(spBone* self, float x, float y, float rotation, float scaleX, float scaleY,
                                     float shearX, float shearY)
{
    self->ax = x;
    self->ay = y;
    self->arotation = rotation;
    self->ascaleX = scaleX;
    self->ascaleY = scaleY;
    self->ashearX = shearX;
    self->ashearY = shearY;
    self->appliedValid = 1;

    const spSkeleton* skeleton = self->skeleton;
    const spBone* parent = self->parent;
    if (!parent)
    {
        // At the root, the y axis is the x axis turned 90 degrees plus shearY. Rotation 90 with
        // unit scale and no shear gives a = 0, b = -1, c = 1, d = 0, which sends local x to world
        // up.
        const float rotationY = rotation + 90 + shearY;
        float la = std::cos((rotation + shearX) * SP_DEG_RAD) * scaleX;
        float lb = std::cos(rotationY * SP_DEG_RAD) * scaleY;
        float lc = std::sin((rotation + shearX) * SP_DEG_RAD) * scaleX;
        float ld = std::sin(rotationY * SP_DEG_RAD) * scaleY;
        // A flip negates the position and one row of the matrix: flipX with x = 5 and skeleton x =
        // 100 gives worldX = 95.
        if (skeleton->flipX)
        {
            x = -x;
            la = -la;
            lb = -lb;
        }
        if (skeleton->flipY)
        {
            y = -y;
            lc = -lc;
            ld = -ld;
        }
        self->a = la;
        self->b = lb;
        self->c = lc;
        self->d = ld;
        self->worldX = x + skeleton->x;
        self->worldY = y + skeleton->y;
        return;
    }

    float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    // The position always goes through the parent's full matrix, whatever the transform mode.
    self->worldX = pa * x + pb * y + parent->worldX;
    self->worldY = pc * x + pd * y + parent->worldY;

    switch (self->data->transformMode)
    {
    case SP_TRANSFORMMODE_NORMAL:
    default:
    {
        const float rotationY = rotation + 90 + shearY;
        const float la = std::cos((rotation + shearX) * SP_DEG_RAD) * scaleX;
        const float lb = std::cos(rotationY * SP_DEG_RAD) * scaleY;
        const float lc = std::sin((rotation + shearX) * SP_DEG_RAD) * scaleX;
        const float ld = std::sin(rotationY * SP_DEG_RAD) * scaleY;
        // Parent matrix times local matrix. No flip step follows, because the parent's matrix
        // already carries the flip.
        self->a = pa * la + pb * lc;
        self->b = pa * lb + pb * ld;
        self->c = pc * la + pd * lc;
        self->d = pc * lb + pd * ld;
        return;
    }
    case SP_TRANSFORMMODE_ONLYTRANSLATION:
    {
        const float rotationY = rotation + 90 + shearY;
        // Uses the local matrix alone, ignoring the parent's rotation and scale; the flip is
        // applied after the switch.
        self->a = std::cos((rotation + shearX) * SP_DEG_RAD) * scaleX;
        self->b = std::cos(rotationY * SP_DEG_RAD) * scaleY;
        self->c = std::sin((rotation + shearX) * SP_DEG_RAD) * scaleX;
        self->d = std::sin(rotationY * SP_DEG_RAD) * scaleY;
        break;
    }
    case SP_TRANSFORMMODE_NOROTATIONORREFLECTION:
    {
        // Rebuilds the parent's y axis to be perpendicular to its x axis, with a positive
        // determinant of the same size, which drops reflection. It then subtracts the parent's
        // x-axis angle prx from the bone's rotation.
        float s = pa * pa + pc * pc;
        float prx;
        if (s > 0.0001f)
        {
            s = std::fabs(pa * pd - pb * pc) / s;
            pb = pc * s;
            pd = pa * s;
            prx = std::atan2(pc, pa) * SP_RAD_DEG;
        }
        else
        {
            // When the parent's x axis has near-zero length, only its y axis is kept, and prx is
            // taken from that axis.
            pa = 0;
            pc = 0;
            prx = 90 - std::atan2(pd, pb) * SP_RAD_DEG;
        }
        const float rx = rotation + shearX - prx;
        const float ry = rotation + shearY - prx + 90;
        const float la = std::cos(rx * SP_DEG_RAD) * scaleX;
        const float lb = std::cos(ry * SP_DEG_RAD) * scaleY;
        const float lc = std::sin(rx * SP_DEG_RAD) * scaleX;
        const float ld = std::sin(ry * SP_DEG_RAD) * scaleY;
        self->a = pa * la - pb * lc;
        self->b = pa * lb - pb * ld;
        self->c = pc * la + pd * lc;
        self->d = pc * lb + pd * ld;
        break;
    }
    case SP_TRANSFORMMODE_NOSCALE:
    case SP_TRANSFORMMODE_NOSCALEORREFLECTION:
    {
        const float cosine = std::cos(rotation * SP_DEG_RAD), sine = std::sin(rotation * SP_DEG_RAD);
        // Sends the bone's rotation direction through the parent's matrix and then normalises it,
        // so the parent sets the direction but not the length.
        float za = pa * cosine + pb * sine;
        float zc = pc * cosine + pd * sine;
        float s = std::sqrt(za * za + zc * zc);
        if (s > 0.00001f)
            s = 1 / s;
        za *= s;
        zc *= s;
        s = std::sqrt(za * za + zc * zc);
        // A quarter turn in radians past z gives the perpendicular y axis, at the same length s.
        const float r = static_cast<float>(1.5707963705062866 + std::atan2(static_cast<double>(zc), za));
        float zb = std::cos(r) * s;
        float zd = std::sin(r) * s;
        const float la = std::cos(shearX * SP_DEG_RAD) * scaleX;
        const float lb = std::cos((90 + shearY) * SP_DEG_RAD) * scaleY;
        const float lc = std::sin(shearX * SP_DEG_RAD) * scaleX;
        const float ld = std::sin((90 + shearY) * SP_DEG_RAD) * scaleY;
        // NOSCALE mirrors the y axis when the parent's determinant is negative.
        // NOSCALEORREFLECTION mirrors it when exactly one of flipX and flipY is set.
        const bool reflect = self->data->transformMode == SP_TRANSFORMMODE_NOSCALE
                                 ? pa * pd - pb * pc < 0
                                 : (skeleton->flipX != 0) != (skeleton->flipY != 0);
        if (reflect)
        {
            zb = -zb;
            zd = -zd;
        }
        self->a = za * la + zb * lc;
        self->b = za * lb + zb * ld;
        self->c = zc * la + zd * lc;
        self->d = zc * lb + zd * ld;
        return;
    }
    }

    // Reached only from ONLYTRANSLATION and NOROTATIONORREFLECTION; the other modes have already
    // returned.
    if (skeleton->flipX)
    {
        self->a = -self->a;
        self->b = -self->b;
    }
    if (skeleton->flipY)
    {
        self->c = -self->c;
        self->d = -self->d;
    }
}

void spBone_updateAppliedTransform(spBone* self)
{
    // Recovers a local pose, with shearX always 0, that reproduces the current world matrix and
    // position.
    self->appliedValid = 1;
    const spBone* parent = self->parent;
    if (!parent)
    {
        // At the root, position and matrix are read off as they are, so the skeleton's x, y and
        // flips stay folded into the result.
        self->ax = self->worldX;
        self->ay = self->worldY;
        self->arotation = std::atan2(self->c, self->a) * SP_RAD_DEG;
        self->ascaleX = std::sqrt(self->a * self->a + self->c * self->c);
        self->ascaleY = std::sqrt(self->b * self->b + self->d * self->d);
        self->ashearX = 0;
        self->ashearY =
            std::atan2(self->a * self->b + self->c * self->d, self->a * self->d - self->b * self->c) * SP_RAD_DEG;
        return;
    }
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    // pid is one over the parent's determinant. ra to rd are the bone's matrix expressed in the
    // parent's frame, and ax, ay are the world offset mapped back the same way.
    const float pid = 1 / (pa * pd - pb * pc);
    const float dx = self->worldX - parent->worldX, dy = self->worldY - parent->worldY;
    const float ia = pid * pd, id = pid * pa, ib = pid * pb, ic = pid * pc;
    const float ra = ia * self->a - ib * self->c;
    const float rb = ia * self->b - ib * self->d;
    const float rc = id * self->c - ic * self->a;
    const float rd = id * self->d - ic * self->b;
    self->ax = dx * pd * pid - dy * pb * pid;
    self->ay = dy * pa * pid - dx * pc * pid;
    self->ashearX = 0;
    self->ascaleX = std::sqrt(ra * ra + rc * rc);
    // ascaleY is the determinant divided by ascaleX, so a reflected bone gets a negative y scale.
    if (self->ascaleX > 0.0001f)
    {
        const float det = ra * rd - rb * rc;
        self->ascaleY = det / self->ascaleX;
        self->ashearY = std::atan2(ra * rb + rc * rd, det) * SP_RAD_DEG;
        self->arotation = std::atan2(rc, ra) * SP_RAD_DEG;
    }
    else
    {
        // When the x axis has near-zero length, the rotation is taken from the y axis instead.
        self->ascaleX = 0;
        self->ascaleY = std::sqrt(rb * rb + rd * rd);
        self->ashearY = 0;
        self->arotation = 90 - std::atan2(rd, rb) * SP_RAD_DEG;
    }
}

float spBone_getWorldRotationX(const spBone* self) { return std::atan2(self->c, self->a) * SP_RAD_DEG; }

float spBone_getWorldRotationY(const spBone* self) { return std::atan2(self->d, self->b) * SP_RAD_DEG; }

// These are the lengths of the world axes, so they are never negative, even under reflection.
float spBone_getWorldScaleX(const spBone* self) { return std::sqrt(self->a * self->a + self->c * self->c); }

float spBone_getWorldScaleY(const spBone* self) { return std::sqrt(self->b * self->b + self->d * self->d); }

// Applies the world matrix to the local point, then adds the world position.
void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY)
{
    *worldX = localX * self->a + localY * self->b + self->worldX;
    *worldY = localX * self->c + localY * self->d + self->worldY;
}
