/*
 * Runs each heartbeat session on its own pthread and uses a run number to tell a current session
 * from an old one. Run publishes the new session under the send lock and starts a worker; the
 * worker sends, sleeps until the next due time and repeats. Stop, EndRun and a newer Run make the
 * worker's number stale, which it notices before its next send or on waking. Ended threads are
 * joined by a later Run or by Quit. The send lock guards the session state, mu_ the clock and the
 * sleep, and workers_mu_ the list of workers.
 */
#include "services/heartbeat_thread.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/lua/lua.h"
#include "foundation/qlog.h"
#include "services/protocal.h"


namespace {

constexpr int32_t kDefaultLifetime = 1800;
constexpr int32_t kDefaultRate = 8000;

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackFactor = 8;  // the sanitizers' redzones make every frame larger
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kStackFactor = 8;
#else
constexpr size_t kStackFactor = 1;
#endif
#else
constexpr size_t kStackFactor = 1;
#endif

// Threads still running at exit would log into torn-down statics.
void QuitAtExit() {
    if (HeartbeatThread* h = Singleton<HeartbeatThread>::GetInstance(0)) h->Quit();
}

}  // namespace

// One thread's private copy of its session, so a later Run can't change what it sends. It lives on
// the heap because the thread keeps a raw pointer to it while its unique_ptr moves between lists,
// and it must stay alive until the thread is joined.
struct HeartbeatThread::Worker {
    HeartbeatThread* owner = nullptr;
    uint32_t run = 0;
    uint32_t type = 0;
    uint32_t id = 0;
    int64_t start_ms = 0;
    int32_t rate_ms = kDefaultRate;
    int64_t life_ms = 0;
    pthread_t thread{};
    std::atomic<bool> done{false};
};

HeartbeatThread::HeartbeatThread() = default;
HeartbeatThread::~HeartbeatThread() { Quit(); }

void HeartbeatThread::Run(uint32_t msgType, uint32_t netID, int32_t threadLifeTime) {
    // Zero or a negative value leaves the stored lifetime as it is. A worker already running keeps
    // the life_ms it copied at its start.
    if (threadLifeTime > 0) heartbeat_lifetime.store(threadLifeTime);
    Run(msgType, netID);
}

void HeartbeatThread::Run(uint32_t msgType, uint32_t netID) {
    if (thread_start_flag.load()) {
        QLog::Log("[keypath] Warning : Another HeartbeatThread is running, can't open new thread");
        return;
    }
    QLog::Log("[keypath] HeartbeatThread run msg_type:{0}, net_id:{1}, life_time:{2}", msgType, netID,
              heartbeat_lifetime.load());
    int32_t life = heartbeat_lifetime.load();
    if (life <= 0) {
        life = kDefaultLifetime;
        heartbeat_lifetime.store(life);
    }
    int32_t rate = client_heartbeat_rate;
    if (rate <= 0) {
        QLog::LogWarning("HeartbeatThread: rate {0} ms refused, {1} ms used", rate, kDefaultRate);
        rate = kDefaultRate;
    }

    auto w = std::make_unique<Worker>();
    w->owner = this;
    w->type = msgType;
    w->id = netID;
    w->rate_ms = rate;
    // Widened before multiplying, since a 32-bit product would overflow above 2147483 seconds.
    w->life_ms = static_cast<int64_t>(life) * 1000;
    {
        std::lock_guard<std::mutex> lock(mu_);
        w->start_ms = NowLocked();
    }
    {
        std::lock_guard<std::mutex> send(Protocal::SendLock());
        msg_type.store(msgType);
        net_id.store(netID);
        // The number goes up before the flag is set, so an old worker that looks without the send
        // lock can't see the flag on together with its own number.
        w->run = run_.fetch_add(1) + 1;
        thread_start_flag.store(true);
    }
    Wake();  // a thread of an earlier run still asleep ends now
    static const bool at_exit_registered = (std::atexit(&QuitAtExit), true);
    (void)at_exit_registered;

    JoinWorkers(false);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A negative size counts as 0 and is then raised to the system minimum, below which
    // pthread_attr_setstacksize fails. With a factor of 8, 131072 bytes become 1048576.
    const size_t stack = std::max<size_t>(static_cast<size_t>(std::max(threadStackSize, 0)), PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, stack * kStackFactor);
    Worker* raw = w.get();
    const int rc = pthread_create(&raw->thread, &attr, &HeartbeatThread::ThreadMain, raw);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        QLog::LogError("HeartbeatThread: could not start the thread: {0}", std::strerror(rc));
        // Clears the flag set above, or later calls to Run would be refused. The Worker was never
        // listed and is freed on return.
        EndRun(raw->run);
        return;
    }
    std::lock_guard<std::mutex> lock(workers_mu_);
    workers_.push_back(std::move(w));
}

