/*
 * Builds a posable instance from shared setup data and derives the order in which it is posed.
 * spSkeleton_create allocates bones linked to their parents and children, slots with a draw order,
 * and the three constraint kinds, then calls spSkeleton_updateCache. CacheBuilder fills that order
 * by a depth-first walk, placing each parent before its child and each constraint after the bones
 * it reads. It also fills a second list of bones whose applied values are reset first.
 * spSkeleton_updateWorldTransform replays both lists, so updateCache must run again after any
 * change to bones or constraints. The setup-pose, lookup and skin functions work on the arrays
 * made at creation.
 */
#include "editor-support/skeleton/Skeleton.h"

#include <cstring>

#include "editor-support/skeleton/Attachment.h"
#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/IkConstraint.h"
#include "editor-support/skeleton/PathConstraint.h"
#include "editor-support/skeleton/SkeletonData.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/Skin.h"
#include "editor-support/skeleton/Slot.h"
#include "editor-support/skeleton/SlotData.h"
#include "editor-support/skeleton/TransformConstraint.h"

namespace {

// Builds the update order; any allocation failure is remembered and reported at the end.
struct CacheBuilder
{
    // Skeleton whose updateCache and updateCacheReset arrays, with their counts and capacities,
    // are filled in place.
    spSkeleton* skeleton;
    // Sticky flag: a failed growth drops only that one entry and sorting goes on, so updateCache
    // can clear both counts once at the end.
    bool failed = false;

    template <typename Item> bool grow(Item*& items, int& capacity)
    {
        // Doubles the capacity and starts at 8 from zero; for example, 0 gives 8 and 12 gives 24.
        const int grown = capacity > 0 ? capacity * 2 : 8;
        // Growth must strictly enlarge the array, otherwise the caller records failure.
        if (grown <= capacity)
            return false;
        Item* larger = static_cast<Item*>(_spRealloc(items, sizeof(Item) * static_cast<size_t>(grown)));
        if (!larger)
            return false;
        // Items and capacity are replaced only after a successful reallocation, so on failure the
        // old array and its entries are left as they were.
        items = larger;
        capacity = grown;
        return true;
    }

    void append(_spUpdateType type, void* object)
    {
        // The array grows only when full. updateCache presizes it to bones plus constraints, but
        // resetChildren can clear a bone's sorted flag, and that bone is then appended a second
        // time, so the presized capacity can be exceeded.
        if (skeleton->updateCacheCount == skeleton->updateCacheCapacity &&
            !grow(skeleton->updateCache, skeleton->updateCacheCapacity))
        {
            failed = true;
            return;
        }
        skeleton->updateCache[skeleton->updateCacheCount++] = _spUpdate{type, object};
    }

    void appendReset(spBone* bone)
    {
        if (skeleton->updateCacheResetCount == skeleton->updateCacheResetCapacity &&
            !grow(skeleton->updateCacheReset, skeleton->updateCacheResetCapacity))
        {
            failed = true;
            return;
        }
        skeleton->updateCacheReset[skeleton->updateCacheResetCount++] = bone;
    }

    // Linear scan of the order built so far; it keeps a bone already placed in the update order
    // from also getting a reset entry.
    bool cached(const void* object) const
    {
        for (int i = 0; i < skeleton->updateCacheCount; ++i)
            if (skeleton->updateCache[i].object == object)
                return true;
        return false;
    }

    // Recursing into the parent first places ancestors before descendants; for a chain root, arm,
    // hand, sorting hand appends root, arm, hand in that order. Recursion depth equals the bone's
    // depth, and the null parent of a root ends it.
    void sortBone(spBone* bone)
    {
        if (!bone || bone->sorted)
            return;
        sortBone(bone->parent);
        bone->sorted = 1;
        append(SP_UPDATE_BONE, bone);
    }

    // Clears the sorted flag of the given bones and their sorted descendants, so the later
    // sortBone pass appends them again after the constraint that moved an ancestor. It only
    // descends through bones that are currently marked sorted.
    static void resetChildren(spBone** bones, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            spBone* bone = bones[i];
            if (!bone->sorted)
                continue;
            resetChildren(bone->children, bone->childrenCount);
            bone->sorted = 0;
        }
    }

