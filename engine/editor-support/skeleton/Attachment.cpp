/*
 * Base setup and teardown for attachments plus the shared world transform for vertex attachments.
 * Each attachment gets a heap vtable holding its dispose function and a copy of its name;
 * spAttachment_dispose calls through that vtable, and the dispose functions here chain into
 * _spVertexAttachment_deinit, which runs _spAttachment_deinit before freeing the bone and vertex
 * arrays. Vertex attachments also receive an id from a process-wide atomic counter.
 * spVertexAttachment_computeWorldVertices turns local or weighted vertices, with the slot's deform
 * values, into world positions using bone matrices.
 */
#include "editor-support/skeleton/Attachment.h"

#include <atomic>

#include "editor-support/skeleton/AttachmentLoader.h"
#include "editor-support/skeleton/Bone.h"
#include "editor-support/skeleton/Skeleton.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/Slot.h"

namespace {

// Read, then incremented, at every vertex attachment creation.
std::atomic<unsigned> s_nextVertexAttachmentId{0};

// Kind must hold a spVertexAttachment named super whose own super is the spAttachment; on failure
// the object is freed and null returned.
template <typename Kind> Kind* createKind(const char* name, spAttachmentType type, void (*dispose)(spAttachment*))
{
    Kind* self = SP_NEW(Kind);
    if (!self)
        return nullptr;
    // Runs before the name is copied, so the id counter advances even when the init below fails.
    _spVertexAttachment_init(&self->super);
    if (!_spAttachment_init(&self->super.super, name, type, dispose))
    {
        SP_FREE(self);
        return nullptr;
    }
    return self;
}

void disposeVertexKind(spAttachment* attachment)
{
    // Valid because the spAttachment base sits at the start of spVertexAttachment.
    _spVertexAttachment_deinit(reinterpret_cast<spVertexAttachment*>(attachment));
    SP_FREE(attachment);
}

void disposePath(spAttachment* attachment)
{
    spPathAttachment* self = reinterpret_cast<spPathAttachment*>(attachment);
    _spVertexAttachment_deinit(&self->super);
    // lengths belong only to path attachments, so this kind needs its own dispose.
    SP_FREE(self->lengths);
    SP_FREE(self);
}

} // namespace

int _spAttachment_init(spAttachment* self, const char* name, spAttachmentType type, void (*dispose)(spAttachment*))
{
    _spAttachmentVtable* table = SP_NEW(_spAttachmentVtable);
    char* copy = _spCopyString(name);
    // Both allocations are made before checking, so one failure path frees both; a null name is
    // allowed.
    if (!table || (name && !copy))
    {
        SP_FREE(table);
        SP_FREE(copy);
        return 0;
    }
    table->dispose = dispose;
    self->vtable = table;
    self->name = copy;
    self->type = type;
    return 1;
}

void _spAttachment_deinit(spAttachment* self)
{
    // A loader that created the attachment is told before the vtable and name are freed.
    if (self->attachmentLoader)
        spAttachmentLoader_disposeAttachment(self->attachmentLoader, self);
    SP_FREE(self->vtable);
    SP_FREE(self->name);
}

void _spVertexAttachment_init(spVertexAttachment* self)
{
    const unsigned counter = s_nextVertexAttachmentId.fetch_add(1, std::memory_order_relaxed);
    // The low 16 bits of the counter moved up 11 bits: counter 3 gives 6144, and 65536 wraps back
    // to 0.
    self->id = static_cast<int>((counter & 0xFFFFu) << 11);
}

void _spVertexAttachment_deinit(spVertexAttachment* self)
{
    // Base teardown runs first, then the vertex arrays go.
    _spAttachment_deinit(&self->super);
    SP_FREE(self->bones);
    SP_FREE(self->vertices);
}

