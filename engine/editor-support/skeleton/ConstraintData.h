/*
 * Declares the setup data of IK, transform and path constraints. Each lists the bone data it moves
 * by pointer and count, a target, an order field, and its mix and offset values. A path
 * constraint's target is a slot rather than a bone, and its enums select how position and spacing
 * are read and how bones are rotated.
 */
#pragma once

struct spBoneData;
struct spSlotData;

struct spIkConstraintData
{
    char* name;
    int order;
    int bonesCount;
    spBoneData** bones;
    spBoneData* target;
    /* The two-bone IK solve multiplies this into the bend angle, so 1 and -1 pick the two
       mirror-image solutions. */
    int bendDirection;
    float mix;
};

struct spTransformConstraintData
{
    char* name;
    int order;
    int bonesCount;
    spBoneData** bones;
    spBoneData* target;
    float rotateMix, translateMix, scaleMix, shearMix;
    float offsetRotation, offsetX, offsetY, offsetScaleX, offsetScaleY, offsetShearY;
    int relative;
    int local;
};

enum spPositionMode
{
    SP_POSITION_MODE_FIXED = 0,
    SP_POSITION_MODE_PERCENT = 1
};

enum spSpacingMode
{
    SP_SPACING_MODE_LENGTH = 0,
    SP_SPACING_MODE_FIXED = 1,
    SP_SPACING_MODE_PERCENT = 2
};

enum spRotateMode
{
    SP_ROTATE_MODE_TANGENT = 0,
    SP_ROTATE_MODE_CHAIN = 1,
    SP_ROTATE_MODE_CHAIN_SCALE = 2
};

struct spPathConstraintData
{
    char* name;
    int order;
    int bonesCount;
    spBoneData** bones;
    spSlotData* target;
    spPositionMode positionMode;
    spSpacingMode spacingMode;
    spRotateMode rotateMode;
    float offsetRotation;
    float position, spacing, rotateMix, translateMix;
};

spIkConstraintData* spIkConstraintData_create(const char* name);
void spIkConstraintData_dispose(spIkConstraintData* self);
spTransformConstraintData* spTransformConstraintData_create(const char* name);
void spTransformConstraintData_dispose(spTransformConstraintData* self);
spPathConstraintData* spPathConstraintData_create(const char* name);
void spPathConstraintData_dispose(spPathConstraintData* self);
