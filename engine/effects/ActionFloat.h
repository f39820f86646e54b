#pragma once

#include <functional>

#include "effects/ActionInterval.h"

namespace tessera {

// Hands a number going from `from` to `to` over the duration to a function:
// value = to - (to - from) * (1 - t), exactly `to` at the last update.
class ActionFloat : public ActionInterval
{
public:
    ActionFloat() = default;
    typedef std::function<void(float value)> ActionFloatCallback;

    static ActionFloat* create(float duration, float from, float to, ActionFloatCallback callback);

    ActionFloat* clone() const override;
    // From and to exchanged.
    ActionFloat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float delta) override;

    using ActionInterval::initWithDuration;
    bool initWithDuration(float duration, float from, float to, ActionFloatCallback callback);

protected:
    ~ActionFloat() override = default;

    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
    ActionFloatCallback _callback;
};

} // namespace tessera
