/*
 * Draws all its particle-system children with one command from a shared TextureAtlas. Each child
 * owns a contiguous block of quads, as long as its total particle count, and the blocks follow the
 * order of the children list, which is sorted by z-order. updateAllAtlasIndexes recomputes where
 * each block starts after every insertion, removal or move. Adding, reordering, resizing and
 * removing keep the atlas contents and the children's atlas indexes in step. The node retains its
 * atlas and releases it when replaced or destroyed.
 */
#include "effects/ParticleBatchNode.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/VertexTypes.h"
#include "effects/ParticleSystemQuad.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace tessera {

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::~ParticleBatchNode()
{
    // Systems that something else still holds outlive the batch: they must
    // not keep pointing at it (they draw by themselves again).
    for (Node* child : _children)
    {
        auto* system = dynamic_cast<ParticleSystem*>(child);
        // Only systems held by something besides the children list are reset to draw alone again.
        if (system && system->getBatchNode() == this && system->getReferenceCount() > 1)
            system->setBatchNode(nullptr);
    }
    if (_textureAtlas)
        _textureAtlas->release();
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    return createWith(new (std::nothrow) ParticleBatchNode(),
                      [&](ParticleBatchNode* node) { return node->initWithTexture(texture, capacity); });
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity)
{
    return createWith(new (std::nothrow) ParticleBatchNode(),
                      [&](ParticleBatchNode* node) { return node->initWithFile(fileImage, capacity); });
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    // A negative capacity is refused; zero is accepted, and the atlas grows when the first system
    // is added.
    TS_RETURN_IF(capacity < 0, false, "tessera: ParticleBatchNode: invalid capacity %d", capacity);
    // A larger reservation could never be used: the atlas addresses MAX_QUADS quads.
    capacity = std::min(capacity, MAX_QUADS);

    auto* atlas = new (std::nothrow) TextureAtlas();
    // On a failed init the half-made atlas is released, and the node keeps any atlas it already
    // had.
    if (!atlas || !atlas->initWithTexture(texture, capacity))
    {
        if (atlas)
            atlas->release();
        log("tessera: ParticleBatchNode: not enough memory for an atlas of %d quads", capacity);
        return false;
    }
    // When init runs again, the old atlas is released only after the new one is ready.
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;
    _children.reserve(capacity);
    // Premultiplied alpha is the starting blend; setTexture and the first child added can change
    // it.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing texture cache is treated like a failed load.
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    TS_RETURN_IF(!texture, false, "tessera: ParticleBatchNode: cannot load the image \"%s\"", fileImage.c_str());
    return initWithTexture(texture, capacity);
}

// --- drawing -----------------------------------------------------------------

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The children are not visited: they write their quads into the atlas in
    // their own updates, and the atlas is drawn whole.
    if (!_visible)
        return;
    // Parent flags are processed even though children are skipped, so _modelViewTransform is
    // current for the draw below.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // A node the current camera does not see stops here, after its transform update but before
    // drawing.
    if (!isVisitableByVisitingCamera())
        return;
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // An atlas with no quads in use submits no command.
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)
        return;
    // Live particles move every frame: the frame is not idle while any lives.
    for (Node* child : _children)
    {
        // Children are cast without a check because addChildByTagOrName admits only
        // ParticleSystemQuad.
        if (static_cast<ParticleSystem*>(child)->getParticleCount() > 0)
        {
            _director->setDirtyDraw();
            break;
        }
    }
    // One batch command draws the whole atlas with the node's global z-order, shader and blend
    // function.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

