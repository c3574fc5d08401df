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
    void SetClientInfo(std::string_view key, int value);
    // Inserts or replaces the row of path; false (logged) when the row was not written.
    bool UpdateResDB(std::string_view path, int version, std::string_view md5);

    // Removes the row of path; false (logged) when the statement failed.
    bool DeleteResDB(std::string_view path);

    // Groups the writes between them into one transaction (an update writes one row per file).
    bool BeginBatch();
    bool CommitBatch();

private:
    sqlite3_stmt* Statement(sqlite3_stmt*& slot, std::string_view sql);
    void FinalizeStatements();
    bool Exec(const char* sql);

    mutable std::mutex mutex_;
    SQLTools::DbHandle db_ = nullptr;
    sqlite3_stmt* get_info_ = nullptr;
    sqlite3_stmt* set_info_ = nullptr;
    sqlite3_stmt* update_res_ = nullptr;
    sqlite3_stmt* delete_res_ = nullptr;
};
