/*
 * Reads sliders from the compact binary form, JSON dictionaries and scene-file tables, and writes
 * those tables from XML. The kImages table drives the five images on every path: its order is the
 * load order and fixes each image's position in the written table. The binary and table paths set
 * the percent only after the images, and the binary path brackets its work with
 * beginSetBasicProperties and endSetBasicProperties.
 */
#include "editor-support/studio/readers/SliderReader.h"

#include <new>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/Slider.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo SliderReader::__Type("SliderReader", &SliderReader::createInstance);

namespace {

// The five images in load order.
const SliderReader::Image kImages[] = {
    {"barFileNameData", "BackGroundData", &ui::Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &ui::Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &ui::Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &ui::Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &ui::Slider::loadProgressBarTexture},
};
// Five. The resources array in setPropsWithFlatBuffers is indexed by this count and must list the
// images in the same order.
constexpr int kImageCount = sizeof(kImages) / sizeof(kImages[0]);

} // namespace

void SliderReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto slider = dynamic_cast<ui::Slider*>(widget);
    if (!slider || !cocoLoader || !cocoNode)
        return;
    beginSetBasicProperties(widget);

    // Starts from the slider's current percent, which is kept when the node has no "percent" key.
    int percent = slider->getPercent();
    float length = 0.0f;
    readBinaryKeys(widget, cocoLoader, cocoNode,
                   [&](const std::string& key, const std::string& value, stExpCocoNode* child) {
                       if (key == "scale9Enable")
                           slider->setScale9Enabled(valueToBool(value));
                       else if (key == "percent")
                           percent = valueToInt(value);
                       else if (key == "length")
                           length = valueToFloat(value);
                       else
                       {
                           // A key that matches no listed property is compared with each image key
                           // and loaded on a match.
                           for (const Image& image : kImages)
                           {
                               if (key == image.key)
                                   loadBinaryResource(cocoLoader, child, loading(slider, image));
                           }
                       }
                   });
    // Length is set after all keys and only with scale 9; without a "length" key the width becomes
    // 0.
    if (slider->isScale9Enabled())
        slider->setContentSize(Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    endSetBasicProperties(widget);
}

void SliderReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto slider = dynamic_cast<ui::Slider*>(widget);
    if (!slider)
        return;
    // A non-slider gets nothing, not even the common widget properties.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    const bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(json->getIntValue_json(options, "percent"));
    // Defaults to 290 when absent, and is used only with scale 9.
    const float length = json->getFloatValue_json(options, "length", 290.0f);
    for (const Image& image : kImages)
    {
        loadJsonResource(options, image.key, loading(slider, image));
        // The bar's length follows the bar image.
        if (scale9 && image.load == &ui::Slider::loadBarTexture)
            slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

flatbuffers::Offset<flatbuffers::Table>
SliderReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The common options come from WidgetReader, not NodeReader.
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // An element without a percent writes 0, not the table's default.
    int percent = 0;
    // Display state defaults to shown.
    bool displayState = true;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        if (name == "PercentInfo")
            percent = xml::toInt(attribute->Value());
        else if (name == "DisplayState")
            displayState = xml::toBool(attribute->Value());
    }
    // Five offsets in kImages order, all written before CreateSliderOptions opens the table.
    auto written = writeXmlImages(objectData, kImages, builder);
    auto options = flatbuffers::CreateSliderOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), written[0], written[1], written[2],
        written[3], written[4], percent, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SliderReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* sliderOptions)
{
    auto slider = dynamic_cast<ui::Slider*>(node);
    if (!slider || !sliderOptions)
        return;
    auto options = optionsOf(sliderOptions);
    const int percent = options->percentInfo();
    // Same order as kImages, so index i loads with the method of kImages[i].
    const flatbuffers::ResourceData* resources[kImageCount] = {options->backGroundData(), options->ballNormalData(),
                                                               options->ballPressedData(), options->ballDisabledData(),
                                                               options->progressBarData()};
    for (int i = 0; i < kImageCount; ++i)
        loadTableResource(resources[i], true, loading(slider, kImages[i]));
    // One flag sets both the brightness and whether the slider is enabled.
    slider->setBright(options->displayState());
    slider->setEnabled(options->displayState());
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    // Percent is read first but set last, after the images and the common widget options.
    slider->setPercent(percent);
}

} // namespace studio
