/*
 * Maintains one armature bone: its tween, display manager, frame and world data, and the per-frame
 * computation of its transform in armature space. update combines the tween values with the bone's
 * setup data and node properties, folds in the parent bone's world values, and turns the result
 * into _worldTransform. It then refreshes the display and recurses into child bones, which read
 * the parent's dirty flag before it is cleared. Child bones live in the node's children list and
 * are linked back with setParentBone, and canAdopt keeps those links free of cycles. Display calls
 * go to the display manager only when one exists.
 */
#include "editor-support/studio/armature/Bone.h"

#include <new>

#include "core/Log.h"

#include "core/Director.h"
#include "core/math/AffineTransform.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayFactory.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "editor-support/studio/armature/Tween.h"

using namespace tessera;

namespace studio {

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name)
{
    return createWith(new (std::nothrow) Bone(), [&name](Bone* bone) { return bone->init(name); });
}

Bone::Bone() { _worldTransform = Mat4::IDENTITY; }

Bone::~Bone()
{
    delete _tweenData;
    if (_tween)
        _tween->release();
    if (_displayManager)
        _displayManager->release();
    delete _worldInfo;
    if (_boneData)
        _boneData->release();
    if (_childArmature)
        _childArmature->release();
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name)
{
    setName(name);
    // A second init (a script's) keeps the parts: an animation may be running the tween.
    if (!_tweenData)
        _tweenData = new (std::nothrow) FrameData();
    if (!_tween)
    {
        _tween = new (std::nothrow) Tween();
        // If either allocation fails, or the tween's init does, init returns false; parts already
        // made stay, and the destructor frees them.
        if (!_tweenData || !_tween || !_tween->init(this))
            return false;
    }
    if (!_displayManager)
    {
        _displayManager = new (std::nothrow) DisplayManager();
        if (!_displayManager || !_displayManager->init(this))
            return false;
    }
    if (!_worldInfo)
        _worldInfo = new (std::nothrow) BaseData();
    if (!_boneData)
        _boneData = new (std::nothrow) BoneData();
    return _worldInfo && _boneData;
}

void Bone::setBoneData(BoneData* boneData)
{
    if (!boneData)
        return;
    // The new data is retained before the old is released. When the same object is passed, the
    // counts are left alone, but name, z-order and display list are still reapplied.
    if (_boneData != boneData)
    {
        boneData->retain();
        if (_boneData)
            _boneData->release();
        _boneData = boneData;
    }
    setName(_boneData->name);
    _setLocalZOrder(_boneData->zOrder);
    if (_displayManager)
        _displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* armature)
{
    _armature = armature;
    if (_armature)
    {
        if (_tween)
            _tween->setAnimation(_armature->getAnimation());
        // Without armature data the version is 0, which turns off the version 0.3 paths in update
        // and updateZOrder.
        _dataVersion = _armature->getArmatureData() ? _armature->getArmatureData()->dataVersion : 0.0f;
        _armatureParentBone = _armature->getParentBone();
    }
    else
    {
        _armatureParentBone = nullptr;
    }
}

