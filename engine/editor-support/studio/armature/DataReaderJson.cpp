// The JSON form of armature files (".json", ".exportjson"), read through DictionaryHelper.
#include <new>

#include <rapidjson/document.h>

#include "core/JsonParse.h"
#include "core/Log.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"

using namespace tessera;

namespace studio {

namespace {

// Every lookup goes through the shared DictionaryHelper instance, which is fetched again on each
// call.
DictionaryHelper* dict() { return DictionaryHelper::getInstance(); }

// The string is assigned only when the helper returns a non-null pointer, so a missing key leaves
// *out unchanged.
void readName(const rapidjson::Value& json, const char* key, std::string* out)
{
    if (const char* text = dict()->getStringValue_json(json, key))
        *out = text;
}

// The path is cut at the last dot anywhere in it, so "sheet.plist" gives "sheet"; a path with no
// dot comes back whole.
std::string withoutExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// Calls decode once for each element of the array under key, in index order; a count of zero or
// less never calls it.
template <typename Decode> void forEachElement(const rapidjson::Value& json, const char* key, Decode&& decode)
{
    const int count = dict()->getArrayCount_json(json, key);
    for (int i = 0; i < count; ++i)
        decode(dict()->getDictionaryFromArray_json(json, key, i));
}

} // namespace

// Armatures are read first, then animations, then textures. Because decodeArmature writes
// dataInfo->armatureVersion, the animations read afterwards take their version checks from the
// last armature decoded, or from whatever armatureVersion already held if the file has no
// armatures.
void DataReaderHelper::addDataFromJsonCache(const std::string& fileContent, _DataInfo* dataInfo)
{
    const char* text = fileContent.c_str();
    size_t length = fileContent.size();
    // A UTF-8 byte-order mark (EF BB BF) is stepped over so the parser starts at the first real
    // character; the length test makes sure all three bytes exist before they are read.
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    rapidjson::Document json;
    // The file name goes to the parser along with the text. A failed parse is logged by its
    // numeric code, and the steps below still run on the document.
    const rapidjson::ParseResult result = json::parse(json, text, length, dataInfo->filename.c_str());
    if (result.IsError())
        log("GetParseError %d\n", static_cast<int>(result.Code()));

    // The scale is read before any record is decoded, because decodeNode and the sprite skin
    // multiply x and y by it. With content_scale 0.5, an x of 100 is stored as 50; when the key is
    // absent, the scale is 1.
    dataInfo->contentScale = dict()->getFloatValue_json(json, "content_scale", 1.0f);

    // Each decoded record goes to handOver; a null result, which comes only from a failed
    // allocation, is skipped.
    forEachElement(json, "armature_data", [dataInfo](const rapidjson::Value& item) {
        if (ArmatureData* data = decodeArmature(item, dataInfo))
            handOver(data, dataInfo);
    });
    forEachElement(json, "animation_data", [dataInfo](const rapidjson::Value& item) {
        if (AnimationData* data = decodeAnimation(item, dataInfo))
            handOver(data, dataInfo);
    });
    forEachElement(json, "texture_data", [dataInfo](const rapidjson::Value& item) {
        if (TextureData* data = decodeTexture(item))
            handOver(data, dataInfo);
    });

    // When autoLoadSpriteFile returns false, the config sheet list is not read at all.
    if (!autoLoadSpriteFile(dataInfo))
        return;
    const int count = dict()->getArrayCount_json(json, "config_file_path");
    for (int i = 0; i < count; ++i)
    {
        const char* path = dict()->getStringValueFromArray_json(json, "config_file_path", i);
        // A null entry ends the whole loop; sheets from earlier entries have already been added.
        if (!path)
        {
            log("load CONFIG_FILE_PATH error.");
            return;
        }
        // The path is passed without its extension, so "ui/hero.plist" becomes "ui/hero".
        addConfigSheet(withoutExtension(path), dataInfo, true);
    }
}

// The armature's version is stored in dataInfo before the bones are read, because decodeNode picks
// its colour layout from dataInfo->armatureVersion. A missing version counts as 0.1.
ArmatureData* DataReaderHelper::decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    auto* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData)
        return nullptr;
    readName(json, "name", &armatureData->name);
    armatureData->dataVersion = dict()->getFloatValue_json(json, "version", 0.1f);
    dataInfo->armatureVersion = armatureData->dataVersion;
    forEachElement(json, "bone_data", [&](const rapidjson::Value& item) {
        if (BoneData* boneData = decodeBone(item, dataInfo))
        {
            // Once the armature holds the bone, the local reference taken at allocation is
            // released.
            armatureData->addBoneData(boneData);
            boneData->release();
        }
    });
    return armatureData;
}

