/*
 * Parses skeleton JSON text into an spSkeletonData. spSkeletonJson_readSkeletonDataWithLength
 * parses the text, creates the data and runs a Reader. The Reader's readDocument reads the
 * skeleton header, bones, slots, constraints, skins, linked meshes, events and animations in that
 * order, because later sections look up by name the records that earlier ones stored. Every step
 * returns false after storing a message in self->error; the first failure stops the chain, and the
 * partly filled data is disposed. Linked meshes are queued on self while skins are read and are
 * resolved once every skin exists.
 */
#include "editor-support/skeleton/SkeletonJson.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/math/MathBase.h"
#include "editor-support/skeleton/Animation.h"
#include "editor-support/skeleton/AttachmentLoader.h"
#include "editor-support/skeleton/BoneData.h"
#include "editor-support/skeleton/ConstraintData.h"
#include "editor-support/skeleton/EventData.h"
#include "editor-support/skeleton/Json.h"
#include "editor-support/skeleton/MeshAttachment.h"
#include "editor-support/skeleton/RegionAttachment.h"
#include "editor-support/skeleton/SkeletonArrays.h"
#include "editor-support/skeleton/SkeletonData.h"
#include "editor-support/skeleton/SkeletonFile.h"
#include "editor-support/skeleton/SkeletonInternal.h"
#include "editor-support/skeleton/SkeletonReaderSupport.h"
#include "editor-support/skeleton/Skin.h"
#include "editor-support/skeleton/SlotData.h"

// Sections: reader state and failures; values (colours, curves, vertex lists); setup records;
// skins and attachments; animations; the document.

namespace {

// ---- Reader state and failures ------------------------------------------------------------------

struct Reader
{
    // Supplies the error slot, the linked-mesh queue and the attachment loader used throughout the
    // read.
    spSkeletonJson* self;
    // The data being filled. Each record list's count grows only as a record is stored, so after a
    // failure dispose meets only records that were fully created.
    spSkeletonData* data;
    // Copied from self->scale. It multiplies positions, lengths and vertex coordinates, but not
    // angles, scale factors, shears, weights or mixes.
    float scale;

    // Stores prefix and subject as the reader's error and returns false, so a caller can write
    // return fail(...) to stop the chain.
    bool fail(const char* prefix, const char* subject)
    {
        _spSkeletonReader_setError(&self->error, prefix, subject);
        return false;
    }
    bool missing(const char* key) { return fail("Missing skeleton member: ", key); }

    // The member, or a failure naming it.
    Json* required(Json* map, const char* key, bool* ok)
    {
        Json* item = Json_getItem(map, key);
        // *ok is only ever set to false here, never back to true. A caller can therefore chain
        // several required calls over one flag and test it once.
        if (!item)
            *ok = missing(key);
        return item;
    }

    // ---- Values -----------------------------------------------------------------------------------

    static float toColor(const char* value, int index)
    {
        // Reads hex pair number index of value. For "ff8000c0", index 1 reads "80", which is 128,
        // giving 128/255 ≈ 0.502. A null string, or an index past the string's last whole pair,
        // gives -1; a six-digit string therefore yields -1 for alpha.
        if (!value || static_cast<size_t>(index) >= std::strlen(value) / 2)
            return -1;
        // Copies just the two digits into a NUL-terminated buffer, so strtoul cannot read past the
        // pair.
        const char digits[3] = {value[index * 2], value[index * 2 + 1], 0};
        char* end = nullptr;
        const unsigned long component = std::strtoul(digits, &end, 16);
        const auto hex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        // Both characters are checked after parsing because strtoul would partly accept pairs such
        // as "8g" or " 8"; any such pair also gives -1.
        if (!hex(digits[0]) || !hex(digits[1]))
            return -1;
        return static_cast<float>(component) / 255.0f;
    }

    static void setColor(spColor* color, const char* value)
    {
        // Channels come from the first four pairs, in the order r, g, b, a.
        spColor_setFromFloats(color, toColor(value, 0), toColor(value, 1), toColor(value, 2), toColor(value, 3));
    }

    // Reads a frame's optional "curve" member. The string "stepped" marks the frame stepped. Any
    // other string, or a value that is neither string nor array, leaves the frame's curve as the
    // timeline set it. An array supplies the four control values cx1, cy1, cx2 and cy2.
    bool readCurve(Json* frame, spCurveTimeline* timeline, int frameIndex)
    {
        Json* curve = Json_getItem(frame, "curve");
        if (!curve)
            return true;
        if (curve->type == Json_String)
        {
            if (std::strcmp(curve->valueString, "stepped") == 0)
                spCurveTimeline_setStepped(timeline, frameIndex);
            return true;
        }
        if (curve->type != Json_Array)
            return true;
        // Fewer than four values is reported as a missing curve; values past the fourth are
        // ignored.
        if (curve->size < 4)
            return missing("curve");
        Json* v = curve->child;
        const float cx1 = v->valueFloat, cy1 = v->next->valueFloat;
        const float cx2 = v->next->next->valueFloat, cy2 = v->next->next->next->valueFloat;
        spCurveTimeline_setCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
        return true;
    }

    // The vertex list of worldVerticesLength length: unweighted when "vertices" has exactly length
    // values, else weighted (per vertex a bone count, then bone index, x, y, weight per bone).
    bool readVertices(Json* map, spVertexAttachment* attachment, int length, const char* name)
    {
        bool ok = true;
        Json* vertices = required(map, "vertices", &ok);
        if (!ok)
            return false;
        // length counts floats, two per vertex, so it must be even. Callers pass vertexCount × 2,
        // or the uvs count for meshes.
        if (length < 0 || length % 2 != 0)
            return fail("Invalid mesh: ", name);
        // The unweighted float count is recorded whichever form the list takes, so later code can
        // size world vertices as two floats per vertex.
        attachment->worldVerticesLength = length;
        const int count = vertices->size;
        // All values are copied into scratch first, so the weighted branch below can read them by
        // index and look ahead at what remains.
        _spScratch<float> values(count);
        if (!values.items)
            return fail("Out of memory: ", name);
        int n = 0;
        for (Json* v = vertices->child; v; v = v->next)
            values.items[n++] = v->valueFloat;
        // The list is unweighted only when it holds exactly one x, y pair per vertex; for example,
        // length 6 with six values.
        if (count == length)
        {
            attachment->vertices = SP_MALLOC(float, length > 0 ? length : 1);
            if (!attachment->vertices)
                return fail("Out of memory: ", name);
            for (int i = 0; i < length; ++i)
                attachment->vertices[i] = scale == 1 ? values.items[i] : values.items[i] * scale;
            attachment->verticesCount = length;
            return true;
        }
        // These capacities are only a start; the two arrays are filled through add, and every add
        // result is checked below.
        spIntArray* bones = spIntArray_create(length * 3 / 2 + 1);
        spFloatArray* weighted = spFloatArray_create(length * 9 / 2 + 1);
        ok = bones && weighted;
        int i = 0;
        for (int vertex = 0; ok && vertex < length / 2; ++vertex)
        {
            // A count or index beyond int range (an infinity: the JSON reader gives no NaN) is
            // clamped, and the checks below refuse it.
            const int boneCount = i < count ? tessera::truncToInt(values.items[i++]) : -1;
            // A bone count must leave four values per bone in what remains. For example, with 10
            // values and i = 1 after reading the count, at most (10 − 1) / 4 = 2 bones fit.
            ok = boneCount >= 0 && boneCount <= (count - i) / 4 && spIntArray_add(bones, boneCount);
            for (int b = 0; ok && b < boneCount; ++b, i += 4)
            {
                const int bone = tessera::truncToInt(values.items[i]);
                // Each bone index must name a bone already read. The x and y values are scaled,
                // but the weight is not.
                ok = bone >= 0 && bone < data->bonesCount && spIntArray_add(bones, bone) &&
                     spFloatArray_add(weighted, values.items[i + 1] * scale) &&
                     spFloatArray_add(weighted, values.items[i + 2] * scale) &&
                     spFloatArray_add(weighted, values.items[i + 3]);
            }
        }
        // Every value must belong to a vertex.
        ok = ok && i == count;
        if (ok)
        {
            // On success the item blocks move into the attachment and the arrays' pointers are
            // cleared, so the disposes below do not free the blocks the attachment now holds.
            attachment->bones = bones->items;
            attachment->bonesCount = bones->size;
            attachment->vertices = weighted->items;
            attachment->verticesCount = weighted->size;
            bones->items = nullptr;
            weighted->items = nullptr;
        }
        spIntArray_dispose(bones);
        spFloatArray_dispose(weighted);
        // On failure, both arrays are disposed above, and the attachment is left without bones.
        return ok || fail("Invalid mesh: ", name);
    }

