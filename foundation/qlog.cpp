#include "foundation/qlog.h"

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "engine/atomic_file.h"
#include "engine/utf.h"
#include "foundation/audit_manager.h"
#include "foundation/log_debugger.h"
#include "foundation/log_module.h"
#include "foundation/log_time.h"
#include "foundation/path_roots.h"
#include "foundation/performance_module.h"
#include "foundation/remote_log.h"

namespace fs = std::filesystem;

namespace {

// Agent lines are cut into pieces of this many UTF-16 units.
constexpr std::size_t kMaxLineUnits = 2048;

using Lock = std::lock_guard<std::recursive_mutex>;

// Everything below is used under the log lock.
struct State {
    std::string m_log_path;
    std::string m_game_log_path;
    std::FILE* stream = nullptr;  // the stream-mode writer when no sink holds client.log
    bool stream_started = false;  // the old file has been deleted for this run
    bool stream_opening = false;
    std::map<int, std::string> mErrorMap;
    std::unique_ptr<LogAgent> m_engine_log_agent;
    std::unique_ptr<LogAgent> m_lua_log_agent;
    std::unique_ptr<LogAgent> m_performance_log_agent;
    std::unique_ptr<LogAgent> m_debug_log_agent;
    // The day the facade was first used; it does not change at midnight.
    std::string ymd = logtime::Date(logtime::Clock::now());
};

State& S() {
    static auto* s = new State();
    return *s;
}

bool ReviewPreCheck() { return AuditManager::Instance()->PreCheckAppleAuduit(); }

std::string SlashPath(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Full pieces of kMaxLineUnits, then the rest; a character (or surrogate pair) is never cut.
template <class F>
void ForEachPiece(std::string_view text, F&& f) {
    if (text.size() <= kMaxLineUnits) {  // at most one unit per byte
        f(text);
        return;
    }
    std::size_t start = 0;
    std::size_t units = 0;
    for (const engine::utf::Utf8Char& c : engine::utf::CodePoints(text)) {
        const std::size_t u = engine::utf::Utf16Units(c.codePoint);
        if (units + u > kMaxLineUnits) {
            f(text.substr(start, c.offset - start));
            start = c.offset;
            units = 0;
        }
        units += u;
    }
    if (start < text.size()) f(text.substr(start));
}

std::string StreamLevelName(int level) {
    const auto& map = S().mErrorMap;
    auto it = map.find(level);
    return it == map.end() ? std::string("Info") : it->second;
}

// "[{ymd} {HH:mm:ss.fff}] Engine ({level}): "
std::string StreamPrefix(int level) {
    std::string p;
    p.reserve(48);
    p.push_back('[');
    p += S().ymd;
    p.push_back(' ');
    logtime::AppendTimeMs(p, logtime::Clock::now());
    p += "] Engine (";
    p += StreamLevelName(level);
    p += "): ";
    return p;
}

void StreamWrite(std::string_view text) {
    State& s = S();
    if (s.m_game_log_path.empty()) {
        if (s.m_log_path.empty()) return;
        s.m_game_log_path = SlashPath(s.m_log_path + "client.log");
    }
    // When the router holds the same file, write through its sink: one handle, one order of
    // lines, and the rotation covers both kinds of line.
    if (ILogImpl* sink = LogModule::Instance().FindSink(s.m_game_log_path)) {
        std::string line(text);
        line.push_back('\n');
        sink->Write(line);
        return;
    }
    if (s.stream == nullptr) {
        // A warning from the delete below comes back here on this thread: the router takes it.
        if (s.stream_opening) return;
        s.stream_opening = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{s.stream_opening};
        if (!s.stream_started) {
            s.stream_started = true;
            std::error_code ec;
            if (fs::exists(s.m_game_log_path, ec)) {
                fs::remove(s.m_game_log_path, ec);
                if (ec) QLog::LogWarning(" delete file failed  {0} ", ec.message());
            }
        }
        s.stream = std::fopen(s.m_game_log_path.c_str(), "ab");
        if (s.stream == nullptr) return;
    }
    std::fwrite(text.data(), 1, text.size(), s.stream);
    std::fputc('\n', s.stream);
    std::fflush(s.stream);
}

void CloseStream() {
    State& s = S();
    if (s.stream != nullptr) std::fclose(s.stream);
    s.stream = nullptr;
    s.stream_started = false;
    s.m_game_log_path.clear();
}

// True for the bytes that can start a character EscapeControls rewrites.
bool MayNeedEscape(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f || c == 0xc2 || c == 0xe2; }

// The remote stream takes type 0 for errors, 2 for warnings and 3 for the rest.
int RemoteType(int level) { return level == 1 ? 0 : level == 3 ? 2 : 3; }

thread_local bool tConsoleEchoed = false;

}  // namespace

QLog::ConsoleEchoed::ConsoleEchoed(bool echoed) : previous_(tConsoleEchoed) { tConsoleEchoed = tConsoleEchoed || echoed; }
QLog::ConsoleEchoed::~ConsoleEchoed() { tConsoleEchoed = previous_; }

void QLog::ToConsole(int level, bool lua, const std::string& text) {
    if (tConsoleEchoed) return;
    if (ConsoleSink sink = m_console_sink.load()) sink(level, lua, text);
}

std::string QLog::EscapeControls(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && !MayNeedEscape(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return std::string(text);
    std::string out(text.substr(0, i));
    out.reserve(text.size() + 16);
    char hex[8];
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
            // C1 controls: NEL (U+0085) breaks lines in some readers.
            std::snprintf(hex, sizeof hex, "\\u%04x", next(1));
            out += hex;
            ++i;
        } else if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
            out += next(2) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

void QLog::ForwardToLogServer(int type, std::string_view text) {
    // Only queues the line; the stream connects and sends on its own thread.
    RemoteLog::Instance()->SendToServerLogHandler(EscapeControls(text), {}, static_cast<engine::LogType>(type));
}

void QLog::OpenLog(int /*record_level*/) {
    try {
        if (ReviewPreCheck()) return;
        // Without the path roots the log folder would be the file-system root.
        if (PathRoots::m_persistent_data_path.empty()) return;
        std::string pending_warning;
        {
            Lock lock(QLogLock());
            State& s = S();
            s.m_log_path = PathRoots::GetWritablePath("");
            s.mErrorMap[1] = "Error";
            s.mErrorMap[4] = "Info";
            s.mErrorMap[5] = "Debug";
            s.mErrorMap[3] = "Warn";
            s.mErrorMap[0] = "Critical";
            s.mErrorMap[6] = "Count";
            s.mErrorMap[2] = "Maintance";

            const std::string client = SlashPath(s.m_log_path + "client.log");
            const std::string last = SlashPath(s.m_log_path + "last_client.log");
            std::error_code ec;
            if (fs::is_regular_file(client, ec)) {
                if (fs::exists(last, ec)) {
                    fs::remove(last, ec);
                    if (ec) pending_warning = Format(" delete {0} failed  {1} ", last, ec.message());
                }
                // Never half a file; not synced, as the log it copies is not either.
                engine::CopyFileAtomic(client, last, {engine::Durability::kRename});
            }

            Debugger::log = [](std::string_view c, const Args& a) { QLog::Log(c, a); };
            Debugger::logWarning = [](std::string_view c, const Args& a) { QLog::LogWarning(c, a); };
            Debugger::logError = [](std::string_view c, const Args& a) { QLog::LogError(c, a); };
            Debugger::luaLog = [](int level, std::string_view c) { QLog::LuaLog(level, c); };

            s.m_engine_log_agent = std::make_unique<LogAgent>(client, "Engine");
            s.m_lua_log_agent = std::make_unique<LogAgent>(client, "Lua");
            if (StatManager::PerformanceSwitches::mem_static_flag.load())
                s.m_performance_log_agent =
                    std::make_unique<LogAgent>(SlashPath(s.m_log_path + "game_performance.log"), "performance");
            else
                s.m_performance_log_agent.reset();
            s.m_debug_log_agent =
                std::make_unique<LogAgent>(SlashPath(s.m_log_path + "game_debug.log"), "DebugGame");
        }
        // Logged once the files are open, so the warning reaches client.log.
        if (!pending_warning.empty()) LogWarning(pending_warning, Args{});
    } catch (...) {
    }
}

void QLog::QuitGame() {
    try {
        Lock lock(QLogLock());
        State& s = S();
        s.mErrorMap.clear();
        s.m_engine_log_agent.reset();
        s.m_lua_log_agent.reset();
        s.m_performance_log_agent.reset();
        s.m_debug_log_agent.reset();
        LogModule::Instance().Destroy();
        // Closed: like before OpenLog, nothing is written until the next OpenLog.
        CloseStream();
        s.m_log_path.clear();
    } catch (...) {
    }
}

void QLog::Log(std::string_view content, const Args& args) { EngineLog(4, content, args); }
void QLog::LogWarning(std::string_view content, const Args& args) { EngineLog(3, content, args); }
void QLog::LogError(std::string_view content, const Args& args) { EngineLog(1, content, args); }

void QLog::LogAttention(std::string_view content, const Args& args) {
    try {
        const std::string text = args.empty() ? std::string(content) : Format(content, args);
        ToConsole(3, false, text);
        EngineLog(3, text, Args{});
    } catch (...) {
    }
}

void QLog::EngineLog(int level, std::string_view content, const Args& args) {
    try {
        if (ReviewPreCheck()) return;
        std::string text = args.empty() ? std::string(content) : Format(content, args);
        // Outside the log lock: the alert window has its own lock and may log.
        if (level == 1) {
            ToConsole(1, false, text);
            AlertWindow("c#", text, true);
        }
        if (m_out_to_log_server.load()) ForwardToLogServer(RemoteType(level), text);
        Lock lock(QLogLock());
        if (m_log_by_stream_write.load()) text = StreamPrefix(level) + text;
        WriteLog(S().m_engine_log_agent.get(), level, text);
    } catch (...) {
    }
}

void QLog::LuaLog(int level, std::string_view content) {
    try {
        if (ReviewPreCheck()) return;
        if (m_out_to_log_server.load()) ForwardToLogServer(RemoteType(level), content);
        if (level == 1) {
            const std::string text(content);
            ToConsole(1, true, text);
            AlertWindow("lua", text, true);
        }
        Lock lock(QLogLock());
        // Scripts log while the game runs: the line is not copied on its way to the file.
        if (m_log_by_stream_write.load())
            WriteLog(S().m_lua_log_agent.get(), level, StreamPrefix(level).append(content));
        else
            WriteLog(S().m_lua_log_agent.get(), level, content);
    } catch (...) {
    }
}

void QLog::LogDebug(std::string_view content, const Args& args) {
    try {
        if (!m_open_log_debug.load()) return;
        DebugLog(5, content, args);
    } catch (...) {
    }
}

void QLog::DebugLog(int level, std::string_view content, const Args& args) {
    try {
        std::string text;
        if (content.find("LuaLog") != std::string_view::npos) {
            text.assign(content);
            for (const auto& a : args) {
                text.push_back(' ');
                text += a;
            }
        } else {
            text = args.empty() ? std::string(content) : Format(content, args);
        }
        Lock lock(QLogLock());
        WriteLog(S().m_debug_log_agent.get(), level, text);
    } catch (...) {
    }
}

void StatManager::PerformanceSwitches::OpenPerformanceLog() {
    try {
        Lock lock(QLogLock());
        State& s = S();
        if (s.m_log_path.empty() || s.m_performance_log_agent || !StatManager::PerformanceSwitches::mem_static_flag.load())
            return;
        s.m_performance_log_agent =
            std::make_unique<LogAgent>(SlashPath(s.m_log_path + "game_performance.log"), "performance");
    } catch (...) {
    }
}

void QLog::PerformanceLog(std::string_view loginfo) { PerformanceLog(4, loginfo, Args{}); }

void QLog::PerformanceLog(std::string_view loginfo, const Args& args) {
    PerformanceLog(4, loginfo, args);
}

void QLog::PerformanceLog(int level, std::string_view content, const Args& args) {
    try {
        std::string text = args.empty() ? std::string(content) : Format(content, args);
        Lock lock(QLogLock());
        // The performance blocks end with an empty line, which the other categories never write.
        if (text.empty()) {
            LogAgent* agent = S().m_performance_log_agent.get();
            if (agent != nullptr && m_out_to_file.load() && m_log_by_agent.load() && level <= m_record_level.load())
                agent->print(level, "");
            return;
        }
        WriteLog(S().m_performance_log_agent.get(), level, text);
    } catch (...) {
    }
}

void QLog::WriteLog(LogAgent* agent, int level, std::string_view text) {
    try {
        Lock lock(QLogLock());
        if (!m_out_to_file.load() || level > m_record_level.load() || text.empty()) return;
        // A line without control characters goes as it is.
        std::string escaped;
        std::string_view line = text;
        if (std::any_of(text.begin(), text.end(), [](char c) { return MayNeedEscape(static_cast<unsigned char>(c)); })) {
            escaped = EscapeControls(text);
            line = escaped;
        }
        if (m_log_by_stream_write.load()) StreamWrite(line);
        if (m_log_by_agent.load() && agent != nullptr)
            ForEachPiece(line, [&](std::string_view piece) { agent->print(level, piece); });
    } catch (...) {
    }
}

std::string QLog::GetLogPath() {
    Lock lock(QLogLock());
    return S().m_log_path;
}

std::string QLog::GetStreamLevelName(int level) {
    Lock lock(QLogLock());
    return StreamLevelName(level);
}
