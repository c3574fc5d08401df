/*
 * Runs a single-threaded poll loop that accepts loopback connections, cuts their bytes into framed
 * bodies and queues answers. Run does all the socket work on its own thread. Other threads change
 * only state guarded by mu_ and write a byte to a pipe, which ends the loop's untimed poll.
 * Received bytes go through a client's frame decoder to HandleBody, then QueueLocked appends the
 * answer to the client's output buffer and FlushLocked sends it. Waiting callers sleep on
 * changed_, which the loop notifies when clients or messages change.
 */
#include "tools/gameserver/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/net/vyr_framing.h"
#include "platform/net/vyr_net.h"

namespace gameserver {

namespace net = platform::net;

// State of one connection, used only with mu_ held. Output collects in out, and out_pos marks how
// much of it the socket has taken.
struct GameServer::Client {
    uint32_t id = 0;
    int fd = -1;
    net::FrameDecoder in;
    std::vector<uint8_t> out;
    size_t out_pos = 0;
    bool closing = false;  // close once out is written
    bool dead = false;
};

namespace {

std::string ErrnoText(int err) {
    char buf[128];
    return strerror_r(err, buf, sizeof buf);
}

// Puts the first four bytes together, lowest first: 00 E0 05 C1 gives 0xC105E000. A shorter body
// also yields 0, so HandleBody checks the size itself before it trusts the type.
uint32_t TypeOf(const std::vector<uint8_t>& body) {
    if (body.size() < 4) return 0;
    return static_cast<uint32_t>(body[0]) | static_cast<uint32_t>(body[1]) << 8 |
           static_cast<uint32_t>(body[2]) << 16 | static_cast<uint32_t>(body[3]) << 24;
}

}  // namespace

GameServer::GameServer(Options options) : options_(options) {}

GameServer::~GameServer() { Stop(); }

bool GameServer::Start(std::string* error) {
    // The message argument, with its errno text, is built before close() runs, so close() cannot
    // alter the reported error.
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        if (listen_fd_ >= 0) ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    };
    if (thread_.joinable()) return fail("the server is already running");
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return fail("socket: " + ErrnoText(errno));
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(options_.port);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return fail("bind 127.0.0.1:" + std::to_string(options_.port) + ": " + ErrnoText(errno));
    if (::listen(listen_fd_, SOMAXCONN) != 0) return fail("listen: " + ErrnoText(errno));
    // With port 0 the kernel picks the port at bind, so the real number has to be read back from
    // the socket.
    socklen_t len = sizeof sa;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) return fail("pipe: " + ErrnoText(errno));
    // Reset before the thread exists, so that a server started again after Stop does not leave Run
    // at once.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void GameServer::Stop() {
    // Makes a second Stop harmless, including the one from the destructor after an explicit call.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = true;
        Wake();
    }
    // The lock must be released before the join: Run needs mu_ to see stopping_ and would
    // otherwise wait forever.
    thread_.join();
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& [id, c] : clients_)
        if (c->fd >= 0) ::close(c->fd);
    clients_.clear();
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listen_fd_ = wake_[0] = wake_[1] = -1;
    // Wakes callers still in WaitForClients, since the client table is now empty.
    changed_.notify_all();
}

void GameServer::Wake() {
    const uint8_t b = 1;
    // The result can be ignored: the pipe is non-blocking, and a write that fails because it is
    // full means unread bytes already wait to wake poll.
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
}

void GameServer::SetReplies(uint32_t type, std::vector<std::vector<uint8_t>> replies) {
    std::lock_guard<std::mutex> lock(mu_);
    script_[type] = std::move(replies);
}

bool GameServer::Send(uint32_t client, const std::vector<uint8_t>& body) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = clients_.find(client);
    // A client on its way out takes no more output. For others the body is only queued here; the
    // server thread sends it after the wake-up.
    if (it == clients_.end() || it->second->dead || it->second->closing) return false;
    QueueLocked(*it->second, body);
    Wake();
    return true;
}

void GameServer::CloseClient(uint32_t client) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = clients_.find(client);
    if (it == clients_.end()) return;
    // Only marks the client. Run owns the closing of the socket, because it may be polling that
    // descriptor right now.
    it->second->closing = true;
    Wake();
}

