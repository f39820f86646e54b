// The XML form of armature files: skews in degrees, y values negated on reading.
#include <cmath>
#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/TransformHelp.h"

using namespace tessera;
using tinyxml2::XMLElement;

namespace studio {

namespace {

// This is the degrees-to-radians factor (pi/180) for the skew attributes.
constexpr float kDegreesToRadians = 0.017453292f;

// Returns true only when the attribute exists and parses. tinyxml2 leaves *value untouched on
// failure, so callers can pass a field that already holds its default.
bool queryInt(const XMLElement* element, const char* name, int* value)
{
    return element->QueryIntAttribute(name, value) == tinyxml2::XML_SUCCESS;
}

bool queryFloat(const XMLElement* element, const char* name, float* value)
{
    return element->QueryFloatAttribute(name, value) == tinyxml2::XML_SUCCESS;
}

// Files from version 2.0 on use the prefixed position names; older files use plain "x" and "y".
const char* positionName(const DataReaderHelper::_DataInfo* dataInfo, bool isX)
{
    if (dataInfo->xmlVersion >= 2.0f)
        return isX ? "tessera_x" : "tessera_y";
    return isX ? "x" : "y";
}

// "NaN" is linear; 2 in this form means the sine in-out curve.
void readTweenEasing(const XMLElement* element, int* tweenEasing)
{
    // A missing attribute, or text that is neither "NaN" nor an integer, leaves *tweenEasing
    // unchanged. Every integer other than 2 passes through as it is.
    const char* text = element->Attribute("twE");
    if (!text)
        return;
    if (std::strcmp(text, "NaN") == 0)
    {
        *tweenEasing = 0;
        return;
    }
    int value = 0;
    if (queryInt(element, "twE", &value))
        *tweenEasing = value == 2 ? 3 : value;
}

// The same-named armature: on the loader thread only those of the file being read, since the
// manager belongs to the main thread.
ArmatureData* armatureNamed(const std::string& name, DataReaderHelper::_DataInfo* dataInfo)
{
    // The synchronous path asks the manager. The asynchronous one searches the newest armature
    // first, so of two same-named armatures in the file, the later one wins.
    if (!dataInfo->asyncStruct)
        return ArmatureDataManager::getInstance()->getArmatureData(name);
    for (auto it = dataInfo->armatures.rbegin(); it != dataInfo->armatures.rend(); ++it)
        if ((*it)->name == name)
            return *it;
    return nullptr;
}

} // namespace

// Armatures are handed over before animations are read, because decodeAnimation needs the
// same-named armature; textures come last and depend on neither.
void DataReaderHelper::addDataFromCache(const std::string& fileContent, _DataInfo* dataInfo)
{
    // The first argument is tinyxml2's entity-processing flag, and whitespace inside text is kept
    // as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(fileContent.c_str(), fileContent.size());
    XMLElement* root = document.RootElement();
    // Text with no root element adds nothing.
    if (!root)
        return;
    // xmlVersion is overwritten only when the root carries a parsable version. It then selects the
    // attribute names used by positionName and decodeTexture.
    root->QueryFloatAttribute("version", &dataInfo->xmlVersion);

    if (XMLElement* armatures = root->FirstChildElement("armatures"))
        for (XMLElement* e = armatures->FirstChildElement("armature"); e; e = e->NextSiblingElement("armature"))
            if (ArmatureData* data = decodeArmature(e, dataInfo))
                handOver(data, dataInfo);
    if (XMLElement* animations = root->FirstChildElement("animations"))
        for (XMLElement* e = animations->FirstChildElement("animation"); e; e = e->NextSiblingElement("animation"))
            if (AnimationData* data = decodeAnimation(e, dataInfo))
                handOver(data, dataInfo);
    if (XMLElement* atlas = root->FirstChildElement("TextureAtlas"))
        for (XMLElement* e = atlas->FirstChildElement("SubTexture"); e; e = e->NextSiblingElement("SubTexture"))
            if (TextureData* data = decodeTexture(e, dataInfo))
                handOver(data, dataInfo);
}

// An armature without a name is dropped, and its bones are decoded without any parent element.
ArmatureData* DataReaderHelper::decodeArmature(XMLElement* armatureXML, _DataInfo* dataInfo)
{
    const char* name = armatureXML->Attribute("name");
    if (!name)
        return nullptr;
    auto* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData)
        return nullptr;
    armatureData->name = name;
    for (XMLElement* boneXML = armatureXML->FirstChildElement("b"); boneXML; boneXML = boneXML->NextSiblingElement("b"))
    {
        if (BoneData* boneData = decodeBone(boneXML, nullptr, dataInfo))
        {
            armatureData->addBoneData(boneData);
            boneData->release();
        }
    }
    return armatureData;
}

