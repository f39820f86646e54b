/*
 * Builds the node for each kind of bone display and keeps the current one placed each frame. Each
 * add function copies the given data into a new object of the matching data subclass, stores it in
 * the DecorativeDisplay and calls the matching create function. The create function builds a Skin,
 * a nested Armature or a ParticleSystemQuad from the display name. updateDisplay runs every frame
 * on the bone's current render node and, when the bone is dirty, also moves the display's collider
 * detector.
 */
#include "editor-support/studio/armature/DisplayFactory.h"

#include "core/Log.h"
#include "core/math/AffineTransform.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "effects/ParticleSystemQuad.h"

using namespace tessera;

namespace studio {

namespace {

std::string textureNameOf(const std::string& displayName)
{
    // Strips only the last extension. "arm.png" gives "arm", "arm" stays "arm", and ".png" gives
    // the empty string.
    const size_t dot = displayName.find_last_of('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

// An armature that shows itself, directly or through nested armatures, would be built forever:
// a name already on the chain of armatures above the bone is refused.
bool onArmatureChain(Bone* bone, const std::string& name)
{
    // Walks upward: the bone's armature, then the armature that owns that armature's parent bone,
    // and so on until an armature has no parent bone.
    for (Bone* b = bone; b; b = b->getArmature() ? b->getArmature()->getParentBone() : nullptr)
    {
        Armature* armature = b->getArmature();
        if (!armature)
            break;
        if (armature->getName() == name)
            return true;
    }
    return false;
}

} // namespace

void DisplayFactory::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    // Types other than the three display kinds, CS_DISPLAY_MAX included, build nothing.
    switch (displayData->displayType)
    {
    case CS_DISPLAY_SPRITE:
        addSpriteDisplay(bone, decoDisplay, displayData);
        break;
    case CS_DISPLAY_ARMATURE:
        addArmatureDisplay(bone, decoDisplay, displayData);
        break;
    case CS_DISPLAY_PARTICLE:
        addParticleDisplay(bone, decoDisplay, displayData);
        break;
    default:
        break;
    }
}

void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    DisplayData* data = decoDisplay->getDisplayData();
    // A display without data builds nothing and keeps whatever node it had.
    if (!data)
        return;
    switch (data->displayType)
    {
    case CS_DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case CS_DISPLAY_ARMATURE:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case CS_DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty)
{
    Node* display = bone->getDisplayRenderNode();
    if (!display)
        return;
    switch (bone->getDisplayRenderNodeType())
    {
    case CS_DISPLAY_SPRITE:
        // Skins are re-placed only when the bone changed. Particles and nested armatures below are
        // stepped by dt every frame regardless.
        if (dirty)
            static_cast<Skin*>(display)->updateArmatureTransform();
        break;
    case CS_DISPLAY_PARTICLE:
        updateParticleDisplay(bone, display, dt);
        break;
    case CS_DISPLAY_ARMATURE:
        updateArmatureDisplay(bone, display, dt);
        break;
    default:
        // Any other node type gets the bone's armature-space transform applied directly.
        display->setAdditionalTransform(bone->getNodeToArmatureTransform());
        break;
    }

    if (!dirty)
        return;
    DecorativeDisplay* decoDisplay = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    ColliderDetector* detector = decoDisplay ? decoDisplay->getColliderDetector() : nullptr;
    if (!detector || !bone->getArmature())
        return;
    // The collider's translation (elements 12 and 13 of the matrix) is moved to the anchor point.
    // An unrotated, unscaled display at (100,0) with anchor (10,20) in points gives (110,20). The
    // result is then put into the armature's parent space.
    Mat4 displayTransform = display->getNodeToParentTransform();
    const Vec2 anchor = PointApplyTransform(display->getAnchorPointInPoints(), displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    detector->updateTransform(TransformConcat(bone->getArmature()->getNodeToParentTransform(), displayTransform));
}

void DisplayFactory::addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    // The caller's data object is copied into a fresh SpriteDisplayData rather than stored.
    SpriteDisplayData* sdp = SpriteDisplayData::create();
    sdp->copy(displayData);
    decoDisplay->setDisplayData(sdp);
    createSpriteDisplay(bone, decoDisplay);
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    auto* displayData = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    const std::string textureName = textureNameOf(displayData->displayName);
    // An empty texture name gives a Skin with no frame. Otherwise the frame is looked up as the
    // name plus ".png", so "arm.jpg" looks up "arm.png".
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    // Set before the null check, so a failed creation also clears the previous node.
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->displayName.c_str(), skin);

    Armature* armature = bone->getArmature();
    // Without an armature the skin gets no skin data at all.
    if (armature)
    {
        ArmatureData* armatureData = armature->getArmatureData();
        if (armatureData && armatureData->dataVersion >= 0.3f)
            skin->setSkinData(displayData->skinData);
        else
            skin->setSkinData(*bone->getBoneData());
    }
}

void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const char* displayName, Skin* skin)
{
    const std::string textureName = textureNameOf(displayName ? displayName : "");
    // Looked up by the name without its extension, so "arm.png" and "arm" share one TextureData.
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (!textureData)
        return;
    skin->setAnchorPoint(Vec2(textureData->pivotX, textureData->pivotY));
    // Only textures with contours get a collider detector. Other textures leave the display's
    // detector as it was.
    if (textureData->contourList.size() > 0)
    {
        ColliderDetector* detector = ColliderDetector::create(bone);
        if (!detector)
            return;
        detector->addContourDataList(textureData->contourList);
        decoDisplay->setColliderDetector(detector);
    }
}

void DisplayFactory::addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    ArmatureDisplayData* adp = ArmatureDisplayData::create();
    adp->copy(displayData);
    decoDisplay->setDisplayData(adp);
    createArmatureDisplay(bone, decoDisplay);
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    const std::string& name = decoDisplay->getDisplayData()->displayName;
    // Checked before creation, so a self-containing armature is never built and the display keeps
    // its previous node.
    if (onArmatureChain(bone, name))
    {
        log("tessera: DisplayFactory: armature %s already contains itself, display not created", name.c_str());
        return;
    }
    decoDisplay->setDisplay(Armature::create(name, bone));
}

void DisplayFactory::updateArmatureDisplay(Bone*, Node* display, float dt)
{
    // Nodes that are not Armatures are left untouched. An Armature is sorted and then advanced by
    // dt.
    if (auto* armature = dynamic_cast<Armature*>(display))
    {
        armature->sortAllChildren();
        armature->update(dt);
    }
}

void DisplayFactory::addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    ParticleDisplayData* pdp = ParticleDisplayData::create();
    pdp->copy(displayData);
    decoDisplay->setDisplayData(pdp);
    createParticleDisplay(bone, decoDisplay);
}

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    // The system is removed from any parent and only its parent pointer is set to the armature. It
    // is not added to the armature's children.
    ParticleSystemQuad* system = ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (system)
    {
        system->removeFromParentAndCleanup(true);
        if (Armature* armature = bone->getArmature())
            system->setParent(armature);
    }
    decoDisplay->setDisplay(system);
}

void DisplayFactory::updateParticleDisplay(Bone* bone, Node* display, float dt)
{
    // Only position and scale are taken from the bone's armature-space matrix. Skew from the
    // decomposition is not applied to the particle node.
    BaseData node;
    TransformHelp::matrixToNode(bone->getNodeToArmatureTransform(), node);
    display->setPosition(Vec2(node.x, node.y));
    display->setScaleX(node.scaleX);
    display->setScaleY(node.scaleY);
    display->update(dt);
}

} // namespace studio
