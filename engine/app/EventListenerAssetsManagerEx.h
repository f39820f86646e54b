#pragma once

#include <functional>
#include <string>

#include "core/EventListenerCustom.h"

namespace tessera {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

// Hands the events of one manager to a callback. The event lives only during the call.
class EventListenerAssetsManagerEx : public EventListenerCustom
{
public:
    static const std::string LISTENER_ID; // "__cc_assets_manager_"

    // The event name of a manager: LISTENER_ID followed by its address ("%p").
    static std::string eventNameOf(const AssetsManagerEx* manager);

    static EventListenerAssetsManagerEx* create(const AssetsManagerEx* manager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);

    // The script form: each event goes to the script function `handler` through the installed
    // script engine, as a common script event with an empty name whose source is the event
    // ("cc.EventAssetsManagerEx"). Without a script engine the event is dropped.
    static EventListenerAssetsManagerEx* createForScript(const AssetsManagerEx* manager, int handler);

    EventListenerAssetsManagerEx() = default;
    ~EventListenerAssetsManagerEx() override;

    bool init(const AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback);
    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

private:
    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    const AssetsManagerEx* _assetsManager = nullptr;
};

} // namespace extension
} // namespace tessera
