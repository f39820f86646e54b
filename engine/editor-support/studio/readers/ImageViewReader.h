#pragma once

#include "editor-support/studio/readers/WidgetClassReader.h"
#include "ui/ImageView.h"

namespace studio {

// Reader of image views: the image, the nine-slice switch, size and cap insets.
class ImageViewReader : public WidgetClassReader<ImageViewReader, tessera::ui::ImageView, flatbuffers::ImageViewOptions>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Absent parts of the table: no image, no insets, no common options.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* imageViewOptions) override;
};

} // namespace studio
