/*
 * Runs the first steps of the update flow: waits for the loading panel, then compares the version
 * numbers shipped in the package with the stored ones. A first start stores the packaged numbers,
 * a changed package resets the stored ones and deletes the downloaded remote list, and an
 * unchanged package leaves them alone. FirstTimeGame's Enter does that work, and its Tick then
 * holds the flow until the privacy question is settled.
 */
#include "update/start_states.h"

#include <filesystem>
#include <system_error>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "services/platform_msg_handler.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"

// ---- ShowLoadingPanel ----

void ShowLoadingPanelState::Enter() { Panel().SetIsProcessEnd(false); }

void ShowLoadingPanelState::Tick(float) {
    if (Panel().IsShowComplete()) Controller().ToFirstTimeGame();
}

// ---- FirstTimeGame ----

namespace {

// The reason is written only when there is no number, and it tells a missing file from one that
// cannot be parsed.
std::optional<std::int32_t> PackagedNumber(std::string_view file, std::string& why) {
    std::optional<std::string> text = FileHelperEx::Instance()->ReadAllTextInStreamingAsset(file);
    if (!text) {
        why = "no packaged " + std::string(file);
        return std::nullopt;
    }
    std::optional<std::int32_t> n = VersionList::ParseVersionText(*text);
    if (!n) why = "the packaged " + std::string(file) + " holds no number";
    return n;
}

}  // namespace

// Both numbers or none: a level without a version is not returned, and the reason names the first
// file that failed.
std::optional<FirstTimeGameState::PackagedVersion> FirstTimeGameState::ReadPackagedVersion(std::string& why) {
    std::optional<std::int32_t> version = PackagedNumber(VersionList::kVersionFile, why);
    if (!version) return std::nullopt;
    std::optional<std::int32_t> level = PackagedNumber(VersionList::kLevelFile, why);
    if (!level) return std::nullopt;
    return PackagedVersion{*version, *level};
}

// Without a script manager or the table this answers false, and Enter then counts the consent as
// given.
bool FirstTimeGameState::HasPrivacyControl() {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    if (lua == nullptr) return false;
    auto common = lua->GetLuaTable("PlatformTable.common");
    return common.IsAlive() && !common.Get("privacy_control").IsNil();
}

void FirstTimeGameState::Enter() {
    mPrivacyControl = HasPrivacyControl();
    if (!mPrivacyControl) PlatformMsgHandler::privacyConfirm = true;

    ResService* res = ResService::Instance();
    const bool first = res->CheckFirstEnterGame();
    QLog::Log("Enter State: {0} {1}", StateName(), first ? "true" : "false");

    std::string why;
    const std::optional<PackagedVersion> packaged = ReadPackagedVersion(why);
    if (!packaged) {
        // Nothing is stored from a package that does not say what it is.
        QLog::LogError("FirstTimeGameState: {0}", why);
        // Returning here leaves the stored versions and the first-entry flag untouched.
        Controller().ToUpdateError(LoadingError::LS_PLATFORM_ERROR);
        return;
    }
    const std::int32_t version = packaged->version;
    const std::int32_t level = packaged->level;

    if (first) {
        PlatformMsgHandler::WebLog();
        QLog::Log("[keypath] First Time Enter Game. local_version[{0}] local_level[{1}]", version, level);
        Panel().ShowTips(LoadingText("first_enter_game", "如果您是第一次打开游戏,请耐心等待加载"));
        res->SetRemoteLevel(level);
        res->SetRemoteVersion(version);
        res->SetOriginVersion(version);
        res->SetOriginLevel(level);
        res->SetLocalVersion(version);
        res->SetLocalLevel(level);
        res->SetTempVersion(version);
        // Cleared after the numbers are set, so a start broken off among them still counts as the
        // first.
        res->SetFirstEnterGameFlag(false);
        return;
    }

    const std::int32_t originVersion = res->GetOriginVersion();
    const std::int32_t originLevel = res->GetOriginLevel();
    // The origin numbers are set here from the package alone, which makes them the mark of the
    // installed package. Either one differing is enough: stored 100 and 5 against packaged 100 and
    // 6 resets them all.
    if (originVersion == version && originLevel == level) return;
    QLog::Log("Re Install detected, change request version from {0} to {1} and level from {2} to {3}", originVersion,
              version, originLevel, level);
    res->SetOriginVersion(version);
    res->SetOriginLevel(level);
    res->SetRemoteVersion(version);
    res->SetRemoteLevel(level);
    res->SetLocalVersion(version);
    res->SetLocalLevel(level);
    res->SetTempVersion(-1);
    // The downloaded remote list describes the data of the old package.
    if (std::optional<std::string> stale = Util::CheckedWritablePath(VersionList::RemoteListJson(ClientInfo::GetOsType()))) {
        // With an error code these calls report a file system error without throwing; a list that
        // cannot be deleted is logged and the flow goes on.
        std::error_code ec;
        if (std::filesystem::exists(*stale, ec) && !std::filesystem::remove(*stale, ec))
            QLog::LogWarning("Re Install: cannot delete {0}: {1}", *stale, ec.message());
    }
}

void FirstTimeGameState::Tick(float) {
    // Checked again on each Tick, so the flow stays here until privacyConfirm is set elsewhere.
    if (mPrivacyControl && !PlatformMsgHandler::privacyConfirm) return;
    PlatformMsgHandler::privacyConfirm = true;
    Controller().ToExportFile();
}
