#pragma once

#include "core/Color.h"
#include "effects/TransitionScene.h"

namespace tessera {

class RenderTexture;

// Fades the outgoing scene out into a colour and the incoming scene in out of it.
class TransitionFade : public TransitionScene
{
public:
    // The tag of the colour layer (and of the cross-fade's layer).
    static constexpr int kSceneFadeTag = static_cast<int>(0xFADEFADE);

    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    // Fades through black.
    static TransitionFade* create(float duration, Scene* scene);

    TransitionFade() = default;
    bool initWithDuration(float t, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    ~TransitionFade() override = default;

    Color4B _color;
};

// Blends a still picture of the outgoing scene, taken at the start, into one
// of the incoming scene.
class TransitionCrossFade : public TransitionScene
{
public:
    static TransitionCrossFade* create(float t, Scene* scene);
    TransitionCrossFade() = default;

    // Only the layer of the two pictures shows.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    ~TransitionCrossFade() override = default;
};

} // namespace tessera
