/*
 * Builds and draws the visible part of a sprite for ProgressTimer. setPercentage, setSprite and
 * the colour setters lead to updateProgress or updateColor, which fill a calloc'd V2F_C4B_T2F
 * array. updateRadial builds a triangle fan from the midpoint through the corners the sweep has
 * passed to the sweep point. updateBar builds a strip over a window, or when reversed two strips
 * around it. Every point is computed in alpha space and then mapped onto the sprite quad by
 * vertexFromAlphaPoint and textureCoordFromAlphaPoint. draw queues a custom command whose onDraw
 * issues the GL calls from the client-side array, using the transform that draw stored.
 */
#include "scene/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadBuffers.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace tessera {

namespace {

// The four corners of the unit square, two bits each.
constexpr int kProgressTextureCoords = 0x4b;
constexpr float kTwoPi = 6.2831855f;

Vec2 clampToUnitSquare(const Vec2& point)
{
    // Used by setMidpoint, so every alpha-space computation starts inside the square.
    return Vec2(std::min(std::max(point.x, 0.0f), 1.0f), std::min(std::max(point.y, 0.0f), 1.0f));
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    return createWith(new (std::nothrow) ProgressTimer(),
                      [&](ProgressTimer* timer) { return timer->initWithSprite(sprite); });
}

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    // Resets a nonzero percentage through the setter; freeVertexData below then drops whatever
    // that update built.
    if (_percentage != 0.0f)
        setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    // A null sprite is refused there with a log, and the program state below then receives no
    // texture.
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                   _sprite ? _sprite->getTexture() : nullptr));
    // The command runs later, at render time, so it reads the transform and flags stored by draw,
    // not values captured here.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    return true;
}

ProgressTimer::~ProgressTimer()
{
    freeVertexData();
    if (_sprite)
        _sprite->release();
}

void ProgressTimer::freeVertexData()
{
    ccFree(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

bool ProgressTimer::allocateVertexData(int count)
{
    // calloc zeroes the array, so colours and coordinates read 0 until they are filled.
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(static_cast<size_t>(count), sizeof(V2F_C4B_T2F)));
    // On failure the count goes back to 0, so updateRadial and onDraw see a consistent empty
    // state.
    _vertexDataCount = _vertexData ? count : 0;
    return _vertexData != nullptr;
}

void ProgressTimer::setPercentage(float percentage)
{
    // Not a number (scripts, actions running into one) counts as 0.
    if (std::isnan(percentage))
        percentage = 0.0f;
    // Compared before clamping: with 100 stored, a new 150 differs here, so the clamped 100 is
    // built once more.
    if (_percentage == percentage)
        return;
    _percentage = std::min(std::max(percentage, 0.0f), 100.0f);
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    // Everything here reads the sprite: a timer without one would show nothing.
    TS_RETURN_VOID_IF(!sprite, "ProgressTimer::setSprite : a progress timer needs a sprite");
    if (_sprite == sprite)
        return;
    // The timer holds one reference to its sprite, released on replacement and in the destructor.
    sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
    setContentSize(_sprite->getContentSize());
    // Vertices are rebuilt only if some existed; otherwise nothing is drawn until an update runs.
    if (_vertexData)
    {
        freeVertexData();
        updateProgress();
    }
}

void ProgressTimer::setType(Type type)
{
    if (type == _type)
        return;
    // Radial and bar use different vertex layouts, so the old array is dropped; no update runs
    // here.
    freeVertexData();
    _type = type;
}

void ProgressTimer::setReverseDirection(bool value)
{
    if (_reverseDirection == value)
        return;
    _reverseDirection = value;
    // The reverse bar uses 8 vertices instead of 4, and the radial corners come in the other
    // order, so the array is dropped.
    freeVertexData();
}

void ProgressTimer::setMidpoint(const Vec2& point) { _midpoint = clampToUnitSquare(point); }

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint) { Node::setAnchorPoint(anchorPoint); }

