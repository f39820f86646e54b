/*
 * Implements the moving, sliding, spinning and scaling transitions. Each onEnter calls the base
 * onEnter and returns when hasScenes is false. It then sets start positions, scales or anchors,
 * and runs action chains on the scenes, with the finish action at the end of one chain. The move
 * and slide families work as template methods. Subclasses override only initScenes for the start
 * position, action for the move, and sceneOrder for which scene is drawn on top. TransitionMoveInL
 * and TransitionSlideInL own onEnter and the ease, an EaseOut with rate 2.
 */
#include "effects/TransitionMoves.h"

#include <new>

#include "core/Director.h"
#include "effects/ActionCallFunc.h"
#include "effects/ActionEase.h"
#include "effects/ActionInterval.h"
#include "effects/ActionSequence.h"
#include "effects/ActionTransform.h"

namespace tessera {

namespace {

// Read afresh on each call, so positions and distances follow the current window size.
Size windowSize() { return Director::getInstance()->getWinSize(); }

} // namespace

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene)
{
    return createWithDuration<TransitionRotoZoom>(t, scene);
}

void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    // The incoming scene starts at 0.001, so a reversed scale-by-0.001 can bring it back to 1
    // (0.001 × 1000).
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // Centre anchors make the scaling and the two full turns happen about the middle of each
    // scene.
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // The outgoing scene goes from 1 to 0.001 while turning 720 degrees in the first half, then
    // idles for the second half so its chain lasts the whole duration.
    auto* rotozoom = Sequence::create(
        Spawn::create(ScaleBy::create(_duration / 2, 0.001f), RotateBy::create(_duration / 2, 360 * 2), nullptr),
        DelayTime::create(_duration / 2), nullptr);
    runTracked(_outScene, rotozoom);
    runTracked(_inScene, Sequence::create(rotozoom->reverse(), finishAction(), nullptr));
}

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene)
{
    return createWithDuration<TransitionJumpZoom>(t, scene);
}

void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    const Size s = windowSize();
    _inScene->setScale(0.5f);
    // The incoming scene waits one window width to the right at half size; the jump of -width
    // brings it to x = 0.
    _inScene->setPosition(s.width, 0);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // One jump for both chains: the outgoing scene uses it first, the incoming one after.
    auto* jump = JumpBy::create(_duration / 4, Vec2(-s.width, 0), s.width / 4, 2);
    // With a duration of 2: the outgoing scene shrinks over 0 to 0.5 and jumps away over 0.5 to
    // 1.0. The incoming scene jumps in over 1.0 to 1.5 and grows over 1.5 to 2.0, then the
    // transition finishes.
    auto* jumpZoomOut = Sequence::create(ScaleTo::create(_duration / 4, 0.5f), jump, nullptr);
    auto* jumpZoomIn = Sequence::create(jump, ScaleTo::create(_duration / 4, 1.0f), nullptr);
    runTracked(_outScene, jumpZoomOut);
    runTracked(_inScene, Sequence::create(DelayTime::create(_duration / 2), jumpZoomIn, finishAction(), nullptr));
}

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene)
{
    return createWithDuration<TransitionMoveInL>(t, scene);
}

void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    initScenes();
    runTracked(_inScene, Sequence::create(easeActionWithAction(action()), finishAction(), nullptr));
}

// MoveTo targets the absolute origin, so subclasses only choose an off-window start in initScenes.
ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2(0, 0)); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

// One full window width to the left, entirely off-screen.
void TransitionMoveInL::initScenes() { _inScene->setPosition(-windowSize().width, 0); }

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene)
{
    return createWithDuration<TransitionMoveInR>(t, scene);
}

void TransitionMoveInR::initScenes() { _inScene->setPosition(windowSize().width, 0); }

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene)
{
    return createWithDuration<TransitionMoveInT>(t, scene);
}

void TransitionMoveInT::initScenes() { _inScene->setPosition(0, windowSize().height); }

TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene)
{
    return createWithDuration<TransitionMoveInB>(t, scene);
}

void TransitionMoveInB::initScenes() { _inScene->setPosition(0, -windowSize().height); }

// The slides stop half a point short of a whole window, as they always have.
constexpr float kSlideSeam = 0.5f;

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene)
{
    return createWithDuration<TransitionSlideInL>(t, scene);
}

void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    initScenes();
    ActionInterval* in = action();
    // action() is called twice, so each scene gets its own MoveBy of the same distance.
    ActionInterval* out = action();
    runTracked(_inScene, easeActionWithAction(in));
    // Both scenes move by the same vector and keep their fixed gap; the finish action follows the
    // outgoing scene's move.
    runTracked(_outScene, Sequence::create(easeActionWithAction(out), finishAction(), nullptr));
}

void TransitionSlideInL::sceneOrder() { _isInSceneOnTop = false; }

// With a window 480 wide, the incoming scene starts at x = -479.5 and both scenes move +479.5, so
// the incoming one ends at 0 and the outgoing one at 479.5.
void TransitionSlideInL::initScenes() { _inScene->setPosition(-(windowSize().width - kSlideSeam), 0); }

ActionInterval* TransitionSlideInL::action()
{
    return MoveBy::create(_duration, Vec2(windowSize().width - kSlideSeam, 0));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene)
{
    return createWithDuration<TransitionSlideInR>(t, scene);
}

void TransitionSlideInR::sceneOrder() { _isInSceneOnTop = true; }

// The mirror of SlideInL: the incoming scene starts at +479.5 for a 480-wide window, and both
// scenes move -479.5.
void TransitionSlideInR::initScenes() { _inScene->setPosition(windowSize().width - kSlideSeam, 0); }

ActionInterval* TransitionSlideInR::action()
{
    return MoveBy::create(_duration, Vec2(-(windowSize().width - kSlideSeam), 0));
}

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene)
{
    return createWithDuration<TransitionSlideInT>(t, scene);
}

// False draws the outgoing scene above the incoming one, as in SlideInL; SlideInR and SlideInB set
// true.
void TransitionSlideInT::sceneOrder() { _isInSceneOnTop = false; }

void TransitionSlideInT::initScenes() { _inScene->setPosition(0, windowSize().height - kSlideSeam); }

ActionInterval* TransitionSlideInT::action()
{
    return MoveBy::create(_duration, Vec2(0, -(windowSize().height - kSlideSeam)));
}

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene)
{
    return createWithDuration<TransitionSlideInB>(t, scene);
}

void TransitionSlideInB::sceneOrder() { _isInSceneOnTop = true; }

// The incoming scene starts just under one window height below and moves up by the same amount.
void TransitionSlideInB::initScenes() { _inScene->setPosition(0, -(windowSize().height - kSlideSeam)); }

ActionInterval* TransitionSlideInB::action()
{
    return MoveBy::create(_duration, Vec2(0, windowSize().height - kSlideSeam));
}

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene)
{
    return createWithDuration<TransitionShrinkGrow>(t, scene);
}

void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();
    if (!hasScenes())
        return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // The incoming scene grows about a point two thirds across its width, and the outgoing one
    // shrinks about a point one third across.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    runTracked(_inScene, easeActionWithAction(ScaleTo::create(_duration, 1.0f)));
    // The outgoing scene shrinks to 0.01, not to 0. Its chain carries the finish action after the
    // full duration.
    runTracked(_outScene,
               Sequence::create(easeActionWithAction(ScaleTo::create(_duration, 0.01f)), finishAction(), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, 2.0f);
}

} // namespace tessera
