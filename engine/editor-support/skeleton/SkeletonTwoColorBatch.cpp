/*
 * A process-wide batcher for two-color-tint triangle commands. It builds two shader programs: a
 * plain one, and one whose alpha comes from a second texture. Consecutive commands with the same
 * material are merged into shared CPU vertex and index arrays, with positions already moved into
 * model-view space, and each run is issued as one GL draw. Commands come from a BatchThreadPool
 * and are either added to the renderer at once or queued in the pool for later submission. The
 * renderer calls batch for each command, flush draws what is pending with the last command's
 * material, and reset clears the per-frame state after every frame's draw.
 */
#include "editor-support/skeleton/SkeletonTwoColorBatch.h"

#include <algorithm>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "editor-support/skeleton/BatchThreadPool.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace tessera;

namespace skel {

// Positions arrive already multiplied by the command's model-view matrix (batch and drawAlone do
// that), so only the projection matrix is applied here; both colors and the UV pass through
// unchanged.
const char* const TWO_COLOR_TINT_VERTEX_SHADER = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec4 a_color2;
attribute vec2 a_texCoords;
#ifdef GL_ES
varying lowp vec4 v_light;
varying lowp vec4 v_dark;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_light;
varying vec4 v_dark;
varying vec2 v_texCoord;
#endif
void main()
{
    v_light = a_color;
    v_dark = a_color2;
    v_texCoord = a_texCoords;
    gl_Position = CC_PMatrix * a_position;
}
)";

// With texColor.a = 1 the colour reduces to (1 - tex.rgb) * dark.rgb + tex.rgb * light.rgb; for
// tex.rgb 0.25, dark 0.5 and light 1 that is 0.75 * 0.5 + 0.25 = 0.625.
const char* const TWO_COLOR_TINT_FRAGMENT_SHADER = R"(#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_light;
varying vec4 v_dark;
varying vec2 v_texCoord;
void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    float alpha = texColor.a * v_light.a;
    gl_FragColor.a = alpha;
    gl_FragColor.rgb = ((texColor.a - 1.0) * v_dark.a + 1.0 - texColor.rgb) * v_dark.rgb + texColor.rgb * v_light.rgb;
}
)";

// Same blend as the plain fragment shader, but the alpha is sampled from the second texture unit.
const char* const TWO_COLOR_TINT_WITH_ALPHA_TEX_FRAGMENT_SHADER = R"(#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_light;
varying vec4 v_dark;
varying vec2 v_texCoord;
void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    texColor.a = texture2D(CC_Texture1, v_texCoord).a;
    float alpha = texColor.a * v_light.a;
    gl_FragColor.a = alpha;
    gl_FragColor.rgb = ((texColor.a - 1.0) * v_dark.a + 1.0 - texColor.rgb) * v_dark.rgb + texColor.rgb * v_light.rgb;
}
)";

// Created on first call and never deleted; the constructor makes GL calls, so the first call must
// happen on the thread that owns the GL context.
SkeletonTwoColorBatch* SkeletonTwoColorBatch::getInstance()
{
    static SkeletonTwoColorBatch* instance = new SkeletonTwoColorBatch();
    return instance;
}

