/*
 * Binds IK constraint data to a skeleton's bones and solves it. Creation looks up the constrained
 * bones and the target by name and fails if any of them is missing. Applying dispatches on the
 * bone count: one bone is rotated to point at the target, and two bones are bent so the child's
 * length reaches toward it. Both solvers work in the space of the bone above the chain, first
 * bring the applied transform in line with the world matrix, and blend the new rotation with the
 * current one by the mix alpha before writing it back through spBone_updateWorldTransformWith.
 */
#include "editor-support/skeleton/IkConstraint.h"

#include <cmath>

#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/ConstraintSupport.h"

spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton)
{
    spIkConstraint* self = SP_NEW(spIkConstraint);
    if (!self)
        return nullptr;
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bones = _spConstraint_findBones(skeleton, data->bones, data->bonesCount);
    self->target = data->target ? spSkeleton_findBone(skeleton, data->target->name) : nullptr;
    // If only the target is missing, dispose still frees the bones array that was found, so it
    // does not leak.
    if (!self->bones || !self->target)
    {
        spIkConstraint_dispose(self);
        return nullptr;
    }
    self->bonesCount = data->bonesCount;
    return self;
}

void spIkConstraint_dispose(spIkConstraint* self)
{
    if (!self)
        return;
    SP_FREE(self->bones);
    SP_FREE(self);
}

void spIkConstraint_apply(spIkConstraint* self)
{
    // Any other count, including 0, leaves the bones untouched.
    switch (self->bonesCount)
    {
    case 1:
        spIkConstraint_apply1(self->bones[0], self->target->worldX, self->target->worldY, self->mix);
        break;
    case 2:
        spIkConstraint_apply2(self->bones[0], self->bones[1], self->target->worldX, self->target->worldY,
                              self->bendDirection, self->mix);
        break;
    default:
        break;
    }
}

void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha)
{
    const spBone* p = bone->parent;
    if (!p)
        return; // the root has no parent space to aim in
    _spBone_validateApplied(bone);
    // id is the inverse determinant of the parent's 2×2 matrix. The next lines map the target into
    // parent space and subtract the bone's own position, giving the vector from the bone to the
    // target.
    const float id = 1 / (p->a * p->d - p->b * p->c);
    const float x = targetX - p->worldX, y = targetY - p->worldY;
    const float tx = (x * p->d - y * p->b) * id - bone->ax;
    const float ty = (y * p->a - x * p->c) * id - bone->ay;
    // The needed change in degrees is the angle to the target minus the current rotation and x
    // shear; a negative x scale mirrors the bone, so 180 is added.
    float rotationIK = std::atan2(ty, tx) * SP_RAD_DEG - bone->ashearX - bone->arotation;
    if (bone->ascaleX < 0)
        rotationIK += 180;
    // Wrapping takes the short way round: a change of 270 becomes -90, and with alpha 0.5 the bone
    // then turns by -45.
    rotationIK = _spWrap180(rotationIK);
    spBone_updateWorldTransformWith(bone, bone->ax, bone->ay, bone->arotation + rotationIK * alpha, bone->ascaleX,
                                    bone->ascaleY, bone->ashearX, bone->ashearY);
}

