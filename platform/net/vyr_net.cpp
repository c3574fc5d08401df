// Network managers: one I/O thread per started manager polls its sockets and queues what happens;
// NetworkManager_Update hands the queue to the callbacks on the caller's thread.
//
// Locks: mu_ guards the connections and the running state, qmu_ the event queue and the
// callbacks, emu_ the error text. When two are needed, mu_ is taken first. Only the I/O thread
// closes a socket that has been registered, always under mu_, so Send may write to it directly.

#include "platform/net/vyr_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/debug.h"
#include "platform/net/vyr_framing.h"

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// Above this many undelivered bytes the sockets are not read until Update catches up, so a paused
// or slow caller cannot make the queue grow without bound.
constexpr size_t kMaxQueuedBytes = 32u << 20;
// Output a peer has not taken yet; beyond it Send refuses.
constexpr size_t kMaxSendBacklog = 64u << 20;
// How long a connection closed from our side may take to flush its output.
constexpr auto kCloseFlushTime = std::chrono::milliseconds(2000);
// How long after the last caller's wait the I/O thread leaves reading to the callers: the most a
// message can sit unread once callers stop waiting.
constexpr auto kCallerReadGrace = std::chrono::milliseconds(10);
// Size of one recv. ReadLocked takes a result smaller than its buffer to mean an emptied socket,
// so the I/O thread and the waiting callers both keep their buffers at exactly this length.
constexpr size_t kReadChunk = 64 * 1024;
// Per connection and poll round, so one busy peer cannot starve the others.
constexpr size_t kReadPerPass = 1024 * 1024;

// The most messages one Update delivers, shared by all managers of the process; zero or a negative
// count means no limit.
std::atomic<int32_t> g_frame_deal_count{0};
std::atomic<bool> g_paused{false};

// The GNU strerror_r may return a fixed text without touching buf, so the result is built from the
// return value and not from the buffer.
std::string ErrnoText(int err) {
    char buf[128];
    return strerror_r(err, buf, sizeof buf);
}

// One address to try, with room for IPv4 or IPv6; len is the real size of the address, which
// connect needs.
struct Target {
    sockaddr_storage addr{};
    socklen_t len = 0;
};

// An IPv6 address is put in brackets so that its own colons cannot be confused with the one before
// the port, as in [::1]:80. Other address families give an empty text.
std::string AddressText(const sockaddr* sa) {
    char host[INET6_ADDRSTRLEN] = {0};
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
    }
    if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    return "";
}

// The callbacks' form of an address: IPv4 in host order (0 for IPv6) and the port.
void AddressParts(const sockaddr* sa, uint32_t& ip4, uint16_t& port) {
    ip4 = 0;
    port = 0;
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        ip4 = ntohl(in->sin_addr.s_addr);
        port = ntohs(in->sin_port);
    } else if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        port = ntohs(in6->sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
            uint32_t v;
            std::memcpy(&v, in6->sin6_addr.s6_addr + 12, 4);
            ip4 = ntohl(v);
        }
    }
}

// Switches off the delay TCP applies to small writes, so a short frame leaves at once. The result
// is not checked because the connection works without the option, only with more latency.
void SetNoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

enum class EventKind { kAccept, kRecv, kDisconnect, kConnect };

// One entry of the queue between the reading threads and Update. Only kRecv fills body; ok, ip and
// port belong to kConnect; error goes with a disconnect or a failed connect.
struct Event {
    EventKind kind = EventKind::kRecv;
    uint32_t id = 0;
    bool ok = false;
    uint32_t ip = 0;
    uint16_t port = 0;
    std::vector<uint8_t> body;
    std::string error;

    // The fixed size is counted too, so a flood of empty messages also reaches the queue limit.
    size_t Weight() const { return sizeof(Event) + body.size(); }
};

// A connect by name runs through the first four states in order, though a connect that succeeds at
// once skips kConnecting. Accepted sockets and those of the blocking Connect enter at kConnected.
enum class State {
    kResolving,   // the host name is with a resolver thread
    kPending,     // addresses known; the I/O thread starts the connect
    kConnecting,  // non-blocking connect in progress
    kConnected,
    kListening,
    kClosing,     // closed from our side; flushing its output
};

// Shared between conns_ and the lists of connections being polled, so an entry erased during a
// poll stays valid until that list is cleared. Its fields are read and changed with mu_ held.
struct Conn {
    uint32_t id = 0;
    State state = State::kPending;
    int fd = -1;
    bool async = false;  // the outcome goes to the connect callback
    // Set instead of erasing at once, since the code that closes a connection is often called from
    // a loop over conns_; SweepLocked removes the entry afterwards.
    bool dead = false;   // to be removed from the map
    std::vector<Target> targets;
    // Index of the next address to try. It survives a failed attempt, so StartConnectLocked
    // carries on where it left off.
    size_t next_target = 0;
    // Used for two limits: the time allowed for an asynchronous connect, then the flush time once
    // the connection is closing. A finished connect clears it.
    bool has_deadline = false;
    Clock::time_point deadline{};
    std::string host;
    std::string peer;
    uint32_t ip4 = 0;
    uint16_t port = 0;
    std::vector<uint8_t> out;
    // Bytes of out before this offset have been sent; FlushLocked drops them in larger steps.
    size_t out_pos = 0;
    FrameDecoder in;
    std::string error;  // why the last connect attempt failed

    bool HasOutput() const { return out_pos < out.size(); }
};

struct Callbacks {
    DelegateAccept accept = nullptr;
    DelegateRecv recv = nullptr;
    DelegateDisconnect disconnect = nullptr;
    DelegateConnect connect = nullptr;
};

class Manager;

// The name lookups of every manager, on at most kMaxResolverThreads threads: a lookup cannot be
// interrupted, so its thread is detached, and a storm of connects by name must not start one
// thread each. Lookups wait their turn in arrival order. The pool is never destroyed: a detached
// thread may outlive the statics of the process.
class ResolverPool {
public:
    struct Job {
        std::weak_ptr<Manager> manager;
        uint32_t id = 0;
        std::string host;
        uint16_t port = 0;
    };

    // Created at the first use, which C++ makes safe for several threads arriving together.
    static ResolverPool& Instance() {
        static auto* pool = new ResolverPool();
        return *pool;
    }

    // False when no thread could be started and none runs to take the job.
    bool Submit(Job job);
    ResolverStats Stats();

private:
    void Work();

    std::mutex mu_;
    std::deque<Job> jobs_;
    // Threads started that have not yet found the queue empty. Work lowers it under the same lock
    // that showed the queue empty, so Submit cannot count on a thread that is about to leave.
    int running_ = 0;
    int peak_ = 0;
    bool waitLogged_ = false;  // for this storm: reset once the queue has drained
};

