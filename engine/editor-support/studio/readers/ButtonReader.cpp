/*
 * Fills buttons from three sources: the older binary (CocoLoader) and JSON formats, and a
 * FlatBuffers table that createOptionsWithFlatBuffers builds from the editor's XML. Each path
 * first checks that the widget is a button, then sets the three state images, the title and the
 * nine-slice settings. In the binary path values arrive one key at a time, so the title colour and
 * nine-slice size are collected during the loop and applied after it. In the table path the common
 * widget options are applied after the title, and the nine-slice settings and brightness after
 * those.
 */
#include "editor-support/studio/readers/ButtonReader.h"

#include <cstring>
#include <new>

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/readers/TextReaderSupport.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "scene/Label.h"
#include "ui/Button.h"

using namespace tessera;

namespace studio {

// Registers the reader with the object factory under its class name.
tessera::ObjectFactory::TInfo ButtonReader::__Type("ButtonReader", &ButtonReader::createInstance);

void ButtonReader::setPropsFromBinary(ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode)
{
    auto button = dynamic_cast<ui::Button*>(widget);
    // Any null argument or a widget that is not a button leaves everything unchanged.
    if (!button || !cocoLoader || !cocoNode)
        return;
    // The common widget properties come before the button keys, which are read between
    // beginSetBasicProperties and endSetBasicProperties.
    WidgetReader::setPropsFromBinary(widget, cocoLoader, cocoNode);
    beginSetBasicProperties(widget);

    // Insets and size are only collected here and applied after all keys, so they work whatever
    // the order of "scale9Enable" among the keys.
    Rect capInsets;
    Size scale9Size;
    // Each colour channel starts at 255, so a missing key leaves that channel full; no colour keys
    // at all give white.
    int red = 255, green = 255, blue = 255;
    readBinaryKeys(
        widget, cocoLoader, cocoNode, [&](const std::string& key, const std::string& value, stExpCocoNode* child) {
            // Cap-inset keys are consumed by readBinaryCapInset and need nothing more.
            if (readBinaryCapInset(key, value, &capInsets))
                return;
            // Binds one of the three state loaders, so each image key resolves its path and
            // texture type the same way.
            auto load = [&](void (ui::Button::*loadState)(const std::string&, ui::Widget::TextureResType)) {
                loadBinaryResource(cocoLoader, child, [&](const std::string& path, ui::Widget::TextureResType type) {
                    (button->*loadState)(path, type);
                });
            };
            if (key == "scale9Enable")
                button->setScale9Enabled(valueToBool(value));
            else if (key == "normalData")
                load(&ui::Button::loadTextureNormal);
            else if (key == "pressedData")
                load(&ui::Button::loadTexturePressed);
            else if (key == "disabledData")
                load(&ui::Button::loadTextureDisabled);
            else if (key == "text")
                button->setTitleText(value);
            else if (key == "scale9Width")
                scale9Size.width = valueToFloat(value);
            else if (key == "scale9Height")
                scale9Size.height = valueToFloat(value);
            else if (key == "textColorR")
                red = valueToInt(value);
            else if (key == "textColorG")
                green = valueToInt(value);
            else if (key == "textColorB")
                blue = valueToInt(value);
            else if (key == "fontSize")
                button->setTitleFontSize(valueToFloat(value));
            else if (key == "fontName")
                button->setTitleFontName(value);
        });

    endSetBasicProperties(widget);
    // Insets and size are set only with nine-slice on; otherwise the collected values are dropped.
    if (button->isScale9Enabled())
    {
        button->setCapInsets(capInsets);
        button->setContentSize(scale9Size);
    }
    // Each channel is cast to 8 bits, so a stored 300 wraps to 44.
    button->setTitleColor(Color3B(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
}

void ButtonReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    auto button = dynamic_cast<ui::Button*>(widget);
    if (!button)
        return;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();

    // The flag is read once and reused below to decide whether insets and size apply.
    const bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    loadJsonResource(options, "normalData", [&](const std::string& path, ui::Widget::TextureResType type) {
        button->loadTextureNormal(path, type);
    });
    loadJsonResource(options, "pressedData", [&](const std::string& path, ui::Widget::TextureResType type) {
        button->loadTexturePressed(path, type);
    });
    loadJsonResource(options, "disabledData", [&](const std::string& path, ui::Widget::TextureResType type) {
        button->loadTextureDisabled(path, type);
    });
    if (scale9)
    {
        button->setCapInsets(jsonCapInsets(options, 0.0f));
        // The size is set only when both width and height are present; one alone is ignored.
        if (json->checkObjectExist_json(options, "scale9Width") && json->checkObjectExist_json(options, "scale9Height"))
            button->setContentSize(Size(json->getFloatValue_json(options, "scale9Width"),
                                        json->getFloatValue_json(options, "scale9Height")));
    }
    // A missing text leaves the title as it was.
    if (const char* text = json->getStringValue_json(options, "text"))
        button->setTitleText(text);

    // Missing colour keys read as 255, so an absent colour gives white; a missing font size gives
    // 14.
    auto byte = [&](const char* key) { return static_cast<uint8_t>(json->getIntValue_json(options, key, 255)); };
    button->setTitleColor(Color3B(byte("textColorR"), byte("textColorG"), byte("textColorB")));
    button->setTitleFontSize(static_cast<float>(json->getIntValue_json(options, "fontSize", 14)));
    const char* fontName = json->getStringValue_json(options, "fontName", "");
    // A null font name is replaced by an empty one before it is passed on.
    button->setTitleFontName(fontName ? fontName : "");

    setColorPropsFromJsonDictionary(widget, options);
}

flatbuffers::Offset<flatbuffers::Table>
ButtonReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    // Without a builder nothing can be written; 0 stands for no table.
    if (!builder)
        return 0;
    // The common widget options are written first, as their own table.
    auto nodeOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults for an element that leaves attributes out: font size 14, white text, the button
    // displayed and not localized.
    XmlScale9 scale9;
    std::string text, fontName;
    bool isLocalized = false;
    int fontSize = 14;
    Color4B textColor = Color4B::WHITE;
    bool displayState = true;
    XmlTextEffects effects;
    XmlResource normal, pressed, disabled, font;
    // Resource-type names found in the file elements are mapped by this reader's getResourceType.
    auto typeOf = [this](std::string key) { return getResourceType(std::move(key)); };

    for (auto attribute = objectData ? objectData->FirstAttribute() : nullptr; attribute; attribute = attribute->Next())
    {
        const std::string name = attribute->Name();
        const char* value = attribute->Value();
        // Nine-slice and text-effect attributes go to their helpers first; only what both reject
        // reaches the name checks.
        if (scale9.readAttribute(attribute) || effects.readAttribute(attribute))
            continue;
        if (name == "ButtonText")
            text = value;
        else if (name == "IsLocalized")
            isLocalized = xml::toBool(value);
        else if (name == "FontSize")
            fontSize = xml::toInt(value);
        else if (name == "FontName")
            fontName = value;
        else if (name == "DisplayState")
            displayState = xml::toBool(value);
    }

    for (auto child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        const std::string name = child->Name();
        // Child elements likewise: nine-slice first, then the known names, and anything else is
        // offered to the text effects.
        if (scale9.readElement(child))
            continue;
        if (name == "TextColor")
            readXmlColor(child, &textColor);
        else if (name == "NormalFileData")
            normal.read(child, typeOf, builder);
        else if (name == "PressedFileData")
            pressed.read(child, typeOf, builder);
        else if (name == "DisabledFileData")
            disabled.read(child, typeOf, builder);
        else if (name == "FontResource")
            font.read(child, typeOf, builder, false);
        else
            effects.readElement(child);
    }

    // Every nested table and string is written before CreateButtonOptions opens the button table,
    // as FlatBuffers requires.
    auto normalData = normal.write(builder);
    auto pressedData = pressed.write(builder);
    auto disabledData = disabled.write(builder);
    auto fontResource = font.write(builder);
    auto textOffset = builder->CreateString(text);
    auto fontNameOffset = builder->CreateString(fontName);
    // The title's alpha is not the element's: always opaque.
    const flatbuffers::Color titleColor(255, textColor.r, textColor.g, textColor.b);
    const flatbuffers::CapInsets insets = scale9.tableInsets();
    const flatbuffers::FlatSize size = scale9.tableSize();
    const flatbuffers::Color outline = effects.outline();
    const flatbuffers::Color shadow = effects.shadow();
    // The arguments follow the field order of ButtonOptions; swapping two of the same type would
    // still compile.
    auto options = flatbuffers::CreateButtonOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), normalData, pressedData, disabledData,
        fontResource, textOffset, fontNameOffset, fontSize, &titleColor, &insets, &size, scale9.enabled, displayState,
        effects.outlineEnabled, &outline, effects.outlineSize, effects.shadowEnabled, &shadow, effects.shadowOffsetX,
        effects.shadowOffsetY, effects.shadowBlurRadius, isLocalized);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ButtonReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* buttonOptions)
{
    auto button = dynamic_cast<ui::Button*>(node);
    if (!button || !buttonOptions)
        return;
    // The table's pointer type comes from optionsOf, with no check of its own; verification
    // happens beforehand.
    auto options = optionsOf(buttonOptions);

    button->setScale9Enabled(options->scale9Enabled());
    // Only the normal image falls back from a missing file to a frame of that name.
    loadTableResource(options->normalData(), true, [&](const std::string& path, ui::Widget::TextureResType type) {
        button->loadTextureNormal(path, type);
    });
    loadTableResource(options->pressedData(), false, [&](const std::string& path, ui::Widget::TextureResType type) {
        button->loadTexturePressed(path, type);
    });
    loadTableResource(options->disabledData(), false, [&](const std::string& path, ui::Widget::TextureResType type) {
        button->loadTextureDisabled(path, type);
    });

    // tableText receives the text together with the localized flag.
    button->setTitleText(tableText(options->text(), options->isLocalized()));
    auto textColor = options->textColor();
    // Without a colour in the table the title is white; the table's alpha is not used.
    button->setTitleColor(textColor ? Color3B(textColor->r(), textColor->g(), textColor->b()) : Color3B::WHITE);
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    // The font name is set first and replaced by the font file below when existingFile finds one;
    // an empty result keeps the name.
    button->setTitleFontName(options->fontName() ? options->fontName()->str() : std::string());

    const std::string fontFile = existingFile(options->fontResource());
    if (!fontFile.empty())
        button->setTitleFontName(fontFile);

    // The display state drives both brightness and whether the button takes input.
    const bool displayState = options->displayState();
    button->setBright(displayState);
    button->setEnabled(displayState);

    if (Label* title = button->getTitleRenderer())
        applyTextEffects(options, title);

    auto nodeOptions = options->nodeOptions();
    // The common widget options are applied after the title and images.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(button,
                                                         reinterpret_cast<const flatbuffers::Table*>(nodeOptions));

    // The nine-slice step runs after the common options and is given them too.
    applyScale9Table(button, options, nodeOptions);

    // Brightness is set again so the display state overrides any brightness the steps in between
    // may have changed.
    button->setBright(displayState);
}

} // namespace studio
