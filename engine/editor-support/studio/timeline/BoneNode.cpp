/*
 * Keeps a bone's children split into two lists beside Node's own: child bones and skins. Every add
 * and remove override routes the child through the list helpers before calling Node. When the bone
 * belongs to a skeleton (_rootSkeleton set), each bone in an added subtree is registered by name
 * in the skeleton's _subBonesMap, and list or order changes set the skeleton's dirty flags.
 * Outside a skeleton, visit draws the rack through a custom command. Inside one, the skeleton
 * calls batchBoneDrawToSkeleton to gather rack corners and visitSkins to draw skins.
 */
#include "editor-support/studio/timeline/BoneNode.h"

#include <algorithm>
#include <new>
#include <stack>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/AffineTransform.h"
#include "core/math/MathBase.h"
#include "core/math/Vec4.h"
#include "editor-support/studio/timeline/SkeletonNode.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

using namespace tessera;

namespace studio {
namespace timeline {

namespace {

// The local z-order goes into the high 32 bits and the order of arrival into the low bits, so keys
// sort by z-order and then by arrival. Shifting through uint64_t keeps the shift defined for
// negative z. For example, z -1 with arrival 3 gives 0xFFFFFFFF00000003, a negative int64_t that
// sorts below every z-0 key.
int64_t arrivalKey(const Node* node)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(node->getLocalZOrder())) << 32 |
                                node->getOrderOfArrival());
}

template <class T> void sortByArrival(Vector<T*>& nodes)
{
    std::vector<T*>& list = nodes.data();
    // Sorts the Vector's underlying std::vector in place. std::sort is not stable, so entries with
    // equal keys may come out in any order.
    std::sort(list.begin(), list.end(), [](const T* a, const T* b) { return arrivalKey(a) < arrivalKey(b); });
}

} // namespace

BoneNode* BoneNode::create() { return createWith(new (std::nothrow) BoneNode()); }

// init first sets the 50 by 20 defaults and builds the vertices, then the length is overridden and
// the vertices are rebuilt.
BoneNode* BoneNode::create(int length)
{
    return createWith(new (std::nothrow) BoneNode(), [length](BoneNode* bone) {
        if (!bone->init())
            return false;
        bone->setDebugDrawLength(static_cast<float>(length));
        return true;
    });
}

BoneNode::BoneNode()
{
    // The command runs later, during rendering, with the matrix that draw saved in _drawTransform.
    // onDraw ignores its flags argument, so passing 0 is harmless.
    _customCommand.func = [this] { onDraw(_drawTransform, 0); };
}

BoneNode::~BoneNode() = default;

// The shader is the position-colour one without MVP because draw already multiplies the four
// corners by the transform before onDraw uploads them.
bool BoneNode::init()
{
    _rackLength = 50;
    _rackWidth = 20;
    updateVertices();
    updateColor();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

// ---- children ----

void BoneNode::addChild(Node* child, int localZOrder, int tag)
{
    // The child is filed into the bone or skin list before Node adds it, so a skin picks up this
    // bone's blend function at that moment.
    addToChildrenListHelper(child);
    Node::addChild(child, localZOrder, tag);
}

void BoneNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    addToChildrenListHelper(child);
    Node::addChild(child, localZOrder, name);
}

void BoneNode::removeChild(Node* child, bool cleanup)
{
    // A null child, or one that is not ours, is ignored, so the bone and skin lists never drop an
    // entry that Node itself did not hold.
    if (!child || !_children.contains(child))
        return;
    removeFromChildrenListHelper(child);
    Node::removeChild(child, cleanup);
}

void BoneNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Each through the lists: bones leave the skeleton's map as well.
    const Vector<Node*> children = _children;
    // Each child goes through the helper, so every bone's subtree is unregistered from the
    // skeleton before Node removes the children.
    for (Node* child : children)
        removeFromChildrenListHelper(child);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void BoneNode::addToChildrenListHelper(Node* child)
{
    if (!child)
        return;
    // Any node that casts to BoneNode goes to the bone list; every other node is treated as a
    // skin.
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        addToBoneList(bone);
    else
        addToSkinList(child);
}

