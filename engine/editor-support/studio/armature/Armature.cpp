/*
 * Builds and runs a skeletal armature node whose bones come from armature data registered by name
 * with the shared ArmatureDataManager. Bones are linked into a parent hierarchy, and every bone is
 * also a direct child node of the armature. Each update advances the ArmatureAnimation first and
 * then updates the top-level bones. Drawing walks the children and picks a path by each bone's
 * display type. The union of the bone display boxes sets the content size and an offset point that
 * anchor calculations subtract. The armature retains its animation and armature data and releases
 * both when destroyed.
 */
#include "editor-support/studio/armature/Armature.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/AffineTransform.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/BatchNode.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/Tween.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/DrawPrimitives.h"

using namespace tessera;

namespace studio {

Armature* Armature::create()
{
    // Each factory passes a freshly allocated armature, which nothrow new may leave null, to
    // createWith together with the init step to run on it.
    return createWith(new (std::nothrow) Armature(), [](Armature* armature) { return armature->init(); });
}

Armature* Armature::create(const std::string& name)
{
    return createWith(new (std::nothrow) Armature(), [&name](Armature* armature) { return armature->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    return createWith(new (std::nothrow) Armature(),
                      [&](Armature* armature) { return armature->init(name, parentBone); });
}

Armature::Armature() = default;

Armature::~Armature()
{
    // Particle displays point at this armature as their parent without being its children.
    for (const auto& element : _boneDic)
    {
        // Bones without a display manager have no displays to detach.
        DisplayManager* manager = element.second->getDisplayManager();
        if (!manager)
            continue;
        for (DecorativeDisplay* display : manager->getDecorativeDisplayList())
            if (Node* node = display->getDisplay())
                if (node->getParent() == this)
                    node->setParent(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
    if (_animation)
        _animation->release();
    _animation = nullptr;
    // Balances the retain taken in setArmatureData.
    if (_armatureData)
        _armatureData->release();
}

// An empty name takes the branch that builds fresh, empty data registered under "new_armature".
bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone)
{
    // The parent bone is stored before the named init runs, so it is already set while the bones
    // are created.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name)
{
    // init may run on an armature that was already set up, so earlier children and the earlier
    // animation are dropped first.
    removeAllChildren();
    if (_animation)
        _animation->release();
    _animation = new (std::nothrow) ArmatureAnimation();
    if (!_animation)
        return false;
    _animation->init(this);

    _boneDic.clear();
    _topBoneList.clear();
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!name.empty())
    {
        AnimationData* animationData = manager->getAnimationData(name);
        ArmatureData* armatureData = manager->getArmatureData(name);
        // When no armature data exists for the name, init fails after the animation is made but
        // before any bone exists. Missing animation data is allowed and is passed on as null.
        TS_RETURN_IF(!armatureData, false, "tessera: Armature: no armature data named %s", name.c_str());
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);

        // Only the first listed movement supplies starting poses. With no animation data or no
        // movements, bones are created without an initial frame.
        MovementData* firstMovement = animationData && !animationData->movementNames.empty()
                                          ? animationData->getMovement(animationData->movementNames.front())
                                          : nullptr;
        // A copy of the keys: bone creation only reads the data, but the data stays put this way.
        std::vector<std::string> boneNames;
        for (const auto& element : armatureData->boneDatas)
            boneNames.push_back(element.first);
        for (const std::string& boneName : boneNames)
        {
            // createBone may hand back a bone that already exists because it was built earlier as
            // some bone's parent, or null when the bone has no data.
            Bone* bone = createBone(boneName);
            if (!bone || !firstMovement)
                continue;
            MovementBoneData* movementBoneData = firstMovement->getMovementBoneData(bone->getName());
            if (movementBoneData && movementBoneData->frameList.size() > 0)
            {
                // Frame 0 is copied into the bone's tween data and its display index is applied,
                // so the first pose shows before any movement plays.
                FrameData* frameData = movementBoneData->getFrameData(0);
                bone->getTweenData()->copy(frameData);
                bone->changeDisplayWithIndex(frameData->displayIndex, false);
            }
        }
        // A zero-time update brings the bones to the starting pose before updateOffsetPoint
        // measures their displays.
        update(0);
        updateOffsetPoint();
    }
    else
    {
        // The given empty name is replaced, and the new data are registered with the manager under
        // that replacement name.
        setName("new_armature");
        ArmatureData* armatureData = ArmatureData::create();
        armatureData->name = getName();
        AnimationData* animationData = AnimationData::create();
        animationData->name = getName();
        manager->addArmatureData(getName(), armatureData);
        manager->addAnimationData(getName(), animationData);
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Armature::setAnimation(ArmatureAnimation* animation)
{
    TS_RETURN_VOID_IF(!animation, "tessera: Armature: %s cannot take a null animation", getName().c_str());
    if (animation == _animation)
        return;
    // The new animation is retained before the old one is released.
    animation->retain();
    if (_animation)
        _animation->release();
    _animation = animation;
}

// The batch node is stored without a retain.
void Armature::setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }

void Armature::setArmatureData(ArmatureData* armatureData)
{
    // Passing the current data again leaves the reference counts unchanged. Passing null releases
    // the old data and clears it.
    if (armatureData == _armatureData)
        return;
    // Kept: the data manager may drop its copy while this armature plays.
    if (armatureData)
        armatureData->retain();
    if (_armatureData)
        _armatureData->release();
    _armatureData = armatureData;
}

Bone* Armature::createBone(const std::string& boneName)
{
    if (Bone* existing = _boneDic.at(boneName))
        return existing;
    BoneData* boneData = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    if (!boneData)
        return nullptr;
    // A bone whose name is already on the in-creation list returns null instead of being built a
    // second time.
    if (std::find(_bonesInCreation.begin(), _bonesInCreation.end(), boneName) != _bonesInCreation.end())
        return nullptr;

    std::string parentName = boneData->parentName;
    if (!parentName.empty())
    {
        // The list holds the chain of bones currently being built. For example, if A names B as
        // parent and B names A: building A pushes A and recurses into B, B finds A on the list,
        // logs, and becomes a top bone; then A is added under B.
        _bonesInCreation.push_back(boneName);
        const bool looping =
            std::find(_bonesInCreation.begin(), _bonesInCreation.end(), parentName) != _bonesInCreation.end();
        if (looping)
        {
            log("tessera: Armature: bone %s of %s has a parent chain that returns to itself, made a top bone",
                boneName.c_str(), getName().c_str());
            parentName.clear();
        }
        else
        {
            // The result is ignored. If the parent cannot be built, addBone does not find it in
            // _boneDic and places this bone among the top bones.
            createBone(parentName);
        }
        _bonesInCreation.pop_back();
    }

    Bone* bone = Bone::create(boneName);
    if (!bone)
        return nullptr;
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    // A bone elsewhere would be updated (and freed) by two owners; one never set up has no tween.
    TS_RETURN_VOID_IF(bone->getArmature() || bone->getParent() || !bone->getTween() || !bone->getDisplayManager(),
                      "tessera: Armature: bone %s belongs elsewhere or is not set up, not added to %s",
                      bone->getName().c_str(), getName().c_str());
    // A parent name missing from _boneDic also makes the bone a top bone.
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    // If canAdopt refuses, the bone is left out of the armature entirely.
    TS_RETURN_VOID_IF(parent && !Bone::canAdopt(parent, bone, true), "tessera: Armature: bone %s cannot go under %s",
                      bone->getName().c_str(), parentName.c_str());
    bone->setArmature(this);
    if (parent)
        parent->addChildBone(bone);
    else
        _topBoneList.pushBack(bone);
    // Each bone is listed by name and added as a node child with its own z order. That flat child
    // list is what draw, getBoneAtPoint and getBoundingBox walk.
    _boneDic.insert(bone->getName(), bone);
    addChild(bone, bone->getLocalZOrder());
}

void Armature::removeBone(Bone* bone, bool recursion)
{
    if (!bone)
        return;
    TS_RETURN_VOID_IF(bone->getArmature() != this, "tessera: Armature: bone %s is not a bone of %s",
                      bone->getName().c_str(), getName().c_str());
    // The retain keeps the bone alive through the removals below until the release at the end.
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    // The animation must not update the tween of a bone that is going away.
    if (_animation)
        _animation->removeTween(bone->getTween());
    if (_topBoneList.contains(bone))
        _topBoneList.eraseObject(bone);
    // The name entry is erased only when it maps to this very bone, so a different bone stored
    // under the same name stays listed.
    if (_boneDic.at(bone->getName()) == bone)
        _boneDic.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

void Armature::changeBoneParent(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    TS_RETURN_VOID_IF(bone->getArmature() != this, "tessera: Armature: bone %s is not a bone of %s",
                      bone->getName().c_str(), getName().c_str());
    // A name that is not found leaves newParent null, and the block below then makes the bone a
    // top bone.
    Bone* newParent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    // A bone under itself or one of its descendants would loop every update.
    TS_RETURN_VOID_IF(newParent && !Bone::canAdopt(newParent, bone),
                      "tessera: Armature: bone %s cannot be moved under %s, which it contains", bone->getName().c_str(),
                      parentName.c_str());

    // The bone is retained while it is removed from its old parent's child list and relinked.
    bone->retain();
    if (Bone* oldParent = bone->getParentBone())
    {
        oldParent->getChildren().eraseObject(bone);
        bone->setParentBone(nullptr);
    }
    if (!parentName.empty())
    {
        if (newParent)
        {
            newParent->addChildBone(bone);
            if (_topBoneList.contains(bone))
                _topBoneList.eraseObject(bone);
        }
        else if (!_topBoneList.contains(bone))
        {
            _topBoneList.pushBack(bone);
        }
    }
    bone->release();
}

Bone* Armature::getBoneAtPoint(float x, float y) const
{
    // Children are scanned from last to first, so among overlapping bones the one drawn last wins.
    // The signed index ends the loop cleanly when there are no children.
    for (ssize_t i = _children.size() - 1; i >= 0; --i)
    {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (bone && bone->getDisplayManager() && bone->getDisplayManager()->containPoint(x, y))
            return bone;
    }
    return nullptr;
}

void Armature::update(float dt)
{
    // The animation runs first so tweens have set bone values before the top bones, and through
    // them their children, update.
    if (_animation)
        _animation->update(dt);
    for (ssize_t i = 0; i < _topBoneList.size(); ++i)
        _topBoneList.at(i)->update(dt);
    // Cleared after every update; getNodeToParentTransform sets it again whenever the node
    // transform was dirty.
    _armatureTransformDirty = false;
}

void Armature::onEnter()
{
    Node::onEnter();
    // Updates are scheduled only while the armature is in a running scene.
    scheduleUpdate();
}

void Armature::onExit()
{
    Node::onExit();
    unscheduleUpdate();
}

const Mat4& Armature::getNodeToParentTransform() const
{
    // Checked before Node's version is called, so the flag records that the transform changed
    // until the next update.
    if (_transformDirty)
        _armatureTransformDirty = true;
    return Node::getNodeToParentTransform();
}

void Armature::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera())
        return;
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Children are not visited here. They are sorted by z order and then handled one by one in
    // draw, under the armature's model-view matrix.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    for (Node* child : _children)
    {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone)
        {
            // Non-bone children take the normal visit path.
            child->visit(renderer, transform, flags);
            continue;
        }
        Node* node = bone->getDisplayRenderNode();
        if (!node)
            continue;
        switch (bone->getDisplayRenderNodeType())
        {
        case CS_DISPLAY_SPRITE:
        {
            auto* skin = static_cast<Skin*>(node);
            skin->updateTransform();
            const BlendFunc& boneBlend = bone->getBlendFunc();
            // A bone's own non-default blend wins. Otherwise, with the armature on the
            // premultiplied default and a texture without premultiplied alpha, the
            // non-premultiplied blend is used. In all other cases the skin takes the armature's
            // blend.
            if (!(boneBlend == BlendFunc::ALPHA_PREMULTIPLIED))
                skin->setBlendFunc(boneBlend);
            else if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED && skin->getTexture() &&
                     !skin->getTexture()->hasPremultipliedAlpha())
                skin->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
            else
                skin->setBlendFunc(_blendFunc);
            skin->draw(renderer, transform, flags);
            break;
        }
        case CS_DISPLAY_ARMATURE:
            // A nested armature is drawn directly with this transform rather than visited, so its
            // draw handles its own bones.
            node->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

Rect Armature::getBoundingBox() const
{
    Rect box(0, 0, 0, 0);
    bool first = true;
    for (Node* child : _children)
    {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone || !bone->getDisplayManager())
            continue;
        const Rect r = bone->getDisplayManager()->getBoundingBox();
        // Displays with a zero box add nothing. The first non-zero box seeds the union. For
        // example, (0,0,10,10) and (5,-5,10,10) join into min (0,-5) and max (15,10), giving
        // (0,-5,15,15).
        if (r.equals(Rect::ZERO))
            continue;
        if (first)
        {
            box = r;
            first = false;
            continue;
        }
        const float minX = std::min(box.getMinX(), r.getMinX());
        const float minY = std::min(box.getMinY(), r.getMinY());
        const float maxX = std::max(box.getMaxX(), r.getMaxX());
        const float maxY = std::max(box.getMaxY(), r.getMaxY());
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    // The union is in armature space and is mapped to parent space here. With no non-zero boxes,
    // the zero rect itself is transformed.
    return RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::updateOffsetPoint()
{
    const Rect rect = getBoundingBox();
    setContentSize(rect.size);
    // The offset is the negated box origin. For example, an origin of (-20,-10) with size 40 by 30
    // gives offset (20,10) and anchor (0.5, 1/3).
    _offsetPoint = Vec2(-rect.origin.x, -rect.origin.y);
    // A zero width or height would divide by zero, so the anchor stays unchanged then.
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
}

void Armature::setAnchorPoint(const Vec2& point)
{
    if (point.equals(_anchorPoint))
        return;
    _anchorPoint = point;
    // The offset is subtracted from the anchor in points. With the numbers above, (40*0.5-20,
    // 30/3-10) is (0,0), so the anchor lands on the armature's own origin. The real anchor keeps
    // the unadjusted value.
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x - _offsetPoint.x,
                             _contentSize.height * _anchorPoint.y - _offsetPoint.y);
    _realAnchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Armature::setParentBone(Bone* parentBone)
{
    _parentBone = parentBone;
    // After the parent bone changes, setArmature is called again on every bone with this armature.
    for (const auto& element : _boneDic)
        element.second->setArmature(this);
}

void Armature::drawContour()
{
    for (const auto& element : _boneDic)
    {
        ColliderDetector* detector = element.second->getColliderDetector();
        if (!detector)
            continue;
        for (ColliderBody* body : detector->getColliderBodyList())
        {
            const std::vector<Vec2>& vertexes = body->getCalculatedVertexList();
            // Each collider body with calculated vertices is drawn as a closed polygon. Bodies
            // with none are skipped.
            if (!vertexes.empty())
                DrawPrimitives::drawPoly(vertexes.data(), static_cast<unsigned int>(vertexes.size()), true);
        }
    }
}

} // namespace studio
