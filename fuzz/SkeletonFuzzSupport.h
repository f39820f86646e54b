/*
 * Gives the skeleton readers one attachment loader that builds each attachment type bare, with no
 * texture region behind it, and gives them one routine that runs whatever skeleton data they
 * accept. The loader is made on its first call and reused by every input for the whole run.
 * exercise builds a skeleton, an animation state and a clipper from the data, steps up to eight
 * animations, and walks every slot in draw order each frame. exercise disposes only what it
 * creates, so the caller still owns and frees the data.
 */
#pragma once

// Shared by the skeleton fuzz targets: a loader that needs no atlas, and a run of the runtime over
// data a reader accepted (every animation applied at a few times, world transforms, clipping).
#include "editor-support/skeleton/SkeletonRuntime.h"

namespace skeleton_fuzz {

// Has the callback shape that _spAttachmentLoader_init takes, and ignores the skin and path
// arguments. It returns the embedded base of each concrete attachment, which is one level down for
// a region and two levels down for the others. A linked mesh gets the same plain mesh object as a
// mesh.
inline spAttachment* createAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                                      const char*)
{
    switch (type)
    {
    case SP_ATTACHMENT_REGION:
        return &spRegionAttachment_create(name)->super;
    case SP_ATTACHMENT_BOUNDING_BOX:
        return &spBoundingBoxAttachment_create(name)->super.super;
    case SP_ATTACHMENT_MESH:
    case SP_ATTACHMENT_LINKED_MESH:
        return &spMeshAttachment_create(name)->super.super;
    case SP_ATTACHMENT_PATH:
        return &spPathAttachment_create(name)->super.super;
    case SP_ATTACHMENT_POINT:
        return &spPointAttachment_create(name)->super.super;
    case SP_ATTACHMENT_CLIPPING:
        return &spClippingAttachment_create(name)->super.super;
    }
    // Any type outside the switch records an unknown-type error on the loader, and null is
    // returned.
    _spAttachmentLoader_setUnknownTypeError(loader, type);
    return nullptr;
}

inline spAttachmentLoader* loader()
{
    // A function-local static is built once, and C++ makes its first initialization thread-safe;
    // it is never disposed. _spCalloc zeroes the struct before init sets the deinit and create
    // hooks and leaves the other two hooks null.
    static spAttachmentLoader* shared = [] {
        auto* made = static_cast<spAttachmentLoader*>(_spCalloc(1, sizeof(spAttachmentLoader), __FILE__, __LINE__));
        _spAttachmentLoader_init(made, _spAttachmentLoader_deinit, createAttachment, nullptr, nullptr);
        return made;
    }();
    return shared;
}

// Poses and animates what was read, the way a renderer would, then draws its clipped triangles.
inline void exercise(spSkeletonData* data)
{
    spSkeleton* skeleton = spSkeleton_create(data);
    // When the skeleton can't be made, the function returns before anything else is allocated, so
    // there is nothing to dispose.
    if (!skeleton)
        return;
    spAnimationStateData* stateData = spAnimationStateData_create(data);
    spAnimationState* state = spAnimationState_create(stateData);
    spSkeletonClipping* clipping = spSkeletonClipping_create();
    // Each skin is set in turn, so the last skin stays active for the animation passes.
    for (int i = 0; i < data->skinsCount; ++i)
        spSkeleton_setSkin(skeleton, data->skins[i]);
    for (int a = 0; a < data->animationsCount && a < 8; ++a)
    {
        // a % 2 alternates tracks 0 and 1, so neighbouring animations mix on two tracks. Only a %
        // 3 == 0 loops: animations 0, 3 and 6.
        spAnimationState_setAnimation(state, a % 2, data->animations[a], a % 3 == 0);
        for (int frame = 0; frame < 4; ++frame)
        {
            // Four steps of 0.3 s carry each animation 1.2 s past its start.
            spAnimationState_update(state, 0.3f);
            spAnimationState_apply(state, skeleton);
            spSkeleton_updateWorldTransform(skeleton);
            // The buffer holds 512 floats, and meshes longer than 256 are skipped before anything
            // is written into it.
            float world[512];
            for (int s = 0; s < skeleton->slotsCount; ++s)
            {
                spSlot* slot = skeleton->drawOrder[s];
                spAttachment* attachment = slot->attachment;
                if (!attachment)
                    continue;
                // A clipping slot starts the clip and skips clipEnd for itself.
                if (attachment->type == SP_ATTACHMENT_CLIPPING)
                {
                    spSkeletonClipping_clipStart(clipping, slot, reinterpret_cast<spClippingAttachment*>(attachment));
                    continue;
                }
                if (attachment->type == SP_ATTACHMENT_MESH)
                {
                    spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
                    const int length = mesh->super.worldVerticesLength;
                    // The mesh needs UVs because clipTriangles takes mesh->uvs; meshes without
                    // them are skipped.
                    if (length > 0 && length <= 256 && mesh->uvs)
                    {
                        spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, length, world, 0, 2);
                        if (spSkeletonClipping_isClipping(clipping))
                            spSkeletonClipping_clipTriangles(clipping, world, length, mesh->triangles,
                                                             mesh->trianglesCount, mesh->uvs, 2);
                    }
                }
                else if (attachment->type == SP_ATTACHMENT_REGION)
                {
                    spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(attachment),
                                                            slot->bone, world, 0, 2);
                }
                spSkeletonClipping_clipEnd(clipping, slot);
            }
            // Ends any clip still open after the pass, so the next frame starts unclipped.
            spSkeletonClipping_clipEnd2(clipping);
        }
    }
    // Disposal runs in the reverse order of creation. The state goes before stateData because it
    // was made from it.
    spSkeletonClipping_dispose(clipping);
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(stateData);
    spSkeleton_dispose(skeleton);
}

} // namespace skeleton_fuzz