// --- children ----------------------------------------------------------------

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag)
{
    addChildByTagOrName(child, zOrder, tag, "", true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    // The name path passes a tag of 0, which setTag false keeps from being applied.
    addChildByTagOrName(child, zOrder, 0, name, false);
}

void ParticleBatchNode::addChildByTagOrName(Node* child, int zOrder, int tag, const std::string& name, bool setTag)
{
    TS_RETURN_VOID_IF(!child, "tessera: ParticleBatchNode: addChild: the child is null");
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    TS_RETURN_VOID_IF(!system, "tessera: ParticleBatchNode: addChild: only a ParticleSystemQuad can be a child");
    // All checks run before anything changes, so a refused system is left untouched.
    TS_RETURN_VOID_IF(child->getParent(), "tessera: ParticleBatchNode: addChild: the system already has a parent");
    if (!canAdopt(child, "tessera: ParticleBatchNode: addChild"))
        return;
    TS_RETURN_VOID_IF(!_textureAtlas, "tessera: ParticleBatchNode: addChild: the batch node has no atlas");
    TS_RETURN_VOID_IF(system->getBatchNode(), "tessera: ParticleBatchNode: addChild: the system draws in a batch node");
    // Room first: a system that does not fit is refused before anything changes.
    if (!reserveQuads(_textureAtlas->getTotalQuads() + system->getTotalParticles()))
        return;

    // The first child sets the batch's blend function; later children are drawn with that blend
    // whatever their own.
    if (_children.empty())
        setBlendFunc(system->getBlendFunc());

    // Example: children with z-orders 0, 0 and 5 and a new z-order of 0 give position 2, after the
    // equal ones, so equal z-orders keep their order of arrival.
    const int pos = searchNewPositionInChildrenForZ(zOrder);
    _children.reserve(_children.size() + 4);
    _children.insert(pos, system);
    childrenEdited();
    if (setTag)
        system->setTag(tag);
    else
        system->setName(name);
    system->_setLocalZOrder(zOrder);
    system->updateOrderOfArrival();
    system->setParent(this);
    // Only a running batch sends the system its enter callbacks now.
    if (_running)
    {
        system->onEnter();
        system->onEnterTransitionDidFinish();
    }

    // The block goes right after the previous child's block. Example: a previous child starting at
    // quad 10 with 50 particles puts the new block at 60; position 0 starts at quad 0.
    int atlasIndex = 0;
    if (pos > 0)
    {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    // The batch node is set last, once the system's atlas index is valid.
    system->setBatchNode(this);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    TS_RETURN_VOID_IF(!system || !_textureAtlas, "tessera: ParticleBatchNode: insertChild: no system or no atlas");
    // An index equal to the number of quads in use appends at the end.
    TS_RETURN_VOID_IF(index < 0 || index > _textureAtlas->getTotalQuads(),
                      "tessera: ParticleBatchNode: insertChild: atlas index %d outside the %ld quads in use", index,
                      static_cast<long>(_textureAtlas->getTotalQuads()));
    const int total = system->getTotalParticles();
    const ssize_t used = _textureAtlas->getTotalQuads();
    // Grows the atlas when needed; on failure nothing has changed yet.
    if (!reserveQuads(used + total))
        return;
    system->setAtlasIndex(index);

    if (index + total != used)
        _textureAtlas->moveQuadsFromIndex(index, index + total);
    // The count of quads in use grows by the system's full particle total, whether or not its
    // particles are alive.
    _textureAtlas->increaseTotalQuadsWith(total);
    // Every block start is recomputed from the children order, which now includes the new system.
    updateAllAtlasIndexes();
}

bool ParticleBatchNode::reserveQuads(ssize_t quads)
{
    // The cap is checked before any resize, so a request above MAX_QUADS leaves the atlas as it
    // is.
    TS_RETURN_IF(quads > MAX_QUADS, false,
                 "tessera: ParticleBatchNode: %ld quads refused: an atlas addresses at most %d",
                 static_cast<long>(quads), MAX_QUADS);
    const ssize_t capacity = _textureAtlas->getCapacity();
    // When the capacity is already enough, nothing is resized or filled.
    if (quads <= capacity)
        return true;
    if (!increaseAtlasCapacityTo(quads))
        return false;
    // The new room holds no particles yet.
    _textureAtlas->fillWithEmptyQuadsFromIndex(capacity, quads - capacity);
    return true;
}

bool ParticleBatchNode::increaseAtlasCapacityTo(ssize_t quantity)
{
    log("tessera: ParticleBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
        static_cast<unsigned long>(_textureAtlas->getCapacity()), static_cast<unsigned long>(quantity));
    // On failure, false goes back to reserveQuads, which then reports no room.
    if (!_textureAtlas->resizeCapacity(quantity))
    {
        log("%s : %s", "increaseAtlasCapacityTo", "tessera: WARNING: Not enough memory to resize the atlas");
        return false;
    }
    return true;
}

bool ParticleBatchNode::resizeChildBlock(ParticleSystem* system, int totalParticles)
{
    TS_RETURN_IF(!system || !_textureAtlas || totalParticles < 0, false,
                 "tessera: ParticleBatchNode: resizeChildBlock: no system, no atlas or a negative size");
    const ssize_t position = _children.getIndex(system);
    // getIndex gives a negative position for a node that is not a child.
    TS_RETURN_IF(position < 0, false, "tessera: ParticleBatchNode: resizeChildBlock: the system is not a child");

    // The block reaches to the next child's block (or the end of the quads in use).
    const ssize_t used = _textureAtlas->getTotalQuads();
    const ssize_t start = system->getAtlasIndex();
    // Example: children at atlas indexes 0, 30 and 80, with 120 quads in use, give the middle
    // child the block [30, 80) and the last child [80, 120).
    const ssize_t end = position + 1 < _children.size()
                            ? static_cast<ParticleSystem*>(_children.at(position + 1))->getAtlasIndex()
                            : used;
    TS_RETURN_IF(start < 0 || end < start || end > used, false,
                 "tessera: ParticleBatchNode: resizeChildBlock: the system's block [%ld, %ld) is not in the atlas",
                 static_cast<long>(start), static_cast<long>(end));
    const ssize_t oldSize = end - start;
    // A size that already matches changes nothing, not even the block's contents.
    if (oldSize == totalParticles)
        return true;

    if (totalParticles > oldSize)
    {
        const ssize_t grow = totalParticles - oldSize;
        // When growing, room for the extra quads is reserved first; if it cannot be had, the block
        // keeps its old size and false is returned.
        if (!reserveQuads(used + grow))
        {
            log("tessera: ParticleBatchNode: a system of %d particles does not fit in the atlas; it keeps %ld",
                totalParticles, static_cast<long>(oldSize));
            return false;
        }
        _textureAtlas->moveQuadsFromIndex(end, end + grow);
        _textureAtlas->increaseTotalQuadsWith(grow);
    }
    else
    {
        const ssize_t shrink = oldSize - totalParticles;
        // When shrinking, the block's tail is removed and empty quads are written past the new end
        // of the quads in use, so the freed capacity is left blank.
        _textureAtlas->removeQuadsAtIndex(start + totalParticles, shrink);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), shrink);
    }
    // The block starts empty: the system's live particles die at its next update.
    _textureAtlas->fillWithEmptyQuadsFromIndex(start, totalParticles);

    // Block starts are rebuilt using the new size for this system rather than the total it
    // reports.
    int index = 0;
    for (Node* child : _children)
    {
        auto* each = static_cast<ParticleSystem*>(child);
        each->setAtlasIndex(index);
        index += each == system ? totalParticles : each->getTotalParticles();
    }
    return true;
}

