#pragma once

#include <string>
#include <vector>

#include "editor-support/studio/armature/ArmatureLink.h"
#include "scene/Node.h"

namespace tessera {
class GroupCommand;
}

namespace studio {

// Groups armatures: each run of consecutive armature children is drawn inside one render group.
class BatchNode : public tessera::Node, public LinkTarget
{
public:
    static BatchNode* create();

    BatchNode() = default;
    ~BatchNode() override;

    bool init() override;
    using Node::addChild;
    void addChild(tessera::Node* child, int zOrder, int tag) override;
    void addChild(tessera::Node* child, int zOrder, const std::string& name) override;
    void removeChild(tessera::Node* child, bool cleanup) override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;

protected:
    // Run `run` of the frame gets a group of its own (a group shared by two runs would draw the
    // first run twice).
    void generateGroupCommand(size_t run);
    void adopt(tessera::Node* child);

    std::vector<tessera::GroupCommand*> _groupCommands;
};

} // namespace studio