void BoneNode::removeFromChildrenListHelper(Node* child)
{
    if (!child)
        return;
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        removeFromBoneList(bone);
    else
        removeFromSkinList(child);
}

void BoneNode::addToSkinList(Node* skin)
{
    _boneSkins.pushBack(skin);
    // Only skins that implement BlendProtocol and differ from this bone's blend are changed. Later
    // changes reach current skins through setBlendFunc.
    if (auto* blend = dynamic_cast<BlendProtocol*>(skin))
        if (blend->getBlendFunc() != _blendFunc)
            blend->setBlendFunc(_blendFunc);
}

void BoneNode::removeFromSkinList(Node* skin) { _boneSkins.eraseObject(skin); }

void BoneNode::setRootSkeleton(BoneNode* bone, SkeletonNode* skeleton) const { bone->_rootSkeleton = skeleton; }

void BoneNode::markSkeletonDirty(bool list, bool order) const
{
    // Outside a skeleton there is nothing to notify. The list argument marks the skeleton's
    // sub-bone list and the order argument marks its ordering.
    if (!_rootSkeleton)
        return;
    if (list)
        _rootSkeleton->_subBonesDirty = true;
    if (order)
        _rootSkeleton->_subBonesOrderDirty = true;
}

void BoneNode::addToBoneList(BoneNode* bone)
{
    _childBones.pushBack(bone);
    SkeletonNode* skeleton = _rootSkeleton;
    if (!skeleton)
        return;
    // A nested skeleton, or a bone already tied to some skeleton, is not registered again. The
    // skeleton is only flagged dirty.
    if (dynamic_cast<SkeletonNode*>(bone) || bone->_rootSkeleton)
    {
        markSkeletonDirty(true, true);
        return;
    }
    // The added bone and its whole subtree join the skeleton. Each one gets the root pointer, even
    // when its name is already taken in the map.
    Vector<BoneNode*> bones = bone->getAllSubBones();
    bones.pushBack(bone);
    for (BoneNode* sub : bones)
    {
        setRootSkeleton(sub, skeleton);
        const std::string& name = sub->getName();
        // With duplicate names, the first bone keeps the map entry. A second bone named, for
        // example, "arm" still points to the skeleton but only logs, and cannot be found by name.
        if (!skeleton->_subBonesMap.at(name))
        {
            skeleton->_subBonesMap.insert(name, sub);
            markSkeletonDirty(true, true);
        }
        else
        {
            log("already has a bone named %s in skeleton %s", name.c_str(), skeleton->getName().c_str());
        }
    }
}

void BoneNode::removeFromBoneList(BoneNode* bone)
{
    // Held until the end: the lists may hold the last references.
    bone->retain();
    if (SkeletonNode* skeleton = _rootSkeleton)
    {
        // Removing a nested skeleton only flags dirty; the root pointers of its bones are left as
        // they are.
        if (dynamic_cast<SkeletonNode*>(bone))
        {
            markSkeletonDirty(true, true);
        }
        else
        {
            Vector<BoneNode*> bones = bone->getAllSubBones();
            bones.pushBack(bone);
            for (BoneNode* sub : bones)
            {
                // Bones in the subtree that are not tied to a skeleton are skipped.
                if (!sub->_rootSkeleton)
                    continue;
                setRootSkeleton(sub, nullptr);
                // Only the bone the map actually holds under that name is erased, so removing a
                // duplicate-named bone leaves the first one registered.
                if (skeleton->_subBonesMap.at(sub->getName()) == sub)
                {
                    skeleton->_subBonesMap.erase(sub->getName());
                    markSkeletonDirty(true, true);
                }
            }
        }
    }
    _childBones.eraseObject(bone);
    bone->release();
}

