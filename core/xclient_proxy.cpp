#include "core/xclient_proxy.h"

#include <regex>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/hard_ware_quality.h"
#include "core/input_event_manager.h"
#include "core/lua_script_mgr.h"
#include "core/script_loader.h"
#include "core/smooth_module.h"
#include "core/util.h"
#include "core/version.h"
#include "diagnostics/stat_helper.h"
#include "engine/application.h"
#include "engine/time.h"
#include "foundation/qkeyboard.h"
#include "foundation/qlog.h"
#include "fx/fx_manager.h"
#include "model/model_object_manager.h"
#include "model/model_resource_manager.h"
#include "model/pool_manager.h"
#include "model/template_factory_manager.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "resources/shader_manager.h"
#include "resources/zip_loader.h"
#include "screenfx/image_effect_manager.h"
#include "services/heartbeat_thread.h"
#include "services/http_request.h"
#include "services/platform_msg_handler.h"
#include "services/platform_sdk.h"
#include "ui/orientation_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text_gen.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"
#include "world/aoi.h"
#include "world/grass_manager.h"
#include "world/map_instance.h"
#include "world/nav_mesh_instance.h"
#include "world/terrain_helper.h"

namespace {

xClientProxy::ManagerTickTable MakeTicks() {
    return {{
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
             if (TerrainHelper* t = TerrainHelper::GetInstance()) t->OnUpdate();
         }},
        {"TemplateFactoryManager", [](float) { TemplateFactoryManager::GetInstance()->OnUpdate(); }},
        {"ModelResourceManager", [](float) { ModelResourceManager::GetInstance()->OnUpdate(); }},
        {"CSSleepManager", [](float) { CSSleepManager::Instance()->OnTick(); }},
        {"UITextGen", [](float) { UITextGen::Instance()->OnUpdate(); }},
    }};
}

LuaScriptMgr* LuaHost() { return LuaScriptMgr::Instance; }

}  // namespace

xClientProxy::ManagerTickTable& xClientProxy::ManagerTicks() {
    static ManagerTickTable table = MakeTicks();
    return table;
}

void xClientProxy::Awake() {
    engine::Debug::Log(std::string("xClientProxy::Awake ") + engine::Application::engineVersion());

    instance = nullptr;
    IsReConnect = false;
    m_upload_csharp_error = false;
    mGCDelayTime = 3600.0f;
    mNeedUnloadUnusedAssetsThreshold = 100000;
    mNeedUnloadUnusedAssetsWeight = 0;
    mNeedUnloadUnusedAssets = false;
    mLoadMainLua = false;
    mLastGcTime = 0.0f;
    mPaused = false;
    mBInit = false;
    mAllConfigInit = false;
    lastUpdateScriptTime = 0.0f;
    sQuitDone = false;
    instance = this;

    Util::Initpath();
    SetDelegate();
    QLog::OpenLog(5);
    CommonConst::Init();
    AssetBundleConfig::Init();
    BundleCacheManager::Instance()->Init();
    HardWareQuality::Init();
    ShaderManager::Instance()->Init();
    UIResManager::Instance()->Init();
    UIManager::Instance()->Init();
    Setting();
    ReadAllConfig();
    ResService::Instance()->Reset();
    PlatformSDK::GetInstance()->Init();
    NavMeshInstance::GetInstance()->Init(4096);
    PlatformMsgHandler::Init();
    UILoadPanel::Instance()->OpenView();
    if (engine::Application::isDebugBuild()) QLog::Log("Awake log : dll is debug model.......");
    OrientationManager::CreateInstance();
}

void xClientProxy::SetDelegate() { CommonProxy::SetDelegate(); }

void xClientProxy::Setting() { engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep); }

void xClientProxy::ReadAllConfig() {
    ClientInfo::ReadAllConfig([this](bool succ) { ReadAllConfigCallback(succ); });
}

void xClientProxy::ReadAllConfigCallback(bool succ) {
    QLog::Log("[keypath] ReadAllConfigCallback {0}", succ);
    if (succ) mAllConfigInit = true;
    QLog::Log("[keypath] ReadAllConfigCallback End");
}

void xClientProxy::Update() {
    if (mPaused || !mAllConfigInit) return;
    if (!mBInit) {
        ++mFrameCount;
        if (mFrameCount < 2) return;
        if (mFrameCount == 2) {
            FirstInit();
            return;
        }
        Init();
        mBInit = true;
    }

    const float dt = static_cast<float>(engine::Time::deltaTime());
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());

    const float d = HardWareQuality::scriptUpdateDelta;
    const bool throttled = d > 0.0f && lastUpdateScriptTime > 0.0f && now - lastUpdateScriptTime < d;
    if (!throttled && StatHelper::Instance()->mLuaMgrUpdate) {
        const float elapsed = now - lastUpdateScriptTime;
        lastUpdateScriptTime = now;
        // A Lua error leaves this frame here; the engine reports it and the next frame runs.
        if (LuaScriptMgr* lua = LuaHost()) lua->Update(elapsed);
    }

    if (StatHelper::Instance()->mXClientUpdate) {
        for (const ManagerTick& t : ManagerTicks()) t.tick(dt);
    }

    CheckUnloadUnusedAssets();
    PlatformSDK::GetInstance()->Update();
}