// Fills the transform and colour shared by bones and frames. Only x and y are multiplied by
// contentScale; skews, scales and z are taken as stored, and both scales default to 1.
void DataReaderHelper::decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo)
{
    node->x = dict()->getFloatValue_json(json, "x") * dataInfo->contentScale;
    node->y = dict()->getFloatValue_json(json, "y") * dataInfo->contentScale;
    node->zOrder = dict()->getIntValue_json(json, "z");
    node->skewX = dict()->getFloatValue_json(json, "kX");
    node->skewY = dict()->getFloatValue_json(json, "kY");
    node->scaleX = dict()->getFloatValue_json(json, "cX", 1.0f);
    node->scaleY = dict()->getFloatValue_json(json, "cY", 1.0f);

    // Any channel missing from the colour object defaults to 255, and finding the object at all
    // turns useColorInfo on.
    auto readColor = [node](const rapidjson::Value& color) {
        node->a = dict()->getIntValue_json(color, "a", 255);
        node->r = dict()->getIntValue_json(color, "r", 255);
        node->g = dict()->getIntValue_json(color, "g", 255);
        node->b = dict()->getIntValue_json(color, "b", 255);
        node->useColorInfo = true;
    };
    // Files older than 1.1 keep the colour in a member reached by index 0; from 1.1 on it is the
    // "color" object. When neither is present, useColorInfo stays as the record already had it.
    if (dataInfo->armatureVersion < 1.1f)
    {
        if (dict()->checkObjectExist_json(json, 0))
            readColor(dict()->getSubDictionary_json(json, 0));
    }
    else if (dict()->checkObjectExist_json(json, "color"))
    {
        readColor(dict()->getSubDictionary_json(json, "color"));
    }
}

