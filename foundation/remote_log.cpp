#include "foundation/remote_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/application.h"
#include "engine/utf.h"
#include "foundation/qlog.h"

namespace {

constexpr int kConnectTimeoutMs = 5000;

std::string ErrnoText(int e) { return std::strerror(e); }

}  // namespace

RemoteLog* RemoteLog::Instance() {
    // Never destroyed: log calls may come from other threads and from static destructors at exit.
    static RemoteLog* instance = new RemoteLog();
    return instance;
}

RemoteLog::RemoteLog() { m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

RemoteLog::~RemoteLog() {
    Stop();
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

std::string RemoteLog::BuildFrame(std::string_view text) {
    std::string f;
    f.reserve(4 + text.size());
    const auto n = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    f.append(text);
    return f;
}

std::string RemoteLog::BuildFrames(const LogItem& item) {
    std::string msg = engine::LogTypeName(item.type);
    msg += ":\t";
    msg += item.log;
    std::string out;
    out.reserve(msg.size() + 4 * (msg.size() / kMaxFrameText + 1));
    std::size_t pos = 0;
    while (pos < msg.size()) {
        // A piece ends before a character that would be cut.
        const std::size_t n = engine::utf::Utf8PrefixLength(std::string_view(msg).substr(pos), kMaxFrameText);
        out += BuildFrame(std::string_view(msg).substr(pos, n));
        pos += n;
    }
    return out;
}

void RemoteLog::Start(std::string host, int port) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_host = std::move(host);
        m_port = port;
        m_app = engine::Application::platformName();
        m_connectWanted = true;
        m_disconnectWanted.store(true);  // a connection to an earlier host is dropped first
        m_delay = m_firstDelay;
        m_nextAttempt = Clock::time_point{};
        if (!m_thread.joinable()) {
            m_stopping.store(false);
            m_thread = std::thread([this] { Run(); });
        }
    }
    Wake();
}

void RemoteLog::SendToServerLogHandler(std::string_view log, std::string_view /*stack*/, engine::LogType type) {
    if (log.empty()) return;
    bool wake = false;
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The stack text is never sent; it is not kept either.
        PushLocked(LogItem{std::string(log), std::string(), type});
        wake = m_idle;
    } catch (...) {
        return;  // logging never throws
    }
    if (wake) Wake();
}

void RemoteLog::Disconnect() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connect.load() == kDisconnected && !m_thread.joinable()) return;
        m_disconnectWanted.store(true);
        m_connect.store(kDisconnected);
    }
    Wake();
}

void RemoteLog::Stop() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping.store(true);
        t = std::move(m_thread);
    }
    Wake();
    if (t.joinable()) t.join();
    CloseSocket();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logList.clear();
    m_dropped.store(0);
    m_connect.store(kDisconnected);
    m_sending.store(0);
    m_host.clear();
    m_port = 0;
    m_connectWanted = false;
    m_disconnectWanted.store(false);
    m_idle = false;
    m_delay = m_firstDelay;
    m_nextAttempt = Clock::time_point{};
    m_stopping.store(false);
}

std::size_t RemoteLog::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logList.size();
}

void RemoteLog::SetQueueLimit(std::size_t lines) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = std::max<std::size_t>(1, lines);
    while (m_logList.size() > m_limit) {
        m_logList.pop_front();
        m_dropped.fetch_add(1);
    }
}

void RemoteLog::SetReconnectDelay(std::chrono::milliseconds first, std::chrono::milliseconds max) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firstDelay = std::max(first, std::chrono::milliseconds(0));
    m_maxDelay = std::max(max, m_firstDelay);
    m_delay = m_firstDelay;
}

void RemoteLog::PushLocked(LogItem item) {
    while (m_logList.size() >= m_limit) {
        m_logList.pop_front();
        m_dropped.fetch_add(1);
    }
    m_logList.push_back(std::move(item));
}

void RemoteLog::PushFrontLocked(LogItem item) {
    // Put back as the oldest line; with the queue full it is the one that goes.
    if (m_logList.size() >= m_limit) {
        m_dropped.fetch_add(1);
        return;
    }
    m_logList.push_front(std::move(item));
}

void RemoteLog::Wake() {
    if (m_wakeFd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof(one));
}

void RemoteLog::DrainWake() {
    std::uint64_t v = 0;
    [[maybe_unused]] auto n = ::read(m_wakeFd, &v, sizeof(v));
}

void RemoteLog::CloseSocket() {
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
    }
    m_socket = -1;
}

int RemoteLog::Connect(const std::string& host, int port, std::string& err) {
    if (port <= 0 || port > 65535) {
        err = "invalid port " + std::to_string(port);
        return -1;
    }
    // Names are resolved as well as numeric addresses; IPv4 only, like the server.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &res); rc != 0 || !res) {
        err = std::string("cannot resolve ") + host + ": " + ::gai_strerror(rc);
        if (res) ::freeaddrinfo(res);
        return -1;
    }
    sockaddr_in addr{};
    std::memcpy(&addr, res->ai_addr, sizeof(addr));
    ::freeaddrinfo(res);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = ErrnoText(errno);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 && errno != EINPROGRESS) {
        err = ErrnoText(errno);
        ::close(fd);
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            err = "connect timed out";
            ::close(fd);
            return -1;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        int rc = ::poll(fds, 2, static_cast<int>(left));
        if (rc < 0 && errno != EINTR) {
            err = ErrnoText(errno);
            ::close(fd);
            return -1;
        }
        if (fds[1].revents & POLLIN) DrainWake();
        if (m_stopping.load()) {
            err.clear();
            ::close(fd);
            return -1;
        }
        if (fds[0].revents != 0) break;
    }
    int soerr = 0;
    socklen_t len = sizeof(soerr);
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
    if (soerr != 0) {
        err = ErrnoText(soerr);
        ::close(fd);
        return -1;
    }
    return fd;
}

