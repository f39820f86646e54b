// The compact binary form of armature files (".csb"), walked through CocoLoader. Members named
// "by position" are checked against the node's child count; every element decoded counts against
// one walk limit, so shared or looping child arrays cannot multiply the work.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Utils.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"

using namespace tessera;

namespace studio {

namespace {

// Exact, case-sensitive comparison of the node's member name.
bool named(CocoLoader* loader, stExpCocoNode* node, const char* name)
{
    return std::strcmp(node->GetName(loader), name) == 0;
}

// Parses the node's value text with utils::atof and narrows it to float.
float number(CocoLoader* loader, stExpCocoNode* node)
{
    return static_cast<float>(utils::atof(node->GetValue(loader)));
}

// std::atoi gives 0 for text without a leading number.
int integer(CocoLoader* loader, stExpCocoNode* node) { return std::atoi(node->GetValue(loader)); }

// Member `index`, or null when the node has fewer children.
stExpCocoNode* member(CocoLoader* loader, stExpCocoNode* node, int index)
{
    // Positional reads of a node with too few members get null instead of an element past the
    // array.
    return index < node->GetChildNum() ? &node->GetChildArray(loader)[index] : nullptr;
}

// Calls `decode` for each element of `list`, while the walk limit allows.
template <typename Decode>
void forEachElement(CocoLoader* loader, stExpCocoNode* list, DataReaderHelper::_DataInfo* dataInfo, int depth,
                    Decode&& decode)
{
    // Each element is charged to the walk limit at the given depth before it is decoded, and once
    // enter refuses, the rest of the list is skipped. With no limit set, every element is decoded.
    stExpCocoNode* children = list->GetChildArray(loader);
    for (int i = 0; i < list->GetChildNum(); ++i)
    {
        if (dataInfo->walkLimit && !dataInfo->walkLimit->enter(depth))
            return;
        decode(&children[i]);
    }
}

std::string withoutExtension(const std::string& path)
{
    // Example: "sheets/hero.plist" gives "sheets/hero". The cut is at the last dot anywhere in the
    // path, and a path without a dot comes back unchanged.
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// A colour member: four members, alpha first.
bool readColor(BaseData* node, CocoLoader* loader, stExpCocoNode* color)
{
    // A node not of type 3, or without exactly four members, leaves the colour as it was and makes
    // the function return false.
    if (color->GetType(loader) != 3 || color->GetChildNum() != 4)
        return false;
    stExpCocoNode* channels = color->GetChildArray(loader);
    node->a = integer(loader, &channels[0]);
    node->r = integer(loader, &channels[1]);
    node->g = integer(loader, &channels[2]);
    node->b = integer(loader, &channels[3]);
    return true;
}

} // namespace

void DataReaderHelper::addDataFromBinaryCache(const char* fileContent, size_t length, _DataInfo* dataInfo)
{
    CocoLoader loader;
    // If CocoLoader rejects the buffer or the root is not of type 3, dataInfo is left untouched.
    if (!loader.ReadCocoBinBuff(fileContent, length))
        return;
    stExpCocoNode* root = loader.GetRootNode();
    if (root->GetType(&loader) != 3)
        return;
    // The limit lives on this stack frame, and dataInfo points at it until the reset at the end.
    // The early returns above happen before the pointer is set.
    CocoWalkLimit limit(loader, "DataReaderHelper");
    dataInfo->walkLimit = &limit;

    // Reset so a value from an earlier file does not carry over. Members are handled in file
    // order, so content_scale scales only the data arrays that follow it.
    dataInfo->contentScale = 1.0f;
    stExpCocoNode* members = root->GetChildArray(&loader);
    for (int i = 0; i < root->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        if (named(&loader, m, "content_scale"))
            dataInfo->contentScale = number(&loader, m);
        else if (named(&loader, m, "armature_data"))
            forEachElement(&loader, m, dataInfo, 1, [&](stExpCocoNode* item) {
                // Decoding an armature also sets dataInfo->armatureVersion, which then governs how
                // the bones, animations and frames decoded after it are read.
                if (ArmatureData* data = decodeArmature(&loader, item, dataInfo))
                    handOver(data, dataInfo);
            });
        else if (named(&loader, m, "animation_data"))
            forEachElement(&loader, m, dataInfo, 1, [&](stExpCocoNode* item) {
                if (AnimationData* data = decodeAnimation(&loader, item, dataInfo))
                    handOver(data, dataInfo);
            });
        else if (named(&loader, m, "texture_data"))
            forEachElement(&loader, m, dataInfo, 1, [&](stExpCocoNode* item) {
                if (TextureData* data = decodeTexture(&loader, item, dataInfo))
                    handOver(data, dataInfo);
            });
    }

    // Sprite sheets are queued only after all data arrays are read, in a second scan for
    // config_file_path, each path with its extension removed.
    if (autoLoadSpriteFile(dataInfo))
    {
        for (int i = 0; i < root->GetChildNum(); ++i)
        {
            if (!named(&loader, &members[i], "config_file_path"))
                continue;
            forEachElement(&loader, &members[i], dataInfo, 1, [&](stExpCocoNode* item) {
                addConfigSheet(withoutExtension(item->GetValue(&loader)), dataInfo, false);
            });
        }
    }
    // Cleared before the local limit goes out of scope.
    dataInfo->walkLimit = nullptr;
}

ArmatureData* DataReaderHelper::decodeArmature(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData)
        return nullptr;
    // Armature members are found by position: 1 is the version, 2 the name and 3 the bone list. A
    // missing member leaves its default.
    if (stExpCocoNode* version = member(loader, node, 1))
    {
        armatureData->dataVersion = number(loader, version);
        dataInfo->armatureVersion = armatureData->dataVersion;
    }
    if (stExpCocoNode* name = member(loader, node, 2))
        armatureData->name = name->GetValue(loader);
    if (stExpCocoNode* bones = member(loader, node, 3))
        forEachElement(loader, bones, dataInfo, 3, [&](stExpCocoNode* item) {
            if (BoneData* boneData = decodeBone(loader, item, dataInfo))
            {
                armatureData->addBoneData(boneData);
                // Releases the reference from new once the bone is in armatureData.
                boneData->release();
            }
        });
    return armatureData;
}

void DataReaderHelper::decodeNode(BaseData* node, CocoLoader* loader, stExpCocoNode* cocoNode, _DataInfo* dataInfo)
{
    stExpCocoNode* members = cocoNode->GetChildArray(loader);
    const int count = cocoNode->GetChildNum();
    for (int i = 0; i < count; ++i)
    {
        stExpCocoNode* m = &members[i];
        const char* key = m->GetName(loader);
        // Only positions are multiplied by contentScale; for example, x 40 with a scale of 0.5
        // becomes 20.
        if (!std::strcmp(key, "x"))
            node->x = number(loader, m) * dataInfo->contentScale;
        else if (!std::strcmp(key, "y"))
            node->y = number(loader, m) * dataInfo->contentScale;
        else if (!std::strcmp(key, "z"))
            node->zOrder = integer(loader, m);
        else if (!std::strcmp(key, "kX"))
            node->skewX = number(loader, m);
        else if (!std::strcmp(key, "kY"))
            node->skewY = number(loader, m);
        else if (!std::strcmp(key, "cX"))
            node->scaleX = number(loader, m);
        else if (!std::strcmp(key, "cY"))
            node->scaleY = number(loader, m);
        else if (!std::strcmp(key, "color") && dataInfo->armatureVersion >= 1.1f)
        {
            readColor(node, loader, m);
            node->useColorInfo = true;
        }
    }
    // Files older than 1.1 carry no color key. For them, the first member is taken as the colour
    // when it has members of its own.
    if (dataInfo->armatureVersion < 1.1f && count > 0 && members[0].GetChildNum() > 0)
    {
        readColor(node, loader, &members[0]);
        node->useColorInfo = true;
    }
}

BoneData* DataReaderHelper::decodeBone(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* boneData = new (std::nothrow) BoneData();
    if (!boneData)
        return nullptr;
    // The shared transform and colour fields are read first, then name, parent and displays from
    // the same members.
    decodeNode(boneData, loader, node, dataInfo);
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        if (named(loader, m, "name"))
            boneData->name = m->GetValue(loader);
        else if (named(loader, m, "parent"))
            boneData->parentName = m->GetValue(loader);
        else if (named(loader, m, "display_data"))
            forEachElement(loader, m, dataInfo, 5, [&](stExpCocoNode* item) {
                if (DisplayData* displayData = decodeBoneDisplay(loader, item, dataInfo))
                {
                    boneData->addDisplayData(displayData);
                    displayData->release();
                }
            });
    }
    return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    stExpCocoNode* typeNode = member(loader, node, 1);
    // Member 1 must be the displayType member; otherwise null is returned and the caller adds
    // nothing.
    if (!typeNode || !named(loader, typeNode, "displayType"))
        return nullptr;
    const int displayType = integer(loader, typeNode);
    DisplayData* displayData = nullptr;
    switch (displayType)
    {
    case CS_DISPLAY_SPRITE:
    {
        auto* sprite = new (std::nothrow) SpriteDisplayData();
        if (!sprite)
            return nullptr;
        // Member 0 holds the display name.
        sprite->displayName = member(loader, node, 0)->GetValue(loader);
        // Only the first skin of member 2 is read. Its x and y are scaled by contentScale after
        // all keys are read, but its scales and skews are not.
        stExpCocoNode* skins = member(loader, node, 2);
        // An empty skin list keeps the defaults.
        if (skins && skins->GetChildNum() > 0)
        {
            stExpCocoNode* skin = skins->GetChildArray(loader);
            BaseData& data = sprite->skinData;
            stExpCocoNode* values = skin->GetChildArray(loader);
            for (int i = 0; i < skin->GetChildNum(); ++i)
            {
                stExpCocoNode* m = &values[i];
                const char* key = m->GetName(loader);
                if (!std::strcmp(key, "x"))
                    data.x = number(loader, m);
                else if (!std::strcmp(key, "y"))
                    data.y = number(loader, m);
                else if (!std::strcmp(key, "cX"))
                    data.scaleX = number(loader, m);
                else if (!std::strcmp(key, "cY"))
                    data.scaleY = number(loader, m);
                else if (!std::strcmp(key, "kX"))
                    data.skewX = number(loader, m);
                else if (!std::strcmp(key, "kY"))
                    data.skewY = number(loader, m);
            }
            data.x *= dataInfo->contentScale;
            data.y *= dataInfo->contentScale;
        }
        displayData = sprite;
        break;
    }
    case CS_DISPLAY_ARMATURE:
        displayData = new (std::nothrow) ArmatureDisplayData();
        if (displayData)
            displayData->displayName = node->GetValue(loader);
        break;
    case CS_DISPLAY_PARTICLE:
    {
        displayData = new (std::nothrow) ParticleDisplayData();
        if (!displayData)
            return nullptr;
        stExpCocoNode* members = node->GetChildArray(loader);
        // The plist value is appended to the base file path of the async load when there is one,
        // otherwise to dataInfo's own base path.
        for (int i = 0; i < node->GetChildNum(); ++i)
            if (named(loader, &members[i], "plist"))
                displayData->displayName =
                    (dataInfo->asyncStruct ? dataInfo->asyncStruct->baseFilePath : dataInfo->baseFilePath) +
                    members[i].GetValue(loader);
        break;
    }
    default:
        // An unknown type still yields a sprite display, carrying the raw type number.
        displayData = new (std::nothrow) SpriteDisplayData();
        break;
    }
    // Every kind of display records the number read from displayType.
    if (displayData)
        displayData->displayType = displayType;
    return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* animationData = new (std::nothrow) AnimationData();
    if (!animationData)
        return nullptr;
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        if (named(loader, m, "name"))
            animationData->name = m->GetValue(loader);
        else if (named(loader, m, "mov_data"))
            forEachElement(loader, m, dataInfo, 3, [&](stExpCocoNode* item) {
                if (MovementData* movementData = decodeMovement(loader, item, dataInfo))
                {
                    animationData->addMovement(movementData);
                    movementData->release();
                }
            });
    }
    return animationData;
}

