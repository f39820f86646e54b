#pragma once

#include "effects/TransitionScene.h"

namespace tessera {

class NodeGrid;

// Turns the outgoing scene away like a page, or (backwards) lays the incoming
// scene down like one, through two grid nodes that stand in for the scenes.
class TransitionPageTurn : public TransitionScene
{
public:
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

    TransitionPageTurn();
    bool initWithDuration(float t, Scene* scene, bool backwards);

    // The page turn on a grid of `vector` tiles, reversed in time when backwards.
    ActionInterval* actionWithSize(const Size& vector);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

protected:
    ~TransitionPageTurn() override;
    void sceneOrder() override;

    NodeGrid* _inSceneProxy = nullptr;
    NodeGrid* _outSceneProxy = nullptr;
    bool _back = true;
};

} // namespace tessera
