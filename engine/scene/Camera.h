#pragma once

#include <cstdint>

#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "renderer/Viewport.h"
#include "scene/Node.h"

namespace tessera {

class CameraBackgroundBrush;
namespace experimental {
class FrameBuffer;
}

enum class CameraFlag
{
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

// A node that films the scene it belongs to: a projection, a view that
// follows its own world transform, the flag node camera masks are tested
// against, a view-port (optionally in a frame buffer) and a background brush.
class Camera : public Node
{
public:
    // Public for scripts' new: an object made this way starts uninitialised.
    Camera() = default;
    enum class Type
    {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // Follows the Director's projection and window size; depth 0.
    static Camera* create();
    // Depth -1: renders before default cameras.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The running scene's default camera, or null.
    static Camera* getDefaultCamera();
    // The camera whose render is in progress, else null.
    static const Camera* getVisitingCamera() { return _visitingCamera; }
    // The view-port (pixels) cameras without a frame buffer draw into.
    static const experimental::Viewport& getDefaultViewport() { return _defaultViewport; }
    static void setDefaultViewport(const experimental::Viewport& viewport) { _defaultViewport = viewport; }

    ~Camera() override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Turns the camera (not moving it) so that it looks at the target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return static_cast<Type>(_type); }
    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the camera's world transform, recomputed when that changes.
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    // projection = transform x projection, effective at once.
    void setAdditionalProjection(const Mat4& transform);
    float getFarPlane() const { return _farPlane; }
    float getNearPlane() const { return _nearPlane; }

    CameraFlag getCameraFlag() const { return static_cast<CameraFlag>(_cameraFlag); }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = static_cast<unsigned int>(flag); }
    int8_t getDepth() const { return _depth; }
    void setDepth(int8_t depth);
    // Cameras of one scene render ascending by (frame buffer id or 127) x 256 + depth.
    int getRenderOrder() const;
    // Whether the camera's transform changed at its last visit.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }
    void setScene(Scene* scene);

    // Retained; null for none.
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    bool isBrushValid() const;

    // Fractions of the frame buffer (or of the default view-port).
    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }
    // Retained; an off-screen target the camera draws into.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);

    // Rendering steps around the camera's visit of its scene.
    void apply();
    void applyFrameBufferObject();
    void applyViewport();
    void clearBackground();
    void restore();
    void restoreFrameBufferObject();
    void restoreViewport();

    // World point to window point: origin top left (project) or bottom left (projectGL).
    Vec2 project(const Vec3& src) const;
    Vec2 projectGL(const Vec3& src) const;
    // Window point (z -1 near plane .. 1 far plane) back to the world.
    Vec3 unproject(const Vec3& src) const;
    Vec3 unprojectGL(const Vec3& src) const;
    void unproject(const Size& size, const Vec3* src, Vec3* dst) const;
    void unprojectGL(const Size& size, const Vec3* src, Vec3* dst) const;
    // Distance in front of the camera of the transform's translation.
    float getDepthInView(const Mat4& transform) const;

    static Camera* _visitingCamera;
    static experimental::Viewport _defaultViewport;

protected:
    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    int _type = static_cast<int>(Type::ORTHOGRAPHIC);
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    unsigned int _cameraFlag = 1;
    int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _fbo = nullptr;
    int _oldViewport[4] = {0, 0, 0, 0};
};

} // namespace tessera
