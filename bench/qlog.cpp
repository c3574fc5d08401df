// deps: foundation
// One client line through the facade into client.log (agent mode), next to the bare cost of
// appending the same bytes with fwrite and fflush.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/util.h"
#include "foundation/qlog.h"

namespace {

// A scratch folder for the whole run, removed at the end.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "xc-bench-qlog-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path = tmpl;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

Scratch& Dir() {
    static Scratch s;
    return s;
}

void BM_QLogLine(benchmark::State& state) {
    PathRoots::m_persistent_data_path = Dir().path.string();
    QLog::m_log_by_agent = true;
    QLog::m_log_by_stream_write = false;
    QLog::OpenLog(0);
    long long i = 0;
    for (auto _ : state) {
        QLog::Log("download finished {0} in {1} ms", "assetbundle/android/ui/main", ++i);
    }
    QLog::QuitGame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QLogLine);

// The same line as the facade writes it, appended and flushed by hand.
void BM_FwriteFflushBaseline(benchmark::State& state) {
    const std::string file = (Dir().path / "baseline.log").string();
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (f == nullptr) {
        state.SkipWithError("cannot open the baseline file");
        return;
    }
    const std::string line =
        "[2024-01-01 12:00:00.000] Engine (Info): download finished assetbundle/android/ui/main in 123456 ms\n";
    std::size_t written = 0;
    for (auto _ : state) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fflush(f);
        written += line.size();
        if (written >= 2097152) {  // keep the file as small as the facade's
            std::fclose(f);
            f = std::fopen(file.c_str(), "wb");
            written = 0;
            if (f == nullptr) {
                state.SkipWithError("cannot reopen the baseline file");
                return;
            }
        }
    }
    std::fclose(f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FwriteFflushBaseline);

}  // namespace

BENCHMARK_MAIN();
