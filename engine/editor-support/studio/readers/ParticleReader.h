#pragma once

#include "core/ObjectFactory.h"
#include "editor-support/studio/readers/NodeClassReader.h"

namespace studio {

// Reader of "Particle" nodes: a particle system from its property-list file, or a placeholder node
// with the common options when the file is missing.
class ParticleReader : public NodeClassReader<ParticleReader>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
