/*
 * Keeps one process-wide observer in a function-local static and hands each posted life-cycle
 * event to it; while none is set, events are dropped.
 */
#include "platform/linux/ApplicationLifecycle.h"

namespace tessera {
namespace platform {

namespace {

std::function<void(LifecycleEvent)>& observer()
{
    static std::function<void(LifecycleEvent)> instance;
    return instance;
}

} // namespace

void setLifecycleObserver(const std::function<void(LifecycleEvent)>& value) { observer() = value; }

void postLifecycleEvent(LifecycleEvent event)
{
    if (observer())
        observer()(event);
}

} // namespace platform
} // namespace tessera