// The second element parameter is unused. Name, parent and z are set only when present.
BoneData* DataReaderHelper::decodeBone(XMLElement* boneXML, XMLElement*, _DataInfo* dataInfo)
{
    auto* boneData = new (std::nothrow) BoneData();
    if (!boneData)
        return nullptr;
    if (const char* name = boneXML->Attribute("name"))
        boneData->name = name;
    if (const char* parent = boneXML->Attribute("parent"))
        boneData->parentName = parent;
    queryInt(boneXML, "z", &boneData->zOrder);
    for (XMLElement* displayXML = boneXML->FirstChildElement("d"); displayXML;
         displayXML = displayXML->NextSiblingElement("d"))
    {
        if (DisplayData* displayData = decodeBoneDisplay(displayXML, dataInfo))
        {
            boneData->addDisplayData(displayData);
            displayData->release();
        }
    }
    return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(XMLElement* displayXML, _DataInfo*)
{
    int isArmature = 0;
    DisplayData* displayData = nullptr;
    // A nonzero isArmature makes an armature display; a missing, unparsable or zero value makes a
    // sprite display.
    if (queryInt(displayXML, "isArmature", &isArmature) && isArmature != 0)
        displayData = new (std::nothrow) ArmatureDisplayData();
    else
        displayData = new (std::nothrow) SpriteDisplayData();
    if (displayData)
        if (const char* name = displayXML->Attribute("name"))
            displayData->displayName = name;
    return displayData;
}

// The whole animation is dropped when it has no name or no same-named armature is found, because
// every movement needs that armature's bones.
AnimationData* DataReaderHelper::decodeAnimation(XMLElement* animationXML, _DataInfo* dataInfo)
{
    const char* name = animationXML->Attribute("name");
    if (!name)
        return nullptr;
    ArmatureData* armatureData = armatureNamed(name, dataInfo);
    if (!armatureData)
        return nullptr;
    auto* animationData = new (std::nothrow) AnimationData();
    if (!animationData)
        return nullptr;
    animationData->name = name;
    for (XMLElement* movementXML = animationXML->FirstChildElement("mov"); movementXML;
         movementXML = movementXML->NextSiblingElement("mov"))
    {
        if (MovementData* movementData = decodeMovement(movementXML, armatureData, dataInfo))
        {
            animationData->addMovement(movementData);
            movementData->release();
        }
    }
    return animationData;
}

// Movement attributes are copied only when present, and the rest keep the record's defaults; any
// nonzero "lp" counts as looping.
MovementData* DataReaderHelper::decodeMovement(XMLElement* movementXML, ArmatureData* armatureData, _DataInfo* dataInfo)
{
    const char* name = movementXML->Attribute("name");
    if (!name)
        return nullptr;
    auto* movementData = new (std::nothrow) MovementData();
    if (!movementData)
        return nullptr;
    movementData->name = name;

    int value = 0;
    if (queryInt(movementXML, "dr", &value))
        movementData->duration = value;
    if (queryInt(movementXML, "to", &value))
        movementData->durationTo = value;
    if (queryInt(movementXML, "drTW", &value))
        movementData->durationTween = value;
    if (queryInt(movementXML, "lp", &value))
        movementData->loop = value != 0;
    readTweenEasing(movementXML, &movementData->tweenEasing);

    for (XMLElement* movBoneXml = movementXML->FirstChildElement("b"); movBoneXml;)
    {
        const char* boneName = movBoneXml->Attribute("name");
        // Bones without a name, or already read under the same name, are skipped, so the first
        // occurrence is the one kept.
        if (!boneName || movementData->getMovementBoneData(boneName))
        {
            // Whatever its name, the next sibling element is read next.
            movBoneXml = movBoneXml->NextSiblingElement();
            continue;
        }
        // A bone the armature does not know is skipped as well, but the loop still moves on below.
        BoneData* boneData = armatureData->getBoneData(boneName);
        if (boneData)
        {
            XMLElement* parentXml = nullptr;
            // The parent's element is the first "b" in this same movement that carries the
            // parent's name. If the parent has none, the bone's frames are decoded without a
            // parent transform.
            if (!boneData->parentName.empty())
            {
                for (XMLElement* e = movementXML->FirstChildElement("b"); e; e = e->NextSiblingElement("b"))
                {
                    const char* other = e->Attribute("name");
                    if (other && boneData->parentName == other)
                    {
                        parentXml = e;
                        break;
                    }
                }
            }
            if (MovementBoneData* movBoneData = decodeMovementBone(movBoneXml, parentXml, boneData, dataInfo))
            {
                movementData->addMovementBoneData(movBoneData);
                movBoneData->release();
            }
        }
        movBoneXml = movBoneXml->NextSiblingElement("b");
    }
    return movementData;
}

// Gives each keyframe a start index from the running total of durations. Each frame is paired with
// the parent's frame covering that time, so decodeFrame can apply the parent transform.
MovementBoneData* DataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml,
                                                       BoneData* boneData, _DataInfo* dataInfo)
{
    auto* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData)
        return nullptr;
    float scale = 0.0f;
    float delay = 0.0f;
    if (queryFloat(movBoneXml, "sc", &scale))
        movBoneData->scale = scale;
    if (queryFloat(movBoneXml, "dl", &delay))
        movBoneData->delay = delay > 0.0f ? delay - 1.0f : delay;

    // The parent's frames are gathered first so they can be stepped through by index.
    std::vector<XMLElement*> parentFrames;
    if (parentXml)
        for (XMLElement* f = parentXml->FirstChildElement("f"); f; f = f->NextSiblingElement("f"))
            parentFrames.push_back(f);

    if (const char* name = movBoneXml->Attribute("name"))
        movBoneData->name = name;

    int total = 0;
    int parentTotal = 0;
    int current = 0;
    size_t index = 0;
    XMLElement* parentFrame = nullptr;
    for (XMLElement* frameXML = movBoneXml->FirstChildElement("f"); frameXML;
         frameXML = frameXML->NextSiblingElement("f"))
    {
        if (parentXml)
        {
            // Advances until the parent frame spans [parentTotal, parentTotal + current) around
            // total. With parent durations 4 and 6 and child durations 3, 3 and 4, the child
            // starts 0 and 3 use parent frame 0, and at 6 the loop moves to parent frame 1, which
            // spans 4 to 10. Once the parent's frames run out, the last one stays in use.
            while (index < parentFrames.size() &&
                   (!parentFrame || total < parentTotal || total >= parentTotal + current))
            {
                parentFrame = parentFrames[index];
                parentTotal += current;
                // A parent frame with no "dr" keeps the previous duration in current.
                queryInt(parentFrame, "dr", &current);
                ++index;
            }
        }
        FrameData* frameData = decodeFrame(frameXML, parentFrame, boneData, dataInfo);
        // A frame that fails to allocate is skipped without advancing the total.
        if (!frameData)
            continue;
        movBoneData->addFrameData(frameData);
        frameData->release();
        // The start index is the total before this frame's duration is added; the bone's duration
        // tracks the total after it.
        frameData->frameIndex = total;
        total += frameData->duration;
        movBoneData->duration = static_cast<float>(total);
    }

    // Unlike the JSON reader, every version has its skews passed through unwrapSkews and gets a
    // closing frame.
    unwrapSkews(movBoneData);

    // The closing copy of the last keyframe, when there is one.
    if (movBoneData->frameList.size() > 0)
    {
        if (auto* closing = new (std::nothrow) FrameData())
        {
            closing->copy(movBoneData->frameList.back());
            // The closing copy keeps the last frame's values but starts at the bone's total
            // duration. FrameData::copy does not carry frameIndex, so it is set here.
            closing->frameIndex = static_cast<int>(movBoneData->duration);
            movBoneData->addFrameData(closing);
            closing->release();
        }
    }
    return movBoneData;
}

