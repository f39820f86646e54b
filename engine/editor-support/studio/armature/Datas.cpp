/*
 * Implements the armature record types filled by the JSON and XML readers: a shared
 * transform-and-colour base with copy and difference, display variants, bones, armatures,
 * keyframes, per-bone frame lists, movements, animations, contours and textures. Each record has a
 * create function that builds it through tessera::createWith. The readers instead allocate with
 * new and release once a parent container holds the child. Lists keep children in insertion order
 * and return null for indices outside their range; armatures, movements and animations key their
 * children by name.
 */
#include "editor-support/studio/armature/Datas.h"

#include <new>

namespace studio {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kTwoPiF = 6.2831855f;

// Created like every record: one reference, autoreleased.
template <typename T> T* createRecord()
{
    return tessera::createWith(new (std::nothrow) T(), [](T*) { return true; });
}

// Shifts a value by at most one full turn: 4.0 becomes about -2.283, but 10.0 becomes about 3.717,
// which is still above pi.
float wrapOnce(float value)
{
    if (static_cast<double>(value) > kPi)
        value -= kTwoPiF;
    if (static_cast<double>(value) < -kPi)
        value += kTwoPiF;
    return value;
}

// Negative or out-of-range indices return null rather than reaching list.at.
template <typename T> T elementOrNull(const tessera::Vector<T>& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

} // namespace

BaseData* BaseData::create() { return createRecord<BaseData>(); }

// Only transform, tweenRotate and colour are copied; names and frame-only fields are left to
// subclasses.
void BaseData::copy(const BaseData* node)
{
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotate = node->tweenRotate;
    useColorInfo = node->useColorInfo;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

// Writes the change from "from" to "to" into this record. Colour deltas are taken when this record
// or either end uses colour; otherwise colour is zeroed and switched off.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit)
{
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    if (useColorInfo || from->useColorInfo || to->useColorInfo)
    {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        useColorInfo = true;
    }
    else
    {
        a = r = g = b = 0;
        useColorInfo = false;
    }

    // With limit, each skew delta is wrapped once into about [-pi, pi], so a change from 3.0 to
    // -3.0 (delta -6.0) becomes about 0.283, the short way round.
    if (limit)
    {
        skewX = wrapOnce(skewX);
        skewY = wrapOnce(skewY);
    }

    // Whole turns from tweenRotate are added after wrapping, so they survive: a tweenRotate of 1
    // adds 2 pi to skewX and takes it from skewY.
    if (to->tweenRotate != 0.0f)
    {
        skewX = static_cast<float>(skewX + 2.0 * kPi * to->tweenRotate);
        skewY = static_cast<float>(skewY - 2.0 * kPi * to->tweenRotate);
    }
}

void BaseData::setColor(const tessera::Color4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

// Each channel is cast to uint8_t, so a value outside 0 to 255, such as a negative delta from
// subtract, keeps only its low byte.
tessera::Color4B BaseData::getColor()
{
    return tessera::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                            static_cast<uint8_t>(a));
}

DisplayData* DisplayData::create() { return createRecord<DisplayData>(); }

// Everything from the last dot is dropped, so "hero.png" gives "hero"; a name with no dot is
// returned whole.
const std::string DisplayData::changeDisplayToTexture(const std::string& displayName)
{
    const size_t dot = displayName.find_last_of('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* displayData)
{
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return createRecord<SpriteDisplayData>(); }

// The skin transform is copied only when the source is itself a sprite display.
void SpriteDisplayData::copy(DisplayData* displayData)
{
    DisplayData::copy(displayData);
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData))
        skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create() { return createRecord<ArmatureDisplayData>(); }

ParticleDisplayData* ParticleDisplayData::create() { return createRecord<ParticleDisplayData>(); }

BoneData* BoneData::create() { return tessera::createWith(new (std::nothrow) BoneData()); }

bool BoneData::init() { return true; }

void BoneData::addDisplayData(DisplayData* displayData) { displayList.pushBack(displayData); }

DisplayData* BoneData::getDisplayData(int index) { return elementOrNull(displayList, index); }

ArmatureData* ArmatureData::create() { return tessera::createWith(new (std::nothrow) ArmatureData()); }

void ArmatureData::addBoneData(BoneData* boneData) { boneDatas.insert(boneData->name, boneData); }

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return boneDatas.at(boneName); }

FrameData* FrameData::create() { return createRecord<FrameData>(); }

FrameData::~FrameData() { delete[] easingParams; }

// A source that is only a BaseData stops after the base fields. frameIndex and the event, sound
// and movement names are never copied.
void FrameData::copy(const BaseData* baseData)
{
    BaseData::copy(baseData);
    const auto* frameData = dynamic_cast<const FrameData*>(baseData);
    if (!frameData)
        return;
    displayIndex = frameData->displayIndex;
    duration = frameData->duration;
    tweenEasing = frameData->tweenEasing;
    easingParamCount = frameData->easingParamCount;

    // The old array is freed before the new one is made, so repeated copies do not leave old
    // arrays behind.
    delete[] easingParams;
    easingParams = nullptr;
    // A negative count (or one with no source array) copies nothing.
    if (easingParamCount > 0 && frameData->easingParams)
    {
        easingParams = new (std::nothrow) float[easingParamCount];
        if (easingParams)
            for (int i = 0; i < easingParamCount; ++i)
                easingParams[i] = frameData->easingParams[i];
    }
    // After a failed allocation or an empty source, the count is reset to 0 so it never claims
    // entries the array lacks.
    if (!easingParams)
        easingParamCount = 0;
    blendFunc = frameData->blendFunc;
    isTween = frameData->isTween;
}

MovementBoneData* MovementBoneData::create() { return tessera::createWith(new (std::nothrow) MovementBoneData()); }

void MovementBoneData::addFrameData(FrameData* frameData) { frameList.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) { return elementOrNull(frameList, index); }

MovementData* MovementData::create() { return createRecord<MovementData>(); }

void MovementData::addMovementBoneData(MovementBoneData* movBoneData)
{
    movementBoneDatas.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName)
{
    return movementBoneDatas.at(boneName);
}

AnimationData* AnimationData::create() { return createRecord<AnimationData>(); }

void AnimationData::addMovement(MovementData* movData)
{
    // Besides the name-keyed map, the name is appended to movementNames in the order movements are
    // added.
    movementDatas.insert(movData->name, movData);
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) { return movementDatas.at(movementName); }

// This counts map entries, not movementNames entries.
ssize_t AnimationData::getMovementCount() { return static_cast<ssize_t>(movementDatas.size()); }

ContourData* ContourData::create() { return tessera::createWith(new (std::nothrow) ContourData()); }

bool ContourData::init() { return true; }

// The vertex is copied into the list, and the caller's Vec2 is not changed.
void ContourData::addVertex(tessera::Vec2& vertex) { vertexList.push_back(vertex); }

TextureData* TextureData::create() { return tessera::createWith(new (std::nothrow) TextureData()); }

bool TextureData::init() { return true; }

void TextureData::addContourData(ContourData* contourData) { contourList.pushBack(contourData); }

ContourData* TextureData::getContourData(int index) { return elementOrNull(contourList, index); }

} // namespace studio