void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDir, float alpha)
{
    const spBone* pp = parent->parent;
    if (!pp || alpha == 0)
    {
        // Unconstrained (the root has no parent space to bend in): the child is posed from its local pose.
        spBone_updateWorldTransform(child);
        return;
    }
    _spBone_validateApplied(parent);
    _spBone_validateApplied(child);
    const float px = parent->ax, py = parent->ay;
    float psx = parent->ascaleX, psy = parent->ascaleY, csx = child->ascaleX;
    int o1, o2, s2;
    // Negative scales are folded into offsets. o1 and o2 add 180 degrees for a mirrored x, and s2
    // is -1 when exactly one of the parent's scales is negative, which flips the sign of the
    // child's rotation.
    if (psx < 0)
    {
        psx = -psx;
        o1 = 180;
        s2 = -1;
    }
    else
    {
        o1 = 0;
        s2 = 1;
    }
    if (psy < 0)
    {
        psy = -psy;
        s2 = -s2;
    }
    if (csx < 0)
    {
        csx = -csx;
        o2 = 180;
    }
    else
    {
        o2 = 0;
    }
    const float cx = child->ax;
    float cy, cwx, cwy;
    // u marks a parent scale that is uniform within 0.0001. Only then is the law of cosines used
    // directly; otherwise the solve uses an ellipse and the child's y offset is treated as 0.
    const bool u = std::fabs(psx - psy) <= 0.0001f;
    if (u)
    {
        cy = child->ay;
        cwx = parent->a * cx + parent->b * cy + parent->worldX;
        cwy = parent->c * cx + parent->d * cy + parent->worldY;
    }
    else
    {
        cy = 0;
        cwx = parent->a * cx + parent->worldX;
        cwy = parent->c * cx + parent->worldY;
    }
    // Both the target and the child's position go into the grandparent's space, relative to the
    // parent's position. So (tx, ty) runs from the parent to the target, and l1 is the distance
    // from the parent to the child.
    const float id = 1 / (pp->a * pp->d - pp->b * pp->c);
    float x = targetX - pp->worldX, y = targetY - pp->worldY;
    const float tx = (x * pp->d - y * pp->b) * id - px;
    const float ty = (y * pp->a - x * pp->c) * id - py;
    x = cwx - pp->worldX;
    y = cwy - pp->worldY;
    const float dx = (x * pp->d - y * pp->b) * id - px;
    const float dy = (y * pp->a - x * pp->c) * id - py;
    const float l1 = std::sqrt(dx * dx + dy * dy);
    // l2 is the child's length scaled by its own x scale, and by the parent's x scale as well in
    // the uniform case.
    float l2 = child->data->length * csx;
    float a1, a2;
    if (u)
    {
        l2 *= psx;
        // Law of cosines for the bend. Clamping handles targets out of reach: one too far gives 1,
        // a straight arm; one too close gives -1, a folded arm. For example, l1 = l2 = 1 with the
        // target at distance 2 gives (4 - 1 - 1) / 2 = 1, so a2 = 0.
        float cosine = (tx * tx + ty * ty - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        if (cosine < -1)
            cosine = -1;
        else if (cosine > 1)
            cosine = 1;
        a2 = std::acos(cosine) * bendDir;
        const float a = l1 + l2 * cosine;
        const float b = l2 * std::sin(a2);
        // a1 aims the parent at the target and corrects by the angle that the bent child adds at
        // the end of the arm.
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    }
    else
    {
        const float a = psx * l2, b = psy * l2;
        const float aa = a * a, bb = b * b, ll = l1 * l1, dd = tx * tx + ty * ty;
        const float ta = std::atan2(ty, tx);
        // Non-uniform scale: c2·r² + c1·r + c0 = 0 is solved with the stable form of the quadratic
        // formula (q, then q/c2 and c0/q). The root of smaller magnitude is kept, and it must not
        // exceed the target distance so that sqrt(dd - r·r) stays real.
        float c0 = bb * ll + aa * dd - aa * bb;
        const float c1 = -2 * bb * l1, c2 = bb - aa;
        const float d = c1 * c1 - 4 * c2 * c0;
        bool solved = false;
        if (d >= 0)
        {
            float q = std::sqrt(d);
            if (c1 < 0)
                q = -q;
            q = -(c1 + q) * 0.5f;
            const float r0 = q / c2, r1 = c0 / q;
            const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            if (r * r <= dd)
            {
                const float yy = std::sqrt(dd - r * r) * bendDir;
                a1 = ta - std::atan2(yy, r);
                a2 = std::atan2(yy / psy, (r - l1) / psx);
                solved = true;
            }
        }
        // There is no exact solution. The nearest and farthest reachable points are found,
        // checking the ellipse extreme at acos(c0) when it is in range, and the target distance
        // picks between them by the midpoint of their squared distances.
        if (!solved)
        {
            float minAngle = SP_PI, minX = l1 - a, minDist = minX * minX, minY = 0;
            float maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
            c0 = -a * l1 / (aa - bb);
            if (c0 >= -1 && c0 <= 1)
            {
                const float angle = std::acos(c0);
                const float xx = a * std::cos(angle) + l1;
                const float yy = b * std::sin(angle);
                const float dist = xx * xx + yy * yy;
                if (dist < minDist)
                {
                    minAngle = angle;
                    minDist = dist;
                    minX = xx;
                    minY = yy;
                }
                if (dist > maxDist)
                {
                    maxAngle = angle;
                    maxDist = dist;
                    maxX = xx;
                    maxY = yy;
                }
            }
            if (dd <= (minDist + maxDist) * 0.5f)
            {
                a1 = ta - std::atan2(minY * bendDir, minX);
                a2 = minAngle * bendDir;
            }
            else
            {
                a1 = ta - std::atan2(maxY * bendDir, maxX);
                a2 = maxAngle * bendDir;
            }
        }
    }
    // os is the angle of the child's offset from the parent's axis. It is taken out of the
    // parent's rotation and added back to the child's, so an off-axis child still ends on target.
    const float os = std::atan2(cy, cx) * s2;
    float rotation = parent->arotation;
    float r = _spWrap180((a1 - os) * SP_RAD_DEG + o1 - rotation);
    spBone_updateWorldTransformWith(parent, px, py, rotation + r * alpha, parent->ascaleX, parent->ascaleY, 0, 0);
    rotation = child->arotation;
    r = _spWrap180(((a2 + os) * SP_RAD_DEG - child->ashearX) * s2 + o2 - rotation);
    spBone_updateWorldTransformWith(child, cx, cy, rotation + r * alpha, child->ascaleX, child->ascaleY, child->ashearX,
                                    child->ashearY);
}
