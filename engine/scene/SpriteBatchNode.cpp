/*
 * Builds a node that draws a tree of sprites sharing one texture with a single batch render
 * command, keeping every batched sprite's quad in one TextureAtlas. Adding a child appends quads
 * for the sprite and its sprite descendants at the end of the atlas and of the flat _descendants
 * list. Removing a child shifts the atlas indices of later entries down. When the tree is
 * reordered, sortAllChildren walks it and swaps quads so the atlas and _descendants follow drawing
 * order. On each visit, draw lets every child rewrite its quad through updateTransform and then
 * submits the atlas as one command.
 */
#include "scene/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/QWHierarchyDraw.h"
#include "scene/Sprite.h"

namespace tessera {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* tex, ssize_t capacity)
{
    // createWith receives the nothrow allocation together with the init step, so an allocation or
    // init failure is handled in one place.
    return createWith(new (std::nothrow) SpriteBatchNode(),
                      [&](SpriteBatchNode* batch) { return batch->initWithTexture(tex, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    return createWith(new (std::nothrow) SpriteBatchNode(),
                      [&](SpriteBatchNode* batch) { return batch->initWithFile(fileImage, capacity); });
}

SpriteBatchNode::SpriteBatchNode() = default;

namespace {

// Sprites of the tree that still point at the batch, also those given a quad
// without being listed as descendants (insertQuadFromSprite).
void releaseTree(Node* node, SpriteBatchNode* batch)
{
    for (Node* child : node->getChildren())
    {
        // Recurses through every child, sprite or not, because a sprite can sit below a non-sprite
        // node and still point at this batch.
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getBatchNode() == batch)
            sprite->setBatchNode(nullptr);
        releaseTree(child, batch);
    }
}

} // namespace

// Clears the batch pointer of each listed sprite and of each sprite in the tree, so a sprite that
// outlives the batch keeps no pointer to it. Only then is the atlas released.
SpriteBatchNode::~SpriteBatchNode()
{
    // Children outlive the batch when something else holds them: they must
    // not keep pointing at it.
    for (Sprite* sprite : _descendants)
        if (sprite && sprite->getBatchNode() == this)
            sprite->setBatchNode(nullptr);
    releaseTree(this, this);
    if (_textureAtlas)
        _textureAtlas->release();
}

bool SpriteBatchNode::init()
{
    // Starts with an empty texture and the default capacity, because initWithTexture refuses a
    // null texture.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    TextureCache* cache = _director->getTextureCache();
    // With no texture cache the texture is null, and initWithTexture then logs and returns false.
    return initWithTexture(cache ? cache->addImage(fileImage) : nullptr, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* tex, ssize_t capacity)
{
    TS_RETURN_IF(!tex, false, "tessera: SpriteBatchNode::initWithTexture: no texture");
    if (!Node::init())
        return false;
    _blendFunc = tex->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Zero or a negative capacity means the default of 29. Larger requests are clipped to
    // MAX_CAPACITY, so 20000 becomes 16384.
    if (capacity < 1)
        capacity = DEFAULT_CAPACITY;
    capacity = std::min<ssize_t>(capacity, MAX_CAPACITY);
    if (_textureAtlas)
    {
        // Made again: the batched sprites point into the atlas about to go.
        removeAllChildrenWithCleanup(true);
        _textureAtlas->release();
    }
    _textureAtlas = new (std::nothrow) TextureAtlas();
    if (!_textureAtlas || !_textureAtlas->initWithTexture(tex, capacity))
        return false;
    updateBlendFunc();
    // Reserves room for as many direct children and flat-list entries as the atlas has quads, so
    // filling the first atlas does not reallocate either list.
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    // The batch draws with the position, texture and colour shader bound to this texture.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, tex));
    return true;
}

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    // A texture change can switch between premultiplied and non-premultiplied alpha, so the blend
    // mode and the opacity-into-RGB setting are chosen again.
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    TS_RETURN_VOID_IF(!textureAtlas, "tessera: SpriteBatchNode: setTextureAtlas: the atlas is null");
    if (textureAtlas == _textureAtlas)
        return;
    if (textureAtlas)
        textureAtlas->retain();
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    // A missing texture is treated like a premultiplied one.
    if (texture && !texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

std::string SpriteBatchNode::getDescription() const
{
    char buffer[64];
    // snprintf truncates at 63 characters, so a long tag cannot overrun the buffer.
    std::snprintf(buffer, sizeof(buffer), "<SpriteBatchNode | tag = %d>", _tag);
    return buffer;
}

// --- capacity -----------------------------------------------------------------------------------

bool SpriteBatchNode::increaseAtlasCapacity()
{
    TS_RETURN_IF(!_textureAtlas, false, "tessera: SpriteBatchNode: no atlas (the batch was not initialised)");
    const ssize_t capacity = _textureAtlas->getCapacity();
    TS_RETURN_IF(capacity >= MAX_CAPACITY, false,
                 "tessera: SpriteBatchNode: the atlas cannot grow past %d quads, sprite refused", MAX_CAPACITY);
    // Growth is by about a third. Capacity 29 becomes 30*4/3 = 40, and 40 becomes 54. Near the
    // limit the result is clipped, so 16383 becomes 16384.
    const ssize_t quantity = std::min<ssize_t>((capacity + 1) * 4 / 3, MAX_CAPACITY);
    log("tessera: SpriteBatchNode: resizing TextureAtlas capacity from [%d] to [%d].", static_cast<int>(capacity),
        static_cast<int>(quantity));
    if (!_textureAtlas->resizeCapacity(quantity))
    {
        log("%s : %s", "increaseAtlasCapacity", "tessera: WARNING: Not enough memory to resize the atlas");
        return false;
    }
    return true;
}

void SpriteBatchNode::reserveCapacity(ssize_t newCapacity)
{
    TS_RETURN_VOID_IF(!_textureAtlas, "tessera: SpriteBatchNode: no atlas (the batch was not initialised)");
    // Never shrinks the atlas: a request at or below the current capacity does nothing.
    if (newCapacity <= _textureAtlas->getCapacity())
        return;
    newCapacity = std::min<ssize_t>(newCapacity, MAX_CAPACITY);
    if (!_textureAtlas->resizeCapacity(newCapacity))
        log("%s : %s", "reserveCapacity", "tessera: WARNING: Not enough memory to resize the atlas");
}

ssize_t SpriteBatchNode::quadCountOf(Sprite* sprite)
{
    // Counts the sprite and, recursively, its sprite children. Non-sprite children and their
    // subtrees add nothing. For example, a sprite with two sprite children, one of which has a
    // sprite child, counts 4.
    ssize_t count = 1;
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            count += quadCountOf(childSprite);
    return count;
}

// --- children ---------------------------------------------------------------------------------------

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    TS_RETURN_VOID_IF(!sprite, "tessera: SpriteBatchNode: only sprites can be added as children");
    TS_RETURN_VOID_IF(sprite->getTexture() != getTexture(),
                      "tessera: SpriteBatchNode: a child must use the batch's texture");
    // Checked here: a refused child that is already ours must not get a second quad.
    if (!canAdopt(child, "tessera: SpriteBatchNode: addChild"))
        return;
    Node::addChild(child, zOrder, tag);
    // The parent check confirms that Node::addChild accepted the child. If the atlas cannot take
    // its quads, the child leaves the tree again, so the tree never holds a sprite without a quad.
    if (child->getParent() == this && !appendChild(sprite))
        Node::removeChild(child, true);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    TS_RETURN_VOID_IF(!sprite, "tessera: SpriteBatchNode: only sprites can be added as children");
    TS_RETURN_VOID_IF(sprite->getTexture() != getTexture(),
                      "tessera: SpriteBatchNode: a child must use the batch's texture");
    // Checked here: a refused child that is already ours must not get a second quad.
    if (!canAdopt(child, "tessera: SpriteBatchNode: addChild"))
        return;
    Node::addChild(child, zOrder, name);
    if (child->getParent() == this && !appendChild(sprite))
        Node::removeChild(child, true);
}

bool SpriteBatchNode::appendChild(Sprite* sprite)
{
    if (!sprite || !_textureAtlas)
        return false;
    // Room for the whole subtree first: a full atlas never takes a quad.
    const ssize_t needed = quadCountOf(sprite);
    // Grows until the whole subtree fits. For example, with capacity 29 and 28 quads, a sprite
    // needing 3 quads gives 31 > 29, so the atlas grows to 40 before any quad is added.
    while (_textureAtlas->getTotalQuads() + needed > _textureAtlas->getCapacity())
    {
        if (!increaseAtlasCapacity())
            return false;
    }

    // The new quads sit at the end of the atlas rather than in drawing order, so the next
    // sortAllChildren must renumber them.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    // The atlas index equals the sprite's position in _descendants. The atlas and the list stay
    // parallel only while both grow and shrink together.
    const auto index = static_cast<ssize_t>(_descendants.size());
    _descendants.push_back(sprite);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    // Children go after their parent in pre-order. Room was reserved for the whole subtree above,
    // so these calls do not fail for lack of capacity.
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            appendChild(childSprite);
    return true;
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    // Only a sprite of ours gives up its quads. This happens before Node::removeChild, while the
    // child is still attached and its atlas index is still valid.
    if (sprite && child->getParent() == this)
        removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup)
{
    // Indexes direct children, not atlas quads. Out-of-range values only log.
    TS_RETURN_VOID_IF(index < 0 || index >= _children.size(), "tessera: SpriteBatchNode: no child at %zd", index);
    removeChild(_children.at(index), doCleanup);
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    if (!sprite)
        return;
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    // The quad is removed only when the sprite's index lies inside the atlas. The flat list is
    // cleaned up either way.
    if (_textureAtlas && atlasIndex >= 0 && atlasIndex < _textureAtlas->getTotalQuads())
        _textureAtlas->removeQuadAtIndex(atlasIndex);
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end())
    {
        // Every later entry moves down one slot in the atlas, so its index drops by one. This
        // keeps index and list position equal: removing index 2 of 5 turns indices 3 and 4 into 2
        // and 3.
        for (auto next = it + 1; next != _descendants.end(); ++next)
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }
    // Sprite descendants are taken out too, each one shifting the rest again.
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Batch pointers are cleared before the children are detached, while the list still names
    // every batched sprite.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    if (!child || zOrder == child->getLocalZOrder())
        return;
    Node::reorderChild(child, zOrder);
}

// --- order and atlas indices ----------------------------------------------------------------------------

void SpriteBatchNode::sortAllChildren()
{
    // Does nothing unless something marked the order dirty, such as appendChild or
    // reorderBatch(true).
    if (!_reorderChildDirty)
        return;
    Node::sortAllChildren();
    if (!_children.empty())
    {
        // Grandchildren are sorted too, because updateAtlasIndex reads each child's children in
        // their sorted order.
        for (Node* child : _children)
            child->sortAllChildren();
        ssize_t index = 0;
        // Numbering starts at 0 and each placed sprite takes the next index, so the atlas is
        // rewritten in drawing order.
        for (Node* child : _children)
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                updateAtlasIndex(sprite, &index);
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex)
{
    // Gives the sprite the running index and moves its quad there by swapping it with whatever
    // occupied that slot.
    auto place = [this, sprite, curIndex]() {
        const ssize_t oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*curIndex);
        if (oldIndex != *curIndex)
            swap(oldIndex, *curIndex);
        ++*curIndex;
    };
    const auto& children = sprite->getChildren();
    if (children.empty())
    {
        place();
        return;
    }
    // A sprite's quad comes after its negative-z children and before the first child with z >= 0.
    // For children with z -1 and 0, the order is child(-1) at 0, the parent at 1, then child(0) at
    // 2.
    bool needNewIndex = true;
    if (children.at(0)->getLocalZOrder() >= 0)
    {
        place();
        needNewIndex = false;
    }
    for (Node* child : children)
    {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite)
            continue;
        if (needNewIndex && childSprite->getLocalZOrder() >= 0)
        {
            place();
            needNewIndex = false;
        }
        updateAtlasIndex(childSprite, curIndex);
    }
    // When every child has a negative z, the sprite goes after all of them.
    if (needNewIndex)
        place();
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    const auto count = static_cast<ssize_t>(_descendants.size());
    // Out-of-range indices on either the list or the atlas make the swap do nothing.
    if (!_textureAtlas || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= _textureAtlas->getTotalQuads() || newIndex >= _textureAtlas->getTotalQuads())
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // The sprite that held newIndex moves to oldIndex. The caller has already given the other
    // sprite newIndex.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// Assigns atlas indices in drawing order without touching the atlas itself: negative-z children
// first, then the parent, then the rest. Returns the next free index, so for a leaf sprite called
// with 5 it sets 5 and returns 6.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index)
{
    TS_RETURN_IF(!parent || parent->getBatchNode() != this, index,
                 "tessera: SpriteBatchNode: rebuildIndexInOrder: the sprite is not drawn by this batch");
    TS_RETURN_IF(index < 0 || index > static_cast<ssize_t>(_descendants.size()), index,
                 "tessera: SpriteBatchNode: rebuildIndexInOrder: index %zd outside 0..%zu", index, _descendants.size());
    const auto& children = parent->getChildren();
    for (Node* child : children)
    {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() < 0)
            index = rebuildIndexInOrder(sprite, index);
    }
    // The batch node itself takes no index, only its sprites do.
    if (static_cast<Node*>(parent) != static_cast<Node*>(this))
    {
        parent->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : children)
    {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getLocalZOrder() >= 0)
            index = rebuildIndexInOrder(sprite, index);
    }
    return index;
}

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    TS_RETURN_IF(!sprite, -1, "tessera: SpriteBatchNode: highestAtlasIndexInChild: no sprite");
    const auto& children = sprite->getChildren();
    // The highest index in a subtree is found by following the last child down the tree. A
    // non-sprite last child stops the descent at the current sprite.
    if (children.empty())
        return sprite->getAtlasIndex();
    auto* last = dynamic_cast<Sprite*>(children.back());
    return last ? highestAtlasIndexInChild(last) : sprite->getAtlasIndex();
}

