#pragma once

#include <vector>

#include "scene/Node.h"

namespace tessera {

class Camera;

// The root node the Director shows. So far: its cameras (the default one it
// creates, and any camera on stage under it) in render order.
class Scene : public Node
{
public:
    static Scene* create();

    // Sorted by render order when marked dirty.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

protected:
    Scene();
    ~Scene() override;

    friend class Camera;
    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
};

} // namespace tessera
