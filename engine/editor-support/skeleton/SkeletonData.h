#pragma once

struct spAnimation;
struct spAtlas;
struct spAttachmentLoader;
struct spBoneData;
struct spEventData;
struct spIkConstraintData;
struct spPathConstraintData;
struct spSkin;
struct spSlotData;
struct spTransformConstraintData;

// Setup data of a skeleton, shared by every instance made from it.
struct spSkeletonData
{
    char* version;
    char* hash;
    float width, height;

    int bonesCount;
    spBoneData** bones; // parents before children; index 0 is the root

    int slotsCount;
    spSlotData** slots; // setup draw order

    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin; // also one of skins

    int eventsCount;
    spEventData** events;

    int animationsCount;
    spAnimation** animations;

    int ikConstraintsCount;
    spIkConstraintData** ikConstraints;

    int transformConstraintsCount;
    spTransformConstraintData** transformConstraints;

    int pathConstraintsCount;
    spPathConstraintData** pathConstraints;

    // Owners: 1 after creation. The atlas and loader made for a cached load die with the data.
    int refCount;
    spAtlas* atlas;
    spAttachmentLoader* attachmentLoader;
};

spSkeletonData* spSkeletonData_create();
void spSkeletonData_addref(spSkeletonData* self);
// Drops one reference; the one that was the last frees everything.
void spSkeletonData_dispose(spSkeletonData* self);

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName);
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* constraintName);
spTransformConstraintData* spSkeletonData_findTransformConstraint(const spSkeletonData* self,
                                                                  const char* constraintName);
spPathConstraintData* spSkeletonData_findPathConstraint(const spSkeletonData* self, const char* constraintName);