// The bone parameter is unused. y values are negated and skews are turned into radians, with kY
// also negated, so kX 90 gives about 1.5708 and kY 90 about -1.5708.
FrameData* DataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml, BoneData*,
                                         _DataInfo* dataInfo)
{
    auto* frameData = new (std::nothrow) FrameData();
    if (!frameData)
        return nullptr;
    if (const char* text = frameXML->Attribute("mov"))
        frameData->movementName = text;
    if (const char* text = frameXML->Attribute("evt"))
        frameData->eventName = text;
    if (const char* text = frameXML->Attribute("sd"))
        frameData->soundName = text;
    if (const char* text = frameXML->Attribute("sdE"))
        frameData->soundEffectName = text;

    bool isTween = true;
    if (frameXML->QueryBoolAttribute("tweenFrame", &isTween) == tinyxml2::XML_SUCCESS)
        frameData->isTween = isTween;

    float value = 0.0f;
    if (queryFloat(frameXML, positionName(dataInfo, true), &value))
        frameData->x = value;
    if (queryFloat(frameXML, positionName(dataInfo, false), &value))
        frameData->y = -value;
    if (queryFloat(frameXML, "cX", &value))
        frameData->scaleX = value;
    if (queryFloat(frameXML, "cY", &value))
        frameData->scaleY = value;
    if (queryFloat(frameXML, "kX", &value))
        frameData->skewX = value * kDegreesToRadians;
    if (queryFloat(frameXML, "kY", &value))
        frameData->skewY = value * -kDegreesToRadians;
    // Duration, display index and z are set only when their attributes parse.
    queryInt(frameXML, "dr", &frameData->duration);
    queryInt(frameXML, "dI", &frameData->displayIndex);
    queryInt(frameXML, "z", &frameData->zOrder);
    if (queryFloat(frameXML, "twR", &value))
        frameData->tweenRotate = value;

    int blend = 0;
    // Only the bd values 0, 3, 5 and 8 have their own pairs. Any other parsable value takes the
    // default pair, and a missing bd leaves blendFunc as constructed.
    if (queryInt(frameXML, "bd", &blend))
    {
        switch (blend)
        {
        case 0:
            frameData->blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
            break;
        case 3:
            frameData->blendFunc = {774, 771};
            break;
        case 5:
            frameData->blendFunc = {1, 769};
            break;
        case 8:
            frameData->blendFunc = {770, 1};
            break;
        default:
            frameData->blendFunc = {1, 771};
            break;
        }
    }

    if (XMLElement* colorXML = frameXML->FirstChildElement("colorTransform"))
    {
        // Each channel is multiplier times 2.55 plus offset, truncated to int; a missing offset
        // counts as 100 and a missing multiplier as 0. A channel with neither attribute is 100,
        // and one with an offset of 60 and no multiplier is 60.
        auto channel = [colorXML](const char* offsetName, const char* multiplierName) {
            int offset = 100;
            int multiplier = 0;
            queryInt(colorXML, offsetName, &offset);
            queryInt(colorXML, multiplierName, &multiplier);
            return static_cast<int>(std::fma(2.55, static_cast<double>(multiplier), static_cast<double>(offset)));
        };
        frameData->a = channel("a", "aM");
        frameData->r = channel("r", "rM");
        frameData->g = channel("g", "gM");
        frameData->b = channel("b", "bM");
        frameData->useColorInfo = true;
    }

    readTweenEasing(frameXML, &frameData->tweenEasing);

    // The parent frame gets the same conversions as the child (y negated, skews in radians, kY
    // negated), so both are in one space before they go to TransformHelp::transformFromParent. A
    // missing attribute leaves the default-constructed value.
    if (parentFrameXml)
    {
        BaseData parent;
        if (queryFloat(parentFrameXml, positionName(dataInfo, true), &value))
            parent.x = value;
        if (queryFloat(parentFrameXml, positionName(dataInfo, false), &value))
            parent.y = value;
        if (queryFloat(parentFrameXml, "kX", &value))
            parent.skewX = value;
        if (queryFloat(parentFrameXml, "kY", &value))
            parent.skewY = value;
        parent.y = -parent.y;
        parent.skewX *= kDegreesToRadians;
        parent.skewY *= -kDegreesToRadians;
        TransformHelp::transformFromParent(*frameData, parent);
    }
    return frameData;
}

