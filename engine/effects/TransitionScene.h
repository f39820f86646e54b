#pragma once

#include "scene/Scene.h"

namespace tessera {

// A scene that animates from one scene to another. While it runs, no event is
// dispatched (the Director's frame events included); the Director leaves the
// entering and leaving of the scenes it wraps to it.
// It holds the incoming scene and switches input off while it runs; it
// draws no animation of its own.
class TransitionScene : public Scene
{
public:
    // A transition into `scene` over `duration` seconds; null without a scene.
    static TransitionScene* create(float duration, Scene* scene);

    void onEnter() override;
    void onExit() override;

    Scene* getInScene() const { return _inScene; }
    float getDuration() const { return _duration; }

protected:
    TransitionScene() = default;
    ~TransitionScene() override;
    bool initWithDuration(float duration, Scene* scene);

    Scene* _inScene = nullptr;
    float _duration = 0.0f;
};

} // namespace tessera
