/*
 * Reads TextAtlas widgets from three sources: JSON dictionaries, binary coco nodes, and XML
 * converted to a flatbuffers table that is later applied to a node. Each path sets the atlas only
 * when its character map is a plain file (type 0). A type 1 map logs kWrongType on the JSON and
 * flatbuffers paths and is silently skipped on the binary path. Defaults differ by source: JSON
 * and binary use 24 by 32 cells, while XML uses 0 by 0 and the text "0123456789". Common widget
 * properties are applied around the atlas settings, in a different order for each source.
 */
#include "editor-support/studio/readers/TextAtlasReader.h"

#include <cmath>
#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "core/Log.h"
#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"
#include "ui/TextAtlas.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo TextAtlasReader::__Type("TextAtlasReader", &TextAtlasReader::createInstance);

namespace {

// Logged for a type 1 character map by the JSON and flatbuffers paths.
const char* const kWrongType = "Wrong res type of LabelAtlas!";

// A cell size truncated toward zero; one outside the int range (or no number) counts as 0.
int cellOf(float value)
{
    // Truncates toward zero, so 24.9 gives 24 and -3.7 gives -3. NaN, infinities and values such
    // as 3e9 give 0.
    return std::isfinite(value) && value > -2147483648.0f && value < 2147483648.0f ? static_cast<int>(value) : 0;
}

} // namespace

void TextAtlasReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto atlas = dynamic_cast<ui::TextAtlas*>(widget);
    if (!atlas)
        return;
    // The common widget properties go first; the colour properties are applied last, after the
    // atlas is set.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    const rapidjson::Value& charMap = json->getSubDictionary_json(options, "charMapFileData");
    switch (json->getIntValue_json(charMap, P_ResourceType))
    {
    case 0:
    {
        // A null string from the helper becomes an empty one.
        auto text = [&](const rapidjson::Value& object, const char* key, const char* fallback) {
            const char* value = json->getStringValue_json(object, key, fallback);
            return std::string(value ? value : "");
        };
        // The map's path is joined to the GUIReader's file path, and each absent key takes the
        // default shown.
        atlas->setProperty(text(options, "stringValue", "12345678"),
                           GUIReader::getInstance()->getFilePath() + text(charMap, P_Path, ""),
                           json->getIntValue_json(options, "itemWidth", 24),
                           json->getIntValue_json(options, "itemHeight", 32), text(options, "startCharMap", ""));
        break;
    }
    case 1:
        tessera::log("%s", kWrongType);
        break;
    default:
        break;
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto atlas = dynamic_cast<ui::TextAtlas*>(widget);
    if (!atlas || !cocoLoader || !cocoNode)
        return;
    // The begin and end calls bracket all per-key handling, so the atlas is set inside them.
    beginSetBasicProperties(widget);
    std::string string, file, startChar;
    bool haveCharMap = false;
    int type = 0;
    // Cells a node leaves out are those of the JSON form.
    int itemWidth = 24, itemHeight = 32;
    readBinaryKeys(
        widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode* child) {
            if (key == "stringValue")
                string = value;
            else if (key == "charMapFileData")
                loadBinaryResource(cocoLoader, child, [&](const std::string& path, ui::Widget::TextureResType texType) {
                    // The flag records that a map entry was read; when several appear, the last
                    // one's type and path are used.
                    haveCharMap = true;
                    type = static_cast<int>(texType);
                    file = path;
                });
            else if (key == "itemWidth")
                itemWidth = cellOf(valueToFloat(value));
            else if (key == "itemHeight")
                itemHeight = cellOf(valueToFloat(value));
            else if (key == "startCharMap")
                startChar = value;
        });
    // Without a type 0 map nothing is set, and the read string and cell sizes are dropped.
    if (haveCharMap && type == 0)
        atlas->setProperty(string, file, itemWidth, itemHeight, startChar);
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextAtlasReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                              flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults for absent attributes: CharWidth and CharHeight become 0 and StartChar is empty.
    std::string text = "0123456789";
    std::string startChar;
    int charWidth = 0, charHeight = 0;
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        if (name == "LabelText")
            text = attribute->Value();
        else if (name == "CharWidth")
            charWidth = xml::toInt(attribute->Value());
        else if (name == "CharHeight")
            charHeight = xml::toInt(attribute->Value());
        else if (name == "StartChar")
            startChar = attribute->Value();
    }
    // The file resource and both strings are finished before the options table is started, as
    // FlatBuffers requires.
    auto charMap = writeFileResource(objectData, "LabelAtlasFileImage_CNB", builder);
    auto textOffset = builder->CreateString(text);
    auto startOffset = builder->CreateString(startChar);
    auto options =
        flatbuffers::CreateTextAtlasOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                            charMap, textOffset, startOffset, charWidth, charHeight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextAtlasReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* textAtlasOptions)
{
    auto atlas = dynamic_cast<ui::TextAtlas*>(node);
    if (!atlas || !textAtlasOptions)
        return;
    auto options = optionsOf(textAtlasOptions);
    if (auto charMap = options->labelAtlasFileImage_CNB())
    {
        const std::string path = charMap->path() ? charMap->path()->str() : std::string();
        // A type 0 map whose file is missing sets nothing and logs nothing.
        if (charMap->type() == 0 && FileUtils::getInstance()->isFileExist(path))
            atlas->setProperty(options->labelText() ? options->labelText()->str() : std::string(), path,
                               options->charWidth(), options->charHeight(),
                               options->startChar() ? options->startChar()->str() : std::string());
        else if (charMap->type() == 1)
            tessera::log("%s", kWrongType);
    }
    // The common options are applied after setProperty, so they act on the atlas once its text and
    // map are set.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    // Called last, so this setting holds whatever the common options set before it.
    atlas->ignoreContentAdaptWithSize(true);
}

} // namespace studio
