/*
 * Declares a posed IK constraint: the skeleton bones and the target it was bound to, plus a bend
 * direction and mix copied from its data at creation. apply1 and apply2 take bones directly and
 * can be called without a constraint.
 */
#pragma once

struct spBone;
struct spIkConstraintData;
struct spSkeleton;

struct spIkConstraint
{
    spIkConstraintData* data;
    int bonesCount;
    spBone** bones;
    spBone* target;
    int bendDirection;
    float mix;
};

spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton);
void spIkConstraint_dispose(spIkConstraint* self);
void spIkConstraint_apply(spIkConstraint* self);
void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha);
void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection, float alpha);
