/*
 * Holds the process-wide application state and announces each transition through the default
 * notification center, with the application as the sender. State changes come before the post, so
 * observers read the new state.
 */
#include "platform/linux/UIApplication.h"

#include "platform/linux/NotificationCenter.h"

namespace tessera {
namespace platform {

const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

UIApplication* UIApplication::sharedApplication()
{
    // Allocated once and never deleted, so it stays usable during static destruction.
    static UIApplication* application = new UIApplication();
    return application;
}

void UIApplication::resignActive()
{
    setApplicationState(UIApplicationStateInactive);
    NotificationCenter::defaultCenter()->postNotification(UIApplicationWillResignActiveNotification, this);
}

void UIApplication::becomeActive()
{
    setApplicationState(UIApplicationStateActive);
    NotificationCenter::defaultCenter()->postNotification(UIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::terminate()
{
    // Termination posts its notification but leaves the state unchanged.
    NotificationCenter::defaultCenter()->postNotification(UIApplicationWillTerminateNotification, this);
}

} // namespace platform
} // namespace tessera