class Manager : public std::enable_shared_from_this<Manager> {
public:
    // Without the ready pipe the manager still works: WaitForEvents then falls back to the
    // condition variable.
    Manager() {
        if (::pipe2(ready_, O_NONBLOCK | O_CLOEXEC) != 0) ready_[0] = ready_[1] = -1;
    }
    ~Manager() {
        Stop();
        for (int fd : ready_)
            if (fd >= 0) ::close(fd);
    }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Replaces all four pointers under qmu_. Update copies them for each event under the same
    // lock, so it never sees a mixture of old and new callbacks.
    void RegisterCallbacks(const Callbacks& cb) {
        std::lock_guard<std::mutex> lock(qmu_);
        callbacks_ = cb;
    }

    void Start();
    void Stop();
    void Update();
    bool WaitForEvents(std::chrono::milliseconds limit);
    bool Listen(uint16_t port, int32_t backlog, int32_t* id, const std::string& bind);
    bool Connect(uint32_t ip, uint16_t port, int32_t* id, uint64_t time_out);
    bool ConnectDotted(const char* ip, uint16_t port, int32_t* id, uint64_t time_out);
    bool ConnectResolved(const char* host, uint16_t port, int32_t* id, uint64_t time_out);
    bool Send(uint32_t id, const uint8_t* data, int32_t len);
    void Disconnect(uint32_t id);
    std::string PeerName(uint32_t id);

    std::string Error() {
        std::lock_guard<std::mutex> lock(emu_);
        return error_;
    }
    void SetError(std::string text) {
        std::lock_guard<std::mutex> lock(emu_);
        error_ = std::move(text);
    }
    void CleanError() { SetError(std::string()); }

private:
    void Run();

public:
    void OnResolved(uint32_t id, std::vector<Target> targets, const std::string& error);
    // The connection still waits for its lookup (not timed out, closed or stopped meanwhile).
    bool Resolving(uint32_t id) {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = conns_.find(id);
        return running_ && it != conns_.end() && it->second->state == State::kResolving;
    }

private:
    // All below: mu_ held.
    bool Fail(const std::string& text) {
        SetError(text);
        return false;
    }
    uint32_t NewIdLocked();
    void WakeLocked();
    void DrainWakeLocked();
    void CloseFdLocked(Conn& c);
    void PrepareLocked(std::vector<pollfd>& fds, std::vector<std::shared_ptr<Conn>>& owners, int& timeout_ms,
                       std::vector<Event>& events);
    void HandleLocked(const std::shared_ptr<Conn>& c, short revents, std::vector<uint8_t>& chunk,
                      std::vector<Event>& events);
    void StartConnectLocked(Conn& c, std::vector<Event>& events);
    void ConnectedLocked(Conn& c, std::vector<Event>& events);
    void FailConnectLocked(Conn& c, const std::string& why, std::vector<Event>& events);
    void DropLocked(Conn& c, const std::string& why, std::vector<Event>& events);
    void AcceptLocked(Conn& listener, std::vector<Event>& events);
    void ReadLocked(Conn& c, std::vector<uint8_t>& chunk, std::vector<Event>& events);
    bool FlushLocked(Conn& c);
    void SweepLocked();
    void PushEventsLocked(std::vector<Event>& events);
    std::shared_ptr<Conn> AddLocked(State state);

    std::mutex ctl_mu_;  // serialises Start and Stop

    std::mutex mu_;
    std::map<uint32_t, std::shared_ptr<Conn>> conns_;
    // Where the search for a free id starts; it moves on after each use, so an id just released is
    // not handed out again straight away.
    uint32_t next_id_ = 1;
    // Stays true during Stop until the I/O thread has been joined; stopping_ covers the time
    // between.
    bool running_ = false;
    bool stopping_ = false;
    // Non-blocking pipe that interrupts the I/O thread's poll: index 0 is the end it polls, index
    // 1 the end WakeLocked writes to.
    int wake_[2] = {-1, -1};
    std::thread io_;

    std::mutex qmu_;
    std::deque<Event> queue_;
    // Mirrors queue_.size() so an update with nothing to do stays off qmu_, which the I/O
    // thread needs.
    std::atomic<size_t> queued_{0};
    // Callers waiting for the queue to fill: a batch wakes them once, whatever its length, through
    // the condition or (a caller polling the sockets itself) the ready pipe.
    std::condition_variable queued_cv_;
    int waiters_ = 0;
    int ready_[2] = {-1, -1};
    // Callers inside WaitForEvents, and when the last one left (steady-clock ticks). While callers
    // wait often, they read the connected sockets and the I/O thread leaves them be: two readers
    // woken by one message would fight over the connections.
    std::atomic<int> callers_reading_{0};
    std::atomic<Clock::rep> last_caller_wait_{0};
    // Sum of Weight() over queue_. Each place that adds or removes an event must adjust it under
    // qmu_, or reading would stop too early or too late.
    size_t queued_bytes_ = 0;
    // Remembers that the I/O thread held reading back, so that Update wakes it once the queue has
    // shrunk.
    bool read_blocked_ = false;
    Callbacks callbacks_;

    std::mutex emu_;
    std::string error_;

    // Lets one Update run at a time. A second thread, or a callback calling Update again, returns
    // at once, which keeps events from being delivered out of order.
    std::atomic<bool> updating_{false};
};

// --- lifecycle --------------------------------------------------------------------------------

void Manager::Start() {
    // Taken before mu_, as in Stop, so a Start that arrives during a Stop waits until the old
    // thread is gone.
    std::lock_guard<std::mutex> ctl(ctl_mu_);
    std::lock_guard<std::mutex> lock(mu_);
    if (running_) return;
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        SetError("cannot start the network manager: " + ErrnoText(errno));
        wake_[0] = wake_[1] = -1;
        return;
    }
    // Set before the thread exists; Run cannot look at it or at stopping_ until this function lets
    // go of mu_.
    running_ = true;
    stopping_ = false;
    try {
        io_ = std::thread([this] { Run(); });
    } catch (const std::exception& e) {
        // Puts back the state of a manager that was never started, so a later Start can try again.
        running_ = false;
        ::close(wake_[0]);
        ::close(wake_[1]);
        wake_[0] = wake_[1] = -1;
        SetError(std::string("cannot start the network thread: ") + e.what());
    }
}

// Ends the I/O thread and throws away the connections and the undelivered events. No disconnect
// callbacks are made for them, and a manager that is not running is left as it is.
void Manager::Stop() {
    std::lock_guard<std::mutex> ctl(ctl_mu_);
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!running_) return;
        stopping_ = true;
        WakeLocked();
    }
    // Joined without mu_, which Run needs to notice stopping_ and to close the sockets; holding it
    // here would deadlock.
    io_.join();
    {
        std::lock_guard<std::mutex> lock(mu_);
        conns_.clear();  // their sockets were closed by the I/O thread on its way out
        running_ = false;
        stopping_ = false;
        ::close(wake_[0]);
        ::close(wake_[1]);
        wake_[0] = wake_[1] = -1;
    }
    // With the I/O thread gone, the counters are reset together with the queue, so a manager
    // started again begins with reading allowed.
    std::lock_guard<std::mutex> q(qmu_);
    queue_.clear();
    queued_.store(0);
    queued_bytes_ = 0;
    read_blocked_ = false;
}

void Manager::WakeLocked() {
    if (wake_[1] < 0) return;
    const uint8_t b = 1;
    // A full pipe already means a pending wake-up.
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
}

