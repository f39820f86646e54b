/*
 * Reads a widget's common properties from three exported forms, JSON dictionaries, the compact
 * binary node tree of a CocoLoader and FlatBuffers tables, and writes XML resource elements into
 * FlatBuffers. The JSON and table paths set properties on the widget as they read them. The binary
 * path stages position, size, percents, color, opacity and anchor in member fields:
 * beginSetBasicProperties must run first, then the key handlers, then endSetBasicProperties to
 * apply the staged values. readBinaryKeys passes on only the keys that neither the basic nor the
 * color handler claims. The resource helpers turn a path and a texture type into one call of an
 * ImageLoad.
 */
#include "editor-support/studio/readers/WidgetReader.h"

#include <cstring>
#include <new>
#include <utility>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "core/Director.h"
#include "core/Utils.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/FlatBuffersSerialize.h"
#include "editor-support/studio/readers/NodeReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrameCache.h"
#include "ui/LayoutParameter.h"

using namespace tessera;

namespace studio {

// Keys looked up in JSON dictionaries and compared with strcmp against binary node names, so each
// must match the exported spelling exactly, case included.
const char* P_IgnoreSize = "ignoreSize";
const char* P_SizeType = "sizeType";
const char* P_PositionType = "positionType";
const char* P_SizePercentX = "sizePercentX";
const char* P_SizePercentY = "sizePercentY";
const char* P_PositionPercentX = "positionPercentX";
const char* P_PositionPercentY = "positionPercentY";
const char* P_AdaptScreen = "adaptScreen";
const char* P_Width = "width";
const char* P_Height = "height";
const char* P_Tag = "tag";
const char* P_ActionTag = "actiontag";
const char* P_TouchAble = "touchAble";
const char* P_Name = "name";
const char* P_X = "x";
const char* P_Y = "y";
const char* P_ScaleX = "scaleX";
const char* P_ScaleY = "scaleY";
const char* P_Rotation = "rotation";
const char* P_Visbile = "visible";
const char* P_ZOrder = "ZOrder";
const char* P_LayoutParameter = "layoutParameter";
const char* P_Type = "type";
const char* P_Gravity = "gravity";
const char* P_RelativeName = "relativeName";
const char* P_RelativeToName = "relativeToName";
const char* P_Align = "align";
const char* P_MarginLeft = "marginLeft";
const char* P_MarginRight = "marginRight";
const char* P_MarginTop = "marginTop";
const char* P_MarginDown = "marginDown";
const char* P_Opacity = "opacity";
const char* P_ColorR = "colorR";
const char* P_ColorG = "colorG";
const char* P_ColorB = "colorB";
const char* P_FlipX = "flipX";
const char* P_FlipY = "flipY";
const char* P_AnchorPointX = "anchorPointX";
const char* P_AnchorPointY = "anchorPointY";
const char* P_ResourceType = "resourceType";
const char* P_Path = "path";

const char* P_Layout_PositionPercentXEnabled = "PositionPercentXEnabled";
const char* P_Layout_PositionPercentYEnabled = "PositionPercentYEnabled";
const char* P_Layout_PercentWidthEnable = "PercentWidthEnabled";
const char* P_Layout_PercentHeightEnable = "PercentHeightEnabled";
const char* P_Layout_StretchWidthEnable = "StretchWidthEnable";
const char* P_Layout_StretchHeightEnable = "StretchHeightEnable";
const char* P_Layout_HorizontalEdge = "HorizontalEdge";
const char* P_Layout_VerticalEdge = "VerticalEdge";
const char* P_Layout_LeftMargin = "LeftMargin";
const char* P_Layout_RightMargin = "RightMargin";
const char* P_Layout_TopMargin = "TopMargin";
const char* P_Layout_BottomMargin = "BottomMargin";
const char* P_Layout_BothEdge = "BothEdge";
const char* P_Layout_LeftEdge = "LeftEdge";
const char* P_Layout_RightEdge = "RightEdge";
const char* P_Layout_TopEdge = "TopEdge";
const char* P_Layout_BottomEdge = "BottomEdge";

// Registers the type with the object factory; creation goes through createInstance, so every
// factory request returns the one shared instance.
tessera::ObjectFactory::TInfo WidgetReader::__Type("WidgetReader", &WidgetReader::createInstance);

namespace {

// The shared instance made by getInstance on first use; nothing here deletes it.
WidgetReader* instanceWidgetReader = nullptr;

// A local path is prefixed with the GUI reader's current file path, while a sheet name is a frame
// name and is returned unchanged. For example, file path "ui/" and value "btn.png" give
// "ui/btn.png". Any other type gives an empty string.
std::string pathOfType(const std::string& value, ui::Widget::TextureResType texType)
{
    switch (texType)
    {
    case ui::Widget::TextureResType::LOCAL:
        return GUIReader::getInstance()->getFilePath() + value;
    case ui::Widget::TextureResType::PLIST:
        return value;
    }
    return std::string();
}

// The cast does no check; the table must really be a WidgetOptions, which verifyOptions confirms
// before use.
const flatbuffers::WidgetOptions* asWidgetOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::WidgetOptions*>(table);
}

// A missing FlatBuffers string reads as an empty one.
std::string stringOf(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

// True only when the node has a name and that name equals key exactly.
bool named(stExpCocoNode* node, CocoLoader* loader, const char* key)
{
    const char* name = node->GetName(loader);
    return name && std::strcmp(name, key) == 0;
}

// A missing value reads as an empty string, so the conversions always receive a valid C string.
std::string valueOf(stExpCocoNode* node, CocoLoader* loader)
{
    const char* value = node->GetValue(loader);
    return value ? value : "";
}

} // namespace

// Color starts black; beginSetBasicProperties resets it to white before any binary read.
WidgetReader::WidgetReader() : _color(0, 0, 0) {}

// Creates the shared instance lazily on the first call and returns the same pointer afterwards.
WidgetReader* WidgetReader::getInstance()
{
    if (!instanceWidgetReader)
        instanceWidgetReader = new (std::nothrow) WidgetReader();
    return instanceWidgetReader;
}

Ref* WidgetReader::createInstance() { return getInstance(); }

// The text is converted by the XML integer parser.
int WidgetReader::valueToInt(const std::string& value) { return xml::toInt(value.c_str()); }

// Only a value that parses to exactly 1 counts as true: "1" is true, while "0", "2" and "" are
// false.
bool WidgetReader::valueToBool(const std::string& value) { return valueToInt(value) == 1; }

float WidgetReader::valueToFloat(const std::string& value) { return static_cast<float>(utils::atof(value.c_str())); }

// Missing keys take DictionaryHelper's defaults. The exceptions are ignoreSize and visible, which
// change the widget only when present, and scale, which defaults to 1.
void WidgetReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();

