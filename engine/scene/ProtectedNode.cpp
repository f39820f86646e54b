/*
 * Gives a node a second child list that is adopted, sorted, visited, cascaded and taken through
 * the enter, exit and cleanup hooks alongside the ordinary children. Adding or reordering a
 * protected child only marks the list dirty, and sortAllProtectedChildren orders it by local z,
 * then by arrival, the next time it is called. visit sorts both lists, splits each at local z zero
 * around the node's own draw, and reports the visit and each child visit to the hierarchy draw
 * manager while one is active. Removal runs the exit hooks only while this node is running, and
 * runs cleanup only when asked.
 */
#include "scene/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "scene/QWHierarchyDraw.h"

namespace tessera {

// The node is built with nothrow new, so createWith can be handed null.
ProtectedNode* ProtectedNode::create() { return createWith(new (std::nothrow) ProtectedNode()); }

// Destruction always detaches the protected children with cleanup, running their exit hooks first
// if this node is still running.
ProtectedNode::~ProtectedNode() { removeAllProtectedChildrenWithCleanup(true); }

// These overloads fall back to the child's own z order and tag; a null child passes 0 or
// INVALID_TAG and then meets the canAdopt check in the three-argument form.
void ProtectedNode::addProtectedChild(Node* child) { addProtectedChild(child, child ? child->getLocalZOrder() : 0); }

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    addProtectedChild(child, localZOrder, child ? child->getTag() : INVALID_TAG);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    // When canAdopt refuses the child, nothing in this node changes.
    if (!canAdopt(child, "ProtectedNode::addProtectedChild"))
        return;
    // Room for four is reserved only on the first add.
    if (_protectedChildren.empty())
        _protectedChildren.reserve(4);
    // Marking dirty defers the sort to the next sortAllProtectedChildren, which visit calls.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    // Still under its old parent: that parent's order is told, as for any z change.
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    // The child takes this node's global z, which setGlobalZOrder also keeps for every protected
    // child.
    child->setGlobalZOrder(_globalZOrder);
    child->setParent(this);
    // Arrival order breaks ties between equal local z in sortAllProtectedChildren.
    child->updateOrderOfArrival();