    // Places the target bone, then the first constrained bone, then the constraint itself. After
    // that, the first bone's descendants are unsorted so that they update after the constraint.
    void sortIk(spIkConstraint* constraint)
    {
        sortBone(constraint->target);
        // With no constrained bones there is no bones[0] to read, so only the target precedes the
        // constraint.
        if (constraint->bonesCount <= 0)
        {
            append(SP_UPDATE_IK_CONSTRAINT, constraint);
            return;
        }
        spBone* parent = constraint->bones[0];
        sortBone(parent);
        spBone* child = constraint->bones[constraint->bonesCount - 1];
        // With two or more bones, the last one gets a reset entry unless it is already in the
        // update order.
        if (constraint->bonesCount > 1 && !cached(child))
            appendReset(child);
        append(SP_UPDATE_IK_CONSTRAINT, constraint);
        resetChildren(parent->children, parent->childrenCount);
        // resetChildren may just have cleared the last bone's flag; marking it sorted again keeps
        // the final sortBone pass from appending it.
        child->sorted = 1;
    }

    // Places the target, then each constrained bone with its ancestors, then the constraint. In
    // local mode each bone not yet in the order also gets a reset entry.
    void sortTransform(spTransformConstraint* constraint)
    {
        sortBone(constraint->target);
        spBone** bones = constraint->bones;
        const int count = constraint->bonesCount;
        for (int i = 0; i < count; ++i)
        {
            sortBone(bones[i]);
            if (constraint->data->local && !cached(bones[i]))
                appendReset(bones[i]);
        }
        append(SP_UPDATE_TRANSFORM_CONSTRAINT, constraint);
        // Resetting every bone's descendants before re-marking matters: if one constrained bone is
        // a child of another, resetChildren clears it, and the loop below marks it sorted again so
        // it is not appended twice.
        for (int i = 0; i < count; ++i)
            resetChildren(bones[i]->children, bones[i]->childrenCount);
        for (int i = 0; i < count; ++i)
            bones[i]->sorted = 1;
    }

    // A path's bones array holds runs of a count followed by that many bone indices, and each
    // listed bone is sorted. A null array means the path is unweighted and follows the slot's
    // bone. Non-path and null attachments are ignored.
    void sortPathAttachment(const spAttachment* attachment, spBone* slotBone)
    {
        if (!attachment || attachment->type != SP_ATTACHMENT_PATH)
            return;
        const spVertexAttachment* path = reinterpret_cast<const spVertexAttachment*>(attachment);
        if (!path->bones)
        {
            sortBone(slotBone);
            return;
        }
        for (int i = 0; i < path->bonesCount;)
        {
            int n = path->bones[i++];
            // n becomes the end of the run. Trace for {2, 4, 7, 1, 3}: i=0 reads n=2, so n=3 and
            // it sorts bones 4 and 7. Then i=3 reads 1, so n=5 and it sorts bone 3. Indices
            // outside the bone array are skipped, and a run never reads past bonesCount.
            for (n += i; i < n && i < path->bonesCount; ++i)
            {
                const int index = path->bones[i];
                if (index >= 0 && index < skeleton->bonesCount)
                    sortBone(skeleton->bones[index]);
            }
        }
    }

    void sortSkinPaths(const spSkin* skin, int slotIndex, spBone* slotBone)
    {
        // Skin entries form a linked list; only the entries for this slot index are considered.
        for (const spSkinEntry* entry = skin->entries; entry; entry = entry->next)
            if (entry->slotIndex == slotIndex)
                sortPathAttachment(entry->attachment, slotBone);
    }

