/*
 * Keeps an array of PointObject records beside the ordinary child list, each pairing a child with
 * a ratio and an offset. addChild creates the record and places the child once. removeChild and
 * removeAllChildrenWithCleanup drop records in step with the children. visit moves every recorded
 * child again whenever the node's summed position differs from the one last applied. Each child
 * lands at -P + P * ratio + offset, where P is the node's position plus those of all its
 * ancestors.
 */
#include "scene/ParallaxNode.h"

#include <new>

#include "core/Log.h"

namespace tessera {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset)
{
    return createWith(new (std::nothrow) PointObject(),
                      [&](PointObject* point) { return point->initWithPoint(ratio, offset); });
}

// Always succeeds; the child stays null until setChild, which ParallaxNode::addChild calls right
// after create.
bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset)
{
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

ParallaxNode* ParallaxNode::create() { return createWith(new (std::nothrow) ParallaxNode()); }

// The record array starts with room for 5 records; ccArrayAppendObjectWithResize in addChild is
// what lets it hold more.
ParallaxNode::ParallaxNode() : _parallaxArray(ccArrayNew(5)) {}

ParallaxNode::~ParallaxNode()
{
    if (_parallaxArray)
        ccArrayFree(_parallaxArray);
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset)
{
    // Before the record: a refused child must leave no record behind.
    if (!canAdopt(child, "ParallaxNode::addChild"))
        return;
    TS_RETURN_VOID_IF(!_parallaxArray, "ParallaxNode::addChild : %s", "no parallax array");
    PointObject* point = PointObject::create(ratio, offset);
    TS_RETURN_VOID_IF(!point, "ParallaxNode::addChild : %s", "out of memory");
    point->setChild(child);
    // The record count before the append; an unchanged count afterwards means the append failed.
    const ssize_t before = _parallaxArray->num;
    ccArrayAppendObjectWithResize(_parallaxArray, point);
    // A record that did not fit would leave the child unmoved for good: add nothing.
    TS_RETURN_VOID_IF(_parallaxArray->num == before, "ParallaxNode::addChild : %s", "out of memory");

    // Same formula as visit, so the child is placed before the first visit. Node at absolute (100,
    // 0), ratio (0.5, 1), offset (10, 0): x = -100 + 50 + 10 = -40, which puts the child at 60,
    // half the node's x plus the offset.
    const Vec2 position = absolutePosition();
    child->setPosition(-position.x + position.x * ratio.x + offset.x, -position.y + position.y * ratio.y + offset.y);
    // Calls Node's name overload directly, since this class's own name overload does nothing.
    Node::addChild(child, z, child->getName());
}

// Empty on purpose: a child added without ratio and offset would have no record for visit to move.
void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {}

void ParallaxNode::removeChild(Node* child, bool cleanup)
{
    if (_parallaxArray)
    {
        // Only the first matching record is dropped; Node::removeChild below runs whether a record
        // was found or not.
        for (ssize_t i = 0; i < _parallaxArray->num; ++i)
        {
            auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
            if (point->getChild() == child)
            {
                ccArrayRemoveObjectAtIndex(_parallaxArray, i, true);
                break;
            }
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_parallaxArray)
        ccArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition() const
{
    Vec2 position = _position;
    // Sums local positions only, so ancestors' scale and rotation do not enter the parallax.
    for (const Node* node = getParent(); node; node = node->getParent())
        position += node->getPosition();
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const Vec2 position = absolutePosition();
    // Children are moved before Node::visit draws them, so a new position shows in the same frame.
    if (_parallaxArray && position != _lastPosition)
    {
        for (ssize_t i = 0; i < _parallaxArray->num; ++i)
        {
            auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
            const Vec2& ratio = point->getRatio();
            const Vec2& offset = point->getOffset();
            point->getChild()->setPosition(-position.x + position.x * ratio.x + offset.x,
                                           -position.y + position.y * ratio.y + offset.y);
        }
        _lastPosition = position;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace tessera
