/*
 * Clips a subtree with the GL scissor test by queuing one command before Node::visit and one after
 * it. Both run at render time, so the box is computed from the node's scale and position as they
 * stand when the queue is drawn.
 */
#include "scene/ClippingRectangleNode.h"

#include <new>

#include "core/Director.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace tessera {

ClippingRectangleNode::ClippingRectangleNode()
{
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
}

ClippingRectangleNode::~ClippingRectangleNode() = default;

ClippingRectangleNode* ClippingRectangleNode::create()
{
    return createWith(new (std::nothrow) ClippingRectangleNode());
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    return createWith(new (std::nothrow) ClippingRectangleNode(), [&](ClippingRectangleNode* node) {
        if (!node->init())
            return false;
        node->setClippingRegion(clippingRegion);
        return true;
    });
}

void ClippingRectangleNode::onBeforeVisitScissor()
{
    if (!_clippingEnabled)
        return;
    glEnable(GL_SCISSOR_TEST);

    float scaleX = _scaleX;
    float scaleY = _scaleY;
    // The scale is the product along the parent chain. Example: own scale 2 under a parent of 0.5
    // gives 1, so a region 100 wide stays 100 points wide.
    for (const Node* parent = _parent; parent; parent = parent->getParent())
    {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    const Vec2 origin = convertToWorldSpace(_clippingRegion.origin);
    float x = origin.x;
    float y = origin.y;
    float width = _clippingRegion.size.width * scaleX;
    float height = _clippingRegion.size.height * scaleY;
    // A flipped (negative) scale extends the box the other way; GL refuses a
    // negative size and would keep a stale box.
    if (width < 0)
    {
        // Example: width -100 with x at 50 becomes x -50 and width 100, so it covers the same
        // span.
        x += width;
        width = -width;
    }
    if (height < 0)
    {
        y += height;
        height = -height;
    }
    if (GLView* view = _director->getOpenGLView())
        view->setScissorInPoints(x, y, width, height);
}

void ClippingRectangleNode::onAfterVisitScissor()
{
    if (_clippingEnabled)
        glDisable(GL_SCISSOR_TEST);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Both commands take the node's global z, so they sort around the subtree's commands.
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

} // namespace tessera
