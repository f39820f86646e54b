/*
 * Parses the skeleton binary format into an spSkeletonData. Input is a bounds-checked cursor over
 * big-endian floats and shorts, variable-length integers and length-prefixed strings. Reader walks
 * the sections in a fixed order, because each later section refers by index to records created
 * earlier. Reader fills data in place and advances each count only after storing an item. Failures
 * go into self->error with the byte offset. spSkeletonBinary_readSkeletonData then disposes the
 * partly built data. Linked meshes are queued in the spSkeletonBinary while skins are read,
 * resolved once every skin exists, and the queue is cleared before and after each read.
 */
#include "editor-support/skeleton/SkeletonBinary.h"

#include <cstdio>
#include <cstring>

#include "editor-support/skeleton/Animation.h"
#include "editor-support/skeleton/AttachmentLoader.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/EventData.h"
#include "editor-support/skeleton/MeshAttachment.h"
#include "editor-support/skeleton/RegionAttachment.h"
#include "editor-support/skeleton/SkeletonArrays.h"
#include "editor-support/skeleton/SkeletonData.h"
#include "editor-support/skeleton/SkeletonFile.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/SkeletonReaderSupport.h"
#include "editor-support/skeleton/Skin.h"
#include "editor-support/skeleton/SlotData.h"

// Sections: the input; reader state and failures; vertex lists and attachments; skins; setup
// records; animations; the stream.

namespace {

// ---- The input ----------------------------------------------------------------------------------

// A cursor that never reads past the end: a read beyond it marks the input failed and gives 0.
struct Input
{
    // Kept only so that offset can report how far into the input a failure happened.
    const unsigned char* begin;
    const unsigned char* cursor;
    const unsigned char* end;
    // Sticky: once set, has refuses every later read, so each reader yields 0 from then on.
    // Callers may do several reads and check failed once afterwards.
    bool failed = false;

    size_t left() const { return static_cast<size_t>(end - cursor); }
    long offset() const { return static_cast<long>(cursor - begin); }

    // Every read funnels through here, so a short input is never read past its end, whatever the
    // caller does with the zeros it gets.
    bool has(size_t bytes)
    {
        if (failed || left() < bytes)
        {
            failed = true;
            return false;
        }
        return true;
    }

    unsigned char byte() { return has(1) ? *cursor++ : 0; }
    signed char signedByte() { return static_cast<signed char>(byte()); }
    bool boolean() { return byte() != 0; }
    void skip(size_t bytes)
    {
        if (has(bytes))
            cursor += bytes;
    }

