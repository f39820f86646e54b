#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/Text.h"

namespace studio {

// Reader of texts: font name or file and size, the string (optionally a localization key), text
// area, alignments, touch scaling, and in scene files outline and shadow. The JSON and scene-file
// forms move the widget's colour into the text colour.
class TextReader : public WidgetClassReader<TextReader, tessera::ui::Text, flatbuffers::TextOptions>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Missing strings read as empty, a missing resource as a file that is not there, missing
    // common options as none.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
};

} // namespace studio
