// deps: core engine foundation
// The host's calls against the raw Lua C API doing the same work, side by side on the same state.
//   C++ -> Lua: CallLuaFunction of a global function against a hand-written call that does what
//               the host does: the same raw global lookup, the same error handler (the host's
//               traceback handler, from the registry), every result taken into a vector of
//               values. Two functions: one without arguments or results, one with one of each.
//   Lua -> C++: a bound static function against a hand-written lua_CFunction doing the same
//               work (two checked integers in, their sum out), both called through a local of
//               the calling Lua function, so both are reached the same way.
// Goal: each pair within 1.3x.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/lua_script_mgr.h"
#include "engine/lua/lua.h"

namespace {

using engine::lua::LuaValue;

struct Host {
    Host() {
        mgr = std::make_unique<LuaScriptMgr>();
        mgr->Start();
        lua_State* L = mgr->lua->L();
        engine::lua::ClassBuilder<Host>(L, "Bench").StaticFunction("add", [](int a, int b) { return a + b; });
        lua_register(L, "raw_add", &RawAdd);
        // A reference of our own to the handler the host's calls use.
        mgr->lua->PushErrorHandler();
        handler = luaL_ref(L, LUA_REGISTRYINDEX);
        mgr->DoString(R"(
            function empty() end
            function add1(x) return x + 1 end
            local bound = Bench.add
            local raw = raw_add
            function loop_bound(n) for i = 1, n do bound(i, 1) end end
            function loop_raw(n) for i = 1, n do raw(i, 1) end end
        )");
    }
    ~Host() { mgr->Destroy(); }

    static int RawAdd(lua_State* L) {
        lua_Integer a = luaL_checkinteger(L, 1);
        lua_Integer b = luaL_checkinteger(L, 2);
        lua_pushinteger(L, a + b);
        return 1;
    }

    // What CallLuaFunction does, written against the C API.
    std::optional<std::vector<LuaValue>> RawCall(const char* name, size_t len, const LuaValue* arg) const {
        lua_State* L = mgr->lua->L();
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_pushlstring(L, name, len);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            lua_settop(L, top);
            return std::nullopt;
        }
        if (arg) arg->Push(L);
        std::optional<std::vector<LuaValue>> results(std::in_place);
        if (lua_pcall(L, arg ? 1 : 0, LUA_MULTRET, top + 1) != 0) {
            lua_settop(L, top);
            return std::nullopt;
        }
        const int last = lua_gettop(L);
        if (last > top + 1) {
            results->reserve(static_cast<size_t>(last - top - 1));
            for (int i = top + 2; i <= last; ++i) results->push_back(LuaValue::FromStack(L, i));
        }
        lua_settop(L, top);
        return results;
    }

    std::unique_ptr<LuaScriptMgr> mgr;
    int handler = LUA_NOREF;
};

Host& TheHost() {
    static Host host;
    return host;
}

void CppToLua_CallLuaFunction(benchmark::State& state) {
    LuaScriptMgr& mgr = *TheHost().mgr;
    for (auto _ : state) {
        auto r = mgr.CallLuaFunction("empty");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(CppToLua_CallLuaFunction);

void CppToLua_RawPcall(benchmark::State& state) {
    const Host& host = TheHost();
    for (auto _ : state) {
        auto r = host.RawCall("empty", 5, nullptr);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(CppToLua_RawPcall);

void CppToLua_CallLuaFunctionArgResult(benchmark::State& state) {
    LuaScriptMgr& mgr = *TheHost().mgr;
    const LuaValue one(1.0);
    for (auto _ : state) {
        auto r = mgr.CallLuaFunction("add1", {one});
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(CppToLua_CallLuaFunctionArgResult);

void CppToLua_RawPcallArgResult(benchmark::State& state) {
    const Host& host = TheHost();
    const LuaValue one(1.0);
    for (auto _ : state) {
        auto r = host.RawCall("add1", 4, &one);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(CppToLua_RawPcallArgResult);

// Each iteration is 1000 calls from a Lua loop, so the loop's own cost is shared by both.
void RunLoop(benchmark::State& state, const char* fn) {
    lua_State* L = TheHost().mgr->lua->L();
    for (auto _ : state) {
        lua_getglobal(L, fn);
        lua_pushinteger(L, 1000);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void LuaToCpp_BoundStatic(benchmark::State& state) { RunLoop(state, "loop_bound"); }
BENCHMARK(LuaToCpp_BoundStatic);

void LuaToCpp_RawCFunction(benchmark::State& state) { RunLoop(state, "loop_raw"); }
BENCHMARK(LuaToCpp_RawCFunction);

}  // namespace

BENCHMARK_MAIN();
