/*
 * Converts an editor's XML export into a FlatBuffers CSParseBinary buffer. convertXMLFile reads
 * and parses the file, finds the first attribute-less Content element, then writes the node tree,
 * the animation timelines and the animation list into a fresh builder. Node options come from
 * per-class reader objects that write into the same builder, while key frames are written here by
 * one create function per frame kind. The current builder and the texture lists are shared state
 * that every create function writes to; a nested conversion saves and restores them. Builders stay
 * owned by _builders until deleteFlatBufferBuilder drops them.
 */
#include "editor-support/studio/FlatBuffersSerialize.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"
#include "editor-support/studio/readers/ComAudioReader.h"
#include "editor-support/studio/readers/ProjectNodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"

using namespace tessera;
using tinyxml2::XMLElement;

namespace studio {

namespace {

// Created on the first getInstance call.
FlatBuffersSerialize* _instanceFlatBuffersSerialize = nullptr;

bool named(const XMLElement* element, const char* name) { return std::strcmp(element->Name(), name) == 0; }

bool named(const tinyxml2::XMLAttribute* attribute, const char* name)
{
    return std::strcmp(attribute->Name(), name) == 0;
}

// "True" exactly; true when the attribute is absent.
bool tweenOf(const XMLElement* frame)
{
    const char* tween = frame->Attribute("Tween");
    return !tween || xml::toBool(tween);
}

// The conversion state that a nested conversion sets aside and gives back.
struct SavedConversion
{
    // Null when no conversion was in progress; the restore at the end uses that to decide whether
    // to clear the lists or give them back.
    flatbuffers::FlatBufferBuilder* builder;
    std::vector<flatbuffers::Offset<flatbuffers::String>> textures;
    std::vector<flatbuffers::Offset<flatbuffers::String>> texturesPng;
};

} // namespace

FlatBuffersSerialize* FlatBuffersSerialize::getInstance()
{
    if (!_instanceFlatBuffersSerialize)
        _instanceFlatBuffersSerialize = new (std::nothrow) FlatBuffersSerialize();
    return _instanceFlatBuffersSerialize;
}

flatbuffers::FlatBufferBuilder*
FlatBuffersSerialize::createFlatBuffersWithXMLFileForSimulator(const std::string& xmlFileName)
{
    // The true flag makes ProjectNode elements write their options through
    // createProjectNodeOptionsForSimulator instead of through ProjectNodeReader.
    return convertXMLFile(xmlFileName, true);
}

flatbuffers::FlatBufferBuilder* FlatBuffersSerialize::createFlatBuffersWithXMLFile(const std::string& xmlFileName)
{
    return convertXMLFile(xmlFileName, false);
}

flatbuffers::FlatBufferBuilder* FlatBuffersSerialize::convertXMLFile(const std::string& xmlFileName, bool forSimulator)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(xmlFileName);
    // An empty full path skips the read, so a path that does not resolve and an empty file both
    // end in the same failure below.
    const std::string content = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
    TS_RETURN_IF(content.empty(), nullptr, "FlatBuffersSerialize: cannot read %s", xmlFileName.c_str());

    // The true argument asks tinyxml2 to process entities, and whitespace inside text is kept as
    // written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(content.c_str(), content.size());
    TS_RETURN_IF(document.Error(), nullptr, "FlatBuffersSerialize: %s is no XML document (%s)", xmlFileName.c_str(),
                 document.ErrorName());

    // The walk goes down and along, never back up to a parent's sibling.
    const XMLElement* content_ = nullptr;
    const XMLElement* root = document.RootElement();
    for (const XMLElement* element = root ? root->FirstChildElement() : nullptr; element;)
    {
        if (named(element, "PropertyGroup"))
        {
            if (const char* version = element->Attribute("Version"))
                _csdVersion = version;
        }
        else if (named(element, "Content") && !element->FirstAttribute())
        {
            content_ = element;
            break;
        }
        // Each step moves to the first child if there is one, else to the next sibling. So a
        // PropertyGroup anywhere on that path sets _csdVersion, the first attribute-less Content
        // reached ends the search, and a Content with attributes is descended into like any other
        // element.
        const XMLElement* child = element->FirstChildElement();
        element = child ? child : element->NextSiblingElement();
    }
    TS_RETURN_IF(!content_, nullptr, "FlatBuffersSerialize: %s has no Content element without attributes",
                 xmlFileName.c_str());

