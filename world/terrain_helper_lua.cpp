// TerrainHelper in Lua: the scene change, the cache ageing before it, the bundle names of a
// scene's assets and the ground height. Everything is called on the singleton.
#include <exception>
#include <string>
#include <vector>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "world/terrain_helper.h"
#include "world/world_lua.h"

namespace {

namespace lb = engine::lua;
using engine::lua::LuaFunction;

// ChangeScene(scene, mapData, position, progress, configCallback, stage, tips), or the short form
// ChangeScene(scene, mapData, position, flag, configCallback), told apart by the flag.
int ChangeSceneLua(lua_State* L) {
    // This flag outlives the inner block because it is a plain bool: lua_error leaves by a jump or
    // a throw, depending on how Lua was built, and a jump would skip the destructors of strings
    // and function references still alive here.
    bool failed = false;
    {
        // The message lives only in the inner block, so its memory is released before the error is
        // raised.
        std::string error;
        try {
            TerrainHelper* t = lb::Read<TerrainHelper*>(L, 1);
            // Index 1 is the helper itself, as in a colon call from Lua, so the script's first
            // argument sits at index 2.
            const std::string scene = lb::Read<std::string>(L, 2);
            const std::string mapData = lb::Read<std::string>(L, 3);
            const engine::Vector3 position = lb::Read<engine::Vector3>(L, 4);
            // Tested before either ChangeScene call below, since both go through the pointer; a
            // null helper becomes a Lua error with this text.
            if (t == nullptr) throw std::runtime_error("TerrainHelper.ChangeScene: the helper is gone");
            // Only the type at index 5 picks the form: true and false both mean the short one, and
            // the flag's value is not read. A nil there is no boolean, so it takes the long form.
            if (lua_isboolean(L, 5)) {
                // In the short form the config callback still sits at index 6. Progress, stage and
                // tips are passed as empty functions, which for stage and tips means that the
                // channel stays silent.
                t->ChangeScene(scene, mapData, position, {}, lb::Read<LuaFunction>(L, 6), {}, {});
            } else {
                // All four functions are read into locals before the change starts, so an
                // exception from one of these reads leaves the running state of the helper
                // untouched.
                LuaFunction progress = lb::Read<LuaFunction>(L, 5);
                LuaFunction config = lb::Read<LuaFunction>(L, 6);
                LuaFunction stage = lb::Read<LuaFunction>(L, 7);
                LuaFunction tips = lb::Read<LuaFunction>(L, 8);
                t->ChangeScene(scene, mapData, position, std::move(progress), std::move(config), std::move(stage),
                               std::move(tips));
            }
        } catch (const std::exception& e) {
            // The text is copied because the exception object ends with this handler, while the
            // push happens after it.
            error = e.what();
            failed = true;
        }
        // Lua makes its own copy of the bytes, so the message may be destroyed at the end of the
        // block. It then waits on top of the stack, where lua_error takes the error value from.
        if (failed) lua_pushlstring(L, error.data(), error.size());
    }
    // Raised once nothing with a destructor is left in this frame.
    if (failed) return lua_error(L);
    // No results are left for Lua; the outcome of the change arrives later through the callbacks.
    return 0;
}

}  // namespace

