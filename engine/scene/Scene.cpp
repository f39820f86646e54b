#include "scene/Scene.h"

#include <algorithm>
#include <new>

#include "renderer/Renderer.h"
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

void Scene::render(Renderer* renderer, const Mat4& /*eyeTransform*/, const Mat4* /*eyeProjection*/)
{
    if (!renderer)
        return;
    const Mat4& transform = getNodeToParentTransform();
    // By index, read afresh: a camera may leave the stage while the scene is
    // drawn, and copying the list each frame would cost an allocation.
    const std::vector<Camera*>& cameras = getCameras();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera* camera = cameras[i];
        if (!camera->isVisible())
            continue;
        Camera::_visitingCamera = camera;
        camera->apply();
        visit(renderer, transform, 0);
        renderer->render();
    }
    Camera::_visitingCamera = nullptr;
}

} // namespace tessera