    // Before the constraint, it sorts every bone that a path attachment for the target slot may be
    // weighted to. It looks in the current skin, the default skin, every skin in the data, and the
    // slot's current attachment, so the order holds whichever of these the slot shows.
    void sortPath(spPathConstraint* constraint)
    {
        spSlot* slot = constraint->target;
        const int slotIndex = slot->data->index;
        spBone* slotBone = slot->bone;
        const spSkeletonData* data = skeleton->data;
        if (skeleton->skin)
            sortSkinPaths(skeleton->skin, slotIndex, slotBone);
        // The default skin is skipped here when it is also the current skin, which was scanned
        // just above.
        if (data->defaultSkin && data->defaultSkin != skeleton->skin)
            sortSkinPaths(data->defaultSkin, slotIndex, slotBone);
        for (int i = 0; i < data->skinsCount; ++i)
            sortSkinPaths(data->skins[i], slotIndex, slotBone);
        sortPathAttachment(slot->attachment, slotBone);

        spBone** bones = constraint->bones;
        const int count = constraint->bonesCount;
        for (int i = 0; i < count; ++i)
            sortBone(bones[i]);
        append(SP_UPDATE_PATH_CONSTRAINT, constraint);
        for (int i = 0; i < count; ++i)
            resetChildren(bones[i]->children, bones[i]->childrenCount);
        for (int i = 0; i < count; ++i)
            bones[i]->sorted = 1;
    }
};

// Creates one instance per data entry. It returns null only when the pointer array cannot be
// allocated. On the first failed create it stops early and leaves the remaining entries null, and
// complete detects that gap.
template <typename Instance, typename Data>
Instance** createConstraints(int count, Data** data, const spSkeleton* skeleton,
                             Instance* (*create)(Data*, const spSkeleton*))
{
    Instance** instances = SP_CALLOC(Instance*, count);
    if (!instances)
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        instances[i] = create(data[i], skeleton);
        if (!instances[i])
            return instances; // the caller sees the gap and fails
    }
    return instances;
}

// True when every entry is filled. A null array passes only when no instances were expected, which
// covers an allocation of zero entries.
template <typename Instance> bool complete(Instance** instances, int count)
{
    if (!instances)
        return count == 0;
    for (int i = 0; i < count; ++i)
        if (!instances[i])
            return false;
    return true;
}

} // namespace

