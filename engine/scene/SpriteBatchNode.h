#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/BlendFunc.h"
#include "renderer/BatchCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace tessera {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws many sprites of one texture with a single render command. Its sprite
// children and their sprite descendants keep their quads in one texture
// atlas in drawing order; the node keeps the flat list of those descendants
// ordered like the atlas and renumbers them when the tree is reordered.
// Children that are not sprites are refused.
class SpriteBatchNode : public Node, public TextureProtocol
{
public:
    static constexpr int DEFAULT_CAPACITY = 29;
    // Quads a 16-bit index buffer can address.
    static constexpr int MAX_CAPACITY = 16384;

    static SpriteBatchNode* createWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    std::string getDescription() const override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    bool initWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Grows the atlas by a third; false, with a log line, when it cannot.
    bool increaseAtlasCapacity();
    void reserveCapacity(ssize_t newCapacity);
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    // Gives the sprite and its sprite descendants quads at the end of the
    // atlas; false (nothing added) when the atlas cannot take them all.
    bool appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    // Tile placement: the sprite's quad at the index, without joining the tree.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    // Public for scripts' new(): a batch without an atlas until one of the init calls.
    SpriteBatchNode();

protected:
    ~SpriteBatchNode() override;

    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void updateBlendFunc();
    // The sprite's subtree counted in quads.
    static ssize_t quadCountOf(Sprite* sprite);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

} // namespace tessera
