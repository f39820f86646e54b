/*
 * Implements the tiled grid effects. Each update rewrites tiles of the target's TiledGrid3D with
 * setTile, mostly starting from a tile's original quad, and then flags the Director's draw as
 * dirty. The shaking effects add random whole offsets to the corners (the shattered one only
 * once). The fade effects turn a per-tile distance into an off, shrunk or full tile, and waves,
 * jumps and splits move corners by functions of time. ShuffleTiles and TurnOffTiles build a random
 * tile order in startWithTarget, after optionally seeding the shared C generator, and their update
 * reads that order, so startWithTarget must run first.
 */
#include "effects/ActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <numeric>
#include <utility>

#include "core/Director.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"

namespace tessera {

namespace {

// Float pi for the phases of the wave and jump effects.
constexpr float kPi = 3.1415927f;

// A whole offset in [-range, range) from the shared generator; none for a
// range of 0 or less (the remainder would divide by zero or go negative).
inline float randomOffset(int range)
{
    if (range <= 0)
        return 0.0f;
    // 2LL keeps the doubled range from overflowing int; for range 3, rand() % 6 gives 0..5, and
    // minus 3 gives -3..2.
    return static_cast<float>(std::rand() % (2LL * range) - range);
}

// Called at the end of every update that changed tiles.
inline void markFrame() { Director::getInstance()->setDirtyDraw(); }

// Tiles of a grid size; 0 for a size no tiled grid can have.
unsigned int tileCountOf(const Size& gridSize)
{
    if (!GridBase::isWholeGridSize(gridSize))
        return 0;
    // Computed in double so that a huge width times height is compared with MAX_TILES before any
    // cast to unsigned int; a 4 by 3 grid gives 12.
    const double count = static_cast<double>(gridSize.width) * static_cast<double>(gridSize.height);
    return count <= TiledGrid3D::MAX_TILES ? static_cast<unsigned int>(count) : 0;
}

// 0 .. count - 1, shuffled from the end down with a signed index, so that an
// empty order ends at once.
void shuffledOrder(std::vector<unsigned int>* order, unsigned int count)
{
    order->resize(count);
    std::iota(order->begin(), order->end(), 0u);
    // Each k swaps with a j drawn from 0..k, so a seeded generator repeats the same order; for
    // count 3, k runs 2, 1, 0, and the last swap is always with itself.
    for (long long k = static_cast<long long>(count) - 1; k >= 0; --k)
    {
        const auto j = static_cast<size_t>(std::rand() % (k + 1));
        std::swap((*order)[static_cast<size_t>(k)], (*order)[j]);
    }
}

void addToCorners(Quad3* quad, float dx, float dy)
{
    // Every corner moves by the same amount, so the tile shifts without changing shape.
    for (Vec3* corner : {&quad->bl, &quad->br, &quad->tl, &quad->tr})
    {
        corner->x += dx;
        corner->y += dy;
    }
}

// All four corners share one z, so the tile stays flat at that height.
void setCornersZ(Quad3* quad, float z)
{
    quad->bl.z = z;
    quad->br.z = z;
    quad->tl.z = z;
    quad->tr.z = z;
}

} // namespace

// --- ShakyTiles3D ------------------------------------------------------------------

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return createWithDuration<ShakyTiles3D>(duration, gridSize, range, shakeZ);
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const { return ShakyTiles3D::create(_duration, _gridSize, _randrange, _shakeZ); }

namespace {

// The draws of the shaking effects, in their order: x of the four corners,
// then y, then (when asked) z.
void shakeTile(Quad3* coords, int range, bool withZ)
{
    // Each tile draws 8 or 12 values, x first, then y, then z; keeping this order keeps a seeded
    // sequence giving the same pattern.
    Vec3* corners[4] = {&coords->bl, &coords->br, &coords->tl, &coords->tr};
    for (Vec3* corner : corners)
        corner->x += randomOffset(range);
    for (Vec3* corner : corners)
        corner->y += randomOffset(range);
    if (withZ)
    {
        for (Vec3* corner : corners)
            corner->z += randomOffset(range);
    }
}

} // namespace

void ShakyTiles3D::update(float /*time*/)
{
    // No grid means there is nothing to move, and the frame is not marked.
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            // Each update starts from the original tile, so the offsets are redrawn every frame
            // instead of piling up.
            Quad3 coords = grid->getOriginalTile(at);
            shakeTile(&coords, _randrange, _shakeZ);
            grid->setTile(at, coords);
        }
    }
    markFrame();
}

