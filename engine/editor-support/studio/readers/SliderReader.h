#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/Slider.h"

namespace studio {

// Reader of sliders: the bar, the ball in three looks and the progress image, nine-slice with
// the bar length, the percent and, in scene files, the display state.
class SliderReader : public WidgetClassReader<SliderReader, tessera::ui::Slider, flatbuffers::SliderOptions>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Absent parts of the table: no images, percent 50, enabled, no common options.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
};

} // namespace studio