// Reads until the non-blocking pipe is empty: many wake-ups collapse into one, and poll does not
// report the old bytes again.
void Manager::DrainWakeLocked() {
    uint8_t buf[256];
    while (::read(wake_[0], buf, sizeof buf) > 0) {
    }
}

uint32_t Manager::NewIdLocked() {
    // Ids stay within int32 because the client carries them in int32 answers.
    for (;;) {
        const uint32_t id = next_id_;
        // Goes back to 1 after INT32_MAX, so 0 is never an id.
        next_id_ = next_id_ >= static_cast<uint32_t>(INT32_MAX) ? 1 : next_id_ + 1;
        if (conns_.find(id) == conns_.end()) return id;
    }
}

// Puts the new entry into conns_ at once. The caller fills in the socket and the rest before
// releasing mu_, so no other thread sees it half built.
std::shared_ptr<Conn> Manager::AddLocked(State state) {
    auto c = std::make_shared<Conn>();
    c->id = NewIdLocked();
    c->state = state;
    conns_[c->id] = c;
    return c;
}

void Manager::CloseFdLocked(Conn& c) {
    if (c.fd >= 0) ::close(c.fd);
    // The number may be reused by the system as soon as it is closed. Resetting it prevents a
    // second close and makes the fd comparison after a poll fail for this connection.
    c.fd = -1;
}

// --- delivery ---------------------------------------------------------------------------------

void Manager::PushEventsLocked(std::vector<Event>& events) {
    if (events.empty()) return;
    bool waiting = false;
    {
        // One lock for the whole batch: what one read brought in becomes visible to Update at once.
        std::lock_guard<std::mutex> q(qmu_);
        for (Event& e : events) {
            // Weighed before the move, which takes the body away.
            queued_bytes_ += e.Weight();
            queue_.push_back(std::move(e));
        }
        queued_.store(queue_.size());
        waiting = waiters_ > 0;
    }
    events.clear();
    // After the lock is let go, so the woken caller finds it free.
    if (waiting) {
        queued_cv_.notify_all();
        if (ready_[1] >= 0) {
            const uint8_t b = 1;
            // A full pipe already means a pending wake-up.
            [[maybe_unused]] ssize_t n = ::write(ready_[1], &b, 1);
        }
    }
}

// Returns true as soon as the queue holds something, without running any callback; the caller
// follows with Update. While it waits it also reads the connected sockets and queues what they
// bring.
bool Manager::WaitForEvents(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    {
        std::unique_lock<std::mutex> q(qmu_);
        if (!queue_.empty()) return true;
        // Here the caller only sleeps and does not announce itself in callers_reading_, so the I/O
        // thread goes on reading the connections.
        if (ready_[0] < 0) {
            ++waiters_;
            const bool got = queued_cv_.wait_for(q, limit, [this] { return !queue_.empty(); });
            --waiters_;
            return got;
        }
    }
    // The caller polls the connected sockets itself, beside the I/O thread, and reads what comes
    // in: an answer reaches it with the kernel's wake-up alone, not a second one from the I/O
    // thread. What that thread reads first wakes it through the ready pipe.
    thread_local std::vector<pollfd> fds;
    // Keeps each polled connection alive while mu_ is not held. Index for index it matches fds,
    // with an empty entry for the pipe.
    thread_local std::vector<std::shared_ptr<Conn>> owners;
    thread_local std::vector<uint8_t> chunk;
    thread_local std::vector<Event> events;
    struct Reading {
        Manager& m;
        explicit Reading(Manager& manager) : m(manager) { m.callers_reading_.fetch_add(1); }
        // The time is stored before the count drops. PrepareLocked looks at the count first, so if
        // it finds zero it also finds the fresh time, and the grace period starts without a gap.
        ~Reading() {
            m.last_caller_wait_.store(Clock::now().time_since_epoch().count());
            m.callers_reading_.fetch_sub(1);
        }
    } reading(*this);
    for (;;) {
        fds.clear();
        owners.clear();
        fds.push_back(pollfd{ready_[0], POLLIN, 0});
        owners.push_back(nullptr);
        bool blocked;
        {
            std::lock_guard<std::mutex> q(qmu_);
            if (!queue_.empty()) return true;
            // Raised in the same locked section that found the queue empty. A batch pushed from
            // now on sees a waiter and writes to the ready pipe, so it cannot slip in unnoticed
            // before the poll.
            ++waiters_;
            // A caller holds back for longer than the I/O thread: once read_blocked_ is set, it
            // reads again only after Update has brought the queue down to half the limit.
            blocked = read_blocked_ || queued_bytes_ > kMaxQueuedBytes;
        }
        if (!blocked) {
            // Taken only after qmu_ has been released, because the lock order is mu_ first.
            std::lock_guard<std::mutex> lock(mu_);
            if (running_ && !stopping_)
                for (auto& [id, cp] : conns_)
                    if (!cp->dead && cp->state == State::kConnected && cp->fd >= 0) {
                        fds.push_back(pollfd{cp->fd, POLLIN, 0});
                        owners.push_back(cp);
                    }
        }
        // Rounded up, so a remaining 0.4 ms polls for 1 ms instead of spinning with a timeout of
        // zero.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        const int r = left > 0 ? ::poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(left, INT_MAX))) : 0;
        {
            std::lock_guard<std::mutex> q(qmu_);
            // This thread stops counting as a waiter before it pushes events itself, so its own
            // batch does not write a wake-up into the pipe unless another caller waits.
            --waiters_;
        }
        // Empties the pipe so the next poll can sleep. A byte left from an earlier batch costs one
        // extra turn of the loop, since the queue is checked again below.
        if (r > 0 && fds[0].revents != 0) {
            uint8_t buf[256];
            while (::read(ready_[0], buf, sizeof buf) > 0) {
            }
        }
        if (r > 0 && fds.size() > 1) {
            std::lock_guard<std::mutex> lock(mu_);
            if (running_ && !stopping_) {
                // The buffer is empty when a thread comes here for the first time. Its size must
                // be exact because ReadLocked compares each read with it.
                if (chunk.size() != kReadChunk) chunk.resize(kReadChunk);
                // A connection dropped here is closed and marked dead, but its entry stays in
                // conns_ until the I/O thread sweeps.
                bool dropped = false;
                for (size_t i = 1; i < fds.size(); ++i) {
                    Conn& c = *owners[i];
                    // Closed or replaced since the poll: the I/O thread has it.
                    if (fds[i].revents == 0 || c.dead || c.fd != fds[i].fd || c.state != State::kConnected) continue;
                    ReadLocked(c, chunk, events);
                    dropped |= c.dead;
                }
                PushEventsLocked(events);
                // The I/O thread polls a socket that is gone: it must build its set again.
                if (dropped) WakeLocked();
            }
        }
        owners.clear();  // no connection outlives its manager's use in a kept list
        {
            // Looks at the queue rather than at what this thread read, since the I/O thread may
            // have filled it, or another thread's Update may have emptied it already.
            std::lock_guard<std::mutex> q(qmu_);
            if (!queue_.empty()) return true;
        }
        if (Clock::now() >= until) return false;
    }
}

