/*
 * Helpers shared by the text readers. XmlTextEffects gathers outline and shadow settings from XML
 * while a table is written, and readXmlColor fills colour components. existingFile and tableText
 * turn table fields into a usable font path and display string. TextReader's writer passes its
 * attributes to readAttribute and its child elements to readElement, then takes the colours
 * through outline() and shadow().
 */
#include "editor-support/studio/readers/TextReaderSupport.h"

#include <cstring>

#include <tinyxml2.h>

#include "editor-support/studio/LocalizationManager.h"
#include "editor-support/studio/readers/XmlValues.h"
#include "platform/FileUtils.h"

namespace studio {

bool XmlTextEffects::readAttribute(const tinyxml2::XMLAttribute* attribute)
{
    // Names are compared exactly. A match sets one field and returns true, so the caller skips its
    // own checks.
    const char* name = attribute->Name();
    const char* value = attribute->Value();
    if (std::strcmp(name, "OutlineEnabled") == 0)
        outlineEnabled = xml::toBool(value);
    else if (std::strcmp(name, "OutlineSize") == 0)
        outlineSize = xml::toInt(value);
    else if (std::strcmp(name, "ShadowEnabled") == 0)
        shadowEnabled = xml::toBool(value);
    else if (std::strcmp(name, "ShadowOffsetX") == 0)
        shadowOffsetX = xml::toFloat(value);
    else if (std::strcmp(name, "ShadowOffsetY") == 0)
        shadowOffsetY = xml::toFloat(value);
    else if (std::strcmp(name, "ShadowBlurRadius") == 0)
        shadowBlurRadius = xml::toInt(value);
    else
        return false;
    return true;
}

bool XmlTextEffects::readElement(const tinyxml2::XMLElement* element)
{
    // Only these two element names are recognised; any other element returns false with nothing
    // changed.
    if (std::strcmp(element->Name(), "OutlineColor") == 0)
        readXmlColor(element, &outlineColor);
    else if (std::strcmp(element->Name(), "ShadowColor") == 0)
        readXmlColor(element, &shadowColor);
    else
        return false;
    return true;
}

flatbuffers::Color XmlTextEffects::outline() const
{
    // Alpha goes first, the order this constructor takes here; color4Of reorders the components on
    // reading.
    return flatbuffers::Color(outlineColor.a, outlineColor.r, outlineColor.g, outlineColor.b);
}

flatbuffers::Color XmlTextEffects::shadow() const
{
    return flatbuffers::Color(shadowColor.a, shadowColor.r, shadowColor.g, shadowColor.b);
}

void readXmlColor(const tinyxml2::XMLElement* element, tessera::Color4B* color)
{
    // Attributes other than A, R, G and B are ignored, and each match overwrites one component.
    for (auto attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const char* name = attribute->Name();
        const uint8_t value = xml::toByte(attribute->Value());
        if (std::strcmp(name, "A") == 0)
            color->a = value;
        else if (std::strcmp(name, "R") == 0)
            color->r = value;
        else if (std::strcmp(name, "G") == 0)
            color->g = value;
        else if (std::strcmp(name, "B") == 0)
            color->b = value;
    }
}

std::string existingFile(const flatbuffers::ResourceData* resource)
{
    // A null resource or null path gives an empty string, and isFileExist is never asked about an
    // empty path.
    const std::string path = resource && resource->path() ? resource->path()->str() : std::string();
    return !path.empty() && tessera::FileUtils::getInstance()->isFileExist(path) ? path : std::string();
}

std::string tableText(const flatbuffers::String* text, bool isLocalized)
{
    const std::string value = text ? text->str() : std::string();
    // For a localized text the stored string is a key, and the current manager's result is
    // returned as given.
    return isLocalized ? LocalizationHelper::getCurrentManager()->getLocalizationString(value) : value;
}

} // namespace studio
