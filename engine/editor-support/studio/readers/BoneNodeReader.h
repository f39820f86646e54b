#pragma once

#include "core/ObjectFactory.h"
#include "editor-support/studio/readers/NodeClassReader.h"

namespace studio {
namespace timeline {
class BoneNode;
}
} // namespace studio

// Reader of "BoneNode" nodes: a bone of the timeline animation with its rack length and blend
// function.
class BoneNodeReader : public studio::NodeClassReader<BoneNodeReader>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // The bone part only; the node, which must be a bone, keeps its common properties.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

protected:
    // The bone part, then the common properties.
    tessera::Node* configure(studio::timeline::BoneNode* bone, const flatbuffers::Table* options);
};
