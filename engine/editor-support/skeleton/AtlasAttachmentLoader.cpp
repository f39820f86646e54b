/*
 * Attachment loader that resolves region, mesh and linked-mesh attachments to atlas regions by
 * path, copying each region's texture coordinates, rotation, offsets and sizes onto the new
 * attachment and pointing its rendererObject at the region. Bounding box, path, point and clipping
 * attachments are created without any atlas lookup. Unknown types and missing regions set the
 * loader's error and yield null. The loader keeps only the atlas pointer, and attachments point
 * into its regions, so the atlas must outlive them.
 */
#include "editor-support/skeleton/AtlasAttachmentLoader.h"

#include "editor-support/skeleton/Atlas.h"
#include "editor-support/skeleton/MeshAttachment.h"
#include "editor-support/skeleton/RegionAttachment.h"
#include "editor-support/skeleton/SkeletonInternal.h"

namespace {

// The cast works because spAttachmentLoader is the first member of spAtlasAttachmentLoader; the
// skin is not used.
spAttachment* createAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                               const char* path)
{
    spAtlasAttachmentLoader* self = reinterpret_cast<spAtlasAttachmentLoader*>(loader);
    switch (type)
    {
    case SP_ATTACHMENT_REGION:
    {
        // The lookup uses path while name becomes the attachment's name; a null path finds no
        // region and sets the error.
        spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
        if (!region)
        {
            _spAttachmentLoader_setError(loader, "Region not found: ", path);
            return nullptr;
        }
        spRegionAttachment* attachment = spRegionAttachment_create(name);
        // Allocation failure returns null without setting any loader error.
        if (!attachment)
            return nullptr;
        attachment->rendererObject = region;
        // The region attachment gets its UVs through setUVs with the rotate flag, whereas the mesh
        // case below stores the raw region values.
        spRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
        attachment->regionOffsetX = region->offsetX;
        attachment->regionOffsetY = region->offsetY;
        attachment->regionWidth = region->width;
        attachment->regionHeight = region->height;
        attachment->regionOriginalWidth = region->originalWidth;
        attachment->regionOriginalHeight = region->originalHeight;
        return &attachment->super;
    }
    case SP_ATTACHMENT_MESH:
    case SP_ATTACHMENT_LINKED_MESH:
    {
        spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
        if (!region)
        {
            _spAttachmentLoader_setError(loader, "Region not found: ", path);
            return nullptr;
        }
        spMeshAttachment* attachment = spMeshAttachment_create(name);
        if (!attachment)
            return nullptr;
        attachment->rendererObject = region;
        attachment->regionU = region->u;
        attachment->regionV = region->v;
        attachment->regionU2 = region->u2;
        attachment->regionV2 = region->v2;
        attachment->regionRotate = region->rotate;
        attachment->regionOffsetX = region->offsetX;
        attachment->regionOffsetY = region->offsetY;
        attachment->regionWidth = region->width;
        attachment->regionHeight = region->height;
        attachment->regionOriginalWidth = region->originalWidth;
        attachment->regionOriginalHeight = region->originalHeight;
        return &attachment->super.super;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
        // These kinds need no texture region; the casts rely on spAttachment sitting at the start
        // of each struct, as createKind in Attachment.cpp builds them.
        return reinterpret_cast<spAttachment*>(spBoundingBoxAttachment_create(name));
    case SP_ATTACHMENT_PATH:
        return reinterpret_cast<spAttachment*>(spPathAttachment_create(name));
    case SP_ATTACHMENT_POINT:
        return reinterpret_cast<spAttachment*>(spPointAttachment_create(name));
    case SP_ATTACHMENT_CLIPPING:
        return reinterpret_cast<spAttachment*>(spClippingAttachment_create(name));
    default:
        _spAttachmentLoader_setUnknownTypeError(loader, type);
        return nullptr;
    }
}

} // namespace

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas)
{
    spAtlasAttachmentLoader* self = SP_NEW(spAtlasAttachmentLoader);
    if (!self)
        return nullptr;
    // The loader's own dispose is the base deinit, and the last two hooks are left null; if init
    // fails the fresh allocation is freed.
    if (!_spAttachmentLoader_init(&self->super, _spAttachmentLoader_deinit, createAttachment, nullptr, nullptr))
    {
        SP_FREE(self);
        return nullptr;
    }
    // Stored without taking ownership; disposing the loader leaves the atlas alone.
    self->atlas = atlas;
    return self;
}
