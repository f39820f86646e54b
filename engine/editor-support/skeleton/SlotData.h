#pragma once

#include "editor-support/skeleton/SkeletonColor.h"

struct spBoneData;

enum spBlendMode
{
    SP_BLEND_MODE_NORMAL = 0,
    SP_BLEND_MODE_ADDITIVE = 1,
    SP_BLEND_MODE_MULTIPLY = 2,
    SP_BLEND_MODE_SCREEN = 3
};

struct spSlotData
{
    int index;
    char* name;
    spBoneData* boneData;
    char* attachmentName;
    spColor color;
    spColor* darkColor; // owned; null when the slot has no two-colour tint
    spBlendMode blendMode;
};

spSlotData* spSlotData_create(int index, const char* name, spBoneData* boneData);
void spSlotData_dispose(spSlotData* self);
// 0 when a copy of a non-null name cannot be made (the slot then has no name).
int spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName);