void Bone::update(float delta)
{
    if (!_worldInfo || !_tweenData || !_boneData)
        return;
    // A dirty parent bone forces this bone dirty. When this bone is updated from its parent's
    // loop, the parent's flag is still set, because the parent clears it only after that loop.
    if (_parentBone)
        _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    if (_armatureParentBone && !_boneTransformDirty)
        _boneTransformDirty = _armatureParentBone->isTransformDirty();

    if (_boneTransformDirty)
    {
        _worldInfo->copy(_tweenData);
        // From data version 0.3 on, tween values are combined with the bone's setup data through
        // nodeConcat, and 1 is then taken off each scale.
        if (_dataVersion >= 0.3f)
        {
            TransformHelp::nodeConcat(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }
        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        _worldInfo->skewX += _skewX + 0.017453292f * _rotationSkewX;
        _worldInfo->skewY += _skewY - 0.017453292f * _rotationSkewY;

        // A parent bone in the same armature wins. Otherwise, for an armature nested in another
        // armature's bone, that outer bone acts as the parent.
        if (_parentBone)
            applyParentTransform(_parentBone);
        else if (_armatureParentBone)
            applyParentTransform(_armatureParentBone);

        TransformHelp::nodeToMatrix(*_worldInfo, _worldTransform);
        // For a nested armature, the armature's node-to-parent transform is concatenated onto the
        // result.
        if (_armatureParentBone)
            _worldTransform =
                _armature ? TransformConcat(_worldTransform, _armature->getNodeToParentTransform()) : _worldTransform;
    }

    // Displays are refreshed in every update. The flag passed is true when either the bone or the
    // armature transform is dirty.
    DisplayFactory::updateDisplay(this, delta,
                                  _boneTransformDirty || (_armature && _armature->getArmatureTransformDirty()));

    // By index, re-reading the size: nothing here changes the list, and no frame allocates.
    for (ssize_t i = 0; i < _children.size(); ++i)
        if (auto* child = dynamic_cast<Bone*>(_children.at(i)))
            child->update(delta);

    // Cleared only after the children ran, since their update reads this flag through
    // isTransformDirty.
    _boneTransformDirty = false;
}

// Position goes through the parent matrix's first two columns but takes its translation from the
// parent's world info; skews add and scales multiply. Example: a parent with m[0]=m[5]=1,
// m[1]=m[4]=0 and position (5, 5) moves a child at (10, 0) to (15, 5).
void Bone::applyParentTransform(Bone* parent)
{
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    const Mat4& m = parent->_worldTransform;
    const BaseData* pw = parent->_worldInfo;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + pw->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + pw->y;
    _worldInfo->skewX = _worldInfo->skewX + pw->skewX;
    _worldInfo->skewY = _worldInfo->skewY + pw->skewY;
    _worldInfo->scaleX = _worldInfo->scaleX * pw->scaleX;
    _worldInfo->scaleY = _worldInfo->scaleY * pw->scaleY;
}

void Bone::updateDisplayedColor(const Color3B& parentColor) { Node::updateDisplayedColor(parentColor); }

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) { Node::updateDisplayedOpacity(parentOpacity); }

void Bone::updateColor()
{
    Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display || !_tweenData)
        return;
    // Each channel is the displayed channel times the tween channel over 255, truncated. For
    // example, displayed red 200 and tween red 128 give 100.
    display->setColor(Color3B(static_cast<uint8_t>(_displayedColor.r * _tweenData->r / 255),
                              static_cast<uint8_t>(_displayedColor.g * _tweenData->g / 255),
                              static_cast<uint8_t>(_displayedColor.b * _tweenData->b / 255)));
    display->setOpacity(static_cast<uint8_t>(_displayedOpacity * _tweenData->a / 255));
    Director::getInstance()->setDirtyDraw();
}

void Bone::updateZOrder()
{
    if (!_tweenData || !_boneData)
        return;
    // From version 0.3 the tween z-order is an offset on the bone data's z-order; older data gives
    // the absolute value.
    if (_dataVersion >= 0.3f)
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    else
        setLocalZOrder(_tweenData->zOrder);
}

void Bone::setLocalZOrder(int zOrder)
{
    // Node::setLocalZOrder runs only on a real change, so repeated calls with the same value are
    // skipped.
    if (_localZOrder != zOrder)
        Node::setLocalZOrder(zOrder);
}

Mat4 Bone::getNodeToWorldTransform() const
{
    return _armature ? TransformConcat(_worldTransform, _armature->getNodeToWorldTransform()) : _worldTransform;
}

