#pragma once

#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"

namespace studio {

// Reader of "SingleNode" nodes: a plain node whose WidgetOptions sit in a table of their own.
class SingleNodeReader : public tessera::Ref, public NodeReaderProtocol
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    SingleNodeReader() = default;
    ~SingleNodeReader() override = default;

    static SingleNodeReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* singleNodeOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* singleNodeOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