    if (json->checkObjectExist_json(options, P_IgnoreSize))
        widget->ignoreContentAdaptWithSize(json->getBooleanValue_json(options, P_IgnoreSize));

    // Size and position types and their percents are set before the content size, which comes
    // next.
    widget->setSizeType(static_cast<ui::Widget::SizeType>(json->getIntValue_json(options, P_SizeType)));
    widget->setPositionType(static_cast<ui::Widget::PositionType>(json->getIntValue_json(options, P_PositionType)));
    widget->setSizePercent(
        Vec2(json->getFloatValue_json(options, P_SizePercentX), json->getFloatValue_json(options, P_SizePercentY)));
    widget->setPositionPercent(Vec2(json->getFloatValue_json(options, P_PositionPercentX),
                                    json->getFloatValue_json(options, P_PositionPercentY)));

    Size size;
    // When adaptScreen is present and true, the content size is the window size and width and
    // height are not read.
    if (json->checkObjectExist_json(options, P_AdaptScreen) && json->getBooleanValue_json(options, P_AdaptScreen))
        size = Director::getInstance()->getWinSize();
    else
        size = Size(json->getFloatValue_json(options, P_Width), json->getFloatValue_json(options, P_Height));
    widget->setContentSize(size);

    widget->setTag(json->getIntValue_json(options, P_Tag));
    widget->setActionTag(json->getIntValue_json(options, P_ActionTag));
    widget->setTouchEnabled(json->getBooleanValue_json(options, P_TouchAble));

    // A missing name falls back to "default", and the null check covers a lookup that still yields
    // no string.
    const char* name = json->getStringValue_json(options, P_Name, "default");
    widget->setName(name ? name : "default");

    widget->setPosition(Vec2(json->getFloatValue_json(options, P_X), json->getFloatValue_json(options, P_Y)));
    widget->setScale(json->getFloatValue_json(options, P_ScaleX, 1.0f),
                     json->getFloatValue_json(options, P_ScaleY, 1.0f));
    widget->setRotation(json->getFloatValue_json(options, P_Rotation));