// Unlike a nameless XML armature, a bone is kept even when "name" or "parent" is absent; those
// strings then stay unset.
BoneData* DataReaderHelper::decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    auto* boneData = new (std::nothrow) BoneData();
    if (!boneData)
        return nullptr;
    decodeNode(boneData, json, dataInfo);
    readName(json, "name", &boneData->name);
    readName(json, "parent", &boneData->parentName);
    forEachElement(json, "display_data", [&](const rapidjson::Value& item) {
        if (DisplayData* displayData = decodeBoneDisplay(item, dataInfo))
        {
            boneData->addDisplayData(displayData);
            displayData->release();
        }
    });
    return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    // A missing displayType counts as a sprite.
    const int displayType = dict()->getIntValue_json(json, "displayType", CS_DISPLAY_SPRITE);
    DisplayData* displayData = nullptr;
    switch (displayType)
    {
    case CS_DISPLAY_SPRITE:
    {
        auto* sprite = new (std::nothrow) SpriteDisplayData();
        if (!sprite)
            return nullptr;
        readName(json, "name", &sprite->displayName);
        // Only the first skin entry is read, and its x and y are scaled by contentScale after all
        // six values are taken.
        const rapidjson::Value& skins = dict()->getSubDictionary_json(json, "skin_data");
        if (!skins.IsNull())
        {
            const rapidjson::Value& skin = dict()->getSubDictionary_json(skins, 0);
            if (!skin.IsNull())
            {
                BaseData& data = sprite->skinData;
                data.x = dict()->getFloatValue_json(skin, "x");
                data.y = dict()->getFloatValue_json(skin, "y");
                data.scaleX = dict()->getFloatValue_json(skin, "cX", 1.0f);
                data.scaleY = dict()->getFloatValue_json(skin, "cY", 1.0f);
                data.skewX = dict()->getFloatValue_json(skin, "kX", 1.0f);
                data.skewY = dict()->getFloatValue_json(skin, "kY", 1.0f);
                data.x *= dataInfo->contentScale;
                data.y *= dataInfo->contentScale;
            }
        }
        displayData = sprite;
        break;
    }
    case CS_DISPLAY_ARMATURE:
        displayData = new (std::nothrow) ArmatureDisplayData();
        if (displayData)
            readName(json, "name", &displayData->displayName);
        break;
    case CS_DISPLAY_PARTICLE:
        displayData = new (std::nothrow) ParticleDisplayData();
        // A particle display's name is the plist path joined to the base file path, which is taken
        // from asyncStruct while loading asynchronously. For example, base "fx/" and plist
        // "spark.plist" give "fx/spark.plist"; with no plist the name is left unset.
        if (displayData)
            if (const char* plist = dict()->getStringValue_json(json, "plist"))
                displayData->displayName =
                    (dataInfo->asyncStruct ? dataInfo->asyncStruct->baseFilePath : dataInfo->baseFilePath) + plist;
        break;
    // Any other type yields a sprite display with no name read, yet the step below still records
    // the unknown value in displayType.
    default:
        displayData = new (std::nothrow) SpriteDisplayData();
        break;
    }
    if (displayData)
        displayData->displayType = displayType;
    return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    auto* animationData = new (std::nothrow) AnimationData();
    if (!animationData)
        return nullptr;
    readName(json, "name", &animationData->name);
    // Movements are added in file order, and a null movement from a failed allocation is skipped.
    forEachElement(json, "mov_data", [&](const rapidjson::Value& item) {
        if (MovementData* movementData = decodeMovement(item, dataInfo))
        {
            animationData->addMovement(movementData);
            movementData->release();
        }
    });
    return animationData;
}

MovementData* DataReaderHelper::decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    auto* movementData = new (std::nothrow) MovementData();
    if (!movementData)
        return nullptr;
    // Looping defaults to true when "lp" is absent.
    movementData->loop = dict()->getBooleanValue_json(json, "lp", true);
    movementData->durationTween = dict()->getIntValue_json(json, "drTW");
    movementData->durationTo = dict()->getIntValue_json(json, "to");
    movementData->duration = dict()->getIntValue_json(json, "dr");
    // The "sc" value is used only when "dr" is present; otherwise the scale is 1 whatever "sc"
    // says.
    movementData->scale =
        dict()->checkObjectExist_json(json, "dr") ? dict()->getFloatValue_json(json, "sc", 1.0f) : 1.0f;
    movementData->tweenEasing = dict()->getIntValue_json(json, "twE");
    readName(json, "name", &movementData->name);
    forEachElement(json, "mov_bone_data", [&](const rapidjson::Value& item) {
        if (MovementBoneData* movBoneData = decodeMovementBone(item, dataInfo))
        {
            movementData->addMovementBoneData(movBoneData);
            movBoneData->release();
        }
    });
    return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    auto* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData)
        return nullptr;
    movBoneData->delay = dict()->getFloatValue_json(json, "dl");
    readName(json, "name", &movBoneData->name);
    // Files older than 0.3 give each frame a duration rather than a start index, so start indices
    // are built here as a running sum. Durations 2, 3 and 4 give indices 0, 2 and 5 and a bone
    // duration of 9.
    const bool summed = dataInfo->armatureVersion < 0.3f;
    forEachElement(json, "frame_data", [&](const rapidjson::Value& item) {
        FrameData* frameData = decodeFrame(item, dataInfo);
        if (!frameData)
            return;
        movBoneData->addFrameData(frameData);
        frameData->release();
        if (summed)
        {
            // The index is the duration summed so far, taken before this frame's own duration is
            // added.
            frameData->frameIndex = static_cast<int>(movBoneData->duration);
            movBoneData->duration += frameData->duration;
        }
    });
    // Files older than 1.0 have their skews passed through unwrapSkews after all frames are in.
    if (dataInfo->armatureVersion < 1.0f)
        unwrapSkews(movBoneData);
    // Old files also gain a copy of the last frame placed at the total duration, 9 in the example
    // above, so the frame list ends at the bone's duration.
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