// Walks depth-first with an explicit stack. Each bone's children are pushed in list order, so the
// last child is popped first.
Vector<BoneNode*> BoneNode::getAllSubBones() const
{
    Vector<BoneNode*> all;
    std::stack<BoneNode*> pending;
    for (BoneNode* bone : _childBones)
        pending.push(bone);
    // Bounded: a tree never holds a bone twice, but a script could make one loop.
    for (size_t visited = 0; !pending.empty() && visited < 100000; ++visited)
    {
        BoneNode* top = pending.top();
        pending.pop();
        all.pushBack(top);
        for (BoneNode* bone : top->_childBones)
            pending.push(bone);
    }
    return all;
}

Vector<Node*> BoneNode::getAllSubSkins() const
{
    Vector<Node*> skins;
    // Skins follow the order of getAllSubBones; this bone's own skins are not included.
    for (BoneNode* bone : getAllSubBones())
        for (Node* skin : bone->_boneSkins)
            skins.pushBack(skin);
    return skins;
}

// ---- skins ----

void BoneNode::addSkin(Node* skin, bool display) { addSkin(skin, display, false); }

void BoneNode::addSkin(Node* skin, bool display, bool hideOthers)
{
    if (!skin)
        return;
    // Only skins already present are hidden. The new skin's visibility is set from display after
    // it is added, so hideOthers does not affect it.
    if (hideOthers)
        for (Node* other : _boneSkins)
            other->setVisible(false);
    // Keeps the skin's own z-order and name. Going through addChild files it in the skin list, or
    // in the bone list if it is a BoneNode.
    addChild(skin, skin->getLocalZOrder(), skin->getName());
    skin->setVisible(display);
}

