#pragma once

struct spAttachment;
struct spSkeleton;

struct spSkinEntry
{
    int slotIndex;
    char* name; // the attachment's name within the skin
    spAttachment* attachment;
    spSkinEntry* next;
};

struct spSkinBucketNode
{
    spSkinEntry* entry;
    spSkinBucketNode* next;
};

constexpr int SP_SKIN_BUCKETS = 100;

// A skin owns its entries and their attachments. Entries are filed newest first, and in
// bucket slotIndex mod 100 (the index taken as unsigned) for look-ups.
struct spSkin
{
    char* name;
    spSkinEntry* entries;
    spSkinBucketNode* buckets[SP_SKIN_BUCKETS];
};

spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* self);
// 0 (and nothing added) when the entry cannot be allocated.
int spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name);
// Slots showing exactly an attachment of oldSkin take the same-named one of this skin, if any.
void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin);
