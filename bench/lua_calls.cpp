// deps: core engine foundation
// The host's calls against the raw Lua C API doing the same work, side by side on the same state.
//   C++ -> Lua: CallLuaFunction of a global function against raw API calls: lua_getglobal, the
//               argument pushed, lua_pcall with the host's traceback handler (from the registry),
//               the number read. Two functions: one without arguments or results, and one with
//               one of each, which the host calls into a result buffer kept across calls.
//   Lua -> C++: a bound static function against a hand-written lua_CFunction doing the same
//               work (two checked integers in, their sum out), both called through a local of
//               the calling Lua function, so both are reached the same way.
// Goal: each pair within 1.3x. "allocs_per_call" counts every heap allocation of a call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/lua_script_mgr.h"
#include "engine/lua/lua.h"

#include "bench/alloc_counter.h"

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

    // The raw call: fetch the function, push the argument, call it under the handler, read the
    // number. Answers NaN when the function failed.
    double RawCall(const char* name, const double* arg) const {
        lua_State* L = mgr->lua->L();
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_getglobal(L, name);
        if (arg) lua_pushnumber(L, *arg);
        double result = 0;
        if (lua_pcall(L, arg ? 1 : 0, arg ? 1 : 0, top + 1) != 0)
            result = __builtin_nan("");
        else if (arg)
            result = lua_tonumber(L, -1);
        lua_settop(L, top);
        return result;
    }

    std::unique_ptr<LuaScriptMgr> mgr;
    int handler = LUA_NOREF;
};

Host& TheHost() {
    static Host host;
    return host;
}

void CountAllocations(benchmark::State& state, long long before) {
    state.counters["allocs_per_call"] = static_cast<double>(bench_support::Allocations() - before) /
                                        static_cast<double>(state.iterations());
}

void CppToLua_CallLuaFunction(benchmark::State& state) {
    LuaScriptMgr& mgr = *TheHost().mgr;
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        auto r = mgr.CallLuaFunction("empty");
        benchmark::DoNotOptimize(r);
    }
    CountAllocations(state, before);
}
BENCHMARK(CppToLua_CallLuaFunction);

void CppToLua_RawPcall(benchmark::State& state) {
    const Host& host = TheHost();
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        double r = host.RawCall("empty", nullptr);
        benchmark::DoNotOptimize(r);
    }
    CountAllocations(state, before);
}
BENCHMARK(CppToLua_RawPcall);

void CppToLua_CallLuaFunctionArgResult(benchmark::State& state) {
    LuaScriptMgr& mgr = *TheHost().mgr;
    const LuaValue one(1.0);
    std::vector<LuaValue> results;
    mgr.CallLuaFunction("add1", {&one, 1}, results);  // the buffer gets its room
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        double r = mgr.CallLuaFunction("add1", {&one, 1}, results) ? results[0].AsNumber() : 0;
        benchmark::DoNotOptimize(r);
    }
    CountAllocations(state, before);
}
BENCHMARK(CppToLua_CallLuaFunctionArgResult);

void CppToLua_RawPcallArgResult(benchmark::State& state) {
    const Host& host = TheHost();
    const double one = 1.0;
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        double r = host.RawCall("add1", &one);
        benchmark::DoNotOptimize(r);
    }
    CountAllocations(state, before);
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