void spAttachment_dispose(spAttachment* self)
{
    // Null does nothing; the dispose function frees self, so the pointer is dead afterwards.
    if (self)
        self->vtable->dispose(self);
}

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name)
{
    return createKind<spBoundingBoxAttachment>(name, SP_ATTACHMENT_BOUNDING_BOX, disposeVertexKind);
}

spPathAttachment* spPathAttachment_create(const char* name)
{
    return createKind<spPathAttachment>(name, SP_ATTACHMENT_PATH, disposePath);
}

spPointAttachment* spPointAttachment_create(const char* name)
{
    return createKind<spPointAttachment>(name, SP_ATTACHMENT_POINT, disposeVertexKind);
}

spClippingAttachment* spClippingAttachment_create(const char* name)
{
    return createKind<spClippingAttachment>(name, SP_ATTACHMENT_CLIPPING, disposeVertexKind);
}

void spVertexAttachment_computeWorldVertices(spVertexAttachment* self, spSlot* slot, int start, int count, float* out,
                                             int offset, int stride)
{
    // start and count are in floats (x, y pairs), each output vertex lands stride floats apart:
    // offset 0, count 8, stride 4 gives end 16.
    const int end = offset + (count >> 1) * stride;
    // Unweighted, deform replaces the setup vertices outright; weighted, it is added to each
    // influence as an offset.
    const float* deform = slot->attachmentVerticesCount > 0 ? slot->attachmentVertices : nullptr;
    if (!self->bones)
    {
        // Unweighted vertices are local to the slot's bone, so each is its 2x2 matrix times the
        // point plus the bone's world position.
        const float* vertices = deform ? deform : self->vertices;
        const spBone* bone = slot->bone;
        const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
        const float x = bone->worldX, y = bone->worldY;
        for (int v = start, w = offset; w < end; v += 2, w += stride)
        {
            const float vx = vertices[v], vy = vertices[v + 1];
            out[w] = vx * a + vy * b + x;
            out[w + 1] = vx * c + vy * d + y;
        }
        return;
    }

    // Weighted layout: the bones table holds per vertex a count n and n skeleton bone indices, and
    // vertices hold an x, y, weight triple per influence.
    const int* table = self->bones;
    const float* vertices = self->vertices;
    spBone* const* skeletonBones = slot->bone->skeleton->bones;
    int v = 0, skip = 0;
    // Skips start/2 vertices: with start 4 and a table beginning 2,a,b,1,c this gives v 5, skip 3
    // and b 9.
    for (int i = 0; i < start; i += 2)
    {
        const int n = table[v];
        v += n + 1;
        skip += n;
    }
    int b = skip * 3;
    if (!deform)
    {
        for (int w = offset; w < end; w += stride)
        {
            float wx = 0, wy = 0;
            int n = table[v++];
            // n becomes the table index just past this vertex's bone list.
            n += v;
            for (; v < n; ++v, b += 3)
            {
                const spBone* bone = skeletonBones[table[v]];
                const float vx = vertices[b], vy = vertices[b + 1], weight = vertices[b + 2];
                // Each influence is placed by its own bone's transform and scaled by its weight;
                // the weights' sum gives the vertex.
                wx += (vx * bone->a + vy * bone->b + bone->worldX) * weight;
                wy += (vx * bone->c + vy * bone->d + bone->worldY) * weight;
            }
            out[w] = wx;
            out[w + 1] = wy;
        }
        return;
    }
    // Deform holds two floats per influence, so it starts at skip * 2 and steps 2 while vertices
    // step 3.
    for (int w = offset, f = skip << 1; w < end; w += stride)
    {
        float wx = 0, wy = 0;
        int n = table[v++];
        n += v;
        for (; v < n; ++v, b += 3, f += 2)
        {
            const spBone* bone = skeletonBones[table[v]];
            const float vx = vertices[b] + deform[f], vy = vertices[b + 1] + deform[f + 1], weight = vertices[b + 2];
            wx += (vx * bone->a + vy * bone->b + bone->worldX) * weight;
            wy += (vx * bone->c + vy * bone->d + bone->worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}
