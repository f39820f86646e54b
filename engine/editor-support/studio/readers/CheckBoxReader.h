#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/CheckBox.h"

namespace studio {

// Reader of check boxes: the five images, the selected state (scene files only) and the display
// state.
class CheckBoxReader : public WidgetClassReader<CheckBoxReader, tessera::ui::CheckBox, flatbuffers::CheckBoxOptions>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Absent parts of the table read as the schema's defaults: no image, selected, enabled, no
    // common options.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* checkBoxOptions) override;

    virtual int getResourceType(std::string key);
};

} // namespace studio
