#pragma once

#include <cstdarg>

#include "core/Vector.h"
#include "effects/ActionInterval.h"

namespace tessera {

// Two actions one after the other; longer lists nest from the left,
// ((a, b), c). The second action takes over at the split, the first one's
// share of the total duration; passing the split in either direction (a
// ReverseTime runs it backwards) completes the action being left before the
// other one starts.
class Sequence : public ActionInterval
{
public:
    Sequence() = default;
    // The actions end with a null; a single action is padded with an
    // ExtraAction. Null when the first action is null.
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    void update(float t) override;

    bool holdsAction(const Action* action) const override
    {
        return holds(_actions[0], action) || holds(_actions[1], action);
    }

    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);
    bool init(const Vector<FiniteTimeAction*>& arrayOfActions);

protected:
    ~Sequence() override;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

// Two actions at the same time; the shorter one is padded with a DelayTime so
// both end together (which also mirrors the timing in the reverse). Longer
// lists nest from the left.
class Spawn : public ActionInterval
{
public:
    Spawn() = default;
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

    bool holdsAction(const Action* action) const override { return holds(_one, action) || holds(_two, action); }

    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);
    bool init(const Vector<FiniteTimeAction*>& arrayOfActions);

protected:
    ~Spawn() override;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

} // namespace tessera