// Delivers queued events on the calling thread, one at a time and with no lock held during a
// callback, so a callback may send, disconnect or register other callbacks.
void Manager::Update() {
    // The cheap test comes first, so an idle call never sets updating_ and need not clear it.
    if (queued_.load() == 0 || updating_.exchange(true)) return;
    const int32_t budget = g_frame_deal_count.load();
    int32_t delivered = 0;
    bool unblock = false;
    // Gives an empty message a valid pointer, so the receive callback gets a non-null address even
    // when the length is 0.
    static const uint8_t kEmpty = 0;
    // Tested before each event, so a callback that pauses delivery stops it after the current one;
    // the rest stays queued.
    while (!g_paused.load()) {
        Event ev;
        Callbacks cb;
        {
            std::lock_guard<std::mutex> q(qmu_);
            if (queue_.empty()) break;
            // Only messages count against the budget. With a budget of 2 and the queue recv, recv,
            // disconnect, recv, the first three are delivered and the last waits for the next
            // Update.
            if (queue_.front().kind == EventKind::kRecv && budget > 0 && delivered >= budget) break;
            ev = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size());
            queued_bytes_ -= ev.Weight();
            // Waits for the queue to fall to half of its 32 MiB limit, that is 16 MiB, so the I/O
            // thread is not woken for every message around the limit.
            if (read_blocked_ && queued_bytes_ <= kMaxQueuedBytes / 2) {
                read_blocked_ = false;
                unblock = true;
            }
            cb = callbacks_;
        }
        switch (ev.kind) {
        case EventKind::kRecv:
            ++delivered;
            if (cb.recv)
                cb.recv(ev.id, ev.body.empty() ? &kEmpty : ev.body.data(), static_cast<int32_t>(ev.body.size()));
            break;
        case EventKind::kDisconnect:
            // The text is set before the callback runs, so the callback can already ask for the
            // reason.
            SetError(ev.error);
            if (cb.disconnect) cb.disconnect(ev.id);
            break;
        case EventKind::kConnect:
            if (!ev.ok) SetError(ev.error);
            // The id is passed twice, once signed and once unsigned; NewIdLocked keeps it within
            // int32, so both have the same value.
            if (cb.connect) cb.connect(ev.ok, static_cast<int32_t>(ev.id), ev.id, ev.ip, ev.port);
            break;
        case EventKind::kAccept:
            if (cb.accept) cb.accept();
            break;
        }
    }
    // Left until the loop is over because the wake-up needs mu_, which must not be taken while
    // qmu_ is held. One wake-up serves the whole call.
    if (unblock) {
        std::lock_guard<std::mutex> lock(mu_);
        if (running_) WakeLocked();
    }
    updating_.store(false);
}

// --- caller-side operations -------------------------------------------------------------------

bool Manager::Listen(uint16_t port, int32_t backlog, int32_t* id, const std::string& bind) {
    if (!id) return Fail("listen: no place for the connection id");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // A numeric address is required, so this call never waits for a name server.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* res = nullptr;
    // Without a bind address the socket listens on all IPv4 interfaces.
    const std::string host = bind.empty() ? "0.0.0.0" : bind;
    if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res); rc != 0 || !res)
        return Fail("listen: bad bind address " + host + ": " + ::gai_strerror(rc));
    const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ::freeaddrinfo(res);
        return Fail("listen: " + ErrnoText(errno));
    }
    // Allows the port to be bound again while connections of an earlier listener are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, res->ai_addr, res->ai_addrlen) != 0 || ::listen(fd, backlog > 0 ? backlog : SOMAXCONN) != 0) {
        // Saved first, because the cleanup calls may overwrite errno before the text is made.
        const int err = errno;
        ::freeaddrinfo(res);
        ::close(fd);
        return Fail("listen on " + host + ":" + std::to_string(port) + " failed: " + ErrnoText(err));
    }
    ::freeaddrinfo(res);
    // Asks for the address really bound. With port 0 the kernel picks a port, and PeerName on the
    // listener then shows the one chosen.
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);

    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) {
        ::close(fd);
        return Fail("listen: the network manager is not started");
    }
    auto c = AddLocked(State::kListening);
    c->fd = fd;
    c->peer = AddressText(reinterpret_cast<sockaddr*>(&local));
    *id = static_cast<int32_t>(c->id);
    // The I/O thread may be asleep with an older poll set; it must rebuild the set to watch the
    // new socket.
    WakeLocked();
    return true;
}

// Blocks the calling thread until the outcome is known and queues no connect event: the return
// value is the answer. time_out is in milliseconds, and 0 waits without a limit.
bool Manager::Connect(uint32_t ip, uint16_t port, int32_t* id, uint64_t time_out) {
    if (!id) return Fail("connect: no place for the connection id");
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!running_) return Fail("connect: the network manager is not started");
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ip);
    sa.sin_port = htons(port);
    const std::string where = AddressText(reinterpret_cast<sockaddr*>(&sa));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail("connect to " + where + " failed: " + ErrnoText(errno));
    // Until the socket is registered this function owns it, so each failure after its creation
    // must go through here to close it.
    auto fail = [&](const std::string& why) {
        ::close(fd);
        return Fail("connect to " + where + " failed: " + why);
    };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) return fail(ErrnoText(errno));
        const auto deadline = Clock::now() + std::chrono::milliseconds(time_out);
        for (;;) {
            int wait_ms = -1;
            if (time_out > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                // Whole milliseconds are counted, so less than one remaining already counts as
                // timed out. The time is worked out anew after an interrupted poll, so signals do
                // not extend it.
                if (left.count() <= 0) return fail("timed out");
                wait_ms = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
            }
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, wait_ms);
            if (r > 0) break;
            if (r == 0) return fail("timed out");
            if (errno != EINTR) return fail(ErrnoText(errno));
        }
        // The socket becomes writable when the attempt ends, whether it worked or not; SO_ERROR
        // tells which.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) return fail(ErrnoText(err));
    }
    SetNoDelay(fd);

    // mu_ was not held during the wait, so the manager may have stopped meanwhile. The check and
    // the registration share one lock, and a socket can no longer enter a stopped manager.
    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) return fail("the network manager stopped");
    auto c = AddLocked(State::kConnected);
    c->fd = fd;
    c->peer = where;
    c->ip4 = ip;
    c->port = port;
    *id = static_cast<int32_t>(c->id);
    WakeLocked();
    return true;
}

