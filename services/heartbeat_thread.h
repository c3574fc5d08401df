#pragma once
// Keeps a game-server connection alive: a background thread sends a message made of its type
// alone to one connection every client_heartbeat_rate ms, until Stop or the lifetime has passed.
//
//   HeartbeatThread::GetInstance()->Run(kHeartbeatType, net_id);
//   ...
//   HeartbeatThread::GetInstance()->Stop();
//
// The thread shares only Protocal's send step (under the send lock) with the main thread. It
// copies its type and connection at start, checks inside the send lock that its run is still the
// current one, and sleeps on a condition that Stop and Run signal: once Stop has returned it
// sends nothing more. Quit (and the destructor) join every heartbeat thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/singleton.h"

class HeartbeatThread : public Singleton<HeartbeatThread> {
public:
    std::atomic<bool> thread_start_flag{false};
    int32_t client_heartbeat_rate = 8000;
    std::atomic<uint32_t> msg_type{0};
    std::atomic<uint32_t> net_id{0};
    static inline int32_t threadStackSize = 131072;
    // Seconds a run lasts; Lua reads and sets it while a thread may read it.
    static inline std::atomic<int32_t> heartbeat_lifetime{1800};

    HeartbeatThread();
    ~HeartbeatThread();
    HeartbeatThread(const HeartbeatThread&) = delete;
    HeartbeatThread& operator=(const HeartbeatThread&) = delete;

    // A positive threadLifeTime replaces heartbeat_lifetime, for this run and later ones.
    void Run(uint32_t msgType, uint32_t netID, int32_t threadLifeTime);
    // Starts a run unless one is active.
    void Run(uint32_t msgType, uint32_t netID);
    void Stop();
    bool GetHBThreadState() const { return thread_start_flag.load(); }

    // Stops the run and waits until every heartbeat thread has ended; for the quit teardown.
    void Quit();

    // The waits read a manual clock that only AdvanceClock moves (tests); the steady clock otherwise.
    void UseManualClock(bool manual);
    void AdvanceClock(int64_t ms);
    // Heartbeats handed to the send step so far.
    uint64_t sent_count() const { return sent_.load(); }

private:
    struct Worker;
    static void* ThreadMain(void* arg);
    void Loop(const Worker& w);
    bool Current(uint32_t run) const { return thread_start_flag.load() && run_.load() == run; }
    // Waits until due; false when the run ended first.
    bool WaitUntil(uint32_t run, int64_t due_ms);
    // As Stop, for this run only.
    void EndRun(uint32_t run);
    int64_t NowLocked() const;
    void Wake();
    void JoinWorkers(bool all);

    std::atomic<uint32_t> run_{0};
    std::atomic<uint64_t> sent_{0};
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool manual_clock_ = false;
    int64_t manual_ms_ = 0;
    const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
    std::mutex workers_mu_;
    std::vector<std::unique_ptr<Worker>> workers_;
};