void ParticleBatchNode::updateAllAtlasIndexes()
{
    int index = 0;
    for (Node* child : _children)
    {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

// Returns the first position whose z-order is strictly greater, so equal z-orders go after the
// existing ones.
int ParticleBatchNode::searchNewPositionInChildrenForZ(int zOrder) const
{
    const ssize_t count = _children.size();
    for (ssize_t i = 0; i < count; ++i)
    {
        if (_children.at(i)->getLocalZOrder() > zOrder)
            return static_cast<int>(i);
    }
    return static_cast<int>(count);
}

// Finds the child's current position and its target for zOrder in one pass. When the child stands
// before the target, the target drops by one, because erasing the child shifts later entries down.
// Example: z-orders 1, 3 and 5 with the child first and a new z-order of 4 give oldIndex 0 and
// newIndex 2 - 1 = 1.
void ParticleBatchNode::getCurrentIndex(int* oldIndex, int* newIndex, Node* child, int zOrder) const
{
    bool foundCurrent = false;
    bool foundNew = false;
    int minusOne = 0;
    const ssize_t count = _children.size();
    for (ssize_t i = 0; i < count; ++i)
    {
        Node* node = _children.at(i);
        if (!foundNew && node->getLocalZOrder() > zOrder)
        {
            *newIndex = static_cast<int>(i);
            foundNew = true;
            if (foundCurrent)
                break;
        }
        if (node == child)
        {
            *oldIndex = static_cast<int>(i);
            foundCurrent = true;
            if (!foundNew)
                minusOne = -1;
            if (foundNew)
                break;
        }
    }
    if (!foundNew)
        *newIndex = static_cast<int>(count);
    *newIndex += minusOne;
}

// True when the neighbours around position bracket zOrder; neighbours with an equal z-order count
// as in order.
bool ParticleBatchNode::isInZOrder(ssize_t position, int zOrder) const
{
    if (position > 0 && _children.at(position - 1)->getLocalZOrder() > zOrder)
        return false;
    if (position + 1 < _children.size() && _children.at(position + 1)->getLocalZOrder() < zOrder)
        return false;
    return true;
}

void ParticleBatchNode::reorderChild(Node* aChild, int zOrder)
{
    TS_RETURN_VOID_IF(!aChild, "tessera: ParticleBatchNode: reorderChild: the child is null");
    const ssize_t position = _children.getIndex(aChild);
    TS_RETURN_VOID_IF(position < 0, "tessera: ParticleBatchNode: reorderChild: not a child of this batch node");
    // An unchanged z-order is nothing to do, unless setLocalZOrder changed it
    // before asking the parent: then the child stands out of order.
    if (zOrder == aChild->getLocalZOrder() && isInZOrder(position, zOrder))
        return;

    auto* child = static_cast<ParticleSystem*>(aChild);
    // A single child never moves; only its z-order is stored.
    if (_children.size() > 1)
    {
        int oldIndex = 0;
        int newIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, zOrder);
        if (oldIndex != newIndex)
        {
            // Retained across the erase and insert, since the list drops its reference in between.
            child->retain();
            _children.erase(oldIndex);
            _children.insert(newIndex, child);
            child->release();

            // The old atlas index is read before recomputing and the new one after, and the
            // system's block moves from the first to the second.
            const int oldAtlasIndex = child->getAtlasIndex();
            updateAllAtlasIndexes();
            const int newAtlasIndex = child->getAtlasIndex();
            _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, child->getTotalParticles(), newAtlasIndex);
            child->updateWithNoTime();
        }
    }
    // The z-order is stored even when the position did not change.
    child->_setLocalZOrder(zOrder);
    child->updateOrderOfArrival();
}

