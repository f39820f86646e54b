/*
 * Implements the vertex-grid effects. Each update fetches the node's current Grid3D and starts
 * each point it visits from the original vertex, so displacements never pile up across frames. It
 * adds an offset computed from the normalised time and the action's parameters, with amplitude
 * effects scaling by amplitude times amplitude rate. It then writes the vertex back and sets the
 * Director's dirty-draw flag. The points visited come from pointRange. Lens3D alone skips updates
 * until its position or grid changes, and PageTurn3D alone builds its own grid, with depth
 * testing.
 */
#include "effects/ActionGrid3D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Director.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"

namespace tessera {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// A whole offset in [-range, range) from the shared generator; none for a
// range of 0 or less (the remainder would divide by zero or go negative).
inline int randomOffset(int range)
{
    if (range <= 0)
        return 0;
    // 2LL keeps 2 * range from overflowing int. For range 3, rand() % 6 gives 0..5, and
    // subtracting 3 gives -3..2.
    return static_cast<int>(std::rand() % (2LL * range) - range);
}

// Called after each pass that writes vertices, to set the Director's dirty-draw flag.
inline void markFrame() { Director::getInstance()->setDirtyDraw(); }

// Turns a 1 x 1 grid over about an axis (0: x, 1: y). The edge whose original
// coordinate along it is the larger one swings in and up, the other edge out
// and down; a grid turned over already flips back the other way.
void flipAbout(Grid3D* grid, float time, int axis)
{
    // mz = sin(pi t) is 0 at both ends and 1 at t 0.5, so the edges are lifted most mid-flip; my =
    // cos(pi t / 2) falls from 1 to 0.
    float angle = kPi * time;
    const float mz = std::sin(angle);
    angle = angle / 2.0f;
    const float my = std::cos(angle);

    const Vec3 topRight = grid->getOriginalVertex(Vec2(1, 1));
    const Vec3 origin = grid->getOriginalVertex(Vec2(0, 0));
    const float v0 = axis == 0 ? topRight.x : topRight.y;
    const float v1 = axis == 0 ? origin.x : origin.y;
    const float swinging = v0 > v1 ? 0.0f : 1.0f; // the edge moved in and up
    // at is the larger original coordinate, which is the width of the flip when the grid starts at
    // 0.
    const float at = v0 > v1 ? v0 : v1;
    // shift runs from 0 to at. With at 100 and t 0.5, my is about 0.707 and shift about 29.3.
    const float shift = at - at * my;
    // With at 100 and t 0.5, mz is 1, so dz is 25.
    const float dz = std::fabs(std::floor((at * mz) / 4.0f));

    // Each edge is a pair of points, k 0 and k 1, sharing one coordinate along the axis.
    for (const float edge : {swinging, 1.0f - swinging})
    {
        for (const float k : {0.0f, 1.0f})
        {
            const Vec2 p = axis == 0 ? Vec2(edge, k) : Vec2(k, edge);
            Vec3 v = grid->getOriginalVertex(p);
            float& along = axis == 0 ? v.x : v.y;
            // The swinging edge is placed at shift outright, while the other is moved back by it.
            // With edges at 0 and 100, at t 1 they land on 100 and 0, so the grid is mirrored.
            if (edge == swinging)
            {
                along = shift;
                v.z += dz;
            }
            else
            {
                along -= shift;
                v.z -= dz;
            }
            grid->setVertex(p, v);
        }
    }
    markFrame();
}

} // namespace

// --- Waves3D -----------------------------------------------------------------------

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWithDuration<Waves3D>(duration, gridSize, waves, amplitude);
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    return true;
}

Waves3D* Waves3D::clone() const { return Waves3D::create(_duration, _gridSize, _waves, _amplitude); }

