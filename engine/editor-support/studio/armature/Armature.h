/*
 * Declares the node that holds an armature's bones by name and as a list of top bones, owns an
 * ArmatureAnimation and a blend function, and can sit under a parent bone or a batch node. Its
 * parent bone and batch node are kept through Link, so each reads null once its target is
 * destroyed. Armature is itself a LinkTarget, so links held elsewhere, such as ArmatureAnimation's
 * armature, clear when it goes.
 */
#pragma once

#include <string>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Map.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "editor-support/studio/armature/ArmatureLink.h"
#include "editor-support/studio/armature/Bone.h"
#include "scene/TextureProtocol.h"

namespace studio {

// Declared only; these headers use them just through pointers and links.
class ArmatureAnimation;
class ArmatureData;
class BatchNode;

// The node that shows one armature: its bones by name and its top bones, its animation and one
// blend function. The bones are its children, but it draws their displays itself with the
// model-view matrix its own visit loaded.
class Armature : public tessera::Node, public tessera::BlendProtocol, public LinkTarget
{
public:
    // The overloads match the three init overloads: no name, a name, or a name plus the bone that
    // holds this armature.
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // parentName names a bone already in the dictionary; the bone is attached under that parent.
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    // When recursion is set, the bone's children are removed too.
    virtual void removeBone(Bone* bone, bool recursion);
    const tessera::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const tessera::Vector<Bone*>& getTopBoneList() const { return _topBoneList; }

    virtual Bone* getBoneAtPoint(float x, float y) const;

    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    // Const, yet it may have to refresh the cached transform, which is why _armatureTransformDirty
    // is mutable.
    const tessera::Mat4& getNodeToParentTransform() const override;
    tessera::Rect getBoundingBox() const override;

    void setBlendFunc(const tessera::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const tessera::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void updateOffsetPoint();
    void setAnchorPoint(const tessera::Vec2& point) override;
    // Returns the armature's own anchor in points rather than the one Node keeps.
    const tessera::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    virtual const tessera::Vec2& getOffsetPoints() const { return _offsetPoint; }

    // Held by reference; null is refused.
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }

    virtual void drawContour();

    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode);
    virtual BatchNode* getBatchNode() const { return _batchNode; }

protected:
    Bone* createBone(const std::string& boneName);

    ArmatureData* _armatureData = nullptr;
    // Link targets must derive from LinkTarget, so BatchNode and Bone both do; these read null
    // once their target is destroyed.
    Link<BatchNode> _batchNode;
    Link<Bone> _parentBone;
    float _version = 0.0f;
    // Mutable so const members can change it; it starts dirty, so the first read computes the
    // transform.
    mutable bool _armatureTransformDirty = true;
    // Every bone by name; the bones reachable from _topBoneList form a subset of these.
    tessera::Map<std::string, Bone*> _boneDic;
    // Bones with no parent bone, in the order they were added.
    tessera::Vector<Bone*> _topBoneList;
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    // Read through getOffsetPoints and recomputed by updateOffsetPoint.
    tessera::Vec2 _offsetPoint;
    tessera::Vec2 _realAnchorPointInPoints;
    // A raw pointer, with the reference that setAnimation takes.
    ArmatureAnimation* _animation = nullptr;
    // Names of the bones being created, to stop a parent chain in the data that loops.
    std::vector<std::string> _bonesInCreation;
};

} // namespace studio
