#pragma once

#include "core/ObjectFactory.h"
#include "editor-support/studio/readers/NodeClassReader.h"

namespace studio {

// Reader of the options every node has (WidgetOptions): the whole table of a plain node, and
// the `nodeOptions` of most other readers' tables.
class NodeReader : public NodeClassReader<NodeReader>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // A null node or table changes nothing; absent fields read as an element without them.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions) override;
    // The WidgetOptions of an XML node element; widgets also keep their callback type and name.
    static flatbuffers::Offset<flatbuffers::Table> writeWidgetOptions(const tinyxml2::XMLElement* objectData,
                                                                      flatbuffers::FlatBufferBuilder* builder,
                                                                      bool withCallBacks);
    void setLayoutComponentPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* nodeOptions);
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