RemoteLog::SendEnd RemoteLog::SendAll(std::string& out, std::string& err) {
    while (!out.empty()) {
        pollfd fds[2] = {{m_socket, POLLOUT | POLLRDHUP, 0}, {m_wakeFd, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            err = ErrnoText(errno);
            return SendEnd::Failed;
        }
        if (fds[1].revents & POLLIN) DrainWake();
        if (m_stopping.load() || m_disconnectWanted.load()) return SendEnd::Interrupted;
        // The server never writes; a readable end means it has gone.
        if (fds[0].revents & (POLLRDHUP | POLLHUP)) return SendEnd::Closed;
        if (fds[0].revents & POLLERR) {
            int soerr = 0;
            socklen_t len = sizeof(soerr);
            ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &soerr, &len);
            if (soerr == EPIPE || soerr == ECONNRESET) return SendEnd::Closed;
            err = ErrnoText(soerr);
            return SendEnd::Failed;
        }
        if (!(fds[0].revents & POLLOUT)) continue;
        ssize_t n = ::send(m_socket, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return SendEnd::Closed;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        if (errno == EPIPE || errno == ECONNRESET) return SendEnd::Closed;
        err = ErrnoText(errno);
        return SendEnd::Failed;
    }
    return SendEnd::Sent;
}

void RemoteLog::Run() {
    std::string out;                  // frames not yet written: the start frame or one line
    std::optional<LogItem> current;  // the line in `out`, put back when its connection goes
    for (;;) {
        enum class Act { Wait, Idle, Connect, Send } act = Act::Wait;
        int waitMs = -1;
        std::string host;
        int port = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_idle = false;
            if (m_stopping.load()) break;
            if (m_disconnectWanted.exchange(false)) {
                if (current) PushFrontLocked(std::move(*current));
                current.reset();
                out.clear();
                CloseSocket();
                m_connect.store(kDisconnected);
                m_sending.store(0);
            }
            if (m_socket < 0) {
                const bool want = !m_host.empty() && (m_connectWanted || !m_logList.empty());
                const auto now = Clock::now();
                if (!want) {
                    act = Act::Wait;
                } else if (now < m_nextAttempt) {
                    act = Act::Wait;
                    waitMs = static_cast<int>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(m_nextAttempt - now).count() + 1);
                } else {
                    act = Act::Connect;
                    m_connectWanted = false;
                    m_connect.store(kConnecting);
                    host = m_host;
                    port = m_port;
                }
            } else {
                if (out.empty() && !m_logList.empty()) {
                    current = std::move(m_logList.front());
                    m_logList.pop_front();
                    out = BuildFrames(*current);
                }
                act = out.empty() ? Act::Idle : Act::Send;
                m_sending.store(act == Act::Send ? 1 : 0);
            }
            m_idle = act == Act::Wait || act == Act::Idle;
        }

        const char* warnFormat = nullptr;  // a warning for the facade, with warnText as {0}
        std::string warnText;
        bool closedWarning = false;
        switch (act) {
            case Act::Wait: {
                pollfd fd{m_wakeFd, POLLIN, 0};
                ::poll(&fd, 1, waitMs);
                DrainWake();
                break;
            }
            case Act::Idle: {
                pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_socket, POLLRDHUP, 0}};
                ::poll(fds, 2, -1);
                DrainWake();
                if (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    CloseSocket();
                    m_connect.store(kDisconnected);
                    closedWarning = true;
                }
                break;
            }
            case Act::Connect: {
                std::string err;
                int fd = Connect(host, port, err);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (fd >= 0) {
                    m_socket = fd;
                    m_connect.store(kConnected);
                    m_delay = m_firstDelay;
                    // After each connection the start frame goes first.
                    out = BuildFrame("CMD_START " + m_app + "\r\n");
                    current.reset();
                } else {
                    m_connect.store(kDisconnected);
                    m_nextAttempt = Clock::now() + m_delay;
                    m_delay = std::min(m_delay * 2, m_maxDelay);
                    warnFormat = "RemoteLog网络错误：{0}";
                    warnText = err;
                }
                break;
            }
            case Act::Send: {
                std::string err;
                SendEnd end = SendAll(out, err);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sending.store(0);
                if (end == SendEnd::Sent) {
                    current.reset();
                } else if (end != SendEnd::Interrupted) {
                    if (current) PushFrontLocked(std::move(*current));
                    current.reset();
                    out.clear();
                    CloseSocket();
                    m_connect.store(kDisconnected);
                    if (end == SendEnd::Closed) {
                        closedWarning = true;
                    } else {
                        warnFormat = "RemoteLog网络错误：{0} ";
                        warnText = err;
                    }
                }
                break;
            }
        }
        // Outside the lock: these lines come back into the queue through the facade.
        if (m_stopping.load()) continue;
        if (closedWarning) engine::Debug::LogWarning("RemoteLog网络连接已经断开。");
        if (warnFormat) QLog::LogWarning(warnFormat, warnText);
    }
    CloseSocket();
}
