/*
 * Declares the armature Bone node, which is also a LinkTarget and holds the data, tween, display
 * manager and world values its update needs. Ownership is split, as the destructor shows. Bone
 * data, tween, display manager and child armature are reference counted, while tween data and
 * world info use plain new and delete. _armature, _parentBone and _armatureParentBone are Link
 * members and are not released by the bone.
 */
#pragma once

#include <string>

#include "core/BlendFunc.h"
#include "core/math/Mat4.h"
#include "editor-support/studio/armature/ArmatureLink.h"
#include "scene/Node.h"

namespace studio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

// One bone of an armature: its data, its animated values (tween data), its displays and its
// transform in the armature's space. Child bones sit in the node's children list while their
// scene-graph parent stays the armature.
class Bone : public tessera::Node, public LinkTarget
{
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(tessera::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    void addChildBone(Bone* child);
    // Whether child may go under parent: not the parent itself nor above it (updates recurse
    // through child bones), and of the same armature.
    static bool canAdopt(Bone* parent, Bone* child, bool anyArmature = false);
    // Only stores the link. addChildBone calls it after putting the child in its list, and
    // removeChildBone passes null.
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    using Node::removeFromParent;
    void removeFromParent(bool recursion);
    void removeChildBone(Bone* bone, bool recursion);

    void update(float delta) override;
    void updateDisplayedColor(const tessera::Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;

    Tween* getTween() const { return _tween; }

    // True from construction; update clears it at the end of each pass, after child bones have
    // read it.
    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    // The matrix computed by the last dirty update, in armature space; before any update it is the
    // identity.
    virtual tessera::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    tessera::Mat4 getNodeToWorldTransform() const override;

    tessera::Node* getDisplayRenderNode();
    int getDisplayRenderNodeType();
    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }

    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return isIgnoreMovementBoneData(); }

    virtual void setBlendFunc(const tessera::BlendFunc& blendFunc);
    virtual tessera::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    // Set by setBlendFunc when the factors change; within Bone only setBlendDirty resets it.
    virtual bool isBlendDirty() const { return _blendDirty; }

    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

protected:
    void applyParentTransform(Bone* parent);

    // Retained. init creates a default BoneData, which setBoneData can replace.
    BoneData* _boneData = nullptr;
    Link<Armature> _armature;
    // Retained by setChildArmature and released in the destructor.
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    // Owned with new and delete; update, updateColor and updateZOrder read the bone's animated
    // values from it.
    FrameData* _tweenData = nullptr;
    Link<Bone> _parentBone;
    bool _boneTransformDirty = true;
    tessera::Mat4 _worldTransform;
    // Owned with new and delete; rebuilt from the tween data on each dirty update and read by
    // child bones in applyParentTransform.
    BaseData* _worldInfo = nullptr;
    // The armature's parent bone, taken in setArmature. It serves as this bone's parent when the
    // bone has no parent bone.
    Link<Bone> _armatureParentBone;
    // Copied from the armature data in setArmature; the value 0 turns off the version 0.3 paths.
    float _dataVersion = 0.0f;
};

} // namespace studio
