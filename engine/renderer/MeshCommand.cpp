/*
 * Records one indexed draw of a mesh, done either with a material, whose current technique draws
 * once per pass, or with a program state, texture and state block. init stores the fields and
 * keeps _materialID, a hash of what the draw needs to set up, in step with them. preBatchDraw,
 * batchDraw and postBatchDraw split a draw so its set-up can be shared, while execute does
 * everything at once. Without a material, preBatchDraw builds a VAO on first use when shareable
 * VAOs are supported; otherwise it binds buffers and attributes directly.
 */
#include "renderer/MeshCommand.h"

#include <cstring>
#include <xxhash.h>

#include "core/Configuration.h"
#include "core/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Renderer.h"
#include "renderer/Technique.h"

namespace tessera {

MeshCommand::MeshCommand()
{
    _type = Type::MESH;
    // The id always matches the fields, so init only rehashes what changed.
    genMaterialID();
}

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    initDraw(globalZOrder, nullptr, textureID, glProgramState, stateBlock, vertexBuffer, indexBuffer, primitive,
             indexFormat, indexCount, mv, flags);
}

void MeshCommand::init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    initDraw(globalZOrder, material, 0, nullptr, nullptr, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount,
             mv, flags);
}

void MeshCommand::initDraw(float globalZOrder, Material* material, GLuint textureID, GLProgramState* glProgramState,
                           RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                           GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalZOrder, mv, flags);
    // The VAO holds the buffers and the program state's attributes.
    if (_vertexBuffer != vertexBuffer || _indexBuffer != indexBuffer || _glProgramState != glProgramState || _material)
        releaseVAO();
    // changed is worked out before the fields are overwritten. Primitive, index format, count and
    // matrix are left out because the hash does not cover them.
    const bool changed = _material != material || _glProgramState != glProgramState || _stateBlock != stateBlock ||
                         _textureID != textureID || _vertexBuffer != vertexBuffer || _indexBuffer != indexBuffer;
    _material = material;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _stateBlock = stateBlock;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    if (changed)
        genMaterialID();
}

void MeshCommand::genMaterialID()
{
    // Equal ids share one set-up, so the buffers are part of the material.
    struct
    {
        void* glProgramState;
        void* material;
        void* stateBlock;
        uint32_t textureID;
        uint32_t vertexBuffer;
        uint32_t indexBuffer;
        uint32_t padding;
    } hashMe;
    // Zeroing the whole struct first keeps the padding bytes and the padding field at 0, so equal
    // fields always give equal hashes.
    std::memset(&hashMe, 0, sizeof(hashMe));
    hashMe.glProgramState = _glProgramState;
    hashMe.material = _material;
    hashMe.stateBlock = _stateBlock;
    hashMe.textureID = _textureID;
    hashMe.vertexBuffer = _vertexBuffer;
    hashMe.indexBuffer = _indexBuffer;
    // Uses seed 0. Two meshes that share one program state, texture, state block and pair of
    // buffers get the same id.
    _materialID = XXH32(&hashMe, sizeof(hashMe), 0);
}

void MeshCommand::bindBuffers()
{
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState)
        _glProgramState->applyAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
}

void MeshCommand::preBatchDraw()
{
    if (_material)
        return;
    // The VAO is built once and reused until initDraw or the destructor releases it.
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0)
        buildVAO();
    if (_vao)
        GL::bindVAO(_vao);
    else
        bindBuffers();
}

void MeshCommand::buildVAO()
{
    // A material's first pass feeds the attributes when there is one.
    GLProgramState* programState = _glProgramState;
    if (_material)
    {
        Technique* technique = _material->getTechnique();
        if (technique && !technique->getPasses().empty())
            programState = technique->getPasses().front()->getGLProgramState();
    }
    // A VAO needs a program state for the attribute layout and a loaded glGenVertexArraysOES.
    // Without them no VAO is made, and preBatchDraw binds the buffers on each call.
    if (!programState || !glGenVertexArraysOES)
        return;
    releaseVAO();
    glGenVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = programState->getVertexAttribsFlags();
    // The loop ends once no set bit remains at or above i. For example, flags 0b101 enables
    // locations 0 and 2 and stops at i = 3.
    for (int i = 0; flags >> i; ++i)
    {
        if (flags & (1u << i))
            glEnableVertexAttribArray(static_cast<GLuint>(i));
    }
    programState->applyAttributes(false);
    // The element buffer binding is recorded in the VAO, so it is bound while the VAO is still
    // bound. Unbinding it afterwards leaves the VAO's own binding in place.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    if (_vao && glDeleteVertexArraysOES)
    {
        glDeleteVertexArraysOES(1, &_vao);
        _vao = 0;
        GL::bindVAO(0);
    }
}

void MeshCommand::drawElements()
{
    // A null offset means drawing starts at byte 0 of the bound index buffer.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(_indexCount);
}

void MeshCommand::drawPasses(bool bindAttributes)
{
    Technique* technique = _material->getTechnique();
    if (!technique)
        return;
    for (Pass* pass : technique->getPasses())
    {
        // Each pass binds its own state around its draw, so a technique with three passes draws
        // the mesh three times.
        pass->bind(_mv, bindAttributes);
        drawElements();
        pass->unbind();
    }
}

void MeshCommand::batchDraw()
{
    if (_material)
    {
        drawPasses(true);
        return;
    }
    if (_glProgramState)
        _glProgramState->applyGLProgram(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock)
        _stateBlock->bind();
    drawElements();
}

void MeshCommand::postBatchDraw()
{
    if (_material)
        return;
    if (_vao)
    {
        GL::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute()
{
    // execute binds the buffers itself and never uses the VAO, so it works with or without VAO
    // support.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_material)
    {
        drawPasses(true);
    }
    else
    {
        if (_glProgramState)
            _glProgramState->apply(_mv);
        GL::bindTexture2D(_textureID);
        if (_stateBlock)
            _stateBlock->bind();
        drawElements();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace tessera