void Waves3D::update(float time)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    // 2 pi times waves times t, so over the whole action every vertex goes through `waves` full
    // sine periods.
    const float phase = time * kPi * static_cast<float>(_waves) * 2;
    // Locals: the stores into the vertex floats could otherwise alias them.
    const float amplitude = _amplitude;
    const float rate = _amplitudeRate;
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 v = grid->getOriginalVertex(i, j);
            // Points with equal x + y share a phase, so the crests run diagonally; only z moves.
            v.z += std::sin(phase + (v.y + v.x) * 0.01f) * amplitude * rate;
            grid->setVertex(i, j, v);
        }
    }
    markFrame();
}

// --- FlipX3D / FlipY3D ---------------------------------------------------------------

FlipX3D* FlipX3D::create(float duration) { return createWithDuration<FlipX3D>(duration); }

// A 1 x 1 grid is the only size the flip accepts.
bool FlipX3D::initWithDuration(float duration) { return initWithSize(Size(1, 1), duration); }

bool FlipX3D::initWithSize(const Size& gridSize, float duration)
{
    // The update moves exactly four points.
    if (gridSize.width != 1.0f || gridSize.height != 1.0f)
        return false;
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const { return FlipX3D::create(_duration); }

void FlipX3D::update(float time)
{
    if (Grid3D* grid = vertexGrid())
        flipAbout(grid, time, 0);
}

FlipY3D* FlipY3D::create(float duration) { return createWithDuration<FlipY3D>(duration); }

FlipY3D* FlipY3D::clone() const { return FlipY3D::create(_duration); }

void FlipY3D::update(float time)
{
    if (Grid3D* grid = vertexGrid())
        flipAbout(grid, time, 1);
}

// --- Lens3D ------------------------------------------------------------------------

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    return createWithDuration<Lens3D>(duration, gridSize, position, radius);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    // Seeded with (-1, -1) so that setPosition below sees a change in the usual case; _dirty is
    // forced true afterwards anyway.
    _position.set(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

Lens3D* Lens3D::clone() const { return Lens3D::create(_duration, _gridSize, _position, _radius); }

void Lens3D::setPosition(const Vec2& position)
{
    // Setting the same position again leaves the lens as already drawn.
    if (position != _position)
    {
        _position = position;
        _dirty = true;
    }
}

void Lens3D::startWithTarget(Node* target)
{
    // The grid is read before the base start, which may replace it, so that a swap can be noticed.
    const GridBase* before = nullptr;
    if (auto* node = dynamic_cast<NodeGrid*>(target))
        before = node->getGrid();
    Grid3DAction::startWithTarget(target);
    // A fresh grid has no lens yet, whatever the last position was.
    if (_gridNodeTarget && _gridNodeTarget->getGrid() != before)
        _dirty = true;
}

void Lens3D::update(float /*time*/)
{
    // The lens ignores time: it is applied once and redone only after a position change or a new
    // grid.
    if (!_dirty)
        return;
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 v = grid->getOriginalVertex(i, j);
            const Vec2 toPoint = _position - Vec2(v.x, v.y);
            const float d = toPoint.getLength();
            // Points outside the radius are still written, which resets them to their original
            // place.
            if (d < _radius)
            {
                // p lies in (0, 1] when the radius is positive, and is 1 at the centre.
                float p = (_radius - d) / _radius;
                if (p == 0.0f)
                    p = 0.001f;
                // exp(log p * e) is p to the power e. A radius of 100, d 75 and e 0.7 give p 0.25,
                // newR about 37.9 and a z shift of about 26.5.
                const float l = std::log(p) * _lensEffect;
                const float newR = std::exp(l) * _radius;
                // The centre point itself is not raised.
                if (d > 0.0f)
                    v.z += (_concave ? -1.0f : 1.0f) * newR * _lensEffect;
            }
            grid->setVertex(i, j, v);
        }
    }
    // Cleared only after a full pass with a grid, so a start without one retries on the next
    // update.
    _dirty = false;
    markFrame();
}

// --- Ripple3D ----------------------------------------------------------------------

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius, unsigned int waves,
                           float amplitude)
{
    return createWithDuration<Ripple3D>(duration, gridSize, position, radius, waves, amplitude);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    return true;
}

