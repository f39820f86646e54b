#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"

namespace tessera {

// The notification centre as far as scripts use it: observers registered by
// name with a script handler. The script engine asks it which handler to call
// for a notification. Main thread only.
class __NotificationCenter : public Ref
{
public:
    static __NotificationCenter* getInstance();
    static void destroyInstance();

    // Adds an observer of name for target, called through the handler id.
    void registerScriptObserver(Ref* target, int handler, const std::string& name);
    // Removes target's observer of name (the handler id is the caller's).
    void unregisterScriptObserver(Ref* target, const std::string& name);
    // The handler of the first observer registered under name; 0 for an empty
    // name, no observers or none under it.
    int getObserverHandlerByName(const std::string& name);

private:
    struct Observer
    {
        Ref* target;
        std::string name;
        int handler;
    };
    std::vector<Observer> _observers;
};

} // namespace tessera
