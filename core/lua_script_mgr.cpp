#include "core/lua_script_mgr.h"


#include <chrono>
#include <charconv>

#include "core/lua_object_stats.h"
#include "engine/time.h"
#include "foundation/log_debugger.h"
#include "foundation/qlog.h"

using engine::lua::LuaException;
using engine::lua::LuaState;

namespace {

std::string FloatText(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    return std::string(buf, r.ptr);
}

void LogLuaLine(int level, const char* text, std::size_t len) {
    try {
        Debugger::LuaLog(level, std::string_view(text, len));
    } catch (...) {
    }
}

void LogLuaRecord(int level, const char* text, std::size_t len) {
    try {
        QLog::LuaLog(level, std::string_view(text, len));
    } catch (...) {
    }
}

// Joins tostring of every argument with tabs into one string on top of the stack. False (and the
// failure reported) when a tostring result is not a string. No C++ object lives here: tostring
// may raise a Lua error.
bool JoinArguments(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) {
            static const char kMsg[] = "must return a string to print";
            LogLuaLine(1, kMsg, sizeof kMsg - 1);
            return false;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    return true;
}

// print writes only when ConfigTable is absent or its open_lua_print is 1.
bool PrintAllowed(lua_State* L) {
    lua_pushliteral(L, "ConfigTable");
    lua_rawget(L, LUA_GLOBALSINDEX);
    bool allowed = true;
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "open_lua_print");
        lua_rawget(L, -2);
        int t = lua_type(L, -1);
        allowed = (t == LUA_TNUMBER && lua_tonumber(L, -1) == 1) ||
                  (t == LUA_TSTRING && std::string_view(lua_tostring(L, -1)) == "1");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return allowed;
}

}  // namespace

LuaScriptMgr::LuaScriptMgr() {
    sCurrent = this;
    lua = std::make_unique<LuaState>();
    _translator = lua->translator();
    lua->SetLoader([this](const std::string& name) { return Loader(name); });
    lua->SetLogHandler([](int level, const std::string& text) {
        if (level <= 1)
            QLog::LuaLog(1, text);
        else if (level == 3)
            QLog::LogWarning(text);
        else
            QLog::Log(text);
    });
    LuaObjectStats::Attach(*lua->translator());
    lua_pushliteral(lua->L(), "_LuaScriptMgr");
    lua_pushnumber(lua->L(), 0);
    lua_rawset(lua->L(), LUA_GLOBALSINDEX);
    // Error lines of the Lua-log bridge carry the Lua traceback from here on.
    Debugger::traceback_provider = [] {
        LuaScriptMgr* m = sCurrent;
        if (m == nullptr || !m->lua || m->lua->disposed()) return std::string();
        auto r = m->lua->CallGlobal("traceback", std::initializer_list<LuaValue>{LuaValue("")});
        if (!r || r->empty() || r->front().AsStringPtr() == nullptr) return std::string();
        return *r->front().AsStringPtr();
    };
}

LuaScriptMgr::~LuaScriptMgr() {
    if (sCurrent == this) sCurrent = nullptr;
    if (lua) {
        updateFunc.Dispose();
        lateUpdateFunc.Dispose();
        fixedUpdateFunc.Dispose();
        traceback.Dispose();
        lua->Dispose();
        _translator = nullptr;
        lua.reset();
        Debugger::traceback_provider = nullptr;
    }
}

void LuaScriptMgr::EnsureState() const {
    if (!lua || lua->disposed()) ThrowDestroyed();
}

void LuaScriptMgr::Start() {
    EnsureState();
    lua->Start();
    if (mBindClasses) mBindClasses(lua->L());
    lua_State* L = lua->L();
    lua_pushliteral(L, "print");
    lua_pushcfunction(L, &LuaScriptMgr::EnginePrint);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "error");
    lua_pushcfunction(L, &LuaScriptMgr::EngineError);
    lua_rawset(L, LUA_GLOBALSINDEX);
    traceback = GetLuaFunction("traceback");
}

void LuaScriptMgr::Destroy() {
    sCurrent = nullptr;
    SafeRelease(updateFunc);
    SafeRelease(lateUpdateFunc);
    SafeRelease(fixedUpdateFunc);
    SafeRelease(traceback);
    if (lua) {
        lua->FullGC();
        fileList.clear();
        lua->Dispose();
        lua.reset();
    }
    fileList.clear();
    _translator = nullptr;
    Debugger::traceback_provider = nullptr;
    Debugger::Log("Lua module destroy", {});
}

// ---- script loading ----