void BoneNode::displaySkin(Node* skin, bool hideOthers)
{
    // Skins other than the given one are left alone unless hideOthers is set. A skin that is not
    // in the list shows nothing, and with hideOthers set every skin is hidden.
    for (Node* each : _boneSkins)
    {
        if (each == skin)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

void BoneNode::displaySkin(const std::string& skinName, bool hideOthers)
{
    for (Node* each : _boneSkins)
    {
        // Every skin with a matching name is shown, so duplicate names all appear. An unknown name
        // with hideOthers set hides every skin.
        if (each->getName() == skinName)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
    }
}

Vector<Node*> BoneNode::getVisibleSkins() const
{
    Vector<Node*> visible;
    for (Node* skin : _boneSkins)
        if (skin->isVisible())
            visible.pushBack(skin);
    return visible;
}

void BoneNode::setBlendFunc(const BlendFunc& blendFunc)
{
    // An equal blend returns before reaching the skins, so a skin given its own blend keeps it
    // until this bone's value actually changes.
    if (blendFunc == _blendFunc)
        return;
    _blendFunc = blendFunc;
    for (Node* skin : _boneSkins)
        if (auto* blend = dynamic_cast<BlendProtocol*>(skin))
            blend->setBlendFunc(_blendFunc);
}

// ---- rack ----

void BoneNode::setDebugDrawLength(float length)
{
    // Scene files and scripts pass any number: NaN gives 0, huge values saturate.
    _rackLength = truncToInt(length);
    updateVertices();
}

void BoneNode::setDebugDrawWidth(float width)
{
    _rackWidth = truncToInt(width);
    updateVertices();
}

void BoneNode::setDebugDrawColor(const Color4F& color)
{
    _rackColor = color;
    updateColor();
}

void BoneNode::updateVertices()
{
    // The rack is a kite with its tail at the origin, its widest points at a tenth of the length,
    // and its tip at the full length. For example, length 50 and width 20 give (5,-10), (0,0),
    // (5,10), (50,0) before the anchor offset.
    const float length = static_cast<float>(_rackLength);
    const float half = static_cast<float>(_rackWidth) / 2;
    _squareVertices[0] = Vec2(0.1f * length, -half);
    _squareVertices[1] = Vec2(0, 0);
    _squareVertices[2] = Vec2(0.1f * length, half);
    _squareVertices[3] = Vec2(length, 0);
    // Shifted by the anchor in points, which is why setAnchorPoint and setContentSize rebuild the
    // vertices.
    for (Vec2& vertex : _squareVertices)
        vertex += _anchorPointInPoints;
    markTransformDirty();
    _contentSizeDirty = true;
}

void BoneNode::updateColor()
{
    // All four corners share one colour; onDraw and the skeleton batch read these per-corner
    // values.
    for (Color4F& color : _squareColors)
        color = _rackColor;
    markTransformDirty();
    _contentSizeDirty = true;
}

// ---- node overrides ----

void BoneNode::setName(const std::string& name)
{
    // The old name is copied first, because Node::setName replaces it and the map lookup needs the
    // old key.
    const std::string old = getName();
    Node::setName(name);
    if (!_rootSkeleton || old == name)
        return;
    auto& map = _rootSkeleton->_subBonesMap;
    BoneNode* registered = map.at(old);
    // The map is renamed only when it held this bone under the old name and the new name is free.
    // Otherwise the node is renamed but the map keeps its entry; for example, renaming to a taken
    // name leaves this bone under its old key.
    if (registered == this && !map.at(name))
    {
        // Held across erase and insert, as in removeFromBoneList, in case the map holds the last
        // reference.
        retain();
        map.erase(old);
        map.insert(name, this);
        release();
    }
}

void BoneNode::setLocalZOrder(int localZOrder)
{
    Node::setLocalZOrder(localZOrder);
    // A z-order change only affects ordering, so only the order flag is set.
    markSkeletonDirty(false, true);
}

void BoneNode::setVisible(bool visible)
{
    // An unchanged visibility returns before touching the skeleton; a change flags both the list
    // and the order.
    if (visible == _visible)
        return;
    Node::setVisible(visible);
    markSkeletonDirty(true, true);
}

void BoneNode::setContentSize(const Size& contentSize)
{
    Node::setContentSize(contentSize);
    updateVertices();
}

void BoneNode::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    updateVertices();
}

void BoneNode::updateDisplayedColor(const Color3B&)
{
    // The parent colour argument is unused and Node's own update is not called. Skins receive this
    // bone's stored _displayedColor as it is, and only while cascading is enabled.
    if (!_cascadeColorEnabled)
        return;
    for (Node* skin : _boneSkins)
        skin->updateDisplayedColor(_displayedColor);
}

void BoneNode::updateDisplayedOpacity(uint8_t)
{
    if (!_cascadeOpacityEnabled)
        return;
    for (Node* skin : _boneSkins)
        skin->updateDisplayedOpacity(_displayedOpacity);
}

void BoneNode::disableCascadeColor()
{
    // Each skin is refreshed from white, which removes this bone's tint from it; opacity below
    // does the same with 255.
    for (Node* skin : _boneSkins)
        skin->updateDisplayedColor(Color3B::WHITE);
}

void BoneNode::disableCascadeOpacity()
{
    for (Node* skin : _boneSkins)
        skin->updateDisplayedOpacity(255);
}

void BoneNode::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    // The bone and skin lists are sorted by the same z-order and arrival key as the children, so
    // visitSkins and the skeleton see skins in child order.
    sortByArrival(_childBones);
    sortByArrival(_boneSkins);
    Node::sortAllChildren();
}

Rect BoneNode::getVisibleSkinsRect() const
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    Rect displayRect(0, 0, 0, 0);
    // When the rack is shown inside a skeleton that has debug drawing on, the bounds start as the
    // rack box from the origin to (length, width). Otherwise the first visible skin starts them.
    if (_isRackShow && _rootSkeleton && _rootSkeleton->isDebugDrawEnabled())
    {
        maxX = static_cast<float>(_rackLength);
        maxY = static_cast<float>(_rackWidth);
        first = false;
    }
    for (Node* skin : _boneSkins)
    {
        const Rect r = skin->getBoundingBox();
        // Hidden skins, and skins whose bounding box equals Rect::ZERO, do not count toward the
        // bounds.
        if (!skin->isVisible() || r.equals(Rect::ZERO))
            continue;
        if (first)
        {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        }
        else
        {
            minX = std::min(r.getMinX(), minX);
            minY = std::min(r.getMinY(), minY);
            maxX = std::max(r.getMaxX(), maxX);
            maxY = std::max(r.getMaxY(), maxY);
        }
        displayRect.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return displayRect;
}

