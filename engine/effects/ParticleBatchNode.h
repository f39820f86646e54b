#pragma once

#include <string>
#include <sys/types.h>

#include "core/BlendFunc.h"
#include "renderer/BatchCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class ParticleSystem;
class ParticleSystemQuad;
class Texture2D;
class TextureAtlas;

// Draws particle systems that share one texture with one batch command. Its
// children are ParticleSystemQuads; child k owns the block of the atlas that
// starts at the sum of the total particles of the children before it and is as
// long as its own total, and writes its particles there during its update. The
// batch node never visits its children: they simulate through their own
// scheduled updates.
class ParticleBatchNode : public Node, public TextureProtocol
{
public:
    static constexpr int DEFAULT_CAPACITY = 500;
    // Quad indices are 16-bit: an atlas addresses this many quads at most.
    static constexpr int MAX_QUADS = 16384;

    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    // Null when the image cannot be loaded.
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    ParticleBatchNode();
    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    using Node::addChild;
    // Only ParticleSystemQuads are taken; anything else is refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void reorderChild(Node* child, int zOrder) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Opens room for the system's block at `index` (within the quads in use).
    void insertChild(ParticleSystem* system, int index);
    void removeChildAtIndex(int index, bool doCleanup);
    // Collapses one quad of the atlas to a point (quads in use only).
    void disableParticle(int particleIndex);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

    // Grows or shrinks a child's block to `totalParticles` quads (emptied), the
    // blocks after it moving along. False, with a log line, when the atlas
    // cannot hold it or the system is not a child.
    bool resizeChildBlock(ParticleSystem* system, int totalParticles);

protected:
    void addChildByTagOrName(Node* child, int zOrder, int tag, const std::string& name, bool setTag);
    void updateAllAtlasIndexes();
    bool increaseAtlasCapacityTo(ssize_t quantity);
    // Capacity for `quads` quads in use, growing the atlas when needed.
    bool reserveQuads(ssize_t quads);
    int searchNewPositionInChildrenForZ(int zOrder) const;
    void getCurrentIndex(int* oldIndex, int* newIndex, Node* child, int zOrder) const;
    // The child stands where its z-order puts it among its neighbours.
    bool isInZOrder(ssize_t position, int zOrder) const;

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
};

} // namespace tessera