    // ---- Setup records --------------------------------------------------------------------------

    bool readBones(Json* root)
    {
        // Bones are required. Each bone must come after its parent, because the parent is looked
        // up only among bones already stored.
        bool ok = true;
        Json* bones = required(root, "bones", &ok);
        if (!ok)
            return false;
        // The array is sized to the member count, with at least 1 so the allocation is never zero
        // bytes. The same pattern sizes every record list read below.
        data->bones = SP_CALLOC(spBoneData*, bones->size > 0 ? bones->size : 1);
        if (!data->bones)
            return fail("Out of memory: ", "bones");
        for (Json* map = bones->child; map; map = map->next)
        {
            spBoneData* parent = nullptr;
            // A parent member whose string is null leaves the bone without a parent, the same as
            // no member at all.
            if (Json_getItem(map, "parent"))
            {
                const char* parentName = Json_getString(map, "parent", nullptr);
                if (parentName)
                {
                    parent = spSkeletonData_findBone(data, parentName);
                    if (!parent)
                        return fail("Parent bone not found: ", parentName);
                }
            }
            // The index passed is bonesCount before the increment, so each bone's index equals its
            // position in bones.
            spBoneData* bone = spBoneData_create(data->bonesCount, Json_getString(map, "name", nullptr), parent);
            if (!bone)
                return fail("Out of memory: ", "bones");
            data->bones[data->bonesCount++] = bone;
            // Length and position are scaled. Rotation, scale and shear are not.
            bone->length = Json_getFloat(map, "length", 0) * scale;
            bone->x = Json_getFloat(map, "x", 0) * scale;
            bone->y = Json_getFloat(map, "y", 0) * scale;
            bone->rotation = Json_getFloat(map, "rotation", 0);
            bone->scaleX = Json_getFloat(map, "scaleX", 1);
            bone->scaleY = Json_getFloat(map, "scaleY", 1);
            bone->shearX = Json_getFloat(map, "shearX", 0);
            bone->shearY = Json_getFloat(map, "shearY", 0);
            // An absent transform member, or one with an unknown word, leaves the normal mode.
            const char* mode = Json_getString(map, "transform", "normal");
            bone->transformMode = SP_TRANSFORMMODE_NORMAL;
            if (mode)
            {
                if (std::strcmp(mode, "onlyTranslation") == 0)
                    bone->transformMode = SP_TRANSFORMMODE_ONLYTRANSLATION;
                else if (std::strcmp(mode, "noRotationOrReflection") == 0)
                    bone->transformMode = SP_TRANSFORMMODE_NOROTATIONORREFLECTION;
                else if (std::strcmp(mode, "noScale") == 0)
                    bone->transformMode = SP_TRANSFORMMODE_NOSCALE;
                else if (std::strcmp(mode, "noScaleOrReflection") == 0)
                    bone->transformMode = SP_TRANSFORMMODE_NOSCALEORREFLECTION;
            }
        }
        return true;
    }

    bool readSlots(Json* root)
    {
        // Slots are optional; without them, slots stays null and slotsCount stays 0.
        Json* slots = Json_getItem(root, "slots");
        if (!slots)
            return true;
        data->slots = SP_CALLOC(spSlotData*, slots->size > 0 ? slots->size : 1);
        if (!data->slots)
            return fail("Out of memory: ", "slots");
        for (Json* map = slots->child; map; map = map->next)
        {
            const char* boneName = Json_getString(map, "bone", nullptr);
            // A slot's bone must already exist. A missing or null bone name fails, naming what was
            // given.
            spBoneData* bone = spSkeletonData_findBone(data, boneName);
            if (!bone)
                return fail("Slot bone not found: ", boneName);
            // As with bones, a slot's index is its position in slots; skins and timelines resolve
            // slot names to these indices.
            spSlotData* slot = spSlotData_create(data->slotsCount, Json_getString(map, "name", nullptr), bone);
            if (!slot)
                return fail("Out of memory: ", "slots");
            data->slots[data->slotsCount++] = slot;
            // color is set only when the member is present; otherwise the slot keeps what
            // spSlotData_create gave it.
            if (Json_getItem(map, "color"))
                setColor(&slot->color, Json_getString(map, "color", nullptr));
            if (Json_getItem(map, "dark"))
            {
                // darkColor is allocated only when "dark" is present, and stays null otherwise.
                slot->darkColor = spColor_create();
                if (!slot->darkColor)
                    return fail("Out of memory: ", "slots");
                setColor(slot->darkColor, Json_getString(map, "dark", nullptr));
            }
            if (Json_getItem(map, "attachment"))
                spSlotData_setAttachmentName(slot, Json_getString(map, "attachment", nullptr));
            // An unknown blend word keeps the blend mode the slot was created with.
            if (const char* blend = Json_getString(map, "blend", nullptr))
            {
                if (std::strcmp(blend, "additive") == 0)
                    slot->blendMode = SP_BLEND_MODE_ADDITIVE;
                else if (std::strcmp(blend, "multiply") == 0)
                    slot->blendMode = SP_BLEND_MODE_MULTIPLY;
                else if (std::strcmp(blend, "screen") == 0)
                    slot->blendMode = SP_BLEND_MODE_SCREEN;
            }
        }
        return true;
    }

    // The bones a constraint names, each of which must exist.
    bool readConstraintBones(Json* map, spBoneData*** bones, int* count, const char* notFound)
    {
        // A constraint without "bones" gets a one-entry array and a count of 0. The array is
        // stored before any name is checked, and the count rises per bone found, so a failure
        // leaves a consistent prefix for dispose.
        Json* names = Json_getItem(map, "bones");
        const int size = names ? names->size : 0;
        *bones = SP_CALLOC(spBoneData*, size > 0 ? size : 1);
        if (!*bones)
            return fail("Out of memory: ", "constraint");
        for (Json* name = names ? names->child : nullptr; name; name = name->next)
        {
            spBoneData* bone = spSkeletonData_findBone(data, name->valueString);
            if (!bone)
                return fail(notFound, name->valueString);
            (*bones)[(*count)++] = bone;
        }
        return true;
    }

    // Allocates a constraint list's record array with at least one entry; the matching count grows
    // as each constraint is stored.
    template <typename Record> bool allocateList(Json* list, Record*** records)
    {
        *records = SP_CALLOC(Record*, list->size > 0 ? list->size : 1);
        return *records || fail("Out of memory: ", "constraints");
    }

