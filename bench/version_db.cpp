// deps: resources
// 50,000 version rows written through the version database in one transaction, against the
// same inserts made directly with sqlite3's C API and one prepared statement. Both sides open a
// fresh file with the same flags and pragmas.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/util.h"
#include "resources/local_version_db.h"

namespace {

constexpr int kRows = 50000;

// The strings are built once, on the first call, and shared by both benchmarks. Each fetches them
// before its loop, so building them is not timed. All paths differ, ending in fx_0 to fx_49999.
const std::vector<std::string>& Paths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> v;
        v.reserve(kRows);
        for (int i = 0; i < kRows; ++i) v.push_back("/assetbundle/android/model_and_effect/effect/fx_" + std::to_string(i));
        return v;
    }();
    return paths;
}

const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// Owns a temporary directory for one iteration. Holding it by unique_ptr lets the loops delete it
// at a chosen point, while the clock is paused.
class FreshFolder {
public:
    FreshFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "xc-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // buffer and path_ can only be taken afterwards.
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
    }
    ~FreshFolder() {
        // With an error_code, remove_all reports a file system failure there instead of throwing,
        // which would end the program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

void BM_UpdateResDB(benchmark::State& state) {
    const auto& paths = Paths();
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<FreshFolder>();
        // Set before the database object exists, since the previous iteration's folder has already
        // been removed.
        PathRoots::m_persistent_data_path = folder->str();
        auto db = std::make_unique<LocalVersionDB>();
        if (!db->Open()) state.SkipWithError("open failed");
        state.ResumeTiming();

        db->BeginBatch();
        for (int i = 0; i < kRows; ++i) db->UpdateResDB(paths[static_cast<std::size_t>(i)], i, kMd5);
        db->CommitBatch();

        state.PauseTiming();
        // The database goes before its folder, so its files are not deleted underneath it.
        db.reset();
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// Wall-clock time also counts waiting on the file system, which CPU time would miss.
BENCHMARK(BM_UpdateResDB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sqlite3PreparedBaseline(benchmark::State& state) {
    const auto& paths = Paths();
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<FreshFolder>();
        const std::string file = folder->str() + "/update_res.data";
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE,
                        nullptr);
        // The primary key on path is what the insert's ON CONFLICT(path) needs; without a unique
        // constraint there, preparing it would fail.
        sqlite3_exec(db,
                     "CREATE TABLE update_file_info(path char(256) PRIMARY KEY, md5 char(32), version integer);"
                     "PRAGMA synchronous=OFF;PRAGMA journal_mode=WAL;",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();

        // One explicit transaction spans the loop; otherwise each insert would commit on its own.
        sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // The statement the client writes a row with.
        sqlite3_prepare_v2(db,
                           "INSERT INTO update_file_info (path, version, md5) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT(path) DO UPDATE SET version = excluded.version, md5 = excluded.md5;",
                           -1, &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string& p = paths[static_cast<std::size_t>(i)];
            // SQLITE_STATIC makes sqlite keep the pointer without copying, which holds because the
            // paths and kMd5 outlive the statement.
            sqlite3_bind_text(stmt, 1, p.data(), static_cast<int>(p.size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, i);
            sqlite3_bind_text(stmt, 3, kMd5.data(), static_cast<int>(kMd5.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
            // A stepped statement must be reset before new values can be bound.
            sqlite3_reset(stmt);
        }
        // An unfinalized statement would make sqlite3_close fail with SQLITE_BUSY.
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(db);
        folder.reset();
        state.ResumeTiming();
    }
    // Gives rows per second: two iterations count as 100,000 items.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Sqlite3PreparedBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
