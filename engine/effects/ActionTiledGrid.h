#pragma once

#include <vector>

#include "effects/ActionGrid.h"

namespace tessera {

// Effects that move, hide or shrink the tiles of a tiled grid. Each update
// starts from the tiles as the grid was built (or as a reuse snapshotted
// them) and marks the frame. Tile positions are whole tile coordinates; the
// tile operations do nothing for a position outside the action's grid or
// before the action has started on a grid node.

// Where one tile of a shuffle is and where it goes, in tile units.
struct Tile
{
    Vec2 position;
    Vec2 startPosition;
    Size delta;
};

// Seeds of the shuffling effects: this value leaves the shared generator unseeded.
constexpr unsigned int kTileNoSeed = static_cast<unsigned int>(-1);

// Jitters every corner of every tile by whole random offsets in [-range, range)
// each frame; a range of 0 or less moves nothing.
class ShakyTiles3D : public TiledGrid3DAction
{
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D() = default;

    ShakyTiles3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

protected:
    ~ShakyTiles3D() override = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

// The same offsets once, on the first update of the instance's life; the
// tiles then stay where they fell.
class ShatteredTiles3D : public TiledGrid3DAction
{
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);

    ShatteredTiles3D() = default;

    ShatteredTiles3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

protected:
    ~ShatteredTiles3D() override = default;

    int _randrange = 0;
    bool _once = false;
    bool _shatterZ = false;
};

// Moves every tile to the place of another, in an order shuffled from the
// shared generator (seeded at start unless the seed is kTileNoSeed).
class ShuffleTiles : public TiledGrid3DAction
{
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);

    ShuffleTiles() = default;

    // Where the tile at `pos` goes, relative to it; (0, 0) before the start
    // and outside the grid.
    Size getDelta(const Size& pos) const;
    // Moves the tile at `pos` by its position, in whole points.
    void placeTile(const Vec2& pos, Tile* tile);

    void startWithTarget(Node* target) override;
    ShuffleTiles* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // The shuffled tile order of the last start (empty before one).
    const std::vector<unsigned int>& getTilesOrder() const { return _tilesOrder; }

protected:
    ~ShuffleTiles() override = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
    std::vector<Tile> _tiles;
};

// Shrinks the tiles towards their centres, from the bottom-left corner up to
// the top right.
class FadeOutTRTiles : public TiledGrid3DAction
{
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    FadeOutTRTiles() = default;

    // 0: the tile is off; below 1: shrunk by that much; 1 and more: whole.
    virtual float testFunc(const Size& pos, float time);
    virtual void transformTile(const Vec2& pos, float distance);
    // The tile as built, or all twelve coordinates 0.
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    FadeOutTRTiles* clone() const override;
    void update(float time) override;

protected:
    ~FadeOutTRTiles() override = default;
};

// The same from the top-right corner down to the bottom left.
class FadeOutBLTiles : public FadeOutTRTiles
{
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    FadeOutBLTiles() = default;

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;

protected:
    ~FadeOutBLTiles() override = default;
};

// Flattens the rows vertically, from the bottom up.
class FadeOutUpTiles : public FadeOutTRTiles
{
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    FadeOutUpTiles() = default;

    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;

protected:
    ~FadeOutUpTiles() override = default;
};

// Flattens the rows vertically, from the top down.
class FadeOutDownTiles : public FadeOutUpTiles
{
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    FadeOutDownTiles() = default;

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;

protected:
    ~FadeOutDownTiles() override = default;
};

// Turns the tiles off one by one in a shuffled order (seed 0 unless given).
class TurnOffTiles : public TiledGrid3DAction
{
public:
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);

    TurnOffTiles() = default;

    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    void startWithTarget(Node* target) override;
    TurnOffTiles* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // The shuffled tile order of the last start (empty before one).
    const std::vector<unsigned int>& getTilesOrder() const { return _tilesOrder; }

protected:
    ~TurnOffTiles() override = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
};

// Lifts each flat tile in z on a wave running over the grid.
class WavesTiles3D : public AmplitudeGridAction<TiledGrid3DAction>
{
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    WavesTiles3D() = default;

    WavesTiles3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

protected:
    ~WavesTiles3D() override = default;

    unsigned int _waves = 0;
};

// Neighbouring tiles jump in z in opposite phases.
class JumpTiles3D : public AmplitudeGridAction<TiledGrid3DAction>
{
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

    JumpTiles3D() = default;

    JumpTiles3D* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

protected:
    ~JumpTiles3D() override = default;

    unsigned int _jumps = 0;
};

// Slides the rows of a 1 x rows grid out, even rows left and odd rows right,
// by the window width in pixels over the action.
class SplitRows : public TiledGrid3DAction
{
public:
    static SplitRows* create(float duration, unsigned int rows);

    SplitRows() = default;

    void startWithTarget(Node* target) override;
    SplitRows* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, unsigned int rows);

protected:
    ~SplitRows() override = default;

    unsigned int _rows = 0;
    Size _winSize;
};

// Slides the columns of a columns x 1 grid out, even ones down and odd ones
// up, by the window height in pixels over the action.
class SplitCols : public TiledGrid3DAction
{
public:
    static SplitCols* create(float duration, unsigned int cols);

    SplitCols() = default;

    void startWithTarget(Node* target) override;
    SplitCols* clone() const override;
    void update(float time) override;

    using GridAction::initWithDuration;
    bool initWithDuration(float duration, unsigned int cols);

protected:
    ~SplitCols() override = default;

    unsigned int _cols = 0;
    Size _winSize;
};

} // namespace tessera