std::vector<uint32_t> GameServer::clients() const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<uint32_t> ids;
    for (const auto& [id, c] : clients_)
        if (!c->dead) ids.push_back(id);
    return ids;
}

std::vector<Received> GameServer::received() const {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
}

size_t GameServer::received_count() const {
    std::lock_guard<std::mutex> lock(mu_);
    // Counts messages even when record is off and received_ stays empty, so WaitForReceived works
    // either way.
    return received_total_;
}

bool GameServer::WaitForReceived(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, limit, [&] { return received_total_ >= count; });
}

bool GameServer::WaitForClients(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, limit, [&] {
        size_t n = 0;
        for (const auto& [id, c] : clients_) n += c->dead ? 0 : 1;
        return n == count;
    });
}

// Appends one frame to the client's buffer without sending; the caller holds mu_. A body that
// cannot be enciphered is logged and dropped.
void GameServer::QueueLocked(Client& c, const std::vector<uint8_t>& body) {
    if (!options_.encode) {
        net::AppendFrame(c.out, body.data(), static_cast<uint32_t>(body.size()));
        return;
    }
    int32_t n = 0;
    uint8_t* sealed = net::xxtea_encrypt2(body.data(), static_cast<int32_t>(body.size()), &n);
    if (!sealed) {
        std::cerr << "gameserver: cannot encipher an answer of " << body.size() << " bytes\n";
        return;
    }
    net::AppendFrame(c.out, sealed, static_cast<uint32_t>(n));
    // The cipher allocated this buffer, so it goes back through the library's own free once
    // AppendFrame has used it.
    net::xxtea_free(sealed);
}

// Sends until the buffer is empty or the socket is full; false means the connection is lost. If 60
// of 100 bytes are taken, out_pos stays at 60 and a later call sends the other 40.
bool GameServer::FlushLocked(Client& c) {
    while (c.out_pos < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.out_pos, c.out.size() - c.out_pos, MSG_NOSIGNAL);
        if (n > 0) {
            c.out_pos += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full socket is no failure: out stays non-empty, which makes Run ask for POLLOUT.
            return true;
        } else {
            return false;
        }
    }
    c.out.clear();
    c.out_pos = 0;
    return true;
}

void GameServer::HandleBody(Client& c, std::vector<uint8_t>& body) {
    if (options_.encode) {
        int32_t n = 0;
        uint8_t* plain = net::xxtea_decrypt2(body.data(), static_cast<int32_t>(body.size()), &n);
        if (!plain) {
            std::cerr << "gameserver: client " << c.id << " sent a body that cannot be deciphered\n";
            // An undecipherable body is neither counted nor answered, and the connection stays
            // open.
            return;
        }
        // From here body holds plain bytes, so the type lookup, the record and the echo all see
        // them; QueueLocked enciphers an echo afresh.
        body.assign(plain, plain + n);
        net::xxtea_free(plain);
    }
    const uint32_t type = TypeOf(body);
    ++received_total_;
    if (options_.record) received_.push_back(Received{c.id, type, body});
    // Tested before the script table, so a scripted reply for this type is never used.
    if (body.size() >= 4 && type == kCloseCommandType) {
        c.closing = true;
        return;
    }
    if (body.size() >= 4) {
        if (auto it = script_.find(type); it != script_.end()) {
            for (const auto& reply : it->second) QueueLocked(c, reply);
            // Returning even after an empty list is what silences a type; falling through would
            // echo it.
            return;
        }
    }
    if (options_.echo) QueueLocked(c, body);
}

