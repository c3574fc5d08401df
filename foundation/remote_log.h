#pragma once
// Streams log lines over TCP to a debug log server. Off unless the configuration turns on
// "out_log_to_server" (QLog::m_out_to_log_server) and starts it.
//
//   RemoteLog::Instance()->Start("10.0.0.5", 9999);
//   RemoteLog::Instance()->SendToServerLogHandler("hello", "", engine::LogType::Log);
//
// Wire (client to server only): frames of a 32-bit little-endian signed length n and n bytes of
// UTF-8, at most kFrameBytes per frame (n <= kMaxFrameText). The first frame of each connection
// is "CMD_START <platform>\r\n"; each line is "<type name>:\t<text>", cut into several frames at
// character boundaries when it does not fit into one.
//
// Callers on any thread only queue the line under a short lock: connecting and sending happen on
// the stream's own thread, one frame after the other in queue order. The queue is capped; when it
// is full the oldest line goes and is counted. A failed connection is retried after a pause that
// doubles up to a limit, when there is something to send.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/debug.h"

class RemoteLog {
public:
    struct LogItem {
        std::string log;
        std::string stack;
        engine::LogType type = engine::LogType::Log;
    };

    enum State : int { kDisconnected = 0, kConnected = 1, kConnecting = 2 };

    static constexpr std::size_t kFrameBytes = 8192;
    static constexpr std::size_t kMaxFrameText = kFrameBytes - 4;
    static constexpr std::size_t kDefaultQueueLimit = 2048;

    static RemoteLog* Instance();

    // Stores host (numeric or a name) and port, forgets any connection and connects.
    void Start(std::string host, int port);
    // Queues the line; an empty line is dropped. The stack text is not sent.
    void SendToServerLogHandler(std::string_view log, std::string_view stack, engine::LogType type);
    // Closes the connection; the next queued line connects again.
    void Disconnect();
    // Closes the connection, ends the stream's thread and drops the queue and the counters.
    void Stop();

    State state() const { return static_cast<State>(m_connect.load()); }
    std::size_t pendingCount() const;
    std::uint64_t droppedCount() const { return m_dropped.load(); }

    void SetQueueLimit(std::size_t lines);
    // Pause after the first failed connect; it doubles after each further failure up to `max`.
    void SetReconnectDelay(std::chrono::milliseconds first, std::chrono::milliseconds max);

    // The frames a line is sent as (for the wire format above).
    static std::string BuildFrames(const LogItem& item);
    static std::string BuildFrame(std::string_view text);

    ~RemoteLog();

private:
    RemoteLog();
    RemoteLog(const RemoteLog&) = delete;
    RemoteLog& operator=(const RemoteLog&) = delete;

    using Clock = std::chrono::steady_clock;

    enum class SendEnd { Sent, Closed, Failed, Interrupted };

    void Run();
    void Wake();
    void DrainWake();
    void CloseSocket();
    void PushLocked(LogItem item);
    void PushFrontLocked(LogItem item);
    int Connect(const std::string& host, int port, std::string& err);
    SendEnd SendAll(std::string& out, std::string& err);

    mutable std::mutex m_mutex;  // the queue, host, port, the wanted actions, the thread
    std::deque<LogItem> m_logList;
    std::string m_app;
    std::string m_host;
    int m_port = 0;
    std::size_t m_limit = kDefaultQueueLimit;
    std::chrono::milliseconds m_firstDelay{1000};
    std::chrono::milliseconds m_maxDelay{30000};
    std::chrono::milliseconds m_delay{1000};
    Clock::time_point m_nextAttempt{};
    bool m_connectWanted = false;
    bool m_idle = false;  // the thread waits for something to do; a new line must wake it
    std::thread m_thread;
    std::atomic<bool> m_disconnectWanted{false};
    std::atomic<bool> m_stopping{false};

    std::atomic<int> m_connect{kDisconnected};
    std::atomic<int> m_sending{0};
    std::atomic<std::uint64_t> m_dropped{0};

    // Owned by the stream's thread.
    int m_socket = -1;
    int m_wakeFd = -1;
};