void ProgressTimer::setColor(const Color3B& color)
{
    if (_sprite)
        _sprite->setColor(color);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return _sprite ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setOpacity(uint8_t opacity)
{
    if (_sprite)
        _sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const { return _sprite ? _sprite->getOpacity() : Node::getOpacity(); }

void ProgressTimer::updateColor()
{
    if (!_sprite)
        return;
    if (_vertexData)
    {
        // Every vertex takes the colour of the sprite quad's top-left corner.
        const Color4B color = _sprite->getQuad().tl.colors;
        for (int i = 0; i < _vertexDataCount; ++i)
            _vertexData[i].colors = color;
    }
    _director->setDirtyDraw();
}

// --- alpha space -------------------------------------------------------------------

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Tex2F(0, 0);
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated frame is stored turned in the texture.
    if (_sprite->isTextureRectRotated())
        std::swap(alpha.x, alpha.y);
    // Linear interpolation between the quad's bottom-left and top-right texture coordinates.
    // alpha.x 0.5 with u running from 0.2 to 0.4 gives u = 0.2*0.5 + 0.4*0.5 = 0.3.
    return Tex2F(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Vec2::ZERO;
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    // The same interpolation over the quad's vertex positions; positions get no swap.
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::boundaryTexCoord(char index) const
{
    if (index < 0 || index >= 4)
        return Vec2::ZERO;
    // Reversed, index i reads the same two bits that index 3 - i reads going forward, so the
    // corners come in the opposite order.
    if (_reverseDirection)
        return Vec2(static_cast<float>((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                    static_cast<float>((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
    return Vec2(static_cast<float>((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                static_cast<float>((kProgressTextureCoords >> (index << 1)) & 1));
}

// --- updates -----------------------------------------------------------------------

void ProgressTimer::updateProgress()
{
    switch (_type)
    {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    }
}

void ProgressTimer::updateRadial()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Going forward the angle is 2π(1 - alpha), and reversed it is 2π·alpha, so the two angles add
    // up to a full turn. At 25 % they are 1.5π and 0.5π.
    const float angle = kTwoPi * (_reverseDirection ? alpha : 1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // The ends skip the intersection search: 0 % gives a fan with no corners (index 0), 100 % one
    // with all four (index 4), and both end at topMid.
    if (alpha == 0.0f)
    {
        hit = topMid;
        index = 0;
    }
    else if (alpha == 1.0f)
    {
        hit = topMid;
        index = 4;
    }
    else
    {
        // The edge the sweep line leaves the square through; the top edge is
        // split at topMid into the first and the last edge.
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i)
        {
            const int pIndex = (i + 3) % 4;
            Vec2 edgePtA = boundaryTexCoord(static_cast<char>(i % 4));
            Vec2 edgePtB = boundaryTexCoord(static_cast<char>(pIndex));
            if (i == 0)
                edgePtB = edgePtA + (edgePtB - edgePtA) * (1.0f - _midpoint.x);
            else if (i == 4)
                edgePtA = edgePtA + (edgePtB - edgePtA) * (1.0f - _midpoint.x);

            float s = 0;
            float t = 0;
            if (Vec2::isLineIntersect(edgePtA, edgePtB, _midpoint, percentagePt, &s, &t))
            {
                // On the two halves of the top edge, a hit outside the segment lies on the other
                // half and is skipped. The other edges accept any s. t runs along the sweep line
                // from the midpoint, so t >= 0 keeps the forward direction and the smallest t
                // gives the nearest crossing.
                if ((i == 0 || i == 4) && !(0.0f <= s && s <= 1.0f))
                    continue;
                if (t >= 0.0f && t < minT)
                {
                    minT = t;
                    index = i;
                }
            }
        }
        // The hit point, where the sweep line meets the chosen edge.
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    // Fan vertices are the midpoint, topMid, the index corners already passed, and the hit point,
    // so index 2 gives 5 vertices.
    const int count = index + 3;
    bool sameIndexCount = true;
    if (_vertexDataCount != count)
    {
        sameIndexCount = false;
        freeVertexData();
    }
    if (!_vertexData && !allocateVertexData(count))
        return;
    updateColor();

    // The fixed vertices are written only when the count changed; otherwise only the last vertex,
    // the hit point, moves. setSprite, setType and setReverseDirection free the array, which
    // forces a full write.
    if (!sameIndexCount)
    {
        _vertexData[0].texCoords = textureCoordFromAlphaPoint(_midpoint);
        _vertexData[0].vertices = vertexFromAlphaPoint(_midpoint);
        _vertexData[1].texCoords = textureCoordFromAlphaPoint(topMid);
        _vertexData[1].vertices = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i)
        {
            const Vec2 corner = boundaryTexCoord(static_cast<char>(i));
            _vertexData[i + 2].texCoords = textureCoordFromAlphaPoint(corner);
            _vertexData[i + 2].vertices = vertexFromAlphaPoint(corner);
        }
    }
    _vertexData[_vertexDataCount - 1].texCoords = textureCoordFromAlphaPoint(hit);
    _vertexData[_vertexDataCount - 1].vertices = vertexFromAlphaPoint(hit);
}

void ProgressTimer::updateBar()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Per axis the window's half-size is (1 - rate + alpha * rate) / 2. Rate 1 at 40 % gives 0.2,
    // a window 0.4 wide. Rate 0 gives 0.5, the whole axis at any percentage.
    const Vec2 alphaOffset = Vec2(1.0f * (1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                                  1.0f * (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                             0.5f;
    Vec2 min = _midpoint - alphaOffset;
    Vec2 max = _midpoint + alphaOffset;
    // A window that reaches past an edge of the square slides back inside and keeps its size:
    // midpoint x 0.1 with half-size 0.2 spans -0.1 to 0.3 and moves to 0 to 0.4.
    if (min.x < 0.0f)
    {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f)
    {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f)
    {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f)
    {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    // Top-left, bottom-left, top-right, bottom-right: a strip in this order covers the rectangle
    // with two triangles.
    const Vec2 window[4] = {Vec2(min.x, max.y), Vec2(min.x, min.y), Vec2(max.x, max.y), Vec2(max.x, min.y)};
    int first = 0;
    if (!_reverseDirection)
    {
        // Going forward, the array holds only the window and is reused for as long as it exists.
        if (!_vertexData && !allocateVertexData(4))
            return;
    }
    else
    {
        if (!_vertexData)
        {
            if (!allocateVertexData(8))
                return;
            // The outer corners stay: the two strips show all but the window.
            const Vec2 outer[4] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 1), Vec2(1, 0)};
            // Reversed layout: the outer left edge in slots 0 and 1, the window's corners in 2 to
            // 5, and the outer right edge in 6 and 7. onDraw draws slots 0 to 3 as the left strip
            // and 4 to 7 as the right strip.
            const int slots[4] = {0, 1, 6, 7};
            for (int i = 0; i < 4; ++i)
            {
                _vertexData[slots[i]].texCoords = textureCoordFromAlphaPoint(outer[i]);
                _vertexData[slots[i]].vertices = vertexFromAlphaPoint(outer[i]);
            }
        }
        first = 2;
    }
    for (int i = 0; i < 4; ++i)
    {
        _vertexData[first + i].texCoords = textureCoordFromAlphaPoint(window[i]);
        _vertexData[first + i].vertices = vertexFromAlphaPoint(window[i]);
    }
    // The colour is set last, so freshly allocated zeroed vertices take the sprite's colour.
    updateColor();
}

// --- drawing ------------------------------------------------------------------------

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Nothing is queued until an update has built vertices.
    if (!_vertexData || !_sprite)
        return;
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (!program || !_vertexData || !_sprite)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    // Unbinds any vertex array object so that the attribute pointers set below take effect.
    GL::bindVAO(0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::bindTexture2D(_sprite->getTexture());

    // Client-side arrays: nothing else bound to the array buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The array's address is passed as the offset; with no buffer bound it is read as a client
    // pointer.
    setV2F_C4B_T2FAttribPointers(reinterpret_cast<size_t>(_vertexData));

    Renderer* renderer = _director->getRenderer();
    switch (_type)
    {
    case Type::RADIAL:
        // A fan around vertex 0, the midpoint, covers the swept sector.
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        renderer->addDrawnBatches(1);
        break;
    case Type::BAR:
        if (!_reverseDirection)
        {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
            renderer->addDrawnBatches(1);
        }
        else
        {
            // Each draw takes half of the 8 vertices: the left strip starts at 0 and the right
            // strip at 4.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
            renderer->addDrawnBatches(2);
        }
        break;
    }
    renderer->addDrawnVertices(static_cast<size_t>(_vertexDataCount));
}

} // namespace tessera
