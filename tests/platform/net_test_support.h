/*
 * Records what the network library reports and supplies both ends of a connection for the tests.
 * The library calls the On functions during Manager::Update, each appends a Recorded to g_events,
 * and the tests read them back through Find. Update marks the running manager and thread in two
 * globals, from which Base works out whether a callback came at the right time. Reset has to run
 * between tests, as the recorder and some library settings are global. RawSocket and RawListener
 * bypass the manager, so a test can send broken or partial frames.
 */
#pragma once
// Helpers of the network tests: a recorder behind the library's plain callbacks, a manager that
// cleans up after itself, and raw blocking sockets for peers that misbehave on purpose.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/vyr_framing.h"
#include "platform/net/vyr_net.h"

namespace nettest {

namespace net = platform::net;

enum class Kind { kAccept, kRecv, kDisconnect, kConnect };

// One callback call. Which fields are filled depends on the kind: an accept has no id, body is set
// for kRecv only, and ok, handle, ip and port for kConnect only.
struct Recorded {
    Kind kind = Kind::kRecv;
    int32_t manager = 0;  // the handle whose Update delivered it
    uint32_t id = 0;
    std::vector<uint8_t> body;
    bool ok = false;
    int32_t handle = 0;
    uint32_t ip = 0;
    uint16_t port = 0;
    // Stays empty for a successful connect, for accepts and for received messages.
    std::string error;  // GetErrorString read inside the callback
    bool inside_update = false;
};

// The callbacks are plain functions, so what they see lives here; only the test thread touches it.
inline std::vector<Recorded> g_events;
// Handle of the manager whose Update is running, 0 in between; the plain callbacks have no other
// way to learn it.
inline int32_t g_updating = 0;
inline std::thread::id g_update_thread;

inline Recorded Base(Kind kind) {
    Recorded r;
    r.kind = kind;
    r.manager = g_updating;
    // Needs both an update under way and the same thread, so a callback from an I/O thread that
    // overlaps an Update is still caught.
    r.inside_update = g_updating != 0 && std::this_thread::get_id() == g_update_thread;
    return r;
}

inline void OnAccept() { g_events.push_back(Base(Kind::kAccept)); }

inline void OnRecv(uint32_t netid, const uint8_t* msg, int32_t len) {
    Recorded r = Base(Kind::kRecv);
    r.id = netid;
    // Copies the bytes, so the test can look at them after the callback has returned.
    r.body.assign(msg, msg + len);
    g_events.push_back(std::move(r));
}

inline void OnDisconnect(uint32_t netid) {
    Recorded r = Base(Kind::kDisconnect);
    r.id = netid;
    // Read here and not later, so the text is the one that belongs to this event; g_updating
    // stands in for the manager's handle.
    r.error = net::NetworkManager_GetErrorString(&g_updating);
    g_events.push_back(std::move(r));
}

inline void OnConnect(bool is_suc, int32_t handle, uint32_t net_id, uint32_t ip, uint16_t port) {
    Recorded r = Base(Kind::kConnect);
    r.ok = is_suc;
    r.handle = handle;
    r.id = net_id;
    r.ip = ip;
    r.port = port;
    if (!is_suc) r.error = net::NetworkManager_GetErrorString(&g_updating);
    g_events.push_back(std::move(r));
}

inline void Reset() {
    g_events.clear();
    g_updating = 0;
    // 0 lifts the delivery limit.
    net::NetworkManager_SetFrameDealCount(0);
    net::NetworkManager_SetPaused(0);
}

// Id 0 matches every connection. The pointers lead into g_events, so the next recorded event may
// invalidate them: call Find again after an Update instead of keeping its result.
inline std::vector<const Recorded*> Find(Kind kind, uint32_t id = 0) {
    std::vector<const Recorded*> out;
    for (const Recorded& r : g_events)
        if (r.kind == kind && (id == 0 || r.id == id)) out.push_back(&r);
    return out;
}

// A started manager with the recorder's callbacks; destroyed with the object.
class Manager {
public:
    explicit Manager(bool start = true) {
        net::NetworkManager_Init(&handle_);
        // Registered before the start, so no event can occur without the recorder in place.
        net::NetworkManager_RegisterCallback(&handle_, OnAccept, OnRecv, OnDisconnect, OnConnect);
        if (start) net::NetworkManager_Start(&handle_);
    }
    ~Manager() { net::NetworkManager_Destroy(&handle_); }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    int32_t* h() { return &handle_; }

    // One update; answers how many events it delivered.
    size_t Update() {
        // The callbacks run inside the library's Update and append to g_events, so the growth of
        // the list is the number of events delivered.
        const size_t before = g_events.size();
        g_updating = handle_;
        g_update_thread = std::this_thread::get_id();
        net::NetworkManager_Update(&handle_);
        g_updating = 0;
        return g_events.size() - before;
    }

