/*
 * A skeleton is a bone that is its own root: init points _rootSkeleton at itself, and bones below
 * it register by name in _subBonesMap. Each visit draws the children first, then refreshes a flat
 * list of all visible sub-bones when BoneNode has flagged it dirty, and visits every bone's skins
 * in that list's z-order. When the rack is shown, visit also queues the skeleton's own two-diamond
 * rack and a second command that batches every sub-bone's rack at render time. Skin groups map a
 * bone name to a skin name and apply through changeSkins.
 */
#include "editor-support/studio/timeline/SkeletonNode.h"

#include <algorithm>
#include <new>
#include <stack>

#include "core/Director.h"
#include "core/math/AffineTransform.h"
#include "core/math/Vec4.h"
#include "platform/GLHeaders.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

using namespace tessera;

namespace studio {
namespace timeline {

// Uses nothrow new, so a failed allocation hands null to createWith.
SkeletonNode* SkeletonNode::create() { return createWith(new (std::nothrow) SkeletonNode()); }

SkeletonNode::~SkeletonNode()
{
    // Every bone below that names this skeleton lets go of it: registered ones and those whose
    // name was taken.
    for (const auto& entry : _subBonesMap)
        setRootSkeleton(entry.second, nullptr);
    for (BoneNode* bone : getAllSubBones())
        if (bone->_rootSkeleton == this)
            setRootSkeleton(bone, nullptr);
}

// Sets the rack size before updateVertices, which reads it. Setting _rootSkeleton to this lets
// bones attached later find this node as their root. Always returns true.
bool SkeletonNode::init()
{
    _rackLength = 20;
    _rackWidth = 20;
    updateVertices();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    _rootSkeleton = this;
    return true;
}

// Builds two diamonds drawn as 4-vertex triangle strips, each offset by the anchor in points. For
// the default 20×20 rack, l = w = 10: the first diamond is (0,−10), (2.5,0), (−2.5,0), (0,10),
// tall and thin; the second is (0,−2.5), (−10,0), (10,0), (0,2.5), wide and flat.
void SkeletonNode::updateVertices()
{
    const float l = static_cast<float>(_rackLength) / 2;
    const float w = static_cast<float>(_rackWidth) / 2;
    _squareVertices[0] = Vec2(0, -w);
    _squareVertices[1] = Vec2(l / 4, 0);
    _squareVertices[2] = Vec2(-l / 4, 0);
    _squareVertices[3] = Vec2(0, w);
    _squareVertices[4] = Vec2(0, -w / 4);
    _squareVertices[5] = Vec2(-l, 0);
    _squareVertices[6] = Vec2(l, 0);
    _squareVertices[7] = Vec2(0, w / 4);
    for (Vec2& vertex : _squareVertices)
        vertex += _anchorPointInPoints;
    markTransformDirty();
    _contentSizeDirty = true;
}

// Gives all eight rack vertices the one rack colour, overriding BoneNode's version to fill this
// node's own 8-entry array.
void SkeletonNode::updateColor()
{
    for (Color4F& color : _squareColors)
        color = _rackColor;
    markTransformDirty();
    _contentSizeDirty = true;
}

BoneNode* SkeletonNode::getBoneNode(const std::string& boneName) { return _subBonesMap.at(boneName); }

void SkeletonNode::addSkinGroup(const std::string& groupName, const std::map<std::string, std::string>& boneSkinNameMap)
{
    // std::map::emplace keeps the first map stored under a name, so a second add with the same
    // group name is ignored.
    _skinGroupMap.emplace(groupName, boneSkinNameMap);
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap)
{
    // Bone names map to skin names; the result of getBoneNode is tested for null before a skin is
    // shown.
    for (const auto& entry : boneSkinNameMap)
        if (BoneNode* bone = getBoneNode(entry.first))
            bone->displaySkin(entry.second, true);
}

void SkeletonNode::changeSkins(const std::string& skinGroupName)
{
    // An unknown group name changes nothing.
    auto it = _skinGroupMap.find(skinGroupName);
    if (it != _skinGroupMap.end())
        changeSkins(it->second);
}

// The rebuild runs before the sort, because a rebuild replaces the list in walk order and would
// undo an earlier sort.
void SkeletonNode::checkSubBonesDirty()
{
    if (_subBonesDirty)
    {
        updateOrderedAllbones();
        _subBonesDirty = false;
    }
    if (_subBonesOrderDirty)
    {
        sortOrderedAllBones();
        _subBonesOrderDirty = false;
    }
}

// Walks depth-first with a stack, starting from the direct child bones. A hidden bone is never
// pushed, so its whole subtree is left out. Siblings come off in reverse order (children A, B give
// B and its subtree before A); the sort restores z-order afterwards. The walk stops after 100000
// bones and leaves any still pending out of the list.
void SkeletonNode::updateOrderedAllbones()
{
    _subOrderedAllBones.clear();
    std::stack<BoneNode*> pending;
    for (BoneNode* bone : _childBones)
        if (bone->isVisible())
            pending.push(bone);
    for (size_t visited = 0; !pending.empty() && visited < 100000; ++visited)
    {
        BoneNode* top = pending.top();
        pending.pop();
        _subOrderedAllBones.pushBack(top);
        for (BoneNode* bone : top->getChildBones())
            if (bone->isVisible())
                pending.push(bone);
    }
}

void SkeletonNode::sortOrderedAllBones()
{
    // Sorts the Vector's own storage in place.
    std::vector<BoneNode*>& list = _subOrderedAllBones.data();
    std::sort(list.begin(), list.end(), [](const BoneNode* a, const BoneNode* b) {
        // Local z-order fills the high 32 bits and arrival order the low 32, so z decides first
        // and arrival breaks ties. A bone with z 1 and arrival 5 sorts after one with z 0 and
        // arrival 900, and a z of −1 yields a negative key that sorts before z 0.
        const auto key = [](const Node* n) {
            return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(n->getLocalZOrder())) << 32 |
                                        n->getOrderOfArrival());
        };
        return key(a) < key(b);
    });
}