// Builds bones in index order, then slots, constraints and the update order. Any failure disposes
// the partly built instance and returns null. The data pointer is stored, not copied.
spSkeleton* spSkeleton_create(spSkeletonData* data)
{
    spSkeleton* self = SP_NEW(spSkeleton);
    if (!self)
        return nullptr;
    self->data = data;
    spColor_setFromFloats(&self->color, 1, 1, 1, 1);

    const int bonesCount = data->bonesCount;
    self->bones = SP_CALLOC(spBone*, bonesCount);
    // Per-bone child counts are collected in a first pass, so each children array can be allocated
    // at its exact size before it is filled.
    int* childrenCounts = SP_CALLOC(int, bonesCount);
    // With zero bones the allocations may return null, and that is still success.
    bool ok = (self->bones && childrenCounts) || bonesCount == 0;
    if (ok)
        self->bonesCount = bonesCount;
    for (int i = 0; ok && i < bonesCount; ++i)
    {
        spBoneData* boneData = data->bones[i];
        spBone* parent = nullptr;
        if (boneData->parent)
        {
            const int parentIndex = boneData->parent->index;
            // Parents come first; anything else is data that was not built by a reader.
            if (parentIndex < 0 || parentIndex >= i)
            {
                ok = false;
                break;
            }
            parent = self->bones[parentIndex];
            ++childrenCounts[parentIndex];
        }
        self->bones[i] = spBone_create(boneData, self, parent);
        // A failed bone create ends the loop, and the remaining entries keep their zeroed values.
        ok = self->bones[i] != nullptr;
    }
    for (int i = 0; ok && i < bonesCount; ++i)
    {
        if (childrenCounts[i] == 0)
            continue;
        self->bones[i]->children = SP_CALLOC(spBone*, childrenCounts[i]);
        ok = self->bones[i]->children != nullptr;
    }
    // The third pass visits the same parents that were counted, so each childrenCount ends exactly
    // at the size allocated for it.
    for (int i = 0; ok && i < bonesCount; ++i)
    {
        spBone* parent = self->bones[i]->parent;
        if (parent)
            parent->children[parent->childrenCount++] = self->bones[i];
    }
    SP_FREE(childrenCounts);
    // Parents must have a lower index, so bone 0 has no parent and serves as the root.
    self->root = ok && bonesCount > 0 ? self->bones[0] : nullptr;

    if (ok)
    {
        const int slotsCount = data->slotsCount;
        self->slots = SP_CALLOC(spSlot*, slotsCount);
        self->drawOrder = SP_CALLOC(spSlot*, slotsCount);
        ok = (self->slots && self->drawOrder) || slotsCount == 0;
        if (ok)
            self->slotsCount = slotsCount;
        for (int i = 0; ok && i < slotsCount; ++i)
        {
            spSlotData* slotData = data->slots[i];
            // A slot without bone data gets index -1, which fails the range check.
            const int boneIndex = slotData->boneData ? slotData->boneData->index : -1;
            ok = boneIndex >= 0 && boneIndex < bonesCount;
            if (ok)
                self->slots[i] = spSlot_create(slotData, self->bones[boneIndex]);
            ok = ok && self->slots[i];
        }
        // The draw order starts out as a copy of the slot order.
        if (ok && slotsCount > 0)
            std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * static_cast<size_t>(slotsCount));
    }

    if (ok)
    {
        self->ikConstraints =
            createConstraints(data->ikConstraintsCount, data->ikConstraints, self, spIkConstraint_create);
        // A count is kept only when its array exists, so dispose walks only arrays that were
        // allocated.
        self->ikConstraintsCount = self->ikConstraints ? data->ikConstraintsCount : 0;
        self->transformConstraints = createConstraints(data->transformConstraintsCount, data->transformConstraints,
                                                       self, spTransformConstraint_create);
        self->transformConstraintsCount = self->transformConstraints ? data->transformConstraintsCount : 0;
        self->pathConstraints =
            createConstraints(data->pathConstraintsCount, data->pathConstraints, self, spPathConstraint_create);
        self->pathConstraintsCount = self->pathConstraints ? data->pathConstraintsCount : 0;
        ok = complete(self->ikConstraints, data->ikConstraintsCount) &&
             complete(self->transformConstraints, data->transformConstraintsCount) &&
             complete(self->pathConstraints, data->pathConstraintsCount);
    }

    // The cache is built last because sorting reads each constraint's bones and targets. Its
    // failure also disposes the instance.
    if (!ok || !spSkeleton_updateCache(self))
    {
        spSkeleton_dispose(self);
        return nullptr;
    }
    return self;
}

void spSkeleton_dispose(spSkeleton* self)
{
    // A null instance is ignored. The shared setup data is not disposed here.
    if (!self)
        return;
    SP_FREE(self->updateCache);
    SP_FREE(self->updateCacheReset);
    if (self->bones)
        for (int i = 0; i < self->bonesCount; ++i)
            spBone_dispose(self->bones[i]);
    SP_FREE(self->bones);
    if (self->slots)
        for (int i = 0; i < self->slotsCount; ++i)
            spSlot_dispose(self->slots[i]);
    SP_FREE(self->slots);
    if (self->ikConstraints)
        for (int i = 0; i < self->ikConstraintsCount; ++i)
            spIkConstraint_dispose(self->ikConstraints[i]);
    SP_FREE(self->ikConstraints);
    if (self->transformConstraints)
        for (int i = 0; i < self->transformConstraintsCount; ++i)
            spTransformConstraint_dispose(self->transformConstraints[i]);
    SP_FREE(self->transformConstraints);
    if (self->pathConstraints)
        for (int i = 0; i < self->pathConstraintsCount; ++i)
            spPathConstraint_dispose(self->pathConstraints[i]);
    SP_FREE(self->pathConstraints);
    SP_FREE(self->drawOrder);
    SP_FREE(self);
}

