/*
 * Reads text labels from JSON, binary nodes and flatbuffer tables, and writes TextOptions tables
 * from XML, including outline and shadow through the shared XmlTextEffects helper. Two local
 * helpers guard alignments: setAlignment ignores values outside 0 to 2, and indexOf maps editor
 * names to those indices. Each read path sets font, area, alignment and string on a ui::Text. The
 * JSON and table paths then place the widget's colour on the text itself rather than on the node.
 * The writer's argument order in CreateTextOptions matches the generated accessors the table
 * reader uses.
 */
#include "editor-support/studio/readers/TextReader.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/readers/TextReaderSupport.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"
#include "ui/Text.h"

using namespace tessera;

namespace studio {

tessera::ObjectFactory::TInfo TextReader::__Type("TextReader", &TextReader::createInstance);

namespace {

// Alignments outside the three the label knows are left alone.
void setAlignment(ui::Text* text, bool horizontal, int value)
{
    // A stored 2 becomes the third enumerator; 5 or -1 returns with the alignment unchanged.
    if (value < 0 || value > 2)
        return;
    if (horizontal)
        text->setTextHorizontalAlignment(static_cast<TextHAlignment>(value));
    else
        text->setTextVerticalAlignment(static_cast<TextVAlignment>(value));
}

// The index of `value` among `names`, or `current` when it is none of them.
int indexOf(const char* value, const char* const (&names)[3], int current)
{
    // Matching is exact and case-sensitive: "HT_Center" gives 1, while "ht_center" keeps current,
    // which is the earlier value or the default.
    for (int i = 0; i < 3; ++i)
    {
        if (std::strcmp(value, names[i]) == 0)
            return i;
    }
    return current;
}

} // namespace

void TextReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto text = dynamic_cast<ui::Text*>(widget);
    if (!text)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    text->setTouchScaleChangeEnabled(json->getBooleanValue_json(options, "touchScaleEnable"));
    // The string is read now but set last, once font, area, alignment and colour are in place.
    const char* string = json->getStringValue_json(options, "text", "Text Label");
    const std::string label = string ? string : "";
    const char* fontName = json->getStringValue_json(options, "fontName", "");
    // The size is read as an integer with 20 as the default and passed on as a float; a null font
    // name becomes empty.
    text->setFontNameAndSize(fontName ? fontName : "",
                             static_cast<float>(json->getIntValue_json(options, "fontSize", 20)));
    // The area needs both keys; with only one present it stays unchanged.
    if (json->checkObjectExist_json(options, "areaWidth") && json->checkObjectExist_json(options, "areaHeight"))
        text->setTextAreaSize(
            Size(json->getFloatValue_json(options, "areaWidth"), json->getFloatValue_json(options, "areaHeight")));
    // Each alignment is set only when its key is present, and an out-of-range value is dropped by
    // setAlignment.
    if (json->checkObjectExist_json(options, "hAlignment"))
        setAlignment(text, true, json->getIntValue_json(options, "hAlignment"));
    if (json->checkObjectExist_json(options, "vAlignment"))
        setAlignment(text, false, json->getIntValue_json(options, "vAlignment"));

    // The colour setter runs before moveColorToText, which takes its result into the text colour
    // and turns the node white.
    setColorPropsFromJsonDictionary(widget, options);
    moveColorToText(text);
    text->setString(label);
}

void TextReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto text = dynamic_cast<ui::Text*>(widget);
    if (!text || !cocoLoader || !cocoNode)
        return;
    beginSetBasicProperties(widget);
    // The folder is read once and reused for every fontName key in the loop.
    const std::string folder = GUIReader::getInstance()->getFilePath();
    // Keys are applied in the node's order. fontName is resolved against the folder as in the JSON
    // form, and each area key keeps the other component from the current area size.
    readBinaryKeys(widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode*) {
        if (key == "touchScaleEnable")
            text->setTouchScaleChangeEnabled(valueToBool(value));
        else if (key == "text")
            text->setString(value);
        else if (key == "fontSize")
            text->setFontSize(static_cast<float>(valueToInt(value)));
        else if (key == "fontName")
        {
            const std::string candidate = folder + value;
            text->setFontName(FileUtils::getInstance()->isFileExist(candidate) ? candidate : value);
        }
        else if (key == "areaWidth")
            text->setTextAreaSize(Size(valueToFloat(value), text->getTextAreaSize().height));
        else if (key == "areaHeight")
            text->setTextAreaSize(Size(text->getTextAreaSize().width, valueToFloat(value)));
        else if (key == "hAlignment")
            setAlignment(text, true, valueToInt(value));
        else if (key == "vAlignment")
            setAlignment(text, false, valueToInt(value));
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table>
TextReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                         flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written, so the null offset 0 is returned.
    if (!builder)
        return 0;
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults for absent attributes: empty font name, size 20, "Text Label", zero area, left and
    // top alignment (index 0 of each name list), and the effects' own defaults.
    std::string fontName;
    int fontSize = 20;
    std::string text = "Text Label";
    int areaWidth = 0, areaHeight = 0;
    int horizontal = 0, vertical = 0;
    bool touchScaleChangeAble = false, isCustomSize = false, isLocalized = false;
    XmlTextEffects effects;
    static const char* const kHorizontal[3] = {"HT_Left", "HT_Center", "HT_Right"};
    static const char* const kVertical[3] = {"VT_Top", "VT_Center", "VT_Bottom"};
    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        // Outline and shadow attributes are consumed by the effects object first; only the rest
        // reach the comparisons below.
        if (effects.readAttribute(attribute))
            continue;
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        if (name == "FontName")
            fontName = value;
        else if (name == "FontSize")
            fontSize = xml::toInt(value);
        else if (name == "LabelText")
            text = value;
        else if (name == "AreaWidth")
            areaWidth = xml::toInt(value);
        else if (name == "AreaHeight")
            areaHeight = xml::toInt(value);
        else if (name == "HorizontalAlignmentType")
            horizontal = indexOf(value, kHorizontal, horizontal);
        else if (name == "VerticalAlignmentType")
            vertical = indexOf(value, kVertical, vertical);
        else if (name == "TouchScaleChangeAble")
            touchScaleChangeAble = xml::toBool(value);
        else if (name == "IsCustomSize")
            isCustomSize = xml::toBool(value);
        else if (name == "IsLocalized")
            isLocalized = xml::toBool(value);
    }
    auto fontResource = writeFileResource(objectData, "FontResource", builder);
    // Colour child elements are read after the attributes; readElement returns false for other
    // children, which are ignored.
    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
        effects.readElement(child);

    // Strings are created before CreateTextOptions, because a flatbuffer table can refer only to
    // objects finished before it starts.
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    // The colours are held in locals so their addresses stay valid through the CreateTextOptions
    // call.
    const flatbuffers::Color outline = effects.outline();
    const flatbuffers::Color shadow = effects.shadow();
    auto options = flatbuffers::CreateTextOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), fontResource, fontNameOffset,
        fontSize, textOffset, areaWidth, areaHeight, horizontal, vertical, touchScaleChangeAble, isCustomSize,
        effects.outlineEnabled, &outline, effects.outlineSize, effects.shadowEnabled, &shadow, effects.shadowOffsetX,
        effects.shadowOffsetY, effects.shadowBlurRadius, isLocalized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* textOptions)
{
    auto text = dynamic_cast<ui::Text*>(node);
    if (!text || !textOptions)
        return;
    auto options = optionsOf(textOptions);

    text->setTouchScaleChangeEnabled(options->touchScaleChangeAble());
    text->setFontSize(static_cast<float>(options->fontSize()));
    // Both zero means no area and leaves it unset; 200 by 0 sets width 200 and height 0.
    if (options->areaWidth() != 0 || options->areaHeight() != 0)
        text->setTextAreaSize(
            Size(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight())));
    const std::string fontFile = existingFile(options->fontResource());
    // The font is an existing file first, then the stored name, then empty.
    text->setFontName(!fontFile.empty() ? fontFile : options->fontName() ? options->fontName()->str() : std::string());
    setAlignment(text, true, options->horizontalAlignmentType());
    setAlignment(text, false, options->verticalAlignmentType());
    // Outline and shadow are applied only when switched on and with a stored colour.
    applyTextEffects(options, text);
    // With isLocalized the stored text is a key, and the current localization manager's result is
    // set.
    text->setString(tableText(options->labelText(), options->isLocalized()));

    // The common options' colour is the text's; the node keeps the colour it had.
    const Color3B color = text->getColor();
    auto nodeOptions = options->nodeOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(text,
                                                         reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    // Restoring the colour saved before the common options keeps the node's colour as it was; the
    // stored colour goes to the text only when present.
    text->setColor(color);
    if (nodeOptions && nodeOptions->cColor())
        text->setTextColor(color4Of(nodeOptions->cColor()));

    text->setUnifySizeEnabled(false);
    // A custom size keeps the stored node size as the content size; otherwise the label follows
    // its text.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    // Without node options or a stored size, the content size stays as it was.
    if (!text->isIgnoreContentAdaptWithSize() && nodeOptions && nodeOptions->size())
        text->setContentSize(Size(nodeOptions->size()->width(), nodeOptions->size()->height()));
}

} // namespace studio
