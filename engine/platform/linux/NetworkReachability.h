#pragma once

#include <string>
#include <vector>

namespace tessera {
namespace platform {

// Stand-in for the reachability monitor of the device: the network interfaces
// that are up tell whether, and how, the internet can be reached.
struct NetworkInterface
{
    std::string name;
    bool up = false; // up and running
    bool loopback = false;
    bool routable = false; // holds an IPv4 address outside 169.254/16 or a non-link-local IPv6 one
};

enum ReachabilityStatus
{
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

// An interface counts when it is up, not loopback and routable. Any such
// interface that is not a cellular modem (wwan*, wwp*, rmnet*, ppp*) makes
// ReachableViaWiFi, as the device prefers Wi-Fi; only modems make ReachableViaWWAN.
ReachabilityStatus reachabilityStatusOf(const std::vector<NetworkInterface>& interfaces);

// The machine's interfaces (getifaddrs), one entry per address.
std::vector<NetworkInterface> listNetworkInterfaces();

ReachabilityStatus currentReachabilityStatus();

} // namespace platform
} // namespace tessera
