#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "scene/Scene.h"

namespace tessera {

class Action;
class ActionInterval;
class CallFunc;

// A scene the Director runs for a while between two scenes. It holds the
// incoming scene and the outgoing one (the running scene when it was made),
// draws both itself, and at the end hands the incoming scene to the Director.
// The two scenes are not its children: they get their life-cycle calls from
// here, spread over the transition, in the order of a plain replacement.
// While it runs the event dispatcher is off, so no input reaches either scene.
class TransitionScene : public Scene
{
public:
    enum class Orientation : int32_t
    {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    // Null without a scene, or when the scene is the one running now.
    static TransitionScene* create(float duration, Scene* scene);

    TransitionScene() = default;

    // Resets both scenes and hands over to the incoming scene at the next tick.
    void finish();
    void hideOutShowIn();
    Scene* getInScene() const { return _inScene; }
    float getDuration() const { return _duration; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    bool initWithDuration(float duration, Scene* scene);

protected:
    ~TransitionScene() override;

    virtual void sceneOrder();
    // False for a transition made without initWithDuration: it then shows
    // nothing and leaves input alone.
    bool hasScenes() const { return _inScene && _outScene; }

    void setNewScene(float dt);
    // An instant action that calls finish.
    CallFunc* finishAction();
    // Runs the action on the node and remembers both, so that leaving the
    // stage early stops it (its finish call must not outlive this transition).
    Action* runTracked(Node* target, Action* action);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;

private:
    void stopTrackedActions();
    std::vector<std::pair<Node*, Action*>> _tracked;
    bool _handedOver = false;
};

// A transition that turns one of two ways; each kind says which value is which.
class TransitionSceneOriented : public TransitionScene
{
public:
    static TransitionSceneOriented* create(float duration, Scene* scene, Orientation orientation);

    TransitionSceneOriented() = default;
    bool initWithDuration(float duration, Scene* scene, Orientation orientation);

protected:
    ~TransitionSceneOriented() override = default;

    // The flip transitions' play, after onEnter: the outgoing scene turns a
    // quarter about the y axis tilted by outAngleX and hides, then the incoming
    // one turns in tilted by inAngleX; the usual way round when the orientation
    // is `usual`. Zoomed flips also scale between 0.5 and 1; `showAgain` shows
    // the incoming scene once more before the finish.
    void playFlip(Orientation usual, float inAngleX, float outAngleX, bool zoomed, bool showAgain = false);

    Orientation _orientation = Orientation::LEFT_OVER;
};

// Transitions that let their main action be eased.
class TransitionEaseScene
{
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

} // namespace tessera
