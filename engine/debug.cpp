/*
 * Routes each log call through Debug::Write, which echoes a line to stderr and then calls the
 * subscribed handlers and the single legacy one. All of it shares one LogState behind a recursive
 * mutex. Handlers may log, subscribe or unsubscribe while being called; the handler list keeps its
 * size during a dispatch, and Settle applies the pending changes afterwards.
 */
#include "engine/debug.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/application.h"

namespace engine {

namespace {

// The mutex guards the handler lists, legacy, nextId and dispatching. The two switches are atomic,
// so they can be read and set without it.
struct LogState {
    std::recursive_mutex mutex;
    std::vector<std::pair<int, LogHandler>> handlers;  // id 0 marks a handler removed mid-dispatch
    std::vector<std::pair<int, LogHandler>> added;     // subscribed mid-dispatch
    LogHandler legacy;
    int nextId = 0;
    bool dispatching = false;
    std::atomic<bool> enabled{true};
    std::atomic<bool> console{true};
};

// Built on first use, so logging also works from the constructors of other static objects.
LogState& State() {
    static LogState s;
    return s;
}

// Must not run during a dispatch: it erases from and appends to the vector that Write is walking.
void Settle(LogState& s) {
    std::erase_if(s.handlers, [](const auto& h) { return h.first == 0; });
    for (auto& h : s.added) s.handlers.push_back(std::move(h));
    s.added.clear();
}

template <class Fn>
void CallQuietly(const Fn& fn, const std::string& text, const std::string& trace, LogType type) {
    // A failing log handler must not break the caller that logged.
    try {
        fn(text, trace, type);
    } catch (...) {
    }
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    // Reached only for a value outside the enumeration.
    return "Log";
}

void Debug::Log(std::string_view text) { Write(LogType::Log, text); }
void Debug::LogWarning(std::string_view text) { Write(LogType::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogType::Error, text); }
void Debug::LogException(const std::exception& e) { Write(LogType::Exception, e.what()); }

void Debug::Write(LogType type, std::string_view text) {
    LogState& s = State();
    // Tested before the text is copied or the lock taken, so a disabled log costs little.
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    const std::string message(text);
    static const std::string kNoTrace;
    // Recursive because a handler may log or change subscriptions on this same thread, which
    // already holds the lock.
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.console.load(std::memory_order_relaxed)) {
        std::string line = std::string("[") + LogTypeName(type) + "] " + message + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // A handler that logs gets its line written but is not called again for it.
    if (s.dispatching) return;
    s.dispatching = true;
    // A handler unsubscribed by an earlier one in this loop has id 0 by now and is skipped. One
    // subscribed in the loop waits in `added` and first hears the next message.
    for (std::size_t i = 0; i < s.handlers.size(); ++i)
        if (s.handlers[i].first != 0) CallQuietly(s.handlers[i].second, message, kNoTrace, type);
    if (s.legacy) {
        LogHandler legacy = s.legacy;  // it may replace itself
        CallQuietly(legacy, message, kNoTrace, type);
    }
    s.dispatching = false;
    Settle(s);
}

bool Debug::logEnabled() { return State().enabled.load(); }
void Debug::SetLogEnabled(bool enabled) { State().enabled.store(enabled); }
bool Debug::consoleOutput() { return State().console.load(); }
void Debug::SetConsoleOutput(bool enabled) { State().console.store(enabled); }

int LogMessageEvent::Subscribe(LogHandler handler) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // 0 stands for no subscription, and Unsubscribe ignores it.
    if (!handler) return 0;
    int id = ++s.nextId;
    // Restarts the count before it can overflow; the next id is then 1, so 0 is not handed out.
    if (s.nextId == INT32_MAX) s.nextId = 0;
    (s.dispatching ? s.added : s.handlers).emplace_back(id, std::move(handler));
    return id;
}

// During a dispatch the entry is only marked, which keeps a handler that removes itself alive
// until its call has returned.
void LogMessageEvent::Unsubscribe(int id) {
    if (id == 0) return;
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    for (auto& h : s.handlers)
        if (h.first == id) h.first = 0;
    std::erase_if(s.added, [id](const auto& h) { return h.first == id; });
    if (!s.dispatching) Settle(s);
}

// There is one such slot: a new handler replaces the old one, and an empty handler clears it.
void Application::RegisterLogCallback(LogHandler handler) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.legacy = std::move(handler);
}

}  // namespace engine