    // Four big-endian bytes give the IEEE bit pattern, copied into a float with memcpy rather than
    // a pointer cast. Bytes 3F 80 00 00 give 1.0f.
    float number()
    {
        if (!has(4))
            return 0;
        const uint32_t bits = (static_cast<uint32_t>(cursor[0]) << 24) | (static_cast<uint32_t>(cursor[1]) << 16) |
                              (static_cast<uint32_t>(cursor[2]) << 8) | cursor[3];
        cursor += 4;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    unsigned short unsignedShort()
    {
        if (!has(2))
            return 0;
        // Big-endian: bytes 01 02 give 258.
        const unsigned short value = static_cast<unsigned short>((cursor[0] << 8) | cursor[1]);
        cursor += 2;
        return value;
    }

    // Little-endian groups of 7 bits, with the high bit of each byte meaning more bytes follow.
    // Bytes AC 02 give 44 + (2 << 7) = 300. The fifth byte (shift 28) is taken whole and ends the
    // loop, so no more than five bytes are consumed, and its bits above the 32nd are shifted out.
    uint32_t varint()
    {
        uint32_t value = 0;
        for (int shift = 0; shift < 35; shift += 7)
        {
            const unsigned char b = byte();
            if (failed)
                return 0;
            value |= static_cast<uint32_t>(b & (shift == 28 ? 0xFF : 0x7F)) << shift;
            if (!(b & 0x80) || shift == 28)
                break;
        }
        return value;
    }

    int signedVarint()
    {
        const uint32_t v = varint();
        // Zig-zag decoding: 1 gives -1, 2 gives 1, 3 gives -2, so small negative numbers stay
        // short on the wire.
        return static_cast<int>((v >> 1) ^ (0u - (v & 1)));
    }

    // A string the caller owns (null for none); false when it runs past the end.
    bool string(char** out)
    {
        *out = nullptr;
        // The length counts one more than the characters: 0 means no string (null), 1 means an
        // empty string, and n means n - 1 bytes follow.
        const uint32_t length = varint();
        if (failed)
            return false;
        if (length == 0)
            return true;
        // The bytes are checked before anything is allocated, so a huge length on a short input
        // fails without allocating it.
        if (!has(length - 1))
            return false;
        // length bytes leave room for the terminator written after the copied length - 1
        // characters.
        char* text = static_cast<char*>(_spMalloc(length, __FILE__, __LINE__));
        if (!text)
        {
            failed = true;
            return false;
        }
        std::memcpy(text, cursor, length - 1);
        text[length - 1] = 0;
        cursor += length - 1;
        *out = text;
        return true;
    }

    void color(spColor* color)
    {
        const unsigned char r = byte(), g = byte(), b = byte(), a = byte();
        // Each channel byte maps onto 0 to 1, so 255 gives 1.0 and 0 gives 0.0.
        spColor_setFromFloats(color, r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }
};

// An owned string released at the end of the scope.
struct Text
{
    char* value = nullptr;
    ~Text() { SP_FREE(value); }
    // Hands the string over to the caller, and the destructor then frees nothing.
    char* take()
    {
        char* taken = value;
        value = nullptr;
        return taken;
    }
};

// ---- Reader state and failures ------------------------------------------------------------------

struct Reader
{
    // self supplies the attachment loader, the error string and the linked-mesh queue.
    spSkeletonBinary* self;
    // Filled in place; every *Count field is advanced only right after its item is stored, so the
    // counts always cover exactly the filled entries when a read stops midway.
    spSkeletonData* data;
    Input input;
    float scale;
    // Set by the header; decides whether the optional fields in bones, attachments and the header
    // itself are present in the stream.
    bool nonessential = false;

    bool fail(const char* prefix, const char* subject)
    {
        // Returns false so that callers can write return fail(...).
        _spSkeletonReader_setError(&self->error, prefix, subject);
        return false;
    }

    // "Invalid skeleton binary: " + what + where it was being read.
    bool invalid(const char* what)
    {
        // snprintf truncates an over-long message to the buffer instead of overrunning it.
        char subject[160];
        std::snprintf(subject, sizeof subject, "%s at byte %ld", what, input.offset());
        return fail("Invalid skeleton binary: ", subject);
    }

    // A count of items of at least minimumBytes each that fit in what is left.
    bool count(int* out, size_t minimumBytes, const char* what)
    {
        // Rejects values that do not fit an int, and counts larger than the rest of the input
        // could hold at minimumBytes per item. With 100 bytes left and 4 bytes per item, at most
        // 25 pass. Allocations sized by a count therefore stay in proportion to the input.
        const uint32_t value = input.varint();
        if (input.failed)
            return invalid(what);
        if (value > 0x7FFFFFFFu || (minimumBytes > 0 && value > input.left() / minimumBytes))
            return invalid(what);
        *out = static_cast<int>(value);
        return true;
    }

    // An index below limit.
    bool reference(int* out, int limit, const char* what)
    {
        // A limit of 0 rejects every value, so a reference into an empty list always fails.
        const uint32_t value = input.varint();
        if (input.failed || value >= static_cast<uint32_t>(limit))
            return invalid(what);
        *out = static_cast<int>(value);
        return true;
    }

    // invalid runs only when the input string fails, which keeps the error of the first failure.
    bool string(char** out, const char* what) { return input.string(out) || invalid(what); }

    // Turns the sticky failure left by a run of unchecked number or byte reads into an error
    // naming the record.
    bool ended(const char* what) { return !input.failed || invalid(what); }

    // ---- Vertex lists and attachments -----------------------------------------------------------

    struct Vertices
    {
        int* bones = nullptr;
        int bonesCount = 0;
        float* vertices = nullptr;
        int verticesCount = 0;
        int worldVerticesLength = 0;
        // Frees whatever was not moved into an attachment, so early returns in readAttachment leak
        // nothing.
        ~Vertices()
        {
            SP_FREE(bones);
            SP_FREE(vertices);
        }
        void moveTo(spVertexAttachment* attachment)
        {
            attachment->bones = bones;
            attachment->bonesCount = bonesCount;
            attachment->vertices = vertices;
            attachment->verticesCount = verticesCount;
            attachment->worldVerticesLength = worldVerticesLength;
            // Nulling the pointers stops the destructor from freeing arrays the attachment now
            // owns.
            bones = nullptr;
            vertices = nullptr;
        }
    };

    bool readVertices(int vertexCount, Vertices* out)
    {
        // World vertices are always two per vertex, whether the list is weighted or not.
        out->worldVerticesLength = vertexCount * 2;
        const bool weighted = input.boolean();
        if (!weighted)
        {
            // Eight bytes per vertex (two floats) are checked before the allocation, so a large
            // count on a short input is refused first.
            if (!input.has(static_cast<size_t>(vertexCount) * 8))
                return invalid("vertices");
            const int length = vertexCount * 2;
            out->vertices = SP_MALLOC(float, length > 0 ? length : 1);
            if (!out->vertices)
                return invalid("vertices");
            for (int i = 0; i < length; ++i)
                out->vertices[i] = scale == 1 ? input.number() : input.number() * scale;
            out->verticesCount = length;
            return true;
        }
        // Start at 3 ints and 9 floats per vertex; both arrays grow through add when a vertex has
        // more bones than that.
        spIntArray* bones = spIntArray_create(vertexCount * 3 > 0 ? vertexCount * 3 : 1);
        spFloatArray* weights = spFloatArray_create(vertexCount * 9 > 0 ? vertexCount * 9 : 1);
        bool ok = bones && weights;
        for (int i = 0; ok && i < vertexCount; ++i)
        {
            int boneCount = 0;
            // The bones list stores, per vertex, its bone count followed by the indices, and the
            // weights list stores x, y and weight per bone. A vertex with two bones adds 2, b0, b1
            // and six floats. Each bone record takes at least 13 bytes: a one-byte index and three
            // floats.
            ok = count(&boneCount, 13, "vertex bone count") && spIntArray_add(bones, boneCount);
            for (int b = 0; ok && b < boneCount; ++b)
            {
                int bone = 0;
                ok = reference(&bone, data->bonesCount, "vertex bone") && spIntArray_add(bones, bone);
                const float x = input.number() * scale, y = input.number() * scale, weight = input.number();
                ok = ok && spFloatArray_add(weights, x) && spFloatArray_add(weights, y) &&
                     spFloatArray_add(weights, weight);
            }
        }
        ok = ok && !input.failed;
        if (ok)
        {
            // The arrays' buffers are taken over and nulled, so the disposes below free only the
            // records.
            out->bones = bones->items;
            out->bonesCount = bones->size;
            out->vertices = weights->items;
            out->verticesCount = weights->size;
            bones->items = nullptr;
            weights->items = nullptr;
        }
        spIntArray_dispose(bones);
        spFloatArray_dispose(weights);
        // An error set by count or reference is kept; a failure without one (an allocation or a
        // short input) gets a generic one.
        return ok || (self->error ? false : invalid("vertices"));
    }

    bool readVertexCount(int* vertexCount)
    {
        // Every vertex takes at least 8 bytes (two floats) or, weighted, a bone count.
        return count(vertexCount, 1, "vertex count") && (*vertexCount <= 0x3FFFFFFF || invalid("vertex count"));
    }

    // Takes ownership of the parent and skin names, and frees them itself when the queue cannot
    // grow.
    bool queueLinkedMesh(char* parent, char* skin, int slotIndex, spMeshAttachment* mesh)
    {
        if (self->linkedMeshCount == self->linkedMeshCapacity)
        {
            // The first growth gives 8 slots and each later one doubles: 0, then 8, then 16.
            const int capacity = self->linkedMeshCount < 4 ? 8 : self->linkedMeshCapacity * 2;
            auto* grown = SP_CALLOC(_spSkeletonBinaryLinkedMesh, capacity);
            if (!grown)
            {
                SP_FREE(parent);
                SP_FREE(skin);
                return invalid("linked meshes");
            }
            if (self->linkedMeshCount > 0)
                std::memcpy(grown, self->linkedMeshes,
                            sizeof(_spSkeletonBinaryLinkedMesh) * static_cast<size_t>(self->linkedMeshCount));
            SP_FREE(self->linkedMeshes);
            self->linkedMeshes = grown;
            self->linkedMeshCapacity = capacity;
        }
        // Parents are looked up after every skin is read, because a linked mesh may name a parent
        // in a skin that comes later.
        self->linkedMeshes[self->linkedMeshCount++] = {parent, skin, slotIndex, mesh};
        return true;
    }

    spAttachment* create(spSkin* skin, spAttachmentType type, const char* name, const char* path, bool* ok)
    {
        spAttachmentLoader* loader = self->attachmentLoader;
        // The loader may return null without setting error1 to skip an attachment, in which case
        // *ok is left as it was.
        spAttachment* attachment = spAttachmentLoader_createAttachment(loader, skin, type, name, path);
        // As the JSON reader: a loader failure (a missing region) fails the read.
        if (!attachment && loader->error1)
            *ok = fail(loader->error1, loader->error2);
        return attachment;
    }

    // One attachment; *attachment stays null when the loader skipped it (its bytes are consumed).
    bool readAttachment(spSkin* skin, int slotIndex, const char* key, spAttachment** attachment)
    {
        Text ownName;
        if (!string(&ownName.value, "attachment name"))
            return false;
        // An attachment without its own name takes the skin entry's key.
        const char* name = ownName.value ? ownName.value : key;
        const int kind = input.byte();
        if (input.failed)
            return invalid("attachment kind");
        spAttachmentLoader* loader = self->attachmentLoader;
        bool ok = true;
        // Each branch reads every field before asking the loader, so an attachment the loader
        // skips still leaves the cursor on the next record.
        switch (kind)
        {
        case SP_ATTACHMENT_REGION:
        {
            Text path;
            if (!string(&path.value, "region path"))
                return false;
            const float rotation = input.number(), x = input.number() * scale, y = input.number() * scale;
            const float scaleX = input.number(), scaleY = input.number();
            const float width = input.number() * scale, height = input.number() * scale;
            spColor color;
            input.color(&color);
            if (input.failed)
                return invalid("region");
            // The region path defaults to the attachment name.
            const char* regionPath = path.value ? path.value : name;
            spAttachment* created = create(skin, SP_ATTACHMENT_REGION, name, regionPath, &ok);
            if (!created)
                return ok;
            *attachment = created;
            spRegionAttachment* region = reinterpret_cast<spRegionAttachment*>(created);
            if (!_spReplaceString(&region->path, regionPath))
                return invalid("region path");
            region->rotation = rotation;
            region->x = x;
            region->y = y;
            region->scaleX = scaleX;
            region->scaleY = scaleY;
            region->width = width;
            region->height = height;
            region->color = color;
            // Runs after all region fields are set, since the offsets come from them.
            spRegionAttachment_updateOffset(region);
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
        {
            int vertexCount = 0;
            Vertices vertices;
            if (!readVertexCount(&vertexCount) || !readVertices(vertexCount, &vertices))
                return false;
            // Four nonessential bytes are present only when the header says so, and are skipped.
            if (nonessential)
                input.skip(4);
            if (input.failed)
                return invalid("bounding box");
            spAttachment* created = create(skin, SP_ATTACHMENT_BOUNDING_BOX, name, nullptr, &ok);
            if (!created)
                return ok;
            *attachment = created;
            vertices.moveTo(reinterpret_cast<spVertexAttachment*>(created));
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        case SP_ATTACHMENT_MESH:
        {
            Text path;
            if (!string(&path.value, "mesh path"))
                return false;
            spColor color;
            input.color(&color);
            int vertexCount = 0;
            // The UVs, two floats per vertex, are checked against the input before they are
            // allocated.
            if (!readVertexCount(&vertexCount) || !input.has(static_cast<size_t>(vertexCount) * 8))
                return invalid("mesh uvs");
            const int uvCount = vertexCount * 2;
            float* regionUVs = SP_MALLOC(float, uvCount > 0 ? uvCount : 1);
            if (!regionUVs)
                return invalid("mesh uvs");
            for (int i = 0; i < uvCount; ++i)
                regionUVs[i] = input.number();
            int trianglesCount = 0;
            unsigned short* triangles = nullptr;
            // A count failure leaves triangles null, so valid becomes false and the error from
            // count is kept.
            if (count(&trianglesCount, 2, "mesh triangle count"))
                triangles = SP_MALLOC(unsigned short, trianglesCount > 0 ? trianglesCount : 1);
            bool valid = triangles != nullptr;
            for (int i = 0; valid && i < trianglesCount; ++i)
            {
                triangles[i] = input.unsignedShort();
                // Indices past the vertices would be read past the world vertices.
                valid = triangles[i] < vertexCount;
            }
            Vertices vertices;
            valid = valid && !input.failed && readVertices(vertexCount, &vertices);
            // The hull is given in vertices; hullLength stores it doubled, in floats, matching the
            // world vertices.
            const uint32_t hull = valid ? input.varint() : 0;
            int edgesCount = 0;
            int* edges = nullptr;
            float width = 0, height = 0;
            if (valid && nonessential)
            {
                valid = count(&edgesCount, 2, "mesh edge count");
                edges = valid ? SP_MALLOC(int, edgesCount > 0 ? edgesCount : 1) : nullptr;
                valid = valid && edges;
                // Edges are stored as ints but read as unsigned shorts.
                for (int i = 0; valid && i < edgesCount; ++i)
                    edges[i] = input.unsignedShort();
                width = input.number() * scale;
                height = input.number() * scale;
            }
            valid = valid && !input.failed;
            spAttachment* created = nullptr;
            if (valid)
                created = create(skin, SP_ATTACHMENT_MESH, name, path.value ? path.value : name, &ok);
            // Every buffer read so far is freed whether the data was bad or the loader skipped the
            // mesh; the Vertices destructor frees the vertex lists.
            if (!created)
            {
                SP_FREE(regionUVs);
                SP_FREE(triangles);
                SP_FREE(edges);
                if (!valid)
                    return self->error ? false : invalid("mesh");
                return ok;
            }
            *attachment = created;
            spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(created);
            // From here on the mesh owns regionUVs, triangles and edges.
            mesh->regionUVs = regionUVs;
            mesh->triangles = triangles;
            mesh->trianglesCount = trianglesCount;
            mesh->edges = edges;
            mesh->edgesCount = edges ? edgesCount : 0;
            mesh->width = width;
            mesh->height = height;
            mesh->color = color;
            mesh->hullLength = static_cast<int>(hull * 2);
            vertices.moveTo(&mesh->super);
            // UVs are computed only after the path and vertices are in place.
            if (!_spReplaceString(&mesh->path, path.value ? path.value : name) || !spMeshAttachment_updateUVs(mesh))
                return invalid("mesh");
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        case SP_ATTACHMENT_LINKED_MESH:
        {
            Text path, skinName, parent;
            if (!string(&path.value, "linked mesh path"))
                return false;
            spColor color;
            input.color(&color);
            if (!string(&skinName.value, "linked mesh skin") || !string(&parent.value, "linked mesh parent"))
                return false;
            // Read as a boolean and stored as an int flag.
            const int inheritDeform = input.boolean();
            float width = 0, height = 0;
            if (nonessential)
            {
                width = input.number() * scale;
                height = input.number() * scale;
            }
            if (input.failed)
                return invalid("linked mesh");
            spAttachment* created = create(skin, SP_ATTACHMENT_LINKED_MESH, name, path.value ? path.value : name, &ok);
            if (!created)
                return ok;
            *attachment = created;
            spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(created);
            if (!_spReplaceString(&mesh->path, path.value ? path.value : name))
                return invalid("linked mesh");
            mesh->color = color;
            mesh->inheritDeform = inheritDeform;
            mesh->width = width;
            mesh->height = height;
            // The mesh's UVs and configuration wait for resolveLinkedMeshes, once its parent is
            // set.
            return queueLinkedMesh(parent.take(), skinName.take(), slotIndex, mesh);
        }
        case SP_ATTACHMENT_PATH:
        {
            const int closed = input.boolean(), constantSpeed = input.boolean();
            int vertexCount = 0;
            Vertices vertices;
            if (!readVertexCount(&vertexCount) || !readVertices(vertexCount, &vertices))
                return false;
            // One length per three vertices: a vertex count of 9 gives 3 lengths.
            const int lengthsLength = vertexCount / 3;
            if (!input.has(static_cast<size_t>(lengthsLength) * 4))
                return invalid("path lengths");
            float* lengths = SP_MALLOC(float, lengthsLength > 0 ? lengthsLength : 1);
            if (!lengths)
                return invalid("path lengths");
            for (int i = 0; i < lengthsLength; ++i)
                lengths[i] = input.number() * scale;
            if (nonessential)
                input.skip(4);
            // The loader is not asked when the input has already run out.
            spAttachment* created = input.failed ? nullptr : create(skin, SP_ATTACHMENT_PATH, name, nullptr, &ok);
            if (!created)
            {
                SP_FREE(lengths);
                return input.failed ? invalid("path") : ok;
            }
            *attachment = created;
            spPathAttachment* pathAttachment = reinterpret_cast<spPathAttachment*>(created);
            pathAttachment->closed = closed;
            pathAttachment->constantSpeed = constantSpeed;
            pathAttachment->lengths = lengths;
            pathAttachment->lengthsLength = lengthsLength;
            vertices.moveTo(&pathAttachment->super);
            return true;
        }
        case SP_ATTACHMENT_POINT:
        {
            const float rotation = input.number(), x = input.number() * scale, y = input.number() * scale;
            spColor color;
            // Without nonessential data the point keeps the colour the loader gave it.
            const bool hasColor = nonessential;
            if (hasColor)
                input.color(&color);
            if (input.failed)
                return invalid("point");
            spAttachment* created = create(skin, SP_ATTACHMENT_POINT, name, nullptr, &ok);
            if (!created)
                return ok;
            *attachment = created;
            spPointAttachment* point = reinterpret_cast<spPointAttachment*>(created);
            point->rotation = rotation;
            point->x = x;
            point->y = y;
            if (hasColor)
                point->color = color;
            return true;
        }
        case SP_ATTACHMENT_CLIPPING:
        {
            int endSlot = 0, vertexCount = 0;
            Vertices vertices;
            if (!reference(&endSlot, data->slotsCount, "clipping end slot") || !readVertexCount(&vertexCount) ||
                !readVertices(vertexCount, &vertices))
                return false;
            if (nonessential)
                input.skip(4);
            if (input.failed)
                return invalid("clipping");
            spAttachment* created = create(skin, SP_ATTACHMENT_CLIPPING, name, nullptr, &ok);
            if (!created)
                return ok;
            *attachment = created;
            spClippingAttachment* clip = reinterpret_cast<spClippingAttachment*>(created);
            vertices.moveTo(&clip->super);
            // The end slot index was checked against slotsCount, so this lookup stays in range.
            clip->endSlot = data->slots[endSlot];
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        default:
            // The rest of this attachment cannot be told from what follows it.
            return invalid("attachment kind");
        }
    }

    // ---- Skins ----------------------------------------------------------------------------------

    // A skin body; *skin is null when it has no slots.
    bool readSkin(const char* name, bool keepEmpty, spSkin** skin)
    {
        *skin = nullptr;
        int slotCount = 0;
        // Each slot entry takes at least two bytes: a slot index and an attachment count.
        if (!count(&slotCount, 2, "skin slot count"))
            return false;
        // An empty default skin is not created at all; further skins pass keepEmpty and get an
        // empty skin instead.
        if (slotCount == 0 && !keepEmpty)
            return true;
        *skin = spSkin_create(name);
        if (!*skin)
            return invalid("skin");
        for (int i = 0; i < slotCount; ++i)
        {
            int slotIndex = 0, attachmentCount = 0;
            if (!reference(&slotIndex, data->slotsCount, "skin slot") ||
                !count(&attachmentCount, 3, "skin attachment count"))
                return false;
            for (int a = 0; a < attachmentCount; ++a)
            {
                Text key;
                if (!string(&key.value, "skin attachment key"))
                    return false;
                spAttachment* attachment = nullptr;
                const bool read = readAttachment(*skin, slotIndex, key.value, &attachment);
                if (attachment && (!read || !spSkin_addAttachment(*skin, slotIndex, key.value, attachment)))
                {
                    // A linked mesh queued by readAttachment but then thrown away is taken off the
                    // queue first, so resolveLinkedMeshes never reaches a disposed mesh.
                    if (self->linkedMeshCount > 0 && self->linkedMeshes[self->linkedMeshCount - 1].mesh ==
                                                         reinterpret_cast<spMeshAttachment*>(attachment))
                    {
                        --self->linkedMeshCount;
                        SP_FREE(self->linkedMeshes[self->linkedMeshCount].parent);
                        SP_FREE(self->linkedMeshes[self->linkedMeshCount].skin);
                    }
                    spAttachment_dispose(attachment);
                    // An error that readAttachment already reported is kept; otherwise the failure
                    // came from adding to the skin.
                    return read ? invalid("skin attachment") : false;
                }
                // Covers a failure that left no attachment behind, after the loader skipped it or
                // before it was created.
                if (!read)
                    return false;
            }
        }
        return true;
    }

    bool readSkins()
    {
        spSkin* defaultSkin = nullptr;
        // The default skin is read first and, unlike further skins, has no name in the stream.
        if (!readSkin("default", false, &defaultSkin))
        {
            spSkin_dispose(defaultSkin);
            return false;
        }
        int further = 0;
        if (!count(&further, 1, "skin count"))
        {
            spSkin_dispose(defaultSkin);
            return false;
        }
        // Default skin plus further skins: a default skin with slots and 2 further skins give 3
        // entries, and no default skin gives 2.
        const int total = further + (defaultSkin ? 1 : 0);
        // At least one entry is allocated, so an empty skin list still gets a non-null array.
        data->skins = SP_CALLOC(spSkin*, total > 0 ? total : 1);
        if (!data->skins)
        {
            spSkin_dispose(defaultSkin);
            return invalid("skins");
        }
        if (defaultSkin)
        {
            data->skins[data->skinsCount++] = defaultSkin;
            data->defaultSkin = defaultSkin;
        }
        for (int i = 0; i < further; ++i)
        {
            Text name;
            if (!string(&name.value, "skin name"))
                return false;
            // A further skin without slots is kept, empty, so that nothing walks a null skin.
            spSkin* skin = nullptr;
            const bool read = readSkin(name.value, true, &skin);
            // Stored even when the read failed partway, so disposing the data also frees the
            // partly read skin.
            if (skin)
                data->skins[data->skinsCount++] = skin;
            if (!read)
                return false;
        }
        return true;
    }

    bool resolveLinkedMeshes()
    {
        for (int i = 0; i < self->linkedMeshCount; ++i)
        {
            const _spSkeletonBinaryLinkedMesh& linked = self->linkedMeshes[i];
            // A linked mesh with no skin name looks in the default skin.
            spSkin* skin = linked.skin ? spSkeletonData_findSkin(data, linked.skin) : data->defaultSkin;
            if (!skin)
                return fail("Skin not found: ", linked.skin);
            spAttachment* parent = spSkin_getAttachment(skin, linked.slotIndex, linked.parent);
            // The parent must be a plain mesh; a linked mesh as parent is refused.
            if (!parent || parent->type != SP_ATTACHMENT_MESH)
                return fail("Parent mesh not found: ", linked.parent);
            // Only after the parent is set can the UVs be computed and the loader configure the
            // mesh.
            spMeshAttachment_setParentMesh(linked.mesh, reinterpret_cast<spMeshAttachment*>(parent));
            if (!spMeshAttachment_updateUVs(linked.mesh))
                return invalid("linked mesh");
            spAttachmentLoader_configureAttachment(self->attachmentLoader, &linked.mesh->super.super);
        }
        return true;
    }

    // ---- Setup records --------------------------------------------------------------------------

    bool readHeader()
    {
        if (!string(&data->hash, "hash") || !string(&data->version, "version"))
            return false;
        // An empty hash or version string is stored as null, the same as an absent one.
        if (data->hash && !data->hash[0])
        {
            SP_FREE(data->hash);
            data->hash = nullptr;
        }
        if (data->version && !data->version[0])
        {
            SP_FREE(data->version);
            data->version = nullptr;
        }
        data->width = input.number();
        data->height = input.number();
        nonessential = input.boolean();
        // The nonessential header carries a float and a string that are read and discarded.
        if (nonessential)
        {
            input.number();
            Text dropped;
            if (!string(&dropped.value, "header"))
                return false;
        }
        return ended("header");
    }

    bool readBones()
    {
        int bonesCount = 0;
        // A bone takes at least 33 bytes: a one-byte name length and eight floats.
        if (!count(&bonesCount, 33, "bone count"))
            return false;
        data->bones = SP_CALLOC(spBoneData*, bonesCount > 0 ? bonesCount : 1);
        if (!data->bones)
            return invalid("bones");
        for (int i = 0; i < bonesCount; ++i)
        {
            Text name;
            if (!string(&name.value, "bone name"))
                return false;
            spBoneData* parent = nullptr;
            if (i > 0)
            {
                // Parents come before their children.
                int parentIndex = 0;
                // The parent index must be below i, so it always names a bone created earlier:
                // bone 3 may have parent 0, 1 or 2.
                if (!reference(&parentIndex, i, "bone parent"))
                    return false;
                parent = data->bones[parentIndex];
            }
            spBoneData* bone = spBoneData_create(i, name.value, parent);
            if (!bone)
                return invalid("bone");
            data->bones[data->bonesCount++] = bone;
            bone->rotation = input.number();
            bone->x = input.number() * scale;
            bone->y = input.number() * scale;
            bone->scaleX = input.number();
            bone->scaleY = input.number();
            bone->shearX = input.number();
            bone->shearY = input.number();
            bone->length = input.number() * scale;
            const uint32_t mode = input.varint();
            // A mode beyond the last known one leaves the transform mode that spBoneData_create
            // set.
            if (mode <= SP_TRANSFORMMODE_NOSCALEORREFLECTION)
                bone->transformMode = static_cast<spTransformMode>(mode);
            if (nonessential)
                input.skip(4);
            if (!ended("bone"))
                return false;
        }
        return true;
    }

    bool readSlots()
    {
        int slotsCount = 0;
        if (!count(&slotsCount, 11, "slot count"))
            return false;
        data->slots = SP_CALLOC(spSlotData*, slotsCount > 0 ? slotsCount : 1);
        if (!data->slots)
            return invalid("slots");
        for (int i = 0; i < slotsCount; ++i)
        {
            Text name;
            int boneIndex = 0;
            if (!string(&name.value, "slot name") || !reference(&boneIndex, data->bonesCount, "slot bone"))
                return false;
            spSlotData* slot = spSlotData_create(i, name.value, data->bones[boneIndex]);
            if (!slot)
                return invalid("slot");
            data->slots[data->slotsCount++] = slot;
            input.color(&slot->color);
            // The dark colour is read alpha first, and its alpha byte is not used. All four bytes
            // 0xFF mean the slot has no dark colour, and darkColor stays null.
            const unsigned char a = input.byte(), r = input.byte(), g = input.byte(), b = input.byte();
            if (!(a == 0xFF && r == 0xFF && g == 0xFF && b == 0xFF))
            {
                slot->darkColor = spColor_create();
                if (!slot->darkColor)
                    return invalid("slot");
                spColor_setFromFloats(slot->darkColor, r / 255.0f, g / 255.0f, b / 255.0f, 1);
            }
            Text attachment;
            if (!string(&attachment.value, "slot attachment"))
                return false;
            // The slot takes over the name, which stays null when the stream has none.
            slot->attachmentName = attachment.take();
            const uint32_t blend = input.varint();
            // A blend mode beyond the last known one falls back to normal.
            slot->blendMode = blend <= SP_BLEND_MODE_SCREEN ? static_cast<spBlendMode>(blend) : SP_BLEND_MODE_NORMAL;
            if (!ended("slot"))
                return false;
        }
        return true;
    }

    bool readConstraintBones(spBoneData*** bones, int* bonesCount)
    {
        int count = 0;
        // this->count is needed because the local count hides the member function.
        if (!this->count(&count, 1, "constraint bone count"))
            return false;
        *bones = SP_CALLOC(spBoneData*, count > 0 ? count : 1);
        if (!*bones)
            return invalid("constraint bones");
        for (int i = 0; i < count; ++i)
        {
            int index = 0;
            if (!reference(&index, data->bonesCount, "constraint bone"))
                return false;
            (*bones)[(*bonesCount)++] = data->bones[index];
        }
        return true;
    }

    bool readIk()
    {
        int constraints = 0;
        if (!count(&constraints, 4, "IK constraint count"))
            return false;
        data->ikConstraints = SP_CALLOC(spIkConstraintData*, constraints > 0 ? constraints : 1);
        if (!data->ikConstraints)
            return invalid("IK constraints");
        for (int i = 0; i < constraints; ++i)
        {
            Text name;
            if (!string(&name.value, "IK constraint name"))
                return false;
            spIkConstraintData* constraint = spIkConstraintData_create(name.value);
            if (!constraint)
                return invalid("IK constraint");
            data->ikConstraints[data->ikConstraintsCount++] = constraint;
            // Masked to 31 bits so that the order never turns negative as an int.
            constraint->order = static_cast<int>(input.varint() & 0x7FFFFFFF);
            int target = 0;
            if (!readConstraintBones(&constraint->bones, &constraint->bonesCount) ||
                !reference(&target, data->bonesCount, "IK target"))
                return false;
            constraint->target = data->bones[target];
            constraint->mix = input.number();
            // A signed byte, so 0xFF reads as -1.
            constraint->bendDirection = input.signedByte();
            if (!ended("IK constraint"))
                return false;
        }
        return true;
    }

    bool readTransforms()
    {
        int constraints = 0;
        if (!count(&constraints, 4, "transform constraint count"))
            return false;
        data->transformConstraints = SP_CALLOC(spTransformConstraintData*, constraints > 0 ? constraints : 1);
        if (!data->transformConstraints)
            return invalid("transform constraints");
        for (int i = 0; i < constraints; ++i)
        {
            Text name;
            if (!string(&name.value, "transform constraint name"))
                return false;
            spTransformConstraintData* constraint = spTransformConstraintData_create(name.value);
            if (!constraint)
                return invalid("transform constraint");
            data->transformConstraints[data->transformConstraintsCount++] = constraint;
            constraint->order = static_cast<int>(input.varint() & 0x7FFFFFFF);
            int target = 0;
            if (!readConstraintBones(&constraint->bones, &constraint->bonesCount) ||
                !reference(&target, data->bonesCount, "transform target"))
                return false;
            constraint->target = data->bones[target];
            constraint->local = input.boolean();
            constraint->relative = input.boolean();
            constraint->offsetRotation = input.number();
            constraint->offsetX = input.number() * scale;
            constraint->offsetY = input.number() * scale;
            constraint->offsetScaleX = input.number();
            constraint->offsetScaleY = input.number();
            constraint->offsetShearY = input.number();
            constraint->rotateMix = input.number();
            constraint->translateMix = input.number();
            constraint->scaleMix = input.number();
            constraint->shearMix = input.number();
            if (!ended("transform constraint"))
                return false;
        }
        return true;
    }

    bool readPaths()
    {
        int constraints = 0;
        if (!count(&constraints, 4, "path constraint count"))
            return false;
        data->pathConstraints = SP_CALLOC(spPathConstraintData*, constraints > 0 ? constraints : 1);
        if (!data->pathConstraints)
            return invalid("path constraints");
        for (int i = 0; i < constraints; ++i)
        {
            Text name;
            if (!string(&name.value, "path constraint name"))
                return false;
            spPathConstraintData* constraint = spPathConstraintData_create(name.value);
            if (!constraint)
                return invalid("path constraint");
            data->pathConstraints[data->pathConstraintsCount++] = constraint;
            constraint->order = static_cast<int>(input.varint() & 0x7FFFFFFF);
            int target = 0;
            if (!readConstraintBones(&constraint->bones, &constraint->bonesCount) ||
                !reference(&target, data->slotsCount, "path target"))
                return false;
            // Unlike IK and transform targets, the path target is a slot.
            constraint->target = data->slots[target];
            // Modes out of range read as the first of each.
            const uint32_t position = input.varint(), spacing = input.varint(), rotate = input.varint();
            constraint->positionMode =
                position <= SP_POSITION_MODE_PERCENT ? static_cast<spPositionMode>(position) : SP_POSITION_MODE_FIXED;
            constraint->spacingMode =
                spacing <= SP_SPACING_MODE_PERCENT ? static_cast<spSpacingMode>(spacing) : SP_SPACING_MODE_LENGTH;
            constraint->rotateMode =
                rotate <= SP_ROTATE_MODE_CHAIN_SCALE ? static_cast<spRotateMode>(rotate) : SP_ROTATE_MODE_TANGENT;
            constraint->offsetRotation = input.number();
            constraint->position = input.number();
            // Only a fixed position is a distance to scale; percent positions stay as read.
            if (constraint->positionMode == SP_POSITION_MODE_FIXED)
                constraint->position *= scale;
            constraint->spacing = input.number();
            // Length and fixed spacing are distances and are scaled; percent spacing is not.
            if (constraint->spacingMode == SP_SPACING_MODE_LENGTH || constraint->spacingMode == SP_SPACING_MODE_FIXED)
                constraint->spacing *= scale;
            constraint->rotateMix = input.number();
            constraint->translateMix = input.number();
            if (!ended("path constraint"))
                return false;
        }
        return true;
    }

    bool readEvents()
    {
        int events = 0;
        if (!count(&events, 6, "event count"))
            return false;
        data->events = SP_CALLOC(spEventData*, events > 0 ? events : 1);
        if (!data->events)
            return invalid("events");
        for (int i = 0; i < events; ++i)
        {
            Text name;
            if (!string(&name.value, "event name"))
                return false;
            spEventData* event = spEventData_create(name.value);
            if (!event)
                return invalid("event");
            data->events[data->eventsCount++] = event;
            // Zig-zag decoded, so negative values read back as negative.
            event->intValue = input.signedVarint();
            event->floatValue = input.number();
            if (!string(&event->stringValue, "event string"))
                return false;
        }
        return true;
    }

    // ---- Animations -----------------------------------------------------------------------------

    // Timelines collected for one animation; disposed unless handed over.
    struct Timelines
    {
        // Owns the collected timelines until readAnimation hands them over by setting count to 0.
        spTimeline** items = nullptr;
        int count = 0;
        int capacity = 0;
        float duration = 0;
        ~Timelines()
        {
            for (int i = 0; i < count; ++i)
                spTimeline_dispose(items[i]);
            SP_FREE(items);
        }
        bool add(spTimeline* timeline, float lastTime)
        {
            if (count == capacity)
            {
                // Capacity goes 2, 4, 8 and so on.
                const int grown = capacity ? capacity * 2 : 2;
                auto* larger = static_cast<spTimeline**>(_spRealloc(items, sizeof(spTimeline*) * grown));
                if (!larger)
                {
                    // The timeline being added is disposed on failure, so a caller whose add fails
                    // must not dispose it again.
                    spTimeline_dispose(timeline);
                    return false;
                }
                items = larger;
                capacity = grown;
            }
            items[count++] = timeline;
            // The animation's duration becomes the latest last-frame time of any timeline.
            if (lastTime > duration)
                duration = lastTime;
            return true;
        }
    };

    void readCurve(spCurveTimeline* timeline, int frameIndex)
    {
        switch (input.byte())
        {
        case SP_CURVE_STEPPED:
            spCurveTimeline_setStepped(timeline, frameIndex);
            break;
        case SP_CURVE_BEZIER:
        {
            const float cx1 = input.number(), cy1 = input.number(), cx2 = input.number(), cy2 = input.number();
            spCurveTimeline_setCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
            break;
        }
        // Any other byte leaves the frame's curve as the timeline was created.
        default:
            break;
        }
    }

    // A fixed-width timeline: per frame its time and values (read by frame), then a curve unless last.
    template <typename Create, typename Frame>
    bool readBase(Create create, int frames, int entries, int target, Frame frame, Timelines& out)
    {
        // frames is at least 1 here, since every caller skips zero-frame timelines.
        spBaseTimeline* timeline = create(frames);
        if (!timeline)
            return invalid("timeline");
        timeline->boneIndex = target;
        for (int i = 0; i < frames; ++i)
        {
            frame(timeline, i, input.number());
            // No curve follows the last frame.
            if (i < frames - 1)
                readCurve(&timeline->super, i);
        }
        // Frame i's time is at i * entries in the frames array, so the last time is at (frames -
        // 1) * entries. If add fails it has already disposed the timeline, so only a failed input
        // disposes it here.
        if (input.failed || !out.add(&timeline->super.super, timeline->frames[(frames - 1) * entries]))
        {
            if (input.failed)
                spTimeline_dispose(&timeline->super.super);
            return invalid("timeline frames");
        }
        return true;
    }

    bool readFrameCount(int* frames, size_t minimumBytes) { return count(frames, minimumBytes, "frame count"); }

    bool readSlotTimelines(Timelines& out)
    {
        int slots = 0;
        if (!count(&slots, 2, "slot timeline count"))
            return false;
        for (int s = 0; s < slots; ++s)
        {
            int slotIndex = 0, timelines = 0;
            if (!reference(&slotIndex, data->slotsCount, "timeline slot") ||
                !count(&timelines, 2, "slot timeline count"))
                return false;
            for (int t = 0; t < timelines; ++t)
            {
                const int type = input.byte();
                if (input.failed)
                    return invalid("slot timeline");
                // Types 0 to 2 are attachment, colour and two-colour; a larger type cannot be
                // skipped and ends the read.
                if (type > 2)
                    return fail("Invalid timeline type for a slot: ", data->slots[slotIndex]->name);
                int frames = 0;
                if (!readFrameCount(&frames, 5))
                    return false;
                // A timeline with no frames is not created; with no frames there are no bytes to
                // skip either.
                if (frames == 0)
                    continue;
                switch (type)
                {
                case 0:
                {
                    spAttachmentTimeline* timeline = spAttachmentTimeline_create(frames);
                    if (!timeline)
                        return invalid("timeline");
                    timeline->slotIndex = slotIndex;
                    for (int i = 0; i < frames; ++i)
                    {
                        const float time = input.number();
                        Text name;
                        // On a failed string the loop stops and the input failure is reported
                        // below.
                        if (!input.string(&name.value))
                            break;
                        spAttachmentTimeline_setFrame(timeline, i, time, name.value);
                    }
                    if (input.failed)
                    {
                        spTimeline_dispose(&timeline->super);
                        return invalid("attachment timeline");
                    }
                    if (!out.add(&timeline->super, timeline->frames[frames - 1]))
                        return invalid("timeline");
                    break;
                }
                case 1:
                    if (!readBase(
                            spColorTimeline_create, frames, SP_COLOR_ENTRIES, slotIndex,
                            [this](spBaseTimeline* timeline, int i, float time) {
                                spColor c;
                                input.color(&c);
                                spColorTimeline_setFrame(timeline, i, time, c.r, c.g, c.b, c.a);
                            },
                            out))
                        return false;
                    break;
                case 2:
                    if (!readBase(
                            spTwoColorTimeline_create, frames, SP_TWOCOLOR_ENTRIES, slotIndex,
                            [this](spBaseTimeline* timeline, int i, float time) {
                                spColor light;
                                input.color(&light);
                                // One byte between the light colour and the dark red, green and
                                // blue is read and not used.
                                input.byte();
                                const float r = input.byte() / 255.0f, g = input.byte() / 255.0f,
                                            b = input.byte() / 255.0f;
                                spTwoColorTimeline_setFrame(timeline, i, time, light.r, light.g, light.b, light.a, r, g,
                                                            b);
                            },
                            out))
                        return false;
                    break;
                default:
                    return fail("Invalid timeline type for a slot: ", data->slots[slotIndex]->name);
                }
            }
        }
        return true;
    }

    bool readBoneTimelines(Timelines& out)
    {
        int bones = 0;
        if (!count(&bones, 2, "bone timeline count"))
            return false;
        for (int b = 0; b < bones; ++b)
        {
            int boneIndex = 0, timelines = 0;
            if (!reference(&boneIndex, data->bonesCount, "timeline bone") ||
                !count(&timelines, 2, "bone timeline count"))
                return false;
            for (int t = 0; t < timelines; ++t)
            {
                const int type = input.byte();
                if (input.failed)
                    return invalid("bone timeline");
                // Types 0 to 3 are rotate, translate, scale and shear.
                if (type > 3)
                    return fail("Invalid timeline type for a bone: ", data->bones[boneIndex]->name);
                int frames = 0;
                if (!readFrameCount(&frames, 8))
                    return false;
                if (frames == 0)
                    continue;
                const auto rotate = [this](spBaseTimeline* timeline, int i, float time) {
                    spRotateTimeline_setFrame(timeline, i, time, input.number());
                };
                // Only translation is a distance; scale and shear values are read without the
                // skeleton scale.
                const float pairScale = type == 1 ? scale : 1;
                const auto pair = [this, pairScale](spBaseTimeline* timeline, int i, float time) {
                    const float x = input.number() * pairScale, y = input.number() * pairScale;
                    spTranslateTimeline_setFrame(timeline, i, time, x, y);
                };
                bool ok;
                switch (type)
                {
                case 0:
                    ok = readBase(spRotateTimeline_create, frames, SP_ROTATE_ENTRIES, boneIndex, rotate, out);
                    break;
                case 1:
                    ok = readBase(spTranslateTimeline_create, frames, SP_TRANSLATE_ENTRIES, boneIndex, pair, out);
                    break;
                case 2:
                    // Scale and shear frames share the translate layout and the translate setter.
                    ok = readBase(spScaleTimeline_create, frames, SP_TRANSLATE_ENTRIES, boneIndex, pair, out);
                    break;
                case 3:
                    ok = readBase(spShearTimeline_create, frames, SP_TRANSLATE_ENTRIES, boneIndex, pair, out);
                    break;
                default:
                    return fail("Invalid timeline type for a bone: ", data->bones[boneIndex]->name);
                }
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    bool readConstraintTimelines(Timelines& out)
    {
        int count = 0;
        // The IK, transform and path constraint lists follow one after another, each with its own
        // count, reusing one variable.
        if (!this->count(&count, 2, "IK timeline count"))
            return false;
        for (int c = 0; c < count; ++c)
        {
            int index = 0, frames = 0;
            // An IK frame takes at least 9 bytes: time, mix and a bend direction byte.
            if (!reference(&index, data->ikConstraintsCount, "IK timeline constraint") || !readFrameCount(&frames, 9))
                return false;
            if (frames > 0 && !readBase(
                                  spIkConstraintTimeline_create, frames, SP_IKCONSTRAINT_ENTRIES, index,
                                  [this](spBaseTimeline* timeline, int i, float time) {
                                      const float mix = input.number();
                                      spIkConstraintTimeline_setFrame(timeline, i, time, mix, input.signedByte());
                                  },
                                  out))
                return false;
        }
        if (!this->count(&count, 2, "transform timeline count"))
            return false;
        for (int c = 0; c < count; ++c)
        {
            int index = 0, frames = 0;
            if (!reference(&index, data->transformConstraintsCount, "transform timeline constraint") ||
                !readFrameCount(&frames, 20))
                return false;
            if (frames > 0 && !readBase(
                                  spTransformConstraintTimeline_create, frames, SP_TRANSFORMCONSTRAINT_ENTRIES, index,
                                  [this](spBaseTimeline* timeline, int i, float time) {
                                      const float rotate = input.number(), translate = input.number();
                                      const float scaleMix = input.number(), shear = input.number();
                                      spTransformConstraintTimeline_setFrame(timeline, i, time, rotate, translate,
                                                                             scaleMix, shear);
                                  },
                                  out))
                return false;
        }
        if (!this->count(&count, 2, "path timeline count"))
            return false;
        for (int c = 0; c < count; ++c)
        {
            int index = 0, timelines = 0;
            if (!reference(&index, data->pathConstraintsCount, "path timeline constraint") ||
                !this->count(&timelines, 2, "path timeline count"))
                return false;
            const spPathConstraintData* constraint = data->pathConstraints[index];
            for (int t = 0; t < timelines; ++t)
            {
                const int type = input.byte();
                if (input.failed)
                    return invalid("path timeline");
                // Frames of an unknown type could not be skipped.
                if (type > 2)
                    return invalid("path timeline type");
                int frames = 0;
                if (!readFrameCount(&frames, 8))
                    return false;
                if (frames == 0)
                    continue;
                bool ok;
                // Types 0, 1 and 2 are position, spacing and mix.
                if (type == 2)
                {
                    ok = readBase(
                        spPathConstraintMixTimeline_create, frames, SP_PATHCONSTRAINTMIX_ENTRIES, index,
                        [this](spBaseTimeline* timeline, int i, float time) {
                            const float rotate = input.number(), translate = input.number();
                            spPathConstraintMixTimeline_setFrame(timeline, i, time, rotate, translate);
                        },
                        out);
                }
                else
                {
                    // Values are scaled by the same rule as the constraint's setup position and
                    // spacing.
                    const bool scaled = type == 0 ? constraint->positionMode == SP_POSITION_MODE_FIXED
                                                  : constraint->spacingMode == SP_SPACING_MODE_LENGTH ||
                                                        constraint->spacingMode == SP_SPACING_MODE_FIXED;
                    const float valueScale = scaled ? scale : 1;
                    const auto value = [this, valueScale](spBaseTimeline* timeline, int i, float time) {
                        spPathConstraintPositionTimeline_setFrame(timeline, i, time, input.number() * valueScale);
                    };
                    // Spacing frames use the position layout and setter.
                    ok = type == 0 ? readBase(spPathConstraintPositionTimeline_create, frames,
                                              SP_PATHCONSTRAINTPOSITION_ENTRIES, index, value, out)
                                   : readBase(spPathConstraintSpacingTimeline_create, frames,
                                              SP_PATHCONSTRAINTPOSITION_ENTRIES, index, value, out);
                }
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    bool readDeformTimelines(Timelines& out)
    {
        int skins = 0;
        if (!count(&skins, 2, "deform skin count"))
            return false;
        for (int s = 0; s < skins; ++s)
        {
            int skinIndex = 0, slots = 0;
            // The skin index follows data->skins, where a default skin with slots comes first.
            if (!reference(&skinIndex, data->skinsCount, "deform skin") || !count(&slots, 2, "deform slot count"))
                return false;
            spSkin* skin = data->skins[skinIndex];
            for (int sl = 0; sl < slots; ++sl)
            {
                int slotIndex = 0, attachments = 0;
                if (!reference(&slotIndex, data->slotsCount, "deform slot") ||
                    !count(&attachments, 2, "deform attachment count"))
                    return false;
                for (int a = 0; a < attachments; ++a)
                {
                    Text name;
                    if (!string(&name.value, "deform attachment"))
                        return false;
                    spAttachment* found = spSkin_getAttachment(skin, slotIndex, name.value);
                    if (!found)
                        return fail("Attachment not found: ", name.value);
                    if (!_spSkeletonReader_isVertexAttachment(found))
                        return fail("Invalid deform: ", name.value);
                    spVertexAttachment* attachment = reinterpret_cast<spVertexAttachment*>(found);
                    const bool weighted = attachment->bones != nullptr;
                    // The number of values each frame stores for this attachment.
                    const int length = _spSkeletonReader_deformLength(attachment);
                    int frames = 0;
                    if (!readFrameCount(&frames, 5))
                        return false;
                    if (frames == 0)
                        continue;
                    spDeformTimeline* timeline = spDeformTimeline_create(frames, length);
                    float* vertices = SP_MALLOC(float, length > 0 ? length : 1);
                    if (!timeline || !vertices)
                    {
                        spTimeline_dispose(timeline ? &timeline->super.super : nullptr);
                        SP_FREE(vertices);
                        return invalid("deform timeline");
                    }
                    // Added before its frames are read, so a later failure is cleaned up by the
                    // Timelines destructor. Its duration is settled by hand below.
                    if (!out.add(&timeline->super.super, 0))
                    {
                        SP_FREE(vertices);
                        return invalid("deform timeline");
                    }
                    timeline->slotIndex = slotIndex;
                    timeline->attachment = found;
                    bool ok = true;
                    for (int i = 0; ok && i < frames; ++i)
                    {
                        const float time = input.number();
                        // end is a count of values, not a position: start and end give the values
                        // start to start + end - 1, and 0 means no values, so the frame is all
                        // zeros.
                        const uint32_t end = input.varint();
                        for (int v = 0; v < length; ++v)
                            vertices[v] = 0;
                        if (end != 0)
                        {
                            const uint32_t start = input.varint();
                            // Values past the deform length would be written past the frame.
                            if (input.failed || start > static_cast<uint32_t>(length) ||
                                end > static_cast<uint32_t>(length) - start)
                            {
                                ok = fail("Invalid deform: ", name.value);
                                break;
                            }
                            // A short input sets the sticky failure and is reported after the
                            // loop.
                            if (!input.has(static_cast<size_t>(end) * 4))
                                break;
                            for (uint32_t v = start; v < start + end; ++v)
                                vertices[v] = scale == 1 ? input.number() : input.number() * scale;
                        }
                        // Unweighted frames are stored as setup vertices plus the offsets read;
                        // weighted frames keep the offsets as read.
                        if (!weighted)
                            for (int v = 0; v < length; ++v)
                                vertices[v] += attachment->vertices[v];
                        spDeformTimeline_setFrame(timeline, i, time, vertices);
                        if (i < frames - 1)
                            readCurve(&timeline->super, i);
                        if (input.failed)
                            break;
                    }
                    SP_FREE(vertices);
                    if (!ok)
                        return false;
                    if (input.failed)
                        return invalid("deform frames");
                    if (timeline->frames[frames - 1] > out.duration)
                        out.duration = timeline->frames[frames - 1];
                }
            }
        }
        return true;
    }

    bool readDrawOrderTimeline(Timelines& out)
    {
        int frames = 0;
        if (!readFrameCount(&frames, 5))
            return false;
        if (frames == 0)
            return true;
        const int slotsCount = data->slotsCount;
        spDrawOrderTimeline* timeline = spDrawOrderTimeline_create(frames, slotsCount);
        // The order and scratch buffers get slotsCount + 1 entries, so they are never empty even
        // when there are no slots.
        spIntArray* order = spIntArray_create(slotsCount + 1);
        spIntArray* scratch = spIntArray_create(slotsCount + 1);
        spIntArray* slots = spIntArray_create(8);
        spIntArray* offsets = spIntArray_create(8);
        bool ok = timeline && order && scratch && slots && offsets && out.add(&timeline->super, 0);
        // If add failed it has already disposed the timeline. Only when one of the arrays was
        // missing, and add was never tried, is it disposed here.
        if (!ok && timeline && !(order && scratch && slots && offsets))
            spTimeline_dispose(&timeline->super);
        for (int i = 0; ok && i < frames; ++i)
        {
            const float time = input.number();
            int offsetCount = 0;
            // A frame cannot move more slots than there are.
            ok = count(&offsetCount, 2, "draw order offset count") && offsetCount <= slotsCount;
            spIntArray_clear(slots);
            spIntArray_clear(offsets);
            for (int o = 0; ok && o < offsetCount; ++o)
            {
                int slotIndex = 0;
                ok = reference(&slotIndex, slotsCount, "draw order slot") && spIntArray_add(slots, slotIndex) &&
                     spIntArray_add(offsets, static_cast<int>(input.varint()));
            }
            ok = ok && !input.failed;
            // A non-negative result from _spSkeletonReader_buildDrawOrder is treated as a bad
            // offset.
            if (ok && _spSkeletonReader_buildDrawOrder(slotsCount, slots->items, offsets->items, slots->size,
                                                       order->items, scratch->items) >= 0)
                ok = invalid("draw order offset");
            if (ok)
                spDrawOrderTimeline_setFrame(timeline, i, time, order->items);
        }
        spIntArray_dispose(order);
        spIntArray_dispose(scratch);
        spIntArray_dispose(slots);
        spIntArray_dispose(offsets);
        if (!ok)
            return self->error ? false : invalid("draw order");
        // Reached only with ok set, so the timeline exists and holds all its frames.
        if (timeline->frames[frames - 1] > out.duration)
            out.duration = timeline->frames[frames - 1];
        return true;
    }

    bool readEventTimeline(Timelines& out)
    {
        int frames = 0;
        if (!readFrameCount(&frames, 11))
            return false;
        if (frames == 0)
            return true;
        spEventTimeline* timeline = spEventTimeline_create(frames);
        if (!timeline || !out.add(&timeline->super, 0))
            return invalid("event timeline");
        for (int i = 0; i < frames; ++i)
        {
            const float time = input.number();
            int eventIndex = 0;
            // Events index into the event list read earlier, which is why events come before
            // animations.
            if (!reference(&eventIndex, data->eventsCount, "event timeline event"))
                return false;
            spEventData* eventData = data->events[eventIndex];
            spEvent* event = spEvent_create(eventData, time);
            if (!event)
                return invalid("event");
            event->intValue = input.signedVarint();
            event->floatValue = input.number();
            const bool hasString = input.boolean();
            // A frame without its own string copies the string from its event data.
            const bool copied = hasString ? input.string(&event->stringValue)
                                          : _spReplaceString(&event->stringValue, eventData->stringValue);
            spEventTimeline_setFrame(timeline, i, event);
            if (!copied || input.failed)
                return invalid("event frame");
        }
        if (timeline->frames[frames - 1] > out.duration)
            out.duration = timeline->frames[frames - 1];
        return true;
    }

    bool readAnimation(const char* name)
    {
        Timelines out;
        // The timeline groups are read in this fixed order, and the first failure stops the read.
        if (!readSlotTimelines(out) || !readBoneTimelines(out) || !readConstraintTimelines(out) ||
            !readDeformTimelines(out) || !readDrawOrderTimeline(out) || !readEventTimeline(out))
            return false;
        spAnimation* animation = spAnimation_create(name, out.count);
        if (!animation)
            return invalid("animation");
        for (int i = 0; i < out.count; ++i)
            animation->timelines[i] = out.items[i];
        // Emptying the list stops the Timelines destructor from disposing what the animation now
        // owns; the list buffer itself is still freed.
        out.count = 0;
        animation->duration = out.duration;
        data->animations[data->animationsCount++] = animation;
        return true;
    }

    bool readAnimations()
    {
        int animations = 0;
        // An animation takes at least 7 bytes, its name length and six group counts, so a count
        // beyond that fails before allocating.
        if (!count(&animations, 7, "animation count"))
            return false;
        data->animations = SP_CALLOC(spAnimation*, animations > 0 ? animations : 1);
        if (!data->animations)
            return invalid("animations");
        for (int i = 0; i < animations; ++i)
        {
            Text name;
            if (!string(&name.value, "animation name") || !readAnimation(name.value))
                return false;
        }
        return true;
    }

    // ---- The stream -----------------------------------------------------------------------------

    bool read()
    {
        // The order matters. Slots refer to bones, constraints to bones and slots, and skins to
        // slots. Linked meshes need every skin, deform timelines need the skins, and event
        // timelines need the events.
        return readHeader() && readBones() && readSlots() && readIk() && readTransforms() && readPaths() &&
               readSkins() && resolveLinkedMeshes() && readEvents() && readAnimations();
    }
};

// Frees the queued names but keeps the queue's buffer and capacity for the next read.
void clearLinkedMeshes(spSkeletonBinary* self)
{
    for (int i = 0; i < self->linkedMeshCount; ++i)
    {
        SP_FREE(self->linkedMeshes[i].parent);
        SP_FREE(self->linkedMeshes[i].skin);
    }
    self->linkedMeshCount = 0;
}

} // namespace

spSkeletonBinary* spSkeletonBinary_createWithLoader(spAttachmentLoader* attachmentLoader)
{
    spSkeletonBinary* self = SP_NEW(spSkeletonBinary);
    if (!self)
        return nullptr;
    // Scale starts at 1; the loader is not owned, and spSkeletonBinary_dispose does not free it.
    self->scale = 1;
    self->attachmentLoader = attachmentLoader;
    return self;
}

void spSkeletonBinary_dispose(spSkeletonBinary* self)
{
    // Null is accepted and ignored.
    if (!self)
        return;
    clearLinkedMeshes(self);
    SP_FREE(self->linkedMeshes);
    SP_FREE(self->error);
    SP_FREE(self);
}

spSkeletonData* spSkeletonBinary_readSkeletonDataFile(spSkeletonBinary* self, const char* path)
{
    int length = 0;
    char* binary = _spUtil_readFile(path, &length);
    if (!binary)
    {
        _spSkeletonReader_setError(&self->error, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    spSkeletonData* data =
        spSkeletonBinary_readSkeletonData(self, reinterpret_cast<const unsigned char*>(binary), length);
    // The file buffer is freed once parsed; the strings kept in the data were copied out of it.
    SP_FREE(binary);
    return data;
}

spSkeletonData* spSkeletonBinary_readSkeletonData(spSkeletonBinary* self, const unsigned char* binary, int length)
{
    // The error and the linked-mesh queue are reset first, so nothing left from an earlier failed
    // read carries over.
    SP_FREE(self->error);
    self->error = nullptr;
    clearLinkedMeshes(self);
    // Length 0 is accepted here and then fails at the first read, with an invalid hash at byte 0.
    if (!binary || length < 0)
    {
        _spSkeletonReader_setError(&self->error, "Invalid skeleton binary: ", "no data");
        return nullptr;
    }
    spSkeletonData* data = spSkeletonData_create();
    if (!data)
    {
        _spSkeletonReader_setError(&self->error, "Invalid skeleton binary: ", "out of memory");
        return nullptr;
    }
    Reader reader{self, data, Input{binary, binary, binary + length}, self->scale};
    const bool ok = reader.read();
    // Resolution has already used the queue on success, and on failure it may still hold names, so
    // it is emptied either way.
    clearLinkedMeshes(self);
    if (!ok)
    {
        // The partly filled data is disposed, so the caller gets either complete data or null
        // together with an error.
        spSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}
