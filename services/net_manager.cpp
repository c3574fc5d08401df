/*
 * Wraps the network library behind one handle. OnInit obtains and stores it, so it has to run
 * before the methods that use handle(); where the library wants the handle's address, a local copy
 * is passed. Listen and the connecting calls return a connection id, or -1 when the library
 * refuses. ConnectAsyn is the one that examines its address text: it resolves host names and picks
 * the library's entry point by address family.
 */
#include "services/net_manager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/lua/lua.h"
#include "engine/utf.h"
#include "foundation/qlog.h"
#include "services/protocal.h"

namespace net = platform::net;


namespace {

enum class AddressText { kNone, kV4, kV6 };
AddressText ParseAddress(const std::string& s) {
    unsigned char buf[sizeof(in6_addr)];
    if (inet_pton(AF_INET, s.c_str(), buf) == 1) return AddressText::kV4;
    if (inet_pton(AF_INET6, s.c_str(), buf) == 1) return AddressText::kV6;
    return AddressText::kNone;
}

// The first address of a host name as text, and whether it is IPv6; nullopt when the name has
// none. Other resolver failures are thrown.
std::optional<std::pair<std::string, bool>> Resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type is asked for, as otherwise the resolver may list the same address once per
    // type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_ADDRFAMILY) return std::nullopt;
    if (rc != 0) throw std::runtime_error("resolving " + host + ": " + gai_strerror(rc));
    std::optional<std::pair<std::string, bool>> out;
    // Takes the first IPv4 or IPv6 entry in the resolver's order, without preferring a family;
    // filling `out` ends the loop. The text is copied, so the list can be freed afterwards.
    for (addrinfo* a = res; a != nullptr && !out; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ai_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
            out.emplace(text, false);
        } else if (a->ai_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
            out.emplace(text, true);
        }
    }
    freeaddrinfo(res);
    return out;
}

}  // namespace

// Waits for a send that holds the lock to finish before the members are destroyed.
NetManager::~NetManager() { std::lock_guard<std::mutex> send(Protocal::SendLock()); }

void NetManager::OnInit() {
    QLog::Log("NetManager Init");
    int32_t h = 0;
    // The returned value is the handle that is kept; h serves only as an argument.
    m_net_manager.store(net::NetworkManager_Init(&h));
}

void NetManager::Start() {
    QLog::Log("NetManager Start");
    int32_t h = handle();
    // Registered before the start, so that the first event already finds its handler.
    net::NetworkManager_RegisterCallback(&h, accept_callback, recv_callback, disconnect_callback, connect_callback);
    net::NetworkManager_Start(&h);
}

void NetManager::Update() {
    int32_t h = handle();
    net::NetworkManager_Update(&h);
}

void NetManager::Stop() {
    int32_t h = handle();
    net::NetworkManager_Stop(&h);
}

void NetManager::OnDestroy() {
    QLog::Log("NetManager ondestroy");
    // The connection is closed before the library is stopped, not after.
    Disconnect(net_id);
    Stop();
}

int32_t NetManager::Listen(uint16_t port, int32_t backlog, std::string_view ip_bind) {
    // The library takes the bind address as UTF-16.
    const std::u16string bind = engine::utf::Utf8ToUtf16(ip_bind);
    int32_t id = -1;
    if (!net::NetworkManager_Listen(handle(), port, backlog, &id, bind.c_str())) return -1;
    return id;
}

// The address is a 32-bit number, so this call is for IPv4 only; address text goes through the
// ConnectAsyn methods.
int32_t NetManager::Connect(uint32_t IP, uint16_t port, uint64_t time_out) {
    int32_t h = handle();
    int32_t id = -1;
    if (!net::NetworkManager_Connect(&h, IP, port, &id, time_out)) return -1;
    return id;
}

