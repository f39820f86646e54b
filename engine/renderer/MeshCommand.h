#pragma once

#include <sys/types.h>

#include "core/math/Mat4.h"
#include "platform/GLHeaders.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace tessera {

class GLProgramState;
class Material;

// Indexed geometry in buffers of its own. The renderer draws consecutive mesh
// commands of equal material id with one set-up (pre-draw, draws, post-draw).
class MeshCommand : public RenderCommand
{
public:
    MeshCommand();
    ~MeshCommand() override;

    // Drawn with a program state, a texture and an optional state block.
    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState, RenderState::StateBlock* stateBlock,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, ssize_t indexCount,
              const Mat4& mv, uint32_t flags);
    // Drawn once per pass of the material's current technique; each pass binds
    // its own program state and attributes.
    void init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);

    uint32_t getMaterialID() const { return _materialID; }

    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    // Unbatched: binds, draws and unbinds.
    void execute();

protected:
    void buildVAO();
    void releaseVAO();
    // Both forms of init; the material id is rehashed only when one of its inputs changed.
    void initDraw(float globalZOrder, Material* material, GLuint textureID, GLProgramState* glProgramState,
                  RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                  GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    void genMaterialID();
    void drawElements();
    void bindBuffers();
    void drawPasses(bool bindAttributes);

    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    Mat4 _mv;
    Material* _material = nullptr;
    GLProgramState* _glProgramState = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _textureID = 0;
};

} // namespace tessera
