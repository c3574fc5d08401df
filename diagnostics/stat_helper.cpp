#include "diagnostics/stat_helper.h"

#include "foundation/qlog.h"
#include "foundation/singleton.h"

StatHelper* StatHelper::Instance() { return Singleton<StatHelper>::Instance(); }

StatHelper* StatHelper::CreateInstance() { return Singleton<StatHelper>::Instance(); }

void StatHelper::SetOpenLogDebug(bool enable) {
    QLog::Log("set log debug : {0}", enable);
    m_open_log_debug.store(enable);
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
