/*
 * Wipes between two scenes with a progress timer over a still picture. onEnter asks
 * setupTransition which scene to capture and which percentages to run between, draws that scene
 * once into a window-sized render texture, and asks progressTimerNodeWithRenderTexture for a timer
 * that shows the picture. Each subclass only shapes that timer: radial, a bar along x or y, or a
 * rectangle from the centre. The timer runs from _from to _to over the duration and then calls
 * finish, and onExit removes it by its tag. When no timer can be made, the transition finishes at
 * once so that input is switched back on.
 */
#include "effects/TransitionProgress.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionProgress.h"
#include "effects/ActionSequence.h"
#include "platform/GLHeaders.h"
#include "scene/ProgressTimer.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace tessera {

namespace {

// A timer over the picture's sprite, centred on the window.
ProgressTimer* timerOver(RenderTexture* texture, ProgressTimer::Type type, float percentage)
{
    // A null texture gives a null timer, so every subclass override returns null and onEnter then
    // ends the transition.
    ProgressTimer* node = texture ? ProgressTimer::create(texture->getSprite()) : nullptr;
    if (!node)
        return nullptr;
    node->getSprite()->setFlippedY(true);
    node->setType(type);
    node->setPercentage(percentage);
    // Centred with a middle anchor, so the window-sized picture lies exactly over the window.
    const Size s = Director::getInstance()->getWinSize();
    node->setPosition(s.width / 2, s.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

} // namespace

TransitionProgress* TransitionProgress::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgress>(t, scene);
}

TransitionProgress::~TransitionProgress()
{
    if (_picture)
        _picture->release();
}

// False: TransitionScene::draw then visits the incoming scene first, under the outgoing one.
void TransitionProgress::sceneOrder() { _isInSceneOnTop = false; }

void TransitionProgress::setupTransition()
{
    // By default the picture is of the outgoing scene and is erased from 100 percent down to 0, so
    // the incoming scene shows through as it goes.
    _sceneToBeModified = _outScene;
    _from = 100;
    _to = 0;
}

// Returns null, so a plain TransitionProgress that has its scenes ends in onEnter right after it
// starts.
ProgressTimer* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture*) { return nullptr; }

void TransitionProgress::onEnter()
{
    TransitionScene::onEnter();
    // Without scenes, the base onEnter has already logged and left input alone, so nothing is
    // captured.
    if (!hasScenes())
        return;
    setupTransition();

    const Size size = Director::getInstance()->getWinSize();
    // Drops a picture left by an earlier entry, so that entering twice does not hold two.
    if (_picture)
    {
        _picture->release();
        _picture = nullptr;
    }
    // Window-sized, with the float size truncated to int, so the picture maps one to one onto the
    // screen; a 1280x720 window gives a 1280x720 texture.
    RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                   Texture2DPixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ProgressTimer* node = nullptr;
    // No texture, or no scene to draw, leaves node null, and the transition then ends below.
    if (texture && _sceneToBeModified)
    {
        // Kept until the transition goes: the timer draws from its texture.
        _picture = texture;
        _picture->retain();
        texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
        texture->setPosition(size.width / 2, size.height / 2);
        texture->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Cleared to opaque black first, so any area the scene leaves undrawn is black in the
        // picture.
        texture->beginWithClear(0, 0, 0, 1);
        _sceneToBeModified->visit();
        texture->end();
        // The picture stands in for the outgoing scene from now on.
        if (_sceneToBeModified == _outScene)
            hideOutShowIn();
        node = progressTimerNodeWithRenderTexture(texture);
    }
    if (!node)
    {
        // Nothing would call finish later, and input would stay off.
        log("tessera: TransitionProgress: no picture or progress node; the transition ends at once");
        finish();
        return;
    }
    // For RadialCCW with a duration of 2, the percentage falls from 100 to 0 over 2 seconds, and
    // then finishAction calls finish, which hands over at the next tick. Tracked, so that leaving
    // early stops it before its finish call.
    runTracked(node, Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishAction(), nullptr));
    // The tag lets onExit find the timer and remove it.
    addChild(node, 2, kSceneRadialTag);
}

void TransitionProgress::onExit()
{
    // Removed with cleanup before the base onExit runs; the base onExit also stops the tracked
    // wipe.
    removeChildByTag(kSceneRadialTag, true);
    TransitionScene::onExit();
}

TransitionProgressRadialCCW* TransitionProgressRadialCCW::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgressRadialCCW>(t, scene);
}

ProgressTimer* TransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // Starts full, matching the base setup's _from of 100. The reverse flag is the only difference
    // from RadialCW.
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::RADIAL, 100);
    if (node)
        node->setReverseDirection(false);
    return node;
}

TransitionProgressRadialCW* TransitionProgressRadialCW::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgressRadialCW>(t, scene);
}

ProgressTimer* TransitionProgressRadialCW::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::RADIAL, 100);
    if (node)
        node->setReverseDirection(true);
    return node;
}

TransitionProgressHorizontal* TransitionProgressHorizontal::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgressHorizontal>(t, scene);
}

ProgressTimer* TransitionProgressHorizontal::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::BAR, 100);
    if (node)
    {
        // Midpoint at x=1 and change only along x: the bar keeps to the x=1 side as the percentage
        // falls.
        node->setMidpoint(Vec2(1, 0));
        node->setBarChangeRate(Vec2(1, 0));
    }
    return node;
}

TransitionProgressVertical* TransitionProgressVertical::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgressVertical>(t, scene);
}

ProgressTimer* TransitionProgressVertical::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::BAR, 100);
    if (node)
    {
        // Midpoint at y=0 and change only along y: the bar keeps to the bottom edge as it shrinks.
        node->setMidpoint(Vec2(0, 0));
        node->setBarChangeRate(Vec2(0, 1));
    }
    return node;
}

TransitionProgressInOut* TransitionProgressInOut::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgressInOut>(t, scene);
}

void TransitionProgressInOut::sceneOrder() { _isInSceneOnTop = false; }

void TransitionProgressInOut::setupTransition()
{
    // The picture is of the incoming scene and grows from 0 to 100. hideOutShowIn is therefore not
    // called, and the outgoing scene stays visible until the picture covers it.
    _sceneToBeModified = _inScene;
    _from = 0;
    _to = 100;
}

ProgressTimer* TransitionProgressInOut::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // Starts empty at 0 to match InOut's _from. A centred midpoint with change on both axes grows
    // a rectangle from the middle: at 50 percent it covers half the width and half the height.
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::BAR, 0);
    if (node)
    {
        node->setMidpoint(Vec2(0.5f, 0.5f));
        node->setBarChangeRate(Vec2(1, 1));
    }
    return node;
}

TransitionProgressOutIn* TransitionProgressOutIn::create(float t, Scene* scene)
{
    return createWithDuration<TransitionProgressOutIn>(t, scene);
}

ProgressTimer* TransitionProgressOutIn::progressTimerNodeWithRenderTexture(RenderTexture* texture)
{
    // Uses the base setup: a picture of the outgoing scene that shrinks from full to nothing
    // toward the centre.
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::BAR, 100);
    if (node)
    {
        node->setMidpoint(Vec2(0.5f, 0.5f));
        node->setBarChangeRate(Vec2(1, 1));
    }
    return node;
}

} // namespace tessera
