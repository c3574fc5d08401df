#pragma once
// The tables the main-loop component walks. core owns the tables and the walking; the composition
// root (client/) fills them before the first scene starts, in the order the client runs them, so
// core names nothing above itself. Each entry has a name for logs and tests.
//
// Every entry is a plain function: walking a table costs no allocation, and a frame with every
// manager idle stays allocation-free.
#include <string>
#include <string_view>
#include <vector>

struct ClientStep {
    const char* name;
    void (*run)();
};

struct ClientTick {
    const char* name;
    void (*tick)(float dt);
};

// One dependency of the Lua start, checked once per frame until ready. `then` (may be null) runs
// once it is; in the waits after "main.lua" it starts the load that is waited for.
struct ClientWait {
    const char* name;
    bool (*ready)();
    void (*then)();
    // What is still missing, for the line of a long wait (may be null).
    std::string (*missing)() = nullptr;
};

// Why the Lua game cannot start.
enum class GameStartFailure {
    MainLua,  // "main.lua" is missing, does not compile or fails while it runs
    Start,    // "start" is missing or fails
};

struct ClientSteps {
    // The creation step of the main-loop component (its Awake), in order.
    std::vector<ClientStep> awake;
    // What the start-up waits for after its creation step, checked in order once a frame before
    // the counted updates begin: a configuration still on its way. Each bounds its own wait.
    std::vector<ClientWait> configWaits;
    // The second counted update (FirstInit) and the third (Init, before that frame's body).
    std::vector<ClientStep> firstInit;
    std::vector<ClientStep> init;
    // The manager ticks of every frame, gated by MainLoopSwitches::mXClientUpdate.
    std::vector<ClientTick> ticks;
    // After the ticks, every frame whatever the switches say.
    std::vector<ClientStep> frameEnd;
    // The late step, before the Lua late function.
    std::vector<ClientStep> late;
    // The quit teardown, in order; the Lua host's own stop is one of them.
    std::vector<ClientStep> quit;
    // The host's "Restart": reboots the application.
    void (*restart)() = nullptr;

    // The reload after the update: the script packs requested again, the UI preload and its
    // check, then the manifests queued; `shaders` runs before the Lua start when there was an
    // update.
    void (*reloadPacks)() = nullptr;
    void (*uiPreload)() = nullptr;
    bool (*uiPreloadDone)() = nullptr;
    std::vector<ClientStep> manifests;
    void (*shaders)() = nullptr;
    // The script packs are all loaded (also what the reconnect waits for).
    bool (*packsLoaded)() = nullptr;
    // Why a script pack of this reload cannot be loaded; empty while none has failed. Such a pack
    // would keep the start waiting for good: the failure ends the start, and `luaStartFailed`
    // shows it to the user.
    std::string (*packsFailure)() = nullptr;
    // The script packs still missing, for the line of a long wait (may be null).
    std::string (*packsMissing)() = nullptr;
    void (*luaStartFailed)(const std::string& why) = nullptr;
    // The Lua start's waits, in order (the script packs are the host's own, last).
    std::vector<ClientWait> luaStartWaits;
    // Right before "main.lua" runs, and the waits after it (the font preload).
    std::vector<ClientStep> beforeMainLua;
    std::vector<ClientWait> afterMainLua;
    // After "start" and the per-frame functions are installed.
    std::vector<ClientStep> afterLuaStart;
    // Told (may be null) when the game cannot start: the cause and the error line's text. The
    // start itself goes on as before; whoever runs the client decides whether to stop.
    void (*gameStartFailed)(GameStartFailure cause, const std::string& why) = nullptr;

    // The immediate cache clear under memory pressure, before the cache times are halved.
    std::vector<ClientStep> memoryClear;

    // Names of a table's entries, in order (tests and logs).
    template <class T>
    static std::vector<std::string_view> Names(const std::vector<T>& table) {
        std::vector<std::string_view> out;
        out.reserve(table.size());
        for (const T& e : table) out.push_back(e.name);
        return out;
    }
};