    // The outer conversion's builder and texture lists are moved aside so this one starts with
    // empty lists. The new builder goes into _builders, which owns it, and is made current so the
    // create functions and addTexture write to it.
    SavedConversion outer{_builder, std::move(_textures), std::move(_texturesPng)};
    _builders.push_back(std::make_unique<flatbuffers::FlatBufferBuilder>(1024));
    flatbuffers::FlatBufferBuilder* builder = _builders.back().get();
    _builder = builder;
    _textures.clear();
    _texturesPng.clear();

    // Used when ObjectData carries no ctype; the game node and game layer types are written as
    // plain nodes.
    std::string rootType = "NodeObjectData";
    flatbuffers::Offset<flatbuffers::NodeTree> nodeTree;
    flatbuffers::Offset<flatbuffers::NodeAction> action;
    std::vector<flatbuffers::Offset<flatbuffers::AnimationInfo>> animationInfos;
    // Content children are handled by name in document order; a second ObjectData or Animation
    // replaces the earlier offset, though the earlier data stays in the buffer.
    for (const XMLElement* element = content_->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        if (named(element, "Animation"))
        {
            action = createNodeAction(element);
        }
        else if (named(element, "ObjectData"))
        {
            if (const char* ctype = element->Attribute("ctype"))
            {
                rootType = ctype;
                if (rootType == "GameNodeObjectData" || rootType == "GameLayerObjectData")
                    rootType = "NodeObjectData";
            }
            nodeTree = writeNodeTree(element, rootType, forSimulator);
        }
        else if (named(element, "AnimationList"))
        {
            for (const XMLElement* info = element->FirstChildElement(); info; info = info->NextSiblingElement())
                animationInfos.push_back(createAnimationInfo(info));
        }
    }

    // Strings and vectors are created before CreateCSParseBinary because a FlatBuffers table must
    // not start while other objects are being built. The texture lists hold what
    // createTextureFrame and addTexture collected during the walk.
    auto parse = flatbuffers::CreateCSParseBinary(*builder, builder->CreateString(_csdVersion),
                                                  builder->CreateVector(_textures), builder->CreateVector(_texturesPng),
                                                  nodeTree, action, builder->CreateVector(animationInfos));
    builder->Finish(parse);

    // Back to the conversion this one ran inside, if any; otherwise nothing is left listed.
    _builder = outer.builder;
    // An outermost conversion clears the lists rather than keeping the moved-from vectors; a
    // nested one gets its caller's lists back intact.
    _textures = outer.builder ? std::move(outer.textures) : decltype(_textures)();
    _texturesPng = outer.builder ? std::move(outer.texturesPng) : decltype(_texturesPng)();
    // The returned builder is still owned by _builders and stays valid until
    // deleteFlatBufferBuilder removes it.
    return builder;
}

void FlatBuffersSerialize::deleteFlatBufferBuilder()
{
    // Drops the most recently created builder, unless it is the current one.
    if (!_builders.empty())
        deleteFlatBufferBuilder(_builders.back().get());
}

void FlatBuffersSerialize::deleteFlatBufferBuilder(flatbuffers::FlatBufferBuilder* builder)
{
    // A pointer not found in _builders is ignored, so a second delete of the same builder does
    // nothing.
    auto it = std::find_if(
        _builders.begin(), _builders.end(),
        [builder](const std::unique_ptr<flatbuffers::FlatBufferBuilder>& owned) { return owned.get() == builder; });
    // The builder of a conversion still in progress stays until that conversion ends.
    if (it == _builders.end() || builder == _builder)
        return;
    _builders.erase(it);
}

void FlatBuffersSerialize::addTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plistFile)
{
    // A string offset means something only in the builder that created it, so only the current
    // conversion's builder may add; a call with any other builder is ignored.
    if (builder && builder == _builder)
        _textures.push_back(builder->CreateString(plistFile));
}

flatbuffers::Offset<flatbuffers::NodeTree> FlatBuffersSerialize::createNodeTree(const XMLElement* objectData,
                                                                                std::string classType)
{
    return writeNodeTree(objectData, classType, false);
}

flatbuffers::Offset<flatbuffers::NodeTree>
FlatBuffersSerialize::createNodeTreeForSimulator(const XMLElement* objectData, std::string classType)
{
    return writeNodeTree(objectData, classType, true);
}

