#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/sql_tools.h"

// Keys of the client_info table; an absent key reads as 0.
namespace ClientInfoKey {
inline constexpr std::string_view first_game = "first_game";
inline constexpr std::string_view origin_version = "origin_version";
inline constexpr std::string_view origin_level = "origin_level";
inline constexpr std::string_view remote_version = "remote_version";
inline constexpr std::string_view remote_level = "remote_level";
inline constexpr std::string_view local_version = "local_version";
inline constexpr std::string_view local_level = "local_level";
inline constexpr std::string_view tmp_version = "tmp_version";
inline constexpr std::string_view export_file = "export_file";
inline constexpr std::string_view weblog_init_loading = "weblog_init_loading";
}  // namespace ClientInfoKey

// One row of update_file_info: a file written into the writable folder.
struct UpdateFileRow {
    std::string path;
    std::string md5;
    int version = 0;
};

// What one write did: the SQLite result of its statement.
struct DbWrite {
    int rc = SQLITE_OK;

    bool ok() const { return rc == SQLITE_OK || rc == SQLITE_DONE; }
    explicit operator bool() const { return ok(); }
    // The file refused the write itself (a constraint, an index or a corruption it holds): it
    // will refuse the next one as well, and is rebuilt (LocalVersionDB::Rebuild).
    bool FileFault() const;
    // The disk is full.
    bool OutOfSpace() const;
};

// The local version database "pack/rawpack/update_res.data": the one connection the resource
// service owns, with the statements it runs prepared once and reused. Safe to call from the
// download and unzip workers; calls are serialised here, beside the connection's own mutex.
class LocalVersionDB {
public:
    static constexpr std::string_view kDbFileName = "pack/rawpack/update_res.data";

    LocalVersionDB() = default;
    ~LocalVersionDB();
    LocalVersionDB(const LocalVersionDB&) = delete;
    LocalVersionDB& operator=(const LocalVersionDB&) = delete;

    // Closes any open connection, then opens or creates the file under the writable folder,
    // setting a damaged file aside once, and turns synchronous writes off.
    bool Open(std::string_view fileName = kDbFileName);
    void Close();
    bool IsOpen() const;
    SQLTools::DbHandle Handle() const;

    // Every update_file_info row; nothing without a connection or a result.
    std::optional<std::vector<UpdateFileRow>> InitLocalVersionDB();
    // -1 without a connection, 0 for an absent key.
    int GetClientInfo(std::string_view key);
    // Writes are an update of the one row or its insert, never a replacement that could take
    // other rows with it; a failure is logged as an error.
    DbWrite SetClientInfo(std::string_view key, int value);
    DbWrite UpdateResDB(std::string_view path, int version, std::string_view md5);
    // Removes the row of path.
    DbWrite DeleteResDB(std::string_view path);

    // Groups the writes between them into one transaction (an update writes one row per file).
    // The commit keeps all of them or none: after a write in the batch failed, it rolls back and
    // answers that failure.
    DbWrite BeginBatch();
    DbWrite CommitBatch();

    // The rebuild after a file fault: the file is set aside as a damaged one is at Open and a
    // fresh one made in its place, keeping the client_info keys the old file still reads; the
    // caller writes its rows again. False when no fresh file opens.
    bool Rebuild();

private:
    sqlite3_stmt* Statement(sqlite3_stmt*& slot, std::string_view sql);
    void FinalizeStatements();
    DbWrite Exec(const char* sql);
    // Steps a bound write statement, resets it and notes a failure inside a batch.
    DbWrite Step(sqlite3_stmt* stmt, int bound, std::string_view what, std::string_view subject);

    mutable std::mutex mutex_;
    std::string fileName_{kDbFileName};
    SQLTools::DbHandle db_ = nullptr;
    bool inBatch_ = false;
    DbWrite batchFailure_;
    sqlite3_stmt* get_info_ = nullptr;
    sqlite3_stmt* set_info_ = nullptr;
    sqlite3_stmt* update_res_ = nullptr;
    sqlite3_stmt* delete_res_ = nullptr;
};
