/*
 * Fills ui::Layout panels, with colour defaults specific to page, list and scroll views, from
 * JSON, exported binary data, or a PanelOptions table built from XML. readPanelElement writes the
 * common widget options and collects panel attributes into a PanelElement; attributes and children
 * it does not know go to optional callbacks. A table is applied in two steps,
 * setPanelPropsWithFlatBuffers for colours, background and clipping, then
 * setPanelSizeWithFlatBuffers for common options, insets and size. The factory and getInstance
 * share one lazily created instance.
 */
#include "editor-support/studio/readers/LayoutReader.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "core/Director.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

using namespace tessera;
using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

namespace studio {

tessera::ObjectFactory::TInfo LayoutReader::__Type("LayoutReader", &LayoutReader::createInstance);

namespace {

// The shared instance is created on first use and never freed in this file.
LayoutReader* instanceLayoutReader = nullptr;

const flatbuffers::PanelOptions* asPanel(const flatbuffers::Table* table)
{
    return reinterpret_cast<const flatbuffers::PanelOptions*>(table);
}

Color3B colorOf(const flatbuffers::Color* color)
{
    // A missing table colour becomes a default-constructed Color3B.
    return color ? Color3B(color->r(), color->g(), color->b()) : Color3B();
}

// Only the R, G and B attributes are read; missing ones leave the array's earlier values.
void readColor(const XMLElement* element, uint8_t (&color)[3])
{
    for (auto attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const char* name = attribute->Name();
        if (std::strcmp(name, "R") == 0)
            color[0] = xml::toByte(attribute->Value());
        else if (std::strcmp(name, "G") == 0)
            color[1] = xml::toByte(attribute->Value());
        else if (std::strcmp(name, "B") == 0)
            color[2] = xml::toByte(attribute->Value());
    }
}

} // namespace

LayoutReader* LayoutReader::getInstance()
{
    // Allocation uses nothrow; on failure null is returned and the next call tries again.
    if (!instanceLayoutReader)
        instanceLayoutReader = new (std::nothrow) LayoutReader();
    return instanceLayoutReader;
}

// The factory hands out the shared instance, not a new object, so every creation by name gives the
// same reader.
Ref* LayoutReader::createInstance() { return getInstance(); }

void LayoutReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    // Common properties are applied before the Layout check, so non-layout widgets still receive
    // them.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto layout = dynamic_cast<ui::Layout*>(widget);
    if (!layout)
        return;
    DictionaryHelper* json = DictionaryHelper::getInstance();
    auto number = [&](const char* key, int fallback) { return json->getIntValue_json(options, key, fallback); };
    auto byteOf = [&](const char* key, int fallback) { return static_cast<uint8_t>(number(key, fallback)); };

    // AdaptScreen, when present and true, sizes the layout to the window and ignores width and
    // height.
    if (json->checkObjectExist_json(options, P_AdaptScreen) && json->getBooleanValue_json(options, P_AdaptScreen))
        layout->setContentSize(Director::getInstance()->getWinSize());
    else
        layout->setContentSize(
            Size(json->getFloatValue_json(options, P_Width), json->getFloatValue_json(options, P_Height)));

