#pragma once

#include <functional>

namespace tessera {
namespace platform {

// Stand-in for the application life-cycle calls the device makes on the application delegate.
// The desktop window's iconify events stand for leaving and re-entering the foreground.
enum class LifecycleEvent
{
    DID_ENTER_BACKGROUND,
    WILL_ENTER_FOREGROUND,
};

// The shell's delegate (null: nobody is told).
void setLifecycleObserver(const std::function<void(LifecycleEvent)>& observer);
void postLifecycleEvent(LifecycleEvent event);

} // namespace platform
} // namespace tessera