    if (json->checkObjectExist_json(options, P_Visbile))
        widget->setVisible(json->getBooleanValue_json(options, P_Visbile));
    widget->setLocalZOrder(json->getIntValue_json(options, P_ZOrder));

    // Without a layoutParameter sub-dictionary the widget keeps whatever layout parameter it
    // already has.
    if (!json->checkObjectExist_json(options, P_LayoutParameter))
        return;
    const rapidjson::Value& layout = json->getSubDictionary_json(options, P_LayoutParameter);
    ui::LayoutParameter* parameter = nullptr;
    // Type 1 makes a linear parameter with gravity and type 2 a relative one with names and
    // alignment. Any other type returns before the margins are read, so nothing is attached.
    switch (json->getIntValue_json(layout, P_Type))
    {
    case 1:
    {
        auto linear = ui::LinearLayoutParameter::create();
        if (linear)
            linear->setGravity(
                static_cast<ui::LinearLayoutParameter::LinearGravity>(json->getIntValue_json(layout, P_Gravity)));
        parameter = linear;
        break;
    }
    case 2:
    {
        auto relative = ui::RelativeLayoutParameter::create();
        if (relative)
        {
            const char* relativeName = json->getStringValue_json(layout, P_RelativeName);
            const char* relativeToName = json->getStringValue_json(layout, P_RelativeToName);
            relative->setRelativeName(relativeName ? relativeName : "");
            relative->setRelativeToWidgetName(relativeToName ? relativeToName : "");
            relative->setAlign(
                static_cast<ui::RelativeLayoutParameter::RelativeAlign>(json->getIntValue_json(layout, P_Align)));
        }
        parameter = relative;
        break;
    }
    default:
        return;
    }
    // A failed create leaves parameter null, so no margin is set and nothing is attached.
    if (!parameter)
        return;
    // The margins come from the same layout dictionary for either kind; marginDown fills the
    // bottom edge.
    ui::Margin margin;
    margin.left = json->getFloatValue_json(layout, P_MarginLeft);
    margin.top = json->getFloatValue_json(layout, P_MarginTop);
    margin.right = json->getFloatValue_json(layout, P_MarginRight);
    margin.bottom = json->getFloatValue_json(layout, P_MarginDown);
    parameter->setMargin(margin);
    widget->setLayoutParameter(parameter);
}

// Opacity changes only when present. A color component that is missing is 255, so a dictionary
// without any color keys yields white.
void WidgetReader::setColorPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    if (json->checkObjectExist_json(options, P_Opacity))
        widget->setOpacity(static_cast<uint8_t>(json->getIntValue_json(options, P_Opacity)));

    auto component = [&](const char* key) {
        // For example, only colorR set to 128 gives the color (128, 255, 255).
        return json->checkObjectExist_json(options, key) ? static_cast<uint8_t>(json->getIntValue_json(options, key))
                                                         : static_cast<uint8_t>(255);
    };
    widget->setColor(Color3B(component(P_ColorR), component(P_ColorG), component(P_ColorB)));

    setAnchorPointForWidget(widget, options);

    widget->setFlippedX(json->getBooleanValue_json(options, P_FlipX));
    widget->setFlippedY(json->getBooleanValue_json(options, P_FlipY));
}

void WidgetReader::setAnchorPointForWidget(ui::Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Each coordinate is replaced only when its key is present. For example, a current anchor of
    // (0.5, 0.5) with only anchorPointX = 0 becomes (0, 0.5). With neither key the anchor is left
    // alone.
    const bool hasX = json->checkObjectExist_json(options, P_AnchorPointX);
    const bool hasY = json->checkObjectExist_json(options, P_AnchorPointY);
    if (!hasX && !hasY)
        return;
    const Vec2 current = widget->getAnchorPoint();
    widget->setAnchorPoint(Vec2(hasX ? json->getFloatValue_json(options, P_AnchorPointX) : current.x,
                                hasY ? json->getFloatValue_json(options, P_AnchorPointY) : current.y));
}

// Seeds the staged position, opacity and anchor from the widget, so binary keys that are absent
// keep the widget's own values. Color is reset to white on both the widget and the staged field.
void WidgetReader::beginSetBasicProperties(ui::Widget* widget)
{
    _position = widget->getPosition();
    _color = Color3B::WHITE;
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
}

