#pragma once

#include "editor-support/studio/readers/ScrollViewReader.h"

namespace studio {

// Reader of list views. The JSON and compact forms read a scroll view, then the direction,
// gravity and item margin; scene files carry a table of their own, whose direction and gravity
// are texts and whose numeric direction is never read.
class ListViewReader : public ScrollViewReader
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    ListViewReader() = default;
    ~ListViewReader() override = default;

    static ListViewReader* getInstance();
    static tessera::Ref* createInstance();

    void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) override;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* listViewOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* listViewOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
