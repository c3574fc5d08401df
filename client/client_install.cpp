/*
 * Wires the client together by filling the step lists of xClientProxy and the callback slots
 * through which lower layers reach higher ones. Install empties the step table, fills it for
 * start-up, frame and Lua start, and then sets the delegate filler, the configuration readers and
 * the hooks, registers the component types and adds the built-in resources. Most entries are small
 * functions that look up their service when they run, so the wiring can be done before the
 * services are initialised and can follow a replaced one. Where a service may be absent, the entry
 * tests for null and does nothing or gives a neutral answer. The order of rows in a list is part
 * of its meaning.
 */
#include "client/client_install.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "client/builtin_resources.h"
#include "client/client_lua.h"
#include "client/input_event_manager.h"
#include "client/object_event_relay.h"
#include "client/smooth_module.h"
#include "client/windows_shell.h"
#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/core_files.h"
#include "core/hard_ware_quality.h"
#include "core/log_config.h"
#include "core/lua_script_mgr.h"
#include "core/object_common.h"
#include "core/scene_state.h"
#include "core/util.h"
#include "engine/lua/lua.h"
#include "core/xclient_proxy.h"
#include "diagnostics/collect_effect_data_manager.h"
#include "diagnostics/performance_module.h"
#include "diagnostics/pool_monitor.h"
#include "diagnostics/lua_debug_tool.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/player.h"
#include "diagnostics/stat_helper.h"
#include "diagnostics/static_panel.h"
#include "world/scene_report.h"
#include "foundation/qkeyboard.h"
#include "foundation/qlog.h"
#include "engine/attachment_components.h"
#include "fx/attached_fx.h"
#include "model/model_attachment_types.h"
#include "fx/fx_manager.h"
#include "fx/gengu_light_fx.h"
#include "fx/mask_distortion_slot.h"
#include "model/material_property.h"
#include "model/model_bloom.h"
#include "model/model_material_effects.h"
#include "model/reflect_op.h"
#include "model/model_preview.h"
#include "model/model_object_manager.h"
#include "model/model_object_spawn.h"
#include "model/model_resource_manager.h"
#include "model/pool_manager.h"
#include "model/template_factory.h"
#include "model/terrain_probe.h"
#include "platform/host/pakx_helper.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/download_manager.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"
#include "resources/script_loader.h"
#include "resources/shader_manager.h"
#include "resources/sync_res_loader.h"
#include "resources/zip_loader.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/screenfx_lua.h"
#include "screenfx/image_effects.h"
#include "screenfx/pbr_controller.h"
#include "services/heartbeat_thread.h"
#include "services/http_request.h"
#include "services/platform_msg_handler.h"
#include "services/platform_sdk.h"
#include "services/protocal.h"
#include "services/protocal_analyze.h"
#include "services/x_device.h"
#include "engine/canvas_components.h"
#include "engine/model_components.h"
#include "engine/scene_manager.h"
#include "engine/effect_components.h"
#include "fx/effect_components.h"
#include "engine/water_reflection.h"
#include "engine/widget_components.h"
#include "ui/orientation_manager.h"
#include "ui/hud_components.h"
#include "ui/hud_text.h"
#include "ui/mesh_effect_components.h"
#include "ui/ui_material_components.h"
#include "ui/ui_components.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text_gen.h"
#include "ui/ui_view.h"
#include "ui/ui_virtual_list.h"
#include "ui/ui_view_components.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"
#include "world/aoi.h"
#include "world/grass_manager.h"
#include "world/login_long.h"
#include "world/map_instance.h"
#include "world/nav_mesh_instance.h"
#include "world/rain_manager.h"
#include "world/scene_load_manager.h"
#include "world/snow_manager.h"
#include "world/terrain_helper.h"