// --- ShatteredTiles3D --------------------------------------------------------------

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    return createWithDuration<ShatteredTiles3D>(duration, gridSize, range, shatterZ);
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const
{
    return ShatteredTiles3D::create(_duration, _gridSize, _randrange, _shatterZ);
}

void ShatteredTiles3D::update(float /*time*/)
{
    // After the first full pass the tiles keep their broken positions for the rest of the run.
    if (_once)
        return;
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Quad3 coords = grid->getOriginalTile(at);
            shakeTile(&coords, _randrange, _shatterZ);
            grid->setTile(at, coords);
        }
    }
    // Set only after a grid was found, so a start without a grid tries again on the next update.
    _once = true;
    markFrame();
}

// --- ShuffleTiles ------------------------------------------------------------------

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return createWithDuration<ShuffleTiles>(duration, gridSize, seed);
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const { return ShuffleTiles::create(_duration, _gridSize, _seed); }

Size ShuffleTiles::getDelta(const Size& pos) const
{
    // An empty order means startWithTarget found no valid tile count, or has not run yet.
    if (_tilesOrder.empty() || !isTileInGrid(Vec2(pos.width, pos.height)))
        return Size::ZERO;
    // Tiles are numbered column by column: in a 3 by 2 grid, tile (1,0) has index 1 * 2 + 0 = 2.
    const auto index = static_cast<size_t>(pos.width * _gridSize.height + pos.height);
    if (index >= _tilesOrder.size())
        return Size::ZERO;
    const unsigned int n = _tilesOrder[index];
    const auto rows = static_cast<unsigned int>(static_cast<int>(_gridSize.height));
    // Continuing that example, if order[2] is 5, the target is column 5 / 2 = 2 and row 5 % 2 = 1,
    // so the delta is (1,1).
    const auto targetX = static_cast<float>(n / rows);
    const auto targetY = static_cast<float>(n % rows);
    return Size(std::trunc(targetX - pos.width), std::trunc(targetY - pos.height));
}

namespace {

void placeTileOn(TiledGrid3D* grid, const Vec2& pos, const Tile& tile)
{
    Quad3 coords = grid->getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // tile.position is in tiles; multiplying by the grid step turns it into quad coordinates,
    // truncated to whole units.
    addToCorners(&coords, std::trunc(tile.position.x * step.x), std::trunc(tile.position.y * step.y));
    grid->setTile(pos, coords);
}

} // namespace

void ShuffleTiles::placeTile(const Vec2& pos, Tile* tile)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid || !tile || !isTileInGrid(pos))
        return;
    placeTileOn(grid, pos, *tile);
}

void ShuffleTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // std::srand reseeds the process-wide generator, which also changes what the shaking effects
    // draw afterwards.
    if (_seed != kTileNoSeed)
        std::srand(_seed);
    _tilesCount = tileCountOf(_gridSize);
    // The order is built before the tiles because getDelta reads _tilesOrder.
    shuffledOrder(&_tilesOrder, _tilesCount);

    _tiles.clear();
    _tiles.reserve(_tilesCount);
    // Leaving _tiles empty makes update return at once.
    if (_tilesCount == 0)
        return;
    const auto columns = static_cast<int>(_gridSize.width);
    const auto rows = static_cast<int>(_gridSize.height);
    // Column outer and row inner, so tile k sits at column k / rows and row k % rows, as update
    // expects.
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            Tile tile;
            tile.position.set(static_cast<float>(i), static_cast<float>(j));
            tile.startPosition = tile.position;
            tile.delta = getDelta(Size(static_cast<float>(i), static_cast<float>(j)));
            _tiles.push_back(tile);
        }
    }
}

void ShuffleTiles::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid || _tiles.empty())
        return;
    const auto rows = static_cast<size_t>(_gridSize.height);
    for (size_t k = 0; k < _tiles.size(); ++k)
    {
        Tile& tile = _tiles[k];
        // Overwritten, not accumulated: a delta of (1,1) at time 0.5 puts the tile half a tile
        // right and up from its original quad, and time 1 puts it on its target.
        tile.position = Vec2(tile.delta.width, tile.delta.height) * time;
        placeTileOn(grid, Vec2(static_cast<float>(k / rows), static_cast<float>(k % rows)), tile);
    }
    markFrame();
}

