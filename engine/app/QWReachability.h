#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"

struct sockaddr;

namespace tessera {

// Posted on the default notification centre, with the monitor as object, when a started
// notifier sees the flags change.
extern const char* const kQWReachabilityChangedNotification;

// A small reachability monitor: whether a host, an address or the internet can be reached, as a
// status the device query maps to the network type. Main thread only.
class QWReachability : public Ref
{
public:
    enum NetworkStatus
    {
        NotReachable = 0,
        ReachableViaWiFi = 1,
        // Mapped by the device query; this monitor never reports it.
        ReachableViaWWAN = 2,
    };

    // Autoreleased; null when the target cannot be made.
    static QWReachability* reachabilityWithHostName(const std::string& hostName);
    static QWReachability* reachabilityWithAddress(const sockaddr* address);
    // The zero IPv4 address: the internet.
    static QWReachability* reachabilityForInternetConnection();

    ~QWReachability() override;

    // Checks the flags once a second on the main thread's scheduler and posts the notification when
    // they change; true when scheduled.
    bool startNotifier();
    void stopNotifier();

    // The status of flags (logged as "Reachability Flag Status: ..."): 1 when reachable without a
    // connection to make, or with one made on demand or on traffic without intervention; else 0.
    NetworkStatus networkStatusForFlags(uint32_t flags);
    bool connectionRequired();
    // 0 when the flags cannot be read.
    NetworkStatus currentReachabilityStatus();
    // The target's flags now; false when they cannot be read.
    bool getFlags(uint32_t* flags) const;

private:
    QWReachability() = default;
    void checkFlags(float dt);

    // The reference: what the monitor asks about.
    struct Target
    {
        bool byName = false;
        std::string hostName;
        unsigned char address[128] = {};
    };
    Target* _reachabilityRef = nullptr;
    bool _notifying = false;
    bool _haveLastFlags = false;
    uint32_t _lastFlags = 0;
};

} // namespace tessera
