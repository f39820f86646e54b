/*
 * Runs the six flip transitions through one shared routine, TransitionSceneOriented::playFlip.
 * Each onEnter calls the base onEnter, then playFlip with the orientation that counts as the usual
 * way and a camera X angle for each scene. playFlip compares that orientation with the stored one
 * to pick the Z angles. The outgoing scene orbits through a quarter turn in the first half of the
 * duration and is hidden. The incoming scene waits out that half, is shown, orbits through the
 * next quarter and carries the finish action. The zoomed chains also shrink the outgoing scene to
 * 0.5 and grow the incoming one from 0.5 back to 1.
 */
#include "effects/TransitionFlips.h"

#include <new>

#include "effects/ActionCallFunc.h"
#include "effects/ActionCamera.h"
#include "effects/ActionInstant.h"
#include "effects/ActionInterval.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTransform.h"

namespace tessera {

namespace {

// Start angle of the incoming scene and the quarter turn both scenes make.
struct FlipAngles
{
    float inAngleZ;
    float deltaZ;
};

// The usual way turns the incoming scene from 270 by +90 and the outgoing one from 0 to 90. The
// other way turns the incoming scene from 90 by -90 to 0 and the outgoing one from 0 to -90.
FlipAngles anglesFor(bool usualWay) { return usualWay ? FlipAngles{270, 90} : FlipAngles{90, -90}; }

} // namespace

namespace {

ActionInterval* flipIn(float d, FlipAngles a, float angleX, CallFunc* finish)
{
    // The delay plus Show keeps the incoming scene, hidden by playFlip, out of sight until the
    // outgoing turn has ended.
    return Sequence::create(DelayTime::create(d / 2), Show::create(),
                            OrbitCamera::create(d / 2, 1, 0, a.inAngleZ, a.deltaZ, angleX, 0), finish, nullptr);
}

ActionInterval* flipOut(float d, FlipAngles a, float angleX)
{
    // Hide is applied after the turn, and the trailing delay makes this chain last the full
    // duration, like the incoming one.
    return Sequence::create(OrbitCamera::create(d / 2, 1, 0, 0, a.deltaZ, angleX, 0), Hide::create(),
                            DelayTime::create(d / 2), nullptr);
}

ActionInterval* zoomFlipIn(float d, FlipAngles a, float angleX, bool showAgain, CallFunc* finish)
{
    auto* spawn = Spawn::create(OrbitCamera::create(d / 2, 1, 0, a.inAngleZ, a.deltaZ, angleX, 0),
                                ScaleTo::create(d / 2, 1.0f), Show::create(), nullptr);
    // With showAgain a second Show follows the spawn; of the flips in this file, only
    // TransitionZoomFlipAngular passes true.
    if (showAgain)
        return Sequence::create(DelayTime::create(d / 2), spawn, Show::create(), finish, nullptr);
    return Sequence::create(DelayTime::create(d / 2), spawn, finish, nullptr);
}

ActionInterval* zoomFlipOut(float d, FlipAngles a, float angleX)
{
    auto* spawn =
        Spawn::create(OrbitCamera::create(d / 2, 1, 0, 0, a.deltaZ, angleX, 0), ScaleTo::create(d / 2, 0.5f), nullptr);
    return Sequence::create(spawn, Hide::create(), DelayTime::create(d / 2), nullptr);
}

} // namespace

void TransitionSceneOriented::playFlip(Orientation usual, float inAngleX, float outAngleX, bool zoomed, bool showAgain)
{
    if (!hasScenes())
        return;
    // Any stored orientation other than usual, not only its opposite, selects the reversed angles.
    const FlipAngles a = anglesFor(_orientation == usual);
    _inScene->setVisible(false);
    if (zoomed)
    {
        // The incoming scene starts at 0.5, the scale the outgoing scene shrinks to, and its spawn
        // grows it back to 1.
        _inScene->setScale(0.5f);
        // The finish action rides at the end of the incoming chain, after both halves of the
        // duration.
        runTracked(_inScene, zoomFlipIn(_duration, a, inAngleX, showAgain, finishAction()));
        runTracked(_outScene, zoomFlipOut(_duration, a, outAngleX));
    }
    else
    {
        runTracked(_inScene, flipIn(_duration, a, inAngleX, finishAction()));
        runTracked(_outScene, flipOut(_duration, a, outAngleX));
    }
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* s, Orientation o)
{
    return createWithDuration<TransitionFlipX>(t, s, o);
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* s) { return create(t, s, static_cast<Orientation>(1)); }

void TransitionFlipX::onEnter()
{
    TransitionScene::onEnter();
    // Camera X angle 0 for both scenes. FlipY passes 90 for both, and the angular forms pass -45
    // for the incoming and 45 for the outgoing scene.
    playFlip(Orientation::RIGHT_OVER, 0, 0, false);
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s, Orientation o)
{
    return createWithDuration<TransitionFlipY>(t, s, o);
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s) { return create(t, s, static_cast<Orientation>(0)); }

void TransitionFlipY::onEnter()
{
    TransitionScene::onEnter();
    // Here the usual way is UP_OVER rather than RIGHT_OVER, so one orientation value can turn X
    // and Y flips in different directions.
    playFlip(Orientation::UP_OVER, 90, 90, false);
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s, Orientation o)
{
    return createWithDuration<TransitionFlipAngular>(t, s, o);
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(1));
}

void TransitionFlipAngular::onEnter()
{
    TransitionScene::onEnter();
    playFlip(Orientation::RIGHT_OVER, -45, 45, false);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s, Orientation o)
{
    return createWithDuration<TransitionZoomFlipX>(t, s, o);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(1));
}

void TransitionZoomFlipX::onEnter()
{
    TransitionScene::onEnter();
    playFlip(Orientation::RIGHT_OVER, 0, 0, true);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s, Orientation o)
{
    return createWithDuration<TransitionZoomFlipY>(t, s, o);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(0));
}

void TransitionZoomFlipY::onEnter()
{
    TransitionScene::onEnter();
    playFlip(Orientation::UP_OVER, 90, 90, true);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s, Orientation o)
{
    return createWithDuration<TransitionZoomFlipAngular>(t, s, o);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(1));
}

void TransitionZoomFlipAngular::onEnter()
{
    TransitionScene::onEnter();
    // The extra true is showAgain, which adds a second Show after the incoming spawn.
    playFlip(Orientation::RIGHT_OVER, -45, 45, true, true);
}

} // namespace tessera
