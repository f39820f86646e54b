/*
 * Sets up the two touch listener kinds: one-by-one, where touches are claimed singly, and
 * all-at-once, where the callbacks take the whole touch list. Both init with no event callback of
 * their own, so the onTouch fields are only stored here and never wrapped. clone makes a fresh
 * listener through create and copies state into it.
 */
#include "core/EventListenerTouch.h"

#include <new>

namespace tessera {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

bool EventListenerTouchOneByOne::init() { return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return createWith(new (std::nothrow) EventListenerTouchOneByOne(),
                      [](EventListenerTouchOneByOne* listener) { return listener->init(); });
}

// Without onTouchBegan no touch can be claimed, so the other callbacks could never run.
bool EventListenerTouchOneByOne::checkAvailable() { return onTouchBegan != nullptr; }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    EventListenerTouchOneByOne* ret = create();
    if (ret)
    {
        ret->onTouchBegan = onTouchBegan;
        ret->onTouchMoved = onTouchMoved;
        ret->onTouchEnded = onTouchEnded;
        ret->onTouchCancelled = onTouchCancelled;
        // The copy starts with the same claimed touch pointers and swallow setting, not an empty
        // claim list.
        ret->_claimedTouches = _claimedTouches;
        ret->_needSwallow = _needSwallow;
    }
    return ret;
}

bool EventListenerTouchAllAtOnce::init() { return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr); }

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    return createWith(new (std::nothrow) EventListenerTouchAllAtOnce(),
                      [](EventListenerTouchAllAtOnce* listener) { return listener->init(); });
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // Any one of the four callbacks is enough.
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr ||
           onTouchesCancelled != nullptr;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    EventListenerTouchAllAtOnce* ret = create();
    if (ret)
    {
        ret->onTouchesBegan = onTouchesBegan;
        ret->onTouchesMoved = onTouchesMoved;
        ret->onTouchesEnded = onTouchesEnded;
        ret->onTouchesCancelled = onTouchesCancelled;
    }
    return ret;
}

} // namespace tessera
