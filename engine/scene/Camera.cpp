/*
 * Implements a scene camera node: the factory functions build and initialise a camera, the init
 * methods fill the projection matrix, and the view matrix is derived on demand from the node's
 * world transform and cached. getViewProjectionMatrix reads that cache and re-multiplies only when
 * the projection or view has changed. For rendering, apply binds the frame buffer and sets the GL
 * view-port, clearBackground asks the brush to draw, and restore undoes both; restore must follow
 * apply because it replays the view-port apply saved. Each camera keeps itself in its scene's
 * camera list while it is in the scene.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/Vec4.h"
#include "platform/GLHeaders.h"
#include "renderer/FrameBuffer.h"
#include "scene/CameraBackgroundBrush.h"
#include "scene/Scene.h"

namespace tessera {

// Pixel rectangle used by every camera that has no frame buffer; it is only changed through
// setDefaultViewport.
experimental::Viewport Camera::_defaultViewport;
// Points at the camera currently rendering; the destructor resets it so that it never points at a
// destroyed camera.
Camera* Camera::_visitingCamera = nullptr;

Camera* Camera::create()
{
    // Creation or initialisation may fail and give null, which is why the depth is only set on
    // success.
    Camera* camera = createWith(new (std::nothrow) Camera(), [](Camera* created) { return created->initDefault(); });
    // Depth 0, above the member's starting -1, makes this camera sort after cameras from
    // createPerspective or createOrthographic that share its render target.
    if (camera)
        camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    return createWith(new (std::nothrow) Camera(), [&](Camera* camera) {
        return camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    });
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    return createWith(new (std::nothrow) Camera(),
                      [&](Camera* camera) { return camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane); });
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera::~Camera()
{
    if (_visitingCamera == this)
        _visitingCamera = nullptr;
    // The brush and frame buffer were retained by their setters, so each is released once here.
    if (_clearBrush)
        _clearBrush->release();
    if (_fbo)
        _fbo->release();
}

bool Camera::initDefault()
{
    const Size size = _director->getWinSize();
    switch (_director->getProjection())
    {
    case Director::Projection::_3D:
    {
        const float zeye = _director->getZEye();
        // The aspect falls back to 1 for a zero window height. The far plane lies half a window
        // height beyond z = 0. Example: a 960x640 window gives aspect 1.5 and an eye at (480, 320,
        // zeye) looking at (480, 320, 0).
        initPerspective(60.0f, size.height != 0.0f ? size.width / size.height : 1.0f, 10.0f, zeye + size.height / 2.0f);
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zeye));
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case Director::Projection::_2D:
        // The projection runs from the origin at bottom left to the window size, with z from -1024
        // to 1024. Every branch returns true, including the unrecognised one, which leaves the
        // projection unset.
        initOrthographic(size.width, size.height, -1024.0f, 1024.0f);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    default:
        log("unrecognized projection");
        break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
    // Marking the product dirty makes the next getViewProjectionMatrix multiply again with the new
    // projection.
    _viewProjectionDirty = true;
    _type = static_cast<int>(Type::PERSPECTIVE);
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0.0f, _zoom[0], 0.0f, _zoom[1], _nearPlane, _farPlane, &_projection);
    _viewProjectionDirty = true;
    _type = static_cast<int>(Type::ORTHOGRAPHIC);
    return true;
}

const Mat4& Camera::getViewMatrix() const
{
    const Mat4 world = getNodeToWorldTransform();
    // A byte comparison against the cached world transform means the inverse is computed only when
    // the transform changed. Changing it also invalidates the view-projection product.
    if (std::memcmp(world.m, _viewInv.m, sizeof(world.m)) != 0)
    {
        _viewProjectionDirty = true;
        _viewInv = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // Called first only for its side effect: it may set the dirty flag that the test below reads.
    getViewMatrix();
    if (_viewProjectionDirty)
    {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& transform)
{
    // The transform is premultiplied, so repeated calls compound. A later initPerspective or
    // initOrthographic overwrites the result.
    _projection = transform * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    Vec3 upAxis = up;
    upAxis.normalize();
    // The z axis points from the target to the camera, so the camera looks down its negative z. x
    // = up x z and y = z x x then form an orthonormal basis. Only the rotation is set; the
    // position is untouched.
    Vec3 zAxis = getPosition3D() - target;
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    Quaternion quaternion;
    Quaternion::createFromRotationMatrix(rotation, &quaternion);
    quaternion.normalize();
    setRotationQuat(quaternion);
}

void Camera::setDepth(int8_t depth)
{
    // An unchanged depth returns early, so the scene is not asked to re-sort.
    if (_depth == depth)
        return;
    _depth = depth;
    if (_scene)
        _scene->setCameraOrderDirty();
}

int Camera::getRenderOrder() const
{
    // Example: no frame buffer and depth 0 gives 127 x 256 + 0 = 32512, while frame buffer id 1
    // and depth -1 gives 255. An int8_t depth (-128..127) never crosses into a neighbouring
    // target's band of 256.
    const int target = _fbo ? static_cast<int>(_fbo->getFID()) : 127;
    return target * 256 + _depth;
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene)
        return;
    // Leaving the old scene removes this camera from its list before any new scene is joined.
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
    // The find keeps a camera listed once, even if the list already holds it.
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end())
    {
        cameras.push_back(this);
        _scene->setCameraOrderDirty();
        // Drops any eye transform left from earlier frames.
        setAdditionalTransform(&Mat4::IDENTITY);
    }
}

void Camera::onEnter()
{
    if (_scene == nullptr)
    {
        // A camera entering without a scene attaches to the scene it finds itself in, before the
        // base class enters.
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

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The transform-updated flag is sampled before the base visit runs.
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush)
{
    // The new brush is retained before the old one is released, so passing the current brush again
    // does not free it.
    if (brush)
        brush->retain();
    if (_clearBrush)
        _clearBrush->release();
    _clearBrush = brush;
}

bool Camera::isBrushValid() const { return _clearBrush && _clearBrush->isValid(); }

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo)
{
    if (fbo)
        fbo->retain();
    if (_fbo)
        _fbo->release();
    _fbo = fbo;
    if (_scene)
        _scene->setCameraOrderDirty();
}

void Camera::apply()
{
    _viewProjectionUpdated = _transformUpdated;
    applyFrameBufferObject();
    applyViewport();
}

void Camera::applyFrameBufferObject()
{
    if (_fbo)
        _fbo->applyFBO();
}

void Camera::applyViewport()
{
    // The current GL view-port is saved for restoreViewport.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::copy(viewport, viewport + 4, _oldViewport);
    if (_fbo)
    {
        // Example: a view-port with _left 0.5 and _width 0.5 on a 1024-pixel-wide frame buffer
        // gives x 512 and width 512.
        const float width = static_cast<float>(_fbo->getWidth());
        const float height = static_cast<float>(_fbo->getHeight());
        glViewport(static_cast<GLint>(_viewport._left * width), static_cast<GLint>(_viewport._bottom * height),
                   static_cast<GLsizei>(_viewport._width * width), static_cast<GLsizei>(_viewport._height * height));
    }
    else
    {
        glViewport(static_cast<GLint>(_defaultViewport._left), static_cast<GLint>(_defaultViewport._bottom),
                   static_cast<GLsizei>(_defaultViewport._width), static_cast<GLsizei>(_defaultViewport._height));
    }
}

void Camera::clearBackground()
{
    if (_clearBrush)
        _clearBrush->drawBackground(this);
}

void Camera::restore()
{
    restoreFrameBufferObject();
    restoreViewport();
}

void Camera::restoreFrameBufferObject()
{
    if (_fbo)
        _fbo->restoreFBO();
}

void Camera::restoreViewport() { glViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]); }

namespace {

Vec4 clipOf(const Mat4& viewProjection, const Vec3& point)
{
    Vec4 clip;
    viewProjection.transformVector(Vec4(point.x, point.y, point.z, 1.0f), &clip);
    return clip;
}

} // namespace

Vec2 Camera::project(const Vec3& src) const
{
    const Size& size = _director->getWinSize();
    const Vec4 clip = clipOf(getViewProjectionMatrix(), src);
    // The perspective divide gives -1..1, which is mapped to 0..size. Example: clip x/w = 0 gives
    // width / 2, and clip y/w = 1 gives y = 0, the top edge, because y is flipped here and not in
    // projectGL.
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width, (1.0f - (clip.y / clip.w + 1.0f) * 0.5f) * size.height);
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    const Size& size = _director->getWinSize();
    const Vec4 clip = clipOf(getViewProjectionMatrix(), src);
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * size.width, (clip.y / clip.w + 1.0f) * 0.5f * size.height);
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(_director->getWinSize(), &src, &dst);
    return dst;
}

Vec3 Camera::unprojectGL(const Vec3& src) const
{
    Vec3 dst;
    unprojectGL(_director->getWinSize(), &src, &dst);
    return dst;
}

namespace {

// Normalised device point (each component 0..1 before the mapping) back to the world.
void unprojectNormalised(const Mat4& viewProjection, float nx, float ny, float nz, Vec3* dst)
{
    // Each 0..1 input is mapped to -1..1 before the inverse view-projection carries it back to
    // world space.
    Vec4 screen(2.0f * nx - 1.0f, 2.0f * ny - 1.0f, 2.0f * nz - 1.0f, 1.0f);
    viewProjection.getInversed().transformVector(&screen);
    // The perspective divide is skipped when w is zero, leaving undivided coordinates.
    if (screen.w != 0.0f)
    {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->set(screen.x, screen.y, screen.z);
}

} // namespace

void Camera::unproject(const Size& size, const Vec3* src, Vec3* dst) const
{
    if (!src || !dst)
        return;
    // Window y is flipped so that 0 is the top. src z goes in unchanged and then becomes 2z - 1,
    // so z 0 lands on normalised depth -1 and z 1 on +1.
    unprojectNormalised(getViewProjectionMatrix(), src->x / size.width, (size.height - src->y) / size.height, src->z,
                        dst);
}

void Camera::unprojectGL(const Size& size, const Vec3* src, Vec3* dst) const
{
    if (!src || !dst)
        return;
    unprojectNormalised(getViewProjectionMatrix(), src->x / size.width, src->y / size.height, src->z, dst);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    const Mat4& view = getViewMatrix();
    // This is the view-space z of the transform's translation, taken from the view matrix's third
    // row. It is negated because the camera looks down negative z. Example: an identity view and a
    // translation z of -100 give 100.
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] + view.m[10] * transform.m[14] + view.m[14]);
}

} // namespace tessera