    // A child added to a running node is entered at once; the transition-finished hook follows
    // only if this node's own transition has finished.
    if (_running)
    {
        child->onEnter();
        if (_transitionFinished)
            child->onEnterTransitionDidFinish();
    }
    // The cascades are refreshed so that the new child picks up this node's displayed colour or
    // opacity.
    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    // A linear search in current list order returns the first match, so with duplicate tags the
    // earlier entry wins.
    for (Node* child : _protectedChildren)
        if (child && child->getTag() == tag)
            return child;
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    // Null children and children not in this list are ignored, so a second removal of the same
    // child does nothing.
    if (!child || _protectedChildren.empty())
        return;
    if (_protectedChildren.getIndex(child) < 0)
        return;
    // Exit hooks run only while running, matching the enter done in addProtectedChild.
    if (_running)
    {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    // The hooks may have changed the list; erase the child wherever it is now.
    _protectedChildren.eraseObject(child);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    Node* child = getProtectedChildByTag(tag);
    if (!child)
    {
        // A missing tag is logged and nothing else happens.
        log("tessera: removeChildByTag(tag = %d): child not found!", tag);
        return;
    }
    removeProtectedChild(child, cleanup);
}

// This form always cleans up.
void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    // The loop runs over a copy so that hooks which change the list cannot disturb it; the list
    // itself is cleared only after every child is detached.
    const Vector<Node*> children = _protectedChildren;
    for (Node* child : children)
    {
        if (_running)
        {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    _protectedChildren.clear();
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    // Only the dirty flag and the arrival order change here; the position moves at the next sort.
    // Membership in the list is not checked.
    if (!child)
        return;
    _reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (!_reorderProtectedChildDirty)
        return;
    std::vector<Node*>& children = _protectedChildren.data();
    // std::sort is not stable, so ties on z are broken by arrival. For example, two children at z
    // 0 that arrived as 5 and 3 end up ordered 3, then 5.
    std::sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
        const int za = a->getLocalZOrder();
        const int zb = b->getLocalZOrder();
        return za != zb ? za < zb : a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    _reorderProtectedChildDirty = false;
    // A sort that ran asks the director for a redraw.
    _director->setDirtyDraw();
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // A list pass may begin (or end) inside this visit, so the manager is asked each time.
    auto hierarchy = [] { return HierarchyDrawManager::isActive() ? HierarchyDrawManager::getInstance() : nullptr; };
    if (HierarchyDrawManager* manager = hierarchy())
        manager->onVisit(this);

    // The flags returned here go to every child, and the pushed model-view matrix is the parent
    // transform they receive.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Both lists are sorted first, because the split at z zero below relies on negative entries
    // coming first.
    sortAllChildren();
    sortAllProtectedChildren();

    auto visitChild = [&](Node* child) {
        if (HierarchyDrawManager* manager = hierarchy())
            manager->onSiblingVisit(child);
        child->visit(renderer, _modelViewTransform, flags);
    };

    // Counts read once; bounds checked so that a change during the visit cannot read past a list.
    const ssize_t count = _children.size();
    const ssize_t protectedCount = _protectedChildren.size();
    ssize_t i = 0;
    ssize_t j = 0;
    for (; i < count && i < _children.size(); ++i)
    {
        Node* child = _children.at(i);
        // The first child with z of zero or more, or a null entry, ends the negative pass; i and j
        // stay there for the second pass.
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitChild(child);
    }
    for (; j < protectedCount && j < _protectedChildren.size(); ++j)
    {
        Node* child = _protectedChildren.at(j);
        if (!child || child->getLocalZOrder() >= 0)
            break;
        visitChild(child);
    }

    if (isVisitableByVisitingCamera())
        drawOrDefer(renderer, flags);

    // Non-negative protected children are visited before the non-negative ordinary ones. For
    // example, ordinary at z -1 and 2 with protected at -2 and 1 are visited as ordinary -1,
    // protected -2, the node, protected 1, ordinary 2.
    for (; j < protectedCount && j < _protectedChildren.size(); ++j)
        visitChild(_protectedChildren.at(j));
    for (; i < count && i < _children.size(); ++i)
        visitChild(_children.at(i));

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The manager is asked again, so the end of a pass that this visit began or ended is still
    // reported.
    if (HierarchyDrawManager* manager = hierarchy())
        manager->onVisitEnd(this);
}

void ProtectedNode::onEnter()
{
    // Each hook runs on the base first, then on the protected children in list order, reading the
    // size again at every step.
    Node::onEnter();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onEnter();
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onEnterTransitionDidFinish();
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onExitTransitionDidStart();
}

void ProtectedNode::onExit()
{
    Node::onExit();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->onExit();
}

// Cleanup recurses the same way, base first.
void ProtectedNode::cleanup()
{
    Node::cleanup();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->cleanup();
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    // Protected children always follow, cascading or not.
    for (Node* child : _protectedChildren)
        child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    // Colour follows the same rule as opacity, whether or not cascading is on.
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _protectedChildren)
        child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    // The node shows its own opacity again, and both lists are recomputed against full opacity.
    _displayedOpacity = _realOpacity;
    for (Node* child : _children)
        child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren)
        child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor()
{
    // Children of both lists are recomputed against white.
    const Color3B white(255, 255, 255);
    for (Node* child : _children)
        child->updateDisplayedColor(white);
    for (Node* child : _protectedChildren)
        child->updateDisplayedColor(white);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    // Protected children follow only when applyChildren is set, and then they always pass the mask
    // on to their own children.
    if (applyChildren)
    {
        for (Node* child : _protectedChildren)
            child->setCameraMask(mask, true);
    }
}

void ProtectedNode::setGlobalZOrder(float globalZOrder)
{
    // Every protected child gets the same global z as this node.
    Node::setGlobalZOrder(globalZOrder);
    for (Node* child : _protectedChildren)
        child->setGlobalZOrder(globalZOrder);
}

} // namespace tessera