// Only registers the address and returns; the I/O thread makes the connection and the connect
// callback reports the outcome. A true result therefore means accepted for connecting, not
// connected.
bool Manager::ConnectDotted(const char* ip, uint16_t port, int32_t* id, uint64_t time_out) {
    if (!id || !ip) return Fail("connect: missing address or id");
    Target t;
    auto* sa = reinterpret_cast<sockaddr_in*>(&t.addr);
    if (::inet_pton(AF_INET, ip, &sa->sin_addr) != 1)
        return Fail(std::string("connect: not a dotted IPv4 address: ") + ip);
    sa->sin_family = AF_INET;
    sa->sin_port = htons(port);
    t.len = sizeof(sockaddr_in);

    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) return Fail("connect: the network manager is not started");
    // With the address already known, the entry skips kResolving and waits for the next
    // PrepareLocked.
    auto c = AddLocked(State::kPending);
    c->async = true;
    c->host = ip;
    c->targets.push_back(t);
    if (time_out > 0) {
        c->has_deadline = true;
        c->deadline = Clock::now() + std::chrono::milliseconds(time_out);
    }
    *id = static_cast<int32_t>(c->id);
    WakeLocked();
    return true;
}

// Registers the connection first, so its id exists while the name is being looked up, then passes
// the lookup to the pool. Only the id is kept across the gap between the two locks, since the
// entry may vanish in that time.
bool Manager::ConnectResolved(const char* host, uint16_t port, int32_t* id, uint64_t time_out) {
    if (!id || !host || host[0] == '\0') return Fail("connect: missing host or id");
    uint32_t cid = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!running_) return Fail("connect: the network manager is not started");
        auto c = AddLocked(State::kResolving);
        c->async = true;
        c->host = host;
        if (time_out > 0) {
            c->has_deadline = true;
            c->deadline = Clock::now() + std::chrono::milliseconds(time_out);
        }
        cid = c->id;
    }
    // The lookup reports back only when the manager still exists; a stopped or destroyed one
    // simply ignores it.
    if (!ResolverPool::Instance().Submit({weak_from_this(), cid, std::string(host), port})) {
        std::lock_guard<std::mutex> lock(mu_);
        // Erasing by id does no harm if the entry has already gone.
        conns_.erase(cid);
        return Fail("connect: cannot start the resolver");
    }
    *id = static_cast<int32_t>(cid);
    return true;
}

// Runs on a resolver thread. An id that was closed or timed out during the lookup no longer
// matches the state test, and its late answer is dropped.
void Manager::OnResolved(uint32_t id, std::vector<Target> targets, const std::string& error) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = conns_.find(id);
    if (!running_ || it == conns_.end() || it->second->state != State::kResolving) return;
    Conn& c = *it->second;
    std::vector<Event> events;
    if (targets.empty()) {
        FailConnectLocked(c, error, events);
        PushEventsLocked(events);
        // Comes last because it frees the entry c refers to.
        SweepLocked();
        return;
    }
    c.targets = std::move(targets);
    c.state = State::kPending;
    WakeLocked();
}

// --- name lookups ---------------------------------------------------------------------------

bool ResolverPool::Submit(Job job) {
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.push_back(std::move(job));
    // At the limit the job simply stays in the queue: each running thread takes further jobs until
    // none is left.
    if (running_ >= kMaxResolverThreads) {
        if (!waitLogged_) {
            waitLogged_ = true;
            engine::Debug::LogWarning("name lookups wait: all " + std::to_string(kMaxResolverThreads) +
                                      " resolver threads are busy");
        }
        return true;
    }
    try {
        // Started with mu_ held. The new thread has to wait for that lock in Work, so it cannot
        // lower running_ before it has been counted below.
        std::thread([this] { Work(); }).detach();
    } catch (const std::exception&) {
        if (running_ > 0) return true;  // a running thread takes the job
        // The lock was never released, so the last entry is still the job added above; false then
        // means that nothing of it remains.
        jobs_.pop_back();
        return false;
    }
    peak_ = std::max(peak_, ++running_);
    return true;
}

ResolverStats ResolverPool::Stats() {
    std::lock_guard<std::mutex> lock(mu_);
    ResolverStats s;
    s.running = running_;
    s.peak = peak_;
    s.waiting = static_cast<int>(jobs_.size());
    return s;
}

// Takes jobs until the queue is empty, then ends its thread. No idle threads are kept, and the
// next Submit starts a new one.
void ResolverPool::Work() {
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (jobs_.empty()) {
                --running_;
                waitLogged_ = false;
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Not worth a lookup any more.
        if (auto m = job.manager.lock(); !m || !m->Resolving(job.id)) continue;
        // No reference to the manager is held during the lookup, so a slow name server cannot keep
        // it alive.
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type the system would list each address once for each type it supports.
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* res = nullptr;
        const int rc = ::getaddrinfo(job.host.c_str(), std::to_string(job.port).c_str(), &hints, &res);
        std::vector<Target> targets;
        std::string error;
        if (rc != 0) {
            error = "cannot resolve " + job.host + ": " + ::gai_strerror(rc);
        } else {
            for (addrinfo* a = res; a; a = a->ai_next) {
                if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
                    continue;
                Target t;
                std::memcpy(&t.addr, a->ai_addr, a->ai_addrlen);
                t.len = a->ai_addrlen;
                targets.push_back(t);
            }
            ::freeaddrinfo(res);
            if (targets.empty()) error = "cannot resolve " + job.host + ": no address";
        }
        // The manager is looked up again, as it may have been destroyed meanwhile. The addresses
        // keep the order of the system's answer, and that is the order they are tried in.
        if (auto m = job.manager.lock()) m->OnResolved(job.id, std::move(targets), error);
    }
}

// True means the message is in the output buffer, not that the peer has it. An empty message is
// allowed and travels as a bare 4-byte header.
bool Manager::Send(uint32_t id, const uint8_t* data, int32_t len) {
    if (len < 0 || (len > 0 && !data)) return Fail("send: bad buffer");
    if (static_cast<uint32_t>(len) > kMaxFrameBody)
        return Fail("send: message of " + std::to_string(len) + " bytes exceeds the limit of " +
                    std::to_string(kMaxFrameBody) + " bytes");
    std::lock_guard<std::mutex> lock(mu_);
    auto it = conns_.find(id);
    if (it == conns_.end() || it->second->dead) return Fail("send: no connection " + std::to_string(id));
    Conn& c = *it->second;
    // The states before kConnected are accepted: their frames wait in out until ConnectedLocked
    // flushes them.
    if (c.state == State::kListening || c.state == State::kClosing)
        return Fail("send: connection " + std::to_string(id) + " cannot send");
    const size_t backlog = c.out.size() - c.out_pos;
    // Counts only unsent bytes plus the whole new frame, so a refused message leaves no partial
    // frame behind. A body of 100 bytes needs 104 bytes of room.
    if (backlog + kFrameHeaderSize + static_cast<size_t>(len) > kMaxSendBacklog)
        return Fail("send: output of connection " + std::to_string(id) + " is full");
    // Read before the frame is added. If older output is still waiting the socket was full, and a
    // direct write would hardly get further.
    const bool had_output = c.HasOutput();
    AppendFrame(c.out, data, static_cast<uint32_t>(len));
    // Writing straight away saves the I/O thread a wake-up; whatever the socket does not take, or
    // a failure, is left to that thread, which reports it.
    if (c.state == State::kConnected && !had_output) {
        if (!FlushLocked(c) || c.HasOutput()) WakeLocked();
    } else if (c.state == State::kConnected) {
        WakeLocked();
    }
    return true;
}

