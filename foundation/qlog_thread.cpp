#include "foundation/qlog_thread.h"

#include <filesystem>
#include <system_error>

#include "foundation/path_roots.h"
#include "foundation/audit_manager.h"
#include "foundation/log_time.h"
#include "foundation/qlog.h"
#include "engine/atomic_file.h"
#include "engine/safe_path.h"

namespace fs = std::filesystem;

namespace {

bool ReviewPreCheck() { return AuditManager::Instance()->PreCheckAppleAuduit(); }

std::string SlashPath(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

}  // namespace

QLogThread::QLogThread() : ymd(logtime::Date(logtime::Clock::now())) { mLogStringBuffer.reserve(400); }

QLogThread::~QLogThread() { CloseLog(); }

void QLogThread::OpenLog(int /*record_level*/, std::string_view log_name) {
    try {
        if (ReviewPreCheck()) return;
        if (!engine::SafePath::IsPlainFileName(log_name)) {
            QLog::LogError("QLogThread.OpenLog refused log file name {0}", std::string(log_name));
            return;
        }
        // Without the path roots the folder would be the file-system root.
        if (PathRoots::m_persistent_data_path.empty()) return;
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
        m_closed = false;
        m_game_log_path.clear();
        m_log_path = PathRoots::GetWritablePath("");
        mErrorMap.clear();
        mErrorMap[1] = "Error";
        mErrorMap[4] = "Info";
        mErrorMap[5] = "Debug";
        mErrorMap[3] = "Warn";
        mErrorMap[0] = "Critical";
        mErrorMap[6] = "Count";
        mErrorMap[2] = "Maintance";
        m_log_name.assign(log_name);

        const std::string file = SlashPath(m_log_path + m_log_name);
        const std::string last = SlashPath(m_log_path + "last_" + m_log_name);
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            if (fs::exists(last, ec)) fs::remove(last, ec);
            // Never half a file; not synced, as the log it copies is not either.
            engine::CopyFileAtomic(file, last, {engine::Durability::kRename});
        }
    } catch (...) {
    }
}

void QLogThread::Log(std::string_view content, const Args& args) { EngineLog(4, content, args); }
void QLogThread::LogWarning(std::string_view content, const Args& args) { EngineLog(3, content, args); }
void QLogThread::LogError(std::string_view content, const Args& args) { EngineLog(1, content, args); }

void QLogThread::EngineLog(int level, std::string_view content, const Args& args) {
    try {
        if (m_closed) return;
        if (ReviewPreCheck()) return;
        if (args.empty())
            mLogStringBuffer.assign(content);
        else
            mLogStringBuffer = Format(content, args);
        // The alert window queues uploads for the main thread; nothing is sent from here.
        if (level == 1) QLog::AlertWindow("c#", mLogStringBuffer, true);

        std::string line;
        line.reserve(mLogStringBuffer.size() + 48);
        line.push_back('[');
        line += ymd;
        line.push_back(' ');
        logtime::AppendTimeMs(line, logtime::Clock::now());
        line += "] Engine (";
        auto it = mErrorMap.find(level);
        line += it == mErrorMap.end() ? std::string("Info") : it->second;
        line += "): ";
        line += QLog::EscapeControls(mLogStringBuffer);
        Write(level, line);
    } catch (...) {
    }
}

void QLogThread::Write(int level, const std::string& line) {
    if (level > m_record_level || line.empty()) return;
    if (!m_file) {
        if (!m_game_log_path.empty()) return;  // opening failed once; do not retry every line
        if (m_log_path.empty()) return;        // no OpenLog
        m_game_log_path = SlashPath(m_log_path + m_log_name);
        std::error_code ec;
        if (fs::exists(m_game_log_path, ec)) {
            fs::remove(m_game_log_path, ec);
            if (ec) QLog::LogError(" delete file failed  {0} ", ec.message());
        }
        m_file = std::fopen(m_game_log_path.c_str(), "ab");
        if (!m_file) return;
    }
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

void QLogThread::CloseLog() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_closed = true;
}
