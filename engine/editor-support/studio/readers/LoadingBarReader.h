#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/LoadingBar.h"

namespace studio {

// Reader of loading bars: the bar image, direction and percent, and in the JSON and compact forms
// nine-slice with cap insets.
class LoadingBarReader
    : public WidgetClassReader<LoadingBarReader, tessera::ui::LoadingBar, flatbuffers::LoadingBarOptions>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Absent parts of the table: no image, direction 0, percent 80, no common options.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
};

} // namespace studio
