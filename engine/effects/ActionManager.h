#pragma once

#include "core/Ref.h"

namespace tessera {

// Steps the running actions of every target once per frame. The Director
// creates the one manager and ticks it first among the per-frame callbacks.
// So far this is the frame tick the Director drives; actions come with the
// actions subsystem, and until then no target has any to step.
class ActionManager : public Ref
{
public:
    ActionManager() = default;
    ~ActionManager() override = default;

    // Steps every action of every target that is not paused and removes
    // finished actions.
    virtual void update(float dt);

    // Ticks received so far.
    unsigned int getUpdateCount() const { return _updateCount; }

protected:
    unsigned int _updateCount = 0;
};

} // namespace tessera