// The mirror of highestAtlasIndexInChild, following the first child down the tree.
ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    TS_RETURN_IF(!sprite, -1, "tessera: SpriteBatchNode: lowestAtlasIndexInChild: no sprite");
    const auto& children = sprite->getChildren();
    if (children.empty())
        return sprite->getAtlasIndex();
    auto* first = dynamic_cast<Sprite*>(children.at(0));
    return first ? lowestAtlasIndexInChild(first) : sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    TS_RETURN_IF(!sprite, -1, "tessera: SpriteBatchNode: atlasIndexForChild: no sprite");
    Node* parent = sprite->getParent();
    if (!parent)
        return 0;
    const auto& siblings = parent->getChildren();
    const ssize_t i = siblings.getIndex(sprite);
    Sprite* previous = (i > 0) ? dynamic_cast<Sprite*>(siblings.at(i - 1)) : nullptr;
    // A direct child goes right after the deepest quad of its previous sibling, or at 0 when it is
    // the first child.
    if (parent == static_cast<Node*>(this))
        return (i <= 0 || !previous) ? 0 : highestAtlasIndexInChild(previous) + 1;

    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite)
        return 0;
    // A first child under a sprite goes at the parent's index when z is negative, since it must
    // draw below, and after the parent otherwise.
    if (i <= 0 || !previous)
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // When the previous sibling is on the same side of the parent (both z < 0 or both z >= 0), the
    // new sprite follows that sibling's subtree. Otherwise it is the first non-negative child and
    // goes right after the parent.
    if ((previous->getLocalZOrder() < 0 && z < 0) || (previous->getLocalZOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(previous) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    TS_RETURN_VOID_IF(!sprite || index < 0 || !_textureAtlas,
                      "tessera: SpriteBatchNode: insertQuadFromSprite: invalid sprite or index");
    // Grows until the requested index fits inside the capacity and there is a free slot. A failed
    // grow leaves the sprite untouched.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads())
    {
        if (!increaseAtlasCapacity())
            return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    // The quad is inserted at most at the current end of the atlas, while the sprite keeps the
    // requested index. With 5 quads and index 9, the quad lands at 5 and the sprite's atlas index
    // is 9.
    _textureAtlas->insertQuad(&sprite->getQuad(), std::min(index, _textureAtlas->getTotalQuads()));
    sprite->setDirty(true);
    // updateTransform right away writes the sprite's current geometry into its quad.
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    TS_RETURN_IF(!child, nullptr, "tessera: SpriteBatchNode: addSpriteWithoutQuad: no sprite");
    // Listed only once it is a child: the list holds no sprite the tree does not.
    TS_RETURN_IF(child->getParent(), nullptr,
                 "tessera: SpriteBatchNode: addSpriteWithoutQuad: the sprite has a parent");
    Node::addChild(child, z, tag);
    TS_RETURN_IF(child->getParent() != this, nullptr, "tessera: SpriteBatchNode: addSpriteWithoutQuad: not added");
    // The z value is used as the atlas index. The sprite is inserted before the first listed
    // sprite whose index is at least z, so the list stays sorted by index.
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](const Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // Cleared so the next visit does not renumber the indices set here.
    _reorderChildDirty = false;
    return this;
}

// --- visit and draw -----------------------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Read once, so onVisitEnd runs exactly when onVisit ran.
    const bool active = HierarchyDrawManager::isActive();
    if (active)
        HierarchyDrawManager::getInstance()->onVisit(this);

    // Sorting happens before the transform is processed, so the quads are already in drawing order
    // when draw fills them.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera())
    {
        // Children read the model-view matrix while updating their quads, so the matrix is pushed
        // around drawOrDefer and popped after it.
        _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
        drawOrDefer(renderer, flags);
        _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }
    if (active)
        HierarchyDrawManager::getInstance()->onVisitEnd(this);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !renderer)
        return;
    // A batch's children are sprites (addChild takes no other). The size is
    // read again each turn: an override of updateTransform may edit the list.
    for (ssize_t i = 0; i < _children.size(); ++i)
    {
        // Prefetches the sprite four places ahead while the current one updates.
        if (i + 4 < _children.size())
            static_cast<const Sprite*>(_children.at(i + 4))->prefetchBatchUpdate();
        // Each child's updateTransform writes its quad, and its descendants' quads, into the atlas
        // before the atlas is drawn.
        _children.at(i)->updateTransform();
    }
    // One command draws every quad in the atlas with the batch's shader, blend mode and transform.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

} // namespace tessera