// Closes from our side without a disconnect callback. Output of an established connection gets up
// to 2 seconds to leave, while the id disappears for Send and PeerName at once.
void Manager::Disconnect(uint32_t id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Conn& c = *it->second;
    {
        // Removes what is still queued for this id, so a later Update does not report messages of
        // a connection the caller has given up. Accept events stay, as their callback names no
        // connection.
        std::lock_guard<std::mutex> q(qmu_);
        for (auto e = queue_.begin(); e != queue_.end();) {
            if (e->id == id && e->kind != EventKind::kAccept) {
                queued_bytes_ -= e->Weight();
                e = queue_.erase(e);
            } else {
                ++e;
            }
        }
        queued_.store(queue_.size());
    }
    // Nothing is open yet, so there is nothing to flush; a lookup still running will find no entry
    // and be ignored.
    if (c.fd < 0) {
        conns_.erase(it);
        return;
    }
    if (c.state != State::kConnected) {
        // Frames waiting for an unfinished connect are discarded. With no output left,
        // PrepareLocked closes the socket in its next round.
        c.out.clear();
        c.out_pos = 0;
    }
    c.state = State::kClosing;
    c.has_deadline = true;
    c.deadline = Clock::now() + kCloseFlushTime;
    WakeLocked();
}

// For a listener this is its own bound address. During a connect it is the address being tried,
// and it is empty while the name is still being looked up.
std::string Manager::PeerName(uint32_t id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = conns_.find(id);
    if (it == conns_.end()) return "";
    const Conn& c = *it->second;
    if (c.dead || c.state == State::kClosing) return "";
    return c.peer;
}

// --- I/O thread -------------------------------------------------------------------------------

void Manager::Run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Conn>> owners;
    std::vector<uint8_t> chunk(kReadChunk);
    std::vector<Event> events;
    for (;;) {
        int timeout_ms = -1;
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (stopping_) break;
            PrepareLocked(fds, owners, timeout_ms, events);
            PushEventsLocked(events);
            SweepLocked();
        }
        const int r = ::poll(fds.data(), fds.size(), timeout_ms);
        if (r < 0 && errno != EINTR) {
            SetError("poll failed: " + ErrnoText(errno));
            // A short pause, so a poll that keeps failing does not use up a processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_) break;
        if (r <= 0) continue;
        if (fds[0].revents != 0) DrainWakeLocked();
        // Index 0 is the wake pipe; the others match owners, which also keeps the connections
        // alive during the poll.
        for (size_t i = 1; i < fds.size(); ++i) {
            const std::shared_ptr<Conn>& c = owners[i];
            // Skip what was closed or replaced while we were polling.
            if (fds[i].revents == 0 || c->dead || c->fd != fds[i].fd) continue;
            HandleLocked(c, fds[i].revents, chunk, events);
        }
        PushEventsLocked(events);
        SweepLocked();
    }
    std::lock_guard<std::mutex> lock(mu_);
    // On the way out each connection gets one non-blocking attempt to send its remaining output;
    // what the socket does not take is lost. Stop clears the entries after the join.
    for (auto& [id, c] : conns_) {
        if (c->fd >= 0 && (c->state == State::kConnected || c->state == State::kClosing)) FlushLocked(*c);
        CloseFdLocked(*c);
        c->dead = true;
    }
}

void Manager::SweepLocked() {
    for (auto it = conns_.begin(); it != conns_.end();) {
        if (it->second->dead)
            it = conns_.erase(it);
        else
            ++it;
    }
}

// Builds the next poll set and, on the way, does the work that depends on time or state rather
// than on a socket: expired deadlines, connects to start and closed connections that have finished
// flushing.
void Manager::PrepareLocked(std::vector<pollfd>& fds, std::vector<std::shared_ptr<Conn>>& owners, int& timeout_ms,
                            std::vector<Event>& events) {
    fds.clear();
    owners.clear();
    fds.push_back(pollfd{wake_[0], POLLIN, 0});
    owners.push_back(nullptr);
    bool blocked;
    {
        std::lock_guard<std::mutex> q(qmu_);
        blocked = queued_bytes_ > kMaxQueuedBytes;
        // Recorded in the same locked section as the comparison, so an Update that shrinks the
        // queue afterwards knows it has to wake this thread.
        if (blocked) read_blocked_ = true;
    }
    const auto now = Clock::now();
    Clock::time_point next_deadline = Clock::time_point::max();
    // The callers read while they wait; the thread looks again once they have stopped.
    const bool callers_read =
        callers_reading_.load() > 0 ||
        now - Clock::time_point(Clock::duration(last_caller_wait_.load())) < kCallerReadGrace;
    // Limits the sleep to 10 ms, because nobody wakes this thread when the last caller stops
    // waiting.
    if (callers_read) next_deadline = now + kCallerReadGrace;
    for (auto& [id, cp] : conns_) {
        Conn& c = *cp;
        if (c.has_deadline && now >= c.deadline) {
            if (c.state == State::kClosing) {
                // The peer did not take the output in time. The connection is closed with the rest
                // unsent, and no event is made, since the caller asked for the close.
                CloseFdLocked(c);
                c.dead = true;
            } else if (c.state != State::kConnected && c.state != State::kListening) {
                FailConnectLocked(c, "connect to " + c.host + " timed out", events);
            }
        }
        if (c.dead) continue;
        // May leave the connection connecting, connected or dead, so the state is examined again
        // below.
        if (c.state == State::kPending) StartConnectLocked(c, events);
        if (c.state == State::kClosing && !c.HasOutput()) {
            ::shutdown(c.fd, SHUT_WR);
            CloseFdLocked(c);
            c.dead = true;
        }
        if (c.dead) continue;
        short want = 0;
        switch (c.state) {
        case State::kListening: want = POLLIN; break;
        case State::kConnecting: want = POLLOUT; break;
        case State::kConnected:
            // While reading is held back a socket is only polled for its output, so a peer that
            // hung up cannot make poll spin.
            want = static_cast<short>((blocked || callers_read ? 0 : POLLIN) | (c.HasOutput() ? POLLOUT : 0));
            break;
        case State::kClosing: want = POLLOUT; break;
        case State::kResolving:
        case State::kPending: break;
        }
        // An established connection has no deadline, so only unfinished connects and closing
        // sockets shorten the sleep.
        if (c.has_deadline) next_deadline = std::min(next_deadline, c.deadline);
        if (want == 0 || c.fd < 0) continue;
        fds.push_back(pollfd{c.fd, want, 0});
        owners.push_back(cp);
    }
    if (next_deadline != Clock::time_point::max()) {
        // Rounded up so that poll does not return just before the deadline and spin through the
        // last fraction of a millisecond; a deadline already past becomes a timeout of 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - now).count();
        timeout_ms = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
    }
}

