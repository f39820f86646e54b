#pragma once

#include "core/ObjectFactory.h"
#include "editor-support/studio/readers/NodeClassReader.h"

namespace studio {

// Reader of "SingleNode" nodes: a plain node whose WidgetOptions sit in a table of their own.
class SingleNodeReader : public NodeClassReader<SingleNodeReader>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* singleNodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
