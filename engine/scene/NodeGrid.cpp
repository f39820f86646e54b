/*
 * Draws the target and the children of this node between two custom render commands that call the
 * grid's beforeDraw and afterDraw when the grid is set and active. visit pushes a render group and
 * the model-view matrix, queues the begin command, visits the target and then the children, queues
 * the end command, and pops in reverse order. setGrid and setTarget each hold one retain on their
 * value, and the destructor releases it. The _visiting flag makes a nested visit of this same node
 * return.
 */
#include "scene/NodeGrid.h"

#include <new>

#include "core/Director.h"
#include "renderer/Renderer.h"
#include "scene/GridBase.h"

namespace tessera {

NodeGrid* NodeGrid::create() { return createWith(new (std::nothrow) NodeGrid()); }

NodeGrid* NodeGrid::create(const Rect& rect)
{
    // The rect is stored only after init succeeds, and the lambda returns false otherwise.
    return createWith(new (std::nothrow) NodeGrid(), [&](NodeGrid* node) {
        if (!node->init())
            return false;
        node->setGridRect(rect);
        return true;
    });
}

NodeGrid::~NodeGrid()
{
    if (_gridTarget)
        _gridTarget->release();
    if (_nodeGrid)
        _nodeGrid->release();
}

void NodeGrid::setGrid(GridBase* grid)
{
    if (grid == _nodeGrid)
        return;
    // The new grid is retained before the old one is released, so it stays alive even if the old
    // grid held its only other reference.
    if (grid)
        grid->retain();
    if (_nodeGrid)
        _nodeGrid->release();
    _nodeGrid = grid;
    _director->setDirtyDraw();
}

void NodeGrid::setTarget(Node* target)
{
    if (target == _gridTarget)
        return;
    if (target)
        target->retain();
    if (_gridTarget)
        _gridTarget->release();
    _gridTarget = target;
    _director->setDirtyDraw();
}

void NodeGrid::onGridBeginDraw()
{
    if (_nodeGrid && _nodeGrid->isActive())
        _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw()
{
    if (_nodeGrid && _nodeGrid->isActive())
        _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A target that contains this node would otherwise recurse without end.
    if (!_visible || _visiting)
        return;
    _visiting = true;

    // A transform change here or in any ancestor forces the model-view matrix to be rebuilt. The
    // same flag is passed on to the target and the children below.
    const bool dirty = (parentFlags & VISIT_TRANSFORM_DIRTY) || _transformUpdated;
    if (dirty)
    {
        Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
        _modelViewPlanar = isPlanar(_modelViewTransform);
    }
    if (_transformUpdated)
        _director->setDirtyDraw();
    _transformUpdated = false;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Retained for the visit: a child's visit may replace the grid.
    GridBase* grid = _nodeGrid;
    if (grid)
        grid->retain();
    // This default value is only a placeholder, since the projection is restored only when the
    // grid was active.
    Director::Projection beforeProjection = Director::Projection::DEFAULT;
    const bool gridActive = grid && grid->isActive();
    if (gridActive)
    {
        beforeProjection = _director->getProjection();
        grid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    const uint32_t flags = dirty ? static_cast<uint32_t>(VISIT_TRANSFORM_DIRTY) : 0u;
    if (_gridTarget)
        _gridTarget->visit(renderer, _modelViewTransform, flags);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty())
    {
        sortAllChildren();
        // The bound is read again: a child's visit must not make the loop read past the list.
        ssize_t i = 0;
        // The first loop stops at the first null child or at the first child with a non-negative z
        // order. The second loop resumes from that index, so every child is visited once, on one
        // side of draw.
        for (; i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            if (!child || child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i)
        {
            if (Node* child = _children.at(i))
                child->visit(renderer, _modelViewTransform, flags);
        }
    }
    else if (visibleByCamera)
    {
        draw(renderer, _modelViewTransform, flags);
    }

    // This restores the projection that was in place before set2DProjection. The grid's afterDraw
    // runs later, when the end command executes.
    if (gridActive)
        _director->setProjection(beforeProjection);
    if (grid)
        grid->release();

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this] { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);

    // Group and matrix are popped in the reverse of the order they were pushed.
    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _visiting = false;
}

} // namespace tessera