void Manager::HandleLocked(const std::shared_ptr<Conn>& cp, short revents, std::vector<uint8_t>& chunk,
                           std::vector<Event>& events) {
    Conn& c = *cp;
    switch (c.state) {
    case State::kListening:
        AcceptLocked(c, events);
        return;
    case State::kConnecting: {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err == 0 && (revents & POLLOUT)) {
            ConnectedLocked(c, events);
            return;
        }
        // ECONNREFUSED serves as the text when poll reports trouble but the socket holds no error
        // of its own.
        c.error = "connect to " + c.peer + " failed: " + ErrnoText(err != 0 ? err : ECONNREFUSED);
        CloseFdLocked(c);
        StartConnectLocked(c, events);  // the next address, or the failure
        return;
    }
    case State::kConnected:
        // Reading comes before the error checks, so messages that arrived ahead of a hang-up are
        // queued before the disconnect. Each later step tests dead, since an earlier one may have
        // dropped the connection.
        if (revents & (POLLIN | POLLHUP)) ReadLocked(c, chunk, events);
        if (!c.dead && (revents & POLLOUT) && !FlushLocked(c)) DropLocked(c, c.error, events);
        if (!c.dead && (revents & (POLLERR | POLLNVAL))) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
            DropLocked(c, "connection error: " + ErrnoText(err != 0 ? err : EIO), events);
        }
        return;
    case State::kClosing:
        // When the flush empties the buffer the socket stays open for the moment; the next
        // PrepareLocked sees no output and closes it.
        if (!FlushLocked(c) || (revents & (POLLERR | POLLHUP | POLLNVAL))) {
            CloseFdLocked(c);
            c.dead = true;
        }
        return;
    case State::kResolving:
    case State::kPending:
        return;
    }
}

// Tries the addresses from next_target on until one connects or is in progress. HandleLocked calls
// it again after a failed attempt, and all attempts share the deadline set when the connect was
// requested.
void Manager::StartConnectLocked(Conn& c, std::vector<Event>& events) {
    while (c.next_target < c.targets.size()) {
        const Target& t = c.targets[c.next_target++];
        const auto* sa = reinterpret_cast<const sockaddr*>(&t.addr);
        c.peer = AddressText(sa);
        AddressParts(sa, c.ip4, c.port);
        const int fd = ::socket(t.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            c.error = "connect to " + c.peer + " failed: " + ErrnoText(errno);
            continue;
        }
        c.fd = fd;
        if (::connect(fd, sa, t.len) == 0) {
            ConnectedLocked(c, events);
            return;
        }
        if (errno == EINPROGRESS) {
            c.state = State::kConnecting;
            return;
        }
        c.error = "connect to " + c.peer + " failed: " + ErrnoText(errno);
        CloseFdLocked(c);
    }
    // The error of the last attempt is reported: if two addresses both fail, the text names the
    // second.
    FailConnectLocked(c, c.error.empty() ? "connect to " + c.host + " failed" : c.error, events);
}

void Manager::ConnectedLocked(Conn& c, std::vector<Event>& events) {
    c.state = State::kConnected;
    c.has_deadline = false;
    SetNoDelay(c.fd);
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // Should this fail, the address set by StartConnectLocked remains.
    if (::getpeername(c.fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        c.peer = AddressText(reinterpret_cast<sockaddr*>(&peer));
        AddressParts(reinterpret_cast<sockaddr*>(&peer), c.ip4, c.port);
    }
    // Queued before the flush below, so if that fails the caller hears of the connect first and of
    // the disconnect after it.
    if (c.async) {
        Event e;
        e.kind = EventKind::kConnect;
        e.id = c.id;
        e.ok = true;
        e.ip = c.ip4;
        e.port = c.port;
        events.push_back(std::move(e));
    }
    // Messages sent while the connect was under way go out now.
    if (c.HasOutput() && !FlushLocked(c)) DropLocked(c, c.error, events);
}

void Manager::FailConnectLocked(Conn& c, const std::string& why, std::vector<Event>& events) {
    // The entry is only marked here. Callers inside a loop over conns_ can go on, and a sweep
    // removes it later.
    CloseFdLocked(c);
    c.dead = true;
    if (!c.async) return;
    Event e;
    e.kind = EventKind::kConnect;
    e.id = c.id;
    e.ok = false;
    e.ip = c.ip4;
    e.port = c.port;
    e.error = why;
    events.push_back(std::move(e));
}

// Ends a connection for a reason other than our own Disconnect. The event is the only notice the
// caller gets, since the entry is gone after the next sweep.
void Manager::DropLocked(Conn& c, const std::string& why, std::vector<Event>& events) {
    CloseFdLocked(c);
    c.dead = true;
    Event e;
    e.kind = EventKind::kDisconnect;
    e.id = c.id;
    e.error = why;
    events.push_back(std::move(e));
}

// Accepts until no connection is waiting, so one wake-up serves a whole burst of them.
void Manager::AcceptLocked(Conn& listener, std::vector<Event>& events) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED means this peer gave up before it was accepted; others may still be
            // waiting behind it.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) SetError("accept failed: " + ErrnoText(errno));
            return;
        }
        SetNoDelay(fd);
        auto c = AddLocked(State::kConnected);
        c->fd = fd;
        c->peer = AddressText(reinterpret_cast<sockaddr*>(&peer));
        AddressParts(reinterpret_cast<sockaddr*>(&peer), c->ip4, c->port);
        Event e;
        e.kind = EventKind::kAccept;
        e.id = c->id;
        events.push_back(std::move(e));
    }
}

// Reads what is there, up to 1 MiB, which is 16 full buffers, and queues each whole message. A
// longer backlog stays in the socket and wakes the next poll.
void Manager::ReadLocked(Conn& c, std::vector<uint8_t>& chunk, std::vector<Event>& events) {
    size_t total = 0;
    std::vector<uint8_t> body;
    while (total < kReadPerPass) {
        const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            total += static_cast<size_t>(n);
            c.in.Feed(chunk.data(), static_cast<size_t>(n));
            // One read can complete several frames; an incomplete rest stays in the decoder for
            // the next read.
            while (c.in.Next(body)) {
                Event e;
                e.kind = EventKind::kRecv;
                e.id = c.id;
                e.body = std::move(body);
                events.push_back(std::move(e));
                // Gives the next frame a defined, empty vector after the move.
                body = {};
            }
            // Tested after the loop, so frames that came before the bad header are still delivered
            // ahead of the disconnect.
            if (c.in.failed()) {
                DropLocked(c, "connection " + std::to_string(c.id) + " dropped: " + c.in.error(), events);
                return;
            }
            // A short read emptied the socket: what comes after it wakes the next poll (level
            // triggered), so asking again now would only answer EAGAIN, a system call a message.
            if (static_cast<size_t>(n) < chunk.size()) return;
            continue;
        }
        if (n == 0) {
            DropLocked(c, "connection closed by the peer", events);
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        DropLocked(c, "receive failed: " + ErrnoText(errno), events);
        return;
    }
}

