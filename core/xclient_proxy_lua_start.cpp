// The hand-over to Lua after the start-up update, and the script reload after a reconnect.
#include <exception>
#include <string>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/script_loader.h"
#include "core/xclient_proxy.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_object_manager.h"
#include "model/model_object_spawn.h"
#include "resources/shader_manager.h"
#include "services/platform_sdk.h"
#include "services/protocal_analyze.h"
#include "ui/ui_res_manager.h"
#include "world/scene_load_manager.h"
#include "world/terrain_helper.h"

namespace {

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        QLog::LogError("xClientProxy {0} failed: {1}", what, e.what());
    }
}

}  // namespace

engine::Task xClientProxy::Reload(bool hasUpdate) {
    QLog::Log("[keypath] xClientProxy_Reload_begin at Time: {0} {1}", Now(), hasUpdate);
    LuaLoader::Instance()->ReloadPak();
    co_await engine::NextFrame{};

    QLog::Log("[keypath] UIResManager Preload Begin, Time: {0}", Now());
    UIResManager* ui = UIResManager::Instance();
    ui->PreLoad();
    if (ui->IsPreloadComplete()) {
        QLog::Log("[keypath] UIResManager Preload End, Time: {0}", Now());
        co_await engine::NextFrame{};
    } else {
        co_await engine::NextFrame{};
        QLog::Log("[keypath] UIResManager Preload End, Time: {0}", Now());
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    if (hasUpdate) co_await engine::NextFrame{};

    ModelObjectManager::Instance()->ReadModelManifest();
    SceneLoadManager::Instance()->ReadSceneManifest();
    if (TerrainHelper* terrain = TerrainHelper::GetInstance()) terrain->checkUIResource = false;

    if (IsReConnect) {
        // "reload" lives in the packs just requested: without them it cannot even be found.
        std::string wait;
        while (!LuaLoader::Instance()->CheckDependencyLoadComplete()) {
            _CheckDependencyComplete(wait, "LuaLoader");
            co_await engine::NextFrame{};
        }
        Guarded("reconnect reload", [] {
            LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
            lua->ReloadFile("reload");
            lua->SetLuaUpdateFun("update");
            lua->SetLuaLateUpdateFun("OnLateUpdate");
            lua->CallLuaFunction("ReConnectSuccess");
        });
    } else {
        if (hasUpdate) ShaderManager::Instance()->ReadAllShader();
        StartCoroutineFunc(StartLuaAfterDependencyComplete());
    }
    QLog::Log("[keypath] xClientProxy_Reload_end at Time: {0}", Now());
}

engine::Task xClientProxy::StartLuaAfterDependencyComplete() {
    std::string wait;
    while (!ShaderManager::Instance()->CheckDependencyLoadComplete()) {
        _CheckDependencyComplete(wait, "ShaderManager");
        co_await engine::NextFrame{};
    }
    while (!UIResManager::Instance()->IsPreloadComplete()) {
        _CheckDependencyComplete(wait, "UIResManager");
        co_await engine::NextFrame{};
    }
    while (!ModelObjectManager::Instance()->CheckDependencyLoadComplete()) {
        _CheckDependencyComplete(wait, "ModelObjectManager");
        co_await engine::NextFrame{};
    }
    ModelObjectManager::Instance()->InitCircleShadowTemplate();
    while (!SceneLoadManager::Instance()->CheckDependencyLoadComplete()) {
        _CheckDependencyComplete(wait, "SceneLoadManager");
        co_await engine::NextFrame{};
    }
    while (!ModelObjectSpawn::CheckDependencyLoadComplete()) {
        _CheckDependencyComplete(wait, "ModelObjectSpawn");
        co_await engine::NextFrame{};
    }
    while (!mLoadMainLua && !LuaLoader::Instance()->CheckDependencyLoadComplete()) {
        _CheckDependencyComplete(wait, "LuaLoader");
        co_await engine::NextFrame{};
    }

    QLog::Log("[keypath] xClientProxy LoadMainLua {0}", Now());
    Guarded("LoadMainLua", [] { LoadMainLua(); });
    UIResManager::Instance()->PreloadAfterLuaLoaded();
    while (!UIResManager::Instance()->IsPreloadAfterLuaLoadedComplete()) {
        _CheckDependencyComplete(wait, "UIResManager PreloadAfterLuaLoaded");
        co_await engine::NextFrame{};
    }
    QLog::Log("[keypath] xClientProxy StartLua {0}", Now());
    Guarded("StartLua", [] { StartLua(); });
}

void xClientProxy::_CheckDependencyComplete(std::string& wait, const std::string& expect) {
    if (wait == expect) return;
    wait = expect;
    QLog::Log("{0} dependency not loaded yet, can't start lua!!!", expect);
}

void xClientProxy::LoadMainLua() {
    if (mLoadMainLua) return;
    mLoadMainLua = true;
    LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
    lua->PushGlobalIndexToLua(kBindingGenerationFlag, true);
    lua->PushGlobalIndexToLua("OPEN_LUA_GC", true);
    lua->PushGlobalIndexToLua("OPEN_DEBUG_MODULE", ClientInfo::open_debug_module);
    lua->PushGlobalIndexToLua("OPEN_JUDGE_FUNCTION_EXIST", true);
    LuaLoader::Instance()->Start();
    LuaLoader::Instance()->RegisterAll();
    QLog::Log("[keypath] xClientProxy_Reload LoadMainLua Begin: {0}", Now());
    lua->DoFile("main.lua");
    QLog::Log("[keypath] xClientProxy_Reload LoadMainLua End: {0}", Now());
}

void xClientProxy::StartLua() {
    LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
    lua->CallLuaFunction("start");
    lua->SetLuaUpdateFun("update");
    lua->SetLuaLateUpdateFun("OnLateUpdate");
    ProtocalAnalyze::RegisterRecvCallback();
    PlatformSDK::GetInstance()->OnStartLuaDone();
}
