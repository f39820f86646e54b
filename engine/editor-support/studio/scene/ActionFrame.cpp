/*
 * Turns one keyframe into an engine interval action. Each subclass builds the To action toward its
 * stored state; rotation can instead build a By action from a source keyframe. getEasingAction
 * then wraps that action by easing code: -1 is a custom bezier curve, 1 to 30 pick a ready-made
 * ease, and any other code leaves the action unwrapped.
 */
#include "editor-support/studio/scene/ActionFrame.h"

#include "core/Log.h"
#include "effects/ActionAppearance.h"
#include "effects/ActionEase.h"
#include "effects/ActionTransform.h"

using namespace tessera;

namespace studio {

namespace {

template <typename Ease> ActionInterval* ease(ActionInterval* action) { return Ease::create(action); }

// The elastic eases take a second argument, fixed here at 0.3.
template <typename Ease> ActionInterval* elastic(ActionInterval* action) { return Ease::create(action, 0.3f); }

// Easing codes 1 to 30, the same numbering as the timeline's tween types.
using EaseMaker = ActionInterval* (*)(ActionInterval*);
// Indexed by easing code minus one. Code 1 gives kEases[0], the sine-in ease; code 22 gives the
// elastic-in ease with 0.3.
const EaseMaker kEases[30] = {
    ease<EaseSineIn>,
    ease<EaseSineOut>,
    ease<EaseSineInOut>,
    ease<EaseQuadraticActionIn>,
    ease<EaseQuadraticActionOut>,
    ease<EaseQuadraticActionInOut>,
    ease<EaseCubicActionIn>,
    ease<EaseCubicActionOut>,
    ease<EaseCubicActionInOut>,
    ease<EaseQuarticActionIn>,
    ease<EaseQuarticActionOut>,
    ease<EaseQuarticActionInOut>,
    ease<EaseQuinticActionIn>,
    ease<EaseQuinticActionOut>,
    ease<EaseQuinticActionInOut>,
    ease<EaseExponentialIn>,
    ease<EaseExponentialOut>,
    ease<EaseExponentialInOut>,
    ease<EaseCircleActionIn>,
    ease<EaseCircleActionOut>,
    ease<EaseCircleActionInOut>,
    elastic<EaseElasticIn>,
    elastic<EaseElasticOut>,
    elastic<EaseElasticInOut>,
    ease<EaseBackIn>,
    ease<EaseBackOut>,
    ease<EaseBackInOut>,
    ease<EaseBounceIn>,
    ease<EaseBounceOut>,
    ease<EaseBounceInOut>,
};

} // namespace

ActionInterval* ActionFrame::getAction(float /*duration*/)
{
    // The base class has no state to move to, so it returns null, and ActionNode skips a null
    // action.
    log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Only rotation overrides this, so every other kind ignores the source and builds the same To
// action.
ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*srcFrame*/) { return getAction(duration); }

void ActionFrame::setEasingParameter(const std::vector<float>& parameter) { _parameter = parameter; }

ActionInterval* ActionFrame::getEasingAction(ActionInterval* action)
{
    if (!action)
        return nullptr;
    if (_easingType == -1)
    {
        EaseBezierAction* bezier = EaseBezierAction::create(action);
        if (!bezier)
            return nullptr;
        // A custom curve with fewer than four parameters takes 0 for the missing ones.
        float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Parameters {0.1, 0.2} give p = {0.1, 0.2, 0, 0}, and parameters past the fourth are
        // ignored.
        for (size_t i = 0; i < 4 && i < _parameter.size(); ++i)
            p[i] = _parameter[i];
        bezier->setBezierParamer(p[0], p[1], p[2], p[3]);
        return bezier;
    }
    // Codes such as 0, -2 or 31 fall through and return the action unwrapped.
    if (_easingType >= 1 && _easingType <= 30)
        return kEases[_easingType - 1](action);
    return action;
}

ActionInterval* ActionMoveFrame::getAction(float duration)
{
    return getEasingAction(MoveTo::create(duration, _position));
}

ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasingAction(ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasingAction(RotateTo::create(duration, _rotation));
}

ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame)
{
    auto* source = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (!source)
        return getAction(duration);
    // A source that is not a rotation keyframe falls back to RotateTo. From 30 to 90 degrees this
    // turns by 60.
    return getEasingAction(RotateBy::create(duration, _rotation - source->_rotation));
}

ActionInterval* ActionFadeFrame::getAction(float duration)
{
    // The stored float is truncated and only its low 8 bits are kept, so 300 gives 44.
    return getEasingAction(FadeTo::create(duration, static_cast<uint8_t>(static_cast<int>(_opacity) & 0xFF)));
}

ActionInterval* ActionTintFrame::getAction(float duration)
{
    return getEasingAction(TintTo::create(duration, _color.r, _color.g, _color.b));
}

} // namespace studio
