#include "core/xclient_proxy.h"

#include <regex>

#include "core/client_info.h"
#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/util.h"
#include "core/version.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"

namespace {

LuaScriptMgr* LuaHost() { return LuaScriptMgr::Current(); }

}  // namespace

ClientSteps& xClientProxy::Steps() {
    static ClientSteps steps;
    return steps;
}

namespace {

void Walk(const std::vector<ClientStep>& table) {
    for (const ClientStep& s : table) s.run();
}

}  // namespace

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
    mConfigWaitsPassed = 0;
    lastUpdateScriptTime = 0.0f;
    sQuitDone = false;
    instance = this;

    Walk(Steps().awake);
}

void xClientProxy::LogDebugBuild() {
    if (engine::Application::isDebugBuild()) QLog::Log("Awake log : dll is debug model.......");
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
        const std::vector<ClientWait>& waits = Steps().configWaits;
        for (; mConfigWaitsPassed < waits.size(); ++mConfigWaitsPassed) {
            const ClientWait& w = waits[mConfigWaitsPassed];
            if (!w.ready()) return;
            if (w.then) w.then();
        }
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
    if (!throttled && MainLoopSwitches::mLuaMgrUpdate) {
        const float elapsed = now - lastUpdateScriptTime;
        lastUpdateScriptTime = now;
        // A Lua error leaves this frame here; the engine reports it and the next frame runs.
        if (LuaScriptMgr* lua = LuaHost()) lua->Update(elapsed);
    }

    if (MainLoopSwitches::mXClientUpdate) {
        for (const ClientTick& t : Steps().ticks) t.tick(dt);
    }
    Walk(Steps().frameEnd);
}

void xClientProxy::FirstInit() {
    QLog::Log("[keypath] xClientProxy::FirstInit hello");
    Walk(Steps().firstInit);
    QLog::Log("[keypath] xClientProxy_FirstInit_end");
}

void xClientProxy::LogEngineVersion() {
    QLog::Log("[keypath] CS Engine Version: {0}", Version::ENGINE_VERSION);
    QLog::Log("xClientProxy FirstInit ORVEL_ANDROID");
}

void xClientProxy::KeepAcrossScenes() {
    if (instance != nullptr) engine::DontDestroyOnLoad(instance->sceneObject());
}

void xClientProxy::Init() {
    QLog::Log("[keypath] xClientProxy_Init_begin");
    Walk(Steps().init);
    QLog::Log("[keypath] xClientProxy_Init_end");
}

void xClientProxy::ReadConfig() {
    m_upload_csharp_error = false;
    ClientInfo::ReadConfigBool("upload_csharp_error", m_upload_csharp_error);
}

void xClientProxy::ReadGcConfig() {
    double gcTime = 0.0;
    ClientInfo::ReadConfigDouble("EngineModule.gc_time", gcTime);
    // The configuration may lengthen the unload delay, never shorten it.
    if (gcTime > mGCDelayTime) mGCDelayTime = gcTime;
}

void xClientProxy::InstallErrorUpload() {
    if (!m_upload_csharp_error) return;
    QLog::Log("Init upload C# error");
    if (sLogHandlerId >= 0) engine::Application::logMessageReceived.Unsubscribe(sLogHandlerId);
    sLogHandlerId = engine::Application::logMessageReceived.Subscribe(&xClientProxy::HandleLog);
}

void xClientProxy::StartGcClock() { mLastGcTime = static_cast<float>(engine::Time::realtimeSinceStartup()); }

void xClientProxy::InitLuaScriptPath() {
    QLog::Log("InitLuaScriptPath current platform: {0}", engine::Application::platformName());
}

void xClientProxy::LateUpdate() {
    if (!Ready()) return;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    Walk(Steps().late);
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
    Walk(Steps().quit);
    QLog::Log("[keypath] xClientProxy_OnQuitGame_end");
    QLog::QuitGame();
}

void xClientProxy::StopLua() {
    LuaScriptMgr* lua = LuaHost();
    if (lua == nullptr) return;
    // A failing "Stop" must not keep the rest of the teardown from running.
    GuardCall([&] { lua->CallLuaFunction("Stop"); }, "xClientProxy OnQuitGame Stop error: {0}");
    lua->Destroy();
}

void xClientProxy::Restart() {
    if (Steps().restart) Steps().restart();
}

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
    const QLog::ConsoleEchoed echoed(engine::Debug::consoleOutput());
    if (text.find("LuaScriptException") != std::string::npos || text.find("LuaLog") != std::string::npos)
        QLog::LuaLog(1, line);
    else
        QLog::LogError(line, QLog::Args{});
}