// Registers the enum and then the class whose checkType property carries it. The names given as
// strings are what scripts use, so renaming one breaks Lua code without any compile error.
void BindTerrainHelperLua(lua_State* L) {
    lb::EnumBuilder<TerrainHelper::ResCheckType>(L, "TerrainHelper.ResCheckType")
        .Value("None", TerrainHelper::ResCheckType::None)
        .Value("CheckUI", TerrainHelper::ResCheckType::CheckUI)
        .Value("CheckAll", TerrainHelper::ResCheckType::CheckAll);
    // ChangeScene is bound as a raw C function because its arguments depend on the form used.
    // Static members such as GetSceneFileBundle are wrapped in lambdas with an unused
    // TerrainHelper&, so scripts can call them on the instance like the other methods. Properties
    // such as mResDownloadFinish and mNowSceneID get a getter without a setter, which keeps the
    // sequencer's state in C++ hands. Instance goes through GetInstance, so scripts must expect
    // nil while no player runs.
    lb::ClassBuilder<TerrainHelper, engine::Component>(L, "TerrainHelper")
        .StaticProperty("Instance", [] { return TerrainHelper::Instance(); })
        .StaticFunction("GetInstance", [] { return TerrainHelper::GetInstance(); })
        .StaticFunction("GetChangingScenetimeDelayFlag", &TerrainHelper::GetChangingScenetimeDelayFlag)
        .Method("ChangeScene", static_cast<lua_CFunction>(&ChangeSceneLua))
        .Method("ChangeSceneObstacle", &TerrainHelper::ChangeSceneObstacle)
        .Method("OnUpdate", &TerrainHelper::OnUpdate)
        .Method("loadingEnd", &TerrainHelper::loadingEnd)
        .Method("IsLoadingScene", &TerrainHelper::IsLoadingScene)
        .Method("GetLoadSceneBeginTime", &TerrainHelper::GetLoadSceneBeginTime)
        .Method("OnLoadSceneOrvelComplete", &TerrainHelper::OnLoadSceneOrvelComplete)
        .Method("UnLoadResourceInPool", &TerrainHelper::UnLoadResourceInPool)
        .Method("RegisterUnLoadResCompleteCallBack", &TerrainHelper::RegisterUnLoadResCompleteCallBack)
        .Method("LoadLoadingScene", &TerrainHelper::LoadLoadingScene)
        .Method("SetNeedCacheConfigFileSceneList", &TerrainHelper::SetNeedCacheConfigFileSceneList)
        .Method("DownloadSceneRes", &TerrainHelper::DownloadSceneRes)
        .Method("AddSceneResInfo", &TerrainHelper::AddSceneResInfo)
        .Method("AddPriorResInfo", &TerrainHelper::AddPriorResInfo)
        .Method("SetSceneResPriority", &TerrainHelper::SetSceneResPriority)
        .Method("GetResLocalLevel", [](TerrainHelper&) { return TerrainHelper::GetResLocalLevel(); })
        .Method("StartDownLoadResBack", &TerrainHelper::StartDownLoadResBack)
        .Method("SetResLevel", &TerrainHelper::SetResLevel)
        .Method("GetSceneFileBundle", [](TerrainHelper&, const std::string& id) { return TerrainHelper::GetSceneFileBundle(id); })
        .Method("GetSceneFileTemplateBundle",
                [](TerrainHelper&, const std::string& id) { return TerrainHelper::GetSceneFileTemplateBundle(id); })
        .Method("GetLightMapFileBundle", [](TerrainHelper&, const std::string& id) { return TerrainHelper::GetLightMapFileBundle(id); })
        .Method("GetSceneDataFileBundle", [](TerrainHelper&, const std::string& id) { return TerrainHelper::GetSceneDataFileBundle(id); })
        .Method("GetSceneModelAssetFileBundle",
                [](TerrainHelper&, const std::string& asset, const std::string& type) {
                    // Asset comes first and type second, in Lua as in C++; both are strings, so a
                    // swap here would still compile.
                    return TerrainHelper::GetSceneModelAssetFileBundle(asset, type);
                })
        .Method("GetSceneModelAssetList", [](TerrainHelper&, const std::string& id) { return TerrainHelper::GetSceneModelAssetList(id); })
        .Method("GetSceneEffectAssetList",
                [](TerrainHelper&, const std::string& name) { return TerrainHelper::GetSceneEffectAssetList(name); })
        .Method("GetNowPosHeight", [](TerrainHelper&, float x, float z) { return TerrainHelper::GetNowPosHeight(x, z); })
        .Property("NotifyProgressStage", &TerrainHelper::NotifyProgressStage)
        .Property("NotifyTipsStage", &TerrainHelper::NotifyTipsStage)
        .Property("checkType", &TerrainHelper::checkType)
        .Property("mResDownloadFinish", [](TerrainHelper& t) { return t.mResDownloadFinish; })
        .Property("mDownloadingRes", [](TerrainHelper& t) { return t.mDownloadingRes; })
        .Property("DownloadingLevel", [](TerrainHelper& t) { return t.DownloadingLevel; })
        .Property("current_load_tips", &TerrainHelper::current_load_tips)
        .Property("mNowSceneID", [](TerrainHelper& t) { return t.mNowSceneID; })
        .Property(
            "SceneRoot", [](TerrainHelper& t) { return t.SceneRoot.Get(); },
            [](TerrainHelper& t, engine::SceneObject* o) { t.SceneRoot = o; })
        // An object here is its own transform: the two names reach the same object.
        .Property(
            "SceneRootTransform", [](TerrainHelper& t) { return t.SceneRoot.Get(); },
            [](TerrainHelper& t, engine::SceneObject* o) { t.SceneRoot = o; })
        .Property("SceneEffectRoot", [](TerrainHelper& t) { return t.SceneEffectRoot.Get(); })
        .Property("SceneEffectRootTransform", [](TerrainHelper& t) { return t.SceneEffectRoot.Get(); });
}
