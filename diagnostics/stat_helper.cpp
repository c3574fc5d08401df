#include "diagnostics/stat_helper.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "services/http_manager.h"

StatHelper* StatHelper::Instance() { return Singleton<StatHelper>::Instance(); }

StatHelper* StatHelper::CreateInstance() { return Singleton<StatHelper>::Instance(); }

void StatHelper::SetOpenLogDebug(bool enable) {
    QLog::Log("set log debug : {0}", enable);
    QLog::m_open_log_debug.store(enable);
}

bool StatHelper::GetOpenLogDebug() const { return QLog::m_open_log_debug.load(); }

void StatHelper::InstallLogSink() {
    QLog::SetErrorSink([](const std::string& type, const std::string& content, bool isUpload) {
        StatHelper::Instance()->AlertWindow(type, content, isUpload);
    });
}

void StatHelper::AlertWindow(const std::string& type, const std::string& content, bool isUpload) {
    try {
        if (mErrorPrint.load()) {
            std::lock_guard<std::mutex> lock(m_error_mutex);
            if (mErrorList.size() < kMaxAlertTexts) mErrorList.push_back(content);
        }
        if (isUpload && m_upload_lua_error.load()) {
            std::lock_guard<std::mutex> lock(m_upload_mutex);
            if (m_pending_uploads.size() < kMaxPendingUploads)
                m_pending_uploads.push_back(PendingUpload{type, content});
        }
    } catch (...) {
        // Raised from inside logging: never let it throw.
    }
}

std::vector<std::string> StatHelper::GetErrorList() const {
    std::lock_guard<std::mutex> lock(m_error_mutex);
    return mErrorList;
}

void StatHelper::CloseOldestError() {
    std::lock_guard<std::mutex> lock(m_error_mutex);
    if (!mErrorList.empty()) mErrorList.erase(mErrorList.begin());
}

std::vector<StatHelper::PendingUpload> StatHelper::TakePendingUploads() {
    std::lock_guard<std::mutex> lock(m_upload_mutex);
    std::vector<PendingUpload> out;
    out.swap(m_pending_uploads);
    return out;
}

void StatHelper::ReadErrorPrintConfig() {
    CreateInstance();
    ClientInfo::ReadConfigBool("PrintModule.error_printer", mErrorPrint);
}

void StatHelper::ReadUploadConfig() {
    m_upload_lua_error.store(false);
    ClientInfo::ReadConfigBool("upload_lua_error", m_upload_lua_error);
}

void StatHelper::ReadDisplayConfig() {
    ClientInfo::ReadConfigSwitch("DisplayModule.display_stats", CreateInstance()->m_enable_gui);
    ClientInfo::ReadConfigSwitch("DisplayModule.display_stats_detail", CreateInstance()->m_enable_gui_detail);
}

void StatHelper::ReadStatsDisplayConfig() {
    ClientInfo::ReadConfigSwitch("DisplayModule.display_stats_performance", CreateInstance()->m_display_stats_performance);
    ClientInfo::ReadConfigSwitch("DisplayModule.display_stats_fps_only", CreateInstance()->m_display_stats_fps_only);
    ClientInfo::ReadConfigSwitch("DisplayModule.display_stats_mem_only", CreateInstance()->m_display_stats_mem_only);
    ClientInfo::ReadConfigSwitch("PerformancePrintModule.print_stats_spf", CreateInstance()->m_print_stats_spf);
}

void StatHelper::BeginTimer(const std::string& name) { sTimerStarts[name] = engine::Time::realtimeSinceStartup(); }

double StatHelper::EndTimer(const std::string& name) {
    const auto it = sTimerStarts.find(name);
    const double seconds = it == sTimerStarts.end() ? 0.0 : engine::Time::realtimeSinceStartup() - it->second;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2f", seconds * 1000.0);
    QLog::Log("{0}", "[key_stat] " + name + ":" + ms + "ms");
    return seconds;
}

namespace {

bool IsHttps(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    return true;
}

}  // namespace

void StatHelper::UploadFile(const std::string& name) {
    if (!IsHttps(ClientInfo::PlatUrl)) {
        QLog::LogWarning("StatHelper UploadFile {0} refused: the platform address is not https", name);
        return;
    }
    std::optional<std::string> path = Util::CheckedWritablePath(name);
    if (!path) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return;
    HttpManager http;  // with "sdk_version"
    http.SetUrl(ClientInfo::PlatUrl + "/api/upload_clientlog.php");
    http.SetIsPost(true);
    http.SetParams("role_name", ToText(static_cast<float>(engine::Time::realtimeSinceStartup())));
    http.SetUpLoadPath("myFile", *path);
    http.SetLoadPriority(0);
    http.SetHttpsOnly(true);
    http.StartToUploadFile();
}
