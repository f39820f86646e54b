// Node: the visit, the camera mask, and the colour and opacity cascade.

#include <cstddef>
#include <cstring>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/QWHierarchyDraw.h"

namespace tessera {

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (static_cast<unsigned short>(camera->getCameraFlag()) & _cameraMask) != 0;
}

bool Node::isVisibleInGlobal() const
{
    for (const Node* node = this; node; node = node->_parent)
        if (!node->_visible)
            return false;
    return true;
}

void Node::setVisible(bool visible)
{
    if (visible == _visible)
        return;
    _visible = visible;
    // Its transform was not refreshed while hidden.
    if (_visible)
        markTransformDirty();
    _director->setDirtyDraw();
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren)
    {
        for (Node* child : _children)
            child->setCameraMask(mask, applyChildren);
    }
}

inline void Node::setPlanarModelView(const Mat4& parentTransform, const PlanarTerms& b)
{
    const float* a = parentTransform.m;
    float* r = _modelViewTransform.m;
    if (!_modelViewPlanar)
        _modelViewTransform = Mat4::IDENTITY;
    const float r0 = a[0] * b.m0 + a[4] * b.m1;
    const float r1 = a[1] * b.m0 + a[5] * b.m1;
    const float r4 = a[0] * b.m4 + a[4] * b.m5;
    const float r5 = a[1] * b.m4 + a[5] * b.m5;
    const float r12 = a[0] * b.m12 + a[4] * b.m13 + a[12];
    const float r13 = a[1] * b.m12 + a[5] * b.m13 + a[13];
    const float r10 = a[10] * b.m10;
    const float r14 = a[10] * b.m14 + a[14];
    r[0] = r0;
    r[1] = r1;
    r[4] = r4;
    r[5] = r5;
    r[10] = r10;
    r[12] = r12;
    r[13] = r13;
    r[14] = r14;
    _modelViewPlanar = true;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_usingNormalizedPosition && ((parentFlags & VISIT_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty))
    {
        if (_parent)
        {
            const Size& size = _parent->getContentSize();
            _position.x = _normalizedPosition.x * size.width;
            _position.y = _normalizedPosition.y * size.height;
        }
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    if (!isVisitableByVisitingCamera())
        return parentFlags;

    uint32_t flags = parentFlags;
    if (_transformUpdated)
        flags |= VISIT_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= VISIT_CONTENT_SIZE_DIRTY;
    // The only matrix work of a visit, and only on the dirty path: a 2D
    // affine product when both matrices are flat (no 3D rotation or
    // perspective), the full product otherwise.
    if (flags & VISIT_DIRTY_MASK)
    {
        const Mat4& local = getNodeToParentTransform();
        // The parent's matrix is read anyway, and is in cache for all its children.
        if (&local == &_transform && _transformPlanar && isPlanar(parentTransform))
        {
            setPlanarModelView(parentTransform, PlanarTerms::of(local));
        }
        else
        {
            Mat4::multiply(parentTransform, local, &_modelViewTransform);
            _modelViewPlanar = isPlanar(_modelViewTransform);
        }
    }
    if (_transformUpdated || _contentSizeDirty)
        _director->setDirtyDraw();
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

namespace {

// Starts loading a node the visit reaches soon: its flags, children and model-view matrix.
inline void prefetchNode(const Node* node)
{
    __builtin_prefetch(node);
    __builtin_prefetch(reinterpret_cast<const char*>(node) + 64);
}

using VisitMember = void (Node::*)(Renderer*, const Mat4&, uint32_t);
using VisitFunction = void (*)(Node*, Renderer*, const Mat4&, uint32_t);
using TransformMember = const Mat4& (Node::*)() const;
using TransformFunction = const Mat4& (*)(const Node*);

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// GCC names the function a virtual call would reach (a bound member function
// converted to a plain one). Most nodes of a tree keep Node's own visit, draw
// and matrix: the visit then runs inline, a plain node's empty draw not at
// all, and a moved leaf's matrix is placed without asking for it.
inline VisitFunction visitOf(Node* node) { return (VisitFunction)(node->*static_cast<VisitMember>(&Node::visit)); }
inline VisitFunction drawOf(Node* node) { return (VisitFunction)(node->*static_cast<VisitMember>(&Node::draw)); }
inline TransformFunction transformOf(const Node* node)
{
    return (TransformFunction)(node->*static_cast<TransformMember>(&Node::getNodeToParentTransform));
}
// Node's own, as its constructor reaches them.
VisitFunction s_nodeVisit = nullptr;
VisitFunction s_nodeDraw = nullptr;
TransformFunction s_nodeTransform = nullptr;
inline bool hasNodeVisit(Node* node) { return visitOf(node) == s_nodeVisit; }
inline bool drawsNothing(Node* node) { return drawOf(node) == s_nodeDraw; }
inline bool hasNodeTransform(const Node* node) { return transformOf(node) == s_nodeTransform; }
#else
inline bool hasNodeVisit(Node*) { return false; }
inline bool drawsNothing(Node*) { return false; }
inline bool hasNodeTransform(const Node*) { return false; }
#endif

} // namespace

void Node::noteOwnVisitAndDraw()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Node, _contentSizeDirty) == offsetof(Node, _transformUpdated) + 1 &&
                      offsetof(Node, _usingNormalizedPosition) == offsetof(Node, _transformUpdated) + 2 &&
                      offsetof(Node, _transformDirty) == offsetof(Node, _transformUpdated) + 3,
                  "placementWord reads the four flags as one word");
