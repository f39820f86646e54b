/*
 * Fills image views from three sources: exported binary data, a JSON dictionary, and XML turned
 * into an ImageViewOptions table that setPropsWithFlatBuffers later applies. Each path first sets
 * the common widget properties through WidgetReader. It then sets the image, the nine-slice
 * switch, the size and the cap insets. Key walking, resource loading and inset helpers come from
 * the WidgetClassReader base.
 */
#include "editor-support/studio/readers/ImageViewReader.h"

#include <cstring>
#include <new>
#include <utility>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "ui/ImageView.h"

using namespace tessera;

namespace studio {

// Registers the reader with the object factory under its class name.
tessera::ObjectFactory::TInfo ImageViewReader::__Type("ImageViewReader", &ImageViewReader::createInstance);

void ImageViewReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto imageView = dynamic_cast<ui::ImageView*>(widget);
    // Non-image widgets and missing loader data are skipped before even the common properties are
    // applied.
    if (!imageView || !cocoLoader || !cocoNode)
        return;
    WidgetReader::setPropsFromBinary(widget, cocoLoader, cocoNode);
    beginSetBasicProperties(widget);

    // Inset keys are gathered into this rectangle during the walk and applied only once, after it
    // ends.
    Rect capInsets;
    readBinaryKeys(
        widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode* child) {
            if (readBinaryCapInset(key, value, &capInsets))
                return;
            // The size is re-read for each key, so each of scale9Width and scale9Height keeps the
            // other dimension. Width 120 followed by height 40 gives 120x40 in either order.
            const Size size = imageView->getContentSize();
            if (key == "scale9Enable")
                imageView->setScale9Enabled(valueToBool(value));
            else if (key == "fileNameData")
                loadBinaryResource(cocoLoader, child, [&](const std::string& path, ui::Widget::TextureResType type) {
                    imageView->loadTexture(path, type);
                });
            else if (key == "scale9Width")
                imageView->setContentSize(Size(valueToFloat(value), size.height));
            else if (key == "scale9Height")
                imageView->setContentSize(Size(size.width, valueToFloat(value)));
        });
    // Insets are applied after the walk because scale9Enable may appear after the inset keys; if
    // nine-slice ends up off, they are dropped.
    if (imageView->isScale9Enabled())
        imageView->setCapInsets(capInsets);
    endSetBasicProperties(widget);
}

void ImageViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto imageView = dynamic_cast<ui::ImageView*>(widget);
    if (!imageView)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    // Only an object naming a path loads anything.
    const rapidjson::Value& resource = json->getSubDictionary_json(options, "fileNameData");
    const char* path = json->getStringValue_json(resource, P_Path);
    if (path && *path)
        loadJsonResource(options, "fileNameData", [&](const std::string& fullPath, ui::Widget::TextureResType type) {
            imageView->loadTexture(fullPath, type);
        });

    // With nine-slice off, the size and inset keys are not read at all. With it on, a missing
    // width or height defaults to 80.
    const bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    if (scale9)
    {
        imageView->setContentSize(Size(json->getFloatValue_json(options, "scale9Width", 80.0f),
                                       json->getFloatValue_json(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(jsonCapInsets(options, 1.0f));
    }
    // Colour properties are applied last, after the texture and size.
    setColorPropsFromJsonDictionary(widget, options);
}

flatbuffers::Offset<flatbuffers::Table>
ImageViewReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                              flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // The common widget options are written first, so their offset exists before the image view
    // table is opened.
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    XmlScale9 scale9;
    XmlResource file;
    // Nine-slice values come from the element's own attributes. Each child is offered to scale9
    // first, and only an unclaimed "FileData" child is read as the image.
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
        scale9.readAttribute(attribute);
    // Resource type names from the XML are mapped through the base class's getResourceType.
    auto typeOf = [this](std::string key) { return getResourceType(std::move(key)); };
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        if (!scale9.readElement(child) && std::strcmp(child->Name(), "FileData") == 0)
            file.read(child, typeOf, builder);
    }

    // The file table is written after the scan and before the options table; insets and size are
    // structs passed by address.
    auto fileNameData = file.write(builder);
    const flatbuffers::CapInsets insets = scale9.tableInsets();
    const flatbuffers::FlatSize size = scale9.tableSize();
    auto options =
        flatbuffers::CreateImageViewOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                            fileNameData, &insets, &size, scale9.enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* imageViewOptions)
{
    auto imageView = dynamic_cast<ui::ImageView*>(node);
    if (!imageView || !imageViewOptions)
        return;
    auto options = optionsOf(imageViewOptions);
    // The texture is loaded before nine-slice is switched on and before the common options are
    // applied.
    loadTableResource(options->fileNameData(), true, [&](const std::string& path, ui::Widget::TextureResType type) {
        imageView->loadTexture(path, type);
    });
    imageView->setScale9Enabled(options->scale9Enabled());

    auto nodeOptions = options->nodeOptions();
    // The common options go in before the nine-slice values, and applyScale9Table gets both tables
    // so it can use the widget options too.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(imageView,
                                                         reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    applyScale9Table(imageView, options, nodeOptions);
}

} // namespace studio