std::optional<std::string> LuaScriptMgr::Loader(const std::string& name) {
    std::string resolved = mLuaPath ? mLuaPath(name) : name;
    if (resolved.empty()) {
        Debugger::LuaLog(1, "lua error\n   loader " + name + " lua file  faild: ");
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    if (mLuaGetBuf) bytes = mLuaGetBuf(resolved);
    fileList.insert(name);
    return bytes;
}

bool LuaScriptMgr::DoFile(const std::string& fileName) {
    EnsureState();
    // The loader records the normalised name, which is also what require delivers.
    if (fileList.count(fileName) != 0 || fileList.count(LuaState::NormalizeScriptName(fileName)) != 0) return true;
    return lua->DoFile(fileName);
}

void LuaScriptMgr::DoFile(std::optional<std::string_view> text, const std::string& fileName) {
    EnsureState();
    if (!text || fileList.count(fileName) != 0) return;
    lua->DoBuffer(*text, "@" + fileName);
}

void LuaScriptMgr::DoString(std::string_view str) {
    EnsureState();
    lua->DoString(str, "LuaState");
}

void LuaScriptMgr::Require(const std::string& fileName) {
    EnsureState();
    auto t0 = std::chrono::steady_clock::now();
    lua->Require(fileName);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Debugger::Log("Require {0} {1}", {fileName, FloatText(ms)});
}

void LuaScriptMgr::ClearLuaStack() {
    EnsureState();
    fileList.clear();
    lua_State* L = lua->L();
    int top = lua_gettop(L);
    lua->PushPath("package.loaded");
    if (lua_istable(L, -1)) {
        const auto& keep = lua->BaselineModules();
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);
            bool baseline = false;
            if (lua_type(L, -1) == LUA_TSTRING) {
                std::string_view key = lua_tostring(L, -1);
                for (const auto& k : keep)
                    if (k == key) baseline = true;
            }
            if (!baseline) {
                // Clearing a field that exists is allowed while walking with next.
                lua_pushvalue(L, -1);
                lua_pushnil(L);
                lua_rawset(L, -4);
            }
        }
    }
    lua_settop(L, top);
    Debugger::Log("Reload lua files over", {});
}

void LuaScriptMgr::ReloadFile(const std::string& fileName) {
    DoFile(fileName);
    ClearLuaStack();
    DoFile(fileName);
}

void LuaScriptMgr::ReloadAllFile() {
    fileList.clear();
    CallLuaFunction("require", {LuaValue("reload")});
}

void LuaScriptMgr::AddSearchPath(const std::string& path) {
    EnsureState();
    lua_State* L = lua->L();
    int top = lua_gettop(L);
    lua->PushPath("package");
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "path");
        lua_rawget(L, -2);
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        value += ";" + path + "/?.lua";
        lua_pushliteral(L, "path");
        lua_pushlstring(L, value.data(), value.size());
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

// ---- calls into Lua ----

void LuaScriptMgr::ThrowDestroyed() { throw LuaException("the Lua host has been destroyed"); }

void LuaScriptMgr::FunctionMissing(std::string_view name) {
    Debugger::LogWarning("Lua function {0} not exists", {std::string(name)});
}

void LuaScriptMgr::FunctionMissing(std::string_view name, std::optional<std::vector<LuaValue>>& r) {
    FunctionMissing(name);
    r.reset();
}

std::optional<std::vector<LuaScriptMgr::LuaValue>> LuaScriptMgr::CallLuaFunction(std::string_view name,
                                                                                  std::initializer_list<LuaValue> args) {
    return CallLuaFunction(name, std::span<const LuaValue>(args.begin(), args.size()));
}

LuaScriptMgr::LuaFunction LuaScriptMgr::GetLuaFunction(std::string_view name) {
    EnsureState();
    LuaFunction f = lua->GetFunction(name);
    if (!f.IsAlive()) throw LuaException("Lua function " + std::string(name) + " not exists");
    return f;
}

bool LuaScriptMgr::IsFuncExists(std::string_view name) {
    if (!lua || lua->disposed()) return false;
    lua_State* L = lua->L();
    int top = lua_gettop(L);
    std::size_t last = name.rfind('.');
    if (last != std::string_view::npos && last > 0) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        std::size_t start = 0;
        while (start <= last) {
            std::size_t dot = name.find('.', start);
            std::string_view part = name.substr(start, dot - start);
            lua_pushlstring(L, part.data(), part.size());
            lua_rawget(L, -2);
            if (!lua_istable(L, -1)) {
                lua_settop(L, top);
                return false;
            }
            lua_remove(L, -2);
            start = dot + 1;
        }
        std::string_view tail = name.substr(last + 1);
        lua_pushlstring(L, tail.data(), tail.size());
        lua_rawget(L, -2);
    } else {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
    bool is = lua_isfunction(L, -1);
    lua_settop(L, top);
    return is;
}

LuaScriptMgr::LuaTable LuaScriptMgr::GetLuaTable(std::string_view tableName) {
    EnsureState();
    return lua->GetTable(tableName);
}

