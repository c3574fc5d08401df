// deps: core engine foundation
// The host's calls against the raw Lua C API, side by side on the same state.
//   C++ -> Lua: CallLuaFunction of an empty global function vs lua_getglobal + lua_pcall.
//   Lua -> C++: a bound static function vs a hand-written lua_CFunction doing the same work.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/lua_script_mgr.h"
#include "engine/lua/lua.h"

namespace {

struct Host {
    Host() {
        mgr = std::make_unique<LuaScriptMgr>();
        mgr->Start();
        lua_State* L = mgr->lua->L();
        engine::lua::ClassBuilder<Host>(L, "Bench").StaticFunction("add", [](int a, int b) { return a + b; });
        lua_register(L, "raw_add", &RawAdd);
        mgr->DoString(R"(
            function empty() end
            local bound = Bench.add
            function loop_bound(n) for i = 1, n do bound(i, 1) end end
            function loop_raw(n) for i = 1, n do raw_add(i, 1) end end
        )");
    }
    ~Host() { mgr->Destroy(); }

    static int RawAdd(lua_State* L) {
        lua_Integer a = luaL_checkinteger(L, 1);
        lua_Integer b = luaL_checkinteger(L, 2);
        lua_pushinteger(L, a + b);
        return 1;
    }

    std::unique_ptr<LuaScriptMgr> mgr;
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
    lua_State* L = TheHost().mgr->lua->L();
    for (auto _ : state) {
        lua_getglobal(L, "empty");
        if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
    }
}
BENCHMARK(CppToLua_RawPcall);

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
