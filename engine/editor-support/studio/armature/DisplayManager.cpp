/*
 * Keeps the list of DecorativeDisplay entries a bone can show and which one is on screen. Entries
 * are built from the bone's BoneData by initDisplayList, or supplied later through the two
 * addDisplay overloads, which fill a slot at an index or append one. changeDisplayWithIndex and
 * changeDisplayWithName select an entry. setCurrentDecorativeDisplay then swaps the retained
 * render node, moves collider activity, links nested armatures to the bone and copies the bone's
 * colour and opacity. The size, box and anchor queries read the current render node and give zero
 * without one.
 */
#include "editor-support/studio/armature/DisplayManager.h"

#include <new>

#include "core/Log.h"

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayFactory.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "effects/ParticleSystemQuad.h"

using namespace tessera;

namespace studio {

DisplayManager* DisplayManager::create(Bone* bone)
{
    return createWith(new (std::nothrow) DisplayManager(),
                      [bone](DisplayManager* manager) { return manager->init(bone); });
}

DisplayManager::~DisplayManager()
{
    // Display nodes are never scene-graph children: released only (the armature may be going).
    _decoDisplayList.clear();
    if (_displayRenderNode)
        _displayRenderNode->release();
    _displayRenderNode = nullptr;
}

bool DisplayManager::init(Bone* bone)
{
    // Without a bone (a script's) the manager holds nothing and changes nothing.
    _bone = bone;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData)
{
    // The current display is one of the list's: let it go before the list does.
    if (_currentDecoDisplay || _displayRenderNode)
        setCurrentDecorativeDisplay(nullptr);
    // Reset to -1 so that a following changeDisplayWithIndex with any valid index is not skipped
    // as unchanged.
    _displayIndex = -1;
    _decoDisplayList.clear();
    if (!boneData)
        return;
    for (DisplayData* displayData : boneData->displayList)
    {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        if (!decoDisplay)
            continue;
        decoDisplay->setDisplayData(displayData);
        // Built for this manager's _bone even when the data comes from another bone.
        DisplayFactory::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

namespace {

DecorativeDisplay* entryFor(Vector<DecorativeDisplay*>& list, int index)
{
    // An in-range index reuses its entry. Any other index, negative or past the end, appends a new
    // entry, so index 7 on a two-entry list fills slot 2.
    if (index >= 0 && index < list.size())
        return list.at(index);
    DecorativeDisplay* entry = DecorativeDisplay::create();
    if (entry)
        list.pushBack(entry);
    return entry;
}

} // namespace

void DisplayManager::addDisplay(DisplayData* displayData, int index)
{
    if (!_bone)
        return;
    DecorativeDisplay* decoDisplay = entryFor(_decoDisplayList, index);
    if (!decoDisplay || !displayData)
        return;
    DisplayFactory::addDisplay(_bone, decoDisplay, displayData);
    // Clearing _displayIndex keeps changeDisplayWithIndex from returning early on an equal index,
    // so the rebuilt node replaces the old one on screen.
    if (index == _displayIndex)
    {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::addDisplay(Node* display, int index)
{
    if (!_bone)
        return;
    // An armature that holds this bone, directly or through its parents, would draw itself.
    if (auto* shown = dynamic_cast<Armature*>(display))
    {
        // The walk is capped at 1000 levels, so a loop of parent links still ends.
        int depth = 0;
        for (Armature* a = _bone->getArmature(); a && depth < 1000;
             a = a->getParentBone() ? a->getParentBone()->getArmature() : nullptr, ++depth)
        {
            TS_RETURN_VOID_IF(a == shown, "tessera: DisplayManager: armature %s cannot be shown inside itself",
                              shown->getName().c_str());
        }
    }
    DecorativeDisplay* decoDisplay = entryFor(_decoDisplayList, index);
    if (!decoDisplay)
        return;
    DisplayData* displayData = nullptr;
    // A skin takes the bone, plus an anchor and collider from texture data. Its skin transform
    // comes from the slot's previous sprite data when the slot had some.
    if (auto* skin = dynamic_cast<Skin*>(display))
    {
        skin->setBone(_bone);
        auto* spriteData = SpriteDisplayData::create();
        displayData = spriteData;
        DisplayFactory::initSpriteDisplay(_bone, decoDisplay, skin->getDisplayName().c_str(), skin);
        auto* own = dynamic_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
        if (own)
        {
            skin->setSkinData(own->skinData);
            // Copied before setDisplayData below replaces the slot's old data.
            spriteData->copy(own);
        }
        else
        {
            bool found = false;
            // Starts at the second-to-last entry, skipping the last one (the newly appended slot
            // when the index was out of range). The first sprite data found scanning backwards is
            // used.
            for (int i = static_cast<int>(_decoDisplayList.size()) - 2; i >= 0; --i)
            {
                auto* other = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData());
                if (other)
                {
                    skin->setSkinData(other->skinData);
                    spriteData->copy(other);
                    found = true;
                    break;
                }
            }
            if (!found)
                skin->setSkinData(BaseData());
        }
    }
    else if (auto* particle = dynamic_cast<ParticleSystemQuad*>(display))
    {
        displayData = ParticleDisplayData::create();
        // As in DisplayFactory, the particle system only gets the armature as its parent pointer
        // and is not added as a child.
        particle->removeFromParentAndCleanup(true);
        if (Armature* armature = _bone->getArmature())
            particle->setParent(armature);
    }
    else if (auto* armature = dynamic_cast<Armature*>(display))
    {
        auto* armatureData = ArmatureDisplayData::create();
        armatureData->displayName = armature->getName();
        displayData = armatureData;
        armature->setParentBone(_bone);
    }
    else
    {
        displayData = DisplayData::create();
    }
    decoDisplay->setDisplay(display);
    decoDisplay->setDisplayData(displayData);
    if (index == _displayIndex)
    {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || index >= _decoDisplayList.size())
        return;
    // The entry stops being current before it is erased, so _currentDecoDisplay does not point at
    // a removed entry.
    if (index == _displayIndex)
    {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    _decoDisplayList.erase(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    if (!_bone)
        return;
    // Stored even when the call then changes nothing.
    _forceChangeDisplay = force;
    // Every negative index hides the display.
    if (index < 0)
        index = -1;
    if (_displayIndex == index)
        return;
    // An index past the list (data of another armature, a script) changes nothing.
    if (index >= _decoDisplayList.size())
        return;
    _displayIndex = index;
    if (_displayIndex < 0)
    {
        if (_displayRenderNode)
        {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(_displayIndex));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force)
{
    // The first entry whose data has the name wins. With no match nothing changes, not even the
    // force flag.
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i)
    {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data && data->displayName == name)
        {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay)
{
    // Collider detection follows the current entry: the old entry's detector is switched off
    // before the new one's is switched on.
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    _currentDecoDisplay = decoDisplay;
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(true);

    Node* displayRenderNode = _currentDecoDisplay ? _currentDecoDisplay->getDisplay() : nullptr;
    if (_displayRenderNode)
    {
        // An outgoing nested armature is unlinked from the bone before its node is detached and
        // released.
        if (_bone && dynamic_cast<Armature*>(_displayRenderNode))
            _bone->setChildArmature(nullptr);
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode->release();
    }
    // Without a bone no node is kept, though _currentDecoDisplay still records the entry.
    _displayRenderNode = _bone ? displayRenderNode : nullptr;
    if (!_displayRenderNode)
    {
        // 3 is the value of CS_DISPLAY_MAX in Datas.h and matches no display kind.
        _displayType = 3;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode))
    {
        _bone->setChildArmature(armature);
        armature->setParentBone(_bone);
    }
    else if (auto* particle = dynamic_cast<ParticleSystemQuad*>(_displayRenderNode))
    {
        // A particle system restarts each time it becomes current.
        particle->resetSystem();
    }
    // The new node takes the bone's displayed colour and opacity and the manager's visibility
    // flag. The manager holds one reference to it until it is swapped out or the manager is
    // destroyed.
    _displayRenderNode->setColor(_bone->getDisplayedColor());
    _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
    _displayRenderNode->retain();
    _displayRenderNode->setVisible(_visible);
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    _displayType = data ? data->displayType : 3;
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const
{
    if (index < 0 || index >= _decoDisplayList.size())
        return nullptr;
    return _decoDisplayList.at(index);
}

void DisplayManager::setVisible(bool visible)
{
    if (!_displayRenderNode)
        return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

Size DisplayManager::getContentSize() const
{
    return _displayRenderNode ? _displayRenderNode->getContentSize() : Size::ZERO;
}

Rect DisplayManager::getBoundingBox() const
{
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : Rect(0, 0, 0, 0);
}

Vec2 DisplayManager::getAnchorPoint() const
{
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : Vec2::ZERO;
}

Vec2 DisplayManager::getAnchorPointInPoints() const
{
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : Vec2::ZERO;
}

bool DisplayManager::containPoint(Vec2& point)
{
    // Only a visible sprite display that is currently shown can report a hit.
    if (!_visible || _displayIndex < 0 || !_currentDecoDisplay || !_displayRenderNode)
        return false;
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    if (!data || data->displayType != CS_DISPLAY_SPRITE)
        return false;
    // A child tagged 0 is tested in place of the node when present. Otherwise the node itself must
    // be a Sprite.
    Node* sprite = _displayRenderNode->getChildByTag(0);
    if (!sprite)
        sprite = _displayRenderNode;
    auto* asSprite = dynamic_cast<Sprite*>(sprite);
    return asSprite && isSpriteContainPoint(asSprite, point);
}

bool DisplayManager::containPoint(float x, float y)
{
    Vec2 point(x, y);
    return containPoint(point);
}

} // namespace studio
