#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flatbuffers/flatbuffers.h"

namespace tinyxml2 {
class XMLElement;
}

namespace flatbuffers {
struct NodeTree;
struct ProjectNodeOptions;
struct NodeAction;
struct TimeLine;
struct AnimationInfo;
struct EasingData;
struct PointFrame;
struct ScaleFrame;
struct ColorFrame;
struct TextureFrame;
struct EventFrame;
struct IntFrame;
struct BoolFrame;
struct InnerActionFrame;
struct BlendFrame;
} // namespace flatbuffers

namespace studio {

// Converts the editor's XML document of one scene into a binary scene file in memory, for the
// simulator roads of the scene loader and the timeline cache. Each conversion writes into a
// builder of its own, which the caller reads and then frees with deleteFlatBufferBuilder; a
// conversion started while an earlier buffer is still being read leaves that buffer alone.
// Main thread only.
class FlatBuffersSerialize
{
public:
    static FlatBuffersSerialize* getInstance();

    // The builder holding the finished buffer (root CSParseBinary), owned by the serializer
    // until deleteFlatBufferBuilder; null, with one log line naming the file, when the file is
    // missing, is no XML document, or has no "Content" element without attributes.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithXMLFileForSimulator(const std::string& xmlFileName);
    // The same conversion as an export writes it: embedded scene files are named by their
    // binary files ("sub/a.csd" becomes "sub/a.csb"), as the project-node reader writes them.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithXMLFile(const std::string& xmlFileName);
    // Frees the builder of the latest conversion still alive; nothing when there is none.
    void deleteFlatBufferBuilder();
    // Frees exactly this builder when the serializer owns it; nothing otherwise.
    void deleteFlatBufferBuilder(flatbuffers::FlatBufferBuilder* builder);

    // Writers on the builder of the conversion in progress; with none, they write nothing and
    // return a null offset.
    flatbuffers::Offset<flatbuffers::NodeTree> createNodeTree(const tinyxml2::XMLElement* objectData,
                                                              std::string classType);
    flatbuffers::Offset<flatbuffers::NodeTree> createNodeTreeForSimulator(const tinyxml2::XMLElement* objectData,
                                                                          std::string classType);
    flatbuffers::Offset<flatbuffers::ProjectNodeOptions>
    createProjectNodeOptionsForSimulator(const tinyxml2::XMLElement* objectData);

    flatbuffers::Offset<flatbuffers::NodeAction> createNodeAction(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::TimeLine> createTimeLine(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::AnimationInfo> createAnimationInfo(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::EasingData> createEasingData(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::PointFrame> createPointFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::ScaleFrame> createScaleFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::ColorFrame> createColorFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::TextureFrame> createTextureFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::EventFrame> createEventFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::IntFrame> createIntFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::BoolFrame> createBoolFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::InnerActionFrame> createInnerActionFrame(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<flatbuffers::BlendFrame> createBlendFrame(const tinyxml2::XMLElement* objectData);

    // Editor class names of older documents to widget class names ("Panel" gives "Layout").
    std::string getGUIClassName(const std::string& name);
    // "Normal" and "Default" give 0, "MarkedSubImage" 0 while the simulator flag is set, every
    // other text 1 (a frame of a sprite sheet).
    int getResourceType(std::string key);

    // The builder of the conversion in progress, or null.
    flatbuffers::FlatBufferBuilder* getBuilder() const { return _builder; }
    // Adds a sprite sheet to the texture list of the conversion writing into `builder`. Readers
    // add sheets through here: an offset into any other builder would corrupt the list.
    void addTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plistFile);

    // The sheets and images of the conversion in progress (offsets into its builder).
    std::vector<flatbuffers::Offset<flatbuffers::String>> _textures;
    std::vector<flatbuffers::Offset<flatbuffers::String>> _texturesPng;
    // Set by the simulator roads before each conversion; never reset.
    bool _isSimulator = false;

private:
    FlatBuffersSerialize() = default;

    flatbuffers::FlatBufferBuilder* convertXMLFile(const std::string& xmlFileName, bool forSimulator);
    flatbuffers::Offset<flatbuffers::NodeTree> writeNodeTree(const tinyxml2::XMLElement* objectData,
                                                             const std::string& classType, bool forSimulator);

    flatbuffers::FlatBufferBuilder* _builder = nullptr;
    std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>> _builders;
    std::string _csdVersion;
};

} // namespace studio