Rect BoneNode::getBoundingBox() const
{
    // The local skin bounds are mapped into the parent's space by the node-to-parent transform.
    return RectApplyAffineTransform(getVisibleSkinsRect(), getNodeToParentAffineTransform());
}

// ---- drawing ----

void BoneNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden bone skips both its children and its rack.
    if (!_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // The rack is drawn here only outside a skeleton, and only when the visiting camera can see
    // this node.
    const bool drawRack = isVisitableByVisitingCamera() && _isRackShow && !_rootSkeleton;
    // Inside a skeleton the skeleton draws the skins, in bone order.
    auto skipped = [this](Node* child) { return _rootSkeleton && _boneSkins.contains(child); };
    if (!_children.empty())
    {
        sortAllChildren();
        // Children are visited in two passes: those with negative z before the rack, the rest
        // after it, so negative-z skins sit under the rack. The first pass also stops at a null
        // child.
        ssize_t i = 0;
        for (; i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            if (!child || child->getLocalZOrder() >= 0)
                break;
            if (!skipped(child))
                child->visit(renderer, _modelViewTransform, flags);
        }
        if (drawRack)
            draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i)
        {
            Node* child = _children.at(i);
            if (child && !skipped(child))
                child->visit(renderer, _modelViewTransform, flags);
        }
    }
    else if (drawRack)
    {
        draw(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void BoneNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Queues the command, then fills the corners it will read: each node-space corner is
    // multiplied by the transform and divided by w. This works because the command runs only when
    // the renderer processes its queue.
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    renderer->addCommand(&_customCommand);
    for (int i = 0; i < 4; ++i)
    {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        transform.transformVector(&corner);
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void BoneNode::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // The attribute pointers below are client-side arrays, so the array buffer binding is cleared
    // first; with a buffer bound they would be read as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        // The draw is counted as one batch of four vertices.
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

void BoneNode::batchBoneDrawToSkeleton(BoneNode* bone) const
{
    // Appends this bone's four corners, already transformed by its stored model-view matrix, and
    // their colours at _batchedVeticesCount. Bones that the visiting camera cannot see, or that
    // are not in a skeleton, add nothing.
    SkeletonNode* skeleton = bone->_rootSkeleton;
    if (!skeleton || !bone->isVisitableByVisitingCamera())
        return;
    const Mat4& transform = bone->getModelViewTransform();
    int& count = skeleton->_batchedVeticesCount;
    // The buffers grow to 100 entries past the count whenever fewer than 8 slots remain. For
    // example, count 96 with size 100 gives 100 < 104, so both buffers are resized to 196.
    if (skeleton->_batchedBoneVertices.size() < static_cast<size_t>(count) + 8)
    {
        skeleton->_batchedBoneVertices.resize(static_cast<size_t>(count) + 100);
        skeleton->_batchedBoneColors.resize(static_cast<size_t>(count) + 100);
    }
    for (int i = 0; i < 4; ++i)
    {
        Vec4 corner(bone->_squareVertices[i].x, bone->_squareVertices[i].y, bone->_positionZ, 1.0f);
        transform.transformVector(&corner);
        skeleton->_batchedBoneVertices[static_cast<size_t>(count + i)] =
            Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
        skeleton->_batchedBoneColors[static_cast<size_t>(count + i)] = bone->_squareColors[i];
    }
    count += 4;
}

void BoneNode::visitSkins(Renderer* renderer, BoneNode* bone) const
{
    // A hidden bone draws no skins. Child bones are not visited here, only this bone's own skins.
    if (!bone->_visible)
        return;
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, bone->_modelViewTransform);
    if (!bone->_boneSkins.empty())
    {
        bone->sortAllChildren();
        for (ssize_t i = 0; i < bone->_boneSkins.size(); ++i)
            bone->_boneSkins.at(i)->visit(renderer, bone->_modelViewTransform, VISIT_TRANSFORM_DIRTY);
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

} // namespace timeline
} // namespace studio
