/*
 * Builds and tears down mesh attachments: create sets a white color and initializes the vertex and
 * attachment bases, setParentMesh makes one mesh borrow another's geometry, and updateUVs maps
 * region-relative UVs into the atlas region's texture rectangle. The dispose callback given to the
 * attachment base frees only what the mesh owns, and what it owns depends on whether a parent mesh
 * was set.
 */
#include "editor-support/skeleton/MeshAttachment.h"

#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

void disposeMesh(spAttachment* attachment)
{
    spMeshAttachment* self = reinterpret_cast<spMeshAttachment*>(attachment);
    SP_FREE(self->path);
    SP_FREE(self->uvs);
    // With a parent, only the base attachment is deinitialized, so the borrowed bones, vertices,
    // regionUVs, triangles and edges are left for the parent to free.
    if (self->parentMesh)
    {
        // The geometry arrays are the parent's.
        _spAttachment_deinit(attachment);
    }
    else
    {
        _spVertexAttachment_deinit(&self->super);
        SP_FREE(self->regionUVs);
        SP_FREE(self->triangles);
        SP_FREE(self->edges);
    }
    SP_FREE(self);
}

} // namespace

spMeshAttachment* spMeshAttachment_create(const char* name)
{
    spMeshAttachment* self = SP_NEW(spMeshAttachment);
    if (!self)
        return nullptr;
    spColor_setFromFloats(&self->color, 1, 1, 1, 1);
    _spVertexAttachment_init(&self->super);
    // If the attachment base cannot be initialized, the mesh is freed here and null is returned.
    if (!_spAttachment_init(&self->super.super, name, SP_ATTACHMENT_MESH, disposeMesh))
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

void spMeshAttachment_setParentMesh(spMeshAttachment* self, spMeshAttachment* parentMesh)
{
    self->parentMesh = parentMesh;
    // A null parent only clears parentMesh and leaves the current geometry pointers as they are.
    if (!parentMesh)
        return;
    self->super.bones = parentMesh->super.bones;
    self->super.bonesCount = parentMesh->super.bonesCount;
    self->super.vertices = parentMesh->super.vertices;
    self->super.verticesCount = parentMesh->super.verticesCount;
    self->regionUVs = parentMesh->regionUVs;
    self->triangles = parentMesh->triangles;
    self->trianglesCount = parentMesh->trianglesCount;
    self->hullLength = parentMesh->hullLength;
    self->super.worldVerticesLength = parentMesh->super.worldVerticesLength;
    self->edges = parentMesh->edges;
    self->edgesCount = parentMesh->edgesCount;
    self->width = parentMesh->width;
    self->height = parentMesh->height;
}

int spMeshAttachment_updateUVs(spMeshAttachment* self)
{
    const int length = self->super.worldVerticesLength;
    SP_FREE(self->uvs);
    // No array is kept when length is not positive or regionUVs is null; the function then returns
    // 1 for a non-positive length and 0 otherwise.
    self->uvs = length > 0 && self->regionUVs ? SP_MALLOC(float, length) : nullptr;
    if (!self->uvs)
        return length <= 0;
    const float* regionUVs = self->regionUVs;
    float* uvs = self->uvs;
    const float width = self->regionU2 - self->regionU;
    const float height = self->regionV2 - self->regionV;
    // A rotated region is stored a quarter turn in the texture, so u comes from the vertex's v and
    // v is flipped from its u: region UV (0, 0) lands at (regionU, regionV2).
    if (self->regionRotate)
    {
        for (int i = 0; i + 1 < length; i += 2)
        {
            uvs[i] = self->regionU + regionUVs[i + 1] * width;
            uvs[i + 1] = self->regionV + height - regionUVs[i] * height;
        }
    }
    else
    {
        for (int i = 0; i + 1 < length; i += 2)
        {
            uvs[i] = self->regionU + regionUVs[i] * width;
            uvs[i + 1] = self->regionV + regionUVs[i + 1] * height;
        }
    }
    return 1;
}