// --- FadeOutTRTiles and its kin -------------------------------------------------------

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize)
{
    return createWithDuration<FadeOutTRTiles>(duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const { return FadeOutTRTiles::create(_duration, _gridSize); }

float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    // At time 0 (or with a zero grid) every tile reports 1 and stays whole, which also avoids
    // dividing by zero.
    if ((n.x + n.y) == 0.0f)
        return 1.0f;
    // Example, 4 by 4 grid at time 0.5, so n sums to 4: tile (0,0) gives 0 and is off, (1,1) gives
    // (2/4)^6 = 0.016 and is nearly shrunk away, and (3,3) gives (6/4)^6 = 11.4 and is whole.
    return std::pow((pos.width + pos.height) / (n.x + n.y), 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid && isTileInGrid(pos))
        grid->setTile(pos, grid->getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid && isTileInGrid(pos))
        grid->setTile(pos, Quad3());
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid || !isTileInGrid(pos))
        return;
    Quad3 coords = grid->getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    // Each side moves in by half a step times (1 - distance): with step 20 and distance 0.25 the
    // tile shrinks from 20 wide to 5.
    const float sx = (step.x / 2) * (1.0f - distance);
    const float sy = (step.y / 2) * (1.0f - distance);
    coords.bl.x += sx;
    coords.bl.y += sy;
    coords.br.x -= sx;
    coords.br.y += sy;
    coords.tl.x += sx;
    coords.tl.y -= sy;
    coords.tr.x -= sx;
    coords.tr.y -= sy;
    grid->setTile(pos, coords);
}

void FadeOutTRTiles::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(Size(at.x, at.y), time);
            // Zero turns the tile off, values below 1 shrink it, and 1 or more restore the
            // original quad.
            if (distance == 0.0f)
                turnOffTile(at);
            else if (distance < 1.0f)
                transformTile(at, distance);
            else
                turnOnTile(at);
        }
    }
    markFrame();
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize)
{
    return createWithDuration<FadeOutBLTiles>(duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const { return FadeOutBLTiles::create(_duration, _gridSize); }

float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    // Tile (0,0) always stays whole; elsewhere, at time 1 n is zero and every other tile turns
    // off.
    if ((pos.width + pos.height) == 0.0f)
        return 1.0f;
    // Example, 4 by 4 grid at time 0.5: tile (3,3) gives (4/6)^6 = 0.088 and shrinks, while tile
    // (1,0) gives 4^6 and is whole.
    return std::pow((n.x + n.y) / (pos.width + pos.height), 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize)
{
    return createWithDuration<FadeOutUpTiles>(duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const { return FadeOutUpTiles::create(_duration, _gridSize); }

float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float n = _gridSize.height * time;
    // At time 0 every row stays whole, and the division by zero is avoided.
    if (n == 0.0f)
        return 1.0f;
    return std::pow(pos.height / n, 6.0f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid || !isTileInGrid(pos))
        return;
    Quad3 coords = grid->getOriginalTile(pos);
    // Only the height shrinks here: bottom corners rise and top corners drop, each by half a step
    // times (1 - distance).
    const float sy = (grid->getStep().y / 2) * (1.0f - distance);
    coords.bl.y += sy;
    coords.br.y += sy;
    coords.tl.y -= sy;
    coords.tr.y -= sy;
    grid->setTile(pos, coords);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize)
{
    return createWithDuration<FadeOutDownTiles>(duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const { return FadeOutDownTiles::create(_duration, _gridSize); }

float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    const float n = _gridSize.height * (1.0f - time);
    // Row 0 divides by 0.1 instead of 0, so it stays whole until n reaches 0 at time 1; for height
    // 4 at time 0.5, row 3 gives (2/3)^6 = 0.088.
    return std::pow(n / (pos.height > 0.0f ? pos.height : 0.1f), 6.0f);
}

// --- TurnOffTiles ------------------------------------------------------------------

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) { return create(duration, gridSize, 0); }

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return createWithDuration<TurnOffTiles>(duration, gridSize, seed);
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const { return TurnOffTiles::create(_duration, _gridSize, _seed); }

void TurnOffTiles::turnOnTile(const Vec2& pos)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid && isTileInGrid(pos))
        grid->setTile(pos, grid->getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid && isTileInGrid(pos))
        grid->setTile(pos, Quad3());
}

void TurnOffTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    if (_seed != kTileNoSeed)
        std::srand(_seed);
    _tilesCount = tileCountOf(_gridSize);
    shuffledOrder(&_tilesOrder, _tilesCount);
}