namespace client {

namespace {

using Text = CommonProxy::Text;

// Reads the pointer afresh on each call. The "Setting" and "ReadAllConfig" steps use the result
// without a test, so the proxy object must exist before the awake steps run.
xClientProxy* Proxy() { return xClientProxy::instance; }

// Adds at most one control: a root that already has one is left alone, so the step can run again
// after a restart without doubling the HUD pass. With no UI root nothing is added, which is why
// the step stands behind UIManager.Init.
void AddHudTextControl() {
    engine::SceneObject* root = UI::UIManager::Instance()->GetUIRoot();
    if (root != nullptr && root->GetComponent<HUDTextControl>() == nullptr) root->AddComponent<HUDTextControl>();
}

// Fills the awake, firstInit and init lists. Each row pairs a label with a function without
// arguments; static functions go in by address, while calls on an instance, with arguments or with
// an unwanted result are wrapped in a lambda.
void InstallStartUp(ClientSteps& s) {
    // The log is opened before LoadBuiltinBundle, which reports through it, and that function's
    // count is dropped here. Setting and ReadAllConfig come before ResService.Reset, so
    // configuration code that needs the version database cannot count on the reset and goes
    // through Versions() instead.
    s.awake = {
        {"Util.Initpath", &Util::Initpath},
        {"SetDelegate", &xClientProxy::SetDelegate},
        {"QLog.OpenLog", [] { QLog::OpenLog(5); }},
        {"BuiltinResources", [] { LoadBuiltinBundle(); }},
        {"FileHelperEx.RemoveOrphanTempFiles", [] { FileHelperEx::RemoveOrphanTempFiles(); }},
        {"CommonConst.Init", &CommonConst::Init},
        {"AssetBundleConfig.Init", &AssetBundleConfig::Init},
        {"BundleCacheManager.Init", [] { BundleCacheManager::Instance()->Init(); }},
        {"HardWareQuality.Init", &HardWareQuality::Init},
        {"ShaderManager.Init", [] { ShaderManager::Instance()->Init(); }},
        {"UIResManager.Init",
         [] {
             // This manager may be absent, unlike UIManager in the next step, which is used
             // without a test.
             if (UI::UIResManager* m = UI::UIResManager::Instance()) m->Init();
         }},
        {"UIManager.Init", [] { UI::UIManager::Instance()->Init(); }},
        // The HUD texts' one pass a frame runs on the UI root, after every other late step.
        {"HUDTextControl", &AddHudTextControl},
        {"Setting", [] { Proxy()->Setting(); }},
        {"ReadAllConfig", [] { Proxy()->ReadAllConfig(); }},
        {"ResService.Reset", [] { ResService::Instance()->Reset(); }},
        {"PlatformSDK.Init", [] { PlatformSDK::GetInstance()->Init(); }},
        {"NavMeshInstance.Init", [] { NavMeshInstance::GetInstance()->Init(4096); }},
        {"PlatformMsgHandler.Init", &PlatformMsgHandler::Init},
        {"UILoadPanel.OpenView", [] { UILoadPanel::Instance()->OpenView(); }},
        {"debug build", &xClientProxy::LogDebugBuild},
        {"OrientationManager", [] { OrientationManager::CreateInstance(); }},
    };
    s.firstInit = {
        {"LuaLoader.Init", [] { LuaLoader::Instance()->Init(); }},
        {"engine version", &xClientProxy::LogEngineVersion},
        {"LuaCollector.Init", [] { LuaCollector::Instance()->Init(); }},
        {"DontDestroyOnLoad", &xClientProxy::KeepAcrossScenes},
        {"UILoadPanel.Init", [] { UILoadPanel::Instance()->Init(); }},
    };
    // UpdateControllerEx is initialised before it is told to show its panel; keep that order.
    // ReadAllShader is also installed as the shaders hook of the Lua start, so a change to it
    // affects both places.
    s.init = {
        {"HardWareQuality.PrintDeviceInfo", &HardWareQuality::PrintDeviceInfo},
        {"InitLuaScriptPath", &xClientProxy::InitLuaScriptPath},
        {"upload C# error", &xClientProxy::InstallErrorUpload},
        {"ResService", [] { ResService::CreateInstance(); }},
        {"UpdateControllerEx.Init", [] { UpdateControllerEx::Instance()->Init(); }},
        {"UpdateControllerEx.ToShowPanel", [] { UpdateControllerEx::Instance()->ToShowPanel(); }},
        {"ShaderManager.ReadAllShader", [] { ShaderManager::Instance()->ReadAllShader(); }},
        {"QKeyboard.SetUIScreenSize", &QKeyboard::SetUIScreenSize},
        {"GC clock", &xClientProxy::StartGcClock},
    };
}

// Fills what runs during and after play: the per-frame ticks, the end of the frame, the late
// updates, the quit steps and the restart function.
void InstallFrame(ClientSteps& s) {
    // Every row takes the frame's time so that the list has one signature, but just
    // UpdateControllerEx, FxManager and InputEventManager use it. The others must get their time
    // elsewhere if they need it.
    s.ticks = {
        {"BundleCacheManager", [](float) { BundleCacheManager::Instance()->OnUpdate(); }},
        {"ShaderManager", [](float) { ShaderManager::Instance()->OnUpdate(); }},
        {"UpdateControllerEx", [](float dt) { UpdateControllerEx::Instance()->Update(dt); }},
        {"ModelObjectManager", [](float) { ModelObjectManager::Instance()->OnUpdate(); }},
        {"FxManager", [](float dt) { FxManager::Instance()->OnUpdate(dt); }},
        {"PoolManager", [](float) { PoolManager::Instance()->OnUpdate(); }},
        {"InputEventManager", [](float dt) { InputEventManager::Instance()->OnUpdate(dt); }},
        {"Aoi", [](float) { Aoi::Instance()->OnUpdate(); }},
        {"HttpRequest", [](float) { HttpRequest::GetInstance()->OnUpdate(); }},
        {"DownloadManager", [](float) { DownloadManager::Instance()->Update(); }},
        {"ResService", [](float) { ResService::Instance()->Update(); }},
        {"ZipLoader", [](float) { ZipLoader::Instance()->Update(); }},
        {"SmoothModule", [](float) { SmoothModule::Instance()->OnUpdate(); }},
        {"GrassManager", [](float) { GrassManager::Instance()->Update(); }},
        {"ImageEffectManager", [](float) { ImageEffectManager::Update(); }},
        {"TerrainHelper",
         [](float) {
             // There may be no terrain helper, and the tick is then skipped. The same test stands
             // wherever this file uses the helper's instance.
             if (TerrainHelper* t = TerrainHelper::GetInstance()) t->OnUpdate();
         }},
        {"TemplateFactoryManager", [](float) { TemplateFactoryManager::GetInstance()->OnUpdate(); }},
        {"ModelResourceManager", [](float) { ModelResourceManager::GetInstance()->OnUpdate(); }},
        {"CSSleepManager", [](float) { CSSleepManager::Instance()->OnTick(); }},
        {"UITextGen", [](float) { UITextGen::Instance()->OnUpdate(); }},
    };
    s.frameEnd = {
        {"CheckUnloadUnusedAssets", &xClientProxy::CheckUnloadUnusedAssets},
        {"PlatformSDK.Update", [] { PlatformSDK::GetInstance()->Update(); }},
        // Last, so that the "[CPU]" lines sum up every mark of the frame, Lua's included.
        {"PerformanceModule.UpdateFrameMonitor", [] {
             // The relaxed read tells whether monitoring is on and orders nothing else: a change
             // made on another thread is picked up in some later frame, and data written beside
             // the flag must not be relied on here. While it is off, this step does not ask for
             // the module's instance.
             if (StatManager::PerformanceModule::fame_static_flag.load(std::memory_order_relaxed))
                 StatManager::PerformanceModule::Instance()->UpdateFrameMonitor();
         }},
    };
    s.late = {
        {"ModelObjectManager", [] { ModelObjectManager::Instance()->OnLateUpdate(); }},
        {"BatchManager", [] { BatchManager::Instance()->OnLateUpdate(); }},
    };
    // Lua is stopped ahead of the resource, map, navigation, grass and shader services. Moved
    // below them, a script's closing code could reach a service that has already been destroyed.
    s.quit = {
        {"PlatformSDK.QuitGame", [] { PlatformSDK::GetInstance()->QuitGame(); }},
        {"Lua", &xClientProxy::StopLua},
        // The heartbeat thread must be joined before the process ends.
        {"HeartbeatThread",
         [] {
             // The lookup can give null, for instance when no heartbeat was started; there is then
             // no thread to join and the step ends.
             if (HeartbeatThread* heartbeat = HeartbeatThread::GetInstance(0)) heartbeat->Quit();
         }},
        {"ResService", [] { ResService::Instance()->OnDestroy(); }},
        {"MapInstance", [] { MapInstance::GetInstance()->OnDestroy(); }},
        {"NavMeshInstance", [] { NavMeshInstance::GetInstance()->OnDestroy(); }},
        {"GrassManager", [] { GrassManager::GetInstance()->OnDestroy(); }},
        {"ShaderManager", [] { ShaderManager::Instance()->OnDestroy(); }},
    };
    s.restart = [] { PlatformSDK::GetInstance()->RebootApplication(); };
}

// A service whose object is gone has nothing left to preload.
bool UIPreloadDone() {
    // Used both as uiPreloadDone and as the test of the UIResManager row in luaStartWaits. A
    // missing manager has to count as done: with false, that wait could not end as long as the
    // manager stayed away.
    UI::UIResManager* m = UI::UIResManager::Instance();
    return m == nullptr || m->IsPreloadComplete();
}

// Fills the steps that bring Lua up: functions that start loads, tests that tell whether they have
// finished, and texts that name what is still missing. A test answers for the moment of the call,
// so whoever waits on it has to ask again.
void InstallLuaStart(ClientSteps& s) {
    s.reloadPacks = [] { LuaLoader::Instance()->ReloadPak(); };
    s.uiPreload = [] {
        // Without a manager no preload starts, and UIPreloadDone answers true in the same case, so
        // the two hooks agree.
        if (UI::UIResManager* m = UI::UIResManager::Instance()) m->PreLoad();
    };
    s.uiPreloadDone = &UIPreloadDone;
    s.manifests = {
        {"ModelObjectManager.ReadModelManifest", [] { ModelObjectManager::Instance()->ReadModelManifest(); }},
        {"SceneLoadManager.ReadSceneManifest", [] { SceneLoadManager::Instance()->ReadSceneManifest(); }},
        {"TerrainHelper.checkUIResource",
         [] {
             // The flag is written straight into the helper's field. With no helper there is
             // nothing to reset, and the step has no effect.
             if (TerrainHelper* terrain = TerrainHelper::GetInstance()) terrain->checkUIResource = false;
         }},
    };
    s.shaders = [] { ShaderManager::Instance()->ReadAllShader(); };
    // This test and the next two functions describe the same loader: whether its packs are in, why
    // loading failed, and which packs are outstanding. The last puts a lead-in before the loader's
    // list, so a result of "a, b" reads "the script packs a, b".
    s.packsLoaded = [] { return LuaLoader::Instance()->CheckDependencyLoadComplete(); };
    s.packsFailure = [] { return LuaLoader::Instance()->FailureText(); };
    s.packsMissing = [] { return "the script packs " + LuaLoader::Instance()->MissingPacks(); };
    // The failure text passed in is not used: whatever went wrong, the update controller gets the
    // one error LS_SCRIPT_LOAD_ERROR.
    s.luaStartFailed = [](const std::string&) {
        UpdateControllerEx::Instance()->ToUpdateError(LoadingError::LS_SCRIPT_LOAD_ERROR);
    };
    // A row holds a label, a test, an action or nullptr, and a text for what is missing. The
    // shader row alone supplies that text; in the others it keeps its default, so code that uses
    // it must first check that it is set.
    s.luaStartWaits = {
        {"ShaderManager", [] { return ShaderManager::Instance()->CheckDependencyLoadComplete(); }, nullptr,
         [] { return "the shader bundles " + ShaderManager::Instance()->MissingBundles(); }},
        {"UIResManager", &UIPreloadDone, nullptr},
        {"ModelObjectManager", [] { return ModelObjectManager::Instance()->CheckDependencyLoadComplete(); },
         [] { ModelObjectManager::Instance()->InitCircleShadowTemplate(); }},
        {"SceneLoadManager", [] { return SceneLoadManager::Instance()->CheckDependencyLoadComplete(); }, nullptr},
        {"ModelObjectSpawn", [] { return ModelObjectSpawn::CheckDependencyLoadComplete(); }, nullptr},
    };
    s.beforeMainLua = {
        {"LuaLoader.Start",
         [] {
             // Both timer calls must carry the same name, as the name is what ties the end to its
             // beginning. The measured span covers LuaLoader's Start and not RegisterAll, which is
             // a row of its own.
             StatHelper::BeginTimer("LuaScriptMgr.Start");
             LuaLoader::Instance()->Start();
             StatHelper::EndTimer("LuaScriptMgr.Start");
         }},
        {"LuaLoader.RegisterAll", [] { LuaLoader::Instance()->RegisterAll(); }},
    };
    s.afterMainLua = {
        {"UIResManager PreloadAfterLuaLoaded",
         [] {
             // The same rule as in UIPreloadDone, applied to the second preload: no manager means
             // nothing to wait for. The action beside this test skips a missing manager too, so
             // the pair cannot leave the Lua start waiting for work that was never begun.
             UI::UIResManager* m = UI::UIResManager::Instance();
             return m == nullptr || m->IsPreloadAfterLuaLoadedComplete();
         },
         [] {
             if (UI::UIResManager* m = UI::UIResManager::Instance()) m->PreloadAfterLuaLoaded();
         }},
    };
    s.afterLuaStart = {
        {"ProtocalAnalyze.RegisterRecvCallback", &ProtocalAnalyze::RegisterRecvCallback},
        {"PlatformSDK.OnStartLuaDone", [] { PlatformSDK::GetInstance()->OnStartLuaDone(); }},
    };
    s.memoryClear = {
        {"TemplateFactoryManager", [] { TemplateFactoryManager::GetInstance()->ImmediateReleaseAllUnUsedFactory(); }},
        {"ModelResourceManager", [] { ModelResourceManager::GetInstance()->ImmediateReleaseAllUnUsedCache(); }},
    };
}

// The slots of the delegate bridge, in slot order, each filled with its running service. Slots
// 4, 5, 17, 18, 26, 27, 28, 31, 39, 40 and 44 to 46 stay empty: their wrappers' fixed answers
// are what callers see.
void FillDelegateSlots() {
    using CP = CommonProxy;
    // The trailing numbers are slot positions. The 33 filled here and the 13 listed above as empty
    // make up slots 1 to 46, so filling or emptying a slot means changing that list as well.
    CP::GCCollectFun = &xClientProxy::DoGCCollect;                                                  // 1
    // The loader batches ask for a deferred unload when they let bundles go.
    CP::UnloadUnusedAssetsFun = [](int weight) { xClientProxy::UnloadUnusedAssets(weight); };       // 2
    CP::SetGCWeightThresholdFun = [](int threshold) { xClientProxy::SetGCWeightThreshold(threshold); };  // 3
    // The task comes in by value and is moved on, so the proxy receives the coroutine itself and
    // no second owner stays behind in the slot.
    CP::StartCoroutineFuncFun = [](engine::Task t) { return xClientProxy::StartCoroutineFunc(std::move(t)); };  // 6
    CP::StopCoroutineFuncFun = [](const engine::TaskHandle& h) { xClientProxy::StopCoroutineFunc(h); };         // 7
    CP::LoadTextureFun = [](const std::string& n, bool a, const std::string& d) { return SyncResLoader::LoadTexture(n, a, d); };  // 8
    CP::LoadSceneObjectFromBundleFun = [](const std::string& n) { return SyncResLoader::LoadSceneObjectFromBundle(n); };  // 9
    CP::LoadTextureFromBundleFun = [](const std::string& n) { return SyncResLoader::LoadTextureFromBundle(n); };         // 10
    CP::LoadMaterialFromBundleFun = [](const std::string& n, bool c) { return SyncResLoader::LoadMaterialFromBundle(n, c); };  // 11
    // The service of the moment: a restarted client has a new one.
    CP::GetFilePathWithVersionFun = [](const std::string& s) -> Text {                               // 12
        // Looked up on every call and not kept, since a stored pointer would go stale with a
        // restart. When there is no service the answer is an empty optional, which callers must
        // read as "no path".
        ResService* service = ResService::GetInstance(0);
        return service != nullptr ? service->GetFilePathWithVersion(s) : std::nullopt;
    };
    // Naming Text as the return type gives the lambda the slot's own optional type, whatever form
    // of string Util returns. The other path slots do the same.
    CP::GetAssetPathFun = [](const std::string& s) -> Text { return Util::GetAssetPath(s); };       // 13
    CP::GetWritablePathFun = [](const std::string& s) -> Text { return Util::GetWritablePath(s); };  // 14
    CP::IsIos512MFun = [] { return XDevice::GetInstance()->IsIos512M(); };                           // 15
    CP::GetReadOnlyPathFun = [](const std::string& s, bool e) -> Text { return Util::GetReadOnlyPath(s, e); };  // 16
    CP::GetHTTPDownloadPathFun = [](const std::string& s, int v, bool b) -> Text {                   // 19
        return Util::GetHTTPDownloadPath(s, v, b);
    };
    CP::GetReadablePathFun = [](const std::string& s, bool e) -> Text { return Util::GetReadablePath(s, e); };  // 20
    CP::GetDownStreamPathFun = [](const std::string& s) -> Text { return Util::GetDownStreamPath(s); };          // 21
    CP::GetDownWritablePathFun = [](const std::string& s) -> Text { return Util::GetDownWritablePath(s); };      // 22
    CP::GetDownReadOnlyPathFun = [](const std::string& s) -> Text { return Util::GetDownReadOnlyPath(s); };      // 23
    // A missing service gives an empty optional and not an empty byte array, so callers can tell
    // "could not be read" from a file of zero length.
    CP::ReadFileWithVersionFun = [](const std::string& s) -> CP::Bytes {                             // 24
        ResService* service = ResService::GetInstance(0);
        return service != nullptr ? service->ReadFileWithVersion(s) : std::nullopt;
    };
    CP::readBytesFromAssetsFun = [](const std::string& s) { return PakxHelper::readBytesFromAssets(s); };  // 25
    CP::getNumberOfCPUCoresFun = [] { return PakxHelper::getNumberOfCPUCores(); };                   // 29
    CP::getCPUMaxFreqKHzFun = [] { return PakxHelper::getCPUMaxFreqKHz(); };                         // 30
    CP::GetMemoryVailFun = [] { return PakxHelper::memory_vail(); };                                 // 32
    CP::GetUsedMemoryFun = [] { return XDevice::GetInstance()->GetUsedMemory(); };                   // 33
    CP::getDeviceModelFun = []() -> Text { return XDevice::GetInstance()->getDeviceModel(); };       // 34
    // Util.ClearLuaPak reaches this slot: clearing the packs must not call back into it, and the
    // packs hold nothing a clear could release that a reload would not.
    CP::ClearLuaPakFun = [] {};                                                                      // 35
    CP::GetLuaPakCountFun = [] { return LuaLoader::GetLuaPakCount(); };                              // 36
    // The script function is moved along to the message handler, which holds the reference from
    // then on; the slot keeps no copy.
    CP::SetHttpCallBackFun = [](engine::lua::LuaFunction f) { PlatformMsgHandler::SetHttpCallBack(std::move(f)); };  // 37
    CP::SetResLevelFun = [](int n) { ClientInfo::SetResLevel(n); };                                  // 38
    CP::SetObjectAndChildrenLayerFun = [](engine::SceneObject* o, int layer) { Util::SetObjectAndChildrenLayer(o, layer); };  // 41
    CP::GetChildFun = [](engine::SceneObject* o, const std::string& name, bool self) {               // 42
        return Util::GetChild(o, name, self);
    };
    CP::getNativeHeapAllocateSizeFun = [] { return PakxHelper::getNativeHeapAllocateSize(); };       // 43
}

// The engine configuration's keys, owner by owner, in the order they are read.
void InstallConfigReaders() {
    // Rows are labels with a reader, and a label may stand for one key or a whole group. Some rows
    // depend on earlier ones: "remote log" starts after the log server settings have been read,
    // and "upload switches" prints what two readers above it have set. Add a new reader ahead of
    // any row that uses its values.
    ClientInfo::ConfigReaders() = {
        {"PrintModule.error_printer", &StatHelper::ReadErrorPrintConfig},
        {"PrintModule.out_to_console", &LogConfig::ReadConsole},
        {"upload_lua_error", &StatHelper::ReadUploadConfig},
        {"upload_csharp_error", &xClientProxy::ReadConfig},
        {"out_log_to_server", &LogConfig::ReadLogServer},
        {"crash services", &PlatformMsgHandler::ReadConfig},
        {"log writers", &LogConfig::ReadWriters},
        {"read_out_res_first", &ClientInfo::ReadResourceSourceConfig},
        {"resource downloads", &ResService::ReadConfig},
        {"is_check_protocol_align", &Protocal::ReadConfig},
        {"upload switches",
         [] {
             // Runs after the rows "upload_lua_error" and "upload_csharp_error". Placed above them
             // it would log the values from before the configuration was read.
             QLog::Log("m_upload_csharp_error = {0}, m_upload_lua_error = {1}", xClientProxy::m_upload_csharp_error,
                       StatHelper::m_upload_lua_error.load());
         }},
        {"remote log", &LogConfig::StartRemoteLog},
        {"statistics panel", &StatHelper::ReadDisplayConfig},
        {"EngineModule.debug_ui_camera", &ClientInfo::ReadUICameraDebugConfig},
        {"EngineModule.gc_time", &xClientProxy::ReadGcConfig},
        {"statistics display", &StatHelper::ReadStatsDisplayConfig},
        {"PerformancePrintModule", &LogConfig::ReadPerformance},
        {"PrintModule.out_to_file", &LogConfig::ReadFile},
        {"client", &ClientInfo::ReadOwnConfig},
    };
}

// Gives the resource service with its version database in place. EnsureDatabase is called on every
// access because the first one may come from ReadAllConfig, which stands just before
// ResService.Reset in the awake list; it therefore has to bear being repeated.
ResService* Versions() {
    ResService* service = ResService::Instance();
    service->EnsureDatabase();
    return service;
}

// Where a lower layer leaves a hook for a higher one.
void InstallHooks() {
    // The helper is fetched inside the call, so setting the hook does not create it. The path is a
    // view: it has to stay valid for the length of the call and must not be stored.
    CoreFiles::readAllBytes = [](std::string_view path) { return FileHelperEx::Instance()->ReadAllBytes(path); };
    CoreFiles::readAllBytesInStreamingAsset = [](std::string_view path) {
        return FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path);
    };
    // Models and effects sit below the scene code and read the ground through these slots.
    TerrainProbe::height = &TerrainHelper::GetNowPosHeight;
    TerrainProbe::normal = &TerrainHelper::GetNowPosNormal;
    // The weather goes before the pools are cleared for a scene change.
    TerrainHelper::clearRain = &RainManager::ChangeSceneToClear;
    TerrainHelper::closeSnow = &SnowManager::ForceCloseSnow;
    // A model the registry still holds; a released one (its handle reads as gone) is none.
    Util::modelPositionAt = [](lua_State* L, int idx) -> std::optional<engine::Vector3> {
        // Gives the position of the model at a Lua stack index, or an empty optional for anything
        // else. Three tests follow one another: the value's type, the handle's validity and the
        // registry's own record of the model.
        if (!engine::lua::Stack<ModelObject*>::Is(L, idx)) return std::nullopt;
        ModelObject* model = nullptr;
        try {
            // A value can pass the type test and still be refused here with an exception. It is
            // caught and turned into "no position", so a stale handle does not raise an error in
            // the calling script.
            model = engine::lua::Stack<ModelObject*>::Check(L, idx);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // The pointer is compared as well as the id. If the script holds a model with id 7 while
        // the registry has nothing, or another object, under 7, the two differ and no position is
        // given. The null test must stay first because GetId is called on the model.
        if (model == nullptr || ModelObjectManager::Instance()->GetModelObject(model->GetId()) != model) return std::nullopt;
        return model->GetPosition();
    };
    SceneState::isLoadingScene = [] {
        // With no terrain helper the answer is false: nothing is loading as far as the lower
        // layers are concerned.
        TerrainHelper* terrain = TerrainHelper::GetInstance();
        return terrain != nullptr && terrain->mIsLoadingScene;
    };
    // The device is asked when the loader needs the answer, not while the hooks are being set.
    LuaLoader::mIs64BitSystem = [] { return XDevice::GetInstance()->Is64BitSystem(); };
    // Remote lists drop the script packs this device never loads.
    ResService::OtherBitPaks = [] { return LuaLoader::Instance()->GetOtherBitPaks(); };
    // The resource version and levels live in the resource service's version database, which the
    // configuration reader asks before the start-up has reset the service.
    ClientInfo::ResourceStore() = {
        [] { return Versions()->GetLocalVersion(); },
        [] { return Versions()->GetLocalLevel(); },
        [] { return Versions()->GetRemoteLevel(); },
        [](std::int32_t v) { Versions()->SetLocalVersion(v); },
        [](std::int32_t v) { Versions()->SetLocalLevel(v); },
        [](std::int32_t v) { Versions()->SetRemoteLevel(v); },
    };
    // Scripts' quit handlers decide whether a quit request goes on.
    engine::Application::SetWantsToQuit([] { return Util::WantsToQuit(); });
    PlatformMsgHandler::onMemoryWarning = &xClientProxy::OnMemoryWarning;
    // Reads the flag on each call instead of copying its present value, so a confirmation given
    // later in the session is seen.
    PakxHelper::privacyConfirmed = [] { return PlatformMsgHandler::privacyConfirm; };
    PakxHelper::log = [](std::string_view line) { QLog::Log(line); };
    // The hooks are set by position: the first marks the session as a reconnect, the second brings
    // the loading panel back, the third shows the update panel. Swapping two of them would still
    // compile.
    PlatformSDK::mRestartHooks = {
        [] { xClientProxy::IsReConnect = true; },
        [] {
            // The view is opened before Init, the same pair of calls that start-up spreads over
            // its awake and firstInit lists. A change to one path usually needs the same change in
            // the other.
            UILoadPanel::Instance()->OpenView();
            UILoadPanel::Instance()->Init();
        },
        [] { UpdateControllerEx::Instance()->ToShowPanel(); },
    };
    // The loading panel owns the LoadingModule texts and sets up its upload entry once the
    // platform address is known.
    ClientInfo::loadingModuleReader = &UILoadPanel::ReadLoadingModuleString;
    ClientInfo::platformConfigRead = [] {
        // The configuration may be read with no player running; the panel is then not touched and
        // no upload entry is set up.
        if (engine::Player::Current() != nullptr) UILoadPanel::Instance()->InitUploadLog();
    };
    // Reload builds the coroutine and StartCoroutineFunc takes it over. The bool tells whether a
    // coroutine was started, not whether the reload succeeded, which is not known when this
    // returns.
    UpdateControllerEx::mStartLuaReload = [](bool hasUpdate) {
        return static_cast<bool>(xClientProxy::StartCoroutineFunc(xClientProxy::Reload(hasUpdate)));
    };
    StatHelper::InstallLogSink();
    PoolMonitor::InstallRegistryListener();
    // Marks are handed to the performance module without looking at fame_static_flag; here that
    // flag guards just the frame monitor at the end of the frame.
    SceneReport::memMarkSink = [](const std::string& mark) { StatManager::PerformanceModule::Instance()->ProccessMemMark(mark); };
    StatHelper::printObjectLog = &InputEventManager::PrintObjectLog;
    // The frame-time graph follows the switch onto each new scene's main camera.
    SceneReport::changeCompleted = [] {
        // The switch is read when a scene change completes, so through this hook a new setting
        // takes effect with the next scene and not at once.
        if (StatHelper::enableFpsPanel)
            StaticPanel::CreateInstance();
        else
            StaticPanel::Destroy();
    };
    // The bloom component is added to the camera on first use; later calls find it again and just
    // change its threshold. If none can be had, the camera stays as it is.
    model_bloom::Slot() = [](engine::Camera& camera, float threshold) {
        if (auto* bloom = camera.sceneObject()->GetOrAddExactComponent<BloomEffectSec>()) bloom->SetThreshold(threshold);
    };
    LuaScriptMgr::mBindClasses = &BindAllLua;
    PoolManager::EffectPoolUpdate = [] { FxManager::Instance()->PoolUpdate(); };
    // The client runs on the phone's resource platform: its per-platform files are android's.
    CommonProxy::m_Platform = ClientInfo::GetOsType();
    // The two report hooks lead to overloads of one name: the static one with a name and a time in
    // ms records a single effect, the one called on the object takes the address to post to.
    FxManager::mEffectReport.record = [](const std::string& name, double ms) {
        CollectEffectDataManager::CollectEffectInitInfo(name, ms);
    };
    FxManager::mEffectReport.post = [](const std::string& url) {
        // Without a manager object the post is dropped silently.
        if (CollectEffectDataManager* m = CollectEffectDataManager::GetInstance()) m->CollectEffectInitInfo(url);
    };
    // The argument struct is spread out into a positional call, so the order must follow the
    // parameters of MaskScreenDistortionEffect exactly; neighbouring numbers could change places
    // without a compile error. The two down-sample values are converted to float because that call
    // expects it.
    MaskDistortionSlot::open = [](bool open, const MaskDistortionSlot::Args& a) {
        ImageEffectManager::MaskScreenDistortionEffect(open, a.timeFactor, a.strength, a.delay, a.duration, a.alphaMask,
                                                       a.noiseTexture, static_cast<float>(a.maskDownSample),
                                                       static_cast<float>(a.mainDownSample));
    };
    // Rent and GiveBack form a pair over one manager: what is taken here has to go back through
    // GiveBack and must not be deleted by the borrower.
    AttachedFxSlot::Rent = []() -> IAttachedFx* { return CAttachedFxManager::Instance()->CreateAttachedFx(); };
    // What scripts may add to a model's object by name: the game's logic components only.
    LuaAddableComponents::Names() = {"ObjectEventRelay", "VisibilityReporter"};
    AttachedFxSlot::GiveBack = [](IAttachedFx* fx) {
        // The manager works with the concrete class, so the interface pointer is cast back. For an
        // object of any other class the cast gives null, and that null is what the manager
        // receives.
        CAttachedFxManager::Instance()->DestroyAttachedFx(dynamic_cast<AttachedFX*>(fx));
    };
    PoolManager::EffectClearAllCache = [](bool clearHighWeight) { FxManager::Instance()->ClearAllCache(clearHighWeight); };
    // A closing view first lets its inactive list items go, then its inactive lists.
    UI::UIView::CloseSteps() = {&DestroyInactiveVirtualListItems, &DestroyInactiveVirtualLists};
}

// Makes the component types of all layers known, those of the engine as well as the client's. It
// is reached from both Install and RegisterComponentTypes, so a process that calls both runs each
// registration twice, and a new one added here must bear that.
void RegisterComponents() {
    RegisterMaterialPropertyComponents();
    RegisterModelMaterialEffectComponents();
    RegisterAvatarComponents();
    RegisterModelPreviewComponents();
    RegisterImageEffectComponents();
    RegisterObjectEventRelayComponents();
    engine::RegisterModelComponents();
    engine::RegisterSceneComponents();
    engine::RegisterEffectComponents();
    engine::RegisterAttachmentComponents();
    RegisterFxComponents();
    RegisterModelCompanionComponents();
    engine::RegisterCanvasComponents();
    engine::RegisterWidgetComponents();
    RegisterUIComponents();
    RegisterMeshEffectComponents();
    RegisterUIMaterialComponents();
    RegisterVirtualListComponents();
    RegisterUIViewComponents();
    RegisterHudComponents();
    RegisterWorldComponents();
    RegisterScreenFxComponents();
    engine::RegisterLightComponents();
    engine::RegisterWaterComponents();
    RegisterLightingComponents();
    RegisterDiagnosticsComponents();
    // Stands last, when the component types above are already registered, so it can rely on them.
    // Put new component registrations above it.
    RegisterInspectableFields();
}

}  // namespace

// Lets callers outside have the component types alone, without installing steps, hooks or
// resources.
void RegisterComponentTypes() { RegisterComponents(); }

// Does the whole wiring and runs none of the steps. The hooks and lists are set by assignment, so
// another call replaces them and does not pile up rows.
void Install() {
    ClientSteps& steps = xClientProxy::Steps();
    // The reference leads to the proxy's own table, so this empties the live one. Without it, a
    // member that the three functions below do not set would keep its entry from an earlier call.
    steps = ClientSteps{};
    InstallStartUp(steps);
    InstallFrame(steps);
    InstallLuaStart(steps);
    // Stores the address only; the slots are filled when CommonProxy calls it, and until then they
    // keep what they held.
    CommonProxy::mFillSlots = &FillDelegateSlots;
    InstallConfigReaders();
    InstallHooks();
    RegisterComponents();
    // Takes effect immediately, whereas the packaged bundle waits for the "BuiltinResources" row
    // of the awake list. Between the two, the mixer, the "Loading" scene and the font are there
    // but the bundle's assets are not.
    InstallBuiltinResources();
    // The Windows shell is added only on request (InstallWindowsShell).
    RemoveWindowsShell();
}

}  // namespace client