void Bone::setBlendFunc(const BlendFunc& blendFunc)
{
    // Setting the same src and dst pair leaves _blendDirty as it was.
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst)
    {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

void Bone::setChildArmature(Armature* armature)
{
    if (_childArmature == armature)
        return;
    // An armature holding this bone would play and update itself without end.
    int depth = 0;
    // Walks up from this bone's armature through each armature's parent bone, at most 1000 levels.
    // An armature met on the way is refused, since it would then contain itself.
    for (Armature* a = _armature; armature && a && depth < 1000;
         a = a->getParentBone() ? a->getParentBone()->getArmature() : nullptr, ++depth)
    {
        TS_RETURN_VOID_IF(a == armature, "tessera: Bone: armature %s cannot be a child of its own bone %s",
                          armature->getName().c_str(), getName().c_str());
    }
    // Clearing the child armature unlinks the old one's parent bone; replacing it with another
    // armature does not.
    if (!armature && _childArmature)
        _childArmature->setParentBone(nullptr);
    if (armature)
        armature->retain();
    if (_childArmature)
        _childArmature->release();
    _childArmature = armature;
}

namespace {

// Whether target is root or below it through child bones. Child lists never loop (canAdopt keeps
// them so), and the walk is bounded all the same.
bool subtreeContains(Bone* root, Bone* target)
{
    std::vector<Bone*> pending{root};
    // Depth-first with an explicit stack, capped at 100000 visits.
    for (size_t visited = 0; !pending.empty() && visited < 100000; ++visited)
    {
        Bone* bone = pending.back();
        pending.pop_back();
        if (bone == target)
            return true;
        for (Node* child : bone->getChildren())
            if (auto* childBone = dynamic_cast<Bone*>(child))
                pending.push_back(childBone);
    }
    // When the cap stops the walk with bones still pending, the answer is true, so canAdopt
    // refuses the link.
    return !pending.empty();
}

} // namespace

bool Bone::canAdopt(Bone* parent, Bone* child, bool anyArmature)
{
    // Since the walk starts at child itself, a bone can never adopt itself.
    return parent && child && (anyArmature || parent->getArmature() == child->getArmature()) &&
           !subtreeContains(child, parent);
}

void Bone::addChildBone(Bone* child)
{
    if (!child || _children.contains(child))
        return;
    TS_RETURN_VOID_IF(!canAdopt(this, child), "tessera: Bone: %s cannot take %s as a child bone", getName().c_str(),
                      child->getName().c_str());
    if (_children.empty())
        _children.reserve(4);
    _children.pushBack(child);
    childrenEdited();
    // The parent link is set after the child is in the list; the child's scene-graph parent is not
    // changed here.
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* bone, bool recursion)
{
    if (_children.empty() || !_children.contains(bone))
        return;
    if (recursion)
    {
        // A copy, because each recursive call erases from bone's own children list while this loop
        // runs.
        Vector<Node*> grandchildren = bone->_children;
        for (Node* child : grandchildren)
            if (auto* childBone = dynamic_cast<Bone*>(child))
                bone->removeChildBone(childBone, recursion);
    }
    bone->setParentBone(nullptr);
    // The removed bone loses its current display as well as its parent link.
    if (bone->getDisplayManager())
        bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    _children.eraseObject(bone);
    childrenEdited();
}

void Bone::removeFromParent(bool recursion)
{
    if (_parentBone)
        _parentBone->removeChildBone(this, recursion);
}

// A bone made without init has no display manager: these do nothing or answer its defaults.
void Bone::addDisplay(DisplayData* displayData, int index)
{
    if (_displayManager)
        _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(Node* display, int index)
{
    if (_displayManager)
        _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index)
{
    if (_displayManager)
        _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force)
{
    if (_displayManager)
        _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force)
{
    if (_displayManager)
        _displayManager->changeDisplayWithName(name, force);
}

Node* Bone::getDisplayRenderNode() { return _displayManager ? _displayManager->getDisplayRenderNode() : nullptr; }

int Bone::getDisplayRenderNodeType()
{
    return _displayManager ? _displayManager->getDisplayRenderNodeType() : CS_DISPLAY_MAX;
}

ColliderDetector* Bone::getColliderDetector() const
{
    DecorativeDisplay* current = _displayManager ? _displayManager->getCurrentDecorativeDisplay() : nullptr;
    return current ? current->getColliderDetector() : nullptr;
}

} // namespace studio
