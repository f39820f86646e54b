/*
 * Tracks whether a host name or a socket address can be reached, by asking the platform layer for
 * reachability flags and mapping them to a NetworkStatus. The factories build a heap Target that
 * the monitor owns and frees in its destructor. getFlags picks the host or address query by the
 * target's byName. startNotifier records the current flags as a baseline and schedules checkFlags
 * every second on the director's scheduler. checkFlags posts kQWReachabilityChangedNotification
 * only when readability or the flag bits differ from the last seen.
 */
#include "app/QWReachability.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/linux/NetworkReachability.h"
#include "platform/linux/NotificationCenter.h"
#include "platform/linux/SystemLog.h"

namespace tessera {

const char* const kQWReachabilityChangedNotification = "kQWNetworkReachabilityChangedNotification";

namespace {

// The number of bytes to copy for the address: the whole IPv4 or IPv6 structure, chosen by family.
// A null address or any other family gives 0, which reachabilityWithAddress treats as failure.
size_t addressLength(const sockaddr* address)
{
    if (!address)
        return 0;
    if (address->sa_family == AF_INET)
        return sizeof(sockaddr_in);
    if (address->sa_family == AF_INET6)
        return sizeof(sockaddr_in6);
    return 0;
}

} // namespace

QWReachability* QWReachability::reachabilityWithHostName(const std::string& hostName)
{
    // With nothrow, a failed allocation gives null, and the factory returns null instead of
    // throwing.
    auto* target = new (std::nothrow) Target();
    if (!target)
        return nullptr;
    target->byName = true;
    target->hostName = hostName;
    auto* monitor = new (std::nothrow) QWReachability();
    if (!monitor)
    {
        // The monitor does not own the target yet, so the target is freed here.
        delete target;
        return nullptr;
    }
    monitor->_reachabilityRef = target;
    monitor->autorelease();
    return monitor;
}

QWReachability* QWReachability::reachabilityWithAddress(const sockaddr* address)
{
    const size_t length = addressLength(address);
    if (length == 0)
        return nullptr;
    auto* target = new (std::nothrow) Target();
    if (!target)
        return nullptr;
    // The length is at most sizeof(sockaddr_in6), which fits in the 128-byte buffer. The rest of
    // the buffer stays zero.
    std::memcpy(target->address, address, length);
    auto* monitor = new (std::nothrow) QWReachability();
    if (!monitor)
    {
        delete target;
        return nullptr;
    }
    monitor->_reachabilityRef = target;
    monitor->autorelease();
    return monitor;
}

QWReachability* QWReachability::reachabilityForInternetConnection()
{
    // Value-initialised, so the address and the port are zero; only the family is set.
    sockaddr_in zeroAddress{};
    zeroAddress.sin_family = AF_INET;
    return reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress));
}

QWReachability::~QWReachability()
{
    // The check is unscheduled before the target is freed, so no scheduled check can run against a
    // freed monitor.
    stopNotifier();
    delete _reachabilityRef;
}

bool QWReachability::getFlags(uint32_t* flags) const
{
    *flags = 0;
    if (!_reachabilityRef)
        return false;
    if (_reachabilityRef->byName)
        return platform::reachabilityFlagsForHost(_reachabilityRef->hostName, flags);
    return platform::reachabilityFlagsForAddress(reinterpret_cast<const sockaddr*>(_reachabilityRef->address), flags);
}

bool QWReachability::startNotifier()
{
    if (!_reachabilityRef)
        return false;
    // Already scheduled: it is not scheduled a second time, and the call still reports true.
    if (_notifying)
        return true;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return false;
    // This is the baseline, so the first tick posts only if the state differs from the state when
    // the notifier started.
    _haveLastFlags = getFlags(&_lastFlags);
    scheduler->schedule(CC_SCHEDULE_SELECTOR(QWReachability::checkFlags), this, 1.0f, false);
    _notifying = true;
    return true;
}

void QWReachability::stopNotifier()
{
    if (!_notifying)
        return;
    if (Scheduler* scheduler = Director::getInstance()->getScheduler())
        scheduler->unschedule(CC_SCHEDULE_SELECTOR(QWReachability::checkFlags), this);
    _notifying = false;
}

void QWReachability::checkFlags(float /*dt*/)
{
    uint32_t flags = 0;
    const bool readable = getFlags(&flags);
    // Both readability and the bits must match to stay silent. Reads that start failing (flags
    // forced to 0) count as a change even when the last flags were 0.
    if (readable == _haveLastFlags && flags == _lastFlags)
        return;
    _haveLastFlags = readable;
    _lastFlags = flags;
    platform::NotificationCenter::defaultCenter()->postNotification(kQWReachabilityChangedNotification, this);
}

QWReachability::NetworkStatus QWReachability::networkStatusForFlags(uint32_t flags)
{
    // Each flag prints as its letter when set and as '-' when clear. With only Reachable and
    // IsDirect set, the line reads "-R ------d networkStatusForFlags".
    auto mark = [flags](uint32_t bit, char letter) { return (flags & bit) ? letter : '-'; };
    platform::systemLog("Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s", '-',
                        mark(platform::kReachabilityFlagsReachable, 'R'),
                        mark(platform::kReachabilityFlagsTransientConnection, 't'),
                        mark(platform::kReachabilityFlagsConnectionRequired, 'c'),
                        mark(platform::kReachabilityFlagsConnectionOnTraffic, 'C'),
                        mark(platform::kReachabilityFlagsInterventionRequired, 'i'),
                        mark(platform::kReachabilityFlagsConnectionOnDemand, 'D'),
                        mark(platform::kReachabilityFlagsIsLocalAddress, 'l'),
                        mark(platform::kReachabilityFlagsIsDirect, 'd'), "networkStatusForFlags");

    if (!(flags & platform::kReachabilityFlagsReachable))
        return NotReachable;
    // Reachable with no connection to make counts as WiFi. ReachableViaWWAN is never returned.
    if (!(flags & platform::kReachabilityFlagsConnectionRequired))
        return ReachableViaWiFi;
    const bool automatic =
        (flags & (platform::kReachabilityFlagsConnectionOnDemand | platform::kReachabilityFlagsConnectionOnTraffic)) !=
        0;
    // Reachable, ConnectionRequired and ConnectionOnTraffic give ReachableViaWiFi. Adding
    // InterventionRequired gives NotReachable.
    if (automatic && !(flags & platform::kReachabilityFlagsInterventionRequired))
        return ReachableViaWiFi;
    return NotReachable;
}

bool QWReachability::connectionRequired()
{
    uint32_t flags = 0;
    // False both when the flags cannot be read and when the bit is clear.
    return getFlags(&flags) && (flags & platform::kReachabilityFlagsConnectionRequired) != 0;
}

QWReachability::NetworkStatus QWReachability::currentReachabilityStatus()
{
    uint32_t flags = 0;
    // Unreadable flags return early, so nothing is logged for them.
    if (!getFlags(&flags))
        return NotReachable;
    return networkStatusForFlags(flags);
}

} // namespace tessera
