#pragma once
// Fixture of the host-activity bridge tests: the recording host, a player on the manual clock with
// a task host behind the main-loop slot, the engine's storage folders in the temp folder, a fresh
// version database, and every process-wide flag of the bridge reset around each test.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/web/web_settings.h"
#include "platform/host/host_activity.h"
#include "platform/host/network_interfaces.h"
#include "platform/host/pakx_helper.h"
#include "resources/res_service.h"
#include "services/http_request.h"
#include "services/platform_msg_handler.h"
#include "services/platform_sdk.h"
#include "services/x_device.h"
#include "tests/services/services_test_support.h"

namespace servicestest {

class TaskHost : public engine::Component {};

class HostBridgeTest : public LuaServicesTest {
protected:
    void SetUp() override {
        LuaServicesTest::SetUp();
        ResetFlags();
        std::filesystem::create_directories(package());
        std::filesystem::create_directories(cache());
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath(package().string());
        engine::Application::SetTemporaryCachePath(cache().string());
        PathRoots::m_streaming_assets_path = package().string();
        PathRoots::m_temporary_cache_path = cache().string();
        platform::SetHost(host);
        PakxHelper::privacyConfirmed = [] { return PlatformMsgHandler::privacyConfirm; };
        player.emplace(engine::ClockKind::Manual);
        tasks = engine::SceneObject::Create("tasks")->AddComponent<TaskHost>();
        engine::Ref<TaskHost> h(tasks);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        ResService::Instance()->Reset();
        HttpRequest::DestroyInstance();
        host->ClearCalls();
    }
    void TearDown() override {
        CommonProxy::ClearDelegates();
        HttpRequest::DestroyInstance();
        PlatformSDK::DestroyInstance();
        XDevice::DestroyInstance();
        ResService::DestroyInstance();
        player.reset();
        platform::SetHost(nullptr);
        platform::SetNetworkInterfaceSource(nullptr);
        engine::web::Settings::SetCaFile("");
        engine::Application::ClearQuitRequest();
        engine::Application::SetPersistentDataPath("");
        engine::Application::SetStreamingAssetsPath("");
        engine::Application::SetTemporaryCachePath("");
        PathRoots::m_streaming_assets_path.clear();
        PathRoots::m_temporary_cache_path.clear();
        ResetFlags();
        LuaServicesTest::TearDown();
    }

    static void ResetFlags() {
        PlatformMsgHandler::privacyConfirm = false;
        PlatformMsgHandler::is_upload_last_log = false;
        PlatformMsgHandler::hasReadCrashConfig = false;
        PlatformMsgHandler::is_open_vtcrash = PlatformMsgHandler::is_open_buggly = false;
        PlatformMsgHandler::call_back = {};
        PlatformMsgHandler::instance = nullptr;
        PlatformMsgHandler::BuglyAppID.clear();
        PlatformMsgHandler::onMemoryWarning = nullptr;
        PlatformSDK::mRestartHooks = {};
        PakxHelper::macAddress.clear();
        PakxHelper::deviceid.clear();
        PakxHelper::deviceModel.clear();
        PakxHelper::oaid.clear();
        PakxHelper::oaidInitialized = false;
        PakxHelper::privacyConfirmed = nullptr;
        XDevice::touchFunCnt = 0;
        ClientInfo::StaticUrl.clear();
        ClientInfo::DitchName.clear();
        ClientInfo::LocalSDKVersion.clear();
        ClientInfo::upLoad_clientLog_url.clear();
        ClientInfo::upLoad_last_clientLog_flag = true;
        ClientInfo::SetLocalResVersion(0);
    }

    std::filesystem::path package() const { return dir.path() / "package"; }
    std::filesystem::path cache() const { return dir.path() / "cache"; }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) player->Tick(1.0 / 60.0);
    }
    // Frames until `done` holds (requests travel over loopback meanwhile); false after `max`.
    bool FrameUntil(const std::function<bool()>& done, int max = 2000) {
        for (int i = 0; i < max && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The receiver on "GameMain", as start-up makes it.
    PlatformMsgHandler* Handler() {
        PlatformMsgHandler::Init();
        return PlatformMsgHandler::GetInstance();
    }
    // True when `script` fails in Lua with a message that holds `part`.
    bool LuaFails(const std::string& script, const std::string& part) {
        Run("__ok, __err = pcall(function() " + script + " end)");
        return String("tostring(__ok)") == "false" && String("tostring(__err)").find(part) != std::string::npos;
    }

    std::shared_ptr<platform::RecordingHost> host = std::make_shared<platform::RecordingHost>();
    std::optional<engine::Player> player;
    TaskHost* tasks = nullptr;
};

inline platform::HostValue S(const std::string& s) { return platform::HostValue(s); }
inline platform::HostValue I(std::int64_t i) { return platform::HostValue(i); }

}  // namespace servicestest