void xClientProxy::FirstInit() {
    QLog::Log("[keypath] xClientProxy::FirstInit hello");
    LuaLoader::Instance()->Init();
    QLog::Log("[keypath] CS Engine Version: {0}", Version::ENGINE_VERSION);
    QLog::Log("xClientProxy FirstInit ORVEL_ANDROID");
    LuaCollector::Instance()->Init();
    engine::DontDestroyOnLoad(sceneObject());
    UILoadPanel::Instance()->Init();
    QLog::Log("[keypath] xClientProxy_FirstInit_end");
}

void xClientProxy::Init() {
    QLog::Log("[keypath] xClientProxy_Init_begin");
    HardWareQuality::PrintDeviceInfo();
    InitLuaScriptPath();
    if (m_upload_csharp_error) {
        QLog::Log("Init upload C# error");
        if (sLogHandlerId >= 0) engine::Application::logMessageReceived.Unsubscribe(sLogHandlerId);
        sLogHandlerId = engine::Application::logMessageReceived.Subscribe(&xClientProxy::HandleLog);
    }
    ResService::CreateInstance();
    UpdateControllerEx::Instance()->Init();
    UpdateControllerEx::Instance()->ToShowPanel();
    ShaderManager::Instance()->ReadAllShader();
    QKeyboard::SetUIScreenSize();
    mLastGcTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    QLog::Log("[keypath] xClientProxy_Init_end");
}

void xClientProxy::InitLuaScriptPath() {
    QLog::Log("InitLuaScriptPath current platform: {0}", engine::Application::platformName());
}

void xClientProxy::LateUpdate() {
    if (!Ready()) return;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    ModelObjectManager::Instance()->OnLateUpdate();
    BatchManager::Instance()->OnLateUpdate();
    if (LuaScriptMgr* lua = LuaHost()) lua->LateUpdate(dt);
}

void xClientProxy::FixedUpdate() {
    if (!Ready()) return;
    if (LuaScriptMgr* lua = LuaHost()) lua->FixedUpdate();
}

void xClientProxy::OnApplicationPause(bool) {
    if (LuaScriptMgr* lua = LuaHost()) lua->CallLuaFunction("Pause");
}

void xClientProxy::OnApplicationQuit() { OnQuitGame(); }

void xClientProxy::OnQuitGame(std::string_view) {
    // Reached by the host's message and by the application quit; the teardown runs once.
    if (sQuitDone) return;
    sQuitDone = true;
    QLog::Log("[keypath] xClientProxy_OnQuitGame_begin");
    PlatformSDK::GetInstance()->QuitGame();
    if (LuaScriptMgr* lua = LuaHost()) {
        // A failing "Stop" must not keep the rest of the teardown from running.
        try {
            lua->CallLuaFunction("Stop");
        } catch (const std::exception& e) {
            QLog::LogError("xClientProxy OnQuitGame Stop error: {0}", e.what());
        }
        lua->Destroy();
    }
    // The heartbeat thread must be joined before the process ends.
    if (HeartbeatThread* heartbeat = HeartbeatThread::GetInstance(0)) heartbeat->Quit();
    ResService::Instance()->OnDestroy();
    MapInstance::GetInstance()->OnDestroy();
    NavMeshInstance::GetInstance()->OnDestroy();
    GrassManager::GetInstance()->OnDestroy();
    ShaderManager::Instance()->OnDestroy();
    QLog::Log("[keypath] xClientProxy_OnQuitGame_end");
    QLog::QuitGame();
}

void xClientProxy::Restart() { PlatformSDK::GetInstance()->RebootApplication(); }

void xClientProxy::OnDisable() { engine::Application::RegisterLogCallback({}); }

void xClientProxy::OnDestroy() {
    if (sLogHandlerId >= 0) {
        engine::Application::logMessageReceived.Unsubscribe(sLogHandlerId);
        sLogHandlerId = -1;
    }
    if (instance == this) instance = nullptr;
}

bool xClientProxy::OnMessage(std::string_view method, std::string_view arg) {
    if (method == "OnQuitGame") {
        OnQuitGame(arg);
        return true;
    }
    if (method == "OnCancleGameStart") {
        OnCancleGameStart();
        return true;
    }
    if (method == "Restart") {
        Restart();
        return true;
    }
    return false;
}

engine::TaskHandle xClientProxy::StartCoroutineFunc(engine::Task task) {
    if (instance == nullptr) return {};
    return instance->StartCoroutine(std::move(task));
}

void xClientProxy::StopCoroutineFunc(const engine::TaskHandle& handle) {
    if (instance != nullptr) instance->StopCoroutine(handle);
}

void xClientProxy::HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type) {
    if (logString.empty()) return;
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    static const std::regex timePrefix(R"(^\d+:\d+:\d+.\d+-\d+: )");
    static const std::regex dateTimePrefix(R"(^\[\d+-\d+-\d+ \d+:\d+:\d+\.\d+\] )");
    std::string& buf = CommonConst::StringBuffer;
    buf.clear();
    std::string text = std::regex_replace(logString, timePrefix, "", std::regex_constants::format_first_only);
    text = std::regex_replace(text, dateTimePrefix, "", std::regex_constants::format_first_only);
    buf += Format(" type: {0} \t message: {1}\n c#  stackTrace :{2} \n",
                  {engine::LogTypeName(type), text, stackTrace});
    std::string line = buf;
    buf.clear();
    if (text.find("LuaScriptException") != std::string::npos || text.find("LuaLog") != std::string::npos)
        QLog::LuaLog(1, line);
    else
        QLog::LogError(line, QLog::Args{});
}