LuaScriptMgr::LuaTable LuaScriptMgr::FindLuaTable(std::string_view tableName) {
    EnsureState();
    lua_State* L = lua->L();
    lua->PushPath(tableName);
    LuaTable t;
    if (lua_istable(L, -1)) t = LuaTable::FromStack(L, -1);
    lua_pop(L, 1);
    return t;
}

void LuaScriptMgr::ClearTable(std::string_view tableName) {
    if (tableName.empty()) return;
    CallLuaFunction("DeleteTable", {LuaValue(tableName)});
}

bool LuaScriptMgr::PushGlobalIndexToLua(std::string_view name, bool val) {
    if (name.empty()) return false;
    EnsureState();
    lua_State* L = lua->L();
    lua_pushlstring(L, name.data(), name.size());
    lua_pushboolean(L, val ? 1 : 0);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return true;
}

// ---- per frame ----

void LuaScriptMgr::SetLuaUpdateFun(std::string_view name) {
    if (name.empty()) {
        SafeRelease(updateFunc);
        return;
    }
    updateFunc = GetLuaFunction(name);
}

void LuaScriptMgr::SetLuaLateUpdateFun(std::string_view name) {
    if (name.empty()) {
        SafeRelease(lateUpdateFunc);
        return;
    }
    lateUpdateFunc = GetLuaFunction(name);
}

namespace {
// One stepped call on a copy, so a script that reselects the function mid-call leaves this call
// intact.
void StepCall(const engine::lua::LuaFunction& selected, double arg) {
    engine::lua::LuaFunction f = selected;
    f.BeginPCall();
    try {
        f.PushArg(arg);
        f.PCall();
    } catch (...) {
        f.EndPCall();
        throw;
    }
    f.EndPCall();
}
}  // namespace

void LuaScriptMgr::Update(double deltaTime) {
    if (!updateFunc.IsAlive() || !lua) return;
    StepCall(updateFunc, deltaTime);
    lua->Collect();
}

void LuaScriptMgr::LateUpdate(double deltaTime) {
    if (!lateUpdateFunc.IsAlive() || !lua) return;
    StepCall(lateUpdateFunc, deltaTime);
}

void LuaScriptMgr::FixedUpdate() {
    if (!fixedUpdateFunc.IsAlive() || !lua) return;
    StepCall(fixedUpdateFunc, engine::Time::fixedDeltaTime());
}

// ---- references ----

void LuaScriptMgr::SafeRelease(LuaFunction& func) {
    if (func.IsAlive()) func.Dispose();
    func = LuaFunction();
}

void LuaScriptMgr::SafeUnRef(int& reference) {
    if (reference < 1) return;
    if (lua && !lua->disposed()) luaL_unref(lua->L(), LUA_REGISTRYINDEX, reference);
    reference = -1;
}

// ---- other ----

void LuaScriptMgr::OpenLuaIdeDebuger() {
    if (!mAllowLuaIdeDebuger || !lua || lua->disposed()) return;
    if (mSocketCoreOpen == nullptr) {
        QLog::LogWarning("OpenLuaIdeDebuger: no socket library in this build");
        return;
    }
    lua->OpenLibrary("socket.core", mSocketCoreOpen);
    lua->Preload("socket.core", mSocketCoreOpen);
}

void LuaScriptMgr::SendGMmsg(const std::vector<std::string>& param) {
    Debugger::Log("SendGMmsg", {});
    std::string text;
    for (std::size_t i = 1; i < param.size(); ++i) {
        text += " " + param[i];
        Debugger::Log(param[i], {});
    }
    CallLuaFunction("GMMsg", {LuaValue(text)});
}

void LuaScriptMgr::PrintLua(const std::vector<std::string>& param) {
    if (param.size() == 2)
        CallLuaFunction("PrintLua", {LuaValue(param[1])});
    else
        Debugger::Log("PrintLua [ModuleName]", {});
}

void LuaScriptMgr::LuaGC(const std::vector<std::string>&) {
    if (lua) lua->FullGC();
}

int LuaScriptMgr::LuaGCCount() { return lua ? lua->HeapKB() : 0; }

void LuaScriptMgr::LuaMem(const std::vector<std::string>&) { CallLuaFunction("mem_report"); }

// ---- print and error ----

int LuaScriptMgr::EnginePrint(lua_State* L) {
    if (!PrintAllowed(L)) return 0;
    if (!JoinArguments(L)) return 0;
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    LogLuaLine(4, s, len);
    return 0;
}

int LuaScriptMgr::EngineError(lua_State* L) {
    if (!JoinArguments(L)) return 0;
    lua_getfield(L, LUA_GLOBALSINDEX, "traceback");
    if (lua_isfunction(L, -1)) {
        lua_pushliteral(L, "");
        lua_call(L, 1, 1);
        if (lua_isstring(L, -1))
            lua_concat(L, 2);
        else
            lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
    }
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    // The text already carries the traceback, so it goes straight to the log, not through the
    // bridge that would add a second one.
    LogLuaRecord(1, s, len);
    return 0;
}
