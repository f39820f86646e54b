#include "platform/linux/NetworkReachability.h"

#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tessera {
namespace platform {

namespace {

bool isCellular(const std::string& name)
{
    static const char* const kPrefixes[] = {"wwan", "wwp", "rmnet", "ppp"};
    for (const char* prefix : kPrefixes)
    {
        if (name.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    }
    return false;
}

bool isRoutable(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
    {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const uint32_t host = ntohl(in->sin_addr.s_addr);
        return host != 0 && (host & 0xFFFF0000u) != 0xA9FE0000u;
    }
    if (address->sa_family == AF_INET6)
    {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr) &&
               !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

} // namespace

ReachabilityStatus reachabilityStatusOf(const std::vector<NetworkInterface>& interfaces)
{
    ReachabilityStatus status = NotReachable;
    for (const NetworkInterface& itf : interfaces)
    {
        if (!itf.up || itf.loopback || !itf.routable)
            continue;
        if (!isCellular(itf.name))
            return ReachableViaWiFi;
        status = ReachableViaWWAN;
    }
    return status;
}

std::vector<NetworkInterface> listNetworkInterfaces()
{
    std::vector<NetworkInterface> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* it = list; it; it = it->ifa_next)
    {
        NetworkInterface itf;
        itf.name = it->ifa_name ? it->ifa_name : "";
        itf.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
        itf.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        itf.routable = isRoutable(it->ifa_addr);
        result.push_back(itf);
    }
    ::freeifaddrs(list);
    return result;
}

ReachabilityStatus currentReachabilityStatus() { return reachabilityStatusOf(listNetworkInterfaces()); }

} // namespace platform
} // namespace tessera
