#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Map.h"
#include "editor-support/studio/timeline/BoneNode.h"

namespace studio {
namespace timeline {

// The root of a bone tree: registers every bone below it by name, draws the skins of all its
// bones in the bones' z-order, batches their racks into one draw, and switches skins by group.
class SkeletonNode : public BoneNode
{
public:
    static SkeletonNode* create();

    SkeletonNode() = default;
    ~SkeletonNode() override;

    bool init() override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    tessera::Rect getBoundingBox() const override;
    void updateColor() override;

    BoneNode* getBoneNode(const std::string& boneName);
    const tessera::Map<std::string, BoneNode*>& getAllSubBonesMap() const { return _subBonesMap; }

    void addSkinGroup(const std::string& groupName, const std::map<std::string, std::string>& boneSkinNameMap);
    void changeSkins(const std::map<std::string, std::string>& boneSkinNameMap);
    void changeSkins(const std::string& skinGroupName);

protected:
    friend class BoneNode;

    void updateVertices() override;
    void onDraw(const tessera::Mat4& transform, uint32_t flags) override;
    void checkSubBonesDirty();
    void updateOrderedAllbones();
    void sortOrderedAllBones();
    void batchDrawAllSubBones(const tessera::Mat4& transform);

    tessera::Map<std::string, BoneNode*> _subBonesMap;
    tessera::Vec2 _squareVertices[8];
    tessera::Color4F _squareColors[8];
    tessera::Vec3 _noMVPVertices[8];
    std::map<std::string, std::map<std::string, std::string>> _skinGroupMap;
    tessera::Vector<BoneNode*> _subOrderedAllBones;
    bool _subBonesDirty = true;
    bool _subBonesOrderDirty = true;
    std::vector<tessera::Vec3> _batchedBoneVertices;
    std::vector<tessera::Color4F> _batchedBoneColors;
    int _batchedVeticesCount = 0;
    tessera::CustomCommand _batchBoneCommand;
    tessera::Mat4 _batchTransform;
};

} // namespace timeline
} // namespace studio
