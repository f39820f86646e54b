/*
 * Converts a node's common XML properties into a WidgetOptions table and applies such a table to a
 * node. writeWidgetOptions gathers the element's attributes and those of its Position, Scale,
 * AnchorPoint, CColor, Size, PrePosition and PreSize children, writes a nested layout component
 * table, then the widget options table that refers to it. setPropsWithFlatBuffers sets the node's
 * transform, size, colour, tag and an extension component with user data and action tag, then
 * hands the same table to setLayoutComponentPropsWithFlatBuffers to bind and fill a layout
 * component. Several values are set only when they differ from a default, so in those cases the
 * node keeps what it already had.
 */
#include "editor-support/studio/readers/NodeReader.h"

#include <new>
#include <string>

#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/ComExtensionData.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "scene/Node.h"
#include "ui/LayoutComponent.h"

using namespace tessera;

namespace studio {

// Registers the reader's name with the object factory, which makes it through createInstance.
tessera::ObjectFactory::TInfo NodeReader::__Type("NodeReader", &NodeReader::createInstance);

namespace {

// Only meaningful for a table written as WidgetOptions.
const flatbuffers::WidgetOptions* asWidgetOptions(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::WidgetOptions*>(table);
}

// An absent string reads as empty.
std::string stringOf(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

// Maps the edge text; "BothEdge" means centre, and any other text, empty included, gives None.
ui::LayoutComponent::HorizontalEdge horizontalEdgeOf(const std::string& text)
{
    if (text == "LeftEdge")
        return ui::LayoutComponent::HorizontalEdge::Left;
    if (text == "RightEdge")
        return ui::LayoutComponent::HorizontalEdge::Right;
    if (text == "BothEdge")
        return ui::LayoutComponent::HorizontalEdge::Center;
    return ui::LayoutComponent::HorizontalEdge::None;
}

// Same mapping for vertical edges; e.g. "TopEdge" gives Top while "Top" gives None.
ui::LayoutComponent::VerticalEdge verticalEdgeOf(const std::string& text)
{
    if (text == "BottomEdge")
        return ui::LayoutComponent::VerticalEdge::Bottom;
    if (text == "TopEdge")
        return ui::LayoutComponent::VerticalEdge::Top;
    if (text == "BothEdge")
        return ui::LayoutComponent::VerticalEdge::Center;
    return ui::LayoutComponent::VerticalEdge::None;
}

} // namespace

flatbuffers::Offset<flatbuffers::Table>
NodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                         flatbuffers::FlatBufferBuilder* builder)
{
    // Plain node tables leave the two callback strings out.
    return writeWidgetOptions(objectData, builder, false);
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::writeWidgetOptions(const tinyxml2::XMLElement* objectData,
                                                                       flatbuffers::FlatBufferBuilder* builder,
                                                                       bool withCallBacks)
{
    // Without a builder no table can be written; 0 is the null offset.
    if (!builder)
        return 0;

    // These defaults stand when an attribute or child is missing: visible, unit scale, zero
    // anchor, opaque white.
    std::string name;
    int actionTag = 0;
    float rotationSkewX = 0.0f;
    float rotationSkewY = 0.0f;
    int zOrder = 0;
    bool visible = true;
    // From the Alpha attribute; it becomes the table's alpha field, which sets the node's opacity.
    uint8_t alpha = 255;
    int tag = 0;
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float anchorX = 0.0f;
    float anchorY = 0.0f;
    // From CColor's A attribute, stored in the colour struct and separate from alpha above.
    uint8_t alphaByte = 255;
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    float width = 0.0f;
    float height = 0.0f;
    bool flipX = false;
    bool flipY = false;
    bool touchEnabled = false;
    std::string frameEvent;
    std::string customProperty;
    std::string callBackType;
    std::string callBackName;

    bool positionXPercentEnabled = false;
    bool positionYPercentEnabled = false;
    float positionXPercent = 0.0f;
    float positionYPercent = 0.0f;
    bool sizeXPercentEnable = false;
    bool sizeYPercentEnable = false;
    float sizeXPercent = 0.0f;
    float sizeYPercent = 0.0f;
    bool stretchHorizontalEnabled = false;
    bool stretchVerticalEnabled = false;
    std::string horizontalEdge;
    std::string verticalEdge;
    float leftMargin = 0.0f;
    float rightMargin = 0.0f;
    float topMargin = 0.0f;
    float bottomMargin = 0.0f;

    // A null element skips both loops and writes all defaults; unknown attribute names are ignored
    // and a repeated name overwrites.
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "Name")
            name = value;
        else if (key == "ActionTag")
            actionTag = xml::toInt(value);
        else if (key == "RotationSkewX")
            rotationSkewX = xml::toFloat(value);
        else if (key == "RotationSkewY")
            rotationSkewY = xml::toFloat(value);
        else if (key == "FlipX")
            flipX = xml::toBool(value);
        else if (key == "FlipY")
            flipY = xml::toBool(value);
        else if (key == "ZOrder")
            zOrder = xml::toInt(value);
        else if (key == "VisibleForFrame")
            visible = xml::toBool(value);
        else if (key == "Alpha")
            alpha = xml::toByte(value);
        else if (key == "Tag")
            tag = xml::toInt(value);
        else if (key == "TouchEnable")
            touchEnabled = xml::toBool(value);
        else if (key == "UserData")
            customProperty = value;
        else if (key == "FrameEvent")
            frameEvent = value;
        else if (key == "CallBackType")
            callBackType = value;
        else if (key == "CallBackName")
            callBackName = value;
        else if (key == "PositionPercentXEnabled")
            positionXPercentEnabled = xml::toBool(value);
        else if (key == "PositionPercentYEnabled")
            positionYPercentEnabled = xml::toBool(value);
        else if (key == "PercentWidthEnabled")
            sizeXPercentEnable = xml::toBool(value);
        else if (key == "PercentHeightEnabled")
            sizeYPercentEnable = xml::toBool(value);
        else if (key == "StretchWidthEnable")
            stretchHorizontalEnabled = xml::toBool(value);
        else if (key == "StretchHeightEnable")
            stretchVerticalEnabled = xml::toBool(value);
        else if (key == "HorizontalEdge")
            horizontalEdge = value;
        else if (key == "VerticalEdge")
            verticalEdge = value;
        else if (key == "LeftMargin")
            leftMargin = xml::toFloat(value);
        else if (key == "RightMargin")
            rightMargin = xml::toFloat(value);
        else if (key == "TopMargin")
            topMargin = xml::toFloat(value);
        else if (key == "BottomMargin")
            bottomMargin = xml::toFloat(value);
    }

