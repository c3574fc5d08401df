#include "platform/host/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex gSourceMutex;
std::function<std::vector<NetworkInterface>()> gSource;

NetworkInterface& Entry(std::vector<NetworkInterface>& list, const char* name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const NetworkInterface& n) { return n.name == name; });
    if (it != list.end()) return *it;
    list.push_back({name, false, {}});
    return list.back();
}

// getifaddrs gives one entry per address; they are grouped by interface, in the order each
// interface first appears.
std::vector<NetworkInterface> SystemInterfaces() {
    std::vector<NetworkInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
        if (a->ifa_name == nullptr) continue;
        NetworkInterface& n = Entry(list, a->ifa_name);
        if (a->ifa_addr == nullptr) continue;
        char buf[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            n.supportsIPv4 = true;
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) n.unicastAddresses.push_back({AddressFamily::IPv4, buf});
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf))
                n.unicastAddresses.push_back({AddressFamily::IPv6, buf});
        }
    }
    freeifaddrs(all);
    return list;
}

}  // namespace

std::vector<NetworkInterface> ListNetworkInterfaces() {
    std::function<std::vector<NetworkInterface>()> source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gSource;
    }
    return source ? source() : SystemInterfaces();
}

void SetNetworkInterfaceSource(std::function<std::vector<NetworkInterface>()> source) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = std::move(source);
}

}  // namespace platform