    layout->setClippingEnabled(json->getBooleanValue_json(options, "clipAble"));
    const bool scale9 = json->getBooleanValue_json(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    // The editor's default colours differ by class; a page view is a list view, so it goes first.
    Color3B colorDefault(150, 200, 255);
    Color3B endDefault(150, 200, 255);
    // A page view defaults to a colour of 150,150,100 and an end of 255,150,100. A list view uses
    // 150,150,255 for both, a scroll view 255,150,100, and a plain layout 150,200,255.
    if (dynamic_cast<ui::PageView*>(layout))
    {
        colorDefault = Color3B(150, 150, 100);
        endDefault = Color3B(255, 150, 100);
    }
    else if (dynamic_cast<ui::ListView*>(layout))
        colorDefault = endDefault = Color3B(150, 150, 255);
    else if (dynamic_cast<ui::ScrollView*>(layout))
        colorDefault = endDefault = Color3B(255, 150, 100);

    // byteOf truncates to eight bits, so a stored 300 becomes 44.
    const Color3B color(byteOf("bgColorR", colorDefault.r), byteOf("bgColorG", colorDefault.g),
                        byteOf("bgColorB", colorDefault.b));
    // The gradient start defaults to 255 in each channel, whatever the class.
    const Color3B start(byteOf("bgStartColorR", 255), byteOf("bgStartColorG", 255), byteOf("bgStartColorB", 255));
    const Color3B end(byteOf("bgEndColorR", endDefault.r), byteOf("bgEndColorG", endDefault.g),
                      byteOf("bgEndColorB", endDefault.b));
    // A missing vectorY defaults to -0.5.
    layout->setBackGroundColorVector(
        Vec2(json->getFloatValue_json(options, "vectorX"), json->getFloatValue_json(options, "vectorY", -0.5f)));
    // Opacity defaults to 100 and colour type to 1 when the keys are missing.
    const int opacity = number("bgColorOpacity", 100);
    layout->setBackGroundColorType(static_cast<ui::Layout::BackGroundColorType>(number("colorType", 1)));
    // The gradient pair and the single colour are both set whatever colorType says.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(opacity));

    // A missing image object gives the empty path, whatever the UI file's folder.
    if (json->checkObjectExist_json(options, "backGroundImageData"))
    {
        const rapidjson::Value& imageData = json->getSubDictionary_json(options, "backGroundImageData");
        // The resource type comes from the image object itself, defaults to 0, and is used both to
        // resolve the path and to load.
        const auto imageType =
            static_cast<ui::Widget::TextureResType>(json->getIntValue_json(imageData, P_ResourceType, 0));
        layout->setBackGroundImage(getResourcePath(imageData, P_Path, imageType), imageType);
    }

    // Insets are read only when nine-slice is on.
    if (scale9)
    {
        layout->setBackGroundImageCapInsets(jsonCapInsets(options, 1.0f));
    }
    // Without a layoutType key the layout keeps its current type.
    if (json->checkObjectExist_json(options, "layoutType"))
        layout->setLayoutType(static_cast<ui::Layout::Type>(number("layoutType", 0)));

    // The background image's tint and opacity use the common colour and opacity keys, each
    // defaulting to 255.
    layout->setBackGroundImageColor(Color3B(byteOf(P_ColorR, 255), byteOf(P_ColorG, 255), byteOf(P_ColorB, 255)));
    layout->setBackGroundImageOpacity(byteOf(P_Opacity, 255));

    setColorPropsFromJsonDictionary(layout, options);
}

void LayoutReader::forEachCompactChild(
    CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
    const std::function<void(const char*, const std::string&, stExpCocoNode*)>& visit)
{
    if (!cocoLoader || !cocoNode)
        return;
    // Children form a contiguous array indexed up to GetChildNum; a null name or value is passed
    // on as an empty string.
    stExpCocoNode* children = cocoNode->GetChildArray(cocoLoader);
    for (int i = 0; i < cocoNode->GetChildNum(); ++i)
    {
        stExpCocoNode* child = &children[i];
        const char* key = child->GetName(cocoLoader);
        const char* value = child->GetValue(cocoLoader);
        visit(key ? key : "", value ? value : "", child);
    }
}

void LayoutReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    // As in the JSON path, common properties are applied before the Layout check.
    WidgetReader::setPropsFromBinary(widget, cocoLoader, cocoNode);
    auto layout = dynamic_cast<ui::Layout*>(widget);
    if (!layout || !cocoLoader || !cocoNode)
        return;

    beginSetBasicProperties(layout);
    // Background opacity starts at the current value, so a missing key keeps it. The colours start
    // at 0,0,0 rather than the JSON defaults.
    int colorOpacity = layout->getBackGroundColorOpacity();
    Color3B color(0, 0, 0);
    Color3B start(0, 0, 0);
    Color3B end(0, 0, 0);
    Vec2 vector;
    Rect capInsets;
    // The layout type is always applied at the end, so a missing key sets type 0, unlike the JSON
    // path.
    int layoutType = 0;