Ripple3D* Ripple3D::clone() const
{
    return Ripple3D::create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float time)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    const float phase = time * kPi * static_cast<float>(_waves) * 2;
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 v = grid->getOriginalVertex(i, j);
            const float d = (_position - Vec2(v.x, v.y)).getLength();
            if (d < _radius)
            {
                const float r = _radius - d;
                // k falls from 1 at the centre to 0 at the rim; halfway out it is 0.25.
                const float k = std::pow(r / _radius, 2.0f);
                // The phase also depends on the distance from the rim, so rings at equal distance
                // move together.
                v.z += std::sin(phase + r * 0.1f) * _amplitude * _amplitudeRate * k;
            }
            grid->setVertex(i, j, v);
        }
    }
    markFrame();
}

// --- Shaky3D -----------------------------------------------------------------------

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return createWithDuration<Shaky3D>(duration, gridSize, range, shakeZ);
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const { return Shaky3D::create(_duration, _gridSize, _randrange, _shakeZ); }

void Shaky3D::update(float /*time*/)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 v = grid->getOriginalVertex(i, j);
            // Fresh offsets are drawn every update and added to the original vertex, so the shake
            // jitters without drifting; a range of 0 or less leaves points still.
            v.x += static_cast<float>(randomOffset(_randrange));
            v.y += static_cast<float>(randomOffset(_randrange));
            if (_shakeZ)
                v.z += static_cast<float>(randomOffset(_randrange));
            grid->setVertex(i, j, v);
        }
    }
    markFrame();
}

// --- Liquid ------------------------------------------------------------------------

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWithDuration<Liquid>(duration, gridSize, waves, amplitude);
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    return true;
}

Liquid* Liquid::clone() const { return Liquid::create(_duration, _gridSize, _waves, _amplitude); }

void Liquid::update(float time)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    const float phase = time * kPi * static_cast<float>(_waves) * 2;
    // The loops skip index 0 and the last index on each axis, so the border stays fixed; with
    // fewer than 2 columns or rows nothing moves.
    for (int i = 1; i < columns; ++i)
    {
        for (int j = 1; j < rows; ++j)
        {
            const Vec3 original = grid->getOriginalVertex(i, j);
            Vec3 v = original;
            // x is shifted by a sine of its own x and y by a sine of its own y, both in the plane.
            v.x = original.x + std::sin(phase + original.x * 0.01f) * _amplitude * _amplitudeRate;
            v.y = original.y + std::sin(phase + original.y * 0.01f) * _amplitude * _amplitudeRate;
            grid->setVertex(i, j, v);
        }
    }
    markFrame();
}

// --- Waves -------------------------------------------------------------------------

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical)
{
    return createWithDuration<Waves>(duration, gridSize, waves, amplitude, horizontal, vertical);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                             bool vertical)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _waves = waves;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const { return Waves::create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical); }

void Waves::update(float time)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    const float phase = time * kPi * static_cast<float>(_waves) * 2;
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 v = grid->getOriginalVertex(i, j);
            // _vertical moves x by a wave along y, and _horizontal moves y by a wave along x.
            if (_vertical)
                v.x = v.x + std::sin(phase + v.y * 0.01f) * _amplitude * _amplitudeRate;
            if (_horizontal)
                v.y = v.y + std::sin(phase + v.x * 0.01f) * _amplitude * _amplitudeRate;
            grid->setVertex(i, j, v);
        }
    }
    markFrame();
}

// --- Twirl -------------------------------------------------------------------------

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls, float amplitude)
{
    return createWithDuration<Twirl>(duration, gridSize, position, twirls, amplitude);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude)
{
    if (!initWithAmplitude(duration, gridSize, amplitude))
        return false;
    _position = position;
    _twirls = twirls;
    return true;
}

Twirl* Twirl::clone() const { return Twirl::create(_duration, _gridSize, _position, _twirls, _amplitude); }

