#pragma once

#include <string>

#include "core/ObjectFactory.h"
#include "editor-support/studio/readers/NodeClassReader.h"

namespace studio {

// Reader of "Sprite" nodes: the common node options, then the image (a file, or a frame of a sheet
// the loader put in the sprite-frame cache), the blend function, and colour, opacity and flips once more.
class SpriteReader : public NodeClassReader<SpriteReader>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    // The resource type of a "Type" text, as the converter maps it.
    int getResourceType(std::string key);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
