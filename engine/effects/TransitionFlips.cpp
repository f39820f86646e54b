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

template <typename T> T* makeOriented(float t, Scene* scene, TransitionScene::Orientation o)
{
    return createWith(new (std::nothrow) T(), [&](T* ret) { return ret->initWithDuration(t, scene, o); });
}

// Start angle of the incoming scene and the quarter turn both scenes make.
struct FlipAngles
{
    float inAngleZ;
    float deltaZ;
};

FlipAngles anglesFor(bool usualWay) { return usualWay ? FlipAngles{270, 90} : FlipAngles{90, -90}; }

} // namespace

namespace {

ActionInterval* flipIn(float d, FlipAngles a, float angleX, CallFunc* finish)
{
    return Sequence::create(DelayTime::create(d / 2), Show::create(),
                            OrbitCamera::create(d / 2, 1, 0, a.inAngleZ, a.deltaZ, angleX, 0), finish, nullptr);
}

ActionInterval* flipOut(float d, FlipAngles a, float angleX)
{
    return Sequence::create(OrbitCamera::create(d / 2, 1, 0, 0, a.deltaZ, angleX, 0), Hide::create(),
                            DelayTime::create(d / 2), nullptr);
}

ActionInterval* zoomFlipIn(float d, FlipAngles a, float angleX, bool showAgain, CallFunc* finish)
{
    auto* spawn = Spawn::create(OrbitCamera::create(d / 2, 1, 0, a.inAngleZ, a.deltaZ, angleX, 0),
                                ScaleTo::create(d / 2, 1.0f), Show::create(), nullptr);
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

TransitionFlipX* TransitionFlipX::create(float t, Scene* s, Orientation o)
{
    return makeOriented<TransitionFlipX>(t, s, o);
}

TransitionFlipX* TransitionFlipX::create(float t, Scene* s) { return create(t, s, static_cast<Orientation>(1)); }

void TransitionFlipX::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const FlipAngles a = anglesFor(static_cast<int32_t>(_orientation) == 1);
    _inScene->setVisible(false);
    runTracked(_inScene, flipIn(_duration, a, 0, finishAction()));
    runTracked(_outScene, flipOut(_duration, a, 0));
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s, Orientation o)
{
    return makeOriented<TransitionFlipY>(t, s, o);
}

TransitionFlipY* TransitionFlipY::create(float t, Scene* s) { return create(t, s, static_cast<Orientation>(0)); }

void TransitionFlipY::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const FlipAngles a = anglesFor(static_cast<int32_t>(_orientation) == 0);
    _inScene->setVisible(false);
    runTracked(_inScene, flipIn(_duration, a, 90, finishAction()));
    runTracked(_outScene, flipOut(_duration, a, 90));
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s, Orientation o)
{
    return makeOriented<TransitionFlipAngular>(t, s, o);
}

TransitionFlipAngular* TransitionFlipAngular::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(1));
}

void TransitionFlipAngular::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const FlipAngles a = anglesFor(static_cast<int32_t>(_orientation) == 1);
    _inScene->setVisible(false);
    runTracked(_inScene, flipIn(_duration, a, -45, finishAction()));
    runTracked(_outScene, flipOut(_duration, a, 45));
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s, Orientation o)
{
    return makeOriented<TransitionZoomFlipX>(t, s, o);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(1));
}

void TransitionZoomFlipX::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const FlipAngles a = anglesFor(static_cast<int32_t>(_orientation) == 1);
    _inScene->setVisible(false);
    _inScene->setScale(0.5f);
    runTracked(_inScene, zoomFlipIn(_duration, a, 0, false, finishAction()));
    runTracked(_outScene, zoomFlipOut(_duration, a, 0));
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s, Orientation o)
{
    return makeOriented<TransitionZoomFlipY>(t, s, o);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(0));
}

void TransitionZoomFlipY::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const FlipAngles a = anglesFor(static_cast<int32_t>(_orientation) == 0);
    _inScene->setVisible(false);
    _inScene->setScale(0.5f);
    runTracked(_inScene, zoomFlipIn(_duration, a, 90, false, finishAction()));
    runTracked(_outScene, zoomFlipOut(_duration, a, 90));
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s, Orientation o)
{
    return makeOriented<TransitionZoomFlipAngular>(t, s, o);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float t, Scene* s)
{
    return create(t, s, static_cast<Orientation>(1));
}

void TransitionZoomFlipAngular::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const FlipAngles a = anglesFor(static_cast<int32_t>(_orientation) == 1);
    _inScene->setVisible(false);
    _inScene->setScale(0.5f);
    runTracked(_inScene, zoomFlipIn(_duration, a, -45, true, finishAction()));
    runTracked(_outScene, zoomFlipOut(_duration, a, 45));
}

} // namespace tessera
