#pragma once

#include <string>

#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"

namespace studio {

// Reader of "Sprite" nodes: the common node options, then the image (a file, or a frame of a sheet
// the loader put in the sprite-frame cache), the blend function, and colour, opacity and flips once more.
class SpriteReader : public tessera::Ref, public NodeReaderProtocol
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    SpriteReader() = default;
    ~SpriteReader() override = default;

    static SpriteReader* getInstance();
    // The resource type of a "Type" text, as the converter maps it.
    int getResourceType(std::string key);
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
