/*
 * Fills check boxes from the older binary and JSON formats and from a FlatBuffers table, and
 * builds that table from the editor's XML. The kImages list gives each of the five images its key
 * in the older formats, its XML element name and its loader method. Every path walks that list or
 * a list in the same order, so the slot order fixes which table field, which key and which loader
 * belong together. The selected and display states come only from the XML and the table.
 */
#include "editor-support/studio/readers/CheckBoxReader.h"

#include <new>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/CheckBox.h"

using namespace tessera;

namespace studio {

// Registers the reader with the object factory under its class name.
tessera::ObjectFactory::TInfo CheckBoxReader::__Type("CheckBoxReader", &CheckBoxReader::createInstance);

namespace {

// The five images in slot order.
const CheckBoxReader::Image kImages[] = {
    {"backGroundBoxData", "NormalBackFileData", &ui::AbstractCheckButton::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &ui::AbstractCheckButton::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &ui::AbstractCheckButton::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &ui::AbstractCheckButton::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &ui::AbstractCheckButton::loadTextureFrontCrossDisabled},
};
// Five, the number of entries above; it sizes the array read back from the table.
constexpr int kImageCount = sizeof(kImages) / sizeof(kImages[0]);

} // namespace

// Forwards to the widget reader's resource-type lookup.
int CheckBoxReader::getResourceType(std::string key) { return WidgetReader::getResourceType(std::move(key)); }

void CheckBoxReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto checkBox = dynamic_cast<ui::CheckBox*>(widget);
    if (!checkBox || !cocoLoader || !cocoNode)
        return;
    beginSetBasicProperties(widget);
    // A key naming an image loads that image and stops the search; other keys are ignored.
    readBinaryKeys(widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string&, stExpCocoNode* child) {
        for (const Image& image : kImages)
        {
            if (key == image.key)
            {
                loadBinaryResource(cocoLoader, child, loading(checkBox, image));
                return;
            }
        }
    });
    endSetBasicProperties(widget);
}

void CheckBoxReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto checkBox = dynamic_cast<ui::CheckBox*>(widget);
    if (!checkBox)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // Each of the five JSON keys is tried in turn, between the common properties and the colour
    // properties.
    for (const Image& image : kImages)
        loadJsonResource(options, image.key, loading(checkBox, image));
    setColorPropsFromJsonDictionary(widget, options);
}

flatbuffers::Offset<flatbuffers::Table>
CheckBoxReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written; 0 stands for no table.
    if (!builder)
        return 0;
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Unlike the table's default, a check box the editor wrote without a state is not selected.
    bool selectedState = false;
    // A check box with no display state is shown and enabled.
    bool displayState = true;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        if (name == "CheckedState")
            selectedState = xml::toBool(attribute->Value());
        else if (name == "DisplayState")
            displayState = xml::toBool(attribute->Value());
    }

    // One offset per image in kImages order, all written before the check-box table is opened.
    auto written = writeXmlImages(objectData, kImages, builder);
    auto options = flatbuffers::CreateCheckBoxOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), written[0], written[1], written[2],
        written[3], written[4], selectedState, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void CheckBoxReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* checkBoxOptions)
{
    auto checkBox = dynamic_cast<ui::CheckBox*>(node);
    if (!checkBox || !checkBoxOptions)
        return;
    auto options = optionsOf(checkBoxOptions);
    // The same order as kImages, so resources[i] goes to the loader of entry i.
    const flatbuffers::ResourceData* resources[kImageCount] = {
        options->backGroundBoxData(), options->backGroundBoxSelectedData(), options->frontCrossData(),
        options->backGroundBoxDisabledData(), options->frontCrossDisabledData()};
    for (int i = 0; i < kImageCount; ++i)
        loadTableResource(resources[i], false, loading(checkBox, kImages[i]));

    // The selected state, then the display state for both brightness and input.
    checkBox->setSelected(options->selectedState());
    checkBox->setBright(options->displayState());
    checkBox->setEnabled(options->displayState());
    // The common widget options are applied after the check-box part.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        checkBox, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

} // namespace studio