MovementData* DataReaderHelper::decodeMovement(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* movementData = new (std::nothrow) MovementData();
    if (!movementData)
        return nullptr;
    // Default scale 1, kept when the sc key is absent.
    movementData->scale = 1.0f;
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        const char* key = m->GetName(loader);
        // Keys are matched by name in any order, and unknown keys are ignored. The lp key counts
        // as looping only for the exact value "1".
        if (!std::strcmp(key, "name"))
            movementData->name = m->GetValue(loader);
        else if (!std::strcmp(key, "lp"))
            movementData->loop = std::strcmp(m->GetValue(loader), "1") == 0;
        else if (!std::strcmp(key, "drTW"))
            movementData->durationTween = integer(loader, m);
        else if (!std::strcmp(key, "to"))
            movementData->durationTo = integer(loader, m);
        else if (!std::strcmp(key, "dr"))
            movementData->duration = integer(loader, m);
        else if (!std::strcmp(key, "sc"))
            movementData->scale = number(loader, m);
        else if (!std::strcmp(key, "twE"))
            movementData->tweenEasing = integer(loader, m);
        else if (!std::strcmp(key, "mov_bone_data"))
            forEachElement(loader, m, dataInfo, 5, [&](stExpCocoNode* item) {
                if (MovementBoneData* movBoneData = decodeMovementBone(loader, item, dataInfo))
                {
                    movementData->addMovementBoneData(movBoneData);
                    movBoneData->release();
                }
            });
    }
    return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData)
        return nullptr;
    // Before version 0.3 frames carry durations instead of indexes, so the indexes are summed
    // here.
    const bool summed = dataInfo->armatureVersion < 0.3f;
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        const char* key = m->GetName(loader);
        if (!std::strcmp(key, "name"))
            movBoneData->name = m->GetValue(loader);
        else if (!std::strcmp(key, "dl"))
            movBoneData->delay = number(loader, m);
        else if (!std::strcmp(key, "frame_data"))
            forEachElement(loader, m, dataInfo, 7, [&](stExpCocoNode* item) {
                // A frame that fails to allocate is skipped without touching the running sum.
                FrameData* frameData = decodeFrame(loader, item, dataInfo);
                if (!frameData)
                    return;
                movBoneData->addFrameData(frameData);
                frameData->release();
                if (summed)
                {
                    // Example: durations 4 and 6 give frame indexes 0 and 4 and a bone duration of
                    // 10.
                    frameData->frameIndex = static_cast<int>(movBoneData->duration);
                    movBoneData->duration += frameData->duration;
                }
            });
    }
    // unwrapSkews runs for all data older than 1.0, after every frame is in.
    if (dataInfo->armatureVersion < 1.0f)
        unwrapSkews(movBoneData);
    // Summed data gets a closing copy of the last frame, placed at the total duration, 10 in the
    // example above.
    if (summed && movBoneData->frameList.size() > 0)
    {
        if (auto* closing = new (std::nothrow) FrameData())
        {
            closing->copy(movBoneData->frameList.back());
            closing->frameIndex = static_cast<int>(movBoneData->duration);
            movBoneData->addFrameData(closing);
            closing->release();
        }
    }
    return movBoneData;
}

