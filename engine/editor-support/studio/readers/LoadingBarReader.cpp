/*
 * Reads loading bars from JSON, the compact binary form and scene-file tables, and writes that
 * table from XML. The JSON and binary readers apply the common widget properties first, then the
 * texture, nine-slice state, direction and percent; the binary one wraps its work in
 * beginSetBasicProperties and endSetBasicProperties. The XML converter writes the common options
 * through WidgetReader, then the image resource, percent and direction, into LoadingBarOptions.
 * setPropsWithFlatBuffers reads these back and applies the common options last.
 */
#include "editor-support/studio/readers/LoadingBarReader.h"

#include <new>
#include <utility>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/LoadingBar.h"

using namespace tessera;

namespace studio {

// Registers the reader's name with the object factory, which makes it through createInstance.
tessera::ObjectFactory::TInfo LoadingBarReader::__Type("LoadingBarReader", &LoadingBarReader::createInstance);

namespace {

// The bar refuses values that are no direction.
ui::LoadingBar::Direction directionOf(int value) { return static_cast<ui::LoadingBar::Direction>(value); }

} // namespace

void LoadingBarReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    // The cast and null checks come first, so nothing, not even the common properties, is applied
    // to a widget that is no loading bar or when the loader or node is missing.
    auto bar = dynamic_cast<ui::LoadingBar*>(widget);
    if (!bar || !cocoLoader || !cocoNode)
        return;
    WidgetReader::setPropsFromBinary(widget, cocoLoader, cocoNode);
    beginSetBasicProperties(widget);

    // Starts from the bar's current percent, cut to an integer, so a record without a percent key
    // keeps it; e.g. 42.7 stays as 42.
    int percent = static_cast<int>(bar->getPercent());
    // Collected across all keys and applied once after the loop, so the order of the inset keys
    // and scale9Enable does not matter.
    Rect capInsets;
    readBinaryKeys(
        widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode* child) {
            // Cap inset keys are consumed here and never reach the chain below.
            if (readBinaryCapInset(key, value, &capInsets))
                return;
            if (key == "scale9Enable")
                bar->setScale9Enabled(valueToBool(value));
            else if (key == "textureData")
                loadBinaryResource(cocoLoader, child, [&](const std::string& path, ui::Widget::TextureResType type) {
                    bar->loadTexture(path, type);
                });
            else if (key == "direction")
                bar->setDirection(directionOf(valueToInt(value)));
            else if (key == "percent")
                percent = valueToInt(value);
        });
    // The collected insets are dropped when nine-slice ended up disabled.
    if (bar->isScale9Enabled())
        bar->setCapInsets(capInsets);
    // Set after the texture and direction, whatever order their keys came in.
    bar->setPercent(static_cast<float>(percent));
    endSetBasicProperties(widget);
}

void LoadingBarReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto bar = dynamic_cast<ui::LoadingBar*>(widget);
    // Checked before the common properties, so a widget that is no loading bar gets nothing.
    if (!bar)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    loadJsonResource(options, "textureData",
                     [&](const std::string& path, ui::Widget::TextureResType type) { bar->loadTexture(path, type); });
    const bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // Insets are read only when nine-slice is on.
    if (scale9)
        bar->setCapInsets(jsonCapInsets(options, 1.0f));
    bar->setContentSize(Size(json->getFloatValue_json(options, P_Width), json->getFloatValue_json(options, P_Height)));
    bar->setDirection(directionOf(json->getIntValue_json(options, "direction")));
    // A missing percent reads as 100.
    bar->setPercent(static_cast<float>(json->getIntValue_json(options, "percent", 100)));
    // Colour properties are applied after everything else.
    setColorPropsFromJsonDictionary(widget, options);
}

flatbuffers::Offset<flatbuffers::Table>
LoadingBarReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The common options are written first; their offset becomes the bar table's node options.
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults kept when the attributes are missing.
    int percent = 80;
    int direction = 0;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        // "Left_To_Right" gives direction 0 and any other text gives 1; e.g. "Right_To_Left" gives
        // 1.
        if (name == "ProgressType")
            direction = std::string(attribute->Value()) == "Left_To_Right" ? 0 : 1;
        else if (name == "ProgressInfo")
            percent = xml::toInt(attribute->Value());
    }
    // One key is asked for, so entry 0 is its resource offset, written before the table is
    // started.
    auto imageFileData = writeXmlResources(
        objectData, {"ImageFileData"}, [this](std::string key) { return getResourceType(std::move(key)); }, builder)[0];
    auto options = flatbuffers::CreateLoadingBarOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), imageFileData, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* loadingBarOptions)
{
    auto bar = dynamic_cast<ui::LoadingBar*>(node);
    // A node that is no loading bar, or a null table, is left alone.
    if (!bar || !loadingBarOptions)
        return;
    auto options = optionsOf(loadingBarOptions);
    loadTableResource(options->imageFileData(), true,
                      [&](const std::string& path, ui::Widget::TextureResType type) { bar->loadTexture(path, type); });
    bar->setDirection(directionOf(options->progressType()));
    // The percent is stored as an integer and set as a float.
    bar->setPercent(static_cast<float>(options->progressInfo()));
    // Here the common properties come after the bar's own.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        bar, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

} // namespace studio
