#pragma once

struct spBone;
struct spPathAttachment;
struct spPathConstraintData;
struct spSkeleton;
struct spSlot;

struct spPathConstraint
{
    spPathConstraintData* data;
    int bonesCount;
    spBone** bones;
    spSlot* target;
    float position, spacing, rotateMix, translateMix;

    // Scratch kept between frames, reallocated only when a needed count changes.
    int spacesCount;
    float* spaces;
    int positionsCount;
    float* positions;
    int worldCount;
    float* world;
    int curvesCount;
    float* curves;
    int lengthsCount;
    float* lengths;
    float segments[10];
};

spPathConstraint* spPathConstraint_create(spPathConstraintData* data, const spSkeleton* skeleton);
void spPathConstraint_dispose(spPathConstraint* self);
void spPathConstraint_apply(spPathConstraint* self);
// x, y and rotation per space; null when the path cannot be followed (too short, or scratch
// that cannot be allocated).
float* spPathConstraint_computeWorldPositions(spPathConstraint* self, spPathAttachment* path, int spacesCount,
                                              int tangents, int percentPosition, int percentSpacing);