// Applies the staged values once every key has been read. An adapt-screen flag replaces the staged
// width and height with the window size. The content size is set only when the widget does not
// ignore content size, which the ignoreSize key may have changed during the loop. The position is
// set before the anchor point.
void WidgetReader::endSetBasicProperties(ui::Widget* widget)
{
    widget->setPositionPercent(Vec2(_positionPercentX, _positionPercentY));
    widget->setSizePercent(Vec2(_sizePercentX, _sizePercentY));
    if (_isAdaptScreen)
    {
        const Size window = Director::getInstance()->getWinSize();
        _width = window.width;
        _height = window.height;
    }
    widget->setColor(_color);
    // Only the low eight bits of the staged opacity are kept; for example, 300 becomes 44.
    widget->setOpacity(static_cast<uint8_t>(_opacity & 0xFF));
    if (!widget->isIgnoreContentAdaptWithSize())
        widget->setContentSize(Size(_width, _height));
    widget->setPosition(_position);
    widget->setAnchorPoint(_anchorPoint);
}

// Returns true when the child's key is one of the basic keys, so callers can skip it, and false
// for an unnamed or unknown key. Percents, width, height and position go to staged fields, and the
// other keys change the widget at once.
bool WidgetReader::setBasicPropertyFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* child)
{
    const char* key = child->GetName(cocoLoader);
    if (!key)
        return false;
    const std::string value = valueOf(child, cocoLoader);
    if (std::strcmp(key, P_IgnoreSize) == 0)
        widget->ignoreContentAdaptWithSize(valueToBool(value));
    else if (std::strcmp(key, P_SizeType) == 0)
        widget->setSizeType(static_cast<ui::Widget::SizeType>(valueToInt(value)));
    else if (std::strcmp(key, P_PositionType) == 0)
        widget->setPositionType(static_cast<ui::Widget::PositionType>(valueToInt(value)));
    else if (std::strcmp(key, P_SizePercentX) == 0)
        _sizePercentX = valueToFloat(value);
    else if (std::strcmp(key, P_SizePercentY) == 0)
        _sizePercentY = valueToFloat(value);
    else if (std::strcmp(key, P_PositionPercentX) == 0)
        _positionPercentX = valueToFloat(value);
    else if (std::strcmp(key, P_PositionPercentY) == 0)
        _positionPercentY = valueToFloat(value);
    else if (std::strcmp(key, P_Width) == 0)
        _width = valueToFloat(value);
    else if (std::strcmp(key, P_Height) == 0)
        _height = valueToFloat(value);
    else if (std::strcmp(key, P_Tag) == 0)
        widget->setTag(valueToInt(value));
    else if (std::strcmp(key, P_ActionTag) == 0)
        widget->setActionTag(valueToInt(value));
    else if (std::strcmp(key, P_TouchAble) == 0)
        widget->setTouchEnabled(valueToBool(value));
    else if (std::strcmp(key, P_Name) == 0)
        widget->setName(value.empty() ? "default" : value);
    else if (std::strcmp(key, P_X) == 0)
        _position.x = valueToFloat(value);
    else if (std::strcmp(key, P_Y) == 0)
        _position.y = valueToFloat(value);
    else if (std::strcmp(key, P_ScaleX) == 0)
        widget->setScaleX(valueToFloat(value));
    else if (std::strcmp(key, P_ScaleY) == 0)
        widget->setScaleY(valueToFloat(value));
    else if (std::strcmp(key, P_Rotation) == 0)
        widget->setRotation(valueToFloat(value));
    else if (std::strcmp(key, P_Visbile) == 0)
        widget->setVisible(valueToBool(value));
    else if (std::strcmp(key, P_ZOrder) == 0)
        widget->setLocalZOrder(valueToInt(value));
    else if (std::strcmp(key, P_LayoutParameter) == 0)
    {
        // Both kinds are made because the type entry may follow gravity, align or margin entries.
        // Every entry is applied to whichever kind it fits, and only the kind named by the type
        // entry is attached. If either create fails, the key still counts as handled but no
        // parameter is attached.
        auto linear = ui::LinearLayoutParameter::create();
        auto relative = ui::RelativeLayoutParameter::create();
        if (!linear || !relative)
            return true;
        ui::Margin margin;
        // Stays -1 without a type entry, and then neither parameter is attached.
        int kind = -1;
        const int count = child->GetChildNum();
        stExpCocoNode* entries = count > 0 ? child->GetChildArray(cocoLoader) : nullptr;
        for (int i = 0; entries && i < count; ++i)
        {
            stExpCocoNode* entry = &entries[i];
            const std::string entryValue = valueOf(entry, cocoLoader);
            if (named(entry, cocoLoader, P_Type))
                kind = valueToInt(entryValue);
            else if (named(entry, cocoLoader, P_Gravity))
                linear->setGravity(static_cast<ui::LinearLayoutParameter::LinearGravity>(valueToInt(entryValue)));
            else if (named(entry, cocoLoader, P_RelativeName))
                relative->setRelativeName(entryValue);
            else if (named(entry, cocoLoader, P_RelativeToName))
                relative->setRelativeToWidgetName(entryValue);
            else if (named(entry, cocoLoader, P_Align))
                relative->setAlign(static_cast<ui::RelativeLayoutParameter::RelativeAlign>(valueToInt(entryValue)));
            else if (named(entry, cocoLoader, P_MarginLeft))
                margin.left = valueToFloat(entryValue);
            else if (named(entry, cocoLoader, P_MarginTop))
                margin.top = valueToFloat(entryValue);
            else if (named(entry, cocoLoader, P_MarginRight))
                margin.right = valueToFloat(entryValue);
            else if (named(entry, cocoLoader, P_MarginDown))
                margin.bottom = valueToFloat(entryValue);
        }
        // The same margins go to both kinds, so the attached one has them whichever it is.
        linear->setMargin(margin);
        relative->setMargin(margin);
        if (kind == 1)
            widget->setLayoutParameter(linear);
        else if (kind == 2)
            widget->setLayoutParameter(relative);
    }
    else
        return false;
    return true;
}

