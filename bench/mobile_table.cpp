// deps: update
// The update configuration's Lua section: a 100 KB MobileTable chunk evaluated in the sandbox
// (own state, limited allocator, instruction hook, plain-value copy) and pushed into a game state,
// beside luaL_dostring of the same chunk in an open state.
#include <benchmark/benchmark.h>

#include <string>

#include "update/mobile_config.h"

namespace {

std::string Chunk() {
    std::string lua = "MobileTable = { remote_version = 1001, res_root = 'https://res.test/root',\n";
    int i = 0;
    while (lua.size() < 100 * 1024) lua += "  key_" + std::to_string(i++) + " = { n = " + std::to_string(i) + ", s = 'value text' },\n";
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

}  // namespace

BENCHMARK_MAIN();
