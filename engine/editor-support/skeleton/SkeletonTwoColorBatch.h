#pragma once

#include <cstdint>
#include <vector>

#include "core/BlendFunc.h"
#include "editor-support/skeleton/TwoColorTrianglesCommand.h"
#include "platform/GLHeaders.h"

namespace tessera {
class GLProgram;
class GLProgramState;
class Renderer;
class Texture2D;
} // namespace tessera

namespace skel {

class BatchThreadPool;

extern const char* const TWO_COLOR_TINT_VERTEX_SHADER;
extern const char* const TWO_COLOR_TINT_FRAGMENT_SHADER;
extern const char* const TWO_COLOR_TINT_WITH_ALPHA_TEX_FRAGMENT_SHADER;

// Draws two-colour triangles: pending commands of one material go out in one glDrawElements,
// their positions moved to world space on the CPU. Main thread (GL) for everything but the
// add…InThread calls and the program-state getters.
class SkeletonTwoColorBatch
{
public:
    static constexpr uint32_t MAX_VERTICES = 64000;
    static constexpr uint32_t MAX_INDICES = 64000;

    static SkeletonTwoColorBatch* getInstance();

    TwoColorTrianglesCommand* addCommand(BatchThreadPool* pool, tessera::Renderer* renderer, float globalOrder,
                                         tessera::Texture2D* texture, tessera::GLProgramState* programState,
                                         tessera::BlendFunc blendFunc, const TwoColorTriangles& triangles,
                                         const tessera::Mat4& mv, uint32_t flags);
    // Records the command in the pool instead of handing it to the renderer.
    TwoColorTrianglesCommand* addCommandInThread(BatchThreadPool* pool, tessera::Renderer* renderer, float globalOrder,
                                                 tessera::Texture2D* texture, tessera::GLProgramState* programState,
                                                 tessera::BlendFunc blendFunc, const TwoColorTriangles& triangles,
                                                 const tessera::Mat4& mv, uint32_t flags);

    tessera::GLProgramState* getTwoColorTintProgramState(tessera::Texture2D* texture) const;
    tessera::GLProgramState* getTwoColorTintProgramState(bool withAlphaTexture) const;

    // Called by a command when the renderer reaches it.
    void batch(TwoColorTrianglesCommand* command);
    // Draws what is pending with the command's material; nothing for a null command.
    void flush(TwoColorTrianglesCommand* command);

    uint32_t getDrawCalls() const { return _drawCalls; }
    uint32_t getPendingVertexCount() const { return _vertexCount; }
    uint32_t getPendingIndexCount() const { return _indexCount; }
    const V3F_C4B_C4B_T2F* getPendingVertices() const { return _vertexData.data(); }
    const unsigned short* getPendingIndices() const { return _indexData.data(); }
    TwoColorTrianglesCommand* getLastBatched() const { return _lastBatched; }
    // After each rendered frame.
    void reset();

private:
    SkeletonTwoColorBatch();
    // A command too large for the shared buffers: drawn by itself from a transformed copy.
    void drawAlone(TwoColorTrianglesCommand* command);
    void draw(TwoColorTrianglesCommand* command, const V3F_C4B_C4B_T2F* vertices, uint32_t vertexCount,
              const unsigned short* indices, uint32_t indexCount);

    tessera::GLProgram* _tintProgram = nullptr;
    tessera::GLProgramState* _tintProgramState = nullptr;
    tessera::GLProgram* _tintAlphaProgram = nullptr;
    tessera::GLProgramState* _tintAlphaProgramState = nullptr;
    GLuint _vertexBufferObject = 0;
    std::vector<V3F_C4B_C4B_T2F> _vertexData;
    uint32_t _vertexCount = 0;
    GLuint _indexBufferObject = 0;
    uint32_t _indexCount = 0;
    std::vector<unsigned short> _indexData;
    GLint _positionLocation = -1, _lightLocation = -1, _darkLocation = -1, _uvLocation = -1;
    TwoColorTrianglesCommand* _lastBatched = nullptr;
    uint32_t _drawCalls = 0;
    std::vector<V3F_C4B_C4B_T2F> _aloneVertices;
};

} // namespace skel
