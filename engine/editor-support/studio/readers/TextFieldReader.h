#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/TextField.h"

namespace studio {

// Reader of text fields: placeholder, text, font, length limit, password mode and touch size.
class TextFieldReader : public WidgetClassReader<TextFieldReader, tessera::ui::TextField, flatbuffers::TextFieldOptions>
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
