// Node: the visit, the camera mask, and the colour and opacity cascade.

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
            const float* a = parentTransform.m;
            const float* b = local.m;
            float* r = _modelViewTransform.m;
            if (!_modelViewPlanar)
                _modelViewTransform = Mat4::IDENTITY;
            const float r0 = a[0] * b[0] + a[4] * b[1];
            const float r1 = a[1] * b[0] + a[5] * b[1];
            const float r4 = a[0] * b[4] + a[4] * b[5];
            const float r5 = a[1] * b[4] + a[5] * b[5];
            const float r12 = a[0] * b[12] + a[4] * b[13] + a[12];
            const float r13 = a[1] * b[12] + a[5] * b[13] + a[13];
            const float r10 = a[10] * b[10];
            const float r14 = a[10] * b[14] + a[14];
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

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// GCC names the function a virtual call would reach (a bound member function
// converted to a plain one). Most nodes of a tree keep Node's own visit and
// draw: the visit then runs inline, and a plain node's empty draw not at all.
inline VisitFunction visitOf(Node* node) { return (VisitFunction)(node->*static_cast<VisitMember>(&Node::visit)); }
inline VisitFunction drawOf(Node* node) { return (VisitFunction)(node->*static_cast<VisitMember>(&Node::draw)); }
// Node's own, as its constructor reaches them.
VisitFunction s_nodeVisit = nullptr;
VisitFunction s_nodeDraw = nullptr;
inline bool hasNodeVisit(Node* node) { return visitOf(node) == s_nodeVisit; }
inline bool drawsNothing(Node* node) { return drawOf(node) == s_nodeDraw; }
#else
inline bool hasNodeVisit(Node*) { return false; }
inline bool drawsNothing(Node*) { return false; }
#endif

} // namespace

void Node::noteOwnVisitAndDraw()
{
#if defined(__GNUC__) && !defined(__clang__)
    // Called by Node's constructor, where virtual calls reach Node's own
    // functions; once, and every later constructor waits for that.
    static const bool noted = [this] {
        s_nodeVisit = visitOf(this);
        s_nodeDraw = drawOf(this);
        return true;
    }();
    (void)noted;
#endif
}

// Most nodes of a frame are leaves, and most of those unchanged under
// unchanged parents: they only draw, with their cached matrix lent as the
// model-view top. Inline in the children's loop for every child that keeps
// Node's own visit.
__attribute__((always_inline)) inline void Node::visitAsNode(Renderer* renderer, const Mat4& parentTransform,
                                                             uint32_t parentFlags)
{
    if (!_visible)
        return;
    if (!_children.empty() || HierarchyDrawManager::isActive())
    {
        visitChangedOrParent(renderer, parentTransform, parentFlags);
        return;
    }
    uint32_t flags = parentFlags;
    if ((parentFlags & VISIT_DIRTY_MASK) | _transformUpdated | _contentSizeDirty | _usingNormalizedPosition)
        flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera() && !drawsNothing(this))
    {
        const Director::LentMatrix outer = _director->lendModelView(_modelViewTransform);
        draw(renderer, _modelViewTransform, flags);
        _director->endModelView(outer);
    }
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    visitAsNode(renderer, parentTransform, parentFlags);
}

// A child's visit; Node's own is taken inline.
__attribute__((always_inline)) inline void Node::visitChild(Node* child, Renderer* renderer, const Mat4& transform,
                                                            uint32_t flags)
{
    if (hasNodeVisit(child))
        child->visitAsNode(renderer, transform, flags);
    else
        child->visit(renderer, transform, flags);
}

void Node::visitChangedOrParent(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (HierarchyDrawManager::isActive())
        HierarchyDrawManager::getInstance()->onVisit(this);

    // Nothing changed here or above: the cached model-view matrix stands.
    uint32_t flags = parentFlags;
    if ((parentFlags & VISIT_DIRTY_MASK) || _transformUpdated || _contentSizeDirty || _usingNormalizedPosition)
        flags = processParentFlags(parentTransform, parentFlags);
    // The top of the model-view stack while the subtree is visited, lent rather than copied.
    const Director::LentMatrix outer = _director->lendModelView(_modelViewTransform);

    const bool drawSelf = isVisitableByVisitingCamera();
    // Children must not be added or removed during the visit; the bound is
    // still read afresh so that doing it cannot read past the list.
    const std::vector<Node*>& children = _children.data();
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
            visitChild(child, renderer, _modelViewTransform, flags);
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
        visitChild(children[i], renderer, _modelViewTransform, flags);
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
