/*
 * Asks the configuration server what the client should run on and turns the answer into the next
 * step of the update. Enter resets the state and sends the request if there is a network;
 * otherwise Tick tests for one, and after sending it times the answer and resends.
 * MobileConfigCallBack takes the answer, which is parsed, checked and stored in ClientInfo and the
 * game's MobileTable, and leads to an error, to the finish, or to a resource check and the
 * download. mEntry numbers the entries, so that late callbacks of an earlier one are dropped.
 */
#include "update/config_request_state.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/version.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/time.h"
#include "engine/web/url.h"
#include "foundation/audit_manager.h"
#include "foundation/bounded_read.h"
#include "foundation/format.h"
#include "foundation/guard.h"
#include "foundation/log_redact.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"
#include "resources/bundle_cache_manager.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "resources/script_loader.h"
#include "resources/useless_req_manager.h"
#include "services/http_manager.h"
#include "services/http_request.h"
#include "services/platform_sdk.h"
#include "services/sound_manager.h"
#include "services/x_device.h"
#include "update/ui_load_panel.h"
#include "update/update_space.h"
#include "update/update_controller_ex.h"

namespace {

// A whole answer: the sections it carries are read under caps of their own.
constexpr ReadCaps kAnswerCaps{.maxBytes = 64u << 20};

// The first request is not counted as a resend. Unanswered, requests leave at about 0, 15, 30, 45
// and 60 seconds, and at about 75 the update ends in an error.
constexpr float kResendSeconds = 15.0f;
constexpr int kLastResend = 4;
// Without a network the tests come a little over 3 seconds apart, so 60 failures take some 180
// seconds before Tick gives up.
constexpr float kNetworkTestSeconds = 3.0f;
constexpr int kNetworkTests = 60;

bool NetworkReachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// The keys of MobileTable the client reads, all read (and so checked) before any is used.
struct MobileTableValues {
    // optional keeps an absent text apart from an empty one; error_url treats the two differently.
    std::optional<std::string> res_root, res_root_bak, update_url, error_url, upLoad_clientLog_url;
    std::int32_t remote_version = 0, force_update = 0, open_testin = 0, upLoad_last_clientLog_flag = 0,
                 open_urlrewrite = 0, open_dllupdate = 0, in_maintain = 0, skip_download = 0;
};

// Gives a complete set or throws: the caller's values are assigned only on return, so a bad key
// cannot leave them half filled. The update address is looked up per system, under GetOsType()
// followed by "_update_url".
MobileTableValues ReadMobileTable(const PlainValue& t) {
    MobileTableValues v;
    v.res_root = MobileTableText(t, "res_root");
    v.res_root_bak = MobileTableText(t, "res_root_bak");
    v.update_url = MobileTableText(t, ClientInfo::GetOsType() + "_update_url");
    v.error_url = MobileTableText(t, "error_url");
    v.upLoad_clientLog_url = MobileTableText(t, "upLoad_clientLog_url");
    v.remote_version = MobileTableInt(t, "remote_version");
    v.force_update = MobileTableInt(t, "force_update");
    v.open_testin = MobileTableInt(t, "open_testin");
    v.upLoad_last_clientLog_flag = MobileTableInt(t, "upLoad_last_clientLog_flag");
    v.open_urlrewrite = MobileTableInt(t, "open_urlrewrite");
    v.open_dllupdate = MobileTableInt(t, "open_dllupdate");
    v.in_maintain = MobileTableInt(t, "in_maintain");
    v.skip_download = MobileTableInt(t, "skip_download");
    return v;
}

// Logs and changes nothing else: the request still goes out. An empty second URL passes silently.
void WarnPlainHttp(const std::string& url) {
    if (url.starts_with("http://"))
        QLog::LogWarning("[KeyPath] the configuration URL {0} is plain http: its answer names every download and cannot be trusted",
                         RedactUrl(url));
}

// A setting the answer leaves out keeps its current value. This runs before the test for a
// duplicate answer, so a second good answer still renews these settings.
void ApplyDownloadSettings(const MobileJsonTable& json) {
    if (json.request_speed) ClientInfo::requestExpectedSpeedInKB = *json.request_speed;
    if (json.request_timeout_min) ClientInfo::requestTimeOutInSecsMin = *json.request_timeout_min;
    if (json.request_timeout_max) ClientInfo::requestTimeOutInSecsMax = *json.request_timeout_max;
    if (json.request_retry_times) ClientInfo::requestRetryTimes = *json.request_retry_times;
    if (json.bundle_cache_time) {
        BundleCacheManager* caches = BundleCacheManager::Instance();
        caches->Init();
        caches->ABCache()->SetCacheTime(static_cast<float>(*json.bundle_cache_time));
        caches->UICache()->SetCacheTime(static_cast<float>(*json.bundle_cache_time));
    }
    QLog::Log("[KeyPath] requestExpectedSpeedInKB {0}", ClientInfo::requestExpectedSpeedInKB);
    QLog::Log("[KeyPath] requestTimeOutInSecsMin {0}", ClientInfo::requestTimeOutInSecsMin);
    QLog::Log("[KeyPath] requestTimeOutInSecsMax {0}", ClientInfo::requestTimeOutInSecsMax);
    QLog::Log("[KeyPath] requestRetryTimes {0}", ClientInfo::requestRetryTimes);
}

// Makes the plain table the game's global MobileTable, in place of the previous one.
bool SetGameMobileTable(const PlainValue& table) {
    // On false the caller leaves _bConfigResponsed unset, so Tick goes on resending until its
    // tries run out.
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    if (lua == nullptr || !lua->lua || lua->lua->disposed()) {
        QLog::LogError("ConfigRequest: no Lua state to take MobileTable");
        return false;
    }
    lua->ClearTable("MobileTable");
    lua_State* L = lua->lua->L();
    // lua_setglobal pops the value pushed here, so the stack ends at the height it began with.
    PushPlainValue(L, table);
    lua_setglobal(L, "MobileTable");
    return true;
}

}  // namespace

