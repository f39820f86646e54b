/*
 * Keeps a skin's attachments in two structures. One is a singly linked list of entries, newest
 * first, that owns the names and attachments. The other is a fixed table of bucket lists keyed by
 * slot index, whose nodes only point at those entries, so a look-up scans one bucket. Adding
 * pushes onto both heads, and disposal frees the entries before the nodes.
 */
#include "editor-support/skeleton/Skin.h"

#include <cstring>

#include "editor-support/skeleton/Attachment.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/Slot.h"

namespace {
// The cast keeps negative indices in range: with a 32-bit unsigned, -1 becomes 4294967295 and
// lands in bucket 95.
unsigned bucketOf(int slotIndex) { return static_cast<unsigned>(slotIndex) % SP_SKIN_BUCKETS; }
} // namespace

spSkin* spSkin_create(const char* name)
{
    spSkin* self = SP_NEW(spSkin);
    if (!self)
        return nullptr;
    self->name = _spCopyString(name);
    // A null name is accepted; only a failed copy of a non-null name aborts creation.
    if (name && !self->name)
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

void spSkin_dispose(spSkin* self)
{
    if (!self)
        return;
    spSkinEntry* entry = self->entries;
    while (entry)
    {
        spSkinEntry* next = entry->next;
        if (entry->attachment)
            spAttachment_dispose(entry->attachment);
        SP_FREE(entry->name);
        SP_FREE(entry);
        entry = next;
    }
    // Nodes own nothing but themselves, so they are freed after the entries without reading their
    // entry pointers.
    for (spSkinBucketNode* node : self->buckets)
    {
        while (node)
        {
            spSkinBucketNode* next = node->next;
            SP_FREE(node);
            node = next;
        }
    }
    SP_FREE(self->name);
    SP_FREE(self);
}

int spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment)
{
    spSkinEntry* entry = SP_NEW(spSkinEntry);
    spSkinBucketNode* node = SP_NEW(spSkinBucketNode);
    char* copy = _spCopyString(name);
    // All three allocations are done before anything is linked, so a failure leaves the skin
    // unchanged.
    if (!entry || !node || (name && !copy))
    {
        SP_FREE(entry);
        SP_FREE(node);
        SP_FREE(copy);
        return 0;
    }
    entry->slotIndex = slotIndex;
    entry->name = copy;
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;

    // There is no duplicate check: the same slot and name added twice keeps both, and look-ups
    // find the newer one because both lists push at the head.
    const unsigned bucket = bucketOf(slotIndex);
    node->entry = entry;
    node->next = self->buckets[bucket];
    self->buckets[bucket] = node;
    return 1;
}

spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name)
{
    for (const spSkinBucketNode* node = self->buckets[bucketOf(slotIndex)]; node; node = node->next)
    {
        const spSkinEntry* entry = node->entry;
        if (entry->slotIndex == slotIndex && entry->name && name && std::strcmp(entry->name, name) == 0)
            return entry->attachment;
    }
    return nullptr;
}

void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin)
{
    for (const spSkinEntry* entry = oldSkin->entries; entry; entry = entry->next)
    {
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount)
            continue;
        spSlot* slot = skeleton->slots[entry->slotIndex];
        // Only slots still showing the old skin's exact attachment pointer are switched; any other
        // slot is left alone, and so is one whose name this skin lacks.
        if (slot->attachment != entry->attachment)
            continue;
        if (spAttachment* attachment = spSkin_getAttachment(self, entry->slotIndex, entry->name))
            spSlot_setAttachment(slot, attachment);
    }
}
