#pragma once

#include <string>

#include "core/ObjectFactory.h"
#include "editor-support/studio/readers/NodeClassReader.h"

// Reader of "ArmatureNode" nodes: an armature loaded from its configuration file and started on
// the table's movement, or paused at its first frame.
class ArmatureNodeReader : public studio::NodeClassReader<ArmatureNodeReader>
{
public:
    static tessera::ObjectFactory::TInfo __Type;

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // The armature part only; the node, which must be an armature, keeps its common properties.
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* options) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The file's base name: what lies between the last '/' or '\' and the last '.' after it
    // ("dir\\hero.ExportJson", "dir/hero.ExportJson" and "hero.ExportJson" all give "hero").
    static std::string getArmatureName(const std::string& exportJsonPath);
};