// ---- entry and update ----

void ConfigRequestState::Enter() {
    // Raised before any early return below: a callback still under way from an earlier entry then
    // finds a different number and does nothing.
    ++mEntry;
    _tipsConfig = LoadingText("request_mobile_config", "正在发送更新请求");
    _bConfigResponsed = false;
    _requestCount = 0;
    _networkStatus = false;
    _checkNetworkCount = 0;
    _checkNetworkTime = 0;
    // A new entry waits its own 15 s and has no question open.
    _requestTime = 0;
    _isConfirmingUpdate = false;
    if (!PakxHelper::checkSDCardUsable()) {
        Controller().ToUpdateError(LoadingError::LS_SD_CARD_UNMOUNT);
        return;
    }
    Panel().ShowTips(_tipsConfig);
    if (ClientInfo::ConfigUrl.empty()) {
        // A platform configuration without an update server: nothing can be asked. Told to skip
        // the update, the client starts on what it has; otherwise it cannot go on.
        QLog::LogWarning("ConfigRequest: the platform configuration names no configuration URL");
        if (!ClientInfo::bSkipUpdate) {
            Controller().ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
            return;
        }
        QLog::Log("skip update");
        Panel().ShowTips(LoadingText("enter_game", "进入游戏中.."));
        Panel().SetProcess(1.0f);
        Controller().ToUpdateFinish();
        return;
    }
    WarnPlainHttp(ClientInfo::ConfigUrl);
    WarnPlainHttp(ClientInfo::ConfigUrl2);
    // Not an error yet: _networkStatus stays false, which makes Tick test for a network until one
    // appears or the tests run out.
    if (!NetworkReachable()) {
        QLog::Log("network is not reachable.");
        return;
    }
    StartRequest();
}

void ConfigRequestState::Quit() {
    // Only the resource check is stopped. An HTTP request under way is not cancelled; its callback
    // tells by the entry number and the running state's name whether it may still act.
    if (mCheckTask) xClientProxy::StopCoroutineFunc(mCheckTask);
    mCheckTask = {};
}