// Claims color, flip and anchor keys. Opacity, color and anchor are staged for
// endSetBasicProperties, while flips are applied at once. Unnamed or other keys return false.
bool WidgetReader::setColorPropertyFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* child)
{
    const char* key = child->GetName(cocoLoader);
    if (!key)
        return false;
    const std::string value = valueOf(child, cocoLoader);
    // Opacity is kept as a full int here and cut to eight bits only when applied.
    if (std::strcmp(key, P_Opacity) == 0)
        _opacity = valueToInt(value);
    else if (std::strcmp(key, P_ColorR) == 0)
        _color.r = static_cast<uint8_t>(valueToInt(value));
    else if (std::strcmp(key, P_ColorG) == 0)
        _color.g = static_cast<uint8_t>(valueToInt(value));
    else if (std::strcmp(key, P_ColorB) == 0)
        _color.b = static_cast<uint8_t>(valueToInt(value));
    else if (std::strcmp(key, P_FlipX) == 0)
        widget->setFlippedX(valueToBool(value));
    else if (std::strcmp(key, P_FlipY) == 0)
        widget->setFlippedY(valueToBool(value));
    else if (std::strcmp(key, P_AnchorPointX) == 0)
        _anchorPoint.x = valueToFloat(value);
    else if (std::strcmp(key, P_AnchorPointY) == 0)
        _anchorPoint.y = valueToFloat(value);
    else
        return false;
    return true;
}

// Reads only the basic keys, skipping color keys, between the begin and end steps, which must
// bracket the loop for the staged values to take effect.
void WidgetReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    if (!widget || !cocoLoader || !cocoNode)
        return;
    beginSetBasicProperties(widget);
    const int count = cocoNode->GetChildNum();
    // With no children or no child array the loop is skipped, but the end step still applies the
    // seeded values.
    stExpCocoNode* children = count > 0 ? cocoNode->GetChildArray(cocoLoader) : nullptr;
    for (int i = 0; children && i < count; ++i)
        setBasicPropertyFromBinary(widget, cocoLoader, &children[i]);
    endSetBasicProperties(widget);
}

// A missing string at key becomes an empty value, which still goes through the type mapping, so a
// local type yields just the file path prefix.
std::string WidgetReader::getResourcePath(const rapidjson::Value& dict, const std::string& key,
                                          ui::Widget::TextureResType texType)
{
    const char* text = DictionaryHelper::getInstance()->getStringValue_json(dict, key.c_str());
    return pathOfType(text ? text : "", texType);
}