flatbuffers::Offset<flatbuffers::NodeTree>
FlatBuffersSerialize::writeNodeTree(const XMLElement* objectData, const std::string& classType, bool forSimulator)
{
    // tinyxml2 refuses documents nested past its depth limit, which bounds this recursion.
    if (!_builder || !objectData)
        return 0;
    flatbuffers::FlatBufferBuilder* builder = _builder;

    // The name up to the first "ObjectData", e.g. "SpriteObjectData" gives "Sprite"; with no
    // match, find returns npos and substr keeps the whole string.
    const std::string classname = classType.substr(0, classType.find("ObjectData"));

    flatbuffers::Offset<flatbuffers::Options> options;
    if (classname == "ProjectNode")
    {
        flatbuffers::Offset<flatbuffers::Table> data;
        // In the simulator form, the project node's options (node fields, referenced file path,
        // inner action speed) are written here rather than by ProjectNodeReader.
        if (forSimulator)
            data = flatbuffers::Offset<flatbuffers::Table>(createProjectNodeOptionsForSimulator(objectData).o);
        else if (ProjectNodeReader* reader = ProjectNodeReader::getInstance())
            data = reader->createOptionsWithFlatBuffers(objectData, builder);
        // The specific options table is wrapped as the generic OptionsData field by re-typing its
        // offset; with no reader, data stays 0.
        options = flatbuffers::CreateOptions(*builder, flatbuffers::Offset<flatbuffers::OptionsData>(data.o));
    }
    else if (classname == "SimpleAudio")
    {
        // The loader makes audio nodes itself; their reader is not in the factory.
        if (ComAudioReader* reader = ComAudioReader::getInstance())
        {
            auto data = reader->createOptionsWithFlatBuffers(objectData, builder);
            options = flatbuffers::CreateOptions(*builder, flatbuffers::Offset<flatbuffers::OptionsData>(data.o));
        }
    }
    else
    {
        // Other classes find their reader by name in the object factory after getGUIClassName
        // renames them; e.g. "Panel" looks up "LayoutReader". An unregistered name, or an object
        // that is not a NodeReaderProtocol, leaves options unset.
        Ref* object = ObjectFactory::getInstance()->createObject(getGUIClassName(classname) + "Reader");
        if (auto reader = dynamic_cast<NodeReaderProtocol*>(object))
        {
            auto data = reader->createOptionsWithFlatBuffers(objectData, builder);
            options = flatbuffers::CreateOptions(*builder, flatbuffers::Offset<flatbuffers::OptionsData>(data.o));
        }
    }

    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children;
    // Only the first Children element is read. Each child recurses with its own ctype, or with
    // NodeObjectData when it has none, so child trees are finished before this node's table
    // starts.
    for (const XMLElement* element = objectData->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        if (!named(element, "Children"))
            continue;
        for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            const char* ctype = child->Attribute("ctype");
            children.push_back(writeNodeTree(child, ctype ? ctype : "NodeObjectData", forSimulator));
        }
        break;
    }

    // An absent CustomClassName is written as an empty string, so the field is always present.
    const char* customClassName = objectData->Attribute("CustomClassName");
    return flatbuffers::CreateNodeTree(*builder, builder->CreateString(classname), builder->CreateVector(children),
                                       options, builder->CreateString(customClassName ? customClassName : ""));
}

flatbuffers::Offset<flatbuffers::ProjectNodeOptions>
FlatBuffersSerialize::createProjectNodeOptionsForSimulator(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    flatbuffers::FlatBufferBuilder* builder = _builder;
    // The common node fields come from NodeReader. The project file path comes from the FileData
    // child's Path attribute and stays empty when either is missing; InnerActionSpeed defaults to
    // 1.0.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    const char* speed = objectData->Attribute("InnerActionSpeed");
    float innerActionSpeed = speed ? xml::toFloat(speed) : 1.0f;

    std::string fileName;
    if (const XMLElement* fileData = objectData->FirstChildElement("FileData"))
    {
        if (const char* path = fileData->Attribute("Path"))
            fileName = path;
    }
    return flatbuffers::CreateProjectNodeOptions(*builder,
                                                 flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                                 builder->CreateString(fileName), innerActionSpeed);
}

flatbuffers::Offset<flatbuffers::NodeAction> FlatBuffersSerialize::createNodeAction(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    int duration = xml::toInt(objectData->Attribute("Duration"));
    float speed = xml::toFloat(objectData->Attribute("Speed"));
    const char* activedAnimationName = objectData->Attribute("ActivedAnimationName");

    std::vector<flatbuffers::Offset<flatbuffers::TimeLine>> timelines;
    // Every child element is taken as a timeline, whatever its name.
    for (const XMLElement* element = objectData->FirstChildElement(); element; element = element->NextSiblingElement())
        timelines.push_back(createTimeLine(element));

    return flatbuffers::CreateNodeAction(*_builder, duration, speed, _builder->CreateVector(timelines),
                                         _builder->CreateString(activedAnimationName ? activedAnimationName : ""));
}