    bool readIk(Json* root)
    {
        // The IK, transform and path lists are all optional. They are read after bones and slots,
        // which their targets name.
        Json* list = Json_getItem(root, "ik");
        if (!list)
            return true;
        if (!allocateList(list, &data->ikConstraints))
            return false;
        for (Json* map = list->child; map; map = map->next)
        {
            spIkConstraintData* constraint = spIkConstraintData_create(Json_getString(map, "name", nullptr));
            if (!constraint)
                return fail("Out of memory: ", "ik");
            // The constraint is stored before its bones and target are read, so dispose reaches
            // one that fails part way.
            data->ikConstraints[data->ikConstraintsCount++] = constraint;
            constraint->order = Json_getInt(map, "order", 0);
            if (!readConstraintBones(map, &constraint->bones, &constraint->bonesCount, "IK bone not found: "))
                return false;
            const char* target = Json_getString(map, "target", nullptr);
            constraint->target = spSkeletonData_findBone(data, target);
            if (!constraint->target)
                return fail("Target bone not found: ", target);
            // bendPositive is read as an int: absent or nonzero gives 1, and 0 gives -1.
            constraint->bendDirection = Json_getInt(map, "bendPositive", 1) ? 1 : -1;
            constraint->mix = Json_getFloat(map, "mix", 1);
        }
        return true;
    }

    bool readTransforms(Json* root)
    {
        Json* list = Json_getItem(root, "transform");
        if (!list)
            return true;
        if (!allocateList(list, &data->transformConstraints))
            return false;
        for (Json* map = list->child; map; map = map->next)
        {
            spTransformConstraintData* constraint =
                spTransformConstraintData_create(Json_getString(map, "name", nullptr));
            if (!constraint)
                return fail("Out of memory: ", "transform");
            data->transformConstraints[data->transformConstraintsCount++] = constraint;
            constraint->order = Json_getInt(map, "order", 0);
            if (!readConstraintBones(map, &constraint->bones, &constraint->bonesCount, "Transform bone not found: "))
                return false;
            const char* target = Json_getString(map, "target", nullptr);
            constraint->target = spSkeletonData_findBone(data, target);
            if (!constraint->target)
                return fail("Target bone not found: ", target);
            // local and relative are ints, where 0 means off.
            constraint->local = Json_getInt(map, "local", 0);
            constraint->relative = Json_getInt(map, "relative", 0);
            constraint->offsetRotation = Json_getFloat(map, "rotation", 0);
            // Of the offsets, only the translation is scaled.
            constraint->offsetX = Json_getFloat(map, "x", 0) * scale;
            constraint->offsetY = Json_getFloat(map, "y", 0) * scale;
            constraint->offsetScaleX = Json_getFloat(map, "scaleX", 0);
            constraint->offsetScaleY = Json_getFloat(map, "scaleY", 0);
            constraint->offsetShearY = Json_getFloat(map, "shearY", 0);
            constraint->rotateMix = Json_getFloat(map, "rotateMix", 1);
            constraint->translateMix = Json_getFloat(map, "translateMix", 1);
            constraint->scaleMix = Json_getFloat(map, "scaleMix", 1);
            constraint->shearMix = Json_getFloat(map, "shearMix", 1);
        }
        return true;
    }

    // Returns the position of word in names; for example, "chain" among tangent, chain and
    // chainScale gives 1. An unknown or null word gives 0, the first name.
    static int modeOf(const char* word, std::initializer_list<const char*> names)
    {
        int index = 0;
        for (const char* name : names)
        {
            if (word && std::strcmp(word, name) == 0)
                return index;
            ++index;
        }
        return 0;
    }

    bool readPaths(Json* root)
    {
        Json* list = Json_getItem(root, "path");
        if (!list)
            return true;
        if (!allocateList(list, &data->pathConstraints))
            return false;
        for (Json* map = list->child; map; map = map->next)
        {
            spPathConstraintData* constraint = spPathConstraintData_create(Json_getString(map, "name", nullptr));
            if (!constraint)
                return fail("Out of memory: ", "path");
            data->pathConstraints[data->pathConstraintsCount++] = constraint;
            constraint->order = Json_getInt(map, "order", 0);
            if (!readConstraintBones(map, &constraint->bones, &constraint->bonesCount, "Path bone not found: "))
                return false;
            const char* target = Json_getString(map, "target", nullptr);
            // A path constraint targets a slot, not a bone.
            constraint->target = spSkeletonData_findSlot(data, target);
            if (!constraint->target)
                return fail("Target slot not found: ", target);
            constraint->positionMode = static_cast<spPositionMode>(
                modeOf(Json_getString(map, "positionMode", "percent"), {"fixed", "percent"}));
            constraint->spacingMode = static_cast<spSpacingMode>(
                modeOf(Json_getString(map, "spacingMode", "length"), {"length", "fixed", "percent"}));
            constraint->rotateMode = static_cast<spRotateMode>(
                modeOf(Json_getString(map, "rotateMode", "tangent"), {"tangent", "chain", "chainScale"}));
            constraint->offsetRotation = Json_getFloat(map, "rotation", 0);
            constraint->position = Json_getFloat(map, "position", 0);
            // A position is a distance only in fixed mode, so it is scaled only then; percent
            // positions stay as read.
            if (constraint->positionMode == SP_POSITION_MODE_FIXED)
                constraint->position *= scale;
            constraint->spacing = Json_getFloat(map, "spacing", 0);
            // Spacing is scaled in the length and fixed modes but not in percent mode.
            if (constraint->spacingMode == SP_SPACING_MODE_LENGTH || constraint->spacingMode == SP_SPACING_MODE_FIXED)
                constraint->spacing *= scale;
            constraint->rotateMix = Json_getFloat(map, "rotateMix", 1);
            constraint->translateMix = Json_getFloat(map, "translateMix", 1);
        }
        return true;
    }

    // ---- Skins and attachments ------------------------------------------------------------------

    bool queueLinkedMesh(const char* parent, const char* skin, int slotIndex, spMeshAttachment* mesh)
    {
        // A full queue grows to 8 at first and then doubles: capacities go 0 → 8 → 16 → 32. The
        // parent and skin names are kept as given, not copied, and are used by resolveLinkedMeshes
        // before the document is disposed.
        if (self->linkedMeshCount == self->linkedMeshCapacity)
        {
            const int capacity = self->linkedMeshCount < 4 ? 8 : self->linkedMeshCapacity * 2;
            auto* grown = SP_CALLOC(_spSkeletonJsonLinkedMesh, capacity);
            if (!grown)
                return fail("Out of memory: ", "linked meshes");
            if (self->linkedMeshCount > 0)
                std::memcpy(grown, self->linkedMeshes,
                            sizeof(_spSkeletonJsonLinkedMesh) * static_cast<size_t>(self->linkedMeshCount));
            SP_FREE(self->linkedMeshes);
            self->linkedMeshes = grown;
            self->linkedMeshCapacity = capacity;
        }
        self->linkedMeshes[self->linkedMeshCount++] = {parent, skin, slotIndex, mesh};
        return true;
    }