SkeletonTwoColorBatch::SkeletonTwoColorBatch()
{
    // Registered once for the batcher's lifetime, so counters and _lastBatched never carry over
    // into the next frame.
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                                          [this](EventCustom*) { reset(); });
    // If compiling fails, the program and its state stay null, and the matching
    // getTwoColorTintProgramState overload then returns null.
    _tintProgram = GLProgram::createWithByteArrays(TWO_COLOR_TINT_VERTEX_SHADER, TWO_COLOR_TINT_FRAGMENT_SHADER);
    if (_tintProgram)
    {
        _tintProgram->retain();
        _tintProgramState = GLProgramState::getOrCreateWithGLProgram(_tintProgram);
        if (_tintProgramState)
            _tintProgramState->retain();
    }
    _tintAlphaProgram =
        GLProgram::createWithByteArrays(TWO_COLOR_TINT_VERTEX_SHADER, TWO_COLOR_TINT_WITH_ALPHA_TEX_FRAGMENT_SHADER);
    if (_tintAlphaProgram)
    {
        _tintAlphaProgram->retain();
        _tintAlphaProgramState = GLProgramState::getOrCreateWithGLProgram(_tintAlphaProgram);
        if (_tintAlphaProgramState)
            _tintAlphaProgramState->retain();
    }
    // The CPU arrays are sized once to their maximum, and batch never grows them, which is why it
    // caps the pending counts.
    glGenBuffers(1, &_vertexBufferObject);
    _vertexData.resize(MAX_VERTICES);
    glGenBuffers(1, &_indexBufferObject);
    _indexData.resize(MAX_INDICES);
    // Attribute locations are read from the plain program only and are used for both programs;
    // without that program, draw skips every call while _positionLocation is negative.
    if (_tintProgram)
    {
        const GLuint program = _tintProgram->getProgram();
        _positionLocation = glGetAttribLocation(program, "a_position");
        _lightLocation = glGetAttribLocation(program, "a_color");
        _darkLocation = glGetAttribLocation(program, "a_color2");
        _uvLocation = glGetAttribLocation(program, "a_texCoords");
    }
}

void SkeletonTwoColorBatch::reset()
{
    _vertexCount = 0;
    _indexCount = 0;
    _drawCalls = 0;
    _lastBatched = nullptr;
}

// A texture with a separate alpha texture gets the alpha variant; a null texture gets the plain
// one.
GLProgramState* SkeletonTwoColorBatch::getTwoColorTintProgramState(Texture2D* texture) const
{
    return texture && texture->getAlphaTextureName() != 0 ? _tintAlphaProgramState : _tintProgramState;
}

GLProgramState* SkeletonTwoColorBatch::getTwoColorTintProgramState(bool withAlphaTexture) const
{
    return withAlphaTexture ? _tintAlphaProgramState : _tintProgramState;
}

// Main-thread path: the command, taken from the pool's storage, goes straight into the renderer's
// queue.
TwoColorTrianglesCommand* SkeletonTwoColorBatch::addCommand(BatchThreadPool* pool, Renderer* renderer,
                                                            float globalOrder, Texture2D* texture,
                                                            GLProgramState* programState, BlendFunc blendFunc,
                                                            const TwoColorTriangles& triangles, const Mat4& mv,
                                                            uint32_t flags)
{
    TwoColorTrianglesCommand* command = pool->nextFreeTwoColorCommand();
    command->init(globalOrder, texture, programState, blendFunc, triangles, mv, flags);
    renderer->addCommand(command);
    return command;
}

// Worker path: the renderer is not touched, and the command is only recorded in the pool for later
// submission.
TwoColorTrianglesCommand* SkeletonTwoColorBatch::addCommandInThread(BatchThreadPool* pool, Renderer*, float globalOrder,
                                                                    Texture2D* texture, GLProgramState* programState,
                                                                    BlendFunc blendFunc,
                                                                    const TwoColorTriangles& triangles, const Mat4& mv,
                                                                    uint32_t flags)
{
    TwoColorTrianglesCommand* command = pool->nextFreeTwoColorCommand();
    command->init(globalOrder, texture, programState, blendFunc, triangles, mv, flags);
    pool->addCommandForRenderer(command);
    return command;
}

