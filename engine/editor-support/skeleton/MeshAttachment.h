#pragma once

#include "editor-support/skeleton/Attachment.h"

struct spMeshAttachment
{
    spVertexAttachment super;
    void* rendererObject;
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    char* path;
    float* regionUVs; // per vertex, relative to the region, 0..1
    float* uvs;       // per vertex, texture coordinates (spMeshAttachment_updateUVs)
    int trianglesCount;
    unsigned short* triangles;
    spColor color;
    int hullLength;
    spMeshAttachment* parentMesh;
    int inheritDeform;
    int edgesCount;
    int* edges;
    float width, height;
};

spMeshAttachment* spMeshAttachment_create(const char* name);
// Shares the parent's geometry arrays (not copied; they stay the parent's).
void spMeshAttachment_setParentMesh(spMeshAttachment* self, spMeshAttachment* parentMesh);
// Replaces uvs with worldVerticesLength new floats; 0 when they cannot be allocated (uvs then null).
int spMeshAttachment_updateUVs(spMeshAttachment* self);
