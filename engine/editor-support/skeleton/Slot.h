#pragma once

#include "editor-support/skeleton/SkeletonColor.h"

struct spAttachment;
struct spBone;
struct spSlotData;

struct spSlot
{
    spSlotData* data;
    spBone* bone;
    spColor color;
    spColor* darkColor; // owned; present exactly when the data has one
    spAttachment* attachment;
    int attachmentVerticesCapacity;
    int attachmentVerticesCount; // 0: no deformation
    float* attachmentVertices;
    float attachmentTime; // skeleton time of the last attachment change
};

// Null when a record cannot be allocated.
spSlot* spSlot_create(spSlotData* data, spBone* bone);
void spSlot_dispose(spSlot* self);
void spSlot_setToSetupPose(spSlot* self);
void spSlot_setAttachment(spSlot* self, spAttachment* attachment);
