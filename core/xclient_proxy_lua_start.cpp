// The hand-over to Lua after the start-up update, and the script reload after a reconnect. What
// the start waits for comes from the Lua-start entries of xClientProxy::Steps().
#include <exception>
#include <string>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/xclient_proxy.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"

namespace {

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

constexpr const char* kStepFailed = "xClientProxy {0} failed: {1}";

void ReportStartFailure(GameStartFailure cause, const std::string& why) {
    if (auto* told = xClientProxy::Steps().gameStartFailed) GuardCall([&] { told(cause, why); }, kStepFailed, "gameStartFailed");
}

// A wait of the Lua start that has lasted kQuietWait seconds is told once a second from then on,
// with what it still misses: a missing bundle would otherwise keep the start waiting silently.
constexpr double kQuietWait = 3.0;

class WaitReport {
public:
    void Check(const char* name, std::string (*missing)()) {
        const double now = engine::Time::realtimeSinceStartup();
        if (name_ != name) {
            name_ = name;
            since_ = now;
            told_ = 0;
        }
        const double waited = now - since_;
        if (waited < kQuietWait + told_) return;
        ++told_;
        const std::string what = missing != nullptr ? missing() : std::string();
        QLog::LogAttention("the Lua start has waited {0} s for {1}{2}", static_cast<int>(waited), name_,
                           what.empty() ? std::string() : ", which still misses " + what);
    }

private:
    std::string name_;
    double since_ = 0.0;
    int told_ = 0;
};

bool PacksLoaded() {
    const ClientSteps& s = xClientProxy::Steps();
    return s.packsLoaded == nullptr || s.packsLoaded();
}

// True, once logged and shown, when a script pack cannot be loaded: nothing would start then.
bool PackFailed() {
    const ClientSteps& s = xClientProxy::Steps();
    const std::string why = s.packsFailure ? s.packsFailure() : std::string();
    if (why.empty()) return false;
    QLog::LogError("[keypath] xClientProxy can't start lua: a script pack cannot be loaded, {0}", why);
    // Not a failure of the start: the user may retry the pack from the loading panel.
    if (s.luaStartFailed) GuardCall([&] { s.luaStartFailed(why); }, kStepFailed, "luaStartFailed");
    return true;
}

}  // namespace

engine::Task xClientProxy::Reload(bool hasUpdate) {
    const ClientSteps& steps = Steps();
    QLog::Log("[keypath] xClientProxy_Reload_begin at Time: {0} {1}", Now(), hasUpdate);
    if (steps.reloadPacks) steps.reloadPacks();
    co_await engine::NextFrame{};

    QLog::Log("[keypath] UIResManager Preload Begin, Time: {0}", Now());
    if (steps.uiPreload) steps.uiPreload();
    if (steps.uiPreloadDone == nullptr || steps.uiPreloadDone()) {
        QLog::Log("[keypath] UIResManager Preload End, Time: {0}", Now());
        co_await engine::NextFrame{};
    } else {
        co_await engine::NextFrame{};
        QLog::Log("[keypath] UIResManager Preload End, Time: {0}", Now());
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    if (hasUpdate) co_await engine::NextFrame{};

    for (const ClientStep& s : steps.manifests) s.run();

    if (IsReConnect) {
        // "reload" lives in the packs just requested: without them it cannot even be found.
        std::string wait;
        while (!PacksLoaded()) {
            if (PackFailed()) co_return;
            _CheckDependencyComplete(wait, "LuaLoader");
            co_await engine::NextFrame{};
        }
        GuardCall(
            [] {
                LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
                lua->ReloadFile("reload");
                lua->SetLuaUpdateFun("update");
                lua->SetLuaLateUpdateFun("OnLateUpdate");
                lua->CallLuaFunction("ReConnectSuccess");
            },
            kStepFailed, "reconnect reload");
    } else {
        if (hasUpdate && steps.shaders) steps.shaders();
        StartCoroutineFunc(StartLuaAfterDependencyComplete());
    }
    QLog::Log("[keypath] xClientProxy_Reload_end at Time: {0}", Now());
}

engine::Task xClientProxy::StartLuaAfterDependencyComplete() {
    const ClientSteps& steps = Steps();
    std::string wait;
    WaitReport report;
    // A pack that fails while an earlier dependency is still awaited ends the start as well.
    for (const ClientWait& w : steps.luaStartWaits) {
        while (!w.ready()) {
            if (!mLoadMainLua && PackFailed()) co_return;
            _CheckDependencyComplete(wait, w.name);
            report.Check(w.name, w.missing);
            co_await engine::NextFrame{};
        }
        if (w.then) w.then();
    }
    while (!mLoadMainLua && !PacksLoaded()) {
        if (PackFailed()) co_return;
        _CheckDependencyComplete(wait, "LuaLoader");
        report.Check("LuaLoader", steps.packsMissing);
        co_await engine::NextFrame{};
    }

    QLog::Log("[keypath] xClientProxy LoadMainLua {0}", Now());
    const bool mainLoaded = Guard(
        false, [&] { return LoadMainLua(); }, kStepFailed, "LoadMainLua");
    if (!mainLoaded) ReportStartFailure(GameStartFailure::MainLua, "main.lua cannot be loaded");
    for (const ClientWait& w : steps.afterMainLua) {
        if (w.then) w.then();
        while (!w.ready()) {
            _CheckDependencyComplete(wait, w.name);
            report.Check(w.name, w.missing);
            co_await engine::NextFrame{};
        }
    }
    QLog::Log("[keypath] xClientProxy StartLua {0}", Now());
    if (!GuardCall([] { StartLua(); }, kStepFailed, "StartLua") && mainLoaded)
        ReportStartFailure(GameStartFailure::Start, "the Lua function \"start\" failed");
}

void xClientProxy::_CheckDependencyComplete(std::string& wait, const std::string& expect) {
    if (wait == expect) return;
    wait = expect;
    QLog::Log("{0} dependency not loaded yet, can't start lua!!!", expect);
}

bool xClientProxy::LoadMainLua() {
    if (mLoadMainLua) return true;
    mLoadMainLua = true;
    LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
    lua->PushGlobalIndexToLua(kBindingGenerationFlag, true);
    lua->PushGlobalIndexToLua("OPEN_LUA_GC", true);
    lua->PushGlobalIndexToLua("OPEN_DEBUG_MODULE", ClientInfo::open_debug_module);
    lua->PushGlobalIndexToLua("OPEN_JUDGE_FUNCTION_EXIST", true);
    for (const ClientStep& s : Steps().beforeMainLua) s.run();
    QLog::Log("[keypath] xClientProxy_Reload LoadMainLua Begin: {0}", Now());
    // The loader gives nothing for a missing file, and nothing else would say so.
    const bool found = lua->DoFile("main.lua");
    if (!found) QLog::LogError("[keypath] xClientProxy can't start lua: main.lua is not in the script packs");
    QLog::Log("[keypath] xClientProxy_Reload LoadMainLua End: {0}", Now());
    return found;
}

void xClientProxy::StartLua() {
    LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
    if (!lua->CallLuaFunction("start")) {
        QLog::LogError("[keypath] xClientProxy can't start lua: main.lua defines no function \"start\"");
        ReportStartFailure(GameStartFailure::Start, "main.lua defines no function \"start\"");
    }
    lua->SetLuaUpdateFun("update");
    lua->SetLuaLateUpdateFun("OnLateUpdate");
    for (const ClientStep& s : Steps().afterLuaStart) s.run();
}