int spSkeleton_updateCache(spSkeleton* self)
{
    const int ikCount = self->ikConstraintsCount;
    const int transformCount = self->transformConstraintsCount;
    const int pathCount = self->pathConstraintsCount;
    const int constraintsCount = ikCount + transformCount + pathCount;

    // The old lists are freed before the new ones are allocated, so a failure cannot fall back to
    // them.
    SP_FREE(self->updateCache);
    SP_FREE(self->updateCacheReset);
    self->updateCacheCount = 0;
    self->updateCacheResetCount = 0;
    self->updateCacheCapacity = self->bonesCount + constraintsCount;
    self->updateCache = SP_MALLOC(_spUpdate, self->updateCacheCapacity);
    self->updateCacheResetCapacity = self->bonesCount;
    self->updateCacheReset = SP_MALLOC(spBone*, self->updateCacheResetCapacity);
    // A failed allocation leaves capacity 0, so the first append tries to grow from 8 and sets
    // failed if that also fails.
    if (!self->updateCache)
        self->updateCacheCapacity = 0;
    if (!self->updateCacheReset)
        self->updateCacheResetCapacity = 0;

    // Clearing every flag lets each bone be placed anew.
    for (int i = 0; i < self->bonesCount; ++i)
        self->bones[i]->sorted = 0;

    CacheBuilder builder{self};
    // One constraint per order value: IK before transform before path, earlier before later.
    for (int order = 0; order < constraintsCount; ++order)
    {
        // If two constraints share an order value, only the first one found, searching IK, then
        // transform, then path, is placed. For example, an IK and a transform constraint both at
        // order 0 place only the IK. A constraint whose order is not below constraintsCount is
        // never reached.
        bool placed = false;
        for (int i = 0; i < ikCount && !placed; ++i)
            if (self->ikConstraints[i]->data->order == order)
            {
                builder.sortIk(self->ikConstraints[i]);
                placed = true;
            }
        for (int i = 0; i < transformCount && !placed; ++i)
            if (self->transformConstraints[i]->data->order == order)
            {
                builder.sortTransform(self->transformConstraints[i]);
                placed = true;
            }
        for (int i = 0; i < pathCount && !placed; ++i)
            if (self->pathConstraints[i]->data->order == order)
            {
                builder.sortPath(self->pathConstraints[i]);
                placed = true;
            }
    }
    // Bones no constraint needed are appended in index order, each after its ancestors; bones
    // already sorted are skipped.
    for (int i = 0; i < self->bonesCount; ++i)
        builder.sortBone(self->bones[i]);

    // On failure both counts are zeroed and the arrays kept, so updateWorldTransform then does
    // nothing.
    if (builder.failed)
    {
        self->updateCacheCount = 0;
        self->updateCacheResetCount = 0;
        return 0;
    }
    return 1;
}

void spSkeleton_updateWorldTransform(const spSkeleton* self)
{
    spBone* const* reset = self->updateCacheReset;
    // First, each reset bone's applied values are copied from its local pose and marked valid.
    // Then the cache runs in order, so constraints see those values.
    for (int i = 0, n = self->updateCacheResetCount; i < n; ++i)
    {
        spBone* bone = reset[i];
        bone->ax = bone->x;
        bone->ay = bone->y;
        bone->arotation = bone->rotation;
        bone->ascaleX = bone->scaleX;
        bone->ascaleY = bone->scaleY;
        bone->ashearX = bone->shearX;
        bone->ashearY = bone->shearY;
        bone->appliedValid = 1;
    }
    const _spUpdate* cache = self->updateCache;
    for (int i = 0, n = self->updateCacheCount; i < n; ++i)
    {
        // Objects are stored untyped, and the tag chooses the cast back and the call made.
        switch (cache[i].type)
        {
        case SP_UPDATE_BONE:
            spBone_updateWorldTransform(static_cast<spBone*>(cache[i].object));
            break;
        case SP_UPDATE_IK_CONSTRAINT:
            spIkConstraint_apply(static_cast<spIkConstraint*>(cache[i].object));
            break;
        case SP_UPDATE_PATH_CONSTRAINT:
            spPathConstraint_apply(static_cast<spPathConstraint*>(cache[i].object));
            break;
        case SP_UPDATE_TRANSFORM_CONSTRAINT:
            spTransformConstraint_apply(static_cast<spTransformConstraint*>(cache[i].object));
            break;
        }
    }
}

