#include "effects/TransitionScene.h"

#include <new>

#include "core/EventDispatcher.h"

namespace tessera {

TransitionScene* TransitionScene::create(float duration, Scene* scene)
{
    return createWith(new (std::nothrow) TransitionScene(),
                      [&](TransitionScene* ret) { return ret->initWithDuration(duration, scene); });
}

TransitionScene::~TransitionScene()
{
    if (_inScene)
        _inScene->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene)
{
    if (!scene || !Scene::init())
        return false;
    _duration = duration;
    _inScene = scene;
    _inScene->retain();
    return true;
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // Input must not reach either scene while they are moving.
    if (_eventDispatcher)
        _eventDispatcher->setEnabled(false);
}

void TransitionScene::onExit()
{
    Scene::onExit();
    if (_eventDispatcher)
        _eventDispatcher->setEnabled(true);
}

} // namespace tessera