    // The attachment of skin member key; *attachment stays null when the loader skipped it.
    bool readAttachment(Json* map, spSkin* skin, int slotIndex, const char* key, spAttachment** attachment)
    {
        // The name defaults to the skin member's key, the path defaults to the name, and the type
        // defaults to region.
        const char* name = Json_getString(map, "name", key);
        const char* path = Json_getString(map, "path", name);
        const char* typeName = Json_getString(map, "type", "region");
        spAttachmentType type;
        if (!typeName)
            return fail("Unknown attachment type: ", typeName);
        else if (std::strcmp(typeName, "region") == 0)
            type = SP_ATTACHMENT_REGION;
        else if (std::strcmp(typeName, "boundingbox") == 0)
            type = SP_ATTACHMENT_BOUNDING_BOX;
        else if (std::strcmp(typeName, "mesh") == 0)
            type = SP_ATTACHMENT_MESH;
        else if (std::strcmp(typeName, "linkedmesh") == 0)
            type = SP_ATTACHMENT_LINKED_MESH;
        else if (std::strcmp(typeName, "path") == 0)
            type = SP_ATTACHMENT_PATH;
        else if (std::strcmp(typeName, "point") == 0)
            type = SP_ATTACHMENT_POINT;
        else if (std::strcmp(typeName, "clipping") == 0)
            type = SP_ATTACHMENT_CLIPPING;
        else
            return fail("Unknown attachment type: ", typeName);

        spAttachmentLoader* loader = self->attachmentLoader;
        // The loader may return null. With error1 set, that is a failure carrying the loader's
        // message. Otherwise the attachment is skipped, and reading goes on with *attachment still
        // null.
        spAttachment* created = spAttachmentLoader_createAttachment(loader, skin, type, name, path);
        if (!created)
        {
            if (loader->error1)
                return fail(loader->error1, loader->error2);
            return true;
        }
        *attachment = created;
        // The attachment is the caller's to dispose when reading it further fails.
        switch (created->type)
        {
        case SP_ATTACHMENT_REGION:
        {
            spRegionAttachment* region = reinterpret_cast<spRegionAttachment*>(created);
            // The path is copied onto the region rather than pointing into the JSON tree.
            if (!_spReplaceString(&region->path, path))
                return fail("Out of memory: ", name);
            region->x = Json_getFloat(map, "x", 0) * scale;
            region->y = Json_getFloat(map, "y", 0) * scale;
            region->scaleX = Json_getFloat(map, "scaleX", 1);
            region->scaleY = Json_getFloat(map, "scaleY", 1);
            region->rotation = Json_getFloat(map, "rotation", 0);
            // Width and height default to 32 before scaling.
            region->width = Json_getFloat(map, "width", 32) * scale;
            region->height = Json_getFloat(map, "height", 32) * scale;
            if (Json_getItem(map, "color"))
                setColor(&region->color, Json_getString(map, "color", nullptr));
            // The offset is derived from the position, scale, rotation and size just read, so it
            // must come after them.
            spRegionAttachment_updateOffset(region);
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
        {
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            // The bound keeps vertexCount × 2 within int: 0x3FFFFFFF × 2 = 0x7FFFFFFE.
            if (vertexCount < 0 || vertexCount > 0x3FFFFFFF)
                return fail("Invalid mesh: ", name);
            if (!readVertices(map, reinterpret_cast<spVertexAttachment*>(created), vertexCount * 2, name))
                return false;
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        case SP_ATTACHMENT_MESH:
        case SP_ATTACHMENT_LINKED_MESH:
        {
            spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(created);
            if (!_spReplaceString(&mesh->path, path))
                return fail("Out of memory: ", name);
            if (Json_getItem(map, "color"))
                setColor(&mesh->color, Json_getString(map, "color", nullptr));
            mesh->width = Json_getFloat(map, "width", 32) * scale;
            mesh->height = Json_getFloat(map, "height", 32) * scale;
            // A mesh with a parent is linked. It takes its vertices, triangles and UVs from the
            // parent once all skins exist, so only deform is read now, and the mesh is queued.
            if (Json_getItem(map, "parent"))
            {
                mesh->inheritDeform = Json_getInt(map, "deform", 1);
                return queueLinkedMesh(Json_getString(map, "parent", nullptr), Json_getString(map, "skin", nullptr),
                                       slotIndex, mesh);
            }
            bool ok = true;
            Json* triangles = required(map, "triangles", &ok);
            Json* uvs = ok ? required(map, "uvs", &ok) : nullptr;
            if (!ok)
                return false;
            // The uvs count fixes the vertex length. The vertices must then be that many values
            // unweighted, or describe uvs/2 vertices weighted.
            const int length = uvs->size;
            mesh->regionUVs = SP_MALLOC(float, length > 0 ? length : 1);
            mesh->triangles = SP_MALLOC(unsigned short, triangles->size > 0 ? triangles->size : 1);
            if (!mesh->regionUVs || !mesh->triangles)
                return fail("Out of memory: ", name);
            int i = 0;
            for (Json* v = uvs->child; v; v = v->next)
                mesh->regionUVs[i++] = v->valueFloat;
            if (!readVertices(map, &mesh->super, length, name))
                return false;
            const int vertexCount = length / 2;
            mesh->trianglesCount = 0;
            for (Json* v = triangles->child; v; v = v->next)
            {
                // Indices past the vertices would be read past the world vertices.
                if (v->valueInt < 0 || v->valueInt >= vertexCount)
                    return fail("Invalid mesh: ", name);
                // Indices were checked against vertexCount just above, so each index fits the
                // mesh's vertices.
                mesh->triangles[mesh->trianglesCount++] = static_cast<unsigned short>(v->valueInt);
            }
            // This runs after the regionUVs are filled, and its failure is reported as out of
            // memory.
            if (!spMeshAttachment_updateUVs(mesh))
                return fail("Out of memory: ", name);
            // The hull and edges are copied as given.
            mesh->hullLength = Json_getInt(map, "hull", 0);
            if (Json* edges = Json_getItem(map, "edges"))
            {
                mesh->edges = SP_MALLOC(int, edges->size > 0 ? edges->size : 1);
                if (!mesh->edges)
                    return fail("Out of memory: ", name);
                for (Json* v = edges->child; v; v = v->next)
                    mesh->edges[mesh->edgesCount++] = v->valueInt;
            }
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        case SP_ATTACHMENT_PATH:
        {
            spPathAttachment* pathAttachment = reinterpret_cast<spPathAttachment*>(created);
            pathAttachment->closed = Json_getInt(map, "closed", 0);
            pathAttachment->constantSpeed = Json_getInt(map, "constantSpeed", 1);
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            if (vertexCount < 0 || vertexCount > 0x3FFFFFFF)
                return fail("Invalid mesh: ", name);
            if (!readVertices(map, &pathAttachment->super, vertexCount * 2, name))
                return false;
            bool ok = true;
            Json* lengths = required(map, "lengths", &ok);
            if (!ok)
                return false;
            // There is one length per three vertices; for example, 9 vertices give 3 lengths.
            const int lengthsLength = vertexCount / 3;
            // Extra lengths are ignored; too few would leave curves without one.
            if (lengths->size < lengthsLength)
                return fail("Invalid mesh: ", name);
            pathAttachment->lengths = SP_MALLOC(float, lengthsLength > 0 ? lengthsLength : 1);
            if (!pathAttachment->lengths)
                return fail("Out of memory: ", name);
            Json* v = lengths->child;
            for (int i = 0; i < lengthsLength; ++i, v = v->next)
                pathAttachment->lengths[i] = v->valueFloat * scale;
            pathAttachment->lengthsLength = lengthsLength;
            return true;
        }
        case SP_ATTACHMENT_POINT:
        {
            spPointAttachment* point = reinterpret_cast<spPointAttachment*>(created);
            point->x = Json_getFloat(map, "x", 0) * scale;
            point->y = Json_getFloat(map, "y", 0) * scale;
            point->rotation = Json_getFloat(map, "rotation", 0);
            if (Json_getItem(map, "color"))
                setColor(&point->color, Json_getString(map, "color", nullptr));
            return true;
        }
        case SP_ATTACHMENT_CLIPPING:
        {
            spClippingAttachment* clip = reinterpret_cast<spClippingAttachment*>(created);
            // An unknown end slot name leaves endSlot as the loader created it rather than
            // failing.
            if (const char* end = Json_getString(map, "end", nullptr))
                clip->endSlot = spSkeletonData_findSlot(data, end);
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            if (vertexCount < 0 || vertexCount > 0x3FFFFFFF)
                return fail("Invalid mesh: ", name);
            if (!readVertices(map, &clip->super, vertexCount * 2, name))
                return false;
            spAttachmentLoader_configureAttachment(loader, created);
            return true;
        }
        }
        return true;
    }

    bool readSkins(Json* root)
    {
        Json* skins = Json_getItem(root, "skins");
        if (!skins)
            return true;
        data->skins = SP_CALLOC(spSkin*, skins->size > 0 ? skins->size : 1);
        if (!data->skins)
            return fail("Out of memory: ", "skins");
        for (Json* skinMap = skins->child; skinMap; skinMap = skinMap->next)
        {
            spSkin* skin = spSkin_create(skinMap->name);
            if (!skin)
                return fail("Out of memory: ", "skins");
            data->skins[data->skinsCount++] = skin;
            // The skin named "default" is also kept as defaultSkin, which linked meshes without a
            // skin name resolve against.
            if (skinMap->name && std::strcmp(skinMap->name, "default") == 0)
                data->defaultSkin = skin;
            for (Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next)
            {
                // Skin members are keyed by slot name, and each key is resolved to its slot index.
                const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
                if (slotIndex < 0)
                    return fail("Slot not found: ", slotMap->name);
                for (Json* attachmentMap = slotMap->child; attachmentMap; attachmentMap = attachmentMap->next)
                {
                    spAttachment* attachment = nullptr;
                    // There are four outcomes. Read and added: continue. Read but not added:
                    // dispose it and report out of memory. Read failed after creating it: dispose
                    // it and return false, with the error already set. Read failed with none
                    // created: return false.
                    const bool read = readAttachment(attachmentMap, skin, slotIndex, attachmentMap->name, &attachment);
                    if (attachment &&
                        (!read || !spSkin_addAttachment(skin, slotIndex, attachmentMap->name, attachment)))
                    {
                        // A queued linked mesh is forgotten with it.
                        if (self->linkedMeshCount > 0 && self->linkedMeshes[self->linkedMeshCount - 1].mesh ==
                                                             reinterpret_cast<spMeshAttachment*>(attachment))
                            --self->linkedMeshCount;
                        spAttachment_dispose(attachment);
                        return read ? fail("Out of memory: ", attachmentMap->name) : false;
                    }
                    if (!read)
                        return false;
                }
            }
        }
        return true;
    }

    bool resolveLinkedMeshes()
    {
        // Runs after every skin is read, so a linked mesh may name a parent in a skin that comes
        // later. A null skin name means the default skin, and the parent must be a plain mesh in
        // the same slot.
        for (int i = 0; i < self->linkedMeshCount; ++i)
        {
            const _spSkeletonJsonLinkedMesh& linked = self->linkedMeshes[i];
            spSkin* skin = linked.skin ? spSkeletonData_findSkin(data, linked.skin) : data->defaultSkin;
            if (!skin)
                return fail("Skin not found: ", linked.skin);
            spAttachment* parent = spSkin_getAttachment(skin, linked.slotIndex, linked.parent);
            if (!parent || parent->type != SP_ATTACHMENT_MESH)
                return fail("Parent mesh not found: ", linked.parent);
            // The parent is set before the UVs are updated and before the loader configures the
            // mesh.
            spMeshAttachment_setParentMesh(linked.mesh, reinterpret_cast<spMeshAttachment*>(parent));
            if (!spMeshAttachment_updateUVs(linked.mesh))
                return fail("Out of memory: ", linked.parent);
            spAttachmentLoader_configureAttachment(self->attachmentLoader, &linked.mesh->super.super);
        }
        // The queue is emptied so a later read starts fresh.
        self->linkedMeshCount = 0;
        return true;
    }

    bool readEvents(Json* root)
    {
        Json* events = Json_getItem(root, "events");
        if (!events)
            return true;
        data->events = SP_CALLOC(spEventData*, events->size > 0 ? events->size : 1);
        if (!data->events)
            return fail("Out of memory: ", "events");
        for (Json* map = events->child; map; map = map->next)
        {
            // Events are keyed by name.
            spEventData* event = spEventData_create(map->name);
            if (!event)
                return fail("Out of memory: ", "events");
            data->events[data->eventsCount++] = event;
            event->intValue = Json_getInt(map, "int", 0);
            event->floatValue = Json_getFloat(map, "float", 0);
            // A missing string member stores null.
            if (!_spReplaceString(&event->stringValue, Json_getString(map, "string", nullptr)))
                return fail("Out of memory: ", map->name);
        }
        return true;
    }

    // ---- Animations -----------------------------------------------------------------------------

    struct Timelines
    {
        // Fills animation->timelines in order and tracks the largest last-frame time as the
        // animation's duration.
        spAnimation* animation;
        int count = 0;
        float duration = 0;
        // Every caller passes 0 and raises duration itself once its frames are read, because only
        // then is the last time known.
        void add(spTimeline* timeline, float lastTime)
        {
            animation->timelines[count++] = timeline;
            if (lastTime > duration)
                duration = lastTime;
        }
    };

    // Reads the frame timelines of one target. It creates a timeline sized to the frame count,
    // stores it in the animation before filling it, then calls the member function frame and
    // readCurve for each frame. An empty frame list makes no timeline.
    template <typename Create>
    bool readBaseFrames(Json* frames, Timelines& out, Create create, int entries, int targetIndex,
                        bool (Reader::*frame)(Json*, spBaseTimeline*, int))
    {
        if (frames->size == 0)
            return true;
        spBaseTimeline* timeline = create(frames->size);
        if (!timeline)
            return fail("Out of memory: ", "timeline");
        // boneIndex holds the target index for every kind read here, whether bone, slot or
        // constraint.
        timeline->boneIndex = targetIndex;
        out.add(&timeline->super.super, 0);
        int frameIndex = 0;
        for (Json* map = frames->child; map; map = map->next, ++frameIndex)
            if (!(this->*frame)(map, timeline, frameIndex) || !readCurve(map, &timeline->super, frameIndex))
                return false;
        // The last frame's time is read at (size − 1) × entries; for example, 3 frames of 5
        // entries read index 10.
        const float lastTime = timeline->frames[(frames->size - 1) * entries];
        if (lastTime > out.duration)
            out.duration = lastTime;
        return true;
    }

    bool colorFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        bool ok = true;
        // A missing colour fails. A short or malformed colour string gives -1 channels from
        // toColor.
        Json* color = required(map, "color", &ok);
        if (!ok)
            return false;
        const char* s = color->valueString;
        spColorTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0), toColor(s, 0), toColor(s, 1),
                                 toColor(s, 2), toColor(s, 3));
        return true;
    }

