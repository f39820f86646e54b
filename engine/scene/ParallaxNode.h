#pragma once

#include <string>

#include "core/CArray.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"
#include "scene/Node.h"

namespace tessera {

// One child of a parallax node: how much of the node's movement it follows
// and where it sits. The child is not retained (the node holds it).
class PointObject : public Ref
{
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

protected:
    PointObject() = default;

    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

// Moves each child by its own fraction of the node's absolute movement, so
// that background layers scroll at different speeds. Children come in only
// with a ratio and an offset; the plain addChild forms add nothing.
class ParallaxNode : public Node
{
public:
    static ParallaxNode* create();

    ParallaxNode();
    ~ParallaxNode() override;

    using Node::addChild;
    // A null child is refused.
    virtual void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // Drops the first record of the child, then the child.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    ccArray* getParallaxArray() { return _parallaxArray; }
    const ccArray* getParallaxArray() const { return _parallaxArray; }

protected:
    // The node's position plus those of all its ancestors.
    Vec2 absolutePosition() const;

    Vec2 _lastPosition = Vec2(-100, -100);
    ccArray* _parallaxArray = nullptr;
};

} // namespace tessera
