#pragma once

#include <string>

#include "core/Value.h"
#include "core/math/Geometry.h"
#include "effects/ParticleSystem.h"
#include "platform/GLHeaders.h"
#include "renderer/QuadCommand.h"

namespace tessera {

class EventCustom;
class SpriteFrame;
struct V3F_C4B_T2F_Quad;

// The drawing particle system: every live particle becomes one textured,
// coloured, rotated square, all drawn with one quad command. The quads are the
// system's own, or a block of a ParticleBatchNode's atlas while it belongs to
// one. Drawing marks the frame as changed while particles live.
class ParticleSystemQuad : public ParticleSystem
{
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& filename);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ParticleSystemQuad();
    ~ParticleSystemQuad() override;

    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    bool initWithTotalParticles(int numberOfParticles) override;
    void setTotalParticles(int totalParticles) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    void setTexture(Texture2D* texture) override;
    void updateParticleQuads() override;
    void postStep() override;

    // The texture, or a rectangle of it in points.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // The frame's texture and rectangle (its offset is not used).
    void setDisplayFrame(SpriteFrame* spriteFrame);
    void updateTexCoords();
    // The GL objects were lost with the context: their names are forgotten and made anew.
    void listenRendererRecreated(EventCustom* event);

    // The system's own quads (null in a batch node); one per allocated slot.
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }

protected:
    bool allocMemory();
    void initIndices();
    void initTexCoordsWithRect(const Rect& rect);
    void setupVBOandVAO();
    void setupVBO();
    // setupVBOandVAO when vertex array objects can be shared, else setupVBO.
    void setupBuffers();
    void releaseBuffers();
    // The quads of this system in the batch atlas, or null when its block does
    // not lie inside the atlas.
    V3F_C4B_T2F_Quad* batchBlock() const;

    V3F_C4B_T2F_Quad* _quads = nullptr;
    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    QuadCommand _quadCommand;
};

} // namespace tessera
