#pragma once

#include "editor-support/skeleton/Attachment.h"

struct spBone;

// offset: corners 0 (left, bottom), 1 (left, top), 2 (right, top), 3 (right, bottom) in bone
// space. uvs and world output: bottom-right, bottom-left, top-left, top-right.
struct spRegionAttachment
{
    spAttachment super;
    char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    spColor color;
    void* rendererObject;
    int regionOffsetX, regionOffsetY;              // pixels stripped from the bottom left, unrotated
    int regionWidth, regionHeight;                 // stripped size, unrotated
    int regionOriginalWidth, regionOriginalHeight; // unstripped size, unrotated
    float offset[8];
    float uvs[8];
};

spRegionAttachment* spRegionAttachment_create(const char* name);
// (u, v) the region's top-left texture corner, (u2, v2) its bottom-right.
void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void spRegionAttachment_updateOffset(spRegionAttachment* self);
void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* out, int offset,
                                             int stride);
