#include "scene/Camera.h"

#include <algorithm>
#include <new>

#include "core/Director.h"
#include "core/math/Vec4.h"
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

const Mat4& Camera::getViewProjectionMatrix() const
{
    if (_viewProjectionDirty)
    {
        _viewProjectionDirty = false;
        _viewProjection = _projection * _view;
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& transform)
{
    _projection = transform * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    const Size& size = Director::getInstance()->getWinSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clip);
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width, (clip.y / clip.w + 1.0f) * 0.5f * size.height);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    const Mat4& view = getViewMatrix();
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] + view.m[10] * transform.m[14] + view.m[14]);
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
