/*
 * Creates, resets and frees a slot's runtime record. The set-up pose copies the colours from the
 * data and looks the attachment up through the skeleton, always going through setAttachment so the
 * change time and deformation count are reset.
 */
#include "editor-support/skeleton/Slot.h"

#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/SlotData.h"

spSlot* spSlot_create(spSlotData* data, spBone* bone)
{
    spSlot* self = SP_NEW(spSlot);
    if (!self)
        return nullptr;
    self->data = data;
    self->bone = bone;
    spColor_setFromFloats(&self->color, 1, 1, 1, 1);
    if (data->darkColor)
    {
        self->darkColor = spColor_create();
        if (!self->darkColor)
        {
            SP_FREE(self);
            return nullptr;
        }
        spColor_setFromFloats(self->darkColor, 0, 0, 0, 0);
    }
    // The bone must already belong to a skeleton, since the set-up pose reads its time and looks
    // up attachments in it.
    spSlot_setToSetupPose(self);
    return self;
}

void spSlot_dispose(spSlot* self)
{
    if (!self)
        return;
    SP_FREE(self->attachmentVertices);
    spColor_dispose(self->darkColor);
    SP_FREE(self);
}

void spSlot_setAttachment(spSlot* self, spAttachment* attachment)
{
    // Setting the current attachment again keeps its change time and its deformed vertices.
    if (attachment == self->attachment)
        return;
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
    self->attachmentVerticesCount = 0;
}

void spSlot_setToSetupPose(spSlot* self)
{
    spColor_setFromColor(&self->color, &self->data->color);
    if (self->darkColor)
        spColor_setFromColor(self->darkColor, self->data->darkColor);
    if (!self->data->attachmentName)
    {
        spSlot_setAttachment(self, nullptr);
        return;
    }
    // Clearing first defeats the early return in setAttachment, so the time and vertex count reset
    // even when the look-up yields the attachment already shown.
    self->attachment = nullptr;
    spSlot_setAttachment(self, spSkeleton_getAttachmentForSlotIndex(self->bone->skeleton, self->data->index,
                                                                    self->data->attachmentName));
}
