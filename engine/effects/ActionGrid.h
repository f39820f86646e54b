#pragma once

#include "core/math/Geometry.h"
#include "core/math/Vec3.h"
#include "effects/ActionInstant.h"
#include "effects/ActionInterval.h"
#include "scene/GridBase.h"

namespace tessera {

class Grid3D;
class NodeGrid;
class TiledGrid3D;

// An interval action on a grid node: at start it makes sure the node shows an
// active grid of the action's kind and size (a fresh one unless the node's
// grid was marked for reuse and fits), and each update moves the grid's
// vertices or tiles from the positions the grid was built with. A target that
// is not a NodeGrid gets no grid and the updates do nothing.
class GridAction : public ActionInterval
{
public:
    GridAction() = default;

    // Abstract: null.
    GridAction* clone() const override { return nullptr; }
    // A copy played backwards in time.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // A new grid of the action's size over the target's grid rectangle; null here.
    virtual GridBase* getGrid();

    using ActionInterval::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize);
    const Size& getGridSize() const { return _gridSize; }

protected:
    enum class GridKind
    {
        NONE,
        VERTEX,
        TILED,
    };

    ~GridAction() override = default;

    // Whether the grid is one this action can work on and keep.
    bool isOwnKind(GridBase* grid) const;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;
    GridKind _gridKind = GridKind::NONE;
};

// Works on a vertex grid (Grid3D).
class Grid3DAction : public GridAction
{
public:
    Grid3DAction() { _gridKind = GridKind::VERTEX; }

    GridBase* getGrid() override;

    // The target's grid, when it is a vertex grid; otherwise (0, 0, 0) and nothing.
    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);
    // The target grid's rectangle; Rect::ZERO before the action starts.
    Rect getGridRect() const;

protected:
    ~Grid3DAction() override = default;

    // The target's grid as a vertex grid, or null.
    Grid3D* vertexGrid() const;
    // Columns and rows an update may visit: the action's size, never past the grid's.
    void pointRange(const Grid3D* grid, int* columns, int* rows) const;
};

// Works on a tiled grid (TiledGrid3D).
class TiledGrid3DAction : public GridAction
{
public:
    TiledGrid3DAction() { _gridKind = GridKind::TILED; }

    GridBase* getGrid() override;

    // The target's grid, when it is a tiled grid; otherwise an all-zero quad and nothing.
    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);

protected:
    ~TiledGrid3DAction() override = default;

    // The target's grid as a tiled grid, or null.
    TiledGrid3D* tiledGrid() const;
    // Columns and rows an update may visit: the action's size, never past the grid's.
    void tileRange(const TiledGrid3D* grid, int* columns, int* rows) const;
    // A whole tile position inside the action's grid.
    bool isTileInGrid(const Vec2& position) const;
};

// The amplitude of a wave-shaped effect and the rate (1 at each init) an
// amplitude action scales it by.
template <typename Base> class AmplitudeGridAction : public Base
{
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

protected:
    ~AmplitudeGridAction() override = default;

    bool initWithAmplitude(float duration, const Size& gridSize, float amplitude)
    {
        if (!GridAction::initWithDuration(duration, gridSize))
            return false;
        _amplitude = amplitude;
        _amplitudeRate = 1.0f;
        return true;
    }

    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

// Switches the target grid node's grid off; the grid stays installed.
class StopGrid : public ActionInstant
{
public:
    static StopGrid* create();

    StopGrid() = default;

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    ~StopGrid() override = default;

    NodeGrid* _gridNodeTarget = nullptr;
};

// Lets the next `times` grid actions on the node start from the vertices its
// active grid shows now.
class ReuseGrid : public ActionInstant
{
public:
    static ReuseGrid* create(int times);

    ReuseGrid() = default;

    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

    bool initWithTimes(int times);

protected:
    ~ReuseGrid() override = default;

    NodeGrid* _gridNodeTarget = nullptr;
    int _times = 0;
};

} // namespace tessera
