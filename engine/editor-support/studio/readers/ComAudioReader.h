#pragma once

#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"

namespace studio {

class ComAudio;

// Options of a "SimpleAudio" node: the sound its audio component plays. The loader makes the node
// and the component itself, so this reader makes no node; it is reached through getInstance only.
class ComAudioReader : public tessera::Ref, public NodeReaderProtocol
{
public:
    ComAudioReader() = default;
    ~ComAudioReader() override = default;

    static ComAudioReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // The common options only.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* comAudioOptions) override;
    // Always null.
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* comAudioOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // A new audio component with the table's file (of resource type 0), loop flag and name; the
    // enabled flag and the volume are not applied.
    ComAudio* createComAudioWithFlatBuffers(const flatbuffers::Table* comAudioOptions);
};

} // namespace studio
