#pragma once

#include "editor-support/skeleton/SkeletonColor.h"

struct spAttachmentLoader;
struct spSlot;
struct spSlotData;

enum spAttachmentType
{
    SP_ATTACHMENT_REGION = 0,
    SP_ATTACHMENT_BOUNDING_BOX = 1,
    SP_ATTACHMENT_MESH = 2,
    SP_ATTACHMENT_LINKED_MESH = 3, // asks a loader for a mesh that will get a parent; the mesh made has type 2
    SP_ATTACHMENT_PATH = 4,
    SP_ATTACHMENT_POINT = 5,
    SP_ATTACHMENT_CLIPPING = 6
};

struct spAttachment;

struct _spAttachmentVtable
{
    void (*dispose)(spAttachment* self);
};

// The first member of every attachment: a pointer to any attachment is a pointer to this.
struct spAttachment
{
    char* name;
    spAttachmentType type;
    const _spAttachmentVtable* vtable;
    spAttachmentLoader* attachmentLoader; // told when the attachment is disposed
};

// Base of bounding boxes, meshes, paths, points and clipping polygons.
// Unweighted vertices: x, y per vertex in the slot bone's space. Weighted: bones holds per
// vertex a count n and n bone indices; vertices holds x, y, weight per (vertex, bone) pair.
struct spVertexAttachment
{
    spAttachment super;
    int bonesCount;
    int* bones;
    int verticesCount;
    float* vertices;
    int worldVerticesLength;
    int id;
};

struct spBoundingBoxAttachment
{
    spVertexAttachment super;
};

struct spPathAttachment
{
    spVertexAttachment super;
    int lengthsLength;
    float* lengths; // cumulative length at the end of each curve
    int closed;
    int constantSpeed;
};

struct spPointAttachment
{
    spVertexAttachment super;
    float x, y, rotation;
    spColor color;
};

struct spClippingAttachment
{
    spVertexAttachment super;
    spSlotData* endSlot;
};

// Base set-up: 0 when the table or the name cannot be allocated.
int _spAttachment_init(spAttachment* self, const char* name, spAttachmentType type,
                       void (*dispose)(spAttachment* self));
void _spAttachment_deinit(spAttachment* self);
void _spVertexAttachment_init(spVertexAttachment* self);
void _spVertexAttachment_deinit(spVertexAttachment* self);
void spAttachment_dispose(spAttachment* self);

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name);
spPathAttachment* spPathAttachment_create(const char* name);
spPointAttachment* spPointAttachment_create(const char* name);
spClippingAttachment* spClippingAttachment_create(const char* name);

// count / 2 vertices from vertex start / 2 of the posed slot into out[offset], out[offset + stride], ...
void spVertexAttachment_computeWorldVertices(spVertexAttachment* self, spSlot* slot, int start, int count, float* out,
                                             int offset, int stride);
