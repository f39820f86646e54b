/*
 * Declares the setup-time description of a bone: its place in the hierarchy by index and parent,
 * its length, its local setup pose, and which parts of its parent's transform it inherits.
 */
#pragma once

// What a bone inherits from its parent.
enum spTransformMode
{
    SP_TRANSFORMMODE_NORMAL = 0,
    SP_TRANSFORMMODE_ONLYTRANSLATION = 1,
    SP_TRANSFORMMODE_NOROTATIONORREFLECTION = 2,
    SP_TRANSFORMMODE_NOSCALE = 3,
    SP_TRANSFORMMODE_NOSCALEORREFLECTION = 4
};

struct spBoneData
{
    int index;
    char* name;
    spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    spTransformMode transformMode;
};

spBoneData* spBoneData_create(int index, const char* name, spBoneData* parent);
void spBoneData_dispose(spBoneData* self);
