#pragma once

struct spAttachmentLoader;
struct spMeshAttachment;
struct spSkeletonData;

// A mesh waiting for its parent; the names point into the parse tree of the read in progress.
struct _spSkeletonJsonLinkedMesh
{
    const char* parent;
    const char* skin; // null: the default skin
    int slotIndex;
    spMeshAttachment* mesh;
};

// Reads skeleton JSON into setup data. error holds the last failure ("prefix" + subject, at most
// 255 bytes) and is null after a successful read.
struct spSkeletonJson
{
    float scale;
    spAttachmentLoader* attachmentLoader; // not owned
    char* error;
    int linkedMeshCount;
    int linkedMeshCapacity;
    _spSkeletonJsonLinkedMesh* linkedMeshes;
};

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader);
void spSkeletonJson_dispose(spSkeletonJson* self);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path);
// json is NUL-terminated; the length form reads exactly length bytes.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json);
spSkeletonData* spSkeletonJson_readSkeletonDataWithLength(spSkeletonJson* self, const char* json, int length);