void HeartbeatThread::Stop() {
    bool was = false;
    {
        // Waits for a send in progress to finish. Workers test their run under the same lock, so
        // no heartbeat can follow once this block is left.
        std::lock_guard<std::mutex> send(Protocal::SendLock());
        was = thread_start_flag.exchange(false);
        if (was) {
            msg_type.store(0);
            net_id.store(0);
        }
    }
    if (!was) return;
    QLog::Log("[keypath] HeartbeatThread stop success");
    Wake();
}

void HeartbeatThread::EndRun(uint32_t run) {
    bool ended = false;
    {
        std::lock_guard<std::mutex> send(Protocal::SendLock());
        // A worker that ends late must not clear a newer session: with run_ at 2, the worker of
        // run 1 finds itself stale and changes nothing.
        if (Current(run)) {
            thread_start_flag.store(false);
            msg_type.store(0);
            net_id.store(0);
            ended = true;
        }
    }
    if (ended) QLog::Log("[keypath] HeartbeatThread stop success");
}

void HeartbeatThread::Quit() {
    Stop();
    JoinWorkers(true);
}

void* HeartbeatThread::ThreadMain(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    try {
        w->owner->Loop(*w);
    } catch (...) {
        // Only logging and the send step run here; neither should throw, and nothing may escape.
    }
    // Set last, so joining a worker marked done waits just for the thread's return.
    w->done.store(true);
    return nullptr;
}

void HeartbeatThread::Loop(const Worker& w) {
    uint8_t message[4];
    std::memcpy(message, &w.type, 4);
    for (int64_t beat = 1;; ++beat) {
        {
            std::lock_guard<std::mutex> send(Protocal::SendLock());
            if (!Current(w.run)) return;
            Protocal::SendBytesLocked(w.id, message, 4);
            sent_.fetch_add(1);
        }
        // Due times count from the start of the run, so delays don't add up. At 8000 ms and 1800
        // s, beat 1 goes out at 0 and beat 225 at 1792000 ms; the wait after it reaches 1800000
        // and the run ends.
        const int64_t elapsed = beat * w.rate_ms;
        if (!WaitUntil(w.run, w.start_ms + elapsed)) return;
        if (elapsed >= w.life_ms) {
            EndRun(w.run);
            return;
        }
    }
}

bool HeartbeatThread::WaitUntil(uint32_t run, int64_t due_ms) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        if (!Current(run)) return false;
        const int64_t now = NowLocked();
        if (now >= due_ms) return true;
        // The manual clock gives no timeout to wait for; AdvanceClock wakes the thread, and the
        // loop checks run and time again, also after a spurious wake-up.
        if (manual_clock_)
            cv_.wait(lock);
        else
            cv_.wait_for(lock, std::chrono::milliseconds(due_ms - now));
    }
}

// Milliseconds since this object was made. The caller holds mu_, which guards the manual clock
// fields.
int64_t HeartbeatThread::NowLocked() const {
    if (manual_clock_) return manual_ms_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_).count();
}

// Taking mu_ for a moment closes a gap: a worker that has just found its run current holds mu_
// until it sleeps, so the notify can't fall between its check and its wait.
void HeartbeatThread::Wake() {
    { std::lock_guard<std::mutex> lock(mu_); }
    cv_.notify_all();
}

void HeartbeatThread::UseManualClock(bool manual) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The manual clock takes over at the present time, so due times already set keep their
        // meaning.
        if (manual && !manual_clock_) manual_ms_ = NowLocked();
        manual_clock_ = manual;
    }
    cv_.notify_all();
}

void HeartbeatThread::AdvanceClock(int64_t ms) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        manual_ms_ += ms;
    }
    cv_.notify_all();
}

void HeartbeatThread::JoinWorkers(bool all) {
    std::vector<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> lock(workers_mu_);
        // Workers to keep move to the front, the rest are taken out for joining: everyone when all
        // is set, otherwise those marked done.
        auto keep = std::stable_partition(workers_.begin(), workers_.end(),
                                          [all](const std::unique_ptr<Worker>& w) { return !all && !w->done.load(); });
        finished.assign(std::make_move_iterator(keep), std::make_move_iterator(workers_.end()));
        workers_.erase(keep, workers_.end());
    }
    // Joined after workers_mu_ is released, so a slow thread doesn't hold up others that need the
    // list.
    for (auto& w : finished) pthread_join(w->thread, nullptr);
}
