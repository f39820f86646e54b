#pragma once

#include <string>

#include "editor-support/studio/readers/NodeClassReader.h"

namespace studio {

// Options of a node that embeds another scene file. The loader makes the node itself (from the
// embedded file), so this reader makes none; it is reached through getInstance only.
class ProjectNodeReader : public NodeClassReader<ProjectNodeReader>
{
public:
    // "dir/scene.csd" gives "dir/scene.csb"; a path whose last part has no '.' gets ".csb"
    // appended ("ui.v2/Scene" gives "ui.v2/Scene.csb").
    static std::string binaryFileName(const std::string& path);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* projectNodeOptions) override;
    // Always null.
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* projectNodeOptions) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

} // namespace studio
