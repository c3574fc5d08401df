// deps: update
// The update configuration's Lua section: a 100 KB MobileTable chunk evaluated in the sandbox
// (own state, limited allocator, instruction hook, plain-value copy) and pushed into a game state,
// beside luaL_dostring of the same chunk in an open state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "update/mobile_config.h"

namespace {

std::string Chunk() {
    std::string lua = "MobileTable = { remote_version = 1001, res_root = 'https://res.test/root',\n";
    for (int i = 0; lua.size() < 100 * 1024; ++i)
        lua += "  key_" + std::to_string(i) + " = { n = " + std::to_string(i + 1) + ", s = 'value text' },\n";
    return lua + "}\n";
}

void BM_SandboxEvaluate(benchmark::State& state) {
    const std::string chunk = Chunk();
    lua_State* game = luaL_newstate();
    for (auto _ : state) {
        PlainValue table = EvaluateMobileTableChunk(chunk);
        PushPlainValue(game, table);
        lua_setglobal(game, "MobileTable");
        benchmark::DoNotOptimize(table);
    }
    lua_close(game);
}
BENCHMARK(BM_SandboxEvaluate)->Unit(benchmark::kMillisecond);

void BM_PlainDoString(benchmark::State& state) {
    const std::string chunk = Chunk();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state) {
        if (luaL_dostring(L, chunk.c_str()) != 0) state.SkipWithError("chunk failed");
    }
    lua_close(L);
}
BENCHMARK(BM_PlainDoString)->Unit(benchmark::kMillisecond);

// An answer of 100 bytes whose table is shared twelve levels deep (4^12 paths to the innermost):
// refused at the first table met twice, never copied; the sandbox's heap cap bounds its memory.
void BM_SharedTableRefused(benchmark::State& state) {
    const std::string chunk =
        "local a = {} for i = 1, 12 do local t = {} for j = 1, 4 do t[j] = a end a = t end MobileTable = { x = a }";
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool refused = false;
        try {
            benchmark::DoNotOptimize(EvaluateMobileTableChunk(chunk));
        } catch (const std::runtime_error&) {
            refused = true;
        }
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!refused) state.SkipWithError("the shared table was copied");
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_SharedTableRefused)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
