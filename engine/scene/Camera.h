#pragma once

#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "renderer/Viewport.h"
#include "scene/Node.h"

namespace tessera {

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

// A node that films its scene: its flag against node camera masks, its place
// in the scene's camera list and the visiting camera.
class Camera : public Node
{
public:
    static Camera* create();

    CameraFlag getCameraFlag() const { return static_cast<CameraFlag>(_cameraFlag); }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = static_cast<unsigned int>(flag); }

    signed char getDepth() const { return _depth; }
    void setDepth(signed char depth);
    // Cameras of one scene are drawn ascending by this value.
    int getRenderOrder() const;

    void setScene(Scene* scene);

    // Matrices. The view is the identity; the projection is the identity
    // times any additional projection.
    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const { return _view; }
    const Mat4& getViewProjectionMatrix() const;
    // projection = transform x projection.
    void setAdditionalProjection(const Mat4& transform);

    // Window point (origin bottom left, window size from the director) of a
    // world point.
    Vec2 projectGL(const Vec3& src) const;
    // Distance in front of the camera of the transform's translation.
    float getDepthInView(const Mat4& transform) const;

    // Rendering steps around the camera's visit. The camera draws into the
    // default view-port (it has no frame buffer or view-port of its own).
    void apply();
    void applyViewport();

    void onEnter() override;
    void onExit() override;

    // The camera in use for drawing or hit testing, else null.
    static const Camera* getVisitingCamera() { return _visitingCamera; }
    static Camera* _visitingCamera;

    // The view-port cameras draw into when they have none of their own.
    static void setDefaultViewport(const experimental::Viewport& viewport) { _defaultViewport = viewport; }
    static const experimental::Viewport& getDefaultViewport() { return _defaultViewport; }
    static experimental::Viewport _defaultViewport;

protected:
    Camera() = default;
    ~Camera() override;

    Scene* _scene = nullptr;
    Mat4 _projection;
    Mat4 _view;
    mutable Mat4 _viewProjection;
    mutable bool _viewProjectionDirty = true;
    unsigned int _cameraFlag = 1;
    signed char _depth = -1;
};

} // namespace tessera
