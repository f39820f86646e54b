#pragma once

#include <cstdint>

#include "core/BlendFunc.h"
#include "core/VertexTypes.h"
#include "core/math/Mat4.h"
#include "platform/GLHeaders.h"
#include "renderer/CustomCommand.h"

namespace tessera {
class GLProgram;
class GLProgramState;
class Texture2D;
} // namespace tessera

namespace skel {

class BatchThreadPool;

// A vertex with a light (color) and a dark (color2) colour; 28 bytes, as the shaders read it.
struct V3F_C4B_C4B_T2F
{
    tessera::Vec3 position;
    tessera::Color4B color;
    tessera::Color4B color2;
    tessera::Tex2F texCoords;
};

// Neither array is owned.
struct TwoColorTriangles
{
    V3F_C4B_C4B_T2F* verts = nullptr;
    unsigned short* indices = nullptr;
    int vertCount = 0;
    int indexCount = 0;
};

// Two-colour triangles: executed in order by the renderer, which hands the command to
// SkeletonTwoColorBatch; consecutive commands of one material share one draw call.
class TwoColorTrianglesCommand : public tessera::CustomCommand
{
public:
    TwoColorTrianglesCommand();

    void init(float globalOrder, GLuint textureName, tessera::GLProgramState* programState, tessera::BlendFunc blend,
              const TwoColorTriangles& triangles, const tessera::Mat4& modelView, uint32_t flags);
    // As above with the texture's name and its alpha texture's.
    void init(float globalOrder, tessera::Texture2D* texture, tessera::GLProgramState* programState,
              tessera::BlendFunc blend, const TwoColorTriangles& triangles, const tessera::Mat4& modelView,
              uint32_t flags);

    void useMaterial() const;
    // Both may be drawn by one call: texture, alpha texture, blend factors and program state agree, and
    // neither must be drawn alone.
    bool sharesMaterialWith(const TwoColorTrianglesCommand& other) const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureName; }
    GLuint getAlphaTextureID() const { return _alphaTextureName; }
    tessera::GLProgramState* getGLProgramState() const { return _programState; }
    tessera::BlendFunc getBlendType() const { return _blend; }
    const TwoColorTriangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    const tessera::Mat4& getModelView() const { return _modelView; }
    bool isForceFlush() const { return _forceFlush; }
    void setForceFlush(bool forceFlush) { _forceFlush = forceFlush; }

protected:
    friend class BatchThreadPool; // moves the arrays when its stores move

    void initWithNames(float globalOrder, GLuint textureName, GLuint alphaTextureName,
                       tessera::GLProgramState* programState, tessera::BlendFunc blend,
                       const TwoColorTriangles& triangles, const tessera::Mat4& modelView, uint32_t flags);

    uint32_t _materialID = 0;
    GLuint _textureName = 0;
    tessera::GLProgramState* _programState = nullptr;
    tessera::GLProgram* _program = nullptr;
    tessera::BlendFunc _blend{1u, 0u};
    TwoColorTriangles _triangles;
    tessera::Mat4 _modelView;
    GLuint _alphaTextureName = 0;
    bool _forceFlush = false;
};

} // namespace skel
