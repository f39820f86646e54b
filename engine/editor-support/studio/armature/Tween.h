#pragma once

#include "editor-support/studio/armature/ArmatureLink.h"
#include "editor-support/studio/armature/ProcessBase.h"

namespace studio {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

// Animates one bone over the key frames of the movement being played: finds the pair of key
// frames around the played time, fires their events, switches display, z order and blending,
// and writes interpolated values into the bone's tween data.
class Tween : public ProcessBase
{
public:
    static Tween* create(Bone* bone);

    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing);
    using ProcessBase::play;
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    // Held by reference: a script's data may have no other owner.
    virtual void setMovementBoneData(MovementBoneData* data);
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation);
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    void updateHandler() override;
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    // Whether the tween has a live bone to drive (a tween made without init, or whose bone is
    // gone, does nothing); refreshes the bone's tween data.
    bool ready();
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrameData);

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Link<Bone> _bone;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    Link<ArmatureAnimation> _animation;
    bool _passLastFrame = false;
};

} // namespace studio
