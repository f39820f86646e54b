/*
 * Wraps an atlas attachment loader so that each region and mesh attachment also gets an
 * AttachmentVertices to draw with. Creation is delegated to the inner atlas loader. Configuration
 * then reads the atlas page texture from the attachment's rendererObject, which at that point is
 * read as the atlas region, builds the vertices with the attachment's uvs, and puts them in
 * rendererObject in its place. Disposing an attachment deletes those vertices, and disposing the
 * loader also disposes the inner atlas loader.
 */
#include "editor-support/skeleton/EngineAttachmentLoader.h"

#include "core/VertexTypes.h"
#include "editor-support/skeleton/Atlas.h"
#include "editor-support/skeleton/AtlasAttachmentLoader.h"
#include "editor-support/skeleton/AttachmentVertices.h"
#include "editor-support/skeleton/MeshAttachment.h"
#include "editor-support/skeleton/RegionAttachment.h"
#include "editor-support/skeleton/SkeletonInternal.h"

using skel::AttachmentVertices;

namespace {

// The page's rendererObject is taken as the texture; the result is null when there is no region or
// no page.
tessera::Texture2D* pageTexture(void* region)
{
    const auto* atlasRegion = static_cast<const spAtlasRegion*>(region);
    return atlasRegion && atlasRegion->page ? static_cast<tessera::Texture2D*>(atlasRegion->page->rendererObject)
                                            : nullptr;
}

// uvs holds two floats per vertex, u then v, so it needs at least 2 × vertCount entries.
void setTexCoords(AttachmentVertices* vertices, const float* uvs)
{
    for (int i = 0; i < vertices->triangles.vertCount; ++i)
    {
        vertices->triangles.verts[i].texCoords.u = uvs[i * 2];
        vertices->triangles.verts[i].texCoords.v = uvs[i * 2 + 1];
    }
}

spAttachment* createAttachment(spAttachmentLoader* loader, spSkin* skin, spAttachmentType type, const char* name,
                               const char* path)
{
    // The cast works because super is the first member of EngineAttachmentLoader, so the base
    // pointer is also the outer one.
    auto* self = reinterpret_cast<EngineAttachmentLoader*>(loader);
    spAttachmentLoader* atlasLoader = &self->atlasLoader->super;
    spAttachment* attachment = spAttachmentLoader_createAttachment(atlasLoader, skin, type, name, path);
    // The reader reports this loader's error: carry the atlas loader's over.
    _spAttachmentLoader_setError(loader, atlasLoader->error1, atlasLoader->error2);
    return attachment;
}

void configureAttachment(spAttachmentLoader* loader, spAttachment* attachment)
{
    attachment->attachmentLoader = loader;
    switch (attachment->type)
    {
    case SP_ATTACHMENT_REGION:
    {
        auto* region = reinterpret_cast<spRegionAttachment*>(attachment);
        // A region is drawn as a quad: 4 vertices with 6 triangle indices taken from
        // skel::quadTriangles.
        auto* vertices = new AttachmentVertices(pageTexture(region->rendererObject), 4, skel::quadTriangles, 6);
        setTexCoords(vertices, region->uvs);
        // From here on rendererObject no longer holds the atlas region, so pageTexture must not be
        // applied to this attachment again.
        region->rendererObject = vertices;
        break;
    }
    case SP_ATTACHMENT_MESH:
    {
        auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
        // worldVerticesLength counts floats, two per vertex: for example, 24 floats give 12
        // vertices.
        auto* vertices = new AttachmentVertices(pageTexture(mesh->rendererObject), mesh->super.worldVerticesLength / 2,
                                                mesh->triangles, mesh->trianglesCount);
        // A mesh without uvs keeps the texture coordinates that the AttachmentVertices constructor
        // gave it.
        if (mesh->uvs)
            setTexCoords(vertices, mesh->uvs);
        mesh->rendererObject = vertices;
        break;
    }
    default:
        break;
    }
}

void disposeAttachment(spAttachmentLoader*, spAttachment* attachment)
{
    switch (attachment->type)
    {
    case SP_ATTACHMENT_REGION:
    {
        auto* region = reinterpret_cast<spRegionAttachment*>(attachment);
        delete static_cast<AttachmentVertices*>(region->rendererObject);
        // Cleared so that a second dispose deletes null, which does nothing, instead of deleting
        // twice.
        region->rendererObject = nullptr;
        break;
    }
    case SP_ATTACHMENT_MESH:
    {
        auto* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
        delete static_cast<AttachmentVertices*>(mesh->rendererObject);
        mesh->rendererObject = nullptr;
        break;
    }
    default:
        break;
    }
}

void dispose(spAttachmentLoader* loader)
{
    auto* self = reinterpret_cast<EngineAttachmentLoader*>(loader);
    // This loader owns the inner atlas loader and disposes it before its own deinit.
    spAttachmentLoader_dispose(&self->atlasLoader->super);
    self->atlasLoader = nullptr;
    _spAttachmentLoader_deinit(loader);
}

} // namespace

EngineAttachmentLoader* EngineAttachmentLoader_create(spAtlas* atlas)
{
    EngineAttachmentLoader* self = SP_NEW(EngineAttachmentLoader);
    if (!self)
        return nullptr;
    self->atlasLoader = spAtlasAttachmentLoader_create(atlas);
    // If the atlas loader can't be made or init fails, whatever was created so far is released and
    // null is returned.
    if (!self->atlasLoader ||
        !_spAttachmentLoader_init(&self->super, dispose, createAttachment, configureAttachment, disposeAttachment))
    {
        if (self->atlasLoader)
            spAttachmentLoader_dispose(&self->atlasLoader->super);
        SP_FREE(self);
        return nullptr;
    }
    return self;
}
