/*
 * Creates and frees bone setup data. A created bone owns a copy of its name, starts with unit
 * scale and the normal transform mode, and only references its parent.
 */
#include "editor-support/skeleton/BoneData.h"

#include "editor-support/skeleton/SkeletonInternal.h"

spBoneData* spBoneData_create(int index, const char* name, spBoneData* parent)
{
    spBoneData* self = SP_NEW(spBoneData);
    if (!self)
        return nullptr;
    self->index = index;
    self->name = _spCopyString(name);
    // A null name is accepted; only a failed copy of a non-null name undoes the allocation and
    // returns null.
    if (name && !self->name)
    {
        SP_FREE(self);
        return nullptr;
    }
    self->parent = parent;
    self->scaleX = 1;
    self->scaleY = 1;
    self->transformMode = SP_TRANSFORMMODE_NORMAL;
    return self;
}

void spBoneData_dispose(spBoneData* self)
{
    if (!self)
        return;
    SP_FREE(self->name);
    SP_FREE(self);
}