    // Children are matched by element name and then by attribute name; a repeated child overwrites
    // the values of an earlier one.
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        const std::string element = child->Name();
        for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (element == "Position")
            {
                if (key == "X")
                    x = xml::toFloat(value);
                else if (key == "Y")
                    y = xml::toFloat(value);
            }
            else if (element == "Scale")
            {
                if (key == "ScaleX")
                    scaleX = xml::toFloat(value);
                else if (key == "ScaleY")
                    scaleY = xml::toFloat(value);
            }
            else if (element == "AnchorPoint")
            {
                // The anchor is read from attributes named ScaleX and ScaleY, and the table's
                // anchor struct is read back through scaleX and scaleY.
                if (key == "ScaleX")
                    anchorX = xml::toFloat(value);
                else if (key == "ScaleY")
                    anchorY = xml::toFloat(value);
            }
            else if (element == "CColor")
            {
                if (key == "A")
                    alphaByte = xml::toByte(value);
                else if (key == "R")
                    red = xml::toByte(value);
                else if (key == "G")
                    green = xml::toByte(value);
                else if (key == "B")
                    blue = xml::toByte(value);
            }
            else if (element == "Size")
            {
                if (key == "X")
                    width = xml::toFloat(value);
                else if (key == "Y")
                    height = xml::toFloat(value);
            }
            else if (element == "PrePosition")
            {
                if (key == "X")
                    positionXPercent = xml::toFloat(value);
                else if (key == "Y")
                    positionYPercent = xml::toFloat(value);
            }
            else if (element == "PreSize")
            {
                if (key == "X")
                    sizeXPercent = xml::toFloat(value);
                else if (key == "Y")
                    sizeYPercent = xml::toFloat(value);
            }
        }
    }

    // The layout component table is finished before the widget options table is begun, since a
    // FlatBuffers builder cannot nest an object inside an open table; the two edge strings are
    // created while the arguments are evaluated, before this table opens.
    auto layoutComponent = flatbuffers::CreateLayoutComponentTable(
        *builder, positionXPercentEnabled, positionYPercentEnabled, positionXPercent, positionYPercent,
        sizeXPercentEnable, sizeYPercentEnable, sizeXPercent, sizeYPercent, stretchHorizontalEnabled,
        stretchVerticalEnabled, builder->CreateString(horizontalEdge), builder->CreateString(verticalEdge), leftMargin,
        rightMargin, topMargin, bottomMargin);

    const flatbuffers::RotationSkew rotationSkew(rotationSkewX, rotationSkewY);
    const flatbuffers::Position position(x, y);
    const flatbuffers::Scale scale(scaleX, scaleY);
    const flatbuffers::AnchorPoint anchorPoint(anchorX, anchorY);
    // Keeps CColor's alpha byte, but setPropsWithFlatBuffers reads only r, g and b.
    const flatbuffers::Color color(alphaByte, red, green, blue);
    const flatbuffers::FlatSize size(width, height);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    // Default offsets are null, so without withCallBacks both callback fields are left out of the
    // table.
    flatbuffers::Offset<flatbuffers::String> callBackTypeOffset;
    flatbuffers::Offset<flatbuffers::String> callBackNameOffset;
    if (withCallBacks)
    {
        callBackTypeOffset = builder->CreateString(callBackType);
        callBackNameOffset = builder->CreateString(callBackName);
    }
    // The constant false fills the field between flipY and touchEnabled, whatever the XML holds.
    auto options = flatbuffers::CreateWidgetOptions(*builder, nameOffset, actionTag, &rotationSkew, zOrder, visible,
                                                    alpha, tag, &position, &scale, &anchorPoint, &color, &size, flipX,
                                                    flipY, false, touchEnabled, frameEventOffset, customPropertyOffset,
                                                    callBackTypeOffset, callBackNameOffset, layoutComponent);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void NodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    // A null node or table is left alone.
    if (!node || !nodeOptions)
        return;
    auto options = asWidgetOptions(nodeOptions);

    node->setName(stringOf(options->name()));

    auto position = options->position();
    // Always set; an absent position gives the origin.
    node->setPosition(position ? Vec2(position->x(), position->y()) : Vec2::ZERO);

    auto scale = options->scale();
    float scaleX = scale ? scale->scaleX() : 1.0f;
    float scaleY = scale ? scale->scaleY() : 1.0f;
    // Scale is set only when it is not 1, so a table scale of 1 leaves the node's current scale;
    // e.g. scaleX 2 is applied, 1 is not.
    if (scaleX != 1.0f)
        node->setScaleX(scaleX);
    if (scaleY != 1.0f)
        node->setScaleY(scaleY);

    auto rotationSkew = options->rotationSkew();
    float rotationSkewX = rotationSkew ? rotationSkew->rotationSkewX() : 0.0f;
    float rotationSkewY = rotationSkew ? rotationSkew->rotationSkewY() : 0.0f;
    // Likewise, a zero skew leaves the node's current skew.
    if (rotationSkewX != 0.0f)
        node->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0.0f)
        node->setRotationSkewY(rotationSkewY);

    auto anchor = options->anchorPoint();
    // An absent anchor reads as (0, 0) and is applied; an anchor of exactly (0.5, 0.5) is never
    // applied, so the node keeps its current anchor then.
    Vec2 anchorPoint = anchor ? Vec2(anchor->scaleX(), anchor->scaleY()) : Vec2::ZERO;
    if (anchorPoint != Vec2(0.5f, 0.5f))
        node->setAnchorPoint(anchorPoint);

    // A zero order leaves the node's current local order.
    if (options->zOrder() != 0)
        node->setLocalZOrder(options->zOrder());

    // Only ever hides; a visible flag never shows a node that is already hidden.
    if (!options->visibleForFrame())
        node->setVisible(false);

    auto size = options->size();
    // Always set; an absent size gives zero.
    node->setContentSize(size ? Size(size->width(), size->height()) : Size::ZERO);

    // Opacity comes from the Alpha field, not the colour's alpha byte; 255 leaves the current
    // opacity.
    if (options->alpha() != 255)
        node->setOpacity(options->alpha());

    auto color = options->cColor();
    // Always set; an absent colour gives white.
    node->setColor(color ? Color3B(color->r(), color->g(), color->b()) : Color3B::WHITE);

    node->setTag(options->tag());

    // When create yields nothing, no extension is attached; otherwise any component already under
    // that name is removed first, so the new one replaces it.
    if (auto extension = ComExtensionData::create())
    {
        extension->setCustomProperty(stringOf(options->userData()));
        extension->setActionTag(options->actionTag());
        if (node->getComponent(ComExtensionData::COMPONENT_NAME))
            node->removeComponent(ComExtensionData::COMPONENT_NAME);
        node->addComponent(extension);
    }

    // Turned on for every node read this way, whatever the table holds.
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);

    // Runs after position and size are set.
    setLayoutComponentPropsWithFlatBuffers(node, nodeOptions);
}

