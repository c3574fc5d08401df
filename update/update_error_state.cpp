/*
 * Shows why the update stopped and drops the work still pending in the resource service. Enter
 * looks the code up in the table for both the tip and the log, then stops the downloads and
 * writes. Only a script load error goes on to offer a retry, whose answer counts just as long as
 * that same entry is still the running one.
 */
#include "update/update_error_state.h"

#include "foundation/format.h"
#include "foundation/qlog.h"
#include "resources/res_service.h"
#include "update/ui_load_panel.h"

// The codes are written as plain numbers and have to match the LoadingError values; a new error
// needs a row here to get a text.
std::vector<UpdateErrorState::ErrorRow> UpdateErrorState::ErrorTable() {
    return {
        {500, "file_release_error", "文件释放失败"},
        {103, "request_config_error", "请求配置文件失败，请检查网络"},
        {102, "force_update", "当前客户端版本过低，请先更新客户端"},
        {100, "file_download_error", "文件下载失败"},
        {700, "file_download_timeout", "文件下载超时"},
        {701, "file_md5_not_match", "文件下载校验失败"},
        {900, "extract_error", "解压文件失败"},
        {600, "platform_error", "本地配置文件有误"},
        {301, "wifi_error", "没有网络，请检查网络连接"},
        {302, "no_space_error", "内存空间不足"},
        {300, "sd_card_unmount", "sd卡加载失败"},
        {200, "cancel_update_error", "您取消了更新"},
        {201, "server_updating", "88正在更新，请骚等片刻再进入游戏"},
        {104, "config_paramter_error", "请求配置参数错误"},
        {101, "diff_file_error", "差异文件生成失败"},
        {800, "script_load_error", "脚本加载失败"},
    };
}

std::string UpdateErrorState::ErrorTips(LoadingError error) const {
    const auto code = static_cast<std::int32_t>(error);
    std::string text;
    // The rows are there only between Enter and Free. Without a matching row the text stays empty,
    // so a code 999 would give "   错误码(999)".
    for (const ErrorRow& row : mErrorList) {
        if (row.code != code) continue;
        text = LoadingText(row.key.c_str(), row.text);
        break;
    }
    if (error == LoadingError::LS_USER_CANCEL_UPDATE) return text;
    return Format("{0}   {1}({2})", text, LoadingText("error_code", "错误码"), code);
}

void UpdateErrorState::Enter() {
    // Filled before ErrorTips, which searches this list.
    mErrorList = ErrorTable();
    UILoadPanel& panel = Panel();
    panel.ShowLoadCircle(false);
    panel.ShowTips(ErrorTips(m_update_error));
    // The panel is not on a terminal: whoever runs the client reads the code there.
    const auto code = static_cast<std::int32_t>(m_update_error);
    std::string key = "unknown";
    for (const ErrorRow& row : mErrorList)
        if (row.code == code) key = row.key;
    QLog::LogAttention("the start-up update stopped with error code {0} ({1})", code, key);
    ResService::Instance()->StopDownloadOrWriteFile();
    if (m_update_error != LoadingError::LS_SCRIPT_LOAD_ERROR) return;
    // The answer carries this number. If the question opens as entry 1, Quit raises the counter to
    // 2 and a late answer holding 1 is ignored.
    const std::uint64_t entry = ++mEntry;
    // The panel stores the callback, so a weak pointer keeps it from holding the state alive.
    std::weak_ptr<UpdateErrorState> weak = weak_from_this();
    panel.ShowConfirmRetryButton(true, [weak, entry](bool again) {
        std::shared_ptr<UpdateErrorState> self = weak.lock();
        if (!self || self->mEntry != entry || !Controller().IsUpdateError()) return;
        QLog::Log("[KeyPath]UpdateError retry result {0}", again);
        if (again) Panel().RestartFailedUpdate();
    });
}

void UpdateErrorState::Quit() {
    ++mEntry;
    // A question of this entry has nothing left to answer once the flow has moved on.
    if (Panel().ShownConfirmKind() == UILoadPanel::ConfirmKind::Retry) Panel().ShowConfirmRetryButton(false, nullptr);
}