std::string WidgetReader::getResourcePath(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                          ui::Widget::TextureResType texType)
{
    // The path is the value of the node's first child; a node without children has none.
    if (!cocoLoader || !cocoNode || cocoNode->GetChildNum() < 1)
        return std::string();
    const std::string value = valueOf(&cocoNode->GetChildArray(cocoLoader)[0], cocoLoader);
    // Values shorter than three characters, such as "" or "a", are treated as no path and give an
    // empty string.
    return value.size() < 3 ? std::string() : pathOfType(value, texType);
}

// The options table is the node reader's widget options written from the XML object data, with its
// flag always set to true here.
flatbuffers::Offset<flatbuffers::Table>
WidgetReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    return NodeReader::writeWidgetOptions(objectData, builder, true);
}

// A node that is not a widget, or a missing table, leaves everything untouched. Cascading of color
// and opacity is enabled, and the anchor is zeroed before anything else is set.
void WidgetReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* widgetOptions)
{
    auto widget = dynamic_cast<ui::Widget*>(node);
    if (!widget || !widgetOptions)
        return;
    auto options = asWidgetOptions(widgetOptions);

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    widget->setAnchorPoint(Vec2::ZERO);

    // With unify-size on, the widget only re-applies its stored size and keeps its flag.
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    // After the flag is stored, unify-size is turned off, the layout component is enabled and
    // content size is no longer ignored, ahead of setting the size just below.
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    widget->ignoreContentAdaptWithSize(false);

    auto size = options->size();
    // A missing size gives a zero content size.
    widget->setContentSize(size ? Size(size->width(), size->height()) : Size::ZERO);

    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());

    // The extension component carries the user data and the action tag. Any existing component
    // with the same name is removed first, so loading twice still leaves only one. If create
    // fails, the widget gets no extension.
    if (auto extension = ComExtensionData::create())
    {
        extension->setCustomProperty(stringOf(options->userData()));
        extension->setActionTag(options->actionTag());
        if (widget->getComponent(ComExtensionData::COMPONENT_NAME))
            widget->removeComponent(ComExtensionData::COMPONENT_NAME);
        widget->addComponent(extension);
    }

    widget->setTouchEnabled(options->touchEnable());
    widget->setName(stringOf(options->name()));
    auto position = options->position();
    widget->setPosition(position ? Vec2(position->x(), position->y()) : Vec2::ZERO);

    // Missing scale gives 1, missing skew 0, missing color white and missing anchor zero.
    auto scale = options->scale();
    widget->setScaleX(scale ? scale->scaleX() : 1.0f);
    widget->setScaleY(scale ? scale->scaleY() : 1.0f);
    auto rotationSkew = options->rotationSkew();
    widget->setRotationSkewX(rotationSkew ? rotationSkew->rotationSkewX() : 0.0f);
    widget->setRotationSkewY(rotationSkew ? rotationSkew->rotationSkewY() : 0.0f);

    widget->setVisible(options->visibleForFrame());
    widget->setLocalZOrder(options->zOrder());

    auto color = options->cColor();
    widget->setColor(color ? Color3B(color->r(), color->g(), color->b()) : Color3B::WHITE);
    widget->setOpacity(options->alpha());

    auto anchor = options->anchorPoint();
    // The anchor is stored in a struct with scale fields, whose scaleX and scaleY are read as the
    // anchor's x and y.
    widget->setAnchorPoint(anchor ? Vec2(anchor->scaleX(), anchor->scaleY()) : Vec2::ZERO);

    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());

    // The layout component is read last, after size and position are in place, through the node
    // reader.
    setLayoutComponentPropsWithFlatBuffers(widget, widgetOptions);
}

void WidgetReader::setLayoutComponentPropsWithFlatBuffers(Node* node, const flatbuffers::Table* widgetOptions)
{
    NodeReader::getInstance()->setLayoutComponentPropsWithFlatBuffers(node, widgetOptions);
}

// A failed create gives null, and setPropsWithFlatBuffers returns at once on it, so null is
// returned.
Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions)
{
    ui::Widget* widget = ui::Widget::create();
    setPropsWithFlatBuffers(widget, widgetOptions);
    return widget;
}

// A missing table counts as valid; otherwise the table verifies its own fields against the buffer.
bool WidgetReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    return !options || asWidgetOptions(options)->Verify(verifier);
}

// Resource type numbers come from the FlatBuffers serializer, so every reader maps a type name to
// the same number.
int WidgetReader::getResourceType(std::string key)
{
    return FlatBuffersSerialize::getInstance()->getResourceType(std::move(key));
}