flatbuffers::Offset<flatbuffers::AnimationInfo> FlatBuffersSerialize::createAnimationInfo(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    const char* name = objectData->Attribute("Name");
    return flatbuffers::CreateAnimationInfo(*_builder, _builder->CreateString(name ? name : ""),
                                            xml::toInt(objectData->Attribute("StartIndex")),
                                            xml::toInt(objectData->Attribute("EndIndex")));
}

flatbuffers::Offset<flatbuffers::TimeLine> FlatBuffersSerialize::createTimeLine(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    int actionTag = xml::toInt(objectData->Attribute("ActionTag"));
    const char* propertyText = objectData->Attribute("Property");
    const std::string property = propertyText ? propertyText : "";

    std::vector<flatbuffers::Offset<flatbuffers::Frame>> frames;
    for (const XMLElement* element = objectData->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        flatbuffers::Offset<flatbuffers::Frame> frame;
        // The Property attribute picks which Frame field each child fills, and the leading zeros
        // skip the earlier fields: e.g. Position fills the first, Alpha and ZOrder the sixth,
        // VisibleForFrame the seventh.
        if (property == "VisibleForFrame")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, 0, 0, 0, 0, createBoolFrame(element));
        else if (property == "Position")
            frame = flatbuffers::CreateFrame(*_builder, createPointFrame(element));
        else if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint")
            frame = flatbuffers::CreateFrame(*_builder, 0, createScaleFrame(element));
        else if (property == "CColor")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, createColorFrame(element));
        else if (property == "FileData")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, 0, createTextureFrame(element));
        else if (property == "FrameEvent")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, 0, 0, createEventFrame(element));
        else if (property == "Alpha" || property == "ZOrder")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, 0, 0, 0, createIntFrame(element));
        else if (property == "ActionValue")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, 0, 0, 0, 0, 0, createInnerActionFrame(element));
        else if (property == "BlendFunc")
            frame = flatbuffers::CreateFrame(*_builder, 0, 0, 0, 0, 0, 0, 0, 0, createBlendFrame(element));
        else
            frame = flatbuffers::CreateFrame(*_builder); // a place holder no reader looks into
        // Every child gets a frame, even under an unknown property, so the frame count always
        // matches the XML.
        frames.push_back(frame);
    }

    return flatbuffers::CreateTimeLine(*_builder, _builder->CreateString(property), actionTag,
                                       _builder->CreateVector(frames));
}

flatbuffers::Offset<flatbuffers::EasingData> FlatBuffersSerialize::createEasingData(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    const char* type = objectData->Attribute("Type");
    int easingType = type ? xml::toInt(type) : -1;

    std::vector<flatbuffers::Position> points;
    // Control points are read from the children of the easing element's first child, each giving X
    // and Y. Callers pass a frame's first child element, and a null one returns 0.
    if (const XMLElement* pointsElement = objectData->FirstChildElement())
    {
        for (const XMLElement* point = pointsElement->FirstChildElement(); point; point = point->NextSiblingElement())
            points.emplace_back(xml::toFloat(point->Attribute("X")), xml::toFloat(point->Attribute("Y")));
    }
    return flatbuffers::CreateEasingData(*_builder, easingType, _builder->CreateVectorOfStructs(points));
}

flatbuffers::Offset<flatbuffers::PointFrame> FlatBuffersSerialize::createPointFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    flatbuffers::Position position(xml::toFloat(objectData->Attribute("X")), xml::toFloat(objectData->Attribute("Y")));
    // The easing table is finished before CreatePointFrame starts the frame table.
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreatePointFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                         tweenOf(objectData), &position, easing);
}

flatbuffers::Offset<flatbuffers::ScaleFrame> FlatBuffersSerialize::createScaleFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    flatbuffers::Scale scale(xml::toFloat(objectData->Attribute("X")), xml::toFloat(objectData->Attribute("Y")));
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreateScaleFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                         tweenOf(objectData), &scale, easing);
}

flatbuffers::Offset<flatbuffers::ColorFrame> FlatBuffersSerialize::createColorFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // The R, G and B attributes of every child are scanned: a later child overrides an earlier
    // one, and a channel never given stays 0.
    for (const XMLElement* element = objectData->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        for (auto attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            if (named(attribute, "R"))
                red = xml::toByte(attribute->Value());
            else if (named(attribute, "G"))
                green = xml::toByte(attribute->Value());
            else if (named(attribute, "B"))
                blue = xml::toByte(attribute->Value());
        }
    }
    // Key frames carry no alpha of their own: it is always opaque.
    flatbuffers::Color color(255, red, green, blue);
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreateColorFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                         tweenOf(objectData), &color, easing);
}

