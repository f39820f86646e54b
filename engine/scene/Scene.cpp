#include "scene/Scene.h"

#include <algorithm>
#include <new>

#include "scene/Camera.h"

namespace tessera {

Scene::Scene()
{
    _defaultCamera = Camera::create();
    addChild(_defaultCamera);
    Camera::_visitingCamera = nullptr;
}

Scene::~Scene() = default;

Scene* Scene::create()
{
    auto* ret = new (std::nothrow) Scene();
    if (ret && ret->init())
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

const std::vector<Camera*>& Scene::getCameras()
{
    if (_cameraOrderDirty)
    {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

} // namespace tessera
