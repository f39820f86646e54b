#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/TextAtlas.h"

namespace studio {

// Reader of char-map texts: the string, the char-map file, the cell size and the first
// character, handed over in one call, for a char map that is a file only.
class TextAtlasReader : public WidgetClassReader<TextAtlasReader, tessera::ui::TextAtlas, flatbuffers::TextAtlasOptions>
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
