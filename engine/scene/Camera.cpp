#include "scene/Camera.h"

#include <algorithm>
#include <new>

#include "scene/Scene.h"

namespace tessera {

experimental::Viewport Camera::_defaultViewport;
Camera* Camera::_visitingCamera = nullptr;

Camera* Camera::create()
{
    auto* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->init();
    camera->autorelease();
    camera->setDepth(0);
    return camera;
}

Camera::~Camera()
{
    if (_visitingCamera == this)
        _visitingCamera = nullptr;
}

void Camera::setDepth(signed char depth)
{
    if (_depth != depth)
    {
        _depth = depth;
        if (_scene)
            _scene->setCameraOrderDirty();
    }
}

int Camera::getRenderOrder() const { return 127 * 256 + _depth; }

void Camera::setScene(Scene* scene)
{
    if (_scene == scene)
        return;
    if (_scene)
    {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end())
            cameras.erase(it);
        _scene = nullptr;
    }
    if (!scene)
        return;
    _scene = scene;
    auto& cameras = _scene->_cameras;
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end())
    {
        cameras.push_back(this);
        _scene->setCameraOrderDirty();
    }
}

void Camera::onEnter()
{
    if (_scene == nullptr)
    {
        if (Scene* scene = getScene())
            setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

} // namespace tessera