void TurnOffTiles::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid || _tilesOrder.empty())
        return;
    // Times come from scripts too: the count of tiles off stays in 0 .. count.
    const float off = time * static_cast<float>(_tilesCount);
    unsigned int l = 0;
    // A NaN time fails both tests and leaves every tile on, and negative times also give 0.
    if (off >= static_cast<float>(_tilesCount))
        l = _tilesCount;
    else if (off > 0.0f)
        l = static_cast<unsigned int>(off);
    const auto rows = static_cast<unsigned int>(_gridSize.height);
    // Every tile is rewritten on each update, so a smaller time later turns tiles back on.
    for (unsigned int k = 0; k < _tilesCount; ++k)
    {
        const unsigned int n = _tilesOrder[k];
        // The column comes from n divided by the height and then truncated, the row from n % rows:
        // the same column-major numbering as ShuffleTiles.
        const Vec2 at(static_cast<float>(static_cast<unsigned int>(static_cast<float>(n) / _gridSize.height)),
                      static_cast<float>(n % rows));
        if (k < l)
            grid->setTile(at, Quad3());
        else
            grid->setTile(at, grid->getOriginalTile(at));
    }
    markFrame();
}

// --- WavesTiles3D ------------------------------------------------------------------

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWithDuration<WavesTiles3D>(duration, gridSize, waves, amplitude);
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const { return WavesTiles3D::create(_duration, _gridSize, _waves, _amplitude); }

void WavesTiles3D::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    // With 2 waves the phase runs from 0 to 4 pi over the action, two full cycles.
    const float phase = time * kPi * static_cast<float>(_waves) * 2;
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Quad3 coords = grid->getOriginalTile(at);
            // The bottom-left corner's x + y times 0.01 shifts the phase per tile, so neighbouring
            // tiles rise at slightly different moments; the amplitude is scaled by _amplitudeRate.
            setCornersZ(&coords, std::sin(phase + (coords.bl.y + coords.bl.x) * 0.01f) * _amplitude * _amplitudeRate);
            grid->setTile(at, coords);
        }
    }
    markFrame();
}

// --- JumpTiles3D -------------------------------------------------------------------

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    return createWithDuration<JumpTiles3D>(duration, gridSize, numberOfJumps, amplitude);
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _jumps = numberOfJumps;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const { return JumpTiles3D::create(_duration, _gridSize, _jumps, _amplitude); }

void JumpTiles3D::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    const float jumps = static_cast<float>(_jumps);
    const float sinz = std::sin(kPi * time * jumps * 2) * _amplitude * _amplitudeRate;
    // sin(x + pi) equals -sin(x), so this is the opposite of sinz.
    const float sinz2 = std::sin(kPi * (time * jumps * 2 + 1)) * _amplitude * _amplitudeRate;
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Quad3 coords = grid->getOriginalTile(at);
            // The parity of i + j picks a checkerboard: half the tiles rise while the other half
            // sink by the same amount.
            const float lift = (i + j) % 2 == 0 ? sinz : sinz2;
            coords.bl.z += lift;
            coords.br.z += lift;
            coords.tl.z += lift;
            coords.tr.z += lift;
            grid->setTile(at, coords);
        }
    }
    markFrame();
}

// --- SplitRows / SplitCols -----------------------------------------------------------

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    return createWithDuration<SplitRows>(duration, rows);
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    _rows = rows;
    // One column and rows tiles, so each row is a single tile spanning the full width.
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const { return SplitRows::create(_duration, _rows); }

void SplitRows::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Read at start, so at time 1 each row has moved by the full window width in pixels.
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    // Without a column there is no tile (0, j) to move.
    if (columns < 1)
        return;
    for (int j = 0; j < rows; ++j)
    {
        const Vec2 at(0, static_cast<float>(j));
        Quad3 coords = grid->getOriginalTile(at);
        // Even rows move left and odd rows right, which splits neighbours apart.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        addToCorners(&coords, direction * _winSize.width * time, 0.0f);
        grid->setTile(at, coords);
    }
    markFrame();
}

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    return createWithDuration<SplitCols>(duration, cols);
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    _cols = cols;
    return GridAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

SplitCols* SplitCols::clone() const { return SplitCols::create(_duration, _cols); }

void SplitCols::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // As in SplitRows, but the height is used because columns slide vertically.
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    tileRange(grid, &columns, &rows);
    if (rows < 1)
        return;
    for (int i = 0; i < columns; ++i)
    {
        const Vec2 at(static_cast<float>(i), 0);
        Quad3 coords = grid->getOriginalTile(at);
        // Even columns move down and odd columns up, by up to the full window height at time 1.
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        addToCorners(&coords, 0.0f, direction * _winSize.height * time);
        grid->setTile(at, coords);
    }
    markFrame();
}

} // namespace tessera