void ConfigRequestState::StartRequest() {
    // From here Tick times the answer instead of testing the network. _requestCount is left at 0,
    // so this request comes on top of the 4 resends.
    _networkStatus = true;
    DownloadManager::Instance()->Reset();
    ResService* res = ResService::Instance();
    // What the service still has running is stopped before it is started again, and the request
    // goes out last, since its answer can lead to a new download.
    res->StopDownloadOrWriteFile();
    res->Start();
    StartMobileConfigReqGet(ClientInfo::ConfigUrl);
}

void ConfigRequestState::Tick(float elapseTime) {
    _processTime += elapseTime;
    // A little over once a second the tip is shown with one more dot, up to six, and then starts
    // again at one. While the mobile-data question is open its text has to stay, so the tip is
    // left alone.
    if (_processTime > 1.0f && !_isConfirmingUpdate) {
        Panel().ShowTips(_tipsConfig + std::string(static_cast<std::size_t>(_pointCount), '.'));
        if (_pointCount > 5) _pointCount = 0;
        _processTime = 0;
        ++_pointCount;
    }
    if (_networkStatus) {
        // An accepted answer ends the timing; the callback and the resource check drive the flow
        // from then on.
        if (_bConfigResponsed) return;
        _requestTime += elapseTime;
        if (_requestTime > kResendSeconds) {
            // Tested only when the wait is over, so the last resend also gets its full 15 seconds
            // before the error.
            if (_requestCount >= kLastResend) {
                Controller().ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
                return;
            }
            // Counts 0 and 1 go to the first URL again, 2 and 3 to the second. With the initial
            // request that makes three tries on the first and two on the second.
            StartMobileConfigReqGet(_requestCount < 2 ? ClientInfo::ConfigUrl : ClientInfo::ConfigUrl2);
            _requestTime = 0;
            ++_requestCount;
        }
        // Creeps from 0 to just under 0.1 in the first 10 seconds and then stands still; the
        // accepted answer sets 0.1. A resend starts the bar from zero again, because it resets
        // _requestTime.
        if (_requestTime < 10.0f) Panel().SetProcess(_requestTime / 100.0f);
        return;
    }
    // Reached on the tick after the 60th failure, as the count goes up at the end of the function.
    if (_checkNetworkCount >= kNetworkTests) {
        Controller().ToUpdateError(LoadingError::LS_NO_INTERNET_ERROR);
        return;
    }
    _checkNetworkTime += elapseTime;
    if (_checkNetworkTime <= kNetworkTestSeconds) return;
    if (NetworkReachable()) {
        StartRequest();
        return;
    }
    ++_checkNetworkCount;
    _checkNetworkTime = 0;
}

// ---- the request ----

std::string ConfigRequestState::MobileConfigUrl(const std::string& configUrl) {
    using engine::web::EscapeUrlComponent;
    XDevice* device = XDevice::Instance();
    const std::string values[] = {
        ClientInfo::DitchName,
        ClientInfo::GetOsTypeForAssetBundle(),
        std::to_string(ClientInfo::localResVersion()),
        std::to_string(ClientInfo::ResRemoteLevel()),
        ClientInfo::LocalSDKVersion,
        device->getChannelId(),
        device->getDeviceId(),
        std::to_string(ClientInfo::ResLocalLevel()),
        std::to_string(Version::ENGINE_VERSION),
        ClientInfo::bSkipUpdate ? "1" : "0",
        ClientInfo::PlatName,
        device->Is64BitSystem() ? "1" : "0",
        LuaLoader::LuaPackVersion,
    };
    // Names and values pair by position, 13 of each: a new parameter needs an entry at the same
    // place in both arrays. The loop runs to the number of names, so a name without a value would
    // read past the end of values.
    static constexpr const char* kNames[] = {"ditch_name", "os_type",       "local_res_version", "level",     "sdk_version",
                                             "channel_id", "client_uid",    "local_level",       "engine_version",
                                             "skip_update", "plat_name",    "arm64",             "lua_pack"};
    std::string url = configUrl;
    // configUrl is expected to carry no query of its own: the first separator is a question mark
    // whatever it holds, and the callback compares the answered URL with configUrl plus that mark.
    char sep = '?';
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        url += sep;
        url += kNames[i];
        url += '=';
        // Escaping keeps a value's own characters from splitting the query: a&b is sent as a%26b.
        // The names need none.
        url += EscapeUrlComponent(values[i]);
        sep = '&';
    }
    return url;
}