// Offers each child first to the basic handler and then to the color handler, and hands only the
// unclaimed, named children to own with key, value and node. cocoNode must not be null. Staged
// values take effect only when endSetBasicProperties runs afterwards.
void WidgetReader::readBinaryKeys(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                  const BinaryKey& own)
{
    const int count = cocoNode->GetChildNum();
    stExpCocoNode* children = count > 0 ? cocoNode->GetChildArray(cocoLoader) : nullptr;
    for (int i = 0; children && i < count; ++i)
    {
        stExpCocoNode* child = &children[i];
        if (setBasicPropertyFromBinary(widget, cocoLoader, child) ||
            setColorPropertyFromBinary(widget, cocoLoader, child))
            continue;
        const char* key = child->GetName(cocoLoader);
        if (key)
            own(key, valueOf(child, cocoLoader), child);
    }
}

void WidgetReader::loadBinaryResource(CocoLoader* cocoLoader, stExpCocoNode* resource, const ImageLoad& load)
{
    // The exported resource object's entries: path, plist, type. A shorter node has no type.
    const int count = resource->GetChildNum();
    stExpCocoNode* entries = count > 0 ? resource->GetChildArray(cocoLoader) : nullptr;
    // The third entry's value is the type; with fewer than three entries the type is 0. The path
    // is still read from the first entry.
    const int type = entries && count >= 3 ? valueToInt(valueOf(&entries[2], cocoLoader)) : 0;
    const auto texType = static_cast<ui::Widget::TextureResType>(type);
    load(getResourcePath(cocoLoader, resource, texType), texType);
}

// The sub-dictionary under key holds both the resource type and the path.
void WidgetReader::loadJsonResource(const rapidjson::Value& options, const char* key, const ImageLoad& load)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& resource = json->getSubDictionary_json(options, key);
    const auto texType = static_cast<ui::Widget::TextureResType>(json->getIntValue_json(resource, P_ResourceType));
    load(getResourcePath(resource, P_Path, texType), texType);
}

// A type 0 resource whose file exists loads as a local file. Type 1, or type 0 with frameFallback
// when the file is missing, loads as a sheet frame only if the frame cache has that name.
// Otherwise nothing is loaded. For example, type 0 with a missing file, frameFallback true and a
// cached frame loads as PLIST.
void WidgetReader::loadTableResource(const flatbuffers::ResourceData* resource, bool frameFallback,
                                     const ImageLoad& load)
{
    if (!resource)
        return;
    const std::string path = stringOf(resource->path());
    const bool file = resource->type() == 0 && FileUtils::getInstance()->isFileExist(path);
    if (file)
        load(path, ui::Widget::TextureResType::LOCAL);
    else if ((resource->type() == 1 || (resource->type() == 0 && frameFallback)) &&
             SpriteFrameCache::getInstance()->getSpriteFrameByName(path))
        load(path, ui::Widget::TextureResType::PLIST);
}

// Each cap-inset key sets one field of the rect. Any other key returns false, so the caller can
// try other handlers.
bool WidgetReader::readBinaryCapInset(const std::string& key, const std::string& value, Rect* capInsets)
{
    if (key == "capInsetsX")
        capInsets->origin.x = valueToFloat(value);
    else if (key == "capInsetsY")
        capInsets->origin.y = valueToFloat(value);
    else if (key == "capInsetsWidth")
        capInsets->size.width = valueToFloat(value);
    else if (key == "capInsetsHeight")
        capInsets->size.height = valueToFloat(value);
    else
        return false;
    return true;
}

// x and y use DictionaryHelper's float default, while width and height fall back to sizeDefault.
Rect WidgetReader::jsonCapInsets(const rapidjson::Value& options, float sizeDefault)
{
    DictionaryHelper* json = DictionaryHelper::getInstance();
    return Rect(json->getFloatValue_json(options, "capInsetsX"), json->getFloatValue_json(options, "capInsetsY"),
                json->getFloatValue_json(options, "capInsetsWidth", sizeDefault),
                json->getFloatValue_json(options, "capInsetsHeight", sizeDefault));
}

