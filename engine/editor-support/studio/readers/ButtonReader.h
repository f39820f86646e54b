#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/Button.h"

namespace studio {

// Reader of buttons: three state images, the title (text, colour, font, outline and shadow,
// optionally a localization key), nine-slice insets and size, and the display state.
class ButtonReader : public WidgetClassReader<ButtonReader, tessera::ui::Button, flatbuffers::ButtonOptions>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Absent parts of the table read as the schema's defaults: no image, an empty title, white
    // title colour, no common options.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* buttonOptions) override;
};

} // namespace studio
