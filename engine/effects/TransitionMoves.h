#pragma once

#include "effects/TransitionScene.h"

namespace tessera {

// The incoming scene grows out of the centre, spinning, after the outgoing
// scene shrank into it.
class TransitionRotoZoom : public TransitionScene
{
public:
    static TransitionRotoZoom* create(float t, Scene* scene);
    TransitionRotoZoom() = default;
    void onEnter() override;

protected:
    ~TransitionRotoZoom() override = default;
};

// The outgoing scene shrinks and jumps away; the incoming one jumps in and grows.
class TransitionJumpZoom : public TransitionScene
{
public:
    static TransitionJumpZoom* create(float t, Scene* scene);
    TransitionJumpZoom() = default;
    void onEnter() override;

protected:
    ~TransitionJumpZoom() override = default;
};

// The incoming scene moves in from the left over the outgoing one.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionMoveInL* create(float t, Scene* scene);
    TransitionMoveInL() = default;

    // What the incoming scene runs before the ease.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    ~TransitionMoveInL() override = default;
    // Places the incoming scene where its move starts.
    virtual void initScenes();
};

class TransitionMoveInR : public TransitionMoveInL
{
public:
    static TransitionMoveInR* create(float t, Scene* scene);
    TransitionMoveInR() = default;

protected:
    ~TransitionMoveInR() override = default;
    void initScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL
{
public:
    static TransitionMoveInT* create(float t, Scene* scene);
    TransitionMoveInT() = default;

protected:
    ~TransitionMoveInT() override = default;
    void initScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL
{
public:
    static TransitionMoveInB* create(float t, Scene* scene);
    TransitionMoveInB() = default;

protected:
    ~TransitionMoveInB() override = default;
    void initScenes() override;
};

// Both scenes slide by one window: the incoming scene in from the left,
// pushing the outgoing one out to the right (drawn over the incoming one).
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionSlideInL* create(float t, Scene* scene);
    TransitionSlideInL() = default;

    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The move both scenes make, before the ease.
    virtual ActionInterval* action();
    void onEnter() override;

protected:
    ~TransitionSlideInL() override = default;
    virtual void initScenes();
    void sceneOrder() override;
};

class TransitionSlideInR : public TransitionSlideInL
{
public:
    static TransitionSlideInR* create(float t, Scene* scene);
    TransitionSlideInR() = default;
    ActionInterval* action() override;

protected:
    ~TransitionSlideInR() override = default;
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInB : public TransitionSlideInL
{
public:
    static TransitionSlideInB* create(float t, Scene* scene);
    TransitionSlideInB() = default;
    ActionInterval* action() override;

protected:
    ~TransitionSlideInB() override = default;
    void initScenes() override;
    void sceneOrder() override;
};

class TransitionSlideInT : public TransitionSlideInL
{
public:
    static TransitionSlideInT* create(float t, Scene* scene);
    TransitionSlideInT() = default;
    ActionInterval* action() override;

protected:
    ~TransitionSlideInT() override = default;
    void initScenes() override;
    void sceneOrder() override;
};

// The outgoing scene shrinks towards its left third while the incoming one
// grows from its right third.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene
{
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);
    TransitionShrinkGrow() = default;

    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    ~TransitionShrinkGrow() override = default;
};

} // namespace tessera