    readBinaryKeys(
        layout, cocoLoader, cocoNode, [&](const std::string& name, const std::string& value, stExpCocoNode* child) {
            auto byte = [&] { return static_cast<uint8_t>(valueToInt(value)); };
            // AdaptScreen is only stored on the reader; nothing here resizes the layout.
            if (name == P_AdaptScreen)
                _isAdaptScreen = valueToBool(value);
            else if (name == "clipAble")
                layout->setClippingEnabled(valueToBool(value));
            else if (name == "backGroundScale9Enable")
                layout->setBackGroundImageScale9Enabled(valueToBool(value));
            else if (name == "bgColorR")
                color.r = byte();
            else if (name == "bgColorG")
                color.g = byte();
            else if (name == "bgColorB")
                color.b = byte();
            else if (name == "bgStartColorR")
                start.r = byte();
            else if (name == "bgStartColorG")
                start.g = byte();
            else if (name == "bgStartColorB")
                start.b = byte();
            else if (name == "bgEndColorR")
                end.r = byte();
            else if (name == "bgEndColorG")
                end.g = byte();
            else if (name == "bgEndColorB")
                end.b = byte();
            else if (name == "vectorX")
                vector.x = valueToFloat(value);
            else if (name == "vectorY")
                vector.y = valueToFloat(value);
            else if (name == "bgColorOpacity")
                colorOpacity = valueToInt(value);
            else if (name == "colorType")
                layout->setBackGroundColorType(static_cast<ui::Layout::BackGroundColorType>(valueToInt(value)));
            else if (name == "backGroundImageData")
            {
                // An image object with no children loads nothing.
                if (child->GetChildNum() > 0)
                    loadBinaryResource(cocoLoader, child,
                                       [&](const std::string& path, ui::Widget::TextureResType type) {
                                           layout->setBackGroundImage(path, type);
                                       });
            }
            else if (readBinaryCapInset(name, value, &capInsets))
                return;
            else if (name == "layoutType")
                layoutType = valueToInt(value);
        });

    // All colours, the vector and the opacity are applied after the walk, so key order does not
    // matter.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorVector(vector);
    layout->setBackGroundColorOpacity(static_cast<uint8_t>(colorOpacity));
    // Tint and opacity come from the reader's _color and _opacity, not from keys matched here; &
    // 0xFF keeps the low byte, so 300 becomes 44.
    layout->setBackGroundImageColor(_color);
    layout->setBackGroundImageOpacity(static_cast<uint8_t>(_opacity & 0xFF));
    // Insets are applied only if nine-slice is on once every key has been read.
    if (layout->isBackGroundImageScale9Enabled())
        layout->setBackGroundImageCapInsets(capInsets);
    layout->setLayoutType(static_cast<ui::Layout::Type>(layoutType));

    endSetBasicProperties(layout);
}

void LayoutReader::readPanelElement(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder,
                                    PanelElement& panel, flatbuffers::Offset<flatbuffers::Table>& nodeOptions,
                                    const std::function<void(const XMLAttribute*)>& otherAttribute,
                                    const std::function<void(const XMLElement*)>& otherChild)
{
    // The common options are always written, even for a null element, which leaves the panel at
    // its defaults.
    nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    if (!objectData)
        return;

    for (auto attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        // An unknown attribute goes to otherAttribute when one is given and is otherwise ignored.
        if (name == "ClipAble")
            panel.clipAble = xml::toBool(value);
        else if (name == "ComboBoxIndex")
            panel.comboBoxIndex = xml::toInt(value);
        else if (name == "BackColorAlpha")
            panel.backColorAlpha = xml::toByte(value);
        else if (name == "Scale9Enable")
            panel.scale9Enable = xml::toBool(value);
        else if (name == "Scale9OriginX")
            panel.capInsets[0] = xml::toFloat(value);
        else if (name == "Scale9OriginY")
            panel.capInsets[1] = xml::toFloat(value);
        else if (name == "Scale9Width")
            panel.capInsets[2] = xml::toFloat(value);
        else if (name == "Scale9Height")
            panel.capInsets[3] = xml::toFloat(value);
        else if (otherAttribute)
            otherAttribute(attribute);
    }

    for (auto child = objectData->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const std::string name = child->Name();
        if (name == "Size")
        {
            // The nine-slice size; the widget's own size went into the common options.
            if (!panel.scale9Enable)
                continue;
            for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
            {
                if (std::strcmp(attribute->Name(), "X") == 0)
                    panel.scale9Size[0] = xml::toFloat(attribute->Value());
                else if (std::strcmp(attribute->Name(), "Y") == 0)
                    panel.scale9Size[1] = xml::toFloat(attribute->Value());
            }
        }
        else if (name == "SingleColor")
            readColor(child, panel.singleColor);
        else if (name == "FirstColor")
            readColor(child, panel.firstColor);
        else if (name == "EndColor")
            readColor(child, panel.endColor);
        else if (name == "ColorVector")
        {
            for (auto attribute = child->FirstAttribute(); attribute; attribute = attribute->Next())
            {
                if (std::strcmp(attribute->Name(), "ScaleX") == 0)
                    panel.colorVector[0] = xml::toFloat(attribute->Value());
                else if (std::strcmp(attribute->Name(), "ScaleY") == 0)
                    panel.colorVector[1] = xml::toFloat(attribute->Value());
            }
        }
        else if (name == "FileData")
            panel.fileData.read(
                child, [this](std::string type) { return getResourceType(type); }, builder);
        else if (otherChild)
            otherChild(child);
    }
}

