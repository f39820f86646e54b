/*
 * Turns the outgoing scene away like a page. With backwards set, it instead turns the incoming
 * scene in by running the same page-turn effect reversed in time. Two NodeGrid proxies are created
 * and retained in the constructor and released in the destructor. They target the scenes from
 * onEnter until onExit, and draw visits them after Scene::draw in the order _isInSceneOnTop sets.
 * The grid action runs on the outgoing proxy going forwards or on the incoming proxy going
 * backwards. In both cases finishAction and StopGrid follow it.
 */
#include "effects/TransitionPageTurn.h"

#include <new>

#include "core/Director.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionGrid.h"
#include "effects/ActionGrid3D.h"
#include "effects/ActionInstant.h"
#include "effects/ActionReverseTime.h"
#include "effects/ActionSequence.h"
#include "scene/NodeGrid.h"

namespace tessera {

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards)
{
    return createWithDuration<TransitionPageTurn>(t, scene, backwards);
}

TransitionPageTurn::TransitionPageTurn()
{
    _inSceneProxy = NodeGrid::create();
    _outSceneProxy = NodeGrid::create();
    // Either proxy may be null here. Only the ones that exist are retained, and onEnter finishes
    // at once if either is missing.
    if (_inSceneProxy)
        _inSceneProxy->retain();
    if (_outSceneProxy)
        _outSceneProxy->retain();
}

TransitionPageTurn::~TransitionPageTurn()
{
    if (_inSceneProxy)
        _inSceneProxy->release();
    if (_outSceneProxy)
        _outSceneProxy->release();
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards)
{
    // Set first: sceneOrder reads it.
    _back = backwards;
    // A transition without its scenes would leave input switched off for good.
    return TransitionScene::initWithDuration(t, scene);
}

// When backwards, the incoming page is turned in over the outgoing one, so it is drawn on top.
void TransitionPageTurn::sceneOrder() { _isInSceneOnTop = _back; }

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector)
{
    ActionInterval* turn = PageTurn3D::create(_duration, vector);
    // ReverseTime plays the turn backwards, so the page comes in rather than going away.
    if (_back && turn)
        return ReverseTime::create(turn);
    return turn;
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // The first proxy visited is drawn underneath. When _isInSceneOnTop is true, the outgoing
    // proxy is drawn first and the incoming one over it.
    NodeGrid* first = _isInSceneOnTop ? _outSceneProxy : _inSceneProxy;
    NodeGrid* second = _isInSceneOnTop ? _inSceneProxy : _outSceneProxy;
    if (first)
        first->visit(renderer, transform, flags);
    if (second)
        second->visit(renderer, transform, flags);
}

void TransitionPageTurn::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    if (!_inSceneProxy || !_outSceneProxy)
    {
        finish();
        return;
    }
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    // The proxies are entered by hand here; onExit leaves them only if they are still running.
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    const Size s = Director::getInstance()->getWinSize();
    // The grid is 16×12 cells in landscape and 12×16 otherwise, including a square window, since
    // the test is strictly greater.
    const Size gridSize = s.width > s.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* action = actionWithSize(gridSize);
    if (_back)
    {
        // The incoming proxy is hidden now and shown by the first step of its chain.
        _inSceneProxy->setVisible(false);
        runTracked(_inSceneProxy,
                   Sequence::create(Show::create(), action, finishAction(), StopGrid::create(), nullptr));
    }
    else
    {
        runTracked(_outSceneProxy, Sequence::create(action, finishAction(), StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit()
{
    // Each proxy drops its target so it no longer refers to a scene. A proxy that onEnter never
    // entered, because of its early return, is not exited.
    for (NodeGrid* proxy : {_outSceneProxy, _inSceneProxy})
    {
        if (!proxy)
            continue;
        proxy->setTarget(nullptr);
        if (proxy->isRunning())
            proxy->onExit();
    }
    TransitionScene::onExit();
}

} // namespace tessera