void ConfigRequestState::StartMobileConfigReqGet(const std::string& configUrl) {
    QLog::Log("StartMobileConfigReqGet {0}", RedactUrl(configUrl));
    const std::string url = MobileConfigUrl(configUrl);
    QLog::Log("[EngineKeyPath]>>>>>>>>send_url {0}", RedactUrl(url));
    // The callback holds no owning pointer, so a request under way does not keep the state alive.
    std::weak_ptr<ConfigRequestState> weak = weak_from_this();
    const std::uint64_t entry = mEntry;
    HttpRequest::GetInstance()->Request(
        url,
        [weak, entry, configUrl](const std::string& answeredUrl, long status, const std::string& content,
                                 std::span<const std::uint8_t>) {
            std::shared_ptr<ConfigRequestState> self = weak.lock();
            if (!self) return;
            // Only an answer to this entry's own request, sent to a configuration URL, is read.
            if (self->mEntry != entry || !answeredUrl.starts_with(configUrl + "?") ||
                (configUrl != ClientInfo::ConfigUrl && configUrl != ClientInfo::ConfigUrl2)) {
                QLog::LogWarning("key-path>> MobileConfigCallBack ignores an answer to an earlier request");
                return;
            }
            GuardCall([&] { self->MobileConfigCallBack(answeredUrl, status, content); }, "ConfigRequest {0} failed: {1}",
                      "MobileConfigCallBack");
        },
        15, 2, /*forceRequest=*/true);
}

void ConfigRequestState::MobileConfigCallBack(const std::string&, long status, const std::string& content) {
    QLog::Log("key-path>> MobileConfigCallBack nCode: {0}", status);
    // A failed or empty answer changes nothing and causes no resend of its own: Tick sends the
    // next request when the 15 seconds are up.
    if (status != 200) return;
    if (content.empty()) {
        QLog::Log("key-path>> MobileConfigCallBack empry response");
        return;
    }
    MobileConfigCallBackImpl(content);
}

// ---- the answer ----

