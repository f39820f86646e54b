/*
 * Builds and draws a ribbon that trails a moving head position. Initialisation works out a fixed
 * capacity from the fade time and frame rate and allocates five parallel arrays: point positions,
 * remaining life, two strip vertices per point, and two texture coordinates and two RGBA colours
 * per point. Each update first ages every point and compacts out the dead ones. It then appends
 * the head if it has moved far enough, rebuilds strip vertices, and spreads texture coordinates
 * along the strip whenever the point count changes. draw() queues a custom command, and onDraw
 * renders the arrays straight from client memory as one triangle strip.
 */
#include "scene/MotionStreak.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "core/Vertices.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace tessera {

namespace {

// calloc zero-fills the array and returns null when it cannot allocate, which initWithFade checks.
template <typename T> T* allocateArray(size_t count) { return static_cast<T*>(std::calloc(count, sizeof(T))); }

} // namespace

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path)
{
    return createWith(new (std::nothrow) MotionStreak(),
                      [&](MotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, path); });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    return createWith(new (std::nothrow) MotionStreak(),
                      [&](MotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, texture); });
}

// The texture reference was taken in setTexture. The arrays come from initWithFade; a pointer that
// stays null is passed to ccFree as well.
MotionStreak::~MotionStreak()
{
    if (_texture)
        _texture->release();
    ccFree(_pointState);
    ccFree(_pointVertexes);
    ccFree(_vertices);
    ccFree(_colorPointer);
    ccFree(_texCoords);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path)
{
    // With no texture cache, the streak is built without a texture.
    Texture2D* texture = _director->getTextureCache() ? _director->getTextureCache()->addImage(path) : nullptr;
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    // A fade of 0 or less would leave the points no life and the capacity below two.
    TS_RETURN_IF(!(fade > 0.0f), false, "MotionStreak::initWithFade : fade time %g is not positive", fade);
    // The interval is a float: 1/60 reads back as 59.999997 frames a second,
    // which must still give 60 frames' worth of points.
    const double framesPerSecond = 1.0 / static_cast<double>(_director->getAnimationInterval());
    // For example, a fade of 0.5 s at 1/60: 0.5 x 59.999997 is 29.9999985, which the epsilon lifts
    // to 30, and the two extra points make 32. Without the epsilon the result would be 31.
    const double maxPoints = std::floor(fade * framesPerSecond + 1e-4) + 2;
    TS_RETURN_IF(!(maxPoints <= MAX_POINTS), false, "MotionStreak::initWithFade : fade time %g needs too many points",
                 fade);

    // The node is pinned to its parent's origin without anchor offset; after this, only the head
    // moves, through the overridden setters.
    Node::setPosition(0, 0);
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    // For example, stroke 10 with minSeg -1 gives 2, stored squared as 4, so update can compare it
    // against squared distances.
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    // Points lose 1/fade of their life per second; a fade of 0.5 gives 2.
    _fadeDelta = 1.0f / fade;

    // Initialising again starts from empty arrays.
    ccFree(_pointState);
    ccFree(_pointVertexes);
    ccFree(_vertices);
    ccFree(_colorPointer);
    ccFree(_texCoords);
    _maxPoints = static_cast<unsigned int>(maxPoints);
    _nuPoints = 0;
    _previousNuPoints = 0;
    _pointState = allocateArray<float>(_maxPoints);
    _pointVertexes = allocateArray<Vec2>(_maxPoints);
    _vertices = allocateArray<Vec2>(_maxPoints * 2);
    _texCoords = allocateArray<Tex2F>(_maxPoints * 2);
    _colorPointer = allocateArray<unsigned char>(_maxPoints * 2 * 4);
    // If any array is missing, _maxPoints becomes 0, which keeps update from touching the arrays.
    // The arrays that were allocated are freed later in the destructor.
    if (!_pointState || !_pointVertexes || !_vertices || !_texCoords || !_colorPointer)
    {
        log("MotionStreak::initWithFade : no memory for %u points", _maxPoints);
        _maxPoints = 0;
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    return true;
}

// --- the head ------------------------------------------------------------------------

void MotionStreak::setPosition(const Vec2& position)
{
    // The first position set starts the ribbon; until then update does nothing.
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
    _positionR.y = y;
}

const Vec2& MotionStreak::getPosition() const { return _positionR; }

void MotionStreak::getPosition(float* x, float* y) const
{
    if (x)
        *x = _positionR.x;
    if (y)
        *y = _positionR.y;
}

void MotionStreak::setPositionX(float x)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
}

float MotionStreak::getPositionX() const { return _positionR.x; }

void MotionStreak::setPositionY(float y)
{
    _startingPositionInitialized = true;
    _positionR.y = y;
}

float MotionStreak::getPositionY() const { return _positionR.y; }

Vec3 MotionStreak::getPosition3D() const { return Vec3(_positionR.x, _positionR.y, getPositionZ()); }

// --- look ------------------------------------------------------------------------------

