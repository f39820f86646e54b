/*
 * Owns a skeleton's setup data under a reference count and finds its records by name with linear
 * scans. Create starts the count at 1, addref raises it, and dispose lowers it, freeing everything
 * only when the count is at most 1. On that last dispose every record list goes first, then the
 * atlas and attachment loader that were kept with the data. disposeAll, indexByName and findByName
 * are templates shared by every record kind; each find function passes its own array and count.
 */
#include "editor-support/skeleton/SkeletonData.h"

#include <cstring>

#include "editor-support/skeleton/Animation.h"
#include "editor-support/skeleton/Atlas.h"
#include "editor-support/skeleton/AttachmentLoader.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/EventData.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/Skin.h"
#include "editor-support/skeleton/SlotData.h"

namespace {

// Disposes the first count records and then frees the array. A null array is skipped, so a section
// that was never read, with a null array and a count of 0, is harmless here.
template <typename Record> void disposeAll(Record** records, int count, void (*dispose)(Record*))
{
    if (!records)
        return;
    for (int i = 0; i < count; ++i)
        dispose(records[i]);
    SP_FREE(records);
}

// A linear scan that returns the first index whose name equals name under strcmp, so a duplicate
// name resolves to the earliest record. A null array or null name gives -1; null entries and
// unnamed entries are passed over.
template <typename Record> int indexByName(Record* const* records, int count, const char* name)
{
    if (!records || !name)
        return -1;
    for (int i = 0; i < count; ++i)
        if (records[i] && records[i]->name && std::strcmp(records[i]->name, name) == 0)
            return i;
    return -1;
}

template <typename Record> Record* findByName(Record* const* records, int count, const char* name)
{
    const int index = indexByName(records, count, name);
    // Turns -1 into null and any other index into the record stored there.
    return index < 0 ? nullptr : records[index];
}

} // namespace

spSkeletonData* spSkeletonData_create()
{
    // SP_NEW zero-fills the block, so every array starts null and every count 0 until a reader
    // fills them; the refCount of 1 stands for the creator.
    spSkeletonData* self = SP_NEW(spSkeletonData);
    if (self)
        self->refCount = 1;
    return self;
}

// Has no null check, so self must be a live data.
void spSkeletonData_addref(spSkeletonData* self) { ++self->refCount; }

void spSkeletonData_dispose(spSkeletonData* self)
{
    if (!self)
        return;
    // A count above 1 means other holders remain, so only the count drops. For example, after one
    // addref the count is 2: the first dispose leaves 1, and the second frees.
    if (self->refCount > 1)
    {
        --self->refCount;
        return;
    }
    disposeAll(self->bones, self->bonesCount, spBoneData_dispose);
    disposeAll(self->slots, self->slotsCount, spSlotData_dispose);
    disposeAll(self->skins, self->skinsCount, spSkin_dispose);
    disposeAll(self->events, self->eventsCount, spEventData_dispose);
    disposeAll(self->animations, self->animationsCount, spAnimation_dispose);
    disposeAll(self->ikConstraints, self->ikConstraintsCount, spIkConstraintData_dispose);
    disposeAll(self->transformConstraints, self->transformConstraintsCount, spTransformConstraintData_dispose);
    disposeAll(self->pathConstraints, self->pathConstraintsCount, spPathConstraintData_dispose);
    SP_FREE(self->hash);
    SP_FREE(self->version);
    // The atlas and loader are read out before self is freed, since they cannot be reached through
    // self afterwards.
    spAtlas* atlas = self->atlas;
    spAttachmentLoader* loader = self->attachmentLoader;
    SP_FREE(self);
    // Attachments are gone with the skins: the loader and the regions they pointed into can go now.
    if (atlas)
        spAtlas_dispose(atlas);
    if (loader)
        spAttachmentLoader_dispose(loader);
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName)
{
    return findByName(self->bones, self->bonesCount, boneName);
}

// The index forms serve readers that refer to bones and slots by position rather than by pointer.
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName)
{
    return indexByName(self->bones, self->bonesCount, boneName);
}

spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName)
{
    return findByName(self->slots, self->slotsCount, slotName);
}

int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName)
{
    return indexByName(self->slots, self->slotsCount, slotName);
}

spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName)
{
    return findByName(self->skins, self->skinsCount, skinName);
}

spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName)
{
    return findByName(self->events, self->eventsCount, eventName);
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName)
{
    return findByName(self->animations, self->animationsCount, animationName);
}

spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* constraintName)
{
    return findByName(self->ikConstraints, self->ikConstraintsCount, constraintName);
}

spTransformConstraintData* spSkeletonData_findTransformConstraint(const spSkeletonData* self,
                                                                  const char* constraintName)
{
    return findByName(self->transformConstraints, self->transformConstraintsCount, constraintName);
}

spPathConstraintData* spSkeletonData_findPathConstraint(const spSkeletonData* self, const char* constraintName)
{
    return findByName(self->pathConstraints, self->pathConstraintsCount, constraintName);
}
