/*
 * Provides the grid action bases and two instant grid actions. At start, GridAction looks for a
 * NodeGrid target. If the node's grid has a positive reuse count and matches in kind and size, it
 * is reused. Otherwise an active old grid is switched off and the grid built by the virtual
 * getGrid is installed. The vertex and tiled subclasses build their own grid kind and read or
 * write vertices and tiles through the node's current grid. They give zeros or do nothing when
 * that grid is absent or of the other kind. StopGrid switches the grid off, and ReuseGrid adds to
 * its reuse count.
 */
#include "effects/ActionGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "core/Log.h"
#include "effects/ActionReverseTime.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"

namespace tessera {

namespace {

// The node as a grid node; a line for anything else (a null target says nothing).
NodeGrid* asGridNode(Node* target, const char* who)
{
    // dynamic_cast yields null for a null target too, so callers need only the one null check.
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (target && !node)
        log("%s : the target is not a NodeGrid, its grid is left alone", who);
    return node;
}

// Loop bound for one axis: the action's count, never more than the grid has.
int boundOf(float actionCount, float gridCount)
{
    const float count = std::min(actionCount, gridCount);
    // For example, an action count of 3.7 on a grid of 5 gives 3, and 8 on 5 gives 5; 0.5 or a
    // negative count gives 0.
    return count >= 1.0f ? static_cast<int>(count) : 0;
}

} // namespace

// --- GridAction --------------------------------------------------------------------

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    // A failed base init is passed on and leaves the grid size unset.
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _gridSize = gridSize;
    return true;
}

// Depends on the subclass's clone; the base clone gives null.
ActionInterval* GridAction::reverse() const { return ReverseTime::create(clone()); }

GridBase* GridAction::getGrid() { return nullptr; }

bool GridAction::isOwnKind(GridBase* grid) const
{
    // NONE, the base's kind, matches no grid, so a plain GridAction never reuses one.
    switch (_gridKind)
    {
    case GridKind::VERTEX:
        return dynamic_cast<Grid3D*>(grid) != nullptr;
    case GridKind::TILED:
        return dynamic_cast<TiledGrid3D*>(grid) != nullptr;
    default:
        return false;
    }
}

void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = asGridNode(target, "GridAction::startWithTarget");
    if (!_gridNodeTarget)
        return;

    GridBase* grid = _gridNodeTarget->getGrid();
    // Kept only when it is what this action would install: active, of its
    // kind and of its size (a wrong-size mesh would be read past its end).
    if (grid && grid->getReuseGrid() > 0 && grid->isActive() && grid->getGridSize().width == _gridSize.width &&
        grid->getGridSize().height == _gridSize.height && isOwnKind(grid))
    {
        grid->reuse();
        return;
    }

    // Also reached when a reuse count is set but the grid does not fit; that grid is switched off
    // and replaced.
    if (grid && grid->isActive())
        grid->setActive(false);
    // Virtual: each subclass builds its own kind, sized to _gridSize over the node's grid
    // rectangle. That is why _gridNodeTarget must be set before this call.
    GridBase* fresh = getGrid();
    // No grid of that size can be made (logged): the node draws plainly.
    if (!fresh)
        return;
    _gridNodeTarget->setGrid(fresh);
    fresh->setActive(true);
}

void GridAction::stop()
{
    // After this, the vertex and tile accessors return zeros and change nothing until the action
    // starts again.
    _gridNodeTarget = nullptr;
    ActionInterval::stop();
}

// --- Grid3DAction ------------------------------------------------------------------

GridBase* Grid3DAction::getGrid()
{
    return Grid3D::create(_gridSize, _gridNodeTarget ? _gridNodeTarget->getGridRect() : Rect::ZERO);
}

Grid3D* Grid3DAction::vertexGrid() const
{
    return _gridNodeTarget ? dynamic_cast<Grid3D*>(_gridNodeTarget->getGrid()) : nullptr;
}