void spSkeleton_setToSetupPose(const spSkeleton* self)
{
    // Bones and constraints are reset before slots.
    spSkeleton_setBonesToSetupPose(self);
    spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* self)
{
    // Each bone returns to its setup pose, then each constraint's runtime mix and position values
    // are overwritten from its data.
    for (int i = 0; i < self->bonesCount; ++i)
        spBone_setToSetupPose(self->bones[i]);
    for (int i = 0; i < self->ikConstraintsCount; ++i)
    {
        spIkConstraint* constraint = self->ikConstraints[i];
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
    for (int i = 0; i < self->transformConstraintsCount; ++i)
    {
        spTransformConstraint* constraint = self->transformConstraints[i];
        const spTransformConstraintData* data = constraint->data;
        constraint->rotateMix = data->rotateMix;
        constraint->translateMix = data->translateMix;
        constraint->scaleMix = data->scaleMix;
        constraint->shearMix = data->shearMix;
    }
    for (int i = 0; i < self->pathConstraintsCount; ++i)
    {
        spPathConstraint* constraint = self->pathConstraints[i];
        const spPathConstraintData* data = constraint->data;
        constraint->position = data->position;
        constraint->spacing = data->spacing;
        constraint->rotateMix = data->rotateMix;
        constraint->translateMix = data->translateMix;
    }
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* self)
{
    // The draw order is restored to slot order before each slot resets itself.
    if (self->slotsCount > 0)
        std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * static_cast<size_t>(self->slotsCount));
    for (int i = 0; i < self->slotsCount; ++i)
        spSlot_setToSetupPose(self->slots[i]);
}

// Linear search returning the first bone whose name matches. A null name returns null, and bones
// without names are skipped.
spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName)
{
    if (!boneName)
        return nullptr;
    for (int i = 0; i < self->bonesCount; ++i)
        if (self->bones[i]->data->name && std::strcmp(self->bones[i]->data->name, boneName) == 0)
            return self->bones[i];
    return nullptr;
}

spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName)
{
    if (!slotName)
        return nullptr;
    for (int i = 0; i < self->slotsCount; ++i)
        if (self->slots[i]->data->name && std::strcmp(self->slots[i]->data->name, slotName) == 0)
            return self->slots[i];
    return nullptr;
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName)
{
    // Null clears the skin. An unknown name leaves the skin unchanged and returns 0.
    if (!skinName)
    {
        spSkeleton_setSkin(self, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(self->data, skinName);
    if (!skin)
        return 0;
    spSkeleton_setSkin(self, skin);
    return 1;
}

void spSkeleton_setSkin(spSkeleton* self, spSkin* newSkin)
{
    // With an old skin, spSkin_attachAll receives both skins. Without one, each slot's setup
    // attachment name is looked up in the new skin, and slots with no name or no match keep their
    // attachment. A null newSkin only clears the pointer.
    if (newSkin)
    {
        if (self->skin)
        {
            spSkin_attachAll(newSkin, self, self->skin);
        }
        else
        {
            for (int i = 0; i < self->slotsCount; ++i)
            {
                spSlot* slot = self->slots[i];
                const char* name = slot->data->attachmentName;
                if (!name)
                    continue;
                if (spAttachment* attachment = spSkin_getAttachment(newSkin, i, name))
                    spSlot_setAttachment(slot, attachment);
            }
        }
    }
    self->skin = newSkin;
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName)
{
    // A slot index of -1 finds nothing. Otherwise the current skin is searched first and the
    // default skin is the fallback.
    if (slotIndex == -1)
        return nullptr;
    if (self->skin)
    {
        if (spAttachment* attachment = spSkin_getAttachment(self->skin, slotIndex, attachmentName))
            return attachment;
    }
    if (self->data->defaultSkin)
        return spSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    return nullptr;
}

// Only advances the skeleton's clock; the pose is not touched.
void spSkeleton_update(spSkeleton* self, float delta) { self->time += delta; }
