/*
 * Creates and frees a slot's set-up data; its name copy, attachment name and dark colour are owned
 * and freed with it.
 */
#include "editor-support/skeleton/SlotData.h"

#include "editor-support/skeleton/SkeletonInternal.h"

spSlotData* spSlotData_create(int index, const char* name, spBoneData* boneData)
{
    spSlotData* self = SP_NEW(spSlotData);
    if (!self)
        return nullptr;
    self->index = index;
    self->name = _spCopyString(name);
    // A null name is accepted; only a failed copy of a non-null name aborts creation.
    if (name && !self->name)
    {
        SP_FREE(self);
        return nullptr;
    }
    self->boneData = boneData;
    spColor_setFromFloats(&self->color, 1, 1, 1, 1);
    return self;
}

void spSlotData_dispose(spSlotData* self)
{
    if (!self)
        return;
    SP_FREE(self->name);
    SP_FREE(self->attachmentName);
    spColor_dispose(self->darkColor);
    SP_FREE(self);
}

int spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName)
{
    return _spReplaceString(&self->attachmentName, attachmentName);
}
