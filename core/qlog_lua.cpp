// The logging facade in Lua: the same levels, formats and files as the client's own lines.
//   QLog.Log("loaded {0} in {1} ms", name, ms)
//   QLog.m_out_to_file = false
#include <atomic>
#include <string>
#include <string_view>

#include "core/core_lua.h"
#include "core/lua_log_args.h"
#include "engine/lua/lua.h"
#include "foundation/qlog.h"

namespace {

using engine::lua::detail::Protected;

// f(content, args) with the format at 1 and its values after it.
template <void (*F)(std::string_view, const QLog::Args&)>
int FormatThunk(lua_State* L) {
    // Reading the arguments happens inside Protected too, not just the logging call. In
    // QLog.Log("loaded {0} in {1} ms", name, ms) the format is at stack index 1 and the values
    // start at 2. Returning 0 tells Lua that there are no results.
    return Protected(L, [L] {
        F(LuaLogArgs::Format(L, 1), LuaLogArgs::From(L, 2));
        return 0;
    });
}

// f(level, content, args) with the level at 1.
template <void (*F)(int, std::string_view, const QLog::Args&)>
int LevelThunk(lua_State* L) {
    return Protected(L, [L] {
        F(LuaLogArgs::Level(L, 1), LuaLogArgs::Format(L, 2), LuaLogArgs::From(L, 3));
        return 0;
    });
}

// These adapters have exactly the signatures that the thunk templates demand of F, since a
// function pointer used as a template argument must match in type. A new level needs an adapter
// here and an entry in BindQLogLua.
void Log(std::string_view c, const QLog::Args& a) { QLog::Log(c, a); }
void LogWarning(std::string_view c, const QLog::Args& a) { QLog::LogWarning(c, a); }
void LogError(std::string_view c, const QLog::Args& a) { QLog::LogError(c, a); }
void LogDebug(std::string_view c, const QLog::Args& a) { QLog::LogDebug(c, a); }
void EngineLog(int l, std::string_view c, const QLog::Args& a) { QLog::EngineLog(l, c, a); }
void DebugLog(int l, std::string_view c, const QLog::Args& a) { QLog::DebugLog(l, c, a); }

// PerformanceLog(text, ...) or PerformanceLog(level, text, ...).
int PerformanceLogLua(lua_State* L) {
    // lua_type is used because lua_isnumber would also accept a string such as "12".
    // PerformanceLog("12", "x") therefore treats "12" as the format, while PerformanceLog(2, "x")
    // treats 2 as the level. A number not followed by a string also takes the branch without a
    // level.
    return Protected(L, [L] {
        if (lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TSTRING)
            QLog::PerformanceLog(LuaLogArgs::Level(L, 1), LuaLogArgs::Format(L, 2), LuaLogArgs::From(L, 3));
        else
            QLog::PerformanceLog(LuaLogArgs::Format(L, 1), LuaLogArgs::From(L, 2));
        return 0;
    });
}

template <std::atomic<bool>* Switch>
void AddSwitch(engine::lua::ClassBuilder<QLog>& b, const char* name) {
    // The switch's address is a template argument, so neither lambda captures anything. Both work
    // on QLog's own atomic, and a script's assignment is visible to native readers without a copy
    // to keep in step.
    b.StaticProperty(name, [] { return Switch->load(); }, [](bool v) { Switch->store(v); });
}

}  // namespace

void BindQLogLua(lua_State* L) {
    engine::lua::ClassBuilder<QLog> b(L, "QLog");
    // LuaLog goes without a thunk: it takes a level and finished text, with no format values.
    b.StaticFunction("Log", &FormatThunk<&Log>)
        .StaticFunction("LogWarning", &FormatThunk<&LogWarning>)
        .StaticFunction("LogError", &FormatThunk<&LogError>)
        .StaticFunction("LogDebug", &FormatThunk<&LogDebug>)
        .StaticFunction("EngineLog", &LevelThunk<&EngineLog>)
        .StaticFunction("DebugLog", &LevelThunk<&DebugLog>)
        .StaticFunction("PerformanceLog", &PerformanceLogLua)
        .StaticFunction("LuaLog", [](int level, std::string_view text) { QLog::LuaLog(level, text); });
    AddSwitch<&QLog::m_out_to_console>(b, "m_out_to_console");
    AddSwitch<&QLog::m_out_to_file>(b, "m_out_to_file");
    AddSwitch<&QLog::m_out_to_log_server>(b, "m_out_to_log_server");
    AddSwitch<&QLog::m_log_by_stream_write>(b, "m_log_by_stream_write");
    AddSwitch<&QLog::m_log_by_agent>(b, "m_log_by_agent");
}