// A hidden skeleton returns at once, so none of its bones, skins or racks are drawn. The
// model-view stack holds this node's transform while children and skins are visited, and it is
// popped at the end.
void SkeletonNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (!_children.empty())
    {
        sortAllChildren();
        // Bones skip their skins here: they are drawn below, in bone order.
        for (ssize_t i = 0; i < _children.size(); ++i)
        {
            if (Node* child = _children.at(i))
                child->visit(renderer, _modelViewTransform, flags);
        }
    }
    // Skins are drawn after all children, so that they follow the sorted bone list rather than the
    // scene-graph order.
    checkSubBonesDirty();
    for (ssize_t i = 0; i < _subOrderedAllBones.size(); ++i)
        visitSkins(renderer, _subOrderedAllBones.at(i));
    if (_isRackShow)
    {
        draw(renderer, _modelViewTransform, flags);
        _batchBoneCommand.init(_globalZOrder, _modelViewTransform, parentFlags);
        // The command runs later, on the renderer, so the transform is copied into a member that
        // the lambda reads at that time.
        _batchTransform = _modelViewTransform;
        _batchBoneCommand.func = [this] { batchDrawAllSubBones(_batchTransform); };
        renderer->addCommand(&_batchBoneCommand);
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Transforms the eight rack vertices by the model-view on the CPU and divides by w, because the
// program set in init applies no MVP.
void SkeletonNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    renderer->addCommand(&_customCommand);
    for (int i = 0; i < 8; ++i)
    {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        transform.transformVector(&corner);
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

// Draws the two diamonds as two 4-vertex strips from client memory (no array buffer is bound), and
// counts one batch of 8 vertices.
void SkeletonNode::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 4, 4);
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(8);
    }
}

// Runs when the renderer executes the batch command. Each listed bone adds its rack to the batch
// arrays, and every group of 4 vertices is drawn as a fan: 12 vertices give fans at 0, 4 and 8.
// Nothing is drawn when no vertices were added, yet all the fans count as one batch.
void SkeletonNode::batchDrawAllSubBones(const Mat4& transform)
{
    checkSubBonesDirty();
    _batchedVeticesCount = 0;
    for (ssize_t i = 0; i < _subOrderedAllBones.size(); ++i)
        batchBoneDrawToSkeleton(_subOrderedAllBones.at(i));
    GLProgram* program = getGLProgram();
    if (!program || _batchedVeticesCount == 0)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _batchedBoneVertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _batchedBoneColors.data());
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    for (int i = 0; i < _batchedVeticesCount; i += 4)
        glDrawArrays(GL_TRIANGLE_FAN, i, 4);
    if (Renderer* renderer = Director::getInstance()->getRenderer())
    {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_batchedVeticesCount);
    }
}

// Unites the skeleton's own visible-skin rect with each sub-bone's rect mapped into its root
// skeleton's space, skipping rects equal to Rect::ZERO, then maps the union to the parent's space.
// Bone rects (0,0,10,10) and (5,−5,10,10) give Rect(0,−5,15,15). When every rect is zero, the
// union is Rect(0,0,0,0).
Rect SkeletonNode::getBoundingBox() const
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    const Rect own = getVisibleSkinsRect();
    if (!own.equals(Rect::ZERO))
    {
        minX = own.getMinX();
        minY = own.getMinY();
        maxX = own.getMaxX();
        maxY = own.getMaxY();
        first = false;
    }
    for (BoneNode* bone : getAllSubBones())
    {
        const Rect r = RectApplyAffineTransform(bone->getVisibleSkinsRect(),
                                                bone->getNodeToParentAffineTransform(bone->getRootSkeletonNode()));
        if (r.equals(Rect::ZERO))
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
    }
    return RectApplyAffineTransform(Rect(minX, minY, maxX - minX, maxY - minY), getNodeToParentAffineTransform());
}

} // namespace timeline
} // namespace studio
