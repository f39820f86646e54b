/*
 * Turns the machine's network interfaces into the device's reachability flags. The interfaces are
 * read on each query, from getifaddrs or from a replacement source set for tests.
 * reachabilityFlagsOf takes the flags of the first usable interface that needs no point-to-point
 * or cellular link, or else those of the first usable one. Address queries answer loopback at
 * once; host queries resolve the name with getaddrinfo and then go through the address path.
 */
#include "platform/linux/NetworkReachability.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tessera {
namespace platform {

namespace {

// Guards s_source, which readers copy under the lock and call outside it, so a source that
// replaces itself, or a replacement made at the same moment on another thread, cannot deadlock or
// destroy the function while it runs.
std::mutex s_sourceMutex;
std::function<bool(std::vector<NetworkInterface>*)> s_source;

bool hasPrefix(const std::string& name, const char* const* prefixes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Compares only over the prefix's length: "wwan0" matches "wwan", while "ww", being
        // shorter than the prefix, compares unequal.
        if (name.compare(0, std::strlen(prefixes[i]), prefixes[i]) == 0)
            return true;
    }
    return false;
}

bool isCellular(const std::string& name)
{
    static const char* const kPrefixes[] = {"wwan", "wwp", "rmnet"};
    return hasPrefix(name, kPrefixes, 3);
}

bool isPointToPoint(const std::string& name)
{
    static const char* const kPrefixes[] = {"ppp"};
    return hasPrefix(name, kPrefixes, 1);
}

bool isRoutable(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
    {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const uint32_t host = ntohl(in->sin_addr.s_addr);
        return host != 0 && (host & 0xFF000000u) != 0x7F000000u && (host & 0xFFFF0000u) != 0xA9FE0000u;
    }
    if (address->sa_family == AF_INET6)
    {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr) &&
               !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    // A null address, or one of any other family, is never routable.
    return false;
}

bool isZero(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == 0;
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return false;
}

bool isLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) & 0xFF000000u) == 0x7F000000u;
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return false;
}

bool readSystemInterfaces(std::vector<NetworkInterface>* result)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    // Makes one entry per getifaddrs record, so an interface with several addresses appears
    // several times, each judged by its own address. The vector is appended to here;
    // listNetworkInterfaces clears it first.
    for (const ifaddrs* it = list; it; it = it->ifa_next)
    {
        NetworkInterface itf;
        itf.name = it->ifa_name ? it->ifa_name : "";
        itf.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
        itf.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        itf.routable = isRoutable(it->ifa_addr);
        result->push_back(itf);
    }
    ::freeifaddrs(list);
    return true;
}

} // namespace

uint32_t reachabilityFlagsOf(const std::vector<NetworkInterface>& interfaces)
{
    uint32_t best = 0;
    for (const NetworkInterface& itf : interfaces)
    {
        if (!itf.up || itf.loopback || !itf.routable)
            continue;
        uint32_t flags = kReachabilityFlagsReachable;
        if (isPointToPoint(itf.name))
            flags |= kReachabilityFlagsTransientConnection;
        if (isCellular(itf.name))
            flags |= kReachabilityFlagsIsWWAN;
        // Trace: if ppp0 and then eth0 are usable, ppp0 sets best to
        // Reachable|TransientConnection, and eth0 then returns plain Reachable. With only ppp0 and
        // wwan0, whichever is listed first decides.
        if (flags == kReachabilityFlagsReachable)
            return flags; // a plain interface: nothing better to find
        if (best == 0)
            best = flags;
    }
    return best;
}

bool listNetworkInterfaces(std::vector<NetworkInterface>* interfaces)
{
    interfaces->clear();
    std::function<bool(std::vector<NetworkInterface>*)> source;
    {
        std::lock_guard<std::mutex> lock(s_sourceMutex);
        source = s_source;
    }
    return source ? source(interfaces) : readSystemInterfaces(interfaces);
}

void setNetworkInterfaceSource(const std::function<bool(std::vector<NetworkInterface>*)>& source)
{
    std::lock_guard<std::mutex> lock(s_sourceMutex);
    s_source = source;
}

bool reachabilityFlagsForAddress(const sockaddr* address, uint32_t* flags)
{
    *flags = 0;
    // Loopback is answered before the interfaces are read, so it succeeds even when they cannot be
    // read.
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6) && isLoopback(address))
    {
        *flags = kReachabilityFlagsReachable | kReachabilityFlagsIsLocalAddress | kReachabilityFlagsIsDirect;
        return true;
    }
    std::vector<NetworkInterface> interfaces;
    if (!listNetworkInterfaces(&interfaces))
        return false;
    // A null address, or one of another family, gives true with flags 0. Every other IPv4 or IPv6
    // address, zero or not, gets the flags of the interfaces as a whole.
    if (!address || (!isZero(address) && address->sa_family != AF_INET && address->sa_family != AF_INET6))
        return true;
    *flags = reachabilityFlagsOf(interfaces);
    return true;
}

bool reachabilityFlagsForHost(const std::string& hostName, uint32_t* flags)
{
    *flags = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking only for stream sockets keeps each address from coming back once per socket type;
    // only the first result is used.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (hostName.empty() || ::getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found)
    {
        std::vector<NetworkInterface> interfaces;
        // An empty or unresolved name leaves the flags at 0. The interfaces are still read, so
        // that the return value says whether they can be read, as on the address path.
        return listNetworkInterfaces(&interfaces);
    }
    const bool ok = reachabilityFlagsForAddress(found->ai_addr, flags);
    ::freeaddrinfo(found);
    return ok;
}

} // namespace platform
} // namespace tessera
