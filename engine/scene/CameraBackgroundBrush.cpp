/*
 * Draws what a camera shows behind its scene. The base brush draws nothing; the depth brush draws
 * a full-view-port quad that overwrites the depth buffer with a chosen value; the colour brush
 * reuses that quad with colour writes and alpha blending switched on; the skybox brush draws a
 * unit cube textured with a cube map and turned by the camera's rotation. Each drawing brush keeps
 * a retained GL program state. initBuffer creates its vertex and index buffers, and a VAO when
 * shareable VAOs are supported; those buffers are deleted again before re-creation and in the
 * destructor.
 */
#include "scene/CameraBackgroundBrush.h"

#include <cstddef>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCube.h"
#include "scene/Camera.h"

namespace tessera {

namespace {

// Two triangles that share vertices 1 and 2 cover the four vertices of _quad in their memory
// order.
const GLushort kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

// The eight corners of a cube from -1 to 1, three floats each. kCubeIndices draws its 12 triangles
// with 36 indices, all below 8, so bytes suffice.
const float kCubeVertices[24] = {1, -1, 1, 1, 1, 1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, -1};
const GLubyte kCubeIndices[36] = {2, 1, 0, 3, 2, 0, 1, 5, 4, 1, 4, 0, 4, 5, 6, 4, 6, 7,
                                  7, 6, 2, 7, 2, 3, 2, 6, 5, 2, 5, 1, 3, 0, 4, 3, 4, 7};

// Offsets are taken within V3F_C4B_T2F, relative to the currently bound array buffer. The colour
// bytes are normalised to 0..1.
void setQuadAttributes()
{
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// The VAO is unbound through the state cache before deletion. All ids are then zeroed, so a
// repeated call does nothing and drawBackground sees no VAO.
void deleteBuffers(GLuint* vao, GLuint* vertexBuffer, GLuint* indexBuffer)
{
    if (*vertexBuffer)
        glDeleteBuffers(1, vertexBuffer);
    if (*indexBuffer)
        glDeleteBuffers(1, indexBuffer);
    if (*vao)
    {
        GL::bindVAO(0);
        glDeleteVertexArraysOES(1, vao);
    }
    *vao = *vertexBuffer = *indexBuffer = 0;
}

} // namespace

// --- none ------------------------------------------------------------------------

CameraBackgroundBrush::~CameraBackgroundBrush()
{
    if (_glProgramState)
        _glProgramState->release();
}

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush()
{
    // A brush that draws nothing: drawBackground is empty and init always succeeds.
    return createWith(new (std::nothrow) CameraBackgroundBrush());
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth)
{
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth)
{
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush*
CameraBackgroundBrush::createSkyboxBrush(const std::string& positiveX, const std::string& negativeX,
                                         const std::string& positiveY, const std::string& negativeY,
                                         const std::string& positiveZ, const std::string& negativeZ)
{
    return CameraBackgroundSkyBoxBrush::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
}

void CameraBackgroundBrush::drawBackground(Camera* /*camera*/) {}

bool CameraBackgroundBrush::init() { return true; }

// --- depth -----------------------------------------------------------------------

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth)
{
    // init must succeed before the depth is stored; otherwise creation fails.
    return createWith(new (std::nothrow) CameraBackgroundDepthBrush(), [depth](CameraBackgroundDepthBrush* brush) {
        if (!brush->init())
            return false;
        brush->_depth = depth;
        return true;
    });
}

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush() { deleteBuffers(&_vao, &_vertexBuffer, &_indexBuffer); }

bool CameraBackgroundDepthBrush::init()
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_CAMERA_CLEAR);
    if (!program)
        return false;
    // A second init (scripts may call it) drops what the first one held.
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(program);
    if (!state)
        return false;
    // The new state is retained before the old one is released, so a state that GLProgramState
    // returns again is not freed in between.
    state->retain();
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = state;

    // The quad spans normalised device coordinates -1..1, so with the identity transform passed to
    // apply it covers the whole view-port. Its alpha byte of 1 is close to transparent.
    const Color4B black(0, 0, 0, 1);
    _quad.tl = {Vec3(-1, 1, 0), black, Tex2F(0, 1)};
    _quad.bl = {Vec3(-1, -1, 0), black, Tex2F(0, 0)};
    _quad.tr = {Vec3(1, 1, 0), black, Tex2F(1, 1)};
    _quad.br = {Vec3(1, -1, 0), black, Tex2F(1, 0)};
    initBuffer();
    return true;
}

