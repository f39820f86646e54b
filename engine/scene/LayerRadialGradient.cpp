/*
 * Draws a full-layer rectangle whose colour the radial-gradient shader works out per pixel.
 * Initialisation sizes the layer to the window, stores the colours both as bytes and as floats,
 * and looks up the shader's uniform locations once. Each frame, draw() only stores the transform
 * and queues a custom command. The renderer later runs that command, and onDraw uploads the
 * colours, centre, radius and expand, then draws the four corner vertices as one triangle strip.
 */
#include "scene/LayerRadialGradient.h"

#include <new>

#include "core/Director.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace tessera {

LayerRadialGradient::LayerRadialGradient() : _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED)
{
    // The command runs after draw() returns, so it reads the transform and flags that draw() saved
    // in members rather than taking arguments.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

LayerRadialGradient* LayerRadialGradient::create()
{
    // All-zero colours, radius and expand, so the layer draws fully transparent until its
    // parameters are set.
    return create(Color4B(0, 0, 0, 0), Color4B(0, 0, 0, 0), 0.0f, Vec2::ZERO, 0.0f);
}

LayerRadialGradient* LayerRadialGradient::create(const Color4B& startColor, const Color4B& endColor, float radius,
                                                 const Vec2& center, float expand)
{
    return createWith(new (std::nothrow) LayerRadialGradient(), [&](LayerRadialGradient* layer) {
        return layer->initWithColor(startColor, endColor, radius, center, expand);
    });
}

bool LayerRadialGradient::initWithColor(const Color4B& startColor, const Color4B& endColor, float radius,
                                        const Vec2& center, float expand)
{
    // Zeroing first matters because setContentSize writes only the non-zero coordinates; vertex 0
    // and the other components must stay at the origin.
    for (Vec2& vertex : _vertices)
        vertex = Vec2::ZERO;
    // This goes through the override below, so the four vertices track the window size; a 480x320
    // window gives (0,0), (480,0), (0,320), (480,320).
    setContentSize(_director->getWinSize());
    setStartColor(startColor);
    setEndColor(endColor);
    _expand = expand;
    _radius = radius;
    _center = center;

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_LAYER_RADIAL_GRADIENT));
    // If no program was found, all locations stay at -1.
    if (GLProgram* program = getGLProgram())
    {
        _startColorLocation = program->getUniformLocation("u_startColor");
        _endColorLocation = program->getUniformLocation("u_endColor");
        _expandLocation = program->getUniformLocation("u_expand");
        _radiusLocation = program->getUniformLocation("u_radius");
        _centerLocation = program->getUniformLocation("u_center");
    }
    return true;
}

// The vertex order bottom-left, bottom-right, top-left, top-right is what lets the four vertices
// form two triangles as a strip.
void LayerRadialGradient::setContentSize(const Size& size)
{
    _vertices[1].x = size.width;
    _vertices[2].y = size.height;
    _vertices[3].x = size.width;
    _vertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerRadialGradient::setStartOpacity(uint8_t opacity)
{
    // The byte and float copies are kept in step: onDraw uploads the float one and the getters
    // return the byte one.
    _startColorRend.a = opacity / 255.0f;
    _startColor.a = opacity;
}

void LayerRadialGradient::setEndOpacity(uint8_t opacity)
{
    _endColorRend.a = opacity / 255.0f;
    _endColor.a = opacity;
}

void LayerRadialGradient::setStartColor(const Color4B& color)
{
    _startColor = color;
    _startColorRend = Color4F(color);
}

void LayerRadialGradient::setEndColor(const Color4B& color)
{
    _endColor = color;
    _endColorRend = Color4F(color);
}

void LayerRadialGradient::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Only records the command and the transform; the GL work happens later in onDraw.
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);
}

void LayerRadialGradient::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    // Without a program nothing can be drawn, so the frame is skipped.
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith4fv(_startColorLocation, &_startColorRend.r, 1);
    program->setUniformLocationWith4fv(_endColorLocation, &_endColorRend.r, 1);
    program->setUniformLocationWith2f(_centerLocation, _center.x, _center.y);
    program->setUniformLocationWith1f(_radiusLocation, _radius);
    program->setUniformLocationWith1f(_expandLocation, _expand);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // The positions come from the member array in client memory, so no array buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Counts one batch and four vertices in the renderer's statistics, when there is a renderer.
    if (Renderer* renderer = _director->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

} // namespace tessera
