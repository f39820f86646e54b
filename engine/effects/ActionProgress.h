#pragma once

#include "effects/ActionInterval.h"

namespace tessera {

// Percentage animations of a ProgressTimer or of a ui::LoadingBar (its
// percent): the target's kind is checked at start and at every update, and a
// target that is neither is left alone.
class ProgressTo : public ActionInterval
{
public:
    ProgressTo() = default;
    static ProgressTo* create(float duration, float percent);

    ProgressTo* clone() const override;
    // None: the start is read from the target.
    ProgressTo* reverse() const override;
    // Reads the starting percentage from the target (0 without one).
    void startWithTarget(Node* target) override;
    void update(float time) override;

    using ActionInterval::initWithDuration;
    bool initWithDuration(float duration, float percent);

protected:
    ~ProgressTo() override = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

class ProgressFromTo : public ActionInterval
{
public:
    ProgressFromTo() = default;
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // From and to exchanged.
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    using ActionInterval::initWithDuration;
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

protected:
    ~ProgressFromTo() override = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

} // namespace tessera