void CameraBackgroundDepthBrush::initBuffer()
{
    // Any buffers from an earlier init are deleted first, so re-initialising does not lose GL
    // objects.
    deleteBuffers(&_vao, &_vertexBuffer, &_indexBuffer);
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (useVAO)
    {
        glGenVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
    }
    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quad), &_quad, GL_STATIC_DRAW);
    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    // With a VAO the attribute layout is recorded once here; without one, drawBackground sets it
    // before every draw.
    if (useVAO)
    {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setQuadAttributes();
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CameraBackgroundDepthBrush::drawBackground(Camera* /*camera*/)
{
    // A brush made by its constructor and never initialised has nothing to draw with.
    if (!_glProgramState)
        return;
    // Colour writes follow _clearColor, so the plain depth brush changes only depth. A stencil
    // mask of 0 keeps the stencil buffer as it was during the draw.
    glColorMask(_clearColor, _clearColor, _clearColor, _clearColor);
    glStencilMask(0);

    // The depth test, function and write mask are read back so they can be restored after the
    // draw.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLint depthFunction = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // ALWAYS makes every pixel of the quad pass, so the whole view-port receives the uniform depth
    // whatever was stored before.
    glDepthFunc(GL_ALWAYS);

    _glProgramState->setUniformFloat("depth", _depth);
    _glProgramState->apply(Mat4::IDENTITY);

    if (_vao)
    {
        GL::bindVAO(_vao);
    }
    else
    {
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadAttributes();
    }
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    if (_vao)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The saved depth state is put back; colour writes are re-enabled on all four channels
    // whatever the mask was before.
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(depthFunction));
    if (!depthWrite)
        glDepthMask(GL_FALSE);
    glStencilMask(0xFFFFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// --- colour ----------------------------------------------------------------------

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth)
{
    return createWith(new (std::nothrow) CameraBackgroundColorBrush(), [&](CameraBackgroundColorBrush* brush) {
        if (!brush->init())
            return false;
        // The order matters: init resets the quad colours to black, so setColor and setDepth have
        // to come after it.
        brush->setColor(color);
        brush->setDepth(depth);
        return true;
    });
}

bool CameraBackgroundColorBrush::init()
{
    if (!CameraBackgroundDepthBrush::init())
        return false;
    // Switching colour writes on is the only difference from the depth brush when drawing.
    _clearColor = GL_TRUE;
    return true;
}

void CameraBackgroundColorBrush::setColor(const Color4F& color)
{
    _color = color;
    const Color4B bytes(color);
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = bytes;
    // The buffer is re-uploaded only once it exists. Before initBuffer the colour lives only in
    // _quad and goes up with the first upload.
    if (_vertexBuffer)
    {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(_quad), &_quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void CameraBackgroundColorBrush::drawBackground(Camera* camera)
{
    // Alpha blending mixes the colour into the target by its alpha; the blend function is left set
    // afterwards.
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    CameraBackgroundDepthBrush::drawBackground(camera);
}

// --- skybox ----------------------------------------------------------------------

CameraBackgroundSkyBoxBrush*
CameraBackgroundSkyBoxBrush::create(const std::string& positiveX, const std::string& negativeX,
                                    const std::string& positiveY, const std::string& negativeY,
                                    const std::string& positiveZ, const std::string& negativeZ)
{
    // A cube texture that fails to load makes create return null before any brush is made.
    TextureCube* texture = TextureCube::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    if (!texture)
        return nullptr;
    // Linear filtering with edge clamping keeps samples from wrapping to the opposite side of a
    // face.
    Texture2D::TexParams parameters = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    texture->setTexParameters(parameters);
    // The texture is set only after init has built the program state, so setTexture can bind it to
    // u_Env.
    return createWith(new (std::nothrow) CameraBackgroundSkyBoxBrush(), [texture](CameraBackgroundSkyBoxBrush* brush) {
        if (!brush->init())
            return false;
        brush->setTexture(texture);
        return true;
    });
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create()
{
    // Made without a texture; init skips binding u_Env until setTexture provides one.
    return createWith(new (std::nothrow) CameraBackgroundSkyBoxBrush());
}

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush()
{
    deleteBuffers(&_vao, &_vertexBuffer, &_indexBuffer);
    if (_texture)
        _texture->release();
}

bool CameraBackgroundSkyBoxBrush::init()
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_SKYBOX);
    if (!program)
        return false;
    GLProgramState* state = GLProgramState::create(program);
    if (!state)
        return false;
    // Positions are tightly packed Vec3s at offset 0, matching kCubeVertices in the array buffer.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    state->retain();
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = state;
    if (_texture)
        _glProgramState->setUniformTexture("u_Env", _texture);
    initBuffer();
    return true;
}

void CameraBackgroundSkyBoxBrush::initBuffer()
{
    deleteBuffers(&_vao, &_vertexBuffer, &_indexBuffer);
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (useVAO)
    {
        glGenVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
    }
    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kCubeVertices), kCubeVertices, GL_STATIC_DRAW);
    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kCubeIndices), kCubeIndices, GL_STATIC_DRAW);
    if (useVAO)
    {
        // With the VAO bound, the program state's attribute pointers are recorded into it.
        _glProgramState->applyAttributes(false);
        GL::bindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture)
{
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
    if (_glProgramState && _texture)
        _glProgramState->setUniformTexture("u_Env", _texture);
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera)
{
    // An inactive brush, a null camera or a brush without a program state draws nothing.
    if (!_actived || !camera || !_glProgramState)
        return;
    Mat4 rotation = camera->getNodeToWorldTransform();
    // Clearing the translation keeps only the camera's rotation, so the cube stays centred on the
    // viewer however the camera moves.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    _glProgramState->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    _glProgramState->setUniformMat4("u_cameraRot", rotation);
    _glProgramState->apply(Mat4::IDENTITY);

    // Direct GL changes are recorded in the default state block so that later
    // materials know what GL holds.
    RenderState::StateBlock* defaults = RenderState::StateBlock::_defaultState;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // The default state block may be null; then only GL itself is changed.
    if (defaults)
    {
        defaults->setDepthTest(true);
        defaults->setDepthWrite(true);
        defaults->setDepthFunction(RenderState::DepthFunction::ALWAYS);
        defaults->setCullFace(true);
        defaults->setCullFaceSide(RenderState::CullFaceSide::BACK);
        defaults->setBlend(false);
    }

    if (_vao)
    {
        GL::bindVAO(_vao);
    }
    else
    {
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        _glProgramState->applyAttributes();
    }
    // 12 triangles over 8 vertices, using byte indices to match kCubeIndices.
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr);
    if (_vao)
        GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        // One batch and the cube's eight vertices are counted in the renderer's statistics.
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(8);
    }
}

} // namespace tessera