// Callers loop over 0..columns inclusive, since n cells have n + 1 points per axis.
void Grid3DAction::pointRange(const Grid3D* grid, int* columns, int* rows) const
{
    *columns = boundOf(_gridSize.width, grid->getGridSize().width);
    *rows = boundOf(_gridSize.height, grid->getGridSize().height);
}

Vec3 Grid3DAction::getVertex(const Vec2& position) const
{
    const Grid3D* grid = vertexGrid();
    return grid ? grid->getVertex(position) : Vec3::ZERO;
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const
{
    const Grid3D* grid = vertexGrid();
    return grid ? grid->getOriginalVertex(position) : Vec3::ZERO;
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex)
{
    if (Grid3D* grid = vertexGrid())
        grid->setVertex(position, vertex);
}

Rect Grid3DAction::getGridRect() const
{
    const GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    return grid ? grid->getGridRect() : Rect::ZERO;
}

// --- TiledGrid3DAction -------------------------------------------------------------

GridBase* TiledGrid3DAction::getGrid()
{
    return TiledGrid3D::create(_gridSize, _gridNodeTarget ? _gridNodeTarget->getGridRect() : Rect::ZERO);
}

TiledGrid3D* TiledGrid3DAction::tiledGrid() const
{
    return _gridNodeTarget ? dynamic_cast<TiledGrid3D*>(_gridNodeTarget->getGrid()) : nullptr;
}

void TiledGrid3DAction::tileRange(const TiledGrid3D* grid, int* columns, int* rows) const
{
    *columns = boundOf(_gridSize.width, grid->getGridSize().width);
    *rows = boundOf(_gridSize.height, grid->getGridSize().height);
}

bool TiledGrid3DAction::isTileInGrid(const Vec2& position) const
{
    // Checked against the action's size, not the grid's. With a size of 4 x 3, (3, 2) passes,
    // while (4, 0), (-1, 0) and (1.5, 0) fail.
    return position.x >= 0.0f && position.y >= 0.0f && position.x < _gridSize.width && position.y < _gridSize.height &&
           std::floor(position.x) == position.x && std::floor(position.y) == position.y;
}

Quad3 TiledGrid3DAction::getTile(const Vec2& position) const
{
    const TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getTile(position) : Quad3();
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const
{
    const TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getOriginalTile(position) : Quad3();
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords)
{
    if (TiledGrid3D* grid = tiledGrid())
        grid->setTile(position, coords);
}

// --- StopGrid ----------------------------------------------------------------------

StopGrid* StopGrid::create()
{
    // There is no state to set, so init always succeeds.
    return createWith(new (std::nothrow) StopGrid(), [](StopGrid*) { return true; });
}

void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = asGridNode(target, "StopGrid::startWithTarget");
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid && grid->isActive())
        grid->setActive(false);
}

StopGrid* StopGrid::clone() const { return StopGrid::create(); }

StopGrid* StopGrid::reverse() const { return clone(); }

// --- ReuseGrid ---------------------------------------------------------------------

ReuseGrid* ReuseGrid::create(int times)
{
    return createWith(new (std::nothrow) ReuseGrid(), [&](ReuseGrid* action) { return action->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times)
{
    // Any value is taken, zero and negative included; it is only added to the grid at start.
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = asGridNode(target, "ReuseGrid::startWithTarget");
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    // An absent or inactive grid gets no count, so ReuseGrid has effect only while the grid is on.
    if (grid && grid->isActive())
    {
        // Counts come from scripts: saturate rather than overflow.
        const long long count = static_cast<long long>(grid->getReuseGrid()) + _times;
        // For example, a count of INT_MAX - 2 plus 5 stays at INT_MAX instead of wrapping.
        grid->setReuseGrid(static_cast<int>(std::clamp<long long>(count, INT_MIN, INT_MAX)));
    }
}

ReuseGrid* ReuseGrid::clone() const { return ReuseGrid::create(_times); }

// Same as clone: adding reuses has no opposite here.
ReuseGrid* ReuseGrid::reverse() const { return ReuseGrid::create(_times); }

} // namespace tessera