    bool twoColorFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        bool ok = true;
        Json* light = required(map, "light", &ok);
        Json* dark = ok ? required(map, "dark", &ok) : nullptr;
        if (!ok)
            return false;
        const char* l = light->valueString;
        const char* d = dark->valueString;
        // The light colour gives four channels; the dark colour gives only three, so its alpha
        // pair is never read.
        spTwoColorTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0), toColor(l, 0), toColor(l, 1),
                                    toColor(l, 2), toColor(l, 3), toColor(d, 0), toColor(d, 1), toColor(d, 2));
        return true;
    }

    bool rotateFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        spRotateTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0), Json_getFloat(map, "angle", 0));
        return true;
    }

    // Set by readBoneTimelines before each use: scale for translate, and 1 for scale and shear,
    // which share this frame reader and spTranslateTimeline_setFrame.
    float pairScale = 1;
    bool pairFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        spTranslateTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0), Json_getFloat(map, "x", 0) * pairScale,
                                     Json_getFloat(map, "y", 0) * pairScale);
        return true;
    }

    bool ikFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        spIkConstraintTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0), Json_getFloat(map, "mix", 1),
                                        Json_getInt(map, "bendPositive", 1) ? 1 : -1);
        return true;
    }

    bool transformFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        spTransformConstraintTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0),
                                               Json_getFloat(map, "rotateMix", 1),
                                               Json_getFloat(map, "translateMix", 1), Json_getFloat(map, "scaleMix", 1),
                                               Json_getFloat(map, "shearMix", 1));
        return true;
    }

    // Set by readConstraintTimelines before each use, so position and spacing timelines share one
    // frame reader.
    const char* valueKey = "position";
    float valueScale = 1;
    bool valueFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        spPathConstraintPositionTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0),
                                                  Json_getFloat(map, valueKey, 0) * valueScale);
        return true;
    }

    bool pathMixFrame(Json* map, spBaseTimeline* timeline, int i)
    {
        spPathConstraintMixTimeline_setFrame(timeline, i, Json_getFloat(map, "time", 0),
                                             Json_getFloat(map, "rotateMix", 1), Json_getFloat(map, "translateMix", 1));
        return true;
    }

    // Totals the frame lists under a map by summing each child's size. For example, bones {a:
    // {rotate, translate}, b: {scale}} gives 3. The total sizes the timeline array before any
    // timeline is read.
    static int countMembers(Json* map)
    {
        int count = 0;
        for (Json* child = map ? map->child : nullptr; child; child = child->next)
            count += child->size;
        return count;
    }

    bool readSlotTimelines(Json* slots, Timelines& out)
    {
        for (Json* slotMap = slots ? slots->child : nullptr; slotMap; slotMap = slotMap->next)
        {
            const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
            if (slotIndex < 0)
                return fail("Slot not found: ", slotMap->name);
            for (Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next)
            {
                const char* type = timelineMap->name ? timelineMap->name : "";
                if (std::strcmp(type, "attachment") == 0)
                {
                    // An empty frame list makes no timeline, leaving its reserved entry unused.
                    if (timelineMap->size == 0)
                        continue;
                    spAttachmentTimeline* timeline = spAttachmentTimeline_create(timelineMap->size);
                    if (!timeline)
                        return fail("Out of memory: ", "timeline");
                    timeline->slotIndex = slotIndex;
                    out.add(&timeline->super, 0);
                    int frameIndex = 0;
                    for (Json* frame = timelineMap->child; frame; frame = frame->next, ++frameIndex)
                    {
                        bool ok = true;
                        Json* name = required(frame, "name", &ok);
                        if (!ok)
                            return false;
                        spAttachmentTimeline_setFrame(timeline, frameIndex, Json_getFloat(frame, "time", 0),
                                                      name->valueString);
                    }
                    // Attachment frames hold one value each, so the last time sits at size − 1.
                    const float lastTime = timeline->frames[timelineMap->size - 1];
                    out.duration = lastTime > out.duration ? lastTime : out.duration;
                }
                else if (std::strcmp(type, "color") == 0)
                {
                    if (!readBaseFrames(timelineMap, out, spColorTimeline_create, SP_COLOR_ENTRIES, slotIndex,
                                        &Reader::colorFrame))
                        return false;
                }
                else if (std::strcmp(type, "twoColor") == 0)
                {
                    if (!readBaseFrames(timelineMap, out, spTwoColorTimeline_create, SP_TWOCOLOR_ENTRIES, slotIndex,
                                        &Reader::twoColorFrame))
                        return false;
                }
                else
                {
                    return fail("Invalid timeline type for a slot: ", type);
                }
            }
        }
        return true;
    }

    bool readBoneTimelines(Json* bones, Timelines& out)
    {
        for (Json* boneMap = bones ? bones->child : nullptr; boneMap; boneMap = boneMap->next)
        {
            const int boneIndex = spSkeletonData_findBoneIndex(data, boneMap->name);
            if (boneIndex < 0)
                return fail("Bone not found: ", boneMap->name);
            for (Json* timelineMap = boneMap->child; timelineMap; timelineMap = timelineMap->next)
            {
                const char* type = timelineMap->name ? timelineMap->name : "";
                bool ok;
                if (std::strcmp(type, "rotate") == 0)
                {
                    ok = readBaseFrames(timelineMap, out, spRotateTimeline_create, SP_ROTATE_ENTRIES, boneIndex,
                                        &Reader::rotateFrame);
                }
                else if (std::strcmp(type, "translate") == 0)
                {
                    // Only translation values are positions, so only they take the scale.
                    pairScale = scale;
                    ok = readBaseFrames(timelineMap, out, spTranslateTimeline_create, SP_TRANSLATE_ENTRIES, boneIndex,
                                        &Reader::pairFrame);
                }
                else if (std::strcmp(type, "scale") == 0)
                {
                    pairScale = 1;
                    // Scale and shear use translate's entry count and frame reader.
                    ok = readBaseFrames(timelineMap, out, spScaleTimeline_create, SP_TRANSLATE_ENTRIES, boneIndex,
                                        &Reader::pairFrame);
                }
                else if (std::strcmp(type, "shear") == 0)
                {
                    pairScale = 1;
                    ok = readBaseFrames(timelineMap, out, spShearTimeline_create, SP_TRANSLATE_ENTRIES, boneIndex,
                                        &Reader::pairFrame);
                }
                else
                {
                    return fail("Invalid timeline type for a bone: ", type);
                }
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    // A constraint's index by name; a null name never matches.
    template <typename Record> static int indexByName(Record* const* records, int count, const char* name)
    {
        for (int i = 0; i < count; ++i)
            if (name && records[i]->name && std::strcmp(records[i]->name, name) == 0)
                return i;
        return -1;
    }

    bool readConstraintTimelines(Json* ik, Json* transform, Json* paths, Timelines& out)
    {
        for (Json* map = ik ? ik->child : nullptr; map; map = map->next)
        {
            const int index = indexByName(data->ikConstraints, data->ikConstraintsCount, map->name);
            if (index < 0)
                return fail("IK constraint not found: ", map->name);
            if (!readBaseFrames(map, out, spIkConstraintTimeline_create, SP_IKCONSTRAINT_ENTRIES, index,
                                &Reader::ikFrame))
                return false;
        }
        for (Json* map = transform ? transform->child : nullptr; map; map = map->next)
        {
            const int index = indexByName(data->transformConstraints, data->transformConstraintsCount, map->name);
            if (index < 0)
                return fail("Transform constraint not found: ", map->name);
            if (!readBaseFrames(map, out, spTransformConstraintTimeline_create, SP_TRANSFORMCONSTRAINT_ENTRIES, index,
                                &Reader::transformFrame))
                return false;
        }
        for (Json* constraintMap = paths ? paths->child : nullptr; constraintMap; constraintMap = constraintMap->next)
        {
            const int index = indexByName(data->pathConstraints, data->pathConstraintsCount, constraintMap->name);
            if (index < 0)
                return fail("Path constraint not found: ", constraintMap->name);
            const spPathConstraintData* constraint = data->pathConstraints[index];
            for (Json* timelineMap = constraintMap->child; timelineMap; timelineMap = timelineMap->next)
            {
                const char* type = timelineMap->name ? timelineMap->name : "";
                bool ok = true;
                // Path timeline types other than position, spacing and mix are skipped, whereas
                // unknown bone and slot types fail.
                if (std::strcmp(type, "position") == 0 || std::strcmp(type, "spacing") == 0)
                {
                    // "position" and "spacing" differ in their first letter.
                    const bool spacing = type[0] == 's';
                    valueKey = spacing ? "spacing" : "position";
                    valueScale = 1;
                    // The scaling follows readPaths: spacing in the length and fixed modes, and
                    // position in fixed mode.
                    if (spacing ? constraint->spacingMode == SP_SPACING_MODE_LENGTH ||
                                      constraint->spacingMode == SP_SPACING_MODE_FIXED
                                : constraint->positionMode == SP_POSITION_MODE_FIXED)
                        valueScale = scale;
                    // Spacing frames use the position entry count and are written by valueFrame
                    // through spPathConstraintPositionTimeline_setFrame.
                    ok = spacing ? readBaseFrames(timelineMap, out, spPathConstraintSpacingTimeline_create,
                                                  SP_PATHCONSTRAINTPOSITION_ENTRIES, index, &Reader::valueFrame)
                                 : readBaseFrames(timelineMap, out, spPathConstraintPositionTimeline_create,
                                                  SP_PATHCONSTRAINTPOSITION_ENTRIES, index, &Reader::valueFrame);
                }
                else if (std::strcmp(type, "mix") == 0)
                {
                    ok = readBaseFrames(timelineMap, out, spPathConstraintMixTimeline_create,
                                        SP_PATHCONSTRAINTMIX_ENTRIES, index, &Reader::pathMixFrame);
                }
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    bool readDeformTimelines(Json* deform, Timelines& out)
    {
        for (Json* skinMap = deform ? deform->child : nullptr; skinMap; skinMap = skinMap->next)
        {
            spSkin* skin = spSkeletonData_findSkin(data, skinMap->name);
            if (!skin)
                return fail("Skin not found: ", skinMap->name);
            for (Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next)
            {
                const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
                if (slotIndex < 0)
                    return fail("Slot not found: ", slotMap->name);
                for (Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next)
                {
                    const char* name = timelineMap->name;
                    spAttachment* found = spSkin_getAttachment(skin, slotIndex, name);
                    if (!found)
                        return fail("Attachment not found: ", name);
                    // Only vertex attachments can be deformed.
                    if (!_spSkeletonReader_isVertexAttachment(found))
                        return fail("Invalid deform: ", name);
                    if (timelineMap->size == 0)
                        continue;
                    spVertexAttachment* attachment = reinterpret_cast<spVertexAttachment*>(found);
                    // Weighted attachments keep the values as read. Unweighted ones add the setup
                    // vertices, so each frame holds full positions.
                    const bool weighted = attachment->bones != nullptr;
                    const int length = _spSkeletonReader_deformLength(attachment);
                    spDeformTimeline* timeline = spDeformTimeline_create(timelineMap->size, length);
                    _spScratch<float> vertices(length);
                    if (!timeline || !vertices.items)
                    {
                        // The timeline is disposed here because it was not yet added to the
                        // animation.
                        spTimeline_dispose(timeline ? &timeline->super.super : nullptr);
                        return fail("Out of memory: ", "timeline");
                    }
                    timeline->slotIndex = slotIndex;
                    timeline->attachment = found;
                    out.add(&timeline->super.super, 0);
                    int frameIndex = 0;
                    for (Json* frame = timelineMap->child; frame; frame = frame->next, ++frameIndex)
                    {
                        // Every frame starts from zeros, so entries outside offset..offset + size
                        // stay 0, or stay the setup vertex when unweighted.
                        for (int i = 0; i < length; ++i)
                            vertices.items[i] = 0;
                        Json* values = Json_getItem(frame, "vertices");
                        if (values)
                        {
                            const int start = Json_getInt(frame, "offset", 0);
                            // The values must fit after the offset; for example, length 8 with
                            // offset 6 allows at most 2 values. An offset past length fails for
                            // any size.
                            if (start < 0 || values->size > length - start)
                                return fail("Invalid deform: ", name);
                            int i = start;
                            for (Json* v = values->child; v; v = v->next)
                                vertices.items[i++] = scale == 1 ? v->valueFloat : v->valueFloat * scale;
                        }
                        if (!weighted)
                            for (int i = 0; i < length; ++i)
                                vertices.items[i] += attachment->vertices[i];
                        spDeformTimeline_setFrame(timeline, frameIndex, Json_getFloat(frame, "time", 0),
                                                  vertices.items);
                        if (!readCurve(frame, &timeline->super, frameIndex))
                            return false;
                    }
                    // Deform frames hold one time each, so the last time sits at size − 1.
                    const float lastTime = timeline->frames[timelineMap->size - 1];
                    out.duration = lastTime > out.duration ? lastTime : out.duration;
                }
            }
        }
        return true;
    }

    bool readDrawOrderTimeline(Json* drawOrder, Timelines& out)
    {
        if (!drawOrder || drawOrder->size == 0)
            return true;
        const int slotsCount = data->slotsCount;
        spDrawOrderTimeline* timeline = spDrawOrderTimeline_create(drawOrder->size, slotsCount);
        if (!timeline)
            return fail("Out of memory: ", "timeline");
        out.add(&timeline->super, 0);
        // order and scratch are reused by every frame, while each frame's offsets get buffers of
        // their own.
        _spScratch<int> order(slotsCount), scratch(slotsCount);
        int frameIndex = 0;
        for (Json* frame = drawOrder->child; frame; frame = frame->next, ++frameIndex)
        {
            Json* offsetList = Json_getItem(frame, "offsets");
            const float time = Json_getFloat(frame, "time", 0);
            if (!offsetList)
            {
                // A frame without offsets stores a null order.
                spDrawOrderTimeline_setFrame(timeline, frameIndex, time, nullptr);
                continue;
            }
            const int count = offsetList->size;
            _spScratch<int> slots(count), offsets(count);
            _spScratch<const char*> names(count);
            // order and scratch are checked here, so their allocation matters only when some frame
            // has offsets.
            if (!order.items || !scratch.items || !slots.items || !offsets.items || !names.items)
                return fail("Out of memory: ", "timeline");
            int n = 0;
            for (Json* offsetMap = offsetList->child; offsetMap; offsetMap = offsetMap->next, ++n)
            {
                const char* slotName = Json_getString(offsetMap, "slot", nullptr);
                const int slotIndex = spSkeletonData_findSlotIndex(data, slotName);
                if (slotIndex < 0)
                    return fail("Slot not found: ", slotName);
                slots.items[n] = slotIndex;
                offsets.items[n] = Json_getInt(offsetMap, "offset", 0);
                names.items[n] = slotName;
            }
            // A result of 0 or more is taken as the index of the offending offset entry, and names
            // the slot in the error; a negative result means order was built.
            const int bad = _spSkeletonReader_buildDrawOrder(slotsCount, slots.items, offsets.items, count, order.items,
                                                             scratch.items);
            if (bad >= 0)
                return fail("Invalid draw order: ", names.items[bad]);
            spDrawOrderTimeline_setFrame(timeline, frameIndex, time, order.items);
        }
        const float lastTime = timeline->frames[drawOrder->size - 1];
        out.duration = lastTime > out.duration ? lastTime : out.duration;
        return true;
    }

    bool readEventTimeline(Json* events, Timelines& out)
    {
        if (!events || events->size == 0)
            return true;
        spEventTimeline* timeline = spEventTimeline_create(events->size);
        if (!timeline)
            return fail("Out of memory: ", "timeline");
        out.add(&timeline->super, 0);
        int frameIndex = 0;
        for (Json* frame = events->child; frame; frame = frame->next, ++frameIndex)
        {
            bool ok = true;
            Json* name = required(frame, "name", &ok);
            if (!ok)
                return false;
            spEventData* eventData = spSkeletonData_findEvent(data, name->valueString);
            if (!eventData)
                return fail("Event not found: ", name->valueString);
            // Each frame gets its own event.
            spEvent* event = spEvent_create(eventData, Json_getFloat(frame, "time", 0));
            if (!event)
                return fail("Out of memory: ", "event");
            // A frame's values default to the event data's own values.
            event->intValue = Json_getInt(frame, "int", eventData->intValue);
            event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
            // On failure the event is disposed here, since the timeline does not hold it yet.
            if (!_spReplaceString(&event->stringValue, Json_getString(frame, "string", eventData->stringValue)))
            {
                spEvent_dispose(event);
                return fail("Out of memory: ", "event");
            }
            spEventTimeline_setFrame(timeline, frameIndex, event);
        }
        const float lastTime = timeline->frames[events->size - 1];
        out.duration = lastTime > out.duration ? lastTime : out.duration;
        return true;
    }

    bool readAnimation(Json* root, const char* name)
    {
        Json* slots = Json_getItem(root, "slots");
        Json* bones = Json_getItem(root, "bones");
        Json* ik = Json_getItem(root, "ik");
        Json* transform = Json_getItem(root, "transform");
        Json* paths = Json_getItem(root, "paths");
        Json* deform = Json_getItem(root, "deform");
        // "drawOrder" is tried first, then "draworder".
        Json* drawOrder = Json_getItem(root, "drawOrder");
        if (!drawOrder)
            drawOrder = Json_getItem(root, "draworder");
        Json* events = Json_getItem(root, "events");

        // An upper bound on timelines: one per timeline member of bones, slots and paths and per
        // deformed attachment, one per ik and transform constraint, and one each for events and
        // draw order. Empty lists and skipped path types make none.
        int count = countMembers(bones) + countMembers(slots) + (ik ? ik->size : 0) +
                    (transform ? transform->size : 0) + countMembers(paths) + (events ? 1 : 0) + (drawOrder ? 1 : 0);
        for (Json* skin = deform ? deform->child : nullptr; skin; skin = skin->next)
            count += countMembers(skin);

        spAnimation* animation = spAnimation_create(name, count);
        if (!animation)
            return fail("Out of memory: ", name);
        // The animation is stored before its timelines are read, so disposing the data reaches it
        // on failure.
        data->animations[data->animationsCount++] = animation;
        Timelines out{animation};
        if (!readSlotTimelines(slots, out) || !readBoneTimelines(bones, out) ||
            !readConstraintTimelines(ik, transform, paths, out) || !readDeformTimelines(deform, out) ||
            !readDrawOrderTimeline(drawOrder, out) || !readEventTimeline(events, out))
            return false;
        // Empty frame lists made no timeline.
        animation->timelinesCount = out.count;
        animation->duration = out.duration;
        return true;
    }

    bool readAnimations(Json* root)
    {
        Json* animations = Json_getItem(root, "animations");
        if (!animations)
            return true;
        // Each animation is keyed by its name.
        data->animations = SP_CALLOC(spAnimation*, animations->size > 0 ? animations->size : 1);
        if (!data->animations)
            return fail("Out of memory: ", "animations");
        for (Json* map = animations->child; map; map = map->next)
            if (!readAnimation(map, map->name))
                return false;
        return true;
    }

    // ---- The document ---------------------------------------------------------------------------

    bool readDocument(Json* root)
    {
        // "skeleton" is optional; when it is present, both hash and version are required.
        if (Json* skeleton = Json_getItem(root, "skeleton"))
        {
            bool ok = true;
            Json* hash = required(skeleton, "hash", &ok);
            Json* version = ok ? required(skeleton, "version", &ok) : nullptr;
            if (!ok)
                return false;
            if (!_spReplaceString(&data->hash, hash->valueString) ||
                !_spReplaceString(&data->version, version->valueString))
                return fail("Out of memory: ", "skeleton");
            data->width = Json_getFloat(skeleton, "width", 0);
            data->height = Json_getFloat(skeleton, "height", 0);
        }
        // Order matters: slots need bones, constraints need bones and slots, skins need slots,
        // linked meshes need every skin, and animations need all of these plus events.
        return readBones(root) && readSlots(root) && readIk(root) && readTransforms(root) && readPaths(root) &&
               readSkins(root) && resolveLinkedMeshes() && readEvents(root) && readAnimations(root);
    }
};

} // namespace

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader)
{
    // SP_NEW zero-fills the reader, so it starts with no error and an empty queue; scale starts at
    // 1. spSkeletonJson_dispose does not free the loader.
    spSkeletonJson* self = SP_NEW(spSkeletonJson);
    if (!self)
        return nullptr;
    self->scale = 1;
    self->attachmentLoader = attachmentLoader;
    return self;
}

void spSkeletonJson_dispose(spSkeletonJson* self)
{
    if (!self)
        return;
    SP_FREE(self->linkedMeshes);
    SP_FREE(self->error);
    SP_FREE(self);
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path)
{
    int length = 0;
    // The block is not NUL-terminated, so it is parsed together with its length.
    char* text = _spUtil_readFile(path, &length);
    if (!text)
    {
        _spSkeletonReader_setError(&self->error, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonDataWithLength(self, text, length);
    // The text is freed whether or not the parse succeeded.
    SP_FREE(text);
    return data;
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json)
{
    // The length comes from strlen and is capped at 0x7FFFFFFF; a null json passes length 0.
    const size_t length = json ? std::strlen(json) : 0;
    return spSkeletonJson_readSkeletonDataWithLength(self, json,
                                                     length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length));
}

spSkeletonData* spSkeletonJson_readSkeletonDataWithLength(spSkeletonJson* self, const char* json, int length)
{
    // Each read clears the previous error and the linked-mesh queue.
    SP_FREE(self->error);
    self->error = nullptr;
    self->linkedMeshCount = 0;

    Json* root = Json_createWithLength(json, length);
    if (!root)
    {
        // The text from where the parse stopped, within the bytes given.
        const char* at = Json_getError();
        char rest[256] = {0};
        // Only a position inside the given bytes is copied, at most 255 bytes, so rest stays
        // NUL-terminated. For example, a parse that stopped 10 bytes before the end copies those
        // 10.
        if (at && json && at >= json && at <= json + length)
        {
            const size_t left = static_cast<size_t>(json + length - at);
            std::memcpy(rest, at, left < 255 ? left : 255);
        }
        _spSkeletonReader_setError(&self->error, "Invalid skeleton JSON: ", rest);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonData_create();
    if (!data)
    {
        Json_dispose(root);
        _spSkeletonReader_setError(&self->error, "Out of memory: ", "skeleton");
        return nullptr;
    }
    // The reader copies scale once, so the whole read uses a single value.
    Reader reader{self, data, self->scale};
    const bool ok = reader.readDocument(root);
    Json_dispose(root);
    // Cleared again because a failed read can leave queued entries whose meshes go with the
    // disposed data.
    self->linkedMeshCount = 0;
    if (!ok)
    {
        // The data's count is still 1 here, so this dispose frees the partial data outright.
        spSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}
