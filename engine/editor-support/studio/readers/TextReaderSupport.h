#pragma once

#include <string>

#include "core/Color.h"
#include "core/math/Geometry.h"
#include "editor-support/studio/CSParseBinary_generated.h"

namespace tinyxml2 {
class XMLAttribute;
class XMLElement;
} // namespace tinyxml2

namespace studio {

// The outline and shadow of a title or text in an XML element: the attributes "OutlineEnabled",
// "OutlineSize", "ShadowEnabled", "ShadowOffsetX", "ShadowOffsetY", "ShadowBlurRadius" and the
// elements "OutlineColor" and "ShadowColor" (components not given stay opaque black's).
struct XmlTextEffects
{
    bool outlineEnabled = false;
    tessera::Color4B outlineColor = tessera::Color4B::BLACK;
    int outlineSize = 1;
    bool shadowEnabled = false;
    tessera::Color4B shadowColor = tessera::Color4B::BLACK;
    float shadowOffsetX = 2.0f;
    float shadowOffsetY = -2.0f;
    int shadowBlurRadius = 0;

    // False for an attribute or element that is none of the above.
    bool readAttribute(const tinyxml2::XMLAttribute* attribute);
    bool readElement(const tinyxml2::XMLElement* element);
    flatbuffers::Color outline() const;
    flatbuffers::Color shadow() const;
};

// The "A", "R", "G" and "B" attributes of a colour element into `color`, each the low byte of
// its number; a component not given is left as it is.
void readXmlColor(const tinyxml2::XMLElement* element, tessera::Color4B* color);

inline tessera::Color4B color4Of(const flatbuffers::Color* color)
{
    return tessera::Color4B(color->r(), color->g(), color->b(), color->a());
}

// Outline and shadow from a table, on a label or a text widget: each only when on and with its
// colour stored.
template <typename Options, typename Target> void applyTextEffects(const Options* options, Target* target)
{
    if (options->outlineEnabled() && options->outlineColor())
        target->enableOutline(color4Of(options->outlineColor()), options->outlineSize());
    if (options->shadowEnabled() && options->shadowColor())
        target->enableShadow(color4Of(options->shadowColor()),
                             tessera::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                             options->shadowBlurRadius());
}

// The JSON forms show a widget's colour in its text: the node itself turns white.
template <typename TextWidget> void moveColorToText(TextWidget* widget)
{
    const tessera::Color3B color = widget->getColor();
    widget->setColor(tessera::Color3B::WHITE);
    widget->setTextColor(tessera::Color4B(color, 255));
}

// The path of a table's resource when it names a file that exists; empty otherwise.
std::string existingFile(const flatbuffers::ResourceData* resource);

// A table's text, or its translation by the current localization manager; empty when absent.
std::string tableText(const flatbuffers::String* text, bool isLocalized);

} // namespace studio
