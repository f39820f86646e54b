#pragma once

#include "effects/TransitionScene.h"

namespace tessera {

class ProgressTimer;
class RenderTexture;

// Takes a still picture of one scene when it starts and wipes it away (or,
// for InOut, in) through a progress timer over the other scene. The plain
// class has no timer of its own and ends at once.
class TransitionProgress : public TransitionScene
{
public:
    // The tag of the progress timer child.
    static constexpr int kSceneRadialTag = 0xC001;

    static TransitionProgress* create(float t, Scene* scene);
    TransitionProgress() = default;

    void onEnter() override;
    void onExit() override;

protected:
    ~TransitionProgress() override;

    void sceneOrder() override;
    // The timer that shows the picture; null here.
    virtual ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture);
    // Which scene the picture is of, and the wipe's start and end percentages.
    virtual void setupTransition();

    float _to = 0.0f;
    float _from = 0.0f;
    // One of the two scenes, not retained.
    Scene* _sceneToBeModified = nullptr;

private:
    RenderTexture* _picture = nullptr;
};

class TransitionProgressRadialCCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene);
    TransitionProgressRadialCCW() = default;

protected:
    ~TransitionProgressRadialCCW() override = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressRadialCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene);
    TransitionProgressRadialCW() = default;

protected:
    ~TransitionProgressRadialCW() override = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressHorizontal : public TransitionProgress
{
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene);
    TransitionProgressHorizontal() = default;

protected:
    ~TransitionProgressHorizontal() override = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressVertical : public TransitionProgress
{
public:
    static TransitionProgressVertical* create(float t, Scene* scene);
    TransitionProgressVertical() = default;

protected:
    ~TransitionProgressVertical() override = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The new scene's picture grows from the centre over the old scene.
class TransitionProgressInOut : public TransitionProgress
{
public:
    static TransitionProgressInOut* create(float t, Scene* scene);
    TransitionProgressInOut() = default;

protected:
    ~TransitionProgressInOut() override = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
    void sceneOrder() override;
    void setupTransition() override;
};

class TransitionProgressOutIn : public TransitionProgress
{
public:
    static TransitionProgressOutIn* create(float t, Scene* scene);
    TransitionProgressOutIn() = default;

protected:
    ~TransitionProgressOutIn() override = default;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

} // namespace tessera