void Twirl::update(float time)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);
    const Vec2 c = _position;
    const float amp = 0.1f * _amplitude * _amplitudeRate;
    // cos(pi / 2 + u) is -sin(u), so the twist is about 0 at t 0 and swings both ways `twirls`
    // times.
    const float turn = std::cos(kHalfPi + time * kPi * static_cast<float>(_twirls) * 2);
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 v = grid->getOriginalVertex(i, j);
            // Distance in cells from the middle of the action's grid size, so outer points get a
            // larger angle.
            const Vec2 avg(static_cast<float>(i) - _gridSize.width / 2.0f,
                           static_cast<float>(j) - _gridSize.height / 2.0f);
            const float r = avg.getLength();
            const float a = r * turn * amp;
            const float dx = v.x - c.x;
            const float dy = v.y - c.y;
            // Rotates the point's offset from c by the angle a, keeping its distance to c.
            v.x = c.x + std::sin(a) * dy + std::cos(a) * dx;
            v.y = c.y + std::cos(a) * dy - std::sin(a) * dx;
            grid->setVertex(i, j, v);
        }
    }
    markFrame();
}

// --- PageTurn3D --------------------------------------------------------------------

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize)
{
    return createWithDuration<PageTurn3D>(duration, gridSize);
}

GridBase* PageTurn3D::getGrid()
{
    Grid3D* grid = Grid3D::create(_gridSize, _gridNodeTarget ? _gridNodeTarget->getGridRect() : Rect::ZERO);
    // The curled page must hide what it turns over.
    if (grid)
        grid->setNeedDepthTestForBlit(true);
    // A null grid is passed on; the base start then leaves the node drawing plainly.
    return grid;
}

PageTurn3D* PageTurn3D::clone() const { return PageTurn3D::create(_duration, _gridSize); }

void PageTurn3D::update(float time)
{
    Grid3D* grid = vertexGrid();
    if (!grid)
        return;
    int columns = 0;
    int rows = 0;
    pointRange(grid, &columns, &rows);

    // tt stays 0 for the first quarter of the time; after that ay drops from -100 to -381.25 at t
    // 1.
    const float tt = std::max(0.0f, time - 0.25f);
    const float ay = -100 - tt * tt * 500;
    const float s = std::sqrt(time);
    // theta is pi / 2 at t 0, falls to pi / 4 at t 0.25 (s 0.5), then climbs back to pi / 2 at t
    // 1.
    const float theta = s > 0.5f ? kHalfPi * s : kHalfPi * (1 - s);
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    // rho goes from 2 pi at t 0 to pi at t 1, and is worked in double against M_PI.
    const auto rho = static_cast<float>((2.0 - static_cast<double>(time)) * M_PI);
    const float sinRho = std::sin(rho);
    const float cosRho = std::cos(rho);
    // Coordinates are taken relative to the grid rectangle's left edge, and the offset is restored
    // on write.
    const float originX = grid->getGridRect().origin.x;

    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            Vec3 p = grid->getOriginalVertex(i, j);
            p.x -= originX;
            // R is the distance from the point to (0, ay), below the page. R is at least |p.x|, so
            // p.x / R stays in [-1, 1] for asin.
            const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            const float beta = std::asin(p.x / R) / sinTheta;
            const float cosBeta = std::cos(beta);
            // Past half a turn the point has wrapped round the cone: pull it in.
            const float x1 = static_cast<double>(beta) <= M_PI ? r * std::sin(beta) : 0.0f;
            // y and z follow the point wrapped onto the cone, and then x2 and the new z rotate it
            // by rho in the x-z plane.
            p.y = R + ay - r * (1 - cosBeta) * sinTheta;
            const float z1 = r * (1 - cosBeta) * cosTheta;
            const float x2 = z1 * sinRho + x1 * cosRho;
            p.z = (z1 * cosRho - x2 * sinRho) / 7;
            // Keeps the page above the one beneath it in a transition.
            if (p.z < 0.5f)
                p.z = 0.5f;
            p.x = x2 + originX;
            grid->setVertex(i, j, p);
        }
    }
    markFrame();
}

} // namespace tessera
