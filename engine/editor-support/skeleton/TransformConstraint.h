/*
 * Runtime form of a transform constraint: its data, the skeleton bones it moves, the bone it
 * follows, and four mix weights that start from the data's values.
 */
#pragma once

struct spBone;
struct spSkeleton;
struct spTransformConstraintData;

struct spTransformConstraint
{
    spTransformConstraintData* data;
    int bonesCount;
    spBone** bones;
    spBone* target;
    float rotateMix, translateMix, scaleMix, shearMix;
};

spTransformConstraint* spTransformConstraint_create(spTransformConstraintData* data, const spSkeleton* skeleton);
void spTransformConstraint_dispose(spTransformConstraint* self);
void spTransformConstraint_apply(spTransformConstraint* self);
