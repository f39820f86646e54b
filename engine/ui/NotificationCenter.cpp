/*
 * Keeps one lazily created shared instance and a flat list of script observers, each holding a
 * target, a notification name and a handler id. Registering appends, so duplicates stay; removing
 * drops every entry matching both target and name; lookup by name returns the first match.
 */
#include "ui/NotificationCenter.h"

#include <algorithm>

namespace tessera {

namespace {
__NotificationCenter* s_sharedNotifCenter = nullptr;
}

__NotificationCenter* __NotificationCenter::getInstance()
{
    if (!s_sharedNotifCenter)
        s_sharedNotifCenter = new __NotificationCenter();
    return s_sharedNotifCenter;
}

void __NotificationCenter::destroyInstance()
{
    if (s_sharedNotifCenter)
        s_sharedNotifCenter->release();
    // Cleared even when no instance existed, so the next getInstance builds a fresh one.
    s_sharedNotifCenter = nullptr;
}

void __NotificationCenter::registerScriptObserver(Ref* target, int handler, const std::string& name)
{
    _observers.push_back({target, name, handler});
}

void __NotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name)
{
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) { return o.target == target && o.name == name; }),
                     _observers.end());
}

int __NotificationCenter::getObserverHandlerByName(const std::string& name)
{
    // An empty name answers 0 before the scan, even if an observer was registered under it.
    if (name.empty())
        return 0;
    for (const Observer& observer : _observers)
    {
        if (observer.name == name)
            return observer.handler;
    }
    return 0;
}

} // namespace tessera