void ConfigRequestState::MobileConfigCallBackImpl(const std::string& response) {
    QLog::Log("key-path>> MobileConfigCallBackImpl");
    // Read once, at the start: running decides whether a good answer may act, flowEnded whether an
    // error answer still may.
    const std::string flowState = Controller().RunningStateName();
    const bool running = flowState == StateName();
    // Versions committed and the game handed over, or an error already shown: nothing is left for
    // a late error answer to stop.
    const bool flowEnded = flowState == "UpdateFinish" || flowState == "UpdateError";
    MobileJsonTable json;
    PlainValue mobileTable;
    std::optional<std::vector<std::string>> luaPaks;
    // Names the part being read, for the log in the catch below.
    const char* step = "the JSON section";
    try {
        CheckTextSize(response, kAnswerCaps, "the configuration answer");
        json = ReadMobileJson(HTTPParser::ParseNelqJson(response));
        // Tested before the duplicate and running tests, so an error status counts even after a
        // good answer was accepted or the download has begun.
        if (json.status == 1 || json.status == 2) {
            // A late answer still stops a download or an unzip: the files they leave are whole or
            // absent, and the next start takes up what is missing.
            if (flowEnded) {
                QLog::LogWarning("key-path>> MobileConfigCallBack status {0} after the update ended, ignored", json.status);
                return;
            }
            Controller().ToUpdateError(json.status == 1 ? LoadingError::LS_CONFIG_FILE_ERROR
                                                        : LoadingError::LS_CONFIG_DIFF_FILE_ERROR);
            return;
        }
        // Any other status is treated like no answer at all, and Tick's resends go on.
        if (json.status != 0) return;
        ApplyDownloadSettings(json);
        // A resend does not withdraw the request before it, so two good answers can arrive. Only
        // the first may set the game's table and start the update.
        if (_bConfigResponsed) {
            QLog::Log("[KeyPath] mobile config already success, ignore the second config");
            return;
        }
        if (!running) return;
        step = "the Lua section";
        const std::string chunk = HTTPParser::ParseNelqLua(response);
        mobileTable = EvaluateMobileTableChunk(chunk);
        // The chunk is the server's and may carry anything: its length only.
        QLog::Log("[keypath]MobileTable_______   {0}", RedactedLength(chunk));
        step = "the script-pack section";
        const std::string paks = HTTPParser::ParseLuaPaksJson(response);
        // The section may be empty; luaPaks then has no value and the script loader keeps what it
        // has.
        if (!paks.empty()) {
            QLog::Log("[keypath]LuaPaks_______   {0}", CutForLog(paks));
            luaPaks = ReadLuaPaks(paks);
        }
    } catch (const std::exception& e) {
        // The reason may quote the server's text: cut, with the answer's size beside it.
        QLog::LogError("key-path>>>>>>>>http请求更新失败:");
        QLog::LogError("key-path>>>>>>>> {0} (the answer: {1})", CutForLog(e.what()), RedactedLength(response));
        QLog::LogError("key-path>>>>>>>> {0}", Format("at {0} of MobileConfigCallBackImpl", step));
        // An answer that cannot be parsed is dropped with _bConfigResponsed still false, so Tick
        // can send again. A table of the wrong shape, below, ends the update instead.
        return;
    }

    // The table is checked whole before anything of it is used, so a table out of shape stops the
    // update with its own code instead of leaving it half configured and waiting for ever.
    MobileTableValues values;
    std::string shapeError;
    if (mobileTable.kind != PlainValue::Kind::Table) {
        shapeError = "the Lua section left no table MobileTable";
    } else {
        try {
            values = ReadMobileTable(mobileTable);
        } catch (const std::exception& e) {
            shapeError = e.what();
        }
    }
    if (!shapeError.empty()) {
        QLog::LogError("key-path>> MobileConfigCallBackImpl: {0}", shapeError);
        Controller().ToUpdateError(LoadingError::LS_CONFIG_PARAMTER_ERROR);
        return;
    }
    if (!SetGameMobileTable(mobileTable)) return;
    QLog::Log("[keypath]remote_version_______{0}", values.remote_version);
    // Set only after the table has passed its checks, so a rejected answer does not change the
    // loader.
    if (luaPaks) LuaLoader::Instance()->SetLuaPaks(*luaPaks);
    // Comes after the table is in place. From here Tick stops resending and a second good answer
    // is ignored.
    _bConfigResponsed = true;
    Panel().SetProcess(0.1f);

    // ---- what the table says ----
    ClientInfo::resRoot = values.res_root.value_or("");
    ClientInfo::resRootBak = values.res_root_bak.value_or("");
    const std::int32_t localVersion = ClientInfo::localResVersion();
    ClientInfo::remoteResVersion = values.remote_version;
    ClientInfo::forceUpdateUrl = values.update_url.value_or("");
    // Three cases: a missing key clears the address, an empty text means the default page under
    // PlatUrl, and any other text is used as it stands.
    if (!values.error_url)
        ClientInfo::error_url.clear();
    else if (values.error_url->empty())
        ClientInfo::error_url = ClientInfo::PlatUrl + "/api/game_error.php";
    else
        ClientInfo::error_url = *values.error_url;
    // These flags are only raised here: a 0 leaves an earlier true in place. open_testin and the
    // log flag take any value but 0, the other two exactly 1.
    if (values.open_testin != 0) ClientInfo::is_open_testin = true;
    if (values.upLoad_clientLog_url) ClientInfo::upLoad_clientLog_url = *values.upLoad_clientLog_url;
    if (values.upLoad_last_clientLog_flag != 0) ClientInfo::upLoad_last_clientLog_flag = true;
    if (values.open_urlrewrite == 1) ClientInfo::bOpenUrlRewrite = true;
    if (values.open_dllupdate == 1) ClientInfo::IsOpenDllUpdate = true;
    ResService* res = ResService::Instance();
    QLog::Log("key-path>>resRoot: {0}", ClientInfo::resRoot);
    QLog::Log("key-path>>localVersion[{0}]  remoteVersion[{1}]  tempVersion[{2}]", localVersion,
              ClientInfo::remoteResVersion, res->GetTempVersion());
    QLog::Log("key-path>>Original version[{0}], Original level[{1}]", res->GetOriginVersion(), res->GetOriginLevel());
    QLog::Log("key-path>>localLevel[{0}]  remoteLevel[{1}]", ClientInfo::ResLocalLevel(), ClientInfo::ResRemoteLevel());
    QLog::Log("key-path>>forceUpdateUrl: {0}", RedactUrl(ClientInfo::forceUpdateUrl));

    if (!AuditManager::Instance()->PreCheckAppleAuduit()) soundManager::Instance()->PlayBGMusic("scene/loading_music", true);

    UpdateControllerEx& update = Controller();
    // With 1 the alert is shown and the flow goes on below; with 2 it is shown and the update ends
    // in the error state at once, before the audit state is set or a resource check starts.
    if (values.force_update == 0) {
        QLog::Log("key-path>>>>>>>> app no need to force update");
    } else if (values.force_update == 1) {
        Panel().popUpdateAlertView(false);
    } else if (values.force_update == 2) {
        QLog::Log("key-path>>>>>>>> app need force update");
        Panel().popUpdateAlertView(true);
        update.ToUpdateError(LoadingError::LS_SDK_ERROR);
        return;
    }

    // Passed on even when it is 0, so that an earlier state is replaced. Above 0 the platform
    // check is called and the loading info hidden; 5 does all that and also reloads the remote
    // version JSON.
    AuditManager::Instance()->SetAuditState(static_cast<AuditState>(values.in_maintain));
    PlatformSDK* sdk = PlatformSDK::GetInstance();
    sdk->CallPlatformFunc("on_set_maintain_state", std::to_string(values.in_maintain), "");
    if (values.in_maintain > 0) {
        sdk->CallPlatformFunc("ios_check", "", "");
        UselessReqManager::Instance()->Init();
        Panel().HideLoadingInfo();
    }
    if (values.in_maintain == 5) {
        res->ReloadRemoteVersionJson();
        QLog::Log("reload RemoteVersionJson");
    }

    // Has to follow SetAuditState, because the audit state decides whether bPlayResDownload goes
    // back on. Skipping leads straight to the finish, even when the versions differ or files are
    // listed.
    if (values.skip_download == 1 || ClientInfo::bSkipUpdate) {
        ClientInfo::bSceneResDownload = false;
        ClientInfo::bPlayResDownload = false;
        if (AuditManager::Instance()->GetAuditState() == AuditState::AuditMethod5) ClientInfo::bPlayResDownload = true;
        QLog::Log("skip update");
        Panel().ShowTips(LoadingText("enter_game", "进入游戏中.."));
        Panel().SetProcess(1.0f);
        update.ToUpdateFinish();
        return;
    }
    Panel().ShowLoadCircle(false);
    const bool hasDiff = json.diff_file_list && !json.diff_file_list->list.empty();
    // One difference is enough: version 100 against 101, another level, or a list with entries
    // although the versions are equal. This only decides whether to check; ResourceCheck may still
    // find nothing to fetch.
    if (localVersion != ClientInfo::remoteResVersion || ClientInfo::ResLocalLevel() != ClientInfo::ResRemoteLevel() || hasDiff) {
        QLog::Log("key-path>>>>>>>>游戏资源需要更新");
        update.bHasUpdate = true;
        sdk->CallPlatformFunc("start_update", "", "");
        DoUpdateStaff(std::move(json));
        return;
    }
    QLog::Log("[KeyPath]MobileConfigCallBack set remote version download is true ");
    update.ToUpdateFinish();
}