// Scale9Enable is OR-ed in, so once any attribute turns it on it stays on. Names that are not
// scale9 attributes return false and leave both outputs unchanged.
bool WidgetReader::readScale9Attribute(const tinyxml2::XMLAttribute* attribute, bool* enabled, Rect* capInsets)
{
    const char* name = attribute->Name();
    const char* value = attribute->Value();
    if (std::strcmp(name, "Scale9Enable") == 0)
        *enabled = *enabled || xml::toBool(value);
    else if (std::strcmp(name, "Scale9OriginX") == 0)
        capInsets->origin.x = xml::toFloat(value);
    else if (std::strcmp(name, "Scale9OriginY") == 0)
        capInsets->origin.y = xml::toFloat(value);
    else if (std::strcmp(name, "Scale9Width") == 0)
        capInsets->size.width = xml::toFloat(value);
    else if (std::strcmp(name, "Scale9Height") == 0)
        capInsets->size.height = xml::toFloat(value);
    else
        return false;
    return true;
}

// Reads the Path, Type and Plist attributes; when one repeats, its last value wins. Type goes
// through typeOf. With listSheet set, a type 1 resource registers its plist as a texture with the
// builder.
void WidgetReader::XmlResource::read(const tinyxml2::XMLElement* element, const std::function<int(std::string)>& typeOf,
                                     flatbuffers::FlatBufferBuilder* builder, bool listSheet)
{
    for (auto attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const char* name = attribute->Name();
        if (std::strcmp(name, "Path") == 0)
            path = attribute->Value();
        else if (std::strcmp(name, "Type") == 0)
            type = typeOf(attribute->Value());
        else if (std::strcmp(name, "Plist") == 0)
            plist = attribute->Value();
    }
    if (listSheet && type == 1)
        FlatBuffersSerialize::getInstance()->addTexture(builder, plist);
}

flatbuffers::Offset<flatbuffers::ResourceData>
WidgetReader::XmlResource::write(flatbuffers::FlatBufferBuilder* builder) const
{
    // Both strings are built before the table starts, as FlatBuffers requires nested objects to be
    // finished first. Unread fields write empty strings.
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plist);
    return flatbuffers::CreateResourceData(*builder, pathOffset, plistOffset, type);
}

bool WidgetReader::XmlScale9::readAttribute(const tinyxml2::XMLAttribute* attribute)
{
    return readScale9Attribute(attribute, &enabled, &capInsets);
}

bool WidgetReader::XmlScale9::readElement(const tinyxml2::XMLElement* element)
{
    // A Size element counts only once an enabling attribute has been read, and only while enabled
    // is true.
    if (!enabled || std::strcmp(element->Name(), "Size") != 0)
        return false;
    size.width = xml::toFloat(element->Attribute("X"));
    size.height = xml::toFloat(element->Attribute("Y"));
    return true;
}

flatbuffers::CapInsets WidgetReader::XmlScale9::tableInsets() const
{
    return flatbuffers::CapInsets(capInsets.origin.x, capInsets.origin.y, capInsets.size.width, capInsets.size.height);
}

flatbuffers::FlatSize WidgetReader::XmlScale9::tableSize() const
{
    return flatbuffers::FlatSize(size.width, size.height);
}

// Reads a single element and always writes type 0, ignoring its Type attribute. An absent element
// still yields one resource with empty strings.
flatbuffers::Offset<flatbuffers::ResourceData> WidgetReader::writeFileResource(const tinyxml2::XMLElement* objectData,
                                                                               const char* element,
                                                                               flatbuffers::FlatBufferBuilder* builder)
{
    return writeXmlResources(
        objectData, {element}, [](std::string) { return 0; }, builder)[0];
}

// Returns one resource per element name, in the order of elements, even for names that do not
// occur. The children are scanned once, and a later child with the same name overwrites the
// earlier one's attributes.
std::vector<flatbuffers::Offset<flatbuffers::ResourceData>>
WidgetReader::writeXmlResources(const tinyxml2::XMLElement* objectData, const std::vector<const char*>& elements,
                                const std::function<int(std::string)>& typeOf, flatbuffers::FlatBufferBuilder* builder)
{
    // Each name starts from a default XmlResource, which is what an absent element writes.
    std::vector<XmlResource> resources(elements.size());
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        for (size_t i = 0; i < elements.size(); ++i)
        {
            if (std::strcmp(child->Name(), elements[i]) == 0)
                resources[i].read(child, typeOf, builder);
        }
    }
    // Nothing is written until the whole scan is done, so each resource is written exactly once.
    std::vector<flatbuffers::Offset<flatbuffers::ResourceData>> written;
    for (const XmlResource& resource : resources)
        written.push_back(resource.write(builder));
    return written;
}

} // namespace studio
