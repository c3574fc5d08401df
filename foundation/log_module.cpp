/*
 * Routes each log line from a numbered category to the sink its output target names, dropping
 * lines above the current level. RegisterCatagory builds or reuses the sink; print formats the
 * line and either writes it at once or leaves it in the sink's queue, which WriteBuff empties in
 * order. LogModule owns the sinks and categories hold plain pointers to them, so Destroy clears
 * both together. LogAgent counts its live instances, and the first and the last of them clear the
 * shared module. Registration, printing and Destroy hold the recursive lock from QLogLock, while
 * each queue has its own mutex.
 */
#include "foundation/log_module.h"

#include <filesystem>
#include <utility>

#include "foundation/log_time.h"

namespace fs = std::filesystem;

std::recursive_mutex& QLogLock() {
    // Never destroyed: other statics may still log while the process exits.
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

// ---- ILogImpl -------------------------------------------------------------------------------

void ILogImpl::Reset() {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    m_queue.clear();
    _tmpLog.clear();
}

void ILogImpl::InsertLog(std::string log) {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    m_queue.push_back(std::move(log));
}

void ILogImpl::WriteBuff(bool /*force*/, Clock::time_point /*now*/) {
    for (;;) {
        {
            // The lock covers only taking the line out. Write runs without it, because a line
            // logged from inside Write can end in InsertLog, which would block on this
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_queue_mutex);
            if (m_queue.empty()) return;
            _tmpLog = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Write(_tmpLog);
    }
}

// ---- StdoutLog ------------------------------------------------------------------------------

void StdoutLog::Write(const std::string& log) {
    std::fwrite(log.data(), 1, log.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- FileLog --------------------------------------------------------------------------------

FileLog::FileLog(std::string file_name, bool old_file_save)
    : m_file_name(std::move(file_name)), m_old_file_save(old_file_save) {
    std::error_code ec;
    fs::path p(m_file_name);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (fs::exists(p, ec)) {
        if (m_old_file_save) {
            // The time is rounded to the nearest second, so at 100.6 seconds "logs/a.txt" becomes
            // "logs/a_101.txt". A failed move is ignored, and Open then appends to the old file.
            auto secs = std::chrono::duration_cast<std::chrono::duration<double>>(
                            Clock::now().time_since_epoch())
                            .count();
            std::string moved = (p.parent_path() / p.stem()).string() + "_" +
                                std::to_string(static_cast<long long>(secs + 0.5)) +
                                p.extension().string();
            fs::rename(p, moved, ec);
        } else {
            fs::remove(p, ec);
        }
    }
    Open();
}

FileLog::~FileLog() { Close(); }

std::string FileLog::RotatedName(const std::string& file_name, int index) {
    if (index == 0) return file_name;
    fs::path p(file_name);
    // "logs/a.txt" with index 1 gives "logs/a_1.txt".
    std::string name = p.stem().string() + "_" + std::to_string(index) + p.extension().string();
    return p.has_parent_path() ? (p.parent_path() / name).string() : name;
}

void FileLog::Open() {
    if (m_file_sw != nullptr) return;
    m_file_sw = std::fopen(m_file_name.c_str(), "ab");
    if (m_file_sw == nullptr) return;
    // Track the length from here on instead of asking the file after every line.
    std::fseek(m_file_sw, 0, SEEK_END);
    long at = std::ftell(m_file_sw);
    m_length = at > 0 ? at : 0;
}

void FileLog::Close() {
    if (m_file_sw != nullptr) {
        std::fclose(m_file_sw);
        m_file_sw = nullptr;
    }
}

void FileLog::Reset() {
    ILogImpl::Reset();
    Close();
}

void FileLog::Write(const std::string& log) {
    // A failed open or write is ignored: the next line tries again.
    Open();
    if (m_file_sw == nullptr) return;
    std::size_t written = std::fwrite(log.data(), 1, log.size(), m_file_sw);
    std::fflush(m_file_sw);
    m_last_write_time = Clock::now();
    m_length += static_cast<std::int64_t>(written);
    if (m_length >= maxFileSize) Rotate();
}

void FileLog::Rotate() {
    std::error_code ec;
    // With maxLogNum at 2, "a_1.txt" is deleted, then the loop runs once, for i = 0, and renames
    // "a.txt" to "a_1.txt". Going from the highest index down frees each name before the next file
    // needs it.
    fs::remove(RotatedName(m_file_name, maxLogNum - 1), ec);
    // Open returns early while a handle is set, so without this close it would go on with the old
    // file and its old length.
    Close();
    for (int i = maxLogNum - 2; i >= 0; --i) {
        std::string from = RotatedName(m_file_name, i);
        if (fs::exists(from, ec)) fs::rename(from, RotatedName(m_file_name, i + 1), ec);
    }
    Open();
}

// ---- LogModule ------------------------------------------------------------------------------

LogModule& LogModule::Instance() {
    static auto* module = new LogModule();
    return *module;
}

std::string LogModule::GetLevelStr(int level) {
    static const char* const LL_STR[] = {"Critical", "Error", "Maintance", "Warning", "Info", "Debug"};
    if (level < 0 || level > 5) return "Unknown";
    return LL_STR[level];
}

ILogImpl* LogModule::FindSink(std::string_view target) const {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    for (int i = 0; i < m_cur_impl_num; ++i)
        if (m_impl_list[i] && m_impl_list[i]->GetTarget() == target) return m_impl_list[i].get();
    return nullptr;
}

ILogImpl* LogModule::CatagorySink(int catagory) const {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    if (catagory < 0 || catagory >= m_cur_catagory_num) return nullptr;
    return m_catagory_list[catagory].impl;
}

int LogModule::RegisterCatagory(const std::string& cata, const std::string& output, bool syn,
                                bool old_file_save) {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    // A known name returns its old number, and the output and flags passed this time are ignored.
    for (int i = 0; i < m_cur_catagory_num; ++i)
        if (m_catagory_list[i].name == cata) return i;
    if (m_cur_catagory_num >= MAX_CATAGORY_NUM) return -1;

    const std::string& target = output.empty() ? m_default_target : output;
    ILogImpl* impl = FindSink(target);
    if (impl == nullptr) {
        std::unique_ptr<ILogImpl> sink;
        try {
            if (target == "1")
                sink = std::make_unique<StdoutLog>();
            else if (target == "0")
                sink = std::make_unique<NulLog>();
            else
                sink = std::make_unique<FileLog>(target, old_file_save);
        } catch (...) {
            return -1;
        }
        // Set only on a new sink. A category that joins an existing target takes the mode and file
        // handling of whoever registered that target first.
        if (syn) sink->SetSyn(true);
        impl = sink.get();
        // Needs no bounds check: a sink is added only along with a new category, so there are
        // never more sinks than categories, and those stop at 32.
        m_impl_list[m_cur_impl_num++] = std::move(sink);
    }
    m_catagory_list[m_cur_catagory_num] = Catagory{cata, impl};
    return m_cur_catagory_num++;
}

void LogModule::print(int level, int catagory, std::string_view str) {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    if (catagory < 0 || catagory >= MAX_CATAGORY_NUM) return;
    const Catagory& c = m_catagory_list[catagory];
    // With the limit at LL_INFO (4), level 4 passes and level 5 is dropped. An unused slot has a
    // null impl, so a number kept from before Destroy prints nothing until its slot is taken
    // again.
    if (c.impl == nullptr || level > m_log_level) return;

    auto now = ILogImpl::Clock::now();
    // A synchronous sink writes at once, so its line is built in a buffer kept for the next one
    // (the lock is held); a queued line is a string of its own.
    const bool syn = c.impl->IsSyn() && !m_writing_line;  // a line logged from inside Write queues
    if (syn) c.impl->WriteBuff(false, now);  // earlier queued lines first
    std::string queued;
    std::string& line = syn ? m_line : queued;
    line.clear();
    line.reserve(str.size() + c.name.size() + 40);
    line.push_back('[');
    logtime::AppendDateTimeMs(line, now);
    line += "] ";
    line += c.name;
    line += " (";
    line += GetLevelStr(level);
    line += "): ";
    line += str;
    line.push_back('\n');
    if (syn) {
        m_writing_line = true;
        try {
            c.impl->Write(line);
        } catch (...) {
            // Without this reset a throwing Write would leave the flag set, and later lines would
            // be queued instead of written.
            m_writing_line = false;
            throw;
        }
        m_writing_line = false;
        c.impl->WriteBuff(false, now);  // what was logged from inside it
    } else {
        c.impl->InsertLog(std::move(line));
    }
}

void LogModule::Destroy() {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    for (int i = 0; i < m_cur_impl_num; ++i) {
        if (m_impl_list[i]) m_impl_list[i]->Reset();
        m_impl_list[i].reset();
    }
    // The categories still point at the sinks just freed. Clearing them under the same lock keeps
    // print from following a dangling pointer.
    for (int i = 0; i < m_cur_catagory_num; ++i) m_catagory_list[i] = Catagory{};
    m_cur_impl_num = 0;
    m_cur_catagory_num = 0;
}

// ---- LogAgent -------------------------------------------------------------------------------

int LogAgent::m_cnt = 0;

LogAgent::LogAgent(const std::string& log_path, const std::string& catagory) {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    // Clears what was registered before any agent was alive. The count rises only after
    // SetCatagory, so an agent whose setup throws is not counted.
    if (m_cnt == 0) LogModule::Instance().Destroy();
    SetCatagory(catagory, log_path, true, false);
    ++m_cnt;
}

LogAgent::~LogAgent() {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    if (--m_cnt == 0) LogModule::Instance().Destroy();
}

int LogAgent::LiveCount() {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    return m_cnt;
}

void LogAgent::SetCatagory(const std::string& catagory, const std::string& output, bool syn,
                           bool old_file_save) {
    std::lock_guard<std::recursive_mutex> lock(QLogLock());
    LogModule& m = LogModule::Instance();
    m.SetLogLevel(LogManagerInterface::LL_INFO);
    // This is -1 when registration fails, and print then drops the agent's lines at its range
    // check. An earlier category of this agent stays registered.
    m_log_agent = m.RegisterCatagory(catagory, output, syn, old_file_save);
}

void LogAgent::print(int level, std::string_view text) {
    LogModule::Instance().print(level, m_log_agent, text);
}

void LogAgent::print(int level, int catagory, std::string_view text) {
    LogModule::Instance().print(level, catagory, text);
}
