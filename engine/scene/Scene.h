#pragma once

#include <vector>

#include "scene/Node.h"

namespace tessera {

class Camera;
class Renderer;

// The root node the Director shows: its cameras (the default one it creates,
// and any camera on stage under it) in render order, and rendering once per
// camera.
class Scene : public Node
{
public:
    static Scene* create();

    // Sorted by render order when marked dirty.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

    // Visits the scene once per visible camera and has the renderer draw what
    // each visit queued. The cameras film with the Director's projection.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);

protected:
    Scene();
    ~Scene() override;

    friend class Camera;
    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
};

} // namespace tessera