void MotionStreak::setTexture(Texture2D* texture)
{
    // The new texture is retained before the old one is released, so nothing is dropped in
    // between.
    if (_texture == texture)
        return;
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

void MotionStreak::tintWithColor(const Color3B& colors)
{
    setColor(colors);
    // Only RGB: the alpha bytes carry the fade.
    for (unsigned int i = 0; i < _nuPoints * 2; ++i)
    {
        _colorPointer[i * 4] = colors.r;
        _colorPointer[i * 4 + 1] = colors.g;
        _colorPointer[i * 4 + 2] = colors.b;
    }
}

// Only the count is cleared. Because _previousNuPoints is left as it was, texture coordinates are
// rebuilt once the count differs from it again.
void MotionStreak::reset() { _nuPoints = 0; }

// --- per frame -------------------------------------------------------------------------

void MotionStreak::update(float delta)
{
    // Nothing happens before a head position is set or after a failed initialisation.
    if (!_startingPositionInitialized || _maxPoints == 0)
        return;

    // delta becomes the life lost this frame: at fade 0.5 and 1/60 s, each point loses 1/30.
    delta *= _fadeDelta;

    // Fade every point; close the gaps of those that faded out.
    unsigned int moved = 0;
    for (unsigned int i = 0; i < _nuPoints; ++i)
    {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0.0f)
        {
            ++moved;
            continue;
        }
        // moved counts the dead points seen so far, so a survivor shifts left by exactly that many
        // slots and keeps its order.
        const unsigned int newIdx = i - moved;
        if (moved > 0)
        {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            unsigned char* to = _colorPointer + newIdx * 8;
            const unsigned char* from = _colorPointer + i * 8;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // Bytes 3 and 7 (the alphas) are not copied, because they are rewritten from the life
            // value just below.
            to[4] = from[4];
            to[5] = from[5];
            to[6] = from[6];
        }
        // Life 1 gives alpha 255, and at 0.5 the cast gives 127.
        const auto alpha = static_cast<unsigned char>(_pointState[newIdx] * 255.0f);
        _colorPointer[newIdx * 8 + 3] = alpha;
        _colorPointer[newIdx * 8 + 7] = alpha;
    }
    _nuPoints -= moved;

    bool appendNewPoint = true;
    // A full strip takes no new point until old ones fade out.
    if (_nuPoints >= _maxPoints)
    {
        appendNewPoint = false;
    }
    else if (_nuPoints > 0)
    {
        // The head must be at least the minimum segment from the last point, and a doubled squared
        // threshold from the second-last, which keeps a head moving back and forth from piling up
        // points.
        const bool tooClose = _pointVertexes[_nuPoints - 1].distanceSquared(_positionR) < _minSeg;
        const bool tooCloseToSecondLast =
            _nuPoints > 1 && _pointVertexes[_nuPoints - 2].distanceSquared(_positionR) < _minSeg * 2.0f;
        appendNewPoint = !tooClose && !tooCloseToSecondLast;
    }

    if (appendNewPoint)
    {
        // A new point starts with full life, full alpha and the currently displayed colour on both
        // of its vertices.
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        unsigned char* colour = _colorPointer + _nuPoints * 8;
        const Color3B& displayed = getDisplayedColor();
        for (int k = 0; k < 2; ++k)
        {
            colour[k * 4] = displayed.r;
            colour[k * 4 + 1] = displayed.g;
            colour[k * 4 + 2] = displayed.b;
            colour[k * 4 + 3] = 255;
        }
        // Fast mode computes only the new point's vertices (the first two together).
        if (_nuPoints > 0 && _fastMode)
        {
            if (_nuPoints > 1)
                ccVertexLineToPolygon(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            else
                ccVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
        }
        ++_nuPoints;
    }

    // Slow mode rebuilds the whole strip each frame.
    if (!_fastMode)
        ccVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);

    if (_nuPoints && _previousNuPoints != _nuPoints)
    {
        // For example, 4 points give v = 0, 0.25, 0.5 and 0.75 along the strip, with u = 0 and 1
        // across it.
        const float texDelta = 1.0f / _nuPoints;
        for (unsigned int i = 0; i < _nuPoints; ++i)
        {
            _texCoords[i * 2] = Tex2F(0, texDelta * i);
            _texCoords[i * 2 + 1] = Tex2F(1, texDelta * i);
        }
        _previousNuPoints = _nuPoints;
    }
}

// --- drawing ---------------------------------------------------------------------------

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // A strip needs at least two points, which is four vertices.
    if (_nuPoints <= 1)
        return;
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    // Checked again because points may have faded out between draw() and the command running.
    if (!program || _nuPoints <= 1)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::bindVAO(0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Without a texture nothing stale may show through.
    if (_texture)
        GL::bindTexture2D(_texture);
    else
        GL::bindTexture2D(0);

    // Client-side arrays: nothing else bound to the array buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // All three attributes point into the member arrays, which stay valid until update changes
    // them.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer);

    // Each point gives two strip vertices, one on each side of the line.
    const auto vertexCount = static_cast<GLsizei>(_nuPoints * 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<size_t>(vertexCount));
}

} // namespace tessera