#define TS_NODE_FIELD_ON_LINE(field, line)                                                                             \
    static_assert(offsetof(Node, field) / 64 == (line) &&                                                              \
                      (offsetof(Node, field) + sizeof(Node::field) - 1) / 64 == (line),                                \
                  #field " belongs on line " #line " of the node")
    // A move: the flags, the position and the director; an unchanged leaf: the flags alone.
    TS_NODE_FIELD_ON_LINE(_cameraMask, 0);
    TS_NODE_FIELD_ON_LINE(_visible, 0);
    TS_NODE_FIELD_ON_LINE(_transformUpdated, 0);
    TS_NODE_FIELD_ON_LINE(_transformDirty, 0);
    TS_NODE_FIELD_ON_LINE(_inverseDirty, 0);
    TS_NODE_FIELD_ON_LINE(_positionMoved, 0);
    TS_NODE_FIELD_ON_LINE(_modelViewPlanar, 0);
    TS_NODE_FIELD_ON_LINE(_flatLocal, 0);
    TS_NODE_FIELD_ON_LINE(_hasChildren, 0);
    TS_NODE_FIELD_ON_LINE(_position, 0);
    TS_NODE_FIELD_ON_LINE(_positionZ, 0);
    TS_NODE_FIELD_ON_LINE(_globalZOrder, 0);
    TS_NODE_FIELD_ON_LINE(_director, 0);
    static_assert(offsetof(Node, _modelViewTransform) == 64, "the model-view matrix fills line 1");
    // What the visit of a moved leaf and a sprite's draw read besides.
    TS_NODE_FIELD_ON_LINE(_scaleZ, 2);
    TS_NODE_FIELD_ON_LINE(_flat, 2);
    TS_NODE_FIELD_ON_LINE(_children, 2);
    TS_NODE_FIELD_ON_LINE(_contentSize, 2);
#undef TS_NODE_FIELD_ON_LINE
#pragma GCC diagnostic pop
#if defined(__GNUC__) && !defined(__clang__)
    // Called by Node's constructor, where virtual calls reach Node's own
    // functions; once, and every later constructor waits for that.
    static const bool noted = [this] {
        s_nodeVisit = visitOf(this);
        s_nodeDraw = drawOf(this);
        s_nodeTransform = transformOf(this);
        return true;
    }();
    (void)noted;
#endif
}

__attribute__((always_inline)) inline uint32_t Node::placementWord() const
{
    uint32_t word;
    std::memcpy(&word, &_transformUpdated, sizeof(word));
    return word;
}

__attribute__((always_inline)) inline bool Node::isFlatLeafPlaceable(bool parentPlanar) const
{
    // Overrides of getNodeToParentTransform are asked, as the full road asks them.
    return _flatLocal && parentPlanar && !_transformDirty && !_usingNormalizedPosition && hasNodeTransform(this);
}

__attribute__((always_inline)) inline Node::PlanarTerms Node::flatTerms() const
{
    return {_flat.a,   _flat.b, _flat.c, _flat.d, _scaleZ, _position.x + _flat.shiftX, _position.y + _flat.shiftY,
            _positionZ};
}

bool Node::flatNodeToParent(PlanarTerms& terms) const
{
    if (!isFlatLeafPlaceable(true))
        return false;
    terms = flatTerms();
    return true;
}

