/*
 * Reads text-input fields from JSON dictionaries, binary nodes and flatbuffer tables, and writes
 * those tables from XML attributes. Each read path checks that the widget is a TextField and hands
 * shared properties to the common widget reader. It then sets placeholder, string, font, length
 * limit and password mode. The JSON path afterwards moves the widget colour into the text colour.
 * The table path applies common options after the field's own and then takes its content size from
 * the stored node size. createOptionsWithFlatBuffers produces the TextFieldOptions table that
 * setPropsWithFlatBuffers reads.
 */
#include "editor-support/studio/readers/TextFieldReader.h"

#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/TextReaderSupport.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"
#include "scene/Label.h"
#include "ui/TextField.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo TextFieldReader::__Type("TextFieldReader", &TextFieldReader::createInstance);

namespace {

// Absent table strings read as empty, so the setters receive a string rather than a null.
std::string stringOf(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

} // namespace

void TextFieldReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto field = dynamic_cast<ui::TextField*>(widget);
    if (!field)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Looks up a string with a fallback for a missing key, and turns a null result into an empty
    // std::string.
    auto text = [&](const char* key, const char* fallback) {
        const char* value = json->getStringValue_json(options, key, fallback);
        return std::string(value ? value : "");
    };

    // The placeholder is set only when the key is present; otherwise the field keeps the one it
    // has.
    if (json->checkObjectExist_json(options, "placeHolder"))
        field->setPlaceHolder(text("placeHolder", "input words here"));
    field->setString(text("text", "Text Tield"));
    field->setFontSize(json->getIntValue_json(options, "fontSize", 20));
    // The font name is tried as a file beside the layout first. Folder "ui/" and "a.ttf" give
    // "ui/a.ttf" when that file exists; otherwise the bare name is used.
    const std::string fontName = text("fontName", "");
    const std::string candidate = GUIReader::getInstance()->getFilePath() + fontName;
    field->setFontName(FileUtils::getInstance()->isFileExist(candidate) ? candidate : fontName);
    // Touch size needs both keys; with only one present it stays unchanged.
    if (json->checkObjectExist_json(options, "touchSizeWidth") &&
        json->checkObjectExist_json(options, "touchSizeHeight"))
        field->setTouchSize(Size(json->getFloatValue_json(options, "touchSizeWidth"),
                                 json->getFloatValue_json(options, "touchSizeHeight")));
    // The limit is read only when enabled, falling back to 10; a disabled field keeps whatever
    // limit it had.
    const bool maxLengthEnabled = json->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
        field->setMaxLength(json->getIntValue_json(options, "maxLength", 10));
    // Password mode follows the same pattern: the mask, "*" by default, is set only when the mode
    // is on.
    const bool passwordEnabled = json->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(text("passwordStyleText", "*").c_str());

    // The colour setter runs first so that moveColorToText can take its result and leave the node
    // white.
    setColorPropsFromJsonDictionary(widget, options);
    moveColorToText(field);
}

void TextFieldReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto field = dynamic_cast<ui::TextField*>(widget);
    if (!field || !cocoLoader || !cocoNode)
        return;
    beginSetBasicProperties(widget);
    // Keys are applied one at a time in the node's order. Each touch-size key keeps the other
    // component from the current touch size, so width then height builds the full size. fontName
    // is used as given, without the folder lookup of the JSON form, and maxLength is set even when
    // the limit is off.
    readBinaryKeys(widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode*) {
        if (key == "placeHolder")
            field->setPlaceHolder(value);
        else if (key == "text")
            field->setString(value);
        else if (key == "fontSize")
            field->setFontSize(valueToInt(value));
        else if (key == "fontName")
            field->setFontName(value);
        else if (key == "touchSizeWidth")
            field->setTouchSize(Size(valueToFloat(value), field->getTouchSize().height));
        else if (key == "touchSizeHeight")
            field->setTouchSize(Size(field->getTouchSize().width, valueToFloat(value)));
        else if (key == "maxLengthEnable")
            field->setMaxLengthEnabled(valueToBool(value));
        else if (key == "maxLength")
            field->setMaxLength(valueToInt(value));
        else if (key == "passwordEnable")
            field->setPasswordEnabled(valueToBool(value));
        else if (key == "passwordStyleText")
            field->setPasswordStyleText(value.c_str());
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextFieldReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                              flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written, so the null offset 0 is returned.
    if (!builder)
        return 0;
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults for absent attributes: placeholder "Text Field", empty text and font name, size 20,
    // limit 10 and mask "*".
    std::string placeHolder = "Text Field", text, fontName, passwordStyleText = "*";
    int fontSize = 20, maxLength = 10;
    bool maxLengthEnabled = false, passwordEnabled = false, isCustomSize = false, isLocalized = false;
    // Unrecognised attributes are skipped, and a null objectData runs no iteration.
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        if (name == "PlaceHolderText")
            placeHolder = value;
        else if (name == "LabelText")
            text = value;
        else if (name == "FontSize")
            fontSize = xml::toInt(value);
        else if (name == "FontName")
            fontName = value;
        else if (name == "MaxLengthEnable")
            maxLengthEnabled = xml::toBool(value);
        else if (name == "MaxLengthText")
            maxLength = xml::toInt(value);
        else if (name == "PasswordEnable")
            passwordEnabled = xml::toBool(value);
        else if (name == "PasswordStyleText")
            passwordStyleText = value;
        else if (name == "IsCustomSize")
            isCustomSize = xml::toBool(value);
        else if (name == "IsLocalized")
            isLocalized = xml::toBool(value);
    }
    // Every string and the font resource are created before CreateTextFieldOptions, because a
    // flatbuffer table can refer only to objects finished before it starts.
    auto fontResource = writeFileResource(objectData, "FontResource", builder);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto maskOffset = builder->CreateString(passwordStyleText);
    auto options = flatbuffers::CreateTextFieldOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), fontResource, fontNameOffset,
        fontSize, textOffset, placeHolderOffset, passwordEnabled, maskOffset, maxLengthEnabled, maxLength, 0, 0,
        isCustomSize, isLocalized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* textFieldOptions)
{
    auto field = dynamic_cast<ui::TextField*>(node);
    if (!field || !textFieldOptions)
        return;
    auto options = optionsOf(textFieldOptions);

    field->setPlaceHolder(stringOf(options->placeHolderText()));
    // find returns npos when there is no line feed, and substr(0, npos) keeps the whole string;
    // "Hi\nThere" becomes "Hi".
    std::string text = tableText(options->labelText(), options->isLocalized());
    // A field shows one line: a translation ends at its first line feed.
    if (options->isLocalized())
        text = text.substr(0, text.find('\n'));
    field->setString(text);
    field->setFontSize(options->fontSize());
    // The stored font name is set first, and a font resource that exists on disk replaces it
    // below.
    field->setFontName(stringOf(options->fontName()));
    field->setMaxLengthEnabled(options->maxLengthEnable());
    // The limit and the mask are applied only when their mode is on, as in the JSON form.
    if (options->maxLengthEnable())
        field->setMaxLength(options->maxLengthText());
    field->setPasswordEnabled(options->passwordEnable());
    if (options->passwordEnable())
        field->setPasswordStyleText(stringOf(options->passwordStyleText()).c_str());
    // existingFile is empty for a missing resource or a path that is not a file, and then the font
    // name stays.
    const std::string fontFile = existingFile(options->fontResource());
    if (!fontFile.empty())
        field->setFontName(fontFile);

    auto nodeOptions = options->nodeOptions();
    // Common options are applied once the field's own properties are in place.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(field,
                                                         reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    // Unify size and content adaptation are switched off, so the stored node size below becomes
    // the content size.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    if (!field->isIgnoreContentAdaptWithSize())
    {
        // When the renderer is a Label, it may break lines without spaces inside the fixed box.
        if (auto label = dynamic_cast<Label*>(field->getVirtualRenderer()))
            label->setLineBreakWithoutSpace(true);
        // Without node options or a stored size, the content size stays as the common options left
        // it.
        if (nodeOptions && nodeOptions->size())
            field->setContentSize(Size(nodeOptions->size()->width(), nodeOptions->size()->height()));
    }
}

} // namespace studio
