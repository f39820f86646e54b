#pragma once

#include <cstdint>

#include "core/BlendFunc.h"
#include "core/math/Mat4.h"
#include "platform/GLHeaders.h"
#include "renderer/RenderCommand.h"

namespace tessera {

class GLProgramState;
class Texture2D;
struct V3F_C4B_T2F;

// Indexed triangles with one texture, blend function and program state. The
// renderer merges consecutive commands of equal material id into one draw call,
// moving their vertices to world space on the CPU.
class TrianglesCommand : public RenderCommand
{
public:
    // Neither array is owned: the issuing node keeps both alive until the frame
    // has been rendered.
    struct Triangles
    {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);
    // As above with the texture's name; takes the texture's alpha texture too.
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);
    // As above, reading the model-view matrix where it is instead of copying
    // it: the matrix must stay as it is until the frame has been rendered (a
    // node's own model-view matrix does).
    void initReferencing(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
                         const Triangles& triangles, const Mat4* mv, uint32_t flags);

    // Binds texture(s), blend function and program state for a draw.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }
    const Triangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mvReference ? *_mvReference : _mv; }
    // True for a quad command whose quads outnumber the shared quad indices:
    // the renderer then writes the quad indices itself instead of reading them.
    bool needsQuadIndices() const { return _needsQuadIndices; }
    // Where the renderer keeps this command's vertices, already in world
    // space, for the current frame; -1 when it copies them at render time.
    int getStagedOffset() const { return _stagedOffset; }
    void setStagedOffset(int offset)
    {
        _stagedOffset = offset;
        _streamed = false;
    }
    // A staged command heads the run of the commands queued right after it
    // with the same material: their staged vertices and indices (relative to
    // this command's first vertex) follow its own, and only it is queued.
    int getStagedIndexOffset() const { return _stagedIndexOffset; }
    void setStagedRun(int indexOffset, int vertexCount, int indexCount, bool quads = false, bool streamed = false)
    {
        _stagedIndexOffset = indexOffset;
        _runVertexCount = vertexCount;
        _runIndexCount = indexCount;
        _stagedQuads = quads;
        _streamed = streamed;
    }
    // A staged run of whole quads in the shared quad pattern (4i, 4i+1, 4i+2,
    // 4i+3, 4i+2, 4i+1): its indices are not staged but drawn from the
    // renderer's static quad indices.
    bool isStagedQuadRun() const { return _stagedOffset >= 0 && _stagedQuads; }
    // A quad run written straight into the renderer's mapped stream buffer:
    // its offset counts vertices there, not in the staging array.
    bool isStreamedRun() const { return _stagedOffset >= 0 && _streamed; }
    void extendStagedRun(int vertexCount, int indexCount)
    {
        _runVertexCount += vertexCount;
        _runIndexCount += indexCount;
    }
    // What the renderer draws for this queue entry: the run when staged.
    int getQueuedVertexCount() const { return _stagedOffset >= 0 ? _runVertexCount : _triangles.vertCount; }
    int getQueuedIndexCount() const { return _stagedOffset >= 0 ? _runIndexCount : _triangles.indexCount; }

protected:
    void generateMaterialID();

    // What the merged draw reads of each command comes first.
    uint32_t _materialID = 0;
    int _stagedOffset = -1;
    int _stagedIndexOffset = 0;
    int _runVertexCount = 0;
    int _runIndexCount = 0;
    bool _stagedQuads = false;
    bool _streamed = false;
    Triangles _triangles;
    GLuint _textureID = 0;
    GLuint _alphaTextureID = 0;
    bool _needsQuadIndices = false;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType{1u, 0u};
    const Mat4* _mvReference = nullptr;
    // Last: a command referencing its matrix never reads this line.
    Mat4 _mv;
};

} // namespace tessera