// The name lookup runs inside this call and holds the calling thread until the resolver answers. A
// name without an address returns -1, while other resolver failures leave as an exception.
int32_t NetManager::ConnectAsyn(std::string_view IP, uint16_t port, uint64_t time_out) {
    std::string ip(IP);
    // An IPv6 address text takes the IPv6 path too: the dotted entry point cannot reach it.
    const AddressText given = ParseAddress(ip);
    bool resolved_v6 = given == AddressText::kV6;
    if (given == AddressText::kNone) {
        std::optional<std::pair<std::string, bool>> first = Resolve(ip);
        if (!first) {
            QLog::Log("[KeyPath] NetManaInterface.ConnectAsyn GetHostAddresses {0} Fail", ip);
            return -1;
        }
        ip = first->first;
        resolved_v6 = first->second;
    }
    QLog::Log("[KeyPath] Connect IP {0} {1}", ip, resolved_v6);

    // An address may carry "&&ipv6" to ask for the IPv6 family.
    std::string converted = ip;
    bool family_v6 = false;
    const std::string marked = ip + "&&ipv4";
    const size_t cut = marked.find("&&");
    const size_t second_end = marked.find("&&", cut + 2);
    const size_t second_len = second_end == std::string::npos ? std::string::npos : second_end - cut - 2;
    const std::string second = marked.substr(cut + 2, second_len);
    if (second == "ipv6") {
        converted = marked.substr(0, cut);
        family_v6 = true;
    }
    if (!converted.empty()) {
        QLog::Log("[KeyPath] convertedHost {0} AddressFamily {1}", converted,
                  family_v6 ? "InterNetworkV6" : "InterNetwork");
        ip = converted;
    }

    if (resolved_v6 || family_v6) return ConnectAsynByWithDns(ip, port, time_out);
    int32_t h = handle();
    int32_t id = -1;
    if (!net::NetworkManager_ConnectAsynByDotted(&h, ip.c_str(), port, &id, time_out)) {
        QLog::Log("[KeyPath] NetManaInterface.NetworkManager_ConnectAsynByDotted False");
        return -1;
    }
    return id;
}

int32_t NetManager::ConnectAsynByDotted(std::string_view IP, uint16_t port, uint64_t time_out) {
    // A string_view need not end in a zero byte, so a copy is made for c_str().
    const std::string ip(IP);
    int32_t h = handle();
    int32_t id = -1;
    if (!net::NetworkManager_ConnectAsynByDotted(&h, ip.c_str(), port, &id, time_out)) return -1;
    return id;
}

int32_t NetManager::ConnectAsynByWithDns(std::string_view IP, uint16_t port, uint64_t time_out) {
    const std::string host(IP);  // its UTF-8 bytes and a zero byte
    int32_t h = handle();
    int32_t id = -1;
    if (!net::NetworkManager_ConnectAsynByWithDns(&h, host.c_str(), port, &id, time_out)) return -1;
    return id;
}

void NetManager::ConnectAsync(std::string_view, int32_t) {
    throw std::logic_error("NetManager.ConnectAsync is not implemented");
}

// Takes no lock itself; a sender that may overlap destruction has to hold Protocal::SendLock(), on
// which the destructor waits.
bool NetManager::Send(uint32_t netid, const uint8_t* data, int32_t len) {
    int32_t h = handle();
    return net::NetworkManager_Send(&h, netid, data, len);
}

void NetManager::Disconnect(uint32_t netid) {
    QLog::Log("[keypath] NetManager.Disconnect {0}", netid);
    int32_t h = handle();
    net::NetworkManager_Disconnect(&h, netid);
}

std::string NetManager::GetPeerName(uint32_t netid) {
    const char* name = net::NetworkManager_GetPeerName(handle(), netid);
    // A null name becomes empty text, since a std::string must not be built from null. The result
    // is a copy and does not depend on the library's buffer.
    return name != nullptr ? name : "";
}

std::string NetManager::GetErrorString() {
    int32_t h = handle();
    const char* text = net::NetworkManager_GetErrorString(&h);
    return text != nullptr ? text : "";
}

void NetManager::SetFrameDealCount(int32_t count) {
    QLog::Log("[keypath] NetManager.SetFrameDelaCount    {0}", count);
    // No handle is passed, so this call does not depend on the one OnInit stores.
    net::NetworkManager_SetFrameDealCount(count);
}

void NetManager::SetPaused(int32_t paused) {
    QLog::Log("[keypath] NetManager.SetPaused    {0}", paused);
    net::NetworkManager_SetPaused(paused);
}

void NetManager::CleanError() {
    int32_t h = handle();
    net::NetworkManager_CleanError(&h);
}
