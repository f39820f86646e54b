#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/TextBMFont.h"

namespace studio {

// Reader of bitmap-font texts: the font file (a file only) and the string, optionally a
// localization key.
class TextBMFontReader
    : public WidgetClassReader<TextBMFontReader, tessera::ui::TextBMFont, flatbuffers::TextBMFontOptions>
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