// Returns true while the connection is usable, even if output remains because the socket is full.
// False means a real failure, with the reason in c.error; dropping the connection is left to the
// caller.
bool Manager::FlushLocked(Conn& c) {
    while (c.HasOutput()) {
        // MSG_NOSIGNAL makes a closed peer an ordinary EPIPE error instead of a SIGPIPE, which
        // would end the process by default.
        const ssize_t n = ::send(c.fd, c.out.data() + c.out_pos, c.out.size() - c.out_pos, MSG_NOSIGNAL);
        if (n > 0) {
            c.out_pos += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.error = "send failed: " + ErrnoText(n < 0 ? errno : EIO);
        return false;
    }
    if (!c.HasOutput()) {
        c.out.clear();
        c.out_pos = 0;
    } else if (c.out_pos >= (1u << 20) && c.out_pos * 2 >= c.out.size()) {
        // Moves the rest down only when at least 1 MiB and half of the buffer has been sent. Of 4
        // MiB, 1 MiB sent stays in place, while 2 MiB sent is dropped; no more bytes are moved
        // than are freed.
        c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.out_pos));
        c.out_pos = 0;
    }
    return true;
}

// --- handles ----------------------------------------------------------------------------------

struct Registry {
    std::mutex mu;
    std::map<int32_t, std::shared_ptr<Manager>> managers;
    int32_t next = 1;
};

// Never destroyed: callers' own static objects may still stop their managers at exit.
Registry& Managers() {
    static Registry* registry = new Registry;
    return *registry;
}

// The returned reference keeps the manager alive after the lock is released, even if another
// thread destroys the handle during the call.
std::shared_ptr<Manager> Find(int32_t handle) {
    Registry& r = Managers();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.managers.find(handle);
    return it == r.managers.end() ? nullptr : it->second;
}

std::shared_ptr<Manager> Find(const int32_t* handle) { return handle ? Find(*handle) : nullptr; }

}  // namespace

int32_t NetworkManager_Init(int32_t* handle) {
    Registry& r = Managers();
    std::lock_guard<std::mutex> lock(r.mu);
    // Handles are positive and those in use are skipped. 0 is never given out, so
    // NetworkManager_Destroy can write it as a handle that leads nowhere.
    int32_t h = r.next;
    while (h <= 0 || r.managers.count(h)) h = h >= INT32_MAX ? 1 : h + 1;
    r.next = h >= INT32_MAX ? 1 : h + 1;
    r.managers[h] = std::make_shared<Manager>();
    if (handle) *handle = h;
    return h;
}

void NetworkManager_RegisterCallback(int32_t* handle, DelegateAccept accept, DelegateRecv recv,
                                     DelegateDisconnect disconnect, DelegateConnect connect) {
    if (auto m = Find(handle)) m->RegisterCallbacks(Callbacks{accept, recv, disconnect, connect});
}

void NetworkManager_Start(int32_t* handle) {
    if (auto m = Find(handle)) m->Start();
}

void NetworkManager_Update(int32_t* handle) {
    // The local reference keeps the manager alive should a callback destroy it.
    if (auto m = Find(handle)) m->Update();
}

bool NetworkManager_WaitForEvents(int32_t* handle, int32_t timeout_ms) {
    auto m = Find(handle);
    // A negative timeout is treated as 0. An unknown handle returns false at once, without
    // waiting.
    return m && m->WaitForEvents(std::chrono::milliseconds(std::max(timeout_ms, 0)));
}

void NetworkManager_Stop(int32_t* handle) {
    if (auto m = Find(handle)) m->Stop();
}

ResolverStats GetResolverStats() { return ResolverPool::Instance().Stats(); }

void NetworkManager_Destroy(int32_t* handle) {
    if (!handle) return;
    std::shared_ptr<Manager> m;
    {
        Registry& r = Managers();
        std::lock_guard<std::mutex> lock(r.mu);
        auto it = r.managers.find(*handle);
        if (it != r.managers.end()) {
            // Removed from the registry first, so no new call can find the manager while it is
            // being stopped.
            m = std::move(it->second);
            r.managers.erase(it);
        }
    }
    // Runs outside the registry lock: it joins a thread, and calls for other managers must not
    // wait for that.
    if (m) m->Stop();
    *handle = 0;
}

bool NetworkManager_Listen(int32_t handle, uint16_t port, int32_t backlog, int32_t* id, const char16_t* ip_bind) {
    auto m = Find(handle);
    if (!m) return false;
    std::string bind;
    for (const char16_t* p = ip_bind; p && *p; ++p) {
        // Numeric addresses need only ASCII, so a wider character is refused rather than cut to a
        // wrong byte. A null or empty text leaves bind empty, which Listen takes as all IPv4
        // interfaces.
        if (*p >= 0x80) {
            m->SetError("listen: the bind address is not a numeric address");
            return false;
        }
        bind.push_back(static_cast<char>(*p));
    }
    return m->Listen(port, backlog, id, bind);
}

bool NetworkManager_Connect(int32_t* handle, uint32_t ip, uint16_t port, int32_t* id, uint64_t time_out) {
    auto m = Find(handle);
    return m && m->Connect(ip, port, id, time_out);
}

bool NetworkManager_ConnectAsynByDotted(int32_t* handle, const char* ip, uint16_t port, int32_t* id, uint64_t time_out) {
    auto m = Find(handle);
    return m && m->ConnectDotted(ip, port, id, time_out);
}

bool NetworkManager_ConnectAsynByWithDns(int32_t* handle, const char* host, uint16_t port, int32_t* id,
                                         uint64_t time_out) {
    auto m = Find(handle);
    return m && m->ConnectResolved(host, port, id, time_out);
}

bool NetworkManager_ConnectAsyn(int32_t* handle, const uint8_t* address, uint16_t port, int32_t* id, uint64_t time_out) {
    // The bytes are taken as a zero-terminated host text and follow the same path as a connect by
    // name.
    return NetworkManager_ConnectAsynByWithDns(handle, reinterpret_cast<const char*>(address), port, id, time_out);
}

bool NetworkManager_Send(int32_t* handle, uint32_t netid, const uint8_t* bytes, int32_t len) {
    auto m = Find(handle);
    return m && m->Send(netid, bytes, len);
}

void NetworkManager_Disconnect(int32_t* handle, uint32_t netid) {
    if (auto m = Find(handle)) m->Disconnect(netid);
}

const char* NetworkManager_GetPeerName(int32_t handle, uint32_t netid) {
    // The pointer returned stays valid until the same thread calls this function again; other
    // threads have their own copy.
    thread_local std::string text;
    auto m = Find(handle);
    text = m ? m->PeerName(netid) : std::string();
    return text.c_str();
}

void NetworkManager_SetFrameDealCount(int32_t count) { g_frame_deal_count.store(count); }

// Holds back delivery in every manager, not reading: events go on queueing until the byte limit
// stops the sockets from being read.
void NetworkManager_SetPaused(int32_t paused) { g_paused.store(paused != 0); }

const char* NetworkManager_GetErrorString(int32_t* handle) {
    // Separate from the buffer for peer names, so a thread can hold both texts at once.
    thread_local std::string text;
    auto m = Find(handle);
    text = m ? m->Error() : std::string();
    return text.c_str();
}

void NetworkManager_CleanError(int32_t* handle) {
    if (auto m = Find(handle)) m->CleanError();
}

}  // namespace platform::net