FrameData* DataReaderHelper::decodeFrame(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* frameData = new (std::nothrow) FrameData();
    if (!frameData)
        return nullptr;
    // Shared transform and colour fields come first, then the frame's own keys from the same
    // members.
    decodeNode(frameData, loader, node, dataInfo);
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        const char* key = m->GetName(loader);
        // The dr key is honoured only before version 0.3 and fi only from 0.3 on, matching how
        // decodeMovementBone builds indexes.
        if (!std::strcmp(key, "twE"))
            frameData->tweenEasing = integer(loader, m);
        else if (!std::strcmp(key, "dI"))
            frameData->displayIndex = integer(loader, m);
        else if (!std::strcmp(key, "bd_src"))
            frameData->blendFunc.src = static_cast<uint32_t>(integer(loader, m));
        else if (!std::strcmp(key, "bd_dst"))
            frameData->blendFunc.dst = static_cast<uint32_t>(integer(loader, m));
        else if (!std::strcmp(key, "tweenFrame"))
            frameData->isTween = std::strcmp(m->GetValue(loader), "1") == 0;
        else if (!std::strcmp(key, "evt"))
            frameData->eventName = m->GetValue(loader);
        else if (!std::strcmp(key, "dr") && dataInfo->armatureVersion < 0.3f)
            frameData->duration = integer(loader, m);
        else if (!std::strcmp(key, "fi") && dataInfo->armatureVersion >= 0.3f)
            frameData->frameIndex = integer(loader, m);
        else if (!std::strcmp(key, "twEP"))
        {
            const int count = m->GetChildNum();
            // An empty twEP list keeps any earlier parameters, and a failed allocation leaves the
            // count at 0.
            if (count > 0)
            {
                delete[] frameData->easingParams;
                frameData->easingParams = new (std::nothrow) float[count];
                frameData->easingParamCount = frameData->easingParams ? count : 0;
                stExpCocoNode* values = m->GetChildArray(loader);
                // Fills exactly as many values as were allocated.
                for (int j = 0; j < frameData->easingParamCount; ++j)
                    frameData->easingParams[j] = number(loader, &values[j]);
            }
        }
    }
    return frameData;
}

