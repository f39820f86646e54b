/*
 * Binds a custom event listener to the event name of one manager and passes each event it receives
 * to a callback, or through createForScript to a script function. init stores the manager and
 * callback and registers a lambda that casts the event to EventAssetsManagerEx before calling the
 * callback; checkAvailable and clone depend on both stored values.
 */
#include "app/EventListenerAssetsManagerEx.h"

#include <cstdio>
#include <new>

#include "app/EventAssetsManagerEx.h"
#include "core/ScriptSupport.h"

namespace tessera {
namespace extension {

const std::string EventListenerAssetsManagerEx::LISTENER_ID = "__cc_assets_manager_";

std::string EventListenerAssetsManagerEx::eventNameOf(const AssetsManagerEx* manager)
{
    char address[32];
    // The name depends on the manager's address, e.g. LISTENER_ID followed by "0x55d0c2a1b2c0", so
    // each live manager gets its own event name; sender and listener must both build it through
    // this function.
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(manager));
    return LISTENER_ID + address;
}

EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() = default;

EventListenerAssetsManagerEx*
EventListenerAssetsManagerEx::create(const AssetsManagerEx* manager,
                                     const std::function<void(EventAssetsManagerEx*)>& callback)
{
    return createWith(new (std::nothrow) EventListenerAssetsManagerEx(),
                      [&](EventListenerAssetsManagerEx* listener) { return listener->init(manager, callback); });
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::createForScript(const AssetsManagerEx* manager, int handler)
{
    // A handler of 0 names no script function, so no listener is made.
    if (handler == 0)
        return nullptr;
    return create(manager, [handler](EventAssetsManagerEx* event) {
        // The script engine is looked up at each event, not at creation.
        ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
        if (!engine || !event)
            return;
        CommonScriptData data(handler, "", event, "cc.EventAssetsManagerEx");
        ScriptEvent scriptEvent(ScriptEventType::COMMON, &data);
        engine->sendEvent(&scriptEvent);
    });
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback)
{
    _assetsManager = manager;
    _onAssetsManagerExEvent = callback;
    return EventListenerCustom::init(eventNameOf(manager), [this](EventCustom* event) {
        if (_onAssetsManagerExEvent)
            _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    });
}

bool EventListenerAssetsManagerEx::checkAvailable()
{
    // Both the manager and the callback must be set, so a listener whose init never ran is never
    // available.
    return EventListenerCustom::checkAvailable() && _assetsManager != nullptr && _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone()
{
    // The copy gets the stored callback, so a script listener's clone keeps forwarding to the same
    // handler.
    return create(_assetsManager, _onAssetsManagerExEvent);
}

} // namespace extension
} // namespace tessera