flatbuffers::Offset<flatbuffers::TextureFrame> FlatBuffersSerialize::createTextureFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    std::string path;
    std::string plist;
    int resourceType = 0;
    for (const XMLElement* element = objectData->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        for (auto attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            if (named(attribute, "Path"))
                path = attribute->Value();
            else if (named(attribute, "Type"))
                resourceType = getResourceType(attribute->Value());
            else if (named(attribute, "Plist"))
                plist = attribute->Value();
        }
        // A child whose Type resolved to 1 adds its Plist to the file's texture list, once per
        // such child. Path, plist and type carry over between children, so the resource written
        // holds the last values seen.
        if (resourceType == 1)
            _textures.push_back(_builder->CreateString(plist));
    }
    auto textureFile = flatbuffers::CreateResourceData(*_builder, _builder->CreateString(path),
                                                       _builder->CreateString(plist), resourceType);
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreateTextureFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                           tweenOf(objectData), textureFile, easing);
}

flatbuffers::Offset<flatbuffers::EventFrame> FlatBuffersSerialize::createEventFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    const char* value = objectData->Attribute("Value");
    auto valueOffset = _builder->CreateString(value ? value : "");
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreateEventFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                         tweenOf(objectData), valueOffset, easing);
}

flatbuffers::Offset<flatbuffers::IntFrame> FlatBuffersSerialize::createIntFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreateIntFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")), tweenOf(objectData),
                                       xml::toInt(objectData->Attribute("Value")), easing);
}

flatbuffers::Offset<flatbuffers::BoolFrame> FlatBuffersSerialize::createBoolFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    const char* value = objectData->Attribute("Value");
    auto easing = createEasingData(objectData->FirstChildElement());
    // A missing Value reads as true.
    return flatbuffers::CreateBoolFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")), tweenOf(objectData),
                                        !value || xml::toBool(value), easing);
}

flatbuffers::Offset<flatbuffers::InnerActionFrame>
FlatBuffersSerialize::createInnerActionFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    int innerActionType = 0;
    std::string currentAnimationName;
    int singleFrameIndex = 0;
    // Attributes are matched by name in one pass; an InnerActionType other than the three listed
    // leaves 0, the same as LoopAction.
    for (auto attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const std::string value = attribute->Value();
        if (named(attribute, "InnerActionType"))
        {
            if (value == "LoopAction")
                innerActionType = 0;
            else if (value == "NoLoopAction")
                innerActionType = 1;
            else if (value == "SingleFrame")
                innerActionType = 2;
        }
        else if (named(attribute, "CurrentAniamtionName"))
        {
            currentAnimationName = value;
        }
        else if (named(attribute, "SingleFrameIndex"))
        {
            singleFrameIndex = xml::toInt(value.c_str());
        }
    }
    auto name = _builder->CreateString(currentAnimationName);
    auto easing = createEasingData(objectData->FirstChildElement());
    return flatbuffers::CreateInnerActionFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                               tweenOf(objectData), innerActionType, name, singleFrameIndex, easing);
}

flatbuffers::Offset<flatbuffers::BlendFrame> FlatBuffersSerialize::createBlendFrame(const XMLElement* objectData)
{
    if (!_builder || !objectData)
        return 0;
    const char* src = objectData->Attribute("Src");
    const char* dst = objectData->Attribute("Dst");
    // A missing Src or Dst falls back to 1 or 771 independently; this frame kind carries no
    // easing.
    flatbuffers::BlendFunc blendFunc(src ? xml::toInt(src) : 1, dst ? xml::toInt(dst) : 771);
    return flatbuffers::CreateBlendFrame(*_builder, xml::toInt(objectData->Attribute("FrameIndex")),
                                         tweenOf(objectData), &blendFunc);
}

std::string FlatBuffersSerialize::getGUIClassName(const std::string& name)
{
    // Class names whose readers are registered under another name; e.g. "Label" becomes "Text", so
    // writeNodeTree asks the factory for "TextReader". Any other name passes through unchanged.
    static const std::pair<const char*, const char*> renamed[] = {
        {"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
        {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
    };
    for (const auto& pair : renamed)
    {
        if (name == pair.first)
            return pair.second;
    }
    return name;
}

int FlatBuffersSerialize::getResourceType(std::string key)
{
    // Normal and Default give 0, and MarkedSubImage gives 0 only when _isSimulator is set. Any
    // other string, including an empty one, gives 1, which makes createTextureFrame list the
    // plist.
    if (key == "Normal" || key == "Default")
        return 0;
    if (key == "MarkedSubImage")
        return _isSimulator ? 0 : 1;
    return 1;
}

} // namespace studio
