#pragma once
// The category router behind QLog: up to 32 named categories, each writing through a sink
// (stdout, nothing, or a rotating file). Categories that name the same target share one sink.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace LogManagerInterface {
// Smaller is more severe.
enum LogLevel : int32_t {
    LL_CRITICAL = 0,
    LL_ERROR = 1,
    LL_MAINTANCE = 2,
    LL_WARNING = 3,
    LL_INFO = 4,
    LL_DEBUG = 5,
    LL_COUNT = 6,
};
}  // namespace LogManagerInterface

// The one process-wide log lock. Re-entrant: a warning raised while writing a line is logged on
// the same thread. Held from formatting a line to the end of writing it.
std::recursive_mutex& QLogLock();

class ILogImpl {
public:
    using Clock = std::chrono::system_clock;

    virtual ~ILogImpl() = default;
    virtual std::string GetTarget() const = 0;
    virtual void Write(const std::string& log) = 0;
    // Drops queued lines; a file sink also closes its file.
    virtual void Reset();

    void InsertLog(std::string log);
    // Hands every queued line to Write, oldest first.
    void WriteBuff(bool force, Clock::time_point now);
    bool IsSyn() const { return m_syn; }
    void SetSyn(bool syn) { m_syn = syn; }

protected:
    bool m_syn = false;
    std::mutex m_queue_mutex;
    std::deque<std::string> m_queue;
    std::string _tmpLog;
};

class NulLog : public ILogImpl {
public:
    std::string GetTarget() const override { return "0"; }
    void Write(const std::string&) override {}
};

class StdoutLog : public ILogImpl {
public:
    std::string GetTarget() const override { return "1"; }
    void Write(const std::string& log) override;
};

// Appends UTF-8 lines to a file; at 2 MiB the file moves to "<name>_1<ext>" and a new one starts.
class FileLog : public ILogImpl {
public:
    static constexpr std::int64_t maxFileSize = 2097152;
    static constexpr int maxLogNum = 2;

    // Creates the folder; an existing file is moved aside (old_file_save) or deleted.
    FileLog(std::string file_name, bool old_file_save);
    ~FileLog() override;

    std::string GetTarget() const override { return m_file_name; }
    void Write(const std::string& log) override;
    void Reset() override;

    // "{0}_{1}{2}" of the name without extension, the index and the extension; 0 is the file itself.
    static std::string RotatedName(const std::string& file_name, int index);

private:
    void Open();
    void Close();
    void Rotate();

    std::FILE* m_file_sw = nullptr;
    std::int64_t m_length = 0;
    std::string m_file_name;
    bool m_old_file_save = false;
    Clock::time_point m_last_write_time{};
};

class LogModule {
public:
    static constexpr int MAX_CATAGORY_NUM = 32;

    static LogModule& Instance();

    // Number of the category (its first number when it exists), or -1 when the table is full.
    int RegisterCatagory(const std::string& cata, const std::string& output, bool syn,
                         bool old_file_save);
    void print(int level, int catagory, std::string_view str);
    // Releases every sink and forgets every category.
    void Destroy();
    void Init(LogManagerInterface::LogLevel level) { SetLogLevel(level); }
    void SetLogLevel(LogManagerInterface::LogLevel level) { m_log_level = level; }
    LogManagerInterface::LogLevel GetLogLevel() const { return m_log_level; }
    static std::string GetLevelStr(int level);

    // The sink writing to `target`, or null.
    ILogImpl* FindSink(std::string_view target) const;
    // The sink of a category number, or null.
    ILogImpl* CatagorySink(int catagory) const;
    int CatagoryCount() const { return m_cur_catagory_num; }
    int SinkCount() const { return m_cur_impl_num; }

private:
    struct Catagory {
        std::string name;
        ILogImpl* impl = nullptr;
    };

    std::unique_ptr<ILogImpl> m_impl_list[MAX_CATAGORY_NUM];
    int m_cur_impl_num = 0;
    Catagory m_catagory_list[MAX_CATAGORY_NUM];
    std::string m_line;  // the line being written to a synchronous sink
    bool m_writing_line = false;
    int m_cur_catagory_num = 0;
    LogManagerInterface::LogLevel m_log_level = LogManagerInterface::LL_INFO;
    std::string m_default_target = "1";
};

// Handle of one category. The first live agent resets the router, and so does the last to go.
class LogAgent {
public:
    LogAgent(const std::string& log_path, const std::string& catagory);
    ~LogAgent();
    LogAgent(const LogAgent&) = delete;
    LogAgent& operator=(const LogAgent&) = delete;

    void SetCatagory(const std::string& catagory, const std::string& output, bool syn,
                     bool old_file_save);
    void print(int level, std::string_view text);
    void print(int level, int catagory, std::string_view text);
    int GetCatagoryNumber() const { return m_log_agent; }

    static int LiveCount();

private:
    int m_log_agent = -1;
    static int m_cnt;  // under the log lock
};