    // Updates until done() holds; the limit only keeps a broken build from hanging.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the first update, so nothing is delivered if it already
        // holds.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Sleeps only when idle; as long as events keep coming the next update follows at
            // once.
            if (Update() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Waits for at least n and counts events already recorded, so n is a total for the test and
    // not a number of new ones.
    bool PumpUntilCount(Kind kind, size_t n, uint32_t id = 0) {
        return PumpUntil([&] { return Find(kind, id).size() >= n; });
    }

    bool Send(uint32_t id, const std::vector<uint8_t>& body) {
        return net::NetworkManager_Send(&handle_, id, body.data(), static_cast<int32_t>(body.size()));
    }

    std::string Error() { return net::NetworkManager_GetErrorString(&handle_); }

private:
    int32_t handle_ = 0;
};

// Builds a body from a four-byte type, lowest byte first, and the text. Message(1001, "hello")
// gives E9 03 00 00 and five letters, nine bytes.
inline std::vector<uint8_t> Message(uint32_t type, const std::string& payload = "") {
    std::vector<uint8_t> m = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                              static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24)};
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// In host byte order, so socket addresses need htonl.
inline constexpr uint32_t kLoopback = 0x7F000001u;

// --- raw blocking sockets -----------------------------------------------------------------------

inline void SetTimeouts(int fd, int seconds) {
    // With these limits a blocked call on a silent peer fails instead of hanging the test.
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Sole owner of a descriptor, with -1 for none. The declared moves rule out copies, so no
// descriptor is closed twice.
class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(int fd) : fd_(fd) {}
    ~RawSocket() { Close(); }
    RawSocket(RawSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    RawSocket& operator=(RawSocket&& o) noexcept {
        Close();
        fd_ = o.fd_;
        o.fd_ = -1;
        return *this;
    }

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    static RawSocket Connect(uint16_t port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(kLoopback);
        sa.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd);
            return RawSocket();
        }
        SetTimeouts(fd, 10);
        return RawSocket(fd);
    }

    bool WriteAll(const void* data, size_t len) {
        const auto* p = static_cast<const uint8_t*>(data);
        while (len > 0) {
            // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed peer into an error instead of a SIGPIPE that would end the test process.
            const ssize_t n = ::send(fd_, p, len, MSG_NOSIGNAL);
            if (n <= 0) return false;
            p += n;
            len -= static_cast<size_t>(n);
        }
        return true;
    }
    bool WriteFrame(const std::vector<uint8_t>& body) {
        std::vector<uint8_t> f;
        net::AppendFrame(f, body.data(), static_cast<uint32_t>(body.size()));
        return WriteAll(f.data(), f.size());
    }
    bool ReadAll(void* data, size_t len) {
        auto* p = static_cast<uint8_t*>(data);
        while (len > 0) {
            const ssize_t n = ::recv(fd_, p, len, 0);
            // End of stream and a timeout both count as failure, since the caller asked for
            // exactly len bytes.
            if (n <= 0) return false;
            p += n;
            len -= static_cast<size_t>(n);
        }
        return true;
    }
    bool ReadFrame(std::vector<uint8_t>& body) {
        uint8_t h[4];
        if (!ReadAll(h, 4)) return false;
        // The length prefix is read lowest byte first: 09 00 00 00 announces a body of nine bytes.
        const uint32_t len = h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24;
        body.resize(len);
        return len == 0 || ReadAll(body.data(), len);
    }
    // True once the peer has closed: a read gives end of stream.
    bool ReadsEnd() {
        uint8_t b;
        // Data still unread gives 1 and a timeout or reset gives -1, so only an orderly close
        // counts as the end.
        return ::recv(fd_, &b, 1, 0) == 0;
    }

private:
    int fd_ = -1;
};

// A listening socket on 127.0.0.1 that the test accepts from by hand.
class RawListener {
public:
    explicit RawListener(int backlog = 16) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(kLoopback);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(fd_, backlog);
        // The port was left at 0 in the bind, so the system chose one; getsockname writes it to
        // sa.
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        // The receive timeout also limits accept, so Accept gives an invalid socket if nobody
        // connects within 10 seconds.
        SetTimeouts(fd_, 10);
    }
    ~RawListener() { ::close(fd_); }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    uint16_t port() const { return port_; }
    RawSocket Accept() {
        const int fd = ::accept(fd_, nullptr, nullptr);
        if (fd >= 0) SetTimeouts(fd, 10);
        return RawSocket(fd);
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
inline uint16_t ClosedPort() {
    RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    ::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &len);
    // The port is read before s is destroyed, which closes the socket and releases the port. As
    // listen is never called, connects to it are refused.
    return ntohs(sa.sin_port);
}

}  // namespace nettest
