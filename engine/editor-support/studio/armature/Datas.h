/*
 * Plain data records for skeletal animation: bone and keyframe transforms (BaseData and its
 * BoneData and FrameData subclasses), what a bone can display, armature, movement and animation
 * tables keyed by name, and texture records with pivots and collision contours. The containers
 * nest. An ArmatureData maps bone names to BoneData, and each BoneData lists its DisplayData. An
 * AnimationData maps movement names to MovementData, which maps bone names to MovementBoneData
 * holding an ordered FrameData list. Every class here derives from tessera::Ref and is made
 * through a static create function.
 */
#pragma once

#include <string>
#include <vector>

#include "core/BlendFunc.h"
#include "core/Color.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/AffineTransform.h"
#include "core/math/Vec2.h"

namespace studio {

// Transform and colour of a bone or keyframe; skews in radians. The channels may leave 0..255
// (differences, editor colour formulas); only getColor narrows them.
class BaseData : public tessera::Ref
{
public:
    static BaseData* create();

    BaseData() = default;
    ~BaseData() override = default;

    virtual void copy(const BaseData* node);
    // This record becomes the change from `from` to `to`; `limit` wraps skews into [-pi, pi] once.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const tessera::Color4B& color);
    virtual tessera::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotate = 0.0f;
    bool useColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType
{
    CS_DISPLAY_SPRITE,
    CS_DISPLAY_ARMATURE,
    CS_DISPLAY_PARTICLE,
    // CS_DISPLAY_MAX marks no valid kind. It is the default displayType of a plain DisplayData,
    // and no case in DisplayFactory's switches matches it.
    CS_DISPLAY_MAX
};

class DisplayData : public tessera::Ref
{
public:
    static DisplayData* create();
    // The name without its last extension.
    static const std::string changeDisplayToTexture(const std::string& displayName);

    DisplayData() = default;
    ~DisplayData() override = default;

    virtual void copy(DisplayData* displayData);

    // Stays CS_DISPLAY_MAX in a bare DisplayData. Each subclass constructor sets its own kind,
    // which DisplayFactory switches on to choose how to build the node.
    int displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData
{
public:
    static SpriteDisplayData* create();

    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }
    void copy(DisplayData* displayData) override;

    // Given to the Skin when the owning armature's dataVersion is 0.3 or more. Older data gives
    // the skin the bone's own BaseData instead.
    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData
{
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData
{
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

class BoneData : public BaseData
{
public:
    static BoneData* create();

    virtual bool init();
    void addDisplayData(DisplayData* displayData);
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;
    // DisplayManager::initDisplayList builds its DecorativeDisplay entries from this list in this
    // order.
    tessera::Vector<DisplayData*> displayList;
    tessera::AffineTransform boneTransform{};
};

class ArmatureData : public tessera::Ref
{
public:
    static ArmatureData* create();

    bool init() { return true; }
    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    tessera::Map<std::string, BoneData*> boneDatas;
    // The default 0.1 is below the 0.3 threshold checked by DisplayFactory::createSpriteDisplay,
    // so such data gives skins the bone's transform rather than the display's skinData.
    float dataVersion = 0.1f;
};

class FrameData : public BaseData
{
public:
    static FrameData* create();

    FrameData() = default;
    ~FrameData() override;

    void copy(const BaseData* baseData) override;

    int frameIndex = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamCount = 0;
    // Paired with easingParamCount and starts null with a count of 0.
    float* easingParams = nullptr;
    bool isTween = true;
    int displayIndex = 0;
    tessera::BlendFunc blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

class MovementBoneData : public tessera::Ref
{
public:
    static MovementBoneData* create();

    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData);
    FrameData* getFrameData(int index);

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;
    tessera::Vector<FrameData*> frameList;
};

class MovementData : public tessera::Ref
{
public:
    static MovementData* create();

    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    tessera::Map<std::string, MovementBoneData*> movementBoneDatas;
};

class AnimationData : public tessera::Ref
{
public:
    static AnimationData* create();

    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount();

    std::string name;
    tessera::Map<std::string, MovementData*> movementDatas;
    std::vector<std::string> movementNames;
};

class ContourData : public tessera::Ref
{
public:
    static ContourData* create();

    virtual bool init();
    virtual void addVertex(tessera::Vec2& vertex);

    std::vector<tessera::Vec2> vertexList;
};

class TextureData : public tessera::Ref
{
public:
    static TextureData* create();

    virtual bool init();
    void addContourData(ContourData* contourData);
    ContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    // Used as the skin's anchor point by DisplayFactory::initSpriteDisplay.
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    // A non-empty list makes DisplayFactory::initSpriteDisplay attach a ColliderDetector built
    // from these contours to the display.
    tessera::Vector<ContourData*> contourList;
};

} // namespace studio