flatbuffers::Offset<flatbuffers::Table>
LayoutReader::createOptionsWithFlatBuffers(const XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    PanelElement panel;
    flatbuffers::Offset<flatbuffers::Table> nodeOptions;
    // No callbacks are passed, so unknown attributes and children are dropped.
    readPanelElement(objectData, builder, panel, nodeOptions, nullptr, nullptr);
    // The file table is written before PanelOptionsBuilder opens the panel table, since tables
    // cannot be nested while one is open.
    auto fileData = panel.fileData.write(builder);
    flatbuffers::PanelOptionsBuilder options(*builder);
    panel.addTo(options, nodeOptions, fileData);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void LayoutReader::setPanelPropsWithFlatBuffers(ui::Layout* layout, const flatbuffers::Table* panelOptions)
{
    // Requires a non-null table; setPropsWithFlatBuffers checks for that before calling.
    auto options = asPanel(panelOptions);
    layout->setClippingEnabled(options->clipAble());
    layout->setBackGroundImageScale9Enabled(options->scale9Enable());

    auto vector = options->colorVector();
    // A missing vector gives (0, -0.5), matching the JSON default for y.
    layout->setBackGroundColorVector(vector ? Vec2(vector->vectorX(), vector->vectorY()) : Vec2(0.0f, -0.5f));
    // The combo box index is used as the background colour type.
    layout->setBackGroundColorType(static_cast<ui::Layout::BackGroundColorType>(options->comboBoxIndex()));
    layout->setBackGroundColor(colorOf(options->firstColor()), colorOf(options->endColor()));
    layout->setBackGroundColor(colorOf(options->singleColor()));
    layout->setBackGroundColorOpacity(options->backColorAlpha());

    loadTableResource(options->fileData(), false, [&](const std::string& path, ui::Widget::TextureResType type) {
        layout->setBackGroundImage(path, type);
    });

    auto nodeOptions = options->nodeOptions();
    auto color = nodeOptions ? nodeOptions->cColor() : nullptr;
    // The layout's own colour and opacity come from the common options, white and 255 when absent.
    layout->setColor(color ? colorOf(color) : Color3B::WHITE);
    layout->setOpacity(nodeOptions ? nodeOptions->alpha() : 255);
}

void LayoutReader::setPanelSizeWithFlatBuffers(ui::Layout* layout, const flatbuffers::Table* panelOptions)
{
    auto options = asPanel(panelOptions);
    auto nodeOptions = options->nodeOptions();
    // The common options are applied before the size below, so the size set here comes last.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(layout,
                                                         reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    // With nine-slice on, the size comes from scale9Size, or zero when missing. Otherwise the
    // common size is used, but only when content is not ignored.
    if (options->scale9Enable())
    {
        auto insets = options->capInsets();
        layout->setBackGroundImageCapInsets(insets ? Rect(insets->x(), insets->y(), insets->width(), insets->height())
                                                   : Rect::ZERO);
        auto size = options->scale9Size();
        layout->setContentSize(size ? Size(size->width(), size->height()) : Size::ZERO);
    }
    else if (!layout->isIgnoreContentAdaptWithSize())
    {
        auto size = nodeOptions ? nodeOptions->size() : nullptr;
        layout->setContentSize(size ? Size(size->width(), size->height()) : Size::ZERO);
    }
}

void LayoutReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* layoutOptions)
{
    auto layout = dynamic_cast<ui::Layout*>(node);
    if (!layout || !layoutOptions)
        return;
    // Props go before size, because the size step re-applies the common options last.
    setPanelPropsWithFlatBuffers(layout, layoutOptions);
    setPanelSizeWithFlatBuffers(layout, layoutOptions);
}

Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* layoutOptions)
{
    // A null table leaves a default Layout, since setPropsWithFlatBuffers returns early.
    ui::Layout* layout = ui::Layout::create();
    setPropsWithFlatBuffers(layout, layoutOptions);
    return layout;
}

bool LayoutReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // A null table counts as valid; otherwise the generated verifier checks the PanelOptions
    // layout.
    return !options || asPanel(options)->Verify(verifier);
}

} // namespace studio
