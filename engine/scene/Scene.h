#pragma once

#include <vector>

#include "scene/Node.h"

namespace tessera {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class Renderer;

// The root node the Director shows. It keeps the cameras that film it (its
// default camera plus any camera on stage under it) in render order, renders
// itself once per visible camera, and lists the lights on stage under it.
class Scene : public Node
{
public:
    // Content size: the Director's window size.
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    // Plain construction without init, for script constructors; create() is the usual way.
    Scene();
    ~Scene() override;
    std::string getDescription() const override;
    // Keeps the default camera.
    void removeAllChildren() override;
    bool init() override;

    // Renders with the eye transform (none when it is Mat4::IDENTITY itself)
    // and eye projection (may be null).
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);
    // Per visible camera and per view: loads the camera's view-projection,
    // clears its background, visits the scene and has the renderer draw.
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int multiViewCount);

    bool initWithSize(const Size& size);

    // Sorted by render order (stable) when marked dirty.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    // The lights on stage under the scene (not retained).
    const std::vector<BaseLight*>& getLights() const { return _lights; }
    // The default camera adopts the Director's new projection and window size.
    void onProjectionChanged(EventCustom* event);

protected:
    friend class BaseLight;
    friend class Camera;
    std::vector<Camera*> _cameras;
    // Retained: a script may take it off the scene, and the scene still reads it.
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _event = nullptr;
    std::vector<BaseLight*> _lights;
};

} // namespace tessera
