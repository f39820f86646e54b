#pragma once

struct spAttachment;
struct spAttachmentLoader;
struct spMeshAttachment;
struct spSkeletonData;
struct spSkin;

// A mesh waiting for its parent; both names are the reader's own copies.
struct _spSkeletonBinaryLinkedMesh
{
    char* parent;
    char* skin; // null: the default skin
    int slotIndex;
    spMeshAttachment* mesh;
};

// Reads binary skeleton data. Every read stays within the bytes given; a truncated or inconsistent
// stream fails with "Invalid skeleton binary: " and what was being read, and where.
struct spSkeletonBinary
{
    float scale;
    spAttachmentLoader* attachmentLoader; // not owned
    char* error;
    int linkedMeshCount;
    int linkedMeshCapacity;
    _spSkeletonBinaryLinkedMesh* linkedMeshes;
};

spSkeletonBinary* spSkeletonBinary_createWithLoader(spAttachmentLoader* attachmentLoader);
void spSkeletonBinary_dispose(spSkeletonBinary* self);
spSkeletonData* spSkeletonBinary_readSkeletonDataFile(spSkeletonBinary* self, const char* path);
spSkeletonData* spSkeletonBinary_readSkeletonData(spSkeletonBinary* self, const unsigned char* binary, int length);
