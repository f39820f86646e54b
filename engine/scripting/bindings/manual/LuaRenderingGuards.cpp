/*
 * Two helpers carry the checks: copiesWhole tests a technique's passes and serves both technique
 * and material cloning, and inBatchTree tests a sprite's place for appending and quad insertion.
 * Append and insert want a sprite that no batch draws yet, while removal wants one this batch
 * already draws. The engine call runs only when every check passes.
 */
#include "scripting/bindings/manual/LuaRenderingGuards.h"

#include "core/Log.h"
#include "renderer/Material.h"
#include "renderer/Pass.h"
#include "renderer/Technique.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

namespace tessera {
namespace bind {

namespace {

// False at the first null pass or pass without a program state; a technique with no passes counts
// as whole.
bool copiesWhole(const Technique* technique)
{
    for (const Pass* pass : technique->getPasses())
        if (!pass || !pass->getGLProgramState())
            return false;
    return true;
}

// The sprite hangs in the batch's tree: under the batch itself or under a
// sprite the batch draws.
bool inBatchTree(SpriteBatchNode* batch, Sprite* sprite)
{
    // Only one level up is checked: the parent is the batch, or a sprite whose batch node is this
    // batch; a sprite with no parent fails, since the cast of null gives null.
    Node* parent = sprite->getParent();
    if (parent == batch)
        return true;
    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    return parentSprite && parentSprite->getBatchNode() == batch;
}

} // namespace

Pass* clonePass(const Pass* pass)
{
    TS_RETURN_IF(!pass->getGLProgramState(), nullptr, "tessera: Pass: clone: the pass has no program state to copy");
    return pass->clone();
}

Technique* cloneTechnique(const Technique* technique)
{
    TS_RETURN_IF(!copiesWhole(technique), nullptr,
                 "tessera: Technique: clone: a pass of '%s' has no program state to copy",
                 technique->getName().c_str());
    return technique->clone();
}

Material* cloneMaterial(const Material* material)
{
    TS_RETURN_IF(!material->getTechnique(), nullptr, "tessera: Material: clone: '%s' has no current technique",
                 material->getName().c_str());
    // Every technique in the list is checked, not only the current one, and a null entry refuses
    // the whole copy.
    for (const Technique* technique : material->getTechniques())
        TS_RETURN_IF(!technique || !copiesWhole(technique), nullptr,
                     "tessera: Material: clone: a pass of '%s' has no program state to copy",
                     material->getName().c_str());
    return material->clone();
}

void batchAppendChild(SpriteBatchNode* batch, Sprite* sprite)
{
    // The null test comes first, so the later calls never run on a null sprite; a sprite already
    // drawn by some batch is refused.
    TS_RETURN_VOID_IF(!sprite || sprite->getBatchNode() || !inBatchTree(batch, sprite),
                      "tessera: SpriteBatchNode: appendChild: only an unbatched sprite of the batch's tree");
    TS_RETURN_VOID_IF(sprite->getTexture() != batch->getTexture(),
                      "tessera: SpriteBatchNode: a child must use the batch's texture");
    batch->appendChild(sprite);
}

void batchRemoveSprite(SpriteBatchNode* batch, Sprite* sprite)
{
    // The reverse of appending: the sprite must already be drawn by this very batch.
    TS_RETURN_VOID_IF(!sprite || sprite->getBatchNode() != batch,
                      "tessera: SpriteBatchNode: removeSpriteFromAtlas: the sprite is not drawn by this batch");
    batch->removeSpriteFromAtlas(sprite);
}

void batchInsertQuad(SpriteBatchNode* batch, Sprite* sprite, ssize_t index)
{
    TS_RETURN_VOID_IF(!sprite || sprite->getBatchNode() || !inBatchTree(batch, sprite),
                      "tessera: SpriteBatchNode: insertQuadFromSprite: only an unbatched sprite of the batch's tree");
    const TextureAtlas* atlas = batch->getTextureAtlas();
    // Without an atlas, quads is -1 and every index is refused; otherwise an index equal to the
    // count is allowed, so with 3 quads the accepted indices are 0 to 3.
    const ssize_t quads = atlas ? atlas->getTotalQuads() : -1;
    TS_RETURN_VOID_IF(index < 0 || index > quads,
                      "tessera: SpriteBatchNode: insertQuadFromSprite: index %zd outside the atlas (%zd quads)", index,
                      quads);
    batch->insertQuadFromSprite(sprite, index);
}

} // namespace bind
} // namespace tessera
