#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "foundation/singleton.h"

// One cell of a query result, or one bound parameter: null, a 32-bit integer (integer columns are
// read as 32-bit), a double, UTF-8 text or a blob.
using SQLValue = std::variant<std::monostate, std::int32_t, double, std::string, std::vector<std::uint8_t>>;

struct SQLRow {
    std::shared_ptr<const std::vector<std::string>> columns;
    std::vector<SQLValue> cells;

    // The cell of the named column; throws std::out_of_range for a name not in the result.
    const SQLValue& operator[](std::string_view column) const;
    const SQLValue& operator[](std::size_t index) const { return cells.at(index); }
};

// Column names in result order and the rows, each row addressable by column name.
struct SQLTable {
    std::shared_ptr<const std::vector<std::string>> columns = std::make_shared<std::vector<std::string>>();
    std::vector<SQLRow> rows;
};

// Thin layer over SQLite: opens the version database (recovering a damaged file once), tunes it
// and runs statements. Every value from outside goes in as a bound parameter, never as SQL text.
class SQLTools : public Singleton<SQLTools> {
public:
    using DbHandle = sqlite3*;  // nullptr is "none"

    // Opens or creates fileName under the writable folder. A file that fails to open, fails its
    // integrity check or holds tables other than this client's (DBSchemaCheck) is moved to
    // "<file>.broken" (with its -wal and -shm) and a fresh database is created in the same call
    // when allowDeleteDB is true. Connections refuse functions and writes from the file's schema.
    static bool OpenOrCreateDB(DbHandle& handle, const std::string& fileName, bool allowDeleteDB);
    // Opens an existing file read-only and checks it.
    static bool OpenDB(DbHandle& handle, const std::string& path);
    static void CloseDB(DbHandle handle);
    // Moves the closed database file at dbPath (with its -wal and -shm) to "<file>.broken",
    // replacing an older one, or deletes it when it cannot be moved; false when it stays.
    static bool SetAsideDB(const std::string& dbPath);

    static bool DBIntegrityCheck(DbHandle handle);
    static bool DBQuickCheck(DbHandle handle);
    // The schema is the one CreateBasicDbInfo makes and nothing more: the three tables (each
    // column's name, declared type and key, in order, with nothing more in their definitions),
    // each with its primary key's index only, and no trigger, view, other table or index;
    // otherwise false with what differs in *why.
    // OpenOrCreateDB treats a file that fails it as damaged.
    static bool DBSchemaCheck(DbHandle handle, std::string* why = nullptr);
    // synchronous=OFF and the write-ahead journal, unless synchronous already reads 0.
    static void SetDBSyncModeOff(DbHandle handle);

    // Runs one statement with its parameters bound in order (?1, ?2, ...); nothing on a none
    // handle or a statement that does not prepare or bind.
    static std::optional<SQLTable> ExecuteQuery(DbHandle handle, std::string_view sql,
                                                std::span<const SQLValue> params = {});
    static std::optional<SQLTable> ExecuteQuery(DbHandle handle, std::string_view sql,
                                                std::initializer_list<SQLValue> params);
    // Runs SQL text without results (fixed statements only; no values from outside).
    static int ExecuteQueryNoResult(DbHandle handle, std::string_view sql);

    static sqlite3_stmt* Prepare(DbHandle handle, std::string_view sql);
    // Binds params in order after clearing earlier bindings; false (logged) on a failure.
    static bool Bind(DbHandle handle, sqlite3_stmt* stmt, std::span<const SQLValue> params);
    // Steps a prepared statement until it yields no more rows, collecting them, then resets it.
    // rc (optional) receives the last step result: SQLITE_DONE, or the error that stopped it.
    static SQLTable Collect(sqlite3_stmt* stmt, int* rc = nullptr);

    static std::string GetErrmsg(DbHandle handle);

    static int CreateBasicDbInfo(DbHandle handle);
    static int RetDBTable(DbHandle handle);
};
