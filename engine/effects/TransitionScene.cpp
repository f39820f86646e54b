/*
 * Carries the life cycle that every transition scene shares. initWithDuration retains the incoming
 * scene and the outgoing one, which is the running scene or a fresh, entered one. onEnter switches
 * input off and begins both scenes' enter and exit calls, and subclasses run their actions through
 * runTracked and end them with finishAction. finish resets the scenes and schedules setNewScene,
 * which hands the incoming scene to the Director; onExit then completes the scenes' calls and
 * switches input back on. If the transition is left before the handover, onExit first restores
 * both scenes, and tracked actions are stopped on exit and in the destructor so that no finish
 * call reaches a released transition.
 */
#include "effects/TransitionScene.h"

#include <new>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "effects/ActionCallFunc.h"

namespace tessera {

TransitionScene* TransitionScene::create(float duration, Scene* scene)
{
    return createWithDuration<TransitionScene>(duration, scene);
}

TransitionScene::~TransitionScene()
{
    // Releases the tracked actions and their targets before the scene references go.
    stopTrackedActions();
    if (_inScene)
        _inScene->release();
    if (_outScene)
        _outScene->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene)
{
    TS_RETURN_IF(!scene, false, "tessera: TransitionScene: no incoming scene");
    Director* director = Director::getInstance();
    // Entering the running scene a second time would corrupt its state.
    TS_RETURN_IF(scene == director->getRunningScene(), false,
                 "tessera: TransitionScene: the incoming scene is the running scene");
    // A set _inScene means this object has already been initialised; a second call would retain a
    // second pair of scenes over the first.
    TS_RETURN_IF(_inScene, false, "tessera: TransitionScene: already initialised");
    if (!Scene::init())
        return false;

    _duration = duration;
    _inScene = scene;
    _inScene->retain();
    // Whatever runs now, or null before the first scene.
    _outScene = director->getRunningScene();
    if (!_outScene)
    {
        // Entered, so that actions run on it like on a real outgoing scene.
        _outScene = Scene::create();
        if (!_outScene)
            return false;
        _outScene->onEnter();
    }
    _outScene->retain();
    // Called here rather than in the constructor, so a subclass override takes effect.
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() { _isInSceneOnTop = true; }

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // The scene visited first ends up underneath: with _isInSceneOnTop true, the outgoing scene is
    // drawn first and the incoming one over it.
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* second = _isInSceneOnTop ? _inScene : _outScene;
    if (first)
        first->visit(renderer, transform, flags);
    if (second)
        second->visit(renderer, transform, flags);
}

void TransitionScene::finish()
{
    for (Scene* scene : {_inScene, _outScene})
    {
        if (!scene)
            continue;
        // Only the incoming scene stays visible. Both lose any move, scale, rotation or extra
        // transform that an effect left on them.
        scene->setVisible(scene == _inScene);
        scene->setPosition(0, 0);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    // An interval of 0 runs setNewScene at the next tick, so the scene is not replaced from inside
    // the action that called finish.
    schedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float)
{
    // Unscheduled first, so that the handover happens only once.
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // True when this transition replaced the scene, false when it was pushed.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    // Set before replaceScene, so onExit sees a handover rather than an early leave and keeps
    // finish's visibility.
    _handedOver = true;
    director->replaceScene(_inScene);
    if (_outScene)
        _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn()
{
    if (_inScene)
        _inScene->setVisible(true);
    if (_outScene)
        _outScene->setVisible(false);
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // Cleared on each entry, so a transition entered again counts as not yet handed over.
    _handedOver = false;
    TS_RETURN_VOID_IF(!hasScenes(), "tessera: TransitionScene: entered without its scenes");
    // No input may reach either scene while they move.
    if (_eventDispatcher)
        _eventDispatcher->setEnabled(false);
    if (_outScene)
        _outScene->onExitTransitionDidStart();
    if (_inScene)
        _inScene->onEnter();
}

void TransitionScene::onExit()
{
    // Read before anything else. Leaving early means onExit came without setNewScene having run.
    const bool leftEarly = !_handedOver;
    // Whatever still runs on the scenes would call finish on a transition
    // that is about to be released.
    stopTrackedActions();
    if (leftEarly)
    {
        // Both scenes are made visible, unlike in finish, because neither is known to be the one
        // that stays.
        for (Scene* scene : {_inScene, _outScene})
        {
            if (!scene)
                continue;
            scene->setVisible(true);
            scene->setPosition(0, 0);
            scene->setScale(1.0f);
            scene->setRotation(0.0f);
            scene->setAdditionalTransform(nullptr);
        }
    }
    Scene::onExit();
    // Without scenes, onEnter never switched input off, so there is nothing to undo.
    if (!hasScenes())
        return;
    if (_eventDispatcher)
        _eventDispatcher->setEnabled(true);
    // Completes the calls that onEnter began: the outgoing scene exits fully, and the incoming
    // scene learns that its entry is done.
    if (_outScene)
        _outScene->onExit();
    if (_inScene)
        _inScene->onEnterTransitionDidFinish();
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->garbageCollect();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    // The outgoing scene is cleaned up only when the transition replaced it.
    if (_isSendCleanupToScene && _outScene)
        _outScene->cleanup();
}

CallFunc* TransitionScene::finishAction()
{
    // Captures this as a raw pointer, so it may only run inside a sequence given to runTracked,
    // which stops it before this transition goes.
    return CallFunc::create([this]() { finish(); });
}

Action* TransitionScene::runTracked(Node* target, Action* action)
{
    // Returns the action, which may be null, unchanged, and retains nothing.
    if (!target || !action)
    {
        // An action that could not be made would leave input off for good.
        log("tessera: TransitionScene: an action of the transition could not be made; it ends at once");
        finish();
        return action;
    }
    // Both are retained until stopTrackedActions releases them, so the pair stays valid even if
    // the node drops the action.
    target->retain();
    action->retain();
    _tracked.emplace_back(target, action);
    target->runAction(action);
    return action;
}

void TransitionScene::stopTrackedActions()
{
    // Moved out and cleared first, so anything run while stopping lands in a fresh list; clear
    // leaves the moved-from vector certainly empty.
    auto tracked = std::move(_tracked);
    _tracked.clear();
    for (auto& entry : tracked)
    {
        entry.first->stopAction(entry.second);
        entry.second->release();
        entry.first->release();
    }
}

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, Orientation orientation)
{
    return createWithDuration<TransitionSceneOriented>(duration, scene, orientation);
}

bool TransitionSceneOriented::initWithDuration(float duration, Scene* scene, Orientation orientation)
{
    // A transition without its scenes would leave input switched off for good.
    if (!TransitionScene::initWithDuration(duration, scene))
        return false;
    _orientation = orientation;
    return true;
}

} // namespace tessera
