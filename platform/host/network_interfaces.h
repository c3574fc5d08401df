#pragma once
// The device's network interfaces, in the order the system lists them, with their unicast
// addresses. Tests put their own list in place.
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class AddressFamily { IPv4, IPv6, Other };

struct UnicastAddress {
    AddressFamily family = AddressFamily::Other;
    std::string text;  // dotted for IPv4, RFC 5952 for IPv6
};

struct NetworkInterface {
    std::string name;
    bool supportsIPv4 = false;
    std::vector<UnicastAddress> unicastAddresses;
};

std::vector<NetworkInterface> ListNetworkInterfaces();
// Replaces the system's list (tests); an empty function restores it.
void SetNetworkInterfaceSource(std::function<std::vector<NetworkInterface>()> source);

}  // namespace platform
