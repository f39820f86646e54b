/*
 * Tile and split transitions that draw a NodeGrid proxy in place of the outgoing scene. The proxy
 * is made and retained with the transition. After the base onEnter, enterProxy points the proxy at
 * the outgoing scene and enters it, and each onEnter then runs a grid action on it through
 * runTracked, followed by finishAction and StopGrid. Drawing puts the proxy above or below the
 * incoming scene according to sceneOrder. The splits are the exception: they draw only the proxy
 * and retarget it to the incoming scene half way. onExit detaches and exits the proxy before the
 * base onExit.
 */
#include "effects/TransitionTiles.h"

#include <new>

#include "core/Director.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionEase.h"
#include "effects/ActionGrid.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTiledGrid.h"
#include "scene/NodeGrid.h"

namespace tessera {

TransitionGridProxy::TransitionGridProxy()
{
    _gridProxy = NodeGrid::create();
    if (_gridProxy)
        _gridProxy->retain();
}

TransitionGridProxy::~TransitionGridProxy()
{
    if (_gridProxy)
        _gridProxy->release();
}

bool TransitionGridProxy::enterProxy()
{
    // No scenes: the base onEnter has logged and left input on, so there is nothing to run.
    if (!hasScenes())
        return false;
    if (!_gridProxy)
    {
        // No proxy could be made, so finish ends the transition at once and input comes back on.
        finish();
        return false;
    }
    _gridProxy->setTarget(_outScene);
    _gridProxy->onEnter();
    return true;
}

Size TransitionGridProxy::tileGridSize()
{
    const Size s = Director::getInstance()->getWinSize();
    const float aspect = s.height > 0 ? s.width / s.height : 1.0f;
    // 12 rows and 12*aspect columns, truncated: 1920x1080 gives 12*1.777 = 21.3, so 21x12. A
    // zero-height window counts as square and gives 12x12.
    return Size(static_cast<float>(static_cast<int>(12 * aspect)), 12);
}

void TransitionGridProxy::onExit()
{
    if (_gridProxy)
    {
        // The target is cleared first, so the proxy no longer points at the outgoing scene that
        // the base onExit exits.
        _gridProxy->setTarget(nullptr);
        // Exited only if enterProxy entered it.
        if (_gridProxy->isRunning())
            _gridProxy->onExit();
    }
    TransitionScene::onExit();
}

void TransitionGridProxy::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // The same layering as the base draw, with the proxy in the outgoing scene's place: whatever
    // is visited first lies underneath.
    Node* first = _isInSceneOnTop ? static_cast<Node*>(_gridProxy) : _inScene;
    Node* second = _isInSceneOnTop ? static_cast<Node*>(_inScene) : _gridProxy;
    if (first)
        first->visit(renderer, transform, flags);
    if (second)
        second->visit(renderer, transform, flags);
}

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene)
{
    return createWithDuration<TransitionTurnOffTiles>(t, scene);
}

// False: the incoming scene is drawn first, under the proxy, so it shows as the tiles turn off.
void TransitionTurnOffTiles::sceneOrder() { _isInSceneOnTop = false; }

void TransitionTurnOffTiles::onEnter()
{
    TransitionScene::onEnter();
    if (!enterProxy())
        return;
    // A grid of the window's shape, run over the whole duration.
    auto* turnOff = TurnOffTiles::create(_duration, tileGridSize());
    runTracked(_gridProxy,
               Sequence::create(easeActionWithAction(turnOff), finishAction(), StopGrid::create(), nullptr));
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) { return action; }

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene)
{
    return createWithDuration<TransitionSplitCols>(t, scene);
}

// Half the duration with 3 splits: out, and then back in reversed, together fill the whole
// duration.
ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, 3); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::onEnter()
{
    TransitionScene::onEnter();
    if (!enterProxy())
        return;
    ActionInterval* split = action();
    // The callback sits between the split and its reverse, so the proxy shows the incoming scene
    // as the pieces return.
    auto* seq =
        Sequence::create(split, CallFunc::create([this]() { switchTargetToInscene(); }), split->reverse(), nullptr);
    // The ease wraps both halves, so EaseInOut at rate 3 shapes the whole out-and-back as one
    // curve.
    runTracked(_gridProxy, Sequence::create(easeActionWithAction(seq), finishAction(), StopGrid::create(), nullptr));
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // sceneOrder is not consulted here: the proxy alone draws whichever scene it targets.
    if (_gridProxy)
        _gridProxy->visit(renderer, transform, flags);
}

void TransitionSplitCols::switchTargetToInscene()
{
    // Only a retarget; the base onEnter has already entered the incoming scene.
    if (_gridProxy)
        _gridProxy->setTarget(_inScene);
}

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene)
{
    return createWithDuration<TransitionSplitRows>(t, scene);
}

// The same timing as the columns, but split into 3 rows.
ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, 3); }

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene)
{
    return createWithDuration<TransitionFadeTR>(t, scene);
}

// False: the incoming scene lies under the fading tiles.
void TransitionFadeTR::sceneOrder() { _isInSceneOnTop = false; }

void TransitionFadeTR::onEnter()
{
    TransitionScene::onEnter();
    if (!enterProxy())
        return;
    // The subclass's fade direction, on the window-shaped grid.
    ActionInterval* action = actionWithSize(tileGridSize());
    runTracked(_gridProxy, Sequence::create(easeActionWithAction(action), finishAction(), StopGrid::create(), nullptr));
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }

// No easing: the tiles fade at the action's own pace.
ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) { return action; }

TransitionFadeBL* TransitionFadeBL::create(float t, Scene* scene)
{
    return createWithDuration<TransitionFadeBL>(t, scene);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) { return FadeOutBLTiles::create(_duration, size); }

TransitionFadeUp* TransitionFadeUp::create(float t, Scene* scene)
{
    return createWithDuration<TransitionFadeUp>(t, scene);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) { return FadeOutUpTiles::create(_duration, size); }

TransitionFadeDown* TransitionFadeDown::create(float t, Scene* scene)
{
    return createWithDuration<TransitionFadeDown>(t, scene);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

} // namespace tessera