void GameServer::Run() {
    std::vector<pollfd> fds;
    // Runs parallel to fds: owners[i] is the client behind fds[i], with null for the pipe and the
    // listener. The pointers stay valid while poll runs unlocked, because clients are erased only
    // at the top of this loop or in Stop after the join.
    std::vector<Client*> owners;
    std::vector<uint8_t> chunk(64 * 1024);
    std::vector<uint8_t> body;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (stopping_) return;
            fds.clear();
            owners.clear();
            fds.push_back(pollfd{wake_[0], POLLIN, 0});
            fds.push_back(pollfd{listen_fd_, POLLIN, 0});
            owners.push_back(nullptr);
            owners.push_back(nullptr);
            bool changed = false;
            for (auto it = clients_.begin(); it != clients_.end();) {
                Client& c = *it->second;
                if (!c.dead && !FlushLocked(c)) c.dead = true;
                // A closing client goes only when its output is fully written; a dead one goes at
                // once.
                if (c.dead || (c.closing && c.out_pos == c.out.size())) {
                    ::close(c.fd);
                    it = clients_.erase(it);
                    changed = true;
                    continue;
                }
                // POLLOUT is requested only with output pending, since an idle socket is nearly
                // always writable and poll would spin. A closing client is no longer read.
                const short want = static_cast<short>((c.closing ? 0 : POLLIN) | (c.out.empty() ? 0 : POLLOUT));
                fds.push_back(pollfd{c.fd, want, 0});
                owners.push_back(&c);
                ++it;
            }
            if (changed) changed_.notify_all();
        }
        // An interrupted poll carries on below, where the revents, set to 0 for this turn, cause
        // no work.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            std::cerr << "gameserver: poll: " << ErrnoText(errno) << "\n";
            return;
        }
        std::lock_guard<std::mutex> lock(mu_);
        // Checked again because Stop may have run while poll waited without the lock.
        if (stopping_) return;
        if (fds[0].revents) {
            uint8_t buf[256];
            // Empties the pipe, so that many wake-ups cost one turn and poll does not return again
            // for old bytes.
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        bool changed = false;
        if (fds[1].revents & POLLIN) {
            // Takes every waiting connection until accept4 fails on the non-blocking listener. New
            // clients are polled from the next turn on, as fds is already built.
            for (;;) {
                const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto c = std::make_unique<Client>();
                c->id = next_client_++;
                c->fd = fd;
                clients_[c->id] = std::move(c);
                changed = true;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            Client& c = *owners[i];
            const short ev = fds[i].revents;
            if (ev == 0 || c.dead) continue;
            // Hang-ups and errors are read too, so that recv delivers any remaining data and then
            // reports the end.
            if (ev & (POLLIN | POLLHUP | POLLERR)) {
                for (;;) {
                    const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), 0);
                    if (n > 0) {
                        c.in.Feed(chunk.data(), static_cast<size_t>(n));
                        // One read can hold several frames or part of one. Frames after a close
                        // command are left unhandled.
                        while (!c.closing && c.in.Next(body)) {
                            HandleBody(c, body);
                            changed = true;
                        }
                        if (c.in.failed()) {
                            std::cerr << "gameserver: client " << c.id << ": " << c.in.error() << "\n";
                            c.dead = true;
                            break;
                        }
                        if (c.closing) break;
                        continue;
                    }
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                    c.dead = true;  // the client hung up or the connection failed
                    changed = true;
                    break;
                }
            }
            // Sends fresh answers now instead of after another poll; the next turn erases the
            // client if this fails.
            if (!c.dead && !FlushLocked(c)) c.dead = true;
        }
        if (changed) changed_.notify_all();
    }
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    // Options defaults echo to true for code that embeds the server; the command line turns it on
    // only by request.
    cl.options.echo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--echo") {
            cl.options.echo = true;
        } else if (arg == "--encode") {
            cl.options.encode = true;
        } else if (arg == "--port") {
            if (i + 1 >= argc) {
                cl.error = "--port needs a number";
                return cl;
            }
            const std::string v = argv[++i];
            char* end = nullptr;
            errno = 0;
            const unsigned long p = std::strtoul(v.c_str(), &end, 10);
            // Refuses 80x, where parsing stops at the x, and 70000, which is out of range. An
            // empty string needs its own test because end then points at the terminator, and a
            // minus sign because strtoul accepts one and wraps.
            if (v.empty() || *end != '\0' || errno != 0 || p > 65535 || v[0] == '-') {
                cl.error = "bad port: " + v;
                return cl;
            }
            cl.options.port = static_cast<uint16_t>(p);
        } else {
            cl.error = "unknown option: " + arg;
            return cl;
        }
    }
    return cl;
}

std::string Usage() {
    return "usage: gameserver [--port N] [--echo] [--encode] [--help]\n"
           "  --port N   listen on 127.0.0.1:N (0, the default, picks a free port)\n"
           "  --echo     send every message without a scripted answer back\n"
           "  --encode   bodies are enciphered with the network library's cipher\n"
           "  --help     show this text\n"
           "Prints \"listening 127.0.0.1:PORT\" once ready; stops on SIGINT or SIGTERM.\n";
}

}  // namespace gameserver