void ParticleBatchNode::removeChild(Node* aChild, bool cleanup)
{
    if (!aChild || !_children.contains(aChild))
        return;
    auto* child = static_cast<ParticleSystem*>(aChild);
    // Retained so the system outlives Node::removeChild until the atlas indexes are rebuilt.
    child->retain();
    const int total = child->getTotalParticles();
    if (_textureAtlas)
    {
        // The system's block is taken out and as many empty quads are written past the new end,
        // keeping the freed room blank.
        _textureAtlas->removeQuadsAtIndex(child->getAtlasIndex(), total);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), total);
    }
    // Drawing by itself again.
    child->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    // Block starts are rebuilt after the system has left the children list.
    updateAllAtlasIndexes();
    child->release();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup)
{
    TS_RETURN_VOID_IF(index < 0 || index >= _children.size(),
                      "tessera: ParticleBatchNode: removeChildAtIndex: index %d outside the %ld children", index,
                      static_cast<long>(_children.size()));
    removeChild(_children.at(index), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup)
{
    // Batch pointers are cleared first, while the children are still listed.
    for (Node* child : _children)
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
}

void ParticleBatchNode::disableParticle(int particleIndex)
{
    // Out-of-range indexes, and any call made with no atlas, are logged and ignored.
    TS_RETURN_VOID_IF(!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getTotalQuads(),
                      "tessera: ParticleBatchNode: disableParticle: quad %d outside the quads in use", particleIndex);
    V3F_C4B_T2F_Quad* quad = _textureAtlas->getQuads() + particleIndex;
    // Zeroing x and y on all four corners collapses the quad to a point, so it covers no area; its
    // colours and texture coordinates stay as they were.
    quad->br.vertices.x = quad->br.vertices.y = 0.0f;
    quad->tr.vertices.x = quad->tr.vertices.y = 0.0f;
    quad->tl.vertices.x = quad->tl.vertices.y = 0.0f;
    quad->bl.vertices.x = quad->bl.vertices.y = 0.0f;
}

// --- texture -----------------------------------------------------------------

Texture2D* ParticleBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    // A non-premultiplied texture replaces only the default premultiplied blend; any other blend
    // set before is kept.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas)
{
    TS_RETURN_VOID_IF(!atlas, "tessera: ParticleBatchNode: setTextureAtlas: the atlas is null");
    if (atlas == _textureAtlas)
        return;
    // The new atlas is retained before the old one is released.
    atlas->retain();
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;
}

} // namespace tessera
