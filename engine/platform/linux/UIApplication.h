#pragma once

#include <atomic>

namespace tessera {
namespace platform {

extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationWillTerminateNotification;

enum UIApplicationState
{
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

// Stand-in for the application object's state and its active/inactive notifications. The desktop
// window's iconify events stand for leaving and regaining the foreground; tests drive it directly.
class UIApplication
{
public:
    static UIApplication* sharedApplication();

    UIApplicationState applicationState() const { return _state.load(); }
    void setApplicationState(UIApplicationState state) { _state.store(state); }

    // The device's transitions: the state becomes inactive, then "UIApplicationWillResignActive-
    // Notification" is posted; the state becomes active, then "UIApplicationDidBecomeActive-
    // Notification" is posted; "UIApplicationWillTerminateNotification" when the application ends.
    void resignActive();
    void becomeActive();
    void terminate();

private:
    UIApplication() = default;
    std::atomic<UIApplicationState> _state{UIApplicationStateActive};
};

} // namespace platform
} // namespace tessera