// ---- the resource check and the download decision ----

void ConfigRequestState::DoUpdateStaff(MobileJsonTable table) {
    const FileType fileType = table.zip_mode == 1 ? FileType::ZipFile : FileType::NormalFile;
    // The entries with version 0 are handed over as the zips, taken from the whole list before the
    // resource check thins it out. In any other mode the controller's zip list is left alone.
    if (table.zip_mode == 1) {
        std::vector<std::string> zips;
        if (table.diff_file_list)
            for (const auto& [path, info] : table.diff_file_list->list)
                if (info.version == 0) zips.push_back(path);
        Controller().SetZipFileList(std::move(zips));
    }
    // Only one check may run, or two could each move the flow on. The new task shares ownership of
    // the state and takes the table by value, since both must last beyond this call.
    if (mCheckTask) xClientProxy::StopCoroutineFunc(mCheckTask);
    mCheckTask = xClientProxy::StartCoroutineFunc(ResourceCheck(shared_from_this(), std::move(table), fileType));
    if (!mCheckTask) QLog::LogError("ConfigRequest: no main loop to run the resource check on");
}

// Thins the server's list down to the files this device needs, over several frames if frames are
// slow, and hands the rest to GoToDownload. It is static and reaches the state through self, which
// keeps the state alive while the task waits.
engine::Task ConfigRequestState::ResourceCheck(std::shared_ptr<ConfigRequestState> self, MobileJsonTable table,
                                               FileType fileType) {
    ResService* res = ResService::Instance();
    const std::int32_t tmpVersion = res->GetTempVersion();
    const std::int32_t remoteVersion = ClientInfo::remoteResVersion;
    QLog::Log("[KeyPath] ResourceCheck remote_version:{0} tmp_version:{1}", remoteVersion, tmpVersion);
    // A version difference without a list must still reach the download, where the remote file zip
    // is added. With remote 101, temporary 100 and no list, an empty list is made here, the test
    // below does not finish, and that one zip is left to fetch.
    if (tmpVersion != remoteVersion && !table.diff_file_list) {
        QLog::Log("[KeyPath] ResourceCheck new diff_file_list");
        table.diff_file_list.emplace();
    }
    // With remote 101, temporary 101 and nothing listed the update is done. Past this test the
    // list exists, sent or just created, so it can be dereferenced.
    if ((!table.diff_file_list || table.diff_file_list->list.empty()) && tmpVersion == remoteVersion) {
        Panel().SetProcess(1.0f);
        // Cleared before the change of state: Quit stops whatever task this handle names, and that
        // would be the one now running.
        self->mCheckTask = {};
        Controller().ToUpdateFinish();
        co_return;
    }
    const int fps = engine::Application::targetFrameRate();
    // The time of 15 frames: 0.25 s at a target of 60, 0.5 s at 30. Without a positive target rate
    // 30 is assumed.
    const double stepTime = 15.0 / (fps > 0 ? fps : 30);
    // The list is this task's own: the entries that differ move, node and all, into a new list
    // that grows at its end, and the rest go with the old tree at once. Erasing them one by one
    // would rebalance the tree for every entry already on the device, most of a usual list.
    DiffFileList& list = *table.diff_file_list;
    QLog::Log("[keypath] ResourceCheck diff_file begin, diff_list_count:{0}, time:{1}", list.list.size(),
              engine::Time::realtimeSinceStartup());
    decltype(list.list) differ;
    for (auto it = list.list.begin(); it != list.list.end();) {
        // The iterator steps on before its node is taken out, because extracting the node it
        // stands on would leave it unusable for the loop.
        if (res->CheckIsNeedUpdate(it->first, it->second.md5))
            differ.insert(differ.end(), list.list.extract(it++));
        else
            ++it;
        // A slow frame gives the panel a frame after each entry; a smooth one checks on.
        if (engine::Time::deltaTime() > stepTime) co_await engine::NextFrame{};
    }
    list.list = std::move(differ);
    // The field has 32 bits, so the sum is capped: 3 GiB, 3221225472 bytes, is stored as
    // 2147483647. The space test and the question to the user call TotalBytes instead.
    list.size = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(TotalBytes(list), 0, std::numeric_limits<std::int32_t>::max()));
    QLog::Log("[keypath] ResourceCheck diff_file end, count:{0}, time:{1}", list.list.size(),
              engine::Time::realtimeSinceStartup());
    // Cleared first for the same reason as above, as GoToDownload may change the state.
    self->mCheckTask = {};
    self->GoToDownload(std::move(table), fileType);
    Panel().CloseSimpletipsPanel();
}

