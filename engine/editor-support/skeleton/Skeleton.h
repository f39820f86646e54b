#pragma once

#include "editor-support/skeleton/SkeletonColor.h"

struct spAttachment;
struct spBone;
struct spIkConstraint;
struct spPathConstraint;
struct spSkeletonData;
struct spSkin;
struct spSlot;
struct spTransformConstraint;

enum _spUpdateType
{
    SP_UPDATE_BONE = 0,
    SP_UPDATE_IK_CONSTRAINT = 1,
    SP_UPDATE_PATH_CONSTRAINT = 2,
    SP_UPDATE_TRANSFORM_CONSTRAINT = 3
};

struct _spUpdate
{
    _spUpdateType type;
    void* object;
};

// An animated instance of shared setup data.
struct spSkeleton
{
    spSkeletonData* data;

    int bonesCount;
    spBone** bones;
    spBone* root;

    int slotsCount;
    spSlot** slots;
    spSlot** drawOrder;

    int ikConstraintsCount;
    spIkConstraint** ikConstraints;

    int transformConstraintsCount;
    spTransformConstraint** transformConstraints;

    int pathConstraintsCount;
    spPathConstraint** pathConstraints;

    spSkin* skin;
    spColor color;
    float time;
    int flipX, flipY;
    float x, y;

    // The update order: bones and constraints interleaved, and the bones whose applied
    // transform is reset to the local pose before each world update.
    int updateCacheCount;
    int updateCacheCapacity;
    _spUpdate* updateCache;
    int updateCacheResetCount;
    int updateCacheResetCapacity;
    spBone** updateCacheReset;
};

// Null when the instance cannot be allocated.
spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);
// Rebuilds the update order; 0 when it could not be allocated (the old order is then gone).
int spSkeleton_updateCache(spSkeleton* self);
void spSkeleton_updateWorldTransform(const spSkeleton* self);
void spSkeleton_setToSetupPose(const spSkeleton* self);
void spSkeleton_setBonesToSetupPose(const spSkeleton* self);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* self);
spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName);
// Null clears the skin (slots keep what they show); 0 for an unknown name.
int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName);
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex, const char* attachmentName);
void spSkeleton_update(spSkeleton* self, float delta);