void NodeReader::setLayoutComponentPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    if (!node || !nodeOptions)
        return;
    // An absent layout table binds no component at all.
    auto layout = asWidgetOptions(nodeOptions)->layoutComponent();
    if (!layout)
        return;
    // When binding yields no component, nothing more is set.
    auto component = ui::LayoutComponent::bindLayoutComponent(node);
    if (!component)
        return;
    // The fields are copied one for one; only the two edges go through the text mapping.
    component->setPositionPercentXEnabled(layout->positionPercentXEnabled());
    component->setPositionPercentYEnabled(layout->positionPercentYEnabled());
    component->setPositionPercentX(layout->prePositionX());
    component->setPositionPercentY(layout->prePositionY());
    component->setPercentWidthEnabled(layout->percentWidthEnabled());
    component->setPercentHeightEnabled(layout->percentHeightEnabled());
    component->setPercentWidth(layout->preSizeX());
    component->setPercentHeight(layout->preSizeY());
    component->setStretchWidthEnabled(layout->stretchWidthEnable());
    component->setStretchHeightEnabled(layout->stretchHeightEnable());
    component->setHorizontalEdge(horizontalEdgeOf(stringOf(layout->horizontalEdge())));
    component->setVerticalEdge(verticalEdgeOf(stringOf(layout->verticalEdge())));
    component->setTopMargin(layout->topMargin());
    component->setBottomMargin(layout->bottomMargin());
    component->setLeftMargin(layout->leftMargin());
    component->setRightMargin(layout->rightMargin());
}

Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    Node* node = Node::create();
    // setPropsWithFlatBuffers returns at once if create gave null, so a null node is returned
    // unchanged.
    setPropsWithFlatBuffers(node, nodeOptions);
    return node;
}

bool NodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // A null table counts as valid; otherwise the WidgetOptions layout is checked against the
    // buffer.
    return !options || asWidgetOptions(options)->Verify(verifier);
}

} // namespace studio