__attribute__((always_inline)) inline uint32_t Node::placeFlatLeaf(const Mat4& parentTransform, uint32_t parentFlags)
{
    const uint32_t flags = parentFlags | (_transformUpdated ? VISIT_TRANSFORM_DIRTY : 0u) |
                           (_contentSizeDirty ? VISIT_CONTENT_SIZE_DIRTY : 0u);
    // A moved node's own translation is placed when someone asks for it.
    setPlanarModelView(parentTransform, flatTerms());
    if (_transformUpdated || _contentSizeDirty)
        _director->setDirtyDraw();
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

// Most nodes of a frame are leaves, and most of those unchanged under
// unchanged parents: they only draw, with their cached matrix lent as the
// model-view top. Inline in the children's loop for every child that keeps
// Node's own visit.
__attribute__((always_inline)) inline void Node::visitAsNode(Renderer* renderer, const Mat4& parentTransform,
                                                             uint32_t parentFlags, bool parentPlanar)
{
    if (!_visible)
        return;
    if (_hasChildren || HierarchyDrawManager::isActive())
    {
        visitChangedOrParent(renderer, parentTransform, parentFlags);
        return;
    }
    uint32_t flags = parentFlags;
    if ((parentFlags & VISIT_DIRTY_MASK) | placementWord())
    {
        if (isVisitableByVisitingCamera() && isFlatLeafPlaceable(parentPlanar))
            flags = placeFlatLeaf(parentTransform, parentFlags);
        else
        {
            flags = processParentFlags(parentTransform, parentFlags);
            if (!isVisitableByVisitingCamera())
                return;
        }
    }
    // An unchanged node that draws nothing needs no camera.
    else if (drawsNothing(this) || !isVisitableByVisitingCamera())
        return;
    if (!drawsNothing(this))
    {
        const Director::LentMatrix outer = _director->lendModelView(_modelViewTransform);
        draw(renderer, _modelViewTransform, flags);
        _director->endModelView(outer);
    }
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    visitAsNode(renderer, parentTransform, parentFlags, isPlanar(parentTransform));
}

// A child's visit; Node's own is taken inline.
__attribute__((always_inline)) inline void Node::visitChild(Node* child, Renderer* renderer, const Mat4& transform,
                                                            uint32_t flags, bool planar)
{
    if (hasNodeVisit(child))
        child->visitAsNode(renderer, transform, flags, planar);
    else
        child->visit(renderer, transform, flags);
}

void Node::visitChangedOrParent(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (HierarchyDrawManager::isActive())
        HierarchyDrawManager::getInstance()->onVisit(this);

    // Nothing changed here or above: the cached model-view matrix stands.
    uint32_t flags = parentFlags;
    if ((parentFlags & VISIT_DIRTY_MASK) | placementWord())
        flags = processParentFlags(parentTransform, parentFlags);
    // The top of the model-view stack while the subtree is visited, lent rather than copied.
    const Director::LentMatrix outer = _director->lendModelView(_modelViewTransform);

    const bool drawSelf = isVisitableByVisitingCamera();
    const bool planar = isPlanar(_modelViewTransform);
    // Children must not be added or removed during the visit; the bound is
    // still read afresh so that doing it cannot read past the list.
    const std::vector<Node*>& children = _children.data();
    _hasChildren = !children.empty();
    size_t i = 0;
    if (!children.empty())
    {
        sortAllChildren();
        for (; i < children.size(); ++i)
        {
            Node* child = children[i];
            if (child->_localZOrder >= 0)
                break;
            if (i + 4 < children.size())
                prefetchNode(children[i + 4]);
            visitChild(child, renderer, _modelViewTransform, flags, planar);
        }
    }
    if (drawSelf)
    {
        if (HierarchyDrawManager::isActive())
            drawOrDefer(renderer, flags);
        else
            draw(renderer, _modelViewTransform, flags);
    }
    for (; i < children.size(); ++i)
    {
        if (i + 4 < children.size())
            prefetchNode(children[i + 4]);
        visitChild(children[i], renderer, _modelViewTransform, flags, planar);
    }

    _director->endModelView(outer);
    if (HierarchyDrawManager::isActive())
        HierarchyDrawManager::getInstance()->onVisitEnd(this);
}

void Node::drawOrDefer(Renderer* renderer, uint32_t flags)
{
    if (HierarchyDrawManager::isActive())
    {
        HierarchyDrawManager* manager = HierarchyDrawManager::getInstance();
        if (manager->isInHierarchyMode())
        {
            manager->pushDraw(this, flags);
            return;
        }
    }
    draw(renderer, _modelViewTransform, flags);
}

void Node::visit()
{
    visit(_director->getRenderer(), _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
          VISIT_TRANSFORM_DIRTY);
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw() { draw(_director->getRenderer(), _modelViewTransform, VISIT_TRANSFORM_DIRTY); }

// --- colour and opacity --------------------------------------------------------------

namespace {

uint8_t scaled(uint8_t value, uint8_t parent) { return static_cast<uint8_t>(value * parent / 255.0); }

} // namespace

void Node::setOpacity(uint8_t opacity)
{
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = scaled(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled)
    {
        for (Node* child : _children)
            child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (_cascadeOpacityEnabled == enabled)
        return;
    _cascadeOpacityEnabled = enabled;
    if (enabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled())
        parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    for (Node* child : _children)
        child->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = scaled(_realColor.r, parentColor.r);
    _displayedColor.g = scaled(_realColor.g, parentColor.g);
    _displayedColor.b = scaled(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled)
    {
        for (Node* child : _children)
            child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (_cascadeColorEnabled == enabled)
        return;
    _cascadeColorEnabled = enabled;
    if (enabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::updateCascadeColor()
{
    Color3B parentColor(255, 255, 255);
    if (_parent && _parent->isCascadeColorEnabled())
        parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    for (Node* child : _children)
        child->updateDisplayedColor(Color3B(255, 255, 255));
}

void Node::updateColor() { _director->setDirtyDraw(); }

} // namespace tessera
