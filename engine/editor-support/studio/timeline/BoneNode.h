/*
 * Declares a node whose children are split into child bones and skins, kept in step with Node's
 * child list by its add and remove overrides. A bone inside a skeleton reports list and order
 * changes by writing the skeleton's fields directly, which the friend relation with SkeletonNode
 * allows. Drawing goes two ways: outside a skeleton a bone queues its own rack command, while
 * inside one the skeleton pulls rack corners and skin visits through the protected batch and visit
 * helpers.
 */
#pragma once

#include <string>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/Vector.h"
#include "core/math/Vec3.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace studio {
namespace timeline {

// Only pointers are held, so a forward declaration is enough here.
class SkeletonNode;

// One bone of an editor node skeleton: keeps its child bones apart from its skins (every other
// child), switches skins, hands blend, colour and opacity to them, and can show a rack (a thin
// kite along +X). Inside a skeleton, the skeleton draws its racks and skins.
class BoneNode : public tessera::Node, public tessera::BlendProtocol
{
public:
    static BoneNode* create();
    static BoneNode* create(int length);

    BoneNode();
    ~BoneNode() override;

    using Node::addChild;
    // Both named and tagged addChild overrides file the child before Node adds it. The
    // using-declaration keeps Node's other addChild overloads visible.
    void addChild(tessera::Node* child, int localZOrder, int tag) override;
    void addChild(tessera::Node* child, int localZOrder, const std::string& name) override;
    // Ignores children that are not held by this node.
    void removeChild(tessera::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void setName(const std::string& name) override;
    void setLocalZOrder(int localZOrder) override;
    void setAnchorPoint(const tessera::Vec2& anchorPoint) override;
    void setContentSize(const tessera::Size& contentSize) override;
    void setVisible(bool visible) override;
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    tessera::Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const tessera::Color3B& parentColor) override;
    bool init() override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    // Refreshes only the rack's corner colours from the debug colour; skins are not touched.
    void updateColor() override;

    virtual const tessera::Vector<BoneNode*>& getChildBones() const { return _childBones; }
    // The mutable overload exposes the list itself. Editing it bypasses the skeleton registration
    // and dirty flags that addChild and removeChild maintain.
    virtual tessera::Vector<BoneNode*>& getChildBones() { return _childBones; }
    virtual SkeletonNode* getRootSkeletonNode() const { return _rootSkeleton; }

    virtual void addSkin(tessera::Node* skin, bool display);
    virtual void addSkin(tessera::Node* skin, bool display, bool hideOthers);
    virtual void displaySkin(tessera::Node* skin, bool hideOthers);
    virtual void displaySkin(const std::string& skinName, bool hideOthers);
    virtual tessera::Vector<tessera::Node*> getVisibleSkins() const;
    virtual const tessera::Vector<tessera::Node*>& getSkins() const { return _boneSkins; }
    // Edits through this reference are not mirrored in Node's children or in the blend handling
    // done by addToSkinList.
    virtual tessera::Vector<tessera::Node*>& getSkins() { return _boneSkins; }

    void setBlendFunc(const tessera::BlendFunc& blendFunc) override;
    const tessera::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // visit draws the rack only when this is set and the bone is outside a skeleton.
    virtual void setDebugDrawEnabled(bool isDebugDraw) { _isRackShow = isDebugDraw; }
    virtual bool isDebugDrawEnabled() const { return _isRackShow; }
    virtual void setDebugDrawLength(float length);
    // Length and width are stored as int, so a fractional value does not read back as it was
    // given.
    virtual float getDebugDrawLength() const { return static_cast<float>(_rackLength); }
    virtual void setDebugDrawWidth(float width);
    virtual float getDebugDrawWidth() const { return static_cast<float>(_rackWidth); }
    virtual void setDebugDrawColor(const tessera::Color4F& color);
    virtual tessera::Color4F getDebugDrawColor() const { return _rackColor; }
    virtual tessera::Rect getVisibleSkinsRect() const;

    // Every bone below this one (not itself), pre-order with siblings last-first.
    tessera::Vector<BoneNode*> getAllSubBones() const;
    // The skins of every bone below this one.
    tessera::Vector<tessera::Node*> getAllSubSkins() const;

    // The rack's four corners in node space (tests read them).
    const tessera::Vec2* getRackVertices() const { return _squareVertices; }

protected:
    friend class SkeletonNode;

    virtual void addToChildrenListHelper(tessera::Node* child);
    virtual void removeFromChildrenListHelper(tessera::Node* child);
    virtual void addToBoneList(BoneNode* bone);
    virtual void removeFromBoneList(BoneNode* bone);
    virtual void addToSkinList(tessera::Node* skin);
    virtual void removeFromSkinList(tessera::Node* skin);
    virtual void updateVertices();
    virtual void onDraw(const tessera::Mat4& transform, uint32_t flags);
    // Takes the bone to batch as an argument, so one bone's code can fill the skeleton buffers for
    // any other bone.
    virtual void batchBoneDrawToSkeleton(BoneNode* bone) const;
    virtual void visitSkins(tessera::Renderer* renderer, BoneNode* bone) const;
    // const because it writes to the other bone, not to this one.
    void setRootSkeleton(BoneNode* bone, SkeletonNode* skeleton) const;
    void markSkeletonDirty(bool list, bool order) const;

    // Queued by draw; its function calls onDraw with _drawTransform.
    tessera::CustomCommand _customCommand;
    // Pushed to every skin that implements BlendProtocol, both on add and on change.
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _isRackShow = false;
    tessera::Color4F _rackColor = tessera::Color4F::WHITE;
    int _rackLength = 50;
    int _rackWidth = 20;
    // The children that cast to BoneNode, sorted by z-order and arrival in sortAllChildren.
    tessera::Vector<BoneNode*> _childBones;
    // Every other child, in the same sorted order.
    tessera::Vector<tessera::Node*> _boneSkins;
    // Not retained. It is set on every bone of a subtree when that subtree joins a skeleton, and
    // cleared when it leaves.
    SkeletonNode* _rootSkeleton = nullptr;
    // Node-space corners, already offset by the anchor in points.
    tessera::Vec2 _squareVertices[4];
    // Transparent black until init or setDebugDrawColor runs updateColor.
    tessera::Color4F _squareColors[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // The corners transformed by the last draw, which onDraw uploads to the shader.
    tessera::Vec3 _noMVPVertices[4];
    tessera::Mat4 _drawTransform;
};

} // namespace timeline
} // namespace studio