FrameData* DataReaderHelper::decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo)
{
    auto* frameData = new (std::nothrow) FrameData();
    if (!frameData)
        return nullptr;
    // Transform and colour come from decodeNode; the fields read after it belong only to frames.
    decodeNode(frameData, json, dataInfo);
    frameData->tweenEasing = dict()->getIntValue_json(json, "twE");
    frameData->displayIndex = dict()->getIntValue_json(json, "dI");
    frameData->blendFunc.src = static_cast<uint32_t>(dict()->getIntValue_json(json, "bd_src", 1));
    frameData->blendFunc.dst = static_cast<uint32_t>(dict()->getIntValue_json(json, "bd_dst", 771));
    frameData->isTween = dict()->getBooleanValue_json(json, "tweenFrame", true);
    readName(json, "evt", &frameData->eventName);
    // Before 0.3, a frame stores its duration (default 1) and decodeMovementBone derives
    // frameIndex. From 0.3 on, the index is read from "fi" and duration keeps its constructed
    // value.
    if (dataInfo->armatureVersion < 0.3f)
        frameData->duration = dict()->getIntValue_json(json, "dr", 1);
    else
        frameData->frameIndex = dict()->getIntValue_json(json, "fi");

    const int count = dict()->getArrayCount_json(json, "twEP");
    if (count > 0)
    {
        // easingParamCount is set only after the array is allocated, so a failed allocation leaves
        // the count as it was and no array to read.
        frameData->easingParams = new (std::nothrow) float[count];
        if (frameData->easingParams)
        {
            frameData->easingParamCount = count;
            for (int i = 0; i < count; ++i)
                frameData->easingParams[i] = dict()->getFloatValueFromArray_json(json, "twEP", i);
        }
    }
    return frameData;
}

TextureData* DataReaderHelper::decodeTexture(const rapidjson::Value& json)
{
    auto* textureData = new (std::nothrow) TextureData();
    if (!textureData)
        return nullptr;
    readName(json, "name", &textureData->name);
    // Unlike the XML reader, pivots are stored as read, with no division by width or height.
    textureData->width = dict()->getFloatValue_json(json, "width");
    textureData->height = dict()->getFloatValue_json(json, "height");
    textureData->pivotX = dict()->getFloatValue_json(json, "pX");
    textureData->pivotY = dict()->getFloatValue_json(json, "pY");
    forEachElement(json, "contour_data", [&](const rapidjson::Value& item) {
        if (ContourData* contourData = decodeContour(item))
        {
            textureData->addContourData(contourData);
            contourData->release();
        }
    });
    return textureData;
}

ContourData* DataReaderHelper::decodeContour(const rapidjson::Value& json)
{
    auto* contourData = new (std::nothrow) ContourData();
    if (!contourData)
        return nullptr;
    const int count = dict()->getArrayCount_json(json, "vertex");
    // Vertices are walked from last to first, so the contour holds them reversed: file order A, B,
    // C is stored as C, B, A.
    for (int i = count - 1; i >= 0; --i)
    {
        const rapidjson::Value& item = dict()->getDictionaryFromArray_json(json, "vertex", i);
        Vec2 vertex(dict()->getFloatValue_json(item, "x"), dict()->getFloatValue_json(item, "y"));
        contourData->addVertex(vertex);
    }
    return contourData;
}

} // namespace studio