TextureData* DataReaderHelper::decodeTexture(CocoLoader* loader, stExpCocoNode* node, _DataInfo* dataInfo)
{
    auto* textureData = new (std::nothrow) TextureData();
    if (!textureData)
        return nullptr;
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        stExpCocoNode* m = &members[i];
        const char* key = m->GetName(loader);
        // Width, height and pivot are stored as read, without contentScale.
        if (!std::strcmp(key, "name"))
            textureData->name = m->GetValue(loader);
        else if (!std::strcmp(key, "width"))
            textureData->width = number(loader, m);
        else if (!std::strcmp(key, "height"))
            textureData->height = number(loader, m);
        else if (!std::strcmp(key, "pX"))
            textureData->pivotX = number(loader, m);
        else if (!std::strcmp(key, "pY"))
            textureData->pivotY = number(loader, m);
        else if (!std::strcmp(key, "contour_data"))
            forEachElement(loader, m, dataInfo, 3, [&](stExpCocoNode* item) {
                // Contours are attached in file order, and the reference from new is released
                // afterwards.
                if (ContourData* contourData = decodeContour(loader, item, dataInfo))
                {
                    textureData->addContourData(contourData);
                    contourData->release();
                }
            });
    }
    return textureData;
}

ContourData* DataReaderHelper::decodeContour(CocoLoader* loader, stExpCocoNode* node, _DataInfo*)
{
    auto* contourData = new (std::nothrow) ContourData();
    if (!contourData)
        return nullptr;
    stExpCocoNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i)
    {
        // Only the first vertex member is used; the break below ends the scan.
        if (!named(loader, &members[i], "vertex"))
            continue;
        stExpCocoNode* vertexes = members[i].GetChildArray(loader);
        // Points are added from last to first, so the stored contour runs in reverse of the file's
        // order. A missing coordinate reads as 0.
        for (int j = members[i].GetChildNum() - 1; j >= 0; --j)
        {
            stExpCocoNode* point = &vertexes[j];
            stExpCocoNode* px = member(loader, point, 0);
            stExpCocoNode* py = member(loader, point, 1);
            Vec2 vertex(px ? number(loader, px) : 0.0f, py ? number(loader, py) : 0.0f);
            contourData->addVertex(vertex);
        }
        break;
    }
    return contourData;
}

} // namespace studio