// A command that cannot fit in the shared arrays even on its own is drawn from its own data. It
// still becomes _lastBatched, but it adds nothing pending, so a later flush with it draws nothing.
void SkeletonTwoColorBatch::batch(TwoColorTrianglesCommand* command)
{
    const TwoColorTriangles& triangles = command->getTriangles();
    const uint32_t vertCount = static_cast<uint32_t>(std::max(triangles.vertCount, 0));
    const uint32_t indexCount = static_cast<uint32_t>(std::max(triangles.indexCount, 0));
    if (vertCount >= MAX_VERTICES || indexCount >= MAX_INDICES)
    {
        flush(_lastBatched);
        drawAlone(command);
        _lastBatched = command;
        return;
    }
    // Flushes before an overflow. The second flush below then finds nothing pending and returns
    // without a draw.
    if (_vertexCount + vertCount > MAX_VERTICES - 1 || _indexCount + indexCount > MAX_INDICES - 1)
        flush(_lastBatched);
    // Pending vertices belong to the previous material, so they must be drawn with _lastBatched
    // before this command's data joins.
    if (_lastBatched && !_lastBatched->sharesMaterialWith(*command))
        flush(_lastBatched);

    const Mat4& modelView = command->getModelView();
    V3F_C4B_C4B_T2F* out = _vertexData.data() + _vertexCount;
    for (uint32_t i = 0; i < vertCount; ++i)
    {
        out[i] = triangles.verts[i];
        Vec3& p = out[i].position;
        modelView.transformVector(p.x, p.y, p.z, 1.0f, &p);
    }
    unsigned short* indices = _indexData.data() + _indexCount;
    // Indices are shifted by the vertices already pending: with 100 pending, a command's index 3
    // becomes 103.
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = static_cast<unsigned short>(triangles.indices[i] + _vertexCount);
    _vertexCount += vertCount;
    _indexCount += indexCount;

    // A force-flush or skip-batching command is drawn at once with its own material, leaving
    // nothing pending for the next command.
    if (command->isForceFlush() || command->isSkipBatching())
        flush(command);
    _lastBatched = command;
}

void SkeletonTwoColorBatch::flush(TwoColorTrianglesCommand* command)
{
    // Null only before the first batch of a frame, when nothing can be pending.
    if (!command)
        return;
    draw(command, _vertexData.data(), _vertexCount, _indexData.data(), _indexCount);
    _vertexCount = 0;
    _indexCount = 0;
}

// Uses its own vector so the pending shared arrays stay untouched. Indices are used as given
// because these vertices start at zero.
void SkeletonTwoColorBatch::drawAlone(TwoColorTrianglesCommand* command)
{
    const TwoColorTriangles& triangles = command->getTriangles();
    _aloneVertices.assign(triangles.verts, triangles.verts + triangles.vertCount);
    const Mat4& modelView = command->getModelView();
    for (V3F_C4B_C4B_T2F& vertex : _aloneVertices)
        modelView.transformVector(vertex.position.x, vertex.position.y, vertex.position.z, 1.0f, &vertex.position);
    draw(command, _aloneVertices.data(), static_cast<uint32_t>(_aloneVertices.size()), triangles.indices,
         static_cast<uint32_t>(std::max(triangles.indexCount, 0)));
}

void SkeletonTwoColorBatch::draw(TwoColorTrianglesCommand* command, const V3F_C4B_C4B_T2F* vertices,
                                 uint32_t vertexCount, const unsigned short* indices, uint32_t indexCount)
{
    // Nothing pending (a flush right after another): no empty draw call.
    if (indexCount == 0 || _positionLocation < 0)
        return;
    command->useMaterial();
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBufferObject);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_C4B_T2F) * vertexCount), vertices,
                 GL_DYNAMIC_DRAW);
    // Through the state cache, so that later draws see which arrays are on.
    uint32_t flags = 0;
    // Builds a bitmask from the valid locations: locations 0 to 3 give flags 15.
    for (GLint location : {_positionLocation, _lightLocation, _darkLocation, _uvLocation})
        if (location >= 0)
            flags |= 1u << location;
    GL::enableVertexAttribs(flags);
    constexpr GLsizei stride = sizeof(V3F_C4B_C4B_T2F);
    // Offsets are relative to the bound vertex buffer, so the pointer argument is a byte offset,
    // not an address.
    glVertexAttribPointer(static_cast<GLuint>(_positionLocation), 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_C4B_T2F, position)));
    if (_lightLocation >= 0)
        glVertexAttribPointer(static_cast<GLuint>(_lightLocation), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_C4B_T2F, color)));
    if (_darkLocation >= 0)
        glVertexAttribPointer(static_cast<GLuint>(_darkLocation), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_C4B_T2F, color2)));
    if (_uvLocation >= 0)
        glVertexAttribPointer(static_cast<GLuint>(_uvLocation), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBufferObject);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * indexCount), indices,
                 GL_STATIC_DRAW);
    // The null pointer is an offset of zero into the bound element buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Statistics count indices as drawn vertices, so a quad drawn with 6 indices adds 6.
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(indexCount);
    ++_drawCalls;
}

} // namespace skel
