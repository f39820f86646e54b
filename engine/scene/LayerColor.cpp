/*
 * Draws a layer's content rectangle as a four-corner triangle strip with one colour per corner,
 * and in LayerGradient blends two colours across it along a vector. setContentSize moves the
 * corners, updateColor fills the corner colours and requests a redraw, and draw transforms the
 * corners on the CPU and queues a custom command. That command's callback, onDraw, issues the GL
 * calls with a program that applies no model-view-projection matrix. LayerGradient keeps its end
 * colour, both opacities and the vector, and each of its setters recomputes the corner colours.
 */
#include "scene/LayerColor.h"

#include <cmath>
#include <new>

#include "core/Director.h"
#include "core/StringUtils.h"
#include "core/math/Vec4.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace tessera {

// --- LayerColor ---------------------------------------------------------------

LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
{
    // The queued command runs onDraw with the transform and flags saved by the latest draw, not
    // with arguments of its own.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

LayerColor* LayerColor::create() { return createWith(new (std::nothrow) LayerColor()); }

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return createWith(new (std::nothrow) LayerColor(),
                      [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color)
{
    return createWith(new (std::nothrow) LayerColor(), [&](LayerColor* layer) { return layer->initWithColor(color); });
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color)
{
    // Window size, as in Layer::init.
    const Size& size = _director->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    if (!Layer::init())
        return false;
    // Replaces the constructor's premultiplied default: updateColor stores alpha without
    // multiplying it into r, g and b.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    // Zeroed so corner 0 stays at the origin and the coordinates setContentSize never writes
    // (corner 1's y, corner 2's x) are 0.
    for (Vec2& vertex : _squareVertices)
        vertex = Vec2::ZERO;
    // Runs the virtual updateColor, so LayerGradient's fields must already be set when this is
    // reached.
    updateColor();
    setContentSize(Size(width, height));
    // This program takes no matrix, which is why draw transforms the corners itself.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const { return StringUtils::format("<LayerColor | Tag = %d>", _tag); }

void LayerColor::setContentSize(const Size& size)
{
    // Only the far coordinates change; for a 100 by 50 size the corners become (0,0), (100,0),
    // (0,50), (100,50).
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }

void LayerColor::changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }

void LayerColor::updateColor()
{
    // Bytes become floats from 0 to 1, so opacity 128 gives about 0.502; alpha is not multiplied
    // into the colour.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors)
        corner = color;
    _director->setDirtyDraw();
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);
    for (int i = 0; i < 4; ++i)
    {
        // Each corner goes through the full transform with w = 1 and is divided by the result's w,
        // giving the positions onDraw passes straight to the matrix-free program.
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        transform.transformVector(&corner);
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // With no buffer bound, the attribute pointers below read the layer's own arrays from client
    // memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // In the corner order (0,0), (w,0), (0,h), (w,h) the strip makes two triangles that cover the
    // rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The counters are updated only when the director has a renderer.
    if (Renderer* renderer = _director->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

// --- LayerGradient -------------------------------------------------------------

LayerGradient* LayerGradient::create() { return createWith(new (std::nothrow) LayerGradient()); }

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return createWith(new (std::nothrow) LayerGradient(),
                      [&](LayerGradient* layer) { return layer->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    return createWith(new (std::nothrow) LayerGradient(),
                      [&](LayerGradient* layer) { return layer->initWithColor(start, end, vector); });
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    // Set before LayerColor::initWithColor because it calls the virtual updateColor, which reads
    // these fields.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The start alpha lives in the start opacity; the node stays opaque.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const { return StringUtils::format("<LayerGradient | Tag = %d>", _tag); }

// Each setter recomputes the corner colours at once rather than waiting for a draw.
void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity)
{
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector)
{
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress)
{
    _compressedInterpolation = compress;
    updateColor();
}

void LayerGradient::updateColor()
{
    // The base fills every corner with the flat start colour and requests a redraw; a zero-length
    // vector keeps that flat fill.
    LayerColor::updateColor();

    const float h = _alongVector.length();
    if (h == 0.0f)
        return;
    // t[i] is the start colour's share at corner i: (0,0), (w,0), (0,h), (w,h).
    float t[4];
    if (_compressedInterpolation)
    {
        // The unit vector scaled by sqrt(2) / (|u.x| + |u.y|) is
        // sqrt(2) v / (|v.x| + |v.y|); in that form the corners a diagonal
        // points at come out as exactly 0 and 1.
        const float sum = std::fabs(_alongVector.x) + std::fabs(_alongVector.y);
        const float plus = _alongVector.x + _alongVector.y;
        const float minus = _alongVector.x - _alongVector.y;
        // Example, vector (1,0): sum 1, plus 1 and minus 1 give t = 1, 0, 1, 0, so the left edge
        // is pure start colour and the right edge pure end colour.
        t[0] = (sum + plus) / (2.0f * sum);
        t[1] = (sum - minus) / (2.0f * sum);
        t[2] = (sum + minus) / (2.0f * sum);
        t[3] = (sum - plus) / (2.0f * sum);
    }
    else
    {
        constexpr float c = 1.4142135f; // sqrt(2)
        const Vec2 u(_alongVector.x / h, _alongVector.y / h);
        // Example, vector (1,0): u = (1,0) gives t0 = (1.414 + 1) / 2.828, about 0.854, and t1
        // about 0.146, so neither edge reaches a pure colour; for (1,1) both forms give 1 and 0 at
        // the diagonal corners.
        t[0] = (c + u.x + u.y) / (2.0f * c);
        t[1] = (c - u.x + u.y) / (2.0f * c);
        t[2] = (c + u.x - u.y) / (2.0f * c);
        t[3] = (c - u.x - u.y) / (2.0f * c);
    }

    // Node opacity scales both ends: start opacity 255 with displayed opacity 128 gives a start
    // alpha of about 0.502.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _startOpacity * opacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f, _endOpacity * opacity / 255.0f);
    for (int i = 0; i < 4; ++i)
    {
        // E + (S - E) t, written so that t = 1 and t = 0 give S and E exactly.
        const float s = t[i];
        const float e = 1.0f - s;
        _squareColors[i] =
            Color4F(start.r * s + end.r * e, start.g * s + end.g * e, start.b * s + end.b * e, start.a * s + end.a * e);
    }
    // Needed again because the corners changed after the base's redraw request.
    _director->setDirtyDraw();
}

} // namespace tessera