TextureData* DataReaderHelper::decodeTexture(XMLElement* textureXML, _DataInfo* dataInfo)
{
    auto* textureData = new (std::nothrow) TextureData();
    if (!textureData)
        return nullptr;
    if (const char* name = textureXML->Attribute("name"))
        textureData->name = name;

    float px = 0.0f;
    float py = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // From version 2.0 on, the pivot attributes are the prefixed ones.
    queryFloat(textureXML, dataInfo->xmlVersion >= 2.0f ? "tessera_pX" : "pX", &px);
    queryFloat(textureXML, dataInfo->xmlVersion >= 2.0f ? "tessera_pY" : "pY", &py);
    queryFloat(textureXML, "width", &width);
    queryFloat(textureXML, "height", &height);
    // A side of 0 keeps the centred pivot instead of dividing by zero.
    if (width != 0.0f)
        textureData->pivotX = px / width;
    // Pivots become fractions of the size, with y measured from the other edge. Width 100 and pX
    // 25 give 0.25; height 80 and pY 20 give (80 - 20) / 80 = 0.75.
    if (height != 0.0f)
        textureData->pivotY = (height - py) / height;

    for (XMLElement* contourXML = textureXML->FirstChildElement("con"); contourXML;
         contourXML = contourXML->NextSiblingElement("con"))
    {
        if (ContourData* contourData = decodeContour(contourXML, dataInfo))
        {
            textureData->addContourData(contourData);
            contourData->release();
        }
    }
    return textureData;
}

// Vertices keep file order here, unlike the reversed JSON reader, and y is negated as it is for
// frames.
ContourData* DataReaderHelper::decodeContour(XMLElement* contourXML, _DataInfo*)
{
    auto* contourData = new (std::nothrow) ContourData();
    if (!contourData)
        return nullptr;
    for (XMLElement* vertexXML = contourXML->FirstChildElement("con_vt"); vertexXML;
         vertexXML = vertexXML->NextSiblingElement("con_vt"))
    {
        Vec2 vertex;
        queryFloat(vertexXML, "x", &vertex.x);
        queryFloat(vertexXML, "y", &vertex.y);
        vertex.y = -vertex.y;
        contourData->addVertex(vertex);
    }
    return contourData;
}

} // namespace studio
