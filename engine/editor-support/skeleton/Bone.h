#pragma once

struct spBoneData;
struct spSkeleton;

// The world matrix maps (lx, ly) of the bone's space to (a·lx + b·ly + worldX, c·lx + d·ly + worldY).
struct spBone
{
    spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    int childrenCount;
    spBone** children;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;        // local pose
    float ax, ay, arotation, ascaleX, ascaleY, ashearX, ashearY; // applied transform
    int appliedValid;
    float a, b, worldX;
    float c, d, worldY;
    int sorted;
};

spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent);
void spBone_dispose(spBone* self);
void spBone_setToSetupPose(spBone* self);
void spBone_updateWorldTransform(spBone* self);
void spBone_updateWorldTransformWith(spBone* self, float x, float y, float rotation, float scaleX, float scaleY,
                                     float shearX, float shearY);
// Recovers the applied transform from the world matrix.
void spBone_updateAppliedTransform(spBone* self);
float spBone_getWorldRotationX(const spBone* self);
float spBone_getWorldRotationY(const spBone* self);
float spBone_getWorldScaleX(const spBone* self);
float spBone_getWorldScaleY(const spBone* self);
void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY);
