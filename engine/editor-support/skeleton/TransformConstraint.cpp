/*
 * Moves a list of bones toward a target bone by four weights: rotate, translate, scale and shear.
 * apply picks one of four variants from the data's local and relative flags. The world variants
 * edit each bone's world matrix (a, b, c, d) and position directly, then clear appliedValid. The
 * local variants blend the applied local values and rebuild the world transform from them. create
 * resolves the bones and the target in the skeleton and fails if either is missing.
 */
#include "editor-support/skeleton/TransformConstraint.h"

#include <cmath>

#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/ConstraintSupport.h"

namespace {

void applyAbsoluteWorld(spTransformConstraint* self)
{
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    const spTransformConstraintData* data = self->data;
    const spBone* target = self->target;
    const float ta = target->a, tb = target->b, tc = target->c, td = target->d;
    // A target with a negative determinant is mirrored, which flips the sense of the angle
    // offsets; they are also converted from degrees to radians here. For example, a target with a
    // = -1 and d = 1 turns a 30° offset into -30° in radians.
    const float degRadReflect = ta * td - tb * tc > 0 ? SP_DEG_RAD : -SP_DEG_RAD;
    const float offsetRotation = data->offsetRotation * degRadReflect;
    const float offsetShearY = data->offsetShearY * degRadReflect;
    for (int i = 0; i < self->bonesCount; ++i)
    {
        spBone* bone = self->bones[i];
        bool modified = false;
        if (rotateMix != 0)
        {
            // This is the angle from the bone's x axis to the target's, plus the offset, wrapped
            // by _spWrapPi and scaled by the mix. A target at 90°, a bone at 0° and a mix of 0.5
            // turn the bone by 45°.
            float r = std::atan2(tc, ta) - std::atan2(bone->c, bone->a) + offsetRotation;
            r = _spWrapPi(r) * rotateMix;
            _spBone_rotateWorld(bone, r);
            modified = true;
        }
        if (translateMix != 0)
        {
            float tx, ty;
            // The offset is a point in the target's local space, taken to world space; the bone
            // moves the mix fraction of the way to it. With worldX 0, tx 10 and mix 0.3, worldX
            // becomes 3.
            spBone_localToWorld(target, data->offsetX, data->offsetY, &tx, &ty);
            bone->worldX += (tx - bone->worldX) * translateMix;
            bone->worldY += (ty - bone->worldY) * translateMix;
            modified = true;
        }
        if (scaleMix > 0)
        {
            // s is the length of the bone's x axis and becomes the factor that brings it to s +
            // (ts - s + offset) * mix. With s 2, ts 4, offset 0 and mix 0.5 the factor is 1.5, so
            // the axis becomes 3. The ratio is formed only above 0.00001, which keeps the division
            // away from zero.
            float s = std::sqrt(bone->a * bone->a + bone->c * bone->c);
            float ts = std::sqrt(ta * ta + tc * tc);
            if (s > 0.00001f)
                s = (s + (ts - s + data->offsetScaleX) * scaleMix) / s;
            bone->a *= s;
            bone->c *= s;
            s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            ts = std::sqrt(tb * tb + td * td);
            if (s > 0.00001f)
                s = (s + (ts - s + data->offsetScaleY) * scaleMix) / s;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (shearMix > 0)
        {
            const float b = bone->b, d = bone->d;
            const float by = std::atan2(d, b);
            // The target's angle between its axes is compared with the bone's; the bone's y axis
            // turns by the mix fraction of the difference, and its length s is kept.
            float r = std::atan2(td, tb) - std::atan2(tc, ta) - (by - std::atan2(bone->c, bone->a));
            r = _spWrapPi(r);
            r = by + (r + offsetShearY) * shearMix;
            const float s = std::sqrt(b * b + d * d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        // Only a bone whose world values changed is marked, so its applied local values are
        // recomputed before they are next read.
        if (modified)
            bone->appliedValid = 0;
    }
}

// Adds the target's world rotation, position, scale and shear on top of each bone, scaled by the
// mixes, instead of blending toward them.
void applyRelativeWorld(spTransformConstraint* self)
{
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    const spTransformConstraintData* data = self->data;
    const spBone* target = self->target;
    const float ta = target->a, tb = target->b, tc = target->c, td = target->d;
    const float degRadReflect = ta * td - tb * tc > 0 ? SP_DEG_RAD : -SP_DEG_RAD;
    const float offsetRotation = data->offsetRotation * degRadReflect;
    const float offsetShearY = data->offsetShearY * degRadReflect;
    for (int i = 0; i < self->bonesCount; ++i)
    {
        spBone* bone = self->bones[i];
        bool modified = false;
        if (rotateMix != 0)
        {
            const float r = _spWrapPi(std::atan2(tc, ta) + offsetRotation) * rotateMix;
            _spBone_rotateWorld(bone, r);
            modified = true;
        }
        if (translateMix != 0)
        {
            float tx, ty;
            spBone_localToWorld(target, data->offsetX, data->offsetY, &tx, &ty);
            // The whole world position of the target's offset point is added, not the distance to
            // it.
            bone->worldX += tx * translateMix;
            bone->worldY += ty * translateMix;
            modified = true;
        }
        if (scaleMix > 0)
        {
            // A target of scale 1 with offset 0 gives a factor of 1; a target of scale 2 with mix
            // 0.5 gives 1.5.
            float s = (std::sqrt(ta * ta + tc * tc) - 1 + data->offsetScaleX) * scaleMix + 1;
            bone->a *= s;
            bone->c *= s;
            s = (std::sqrt(tb * tb + td * td) - 1 + data->offsetScaleY) * scaleMix + 1;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (shearMix > 0)
        {
            float r = _spWrapPi(std::atan2(td, tb) - std::atan2(tc, ta));
            const float b = bone->b, d = bone->d;
            // The target's angle between its axes minus 90° is its shear; the bone's y axis turns
            // by the mix of it. A target with perpendicular axes and no offset leaves the bone
            // unchanged.
            r = std::atan2(d, b) + (r - SP_PI / 2 + offsetShearY) * shearMix;
            const float s = std::sqrt(b * b + d * d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        if (modified)
            bone->appliedValid = 0;
    }
}

void applyAbsoluteLocal(spTransformConstraint* self)
{
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    const spTransformConstraintData* data = self->data;
    spBone* target = self->target;
    // Both the target and each bone are validated before their applied values (arotation, ax,
    // ascaleX and the rest) are read.
    _spBone_validateApplied(target);
    for (int i = 0; i < self->bonesCount; ++i)
    {
        spBone* bone = self->bones[i];
        _spBone_validateApplied(bone);
        float rotation = bone->arotation;
        if (rotateMix != 0)
            rotation += _spWrapDegreesLocal(target->arotation - rotation + data->offsetRotation) * rotateMix;
        float x = bone->ax, y = bone->ay;
        if (translateMix != 0)
        {
            x += (target->ax - x + data->offsetX) * translateMix;
            y += (target->ay - y + data->offsetY) * translateMix;
        }
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY;
        if (scaleMix > 0)
        {
            if (scaleX > 0.00001)
                scaleX = (scaleX + (target->ascaleX - scaleX + data->offsetScaleX) * scaleMix) / scaleX;
            if (scaleY > 0.00001)
                scaleY = (scaleY + (target->ascaleY - scaleY + data->offsetScaleY) * scaleMix) / scaleY;
        }
        float shearY = bone->ashearY;
        if (shearMix > 0)
            shearY += _spWrapDegreesLocal(target->ashearY - shearY + data->offsetShearY) * shearMix;
        // The world transform is rebuilt from the blended local values; shearX is passed through
        // unchanged.
        spBone_updateWorldTransformWith(bone, x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

void applyRelativeLocal(spTransformConstraint* self)
{
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    const spTransformConstraintData* data = self->data;
    spBone* target = self->target;
    _spBone_validateApplied(target);
    for (int i = 0; i < self->bonesCount; ++i)
    {
        spBone* bone = self->bones[i];
        _spBone_validateApplied(bone);
        float rotation = bone->arotation;
        if (rotateMix != 0)
            rotation += (target->arotation + data->offsetRotation) * rotateMix;
        float x = bone->ax, y = bone->ay;
        if (translateMix != 0)
        {
            x += (target->ax + data->offsetX) * translateMix;
            y += (target->ay + data->offsetY) * translateMix;
        }
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY;
        if (scaleMix > 0)
        {
            // The bone's local scale is multiplied by the target's scale, weighted by the mix.
            // With scaleX 2, a target of 3 and a mix of 0.5, the factor is 2 and scaleX becomes 4.
            // A scale at or below 0.00001 is left as it is.
            if (scaleX > 0.00001f)
                scaleX *= ((target->ascaleX - 1 + data->offsetScaleX) * scaleMix) + 1;
            if (scaleY > 0.00001f)
                scaleY *= ((target->ascaleY - 1 + data->offsetScaleY) * scaleMix) + 1;
        }
        float shearY = bone->ashearY;
        if (shearMix > 0)
            shearY += (target->ashearY + data->offsetShearY) * shearMix;
        spBone_updateWorldTransformWith(bone, x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

} // namespace

spTransformConstraint* spTransformConstraint_create(spTransformConstraintData* data, const spSkeleton* skeleton)
{
    spTransformConstraint* self = SP_NEW(spTransformConstraint);
    if (!self)
        return nullptr;
    self->data = data;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->scaleMix = data->scaleMix;
    self->shearMix = data->shearMix;
    // The mixes are copied so that each instance can change them apart from the shared data. The
    // target is found by the name in its data; a null target in the data, a name not found or a
    // failed bone look-up all dispose the partial constraint and return null.
    self->bones = _spConstraint_findBones(skeleton, data->bones, data->bonesCount);
    self->target = data->target ? spSkeleton_findBone(skeleton, data->target->name) : nullptr;
    if (!self->bones || !self->target)
    {
        spTransformConstraint_dispose(self);
        return nullptr;
    }
    // bonesCount is set only on success; dispose reads only the bones pointer.
    self->bonesCount = data->bonesCount;
    return self;
}

void spTransformConstraint_dispose(spTransformConstraint* self)
{
    if (!self)
        return;
    SP_FREE(self->bones);
    SP_FREE(self);
}

void spTransformConstraint_apply(spTransformConstraint* self)
{
    const spTransformConstraintData* data = self->data;
    // Requires a constraint from a successful create, since every variant reads the target.
    if (data->local)
    {
        if (data->relative)
            applyRelativeLocal(self);
        else
            applyAbsoluteLocal(self);
    }
    else
    {
        if (data->relative)
            applyRelativeWorld(self);
        else
            applyAbsoluteWorld(self);
    }
}
