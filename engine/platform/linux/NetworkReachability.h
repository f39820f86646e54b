#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sockaddr;

namespace tessera {
namespace platform {

// Stand-in for the device's reachability interface: what the network interfaces that are up say
// about reaching a host, an address or the internet, as the device's reachability flags.
struct NetworkInterface
{
    std::string name;
    bool up = false; // up and running
    bool loopback = false;
    bool routable = false; // holds an IPv4 address outside 169.254/16 or a non-link-local IPv6 one
};

// The flag bits, at the device's bit positions.
enum ReachabilityFlag : uint32_t
{
    kReachabilityFlagsTransientConnection = 1u << 0,
    kReachabilityFlagsReachable = 1u << 1,
    kReachabilityFlagsConnectionRequired = 1u << 2,
    kReachabilityFlagsConnectionOnTraffic = 1u << 3,
    kReachabilityFlagsInterventionRequired = 1u << 4,
    kReachabilityFlagsConnectionOnDemand = 1u << 5,
    kReachabilityFlagsIsLocalAddress = 1u << 16,
    kReachabilityFlagsIsDirect = 1u << 17,
    kReachabilityFlagsIsWWAN = 1u << 18,
};

// The internet over these interfaces: an interface counts when it is up, not loopback and
// routable. Any such interface gives Reachable; point-to-point links (ppp*) add
// TransientConnection, cellular modems (wwan*, wwp*, rmnet*) IsWWAN, unless another interface
// reaches it without them. No such interface: 0.
uint32_t reachabilityFlagsOf(const std::vector<NetworkInterface>& interfaces);

// The machine's interfaces, one entry per address (getifaddrs, or the source set for tests);
// false when they cannot be read.
bool listNetworkInterfaces(std::vector<NetworkInterface>* interfaces);
// Replaces getifaddrs (tests); null puts it back.
void setNetworkInterfaceSource(const std::function<bool(std::vector<NetworkInterface>*)>& source);

// Flags for reaching an address: the zero address means the internet; a loopback address is
// Reachable, IsLocalAddress and IsDirect. False when the interfaces cannot be read.
bool reachabilityFlagsForAddress(const sockaddr* address, uint32_t* flags);
// Flags for reaching a host by name: the flags of its first resolved address; a name that does
// not resolve gives 0. False when the interfaces cannot be read.
bool reachabilityFlagsForHost(const std::string& hostName, uint32_t* flags);

} // namespace platform
} // namespace tessera