void ConfigRequestState::GoToDownload(MobileJsonTable table, FileType fileType) {
    UpdateControllerEx& update = Controller();
    ResService* res = ResService::Instance();
    const std::int32_t tmpVersion = res->GetTempVersion();
    const std::int32_t remoteVersion = ClientInfo::remoteResVersion;
    QLog::Log("[KeyPath] GoToDownload remote_version:{0} tmp_version:{1}", remoteVersion, tmpVersion);
    // The check may have found every listed file on the device. With equal versions nothing is
    // left to fetch, and the flow goes to the extraction if one is still needed, otherwise to the
    // finish. With different versions an empty list goes on.
    if (tmpVersion == remoteVersion && (!table.diff_file_list || table.diff_file_list->list.empty())) {
        if (update.NeedExtractState()) {
            res->ReloadRemoteVersionJson();
            update.ToFileExtract();
        } else {
            Panel().SetProcess(1.0f);
            update.ToUpdateFinish();
        }
        return;
    }
    Panel().ShowTips(LoadingText("downing_files", "正在下载最新文件"));
    if (!table.diff_file_list) {
        QLog::Log("[KeyPath] GoToDownload new diff_file_list");
        table.diff_file_list.emplace();
    }
    DiffFileList& list = *table.diff_file_list;
    const std::string zipKey = "/version/remote/" + ClientInfo::GetOsTypeForAssetBundle() + "_remote_file.zip";
    // Added after the resource check, so this entry is not tested against the device. Size and MD5
    // come from the answer's JSON, and with remote version 101 the entry carries 101. An entry
    // already listed under this key is kept.
    if (!list.list.contains(zipKey)) {
        DataInfo zipped;
        zipped.size = table.remote_file_size;
        zipped.md5 = table.remote_file_md5;
        zipped.priority = 0;
        zipped.version = remoteVersion;
        zipped.crc = 0;
        AddEntry(list, zipKey, zipped);
    }
    // Summed in 64 bits: a list over 2 GiB must not look small.
    if (!UpdateSpace::Fits(UpdateSpace::PeakBytes(TotalBytes(list), list.list.size()), "the download")) {
        update.ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
        return;
    }
    const bool mobile = PakxHelper::isMobileConnected();
    const bool wifi = PakxHelper::isWifiConnected();
    QLog::Log("[KeyPath] isMobileConnected:{0} isWifiConnected:{1}", mobile, wifi);
    // Asks on mobile data without wifi, and in notice mode 2 whatever the connection; with both
    // connected and another mode the download starts unasked. The flag keeps Tick's tip from
    // overwriting the question.
    if ((mobile && !wifi) || ClientInfo::resourceUpdateNoticeMode == 2) {
        _isConfirmingUpdate = true;
        Panel().ShowTips(LoadingText("confirm_update_tips", "你当前未使用Wifi，是否使用手机流量下载资源?"));
        std::weak_ptr<ConfigRequestState> weak = weak_from_this();
        const std::uint64_t entry = mEntry;
        // The list's own size stops at 2 GiB; the question names the whole batch.
        const std::int64_t size = TotalBytes(list);
        // The size is worked out beforehand because the capture moves the list away, and the order
        // in which arguments are evaluated is not fixed.
        Panel().ShowConfirmUpdateButton(true, size, [weak, entry, list = std::move(list), fileType](bool sure) {
            std::shared_ptr<ConfigRequestState> self = weak.lock();
            // The user may answer after the state was left or entered anew. The state must be
            // alive, in the same entry and the one running, or the button does nothing.
            if (!self || self->mEntry != entry || Controller().RunningStateName() != self->StateName()) return;
            if (sure) {
                QLog::Log("[KeyPath]GoToDownload User sure to download resource without wifi");
                Controller().ToFileDownload(list, fileType);
            } else {
                QLog::Log("[KeyPath]GoToDownload User cancel download");
                Controller().ToUpdateError(LoadingError::LS_USER_CANCEL_UPDATE);
            }
        });
        return;
    }
    update.ToFileDownload(std::move(list), fileType);
}
