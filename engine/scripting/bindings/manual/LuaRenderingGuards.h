#pragma once

// Checks in front of engine calls that the engine makes for itself without
// them (it knows its own sprites, passes and indices) but that scripts reach
// with anything: each refuses what would break the engine's bookkeeping, with
// one log line, and otherwise calls the engine. Used by the generated tables.

#include <sys/types.h>

namespace tessera {

class Material;
class Pass;
class Sprite;
class SpriteBatchNode;
class Technique;

namespace bind {

// Copies, or null when there is nothing to copy: a pass without a program
// state, a technique with such a pass, a material without a current technique
// or with such a pass.
Pass* clonePass(const Pass* pass);
Technique* cloneTechnique(const Technique* technique);
Material* cloneMaterial(const Material* material);

// Sprite batch rows. A sprite is taken only from the batch's own tree (a child
// of the batch, or of a sprite the batch draws), so that it never points at a
// batch that does not know it.
void batchAppendChild(SpriteBatchNode* batch, Sprite* sprite);
void batchRemoveSprite(SpriteBatchNode* batch, Sprite* sprite);
void batchInsertQuad(SpriteBatchNode* batch, Sprite* sprite, ssize_t index);

} // namespace bind
} // namespace tessera
