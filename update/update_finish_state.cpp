/*
 * Ends the update: records the new resource version, stages a downloaded logic file if there is
 * one, and hands the start over to Lua. Enter does all of this through Reload. A freshly staged
 * file leads to the restart question instead of the hand-over. Otherwise StartHandOver asks the
 * main loop to run the Lua start, and Tick repeats the request each frame until it is accepted.
 */
#include "update/update_finish_state.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/client_info.h"
#include "core/code_update_marker.h"
#include "core/util.h"
#include "engine/application.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"
#include "resources/res_service.h"
#include "services/platform_sdk.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"

namespace {

// At this local level the remote list is not read again before the hand-over, and the download
// thread is stopped after it.
constexpr std::int32_t kAllLocalLevel = 9999;

bool IsFile(const std::string& path) {
    // With the error code, a missing or unreadable path gives false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string UpdateFinishState::StagedLogicFile() { return CodeUpdateMarker::DownloadedFileName(ClientInfo::GetOsType()); }
std::string UpdateFinishState::StagedLogicFileNew() { return CodeUpdateMarker::StagedFileName(ClientInfo::GetOsType()); }

void UpdateFinishState::Enter() {
    // The state can be entered again by a later run, so the flags of the previous one are cleared
    // before Reload.
    mStarted = false;
    mHandingOver = false;
    mFailureLogged = false;
    UILoadPanel& panel = Panel();
    panel.ShowLoadCircle(false);
    panel.ShowTips(LoadingText("enter_game", "进入游戏中.."));
    panel.SetProcess(1.0f);
    Reload();
}

void UpdateFinishState::Tick(float) {
    // Does nothing while the restart question is open, since mHandingOver is set only once Reload
    // gets past it.
    if (mHandingOver && !mStarted) StartHandOver();
}

void UpdateFinishState::AskRestart() {
    Panel().ShowConfirmRestartButton(true, [](bool sure) {
        QLog::Log("[KeyPath]UpdateFinish confirm restart result {0}", sure);
        if (sure) PakxHelper::RestartApp();
    });
}

bool UpdateFinishState::SetDllStatus(bool replace, bool update) {
    return CodeUpdateMarker::Write(engine::Application::persistentDataPath(), {replace, update});
}

bool UpdateFinishState::StageLogicFile() {
    const std::optional<std::string> staged = Util::CheckedWritablePath(StagedLogicFile());
    const std::optional<std::string> target = Util::CheckedWritablePath(StagedLogicFileNew());
    // A path that fails its check and a file that was not downloaded end the same way: nothing is
    // staged and Reload goes on to the hand-over.
    if (!staged || !target || !IsFile(*staged)) return false;
    // Code the remote list does not vouch for is never handed to the next start. The list is
    // read again: the update that brought the file brought its list too.
    ResService* res = ResService::Instance();
    res->ReloadRemoteVersionJson();
    const std::string listed = res->GetRemoteResMd5("/" + StagedLogicFile());
    const std::optional<std::string> actual = Md5::OfFile(*staged);
    // No entry in the list, an unreadable file and a differing sum all count as a mismatch.
    if (listed.empty() || !actual || !Md5::Same(*actual, listed)) {
        QLog::LogError("[KeyPath]UpdateFinish vyr.bytes not staged: its md5 {0} does not match the remote list's {1}",
                       actual.value_or("(unreadable)"), listed.empty() ? "(no entry)" : listed);
        return false;
    }
    // The marker is written before the move, so a failure here leaves the downloaded file where it
    // was.
    if (!SetDllStatus(true, false)) return false;
    std::error_code ec;
    // The rename replaces an older staged file in one step.
    std::filesystem::rename(*staged, *target, ec);
    // After a failed move the marker's replace flag is taken back. Its update flag then depends on
    // whether an earlier staged file is still at the target.
    if (ec) {
        QLog::LogError("[KeyPath]UpdateFinish vyr.bytes not staged: {0}", ec.message());
        // The marker must not announce a file that was not moved.
        SetDllStatus(false, IsFile(*target));
        return false;
    }
    return true;
}

void UpdateFinishState::Reload() {
    QLog::Log("UpdateFinishState Reload, bSkipUpdate: {0}", ClientInfo::bSkipUpdate);
    ResService* res = ResService::Instance();
    // A skipped update leaves the recorded versions and the staged file alone and goes straight on
    // to the cache and the hand-over.
    if (!ClientInfo::bSkipUpdate) {
        const std::int32_t remote = ClientInfo::remoteResVersion;
        ClientInfo::SetLocalResVersion(remote);
        ClientInfo::SetResLocalLevel(ClientInfo::ResRemoteLevel());
        res->SetRemoteVersion(remote);
        res->SetTempVersion(remote);
        QLog::Log("UpdateFinishState Reload, remoteResVersion: {0}, ResRemoteLevel: {1}", remote, ClientInfo::ResRemoteLevel());
        if (ClientInfo::IsOpenDllUpdate && StageLogicFile()) {
            QLog::Log("[KeyPath]UpdateFinish new vyr.bytes");
            QLog::Log("[KeyPath]UpdateFinish request for restart comfirm");
            UILoadPanel& panel = Panel();
            panel.ShowTips(LoadingText("tips_restart", "游戏已更新，请重启游戏体验最新功能"));
            AskRestart();
            return;
        }
        // Reached when no new file was staged in this run; a file left from an earlier one is
        // still marked for update.
        if (const std::optional<std::string> staged = Util::CheckedWritablePath(StagedLogicFileNew()); staged && IsFile(*staged))
            SetDllStatus(false, true);
    }
    QLog::Log("UpdateFinishState Reload, ClearUrlCache");
    Util::ClearUrlCache();
    UpdateControllerEx& update = Controller();
    // Kept in a member because the attempts made later from Tick need it too.
    mHasUpdate = update.bHasUpdate;
    if (mHasUpdate) {
        res->ClearResourceStatusCache();
        PlatformSDK::GetInstance()->CallPlatformFunc("finish_update", "", "");
        QLog::Log("UpdateFinishState Reload, finish_update told to the host");
    }
    if (ClientInfo::ResLocalLevel() != kAllLocalLevel) res->ReloadRemoteVersionJson();
    // Set before the first attempt, so that Tick repeats it if it fails.
    mHandingOver = true;
    StartHandOver();
}

bool UpdateFinishState::StartHandOver() {
    UpdateControllerEx& update = Controller();
    // A missing hook and a hook that returns false are treated alike: the state stays unstarted
    // and Tick tries again.
    if (UpdateControllerEx::mStartLuaReload == nullptr || !UpdateControllerEx::mStartLuaReload(mHasUpdate)) {
        if (!mFailureLogged) {
            // Attempts may repeat every frame, so the error is logged once per entry.
            mFailureLogged = true;
            QLog::LogError("UpdateControllerEx: no main loop to run the Lua start on");
        }
        return false;
    }
    mStarted = true;
    if (ClientInfo::ResLocalLevel() == kAllLocalLevel) ResService::Instance()->StopDownloadThread();
    // Stops UpdateControllerEx from ticking. Both flags change only after the start was accepted,
    // as an earlier change would end the repeated attempts.
    update.isUpdateFinish = true;
    update.bHasUpdate = false;
    return true;
}
