/*
 * Reads bitmap-font labels from three layout forms (JSON dictionaries, binary nodes, and
 * flatbuffer tables built here from XML) and applies them to a TextBMFont. Each read path first
 * checks the widget's class and lets the common widget reader handle shared properties. It then
 * sets the font file and the string, and a font is accepted only when it is a plain file.
 * createOptionsWithFlatBuffers and setPropsWithFlatBuffers are the two ends of one path: XML
 * attributes become a TextBMFontOptions table, and that table later configures the label.
 */
#include "editor-support/studio/readers/TextBMFontReader.h"

#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "core/Log.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/TextReaderSupport.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "scene/FontAtlasCache.h"
#include "ui/TextBMFont.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo TextBMFontReader::__Type("TextBMFontReader", &TextBMFontReader::createInstance);

void TextBMFontReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    // A widget that is not a TextBMFont is left untouched, before even the common properties are
    // read.
    auto label = dynamic_cast<ui::TextBMFont*>(widget);
    if (!label)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    const rapidjson::Value& font = json->getSubDictionary_json(options, "fileNameData");
    const int type = json->getIntValue_json(font, P_ResourceType);
    // Type 0 is a path relative to the layout's folder, e.g. folder "ui/" and path "f.fnt" give
    // "ui/f.fnt". A null path adds nothing, so the folder alone is passed.
    if (type == 0)
    {
        const char* path = json->getStringValue_json(font, P_Path);
        label->setFntFile(GUIReader::getInstance()->getFilePath() + (path ? path : ""));
    }
    else if (type == 1)
        tessera::log("TextBMFontReader: a bitmap font is a file, not resource type %d", type);
    // The default string applies when "text" is missing, and a null result becomes empty rather
    // than reaching setString.
    const char* text = json->getStringValue_json(options, "text", "Text Label");
    label->setString(text ? text : "");
    setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto label = dynamic_cast<ui::TextBMFont*>(widget);
    if (!label || !cocoLoader || !cocoNode)
        return;
    beginSetBasicProperties(widget);
    readBinaryKeys(
        widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode* child) {
            if (key == "fileNameData")
                loadBinaryResource(cocoLoader, child, [&](const std::string& path, ui::Widget::TextureResType type) {
                    // A resource of any other type leaves the label's font as it was.
                    if (type == ui::Widget::TextureResType::LOCAL)
                        label->setFntFile(path);
                });
            else if (key == "text")
                label->setString(value);
        });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextBMFontReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written, so the null offset 0 is returned.
    if (!builder)
        return 0;
    // The common options, font resource and text string are all finished before
    // CreateTextBMFontOptions, since a flatbuffer table can refer only to objects completed before
    // it starts.
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These defaults hold for absent attributes, and for a null objectData, where the loop never
    // runs.
    std::string text = "Fnt Text Label";
    bool isLocalized = false;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        if (name == "LabelText")
            text = attribute->Value();
        else if (name == "IsLocalized")
            isLocalized = xml::toBool(attribute->Value());
    }
    auto font = writeFileResource(objectData, "LabelBMFontFile_CNB", builder);
    auto textOffset = builder->CreateString(text);
    // The generic offset is retyped to the WidgetOptions offset the field expects; its value is
    // unchanged.
    auto options = flatbuffers::CreateTextBMFontOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), font, textOffset, isLocalized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextBMFontReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* textBMFontOptions)
{
    auto label = dynamic_cast<ui::TextBMFont*>(node);
    if (!label || !textBMFontOptions)
        return;
    auto options = optionsOf(textBMFontOptions);
    auto font = options->labelBMFontFile_CNB();
    // Only a file the atlas cache makes a bitmap font from is handed over.
    const std::string path = existingFile(font);
    // existingFile returns empty for a null resource, so font->type() is reached only when font is
    // non-null.
    if (!path.empty() && font->type() == 0 && FontAtlasCache::getFontAtlasFNT(path, Vec2::ZERO))
        label->setFntFile(path);
    // With isLocalized the stored text is a key, and the current localization manager's result is
    // shown.
    label->setString(tableText(options->labelText(), options->isLocalized()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    // Called after the common options, so the label's content size follows its text rather than a
    // stored size.
    label->ignoreContentAdaptWithSize(true);
}

} // namespace studio
