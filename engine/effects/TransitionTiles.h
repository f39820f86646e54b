#pragma once

#include "effects/TransitionScene.h"

namespace tessera {

class NodeGrid;

// Transitions that run a tile effect on a grid node standing in for the
// outgoing scene (the proxy, made with the transition). The proxy is not a
// child: the transition enters, draws and leaves it itself.
class TransitionGridProxy : public TransitionScene
{
public:
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionGridProxy();
    ~TransitionGridProxy() override;

    // Enters the proxy with the outgoing scene as its target; false when
    // there is nothing to run.
    bool enterProxy();
    // Tiles of the window's shape: 12 rows and as many columns as fit.
    static Size tileGridSize();

    NodeGrid* _gridProxy = nullptr;
};

// Turns the outgoing scene's tiles off in a random order over the incoming scene.
class TransitionTurnOffTiles : public TransitionGridProxy, public TransitionEaseScene
{
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);
    TransitionTurnOffTiles() = default;

    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    ~TransitionTurnOffTiles() override = default;
    void sceneOrder() override;
};

// Columns of the outgoing scene slide out; half way the proxy switches to the
// incoming scene and the columns slide back showing it.
class TransitionSplitCols : public TransitionGridProxy, public TransitionEaseScene
{
public:
    static TransitionSplitCols* create(float t, Scene* scene);
    TransitionSplitCols() = default;

    // The split the proxy runs out and, reversed, back in.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    void onEnter() override;
    // Only the proxy: it shows one scene or the other.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void switchTargetToInscene();

protected:
    ~TransitionSplitCols() override = default;
};

class TransitionSplitRows : public TransitionSplitCols
{
public:
    static TransitionSplitRows* create(float t, Scene* scene);
    TransitionSplitRows() = default;
    ActionInterval* action() override;

protected:
    ~TransitionSplitRows() override = default;
};

// Fades the outgoing scene's tiles out from the bottom left to the top right
// over the incoming scene; the subclasses fade in other directions.
class TransitionFadeTR : public TransitionGridProxy, public TransitionEaseScene
{
public:
    static TransitionFadeTR* create(float t, Scene* scene);
    TransitionFadeTR() = default;

    virtual ActionInterval* actionWithSize(const Size& size);
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    ~TransitionFadeTR() override = default;
    void sceneOrder() override;
};

class TransitionFadeBL : public TransitionFadeTR
{
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    TransitionFadeBL() = default;
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    ~TransitionFadeBL() override = default;
};

class TransitionFadeUp : public TransitionFadeTR
{
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    TransitionFadeUp() = default;
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    ~TransitionFadeUp() override = default;
};

class TransitionFadeDown : public TransitionFadeTR
{
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    TransitionFadeDown() = default;
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    ~TransitionFadeDown() override = default;
};

} // namespace tessera
