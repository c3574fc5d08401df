#pragma once
// A per-function time and allocation recorder for profiling sessions: code under study is bracketed
// with Begin and End, and the records are exported as a table a spreadsheet opens. Only the main
// thread records; calls from other threads are ignored. One Begin/End pair is open at a time, so
// bracketed calls must not nest.
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class HookUtil {
public:
    enum class HookMode { Sample = 0, Statistical = 1 };

    class StatisticalData {
    public:
        explicit StatisticalData(std::string name) : name(std::move(name)) {}

        // One more call ending at `realtime` seconds, with the total allocated memory after it, its
        // duration in seconds and what it allocated in bytes.
        void UpdateData(float realtime, std::uint32_t totalAllocated, float useTime, int useMemory);
        const std::string& GetName() const { return name; }
        // The record as one line of the exported table (without the line feed).
        std::string ToString() const;

        std::string name;
        float newRealtimeTime = 0;
        std::uint32_t newTotalAllocatedMemory = 0;
        float newUseTime = 0;
        int newUseMemory = 0;
        float maxUseTime = 0;
        int maxUseMemory = 0;
        std::uint32_t totalCall = 0;
        float totalUseTime = 0;
        std::int64_t totalUseMemory = 0;
    };

    static constexpr const char* kExportFileName = "统计运行数据.csv";
    static constexpr const char* kExportHeader =
        "函数,最新调用时间（s）,最新总占用内存（MB）,最新耗时（ms）,最新内存分配（KB）,最大耗时（ms）,"
        "最大内存分配（KB）,总调用次数,总耗时（s）,总内存分配（MB）";

    static inline std::vector<StatisticalData> StatisticaList;  // in order of first appearance
    static inline float _frontRealtimeTime = 0;
    static inline std::uint32_t _frontMemory = 0;
    static constexpr float _filterUseTime = 0.00001f;
    static inline HookMode CurrhookMode = HookMode::Sample;  // kept for callers; nothing reads it

    // The thread that first used the recorder.
    static std::thread::id MainThread();

    static void Begin(std::string_view name);
    // Records the call since Begin unless it allocated nothing or took less than _filterUseTime.
    static void End(std::string_view name);
    // Writes the table to the writable folder; false (logged) when it could not be written.
    static bool ExportStatisticalData();
    // The table's text: the header and one line per record, each ended by a line feed.
    static std::string ExportText();
    static void Clear();

private:
    static bool OnMainThread() { return std::this_thread::get_id() == MainThread(); }
};
