/*
 * Opens SQLite files, checks their content and tables, and runs statements on them. OpenOrCreateDB
 * compares an existing file with the shapes in kTableShapes, which also supply the CREATE
 * statements, and moves a file that fails out of the way before making a new one. ExecuteQuery
 * takes a statement through Prepare, Bind and Collect and finalizes it on each path, since CloseDB
 * cannot close a connection with statements left open. No state is kept between calls apart from
 * the connection, which the caller owns and must close.
 */
#include "resources/sql_tools.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/util.h"
#include "foundation/qlog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE;
// Read-write 0x2, create 0x4, full mutex 0x10000 and shared cache 0x20000 add up to 0x30006;
// without create it is 0x30002.
static_assert(kCreateFlags == 0x30006 && kOpenFlags == 0x30002);

// The three tables, as CreateBasicDbInfo makes them, with each column's name, declared type and
// primary-key position as SQLite reports them. A file whose tables differ (one of an older or newer client, or a crafted one) would
// open fine and then fail every statement.
struct ColumnShape {
    const char* name;
    const char* type;
    int pk;
};
struct TableShape {
    const char* name;
    // Also the text DBSchemaCheck compares the stored statement with, so it has to agree with
    // columns: a fresh file is not checked against either, and a mismatch shows up at the next
    // open, which then rejects the file.
    const char* definition;  // what CreateBasicDbInfo creates the table with
    std::vector<ColumnShape> columns;
};
const TableShape kTableShapes[] = {
    {"update_file_info",
     "path char(256) PRIMARY KEY, md5 char(32), version integer",
     {{"path", "char(256)", 1}, {"md5", "char(32)", 0}, {"version", "integer", 0}}},
    {"client_info", "info_type char(256) PRIMARY KEY, info_value integer", {{"info_type", "char(256)", 1}, {"info_value", "integer", 0}}},
    {"uncompress_info", "path char(256) PRIMARY KEY, version integer", {{"path", "char(256)", 1}, {"version", "integer", 0}}},
};

// SQL text without blanks and in lower case: the stored CREATE statement of a table made by any
// build of this client compares equal, whatever its spacing; a constraint or a clause more does not.
std::string Squeezed(std::string_view sql) {
    // For example "version  Integer" and "VERSION integer" both become "versioninteger", while an
    // added "NOT NULL" leaves "notnull" in the text.
    std::string out;
    for (char c : sql)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string CellText(const SQLRow& row, std::string_view column) {
    const auto* text = std::get_if<std::string>(&row[column]);
    return text != nullptr ? *text : std::string();
}

// -1 stands for a cell that is no integer; it matches neither a key position nor a partial flag of
// 0, so the checks in DBSchemaCheck reject it.
int CellInt(const SQLRow& row, std::string_view column) {
    const auto* n = std::get_if<std::int32_t>(&row[column]);
    return n != nullptr ? *n : -1;
}

// A file from outside may carry triggers or views whose SQL would run inside our statements;
// the connection refuses to run functions from the schema and to write the schema directly.
void Harden(sqlite3* handle) {
    if (handle == nullptr) return;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// The journal files belong to the database file: a stale -wal beside a fresh file would be
// replayed into it.
constexpr const char* kSideFiles[] = {"-wal", "-shm"};

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void RemoveWithSideFiles(const std::string& path, std::error_code& ec) {
    fs::remove(path, ec);
    for (const char* side : kSideFiles) {
        std::error_code ignored;
        fs::remove(path + side, ignored);
    }
}

bool FirstCellIsOk(const std::optional<SQLTable>& table, std::string_view column) {
    if (!table || table->rows.empty()) return false;
    const SQLRow& row = table->rows.front();
    try {
        const SQLValue& cell = column.empty() ? row[std::size_t{0}] : row[column];
        const auto* text = std::get_if<std::string>(&cell);
        return text != nullptr && *text == "ok";
    } catch (const std::out_of_range&) {
        return false;
    }
}

}  // namespace

const SQLValue& SQLRow::operator[](std::string_view column) const {
    if (columns) {
        // Of two columns with the same name the first wins. The bound on cells keeps a row shorter
        // than its column list from being read past its end.
        for (std::size_t i = 0; i < columns->size() && i < cells.size(); ++i) {
            if ((*columns)[i] == column) return cells[i];
        }
    }
    throw std::out_of_range("no column " + std::string(column) + " in the result");
}

bool SQLTools::OpenOrCreateDB(DbHandle& handle, const std::string& fileName, bool allowDeleteDB) {
    // Runs at most twice. A rejected file is set aside at the bottom of the loop, and the second
    // pass finds the path free and creates the database; allowDeleteDB is cleared on the way, so a
    // second rejection returns false. handle is null on each false return.
    for (;;) {
        handle = nullptr;
        const std::string dbPath = Util::GetWritablePath(fileName);
        const char* message = nullptr;
        if (!Exists(dbPath)) {
            const fs::path folder = fs::path(dbPath).parent_path();
            std::error_code ec;
            if (!folder.empty() && !fs::exists(folder, ec)) {
                fs::create_directories(folder, ec);
                if (ec) {
                    QLog::LogError(
                        "[KeyPath] OpenOrCreateDB create directory error\tWritablePath[{0}]\tdbPath[{1}]\terror[{2}]",
                        PathRoots::m_persistent_data_path, dbPath, ec.message());
                    return false;
                }
            }
            const int created = sqlite3_open_v2(dbPath.c_str(), &handle, kCreateFlags, nullptr);
            Harden(handle);
            if (created != SQLITE_OK) {
                QLog::LogError("create database error.\tdbPath", dbPath);
                CloseDB(handle);
                handle = nullptr;
                return false;
            }
            if (CreateBasicDbInfo(handle) != SQLITE_OK) {
                QLog::LogError("Create Table for database {0} error ({1})", fileName, GetErrmsg(handle));
                CloseDB(handle);
                handle = nullptr;
                return false;
            }
            if (DBIntegrityCheck(handle)) return true;
            message = "database open success but not valid.\tdbPath[{0}]";
        } else {
            const int opened = sqlite3_open_v2(dbPath.c_str(), &handle, kOpenFlags, nullptr);
            Harden(handle);
            if (opened != SQLITE_OK) {
                message = "database open error.\tdbPath";
            } else if (DBIntegrityCheck(handle)) {
                // A file left empty by a crash right after its creation has no tables yet.
                std::string why;
                // Creating comes before the comparison: a file with only client_info gets the
                // other two tables and can pass, while tables already present are left as they are
                // and must match.
                if (CreateBasicDbInfo(handle) == SQLITE_OK && DBSchemaCheck(handle, &why)) return true;
                if (!why.empty()) QLog::LogError("database tables are not as this client makes them: {0}", why);
                message = "database open success but not valid.\tdbPath[{0}]";
            } else {
                message = "database open success but not valid.\tdbPath[{0}]";
            }
        }

        QLog::LogError(message, dbPath);
        // SetAsideDB expects a closed file, so the connection goes first. CloseDB takes the handle
        // by value, hence the separate reset.
        CloseDB(handle);
        handle = nullptr;
        if (!allowDeleteDB) return false;
        allowDeleteDB = false;

        QLog::Log("backup the broken database and try create one.");
        if (!SetAsideDB(dbPath)) return false;
    }
}

bool SQLTools::SetAsideDB(const std::string& dbPath) {
    const std::string backupPath = dbPath + ".broken";
    if (Exists(backupPath)) {
        QLog::Log("backup database already exist, delete it first.\tbackupDBPath[{0}]", backupPath);
        std::error_code ignored;
        RemoveWithSideFiles(backupPath, ignored);
    }
    std::error_code ec;
    fs::rename(dbPath, backupPath, ec);
    if (!ec) {
        for (const char* side : kSideFiles) {
            if (!Exists(dbPath + side)) continue;
            std::error_code side_ec;
            fs::rename(dbPath + side, backupPath + side, side_ec);
            // A side file that cannot be moved is deleted, because it would otherwise lie beside
            // the database created next under the same name.
            if (side_ec) fs::remove(dbPath + side, side_ec);
        }
        return true;
    }
    QLog::LogError("backup database failed,try delete it.\terror[{0}]", ec.message());
    // The rename also fails when the file is already gone; the path is then free and the call
    // succeeds.
    if (Exists(dbPath)) {
        std::error_code del_ec;
        RemoveWithSideFiles(dbPath, del_ec);
        if (del_ec) {
            QLog::LogError("delete database failed.\terror[{0}]", del_ec.message());
            return false;
        }
    }
    return true;
}

// Uses path as given, without GetWritablePath, and does not compare the tables with kTableShapes.
// On success the caller has a connection to close; on failure handle is null.
bool SQLTools::OpenDB(DbHandle& handle, const std::string& path) {
    handle = nullptr;
    if (!Exists(path)) {
        QLog::LogWarning("database not exist.\tdbPath[{0}]", path);
        return false;
    }
    const int opened = sqlite3_open_v2(path.c_str(), &handle, kReadOnlyFlags, nullptr);
    Harden(handle);
    if (opened != SQLITE_OK) {
        QLog::LogError("database exist but open error.\tdbPath[{0}]", path);
        CloseDB(handle);
        handle = nullptr;
        return false;
    }
    if (!DBIntegrityCheck(handle)) {
        QLog::LogError("database open success but not valid.\tdbPath[{0}]", path);
        CloseDB(handle);
        handle = nullptr;
        return false;
    }
    return true;
}

void SQLTools::CloseDB(DbHandle handle) {
    if (handle == nullptr) return;
    // Returns SQLITE_BUSY and leaves the connection open while a prepared statement on it has not
    // been finalized.
    const int rc = sqlite3_close(handle);
    if (rc != SQLITE_OK) QLog::LogWarning("close database file error: ({0})", rc);
}

bool SQLTools::DBIntegrityCheck(DbHandle handle) {
    // A sound file yields one row reading "ok", a damaged one rows that describe the problems, so
    // the first cell decides. A null handle gives no table and so false.
    return FirstCellIsOk(ExecuteQuery(handle, "PRAGMA integrity_check;"), "integrity_check");
}

bool SQLTools::DBSchemaCheck(DbHandle handle, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why != nullptr) *why = std::move(reason);
        return false;
    };
    if (handle == nullptr) return fail("no connection");
    // Needs its own query: a trigger on one of the three tables carries that table's name in
    // tbl_name and would pass the ownership test at the end.
    const auto triggers = ExecuteQuery(handle, "SELECT name FROM sqlite_master WHERE type = 'trigger';");
    if (!triggers) return fail("the schema cannot be read");
    if (!triggers->rows.empty()) return fail("trigger " + CellText(triggers->rows.front(), "name"));
    for (const TableShape& shape : kTableShapes) {
        const auto kind =
            ExecuteQuery(handle, "SELECT type, sql FROM sqlite_master WHERE name = ?1;", {std::string(shape.name)});
        if (!kind || kind->rows.empty()) return fail(std::string("no table ") + shape.name);
        if (CellText(kind->rows.front(), "type") != "table") return fail(std::string(shape.name) + " is no table");
        const std::string sql = CellText(kind->rows.front(), "sql");
        const auto columns = ExecuteQuery(handle, std::string("PRAGMA table_info(") + shape.name + ");");
        if (!columns) return fail(std::string("the columns of ") + shape.name + " cannot be read");
        bool same = columns->rows.size() == shape.columns.size();
        for (std::size_t i = 0; same && i < shape.columns.size(); ++i) {
            const SQLRow& row = columns->rows[i];
            const ColumnShape& want = shape.columns[i];
            same = CellText(row, "name") == want.name && SameNoCase(CellText(row, "type"), want.type) &&
                   CellInt(row, "pk") == want.pk;
        }
        if (!same) {
            std::string found;
            for (const SQLRow& row : columns->rows)
                found += (found.empty() ? "" : ", ") + CellText(row, "name") + " " + CellText(row, "type");
            return fail(std::string(shape.name) + "(" + found + ")");
        }
        // Catches what table_info does not report, such as an added CHECK constraint. SQLite drops
        // IF NOT EXISTS from the text it stores, so the expected text is built without it.
        if (Squeezed(sql) != Squeezed(std::string("CREATE TABLE ") + shape.name + "(" + shape.definition + ")"))
            return fail(sql);
        // The primary key's own index, and no other: a planted UNIQUE index turns every
        // INSERT OR REPLACE into a delete of other rows, one on a failing expression fails
        // every write.
        const auto indexes = ExecuteQuery(handle, std::string("PRAGMA index_list(") + shape.name + ");");
        if (!indexes) return fail(std::string("the indexes of ") + shape.name + " cannot be read");
        for (const SQLRow& row : indexes->rows)
            if (CellText(row, "origin") != "pk" || CellInt(row, "partial") != 0)
                return fail("index " + CellText(row, "name") + " on " + shape.name);
        // A char(256) key is no alias for the rowid, so SQLite backs it with one automatic index;
        // that gives exactly one row here.
        if (indexes->rows.size() != 1) return fail(std::string("no key index on ") + shape.name);
    }
    // Whatever else the schema holds (views, other tables, indexes on them) is no part of this
    // client's file.
    const auto objects = ExecuteQuery(handle, "SELECT type, name, tbl_name FROM sqlite_master;");
    if (!objects) return fail("the schema cannot be read");
    for (const SQLRow& row : objects->rows) {
        // An automatic key index has its table's name as tbl_name and passes. Anything that adds a
        // table of its own fails, even ANALYZE with its sqlite_stat1.
        const std::string owner = CellText(row, "tbl_name");
        const bool ours = std::any_of(std::begin(kTableShapes), std::end(kTableShapes),
                                      [&](const TableShape& shape) { return owner == shape.name; });
        if (!ours) return fail(CellText(row, "type") + " " + CellText(row, "name"));
    }
    return true;
}

// quick_check does not compare index entries with table rows, so it costs less than
// DBIntegrityCheck and a pass proves less.
bool SQLTools::DBQuickCheck(DbHandle handle) { return FirstCellIsOk(ExecuteQuery(handle, "PRAGMA quick_check;"), ""); }

void SQLTools::SetDBSyncModeOff(DbHandle handle) {
    if (handle == nullptr) return;
    const auto mode = ExecuteQuery(handle, "PRAGMA synchronous;");
    if (mode && !mode->rows.empty()) {
        try {
            const auto* value = std::get_if<std::int32_t>(&mode->rows.front()["synchronous"]);
            // Also skips the journal mode: a reading of 0 is taken to mean that both settings are
            // done.
            if (value != nullptr && *value == 0) return;
        } catch (const std::out_of_range&) {
        }
    }
    // synchronous belongs to the connection and must be set again after each open, whereas WAL
    // mode is recorded in the file. With OFF, a power loss can corrupt the database, which the
    // integrity check at the next open may then reject.
    ExecuteQuery(handle, "PRAGMA synchronous=OFF;");
    ExecuteQuery(handle, "PRAGMA journal_mode=WAL;");
}

std::optional<SQLTable> SQLTools::ExecuteQuery(DbHandle handle, std::string_view sql,
                                               std::initializer_list<SQLValue> params) {
    return ExecuteQuery(handle, sql, std::span<const SQLValue>(params.begin(), params.size()));
}

std::optional<SQLTable> SQLTools::ExecuteQuery(DbHandle handle, std::string_view sql,
                                               std::span<const SQLValue> params) {
    if (handle == nullptr) return std::nullopt;
    sqlite3_stmt* stmt = Prepare(handle, sql);
    if (stmt == nullptr) return std::nullopt;
    if (!Bind(handle, stmt, params)) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    int rc = SQLITE_DONE;
    SQLTable table = Collect(stmt, &rc);
    // A failed step is only logged: the result still has a value, holding the rows read before the
    // error.
    if (rc != SQLITE_DONE) QLog::LogWarning("SqliteTool step failed: {0}", GetErrmsg(handle));
    sqlite3_finalize(stmt);
    return table;
}

int SQLTools::ExecuteQueryNoResult(DbHandle handle, std::string_view sql) {
    if (handle == nullptr) return SQLITE_MISUSE;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise. It runs each
    // statement in the text and stops at the first error, where ExecuteQuery compiles just one.
    const std::string text(sql);
    return sqlite3_exec(handle, text.c_str(), nullptr, nullptr, nullptr);
}

sqlite3_stmt* SQLTools::Prepare(DbHandle handle, std::string_view sql) {
    if (handle == nullptr) return nullptr;
    if (sql.empty()) QLog::LogWarning("SqliteTool query  is nil");
    sqlite3_stmt* stmt = nullptr;
    // The byte length is passed, so the text needs no terminator. Statements after the first are
    // ignored, and empty text compiles to a null statement with SQLITE_OK, which callers see as a
    // failure.
    const int rc = sqlite3_prepare_v2(handle, sql.data() != nullptr ? sql.data() : "", static_cast<int>(sql.size()),
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        QLog::LogWarning("{0}", GetErrmsg(handle));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

bool SQLTools::Bind(DbHandle handle, sqlite3_stmt* stmt, std::span<const SQLValue> params) {
    if (stmt == nullptr) return false;
    sqlite3_clear_bindings(stmt);
    // This is the highest parameter number, not the number of places: a statement using ?1 twice
    // takes one value.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (static_cast<std::size_t>(expected) != params.size()) {
        QLog::LogWarning("SqliteTool bind: statement takes {0} values, {1} given", expected, params.size());
        return false;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const SQLValue& v = params[i];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int32_t>(&v)) {
            rc = sqlite3_bind_int(stmt, index, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so params may go away before the
            // statement is stepped. The explicit size keeps embedded zero bytes.
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&v)) {
            // An empty vector may have a null data pointer, and binding that would store NULL
            // instead of an empty blob.
            rc = b->empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                            : sqlite3_bind_blob64(stmt, index, b->data(), b->size(), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, index);
        }
        if (rc != SQLITE_OK) {
            QLog::LogWarning("SqliteTool bind failed: {0}", GetErrmsg(handle));
            return false;
        }
    }
    return true;
}

SQLTable SQLTools::Collect(sqlite3_stmt* stmt, int* rc_out) {
    SQLTable table;
    const int count = sqlite3_column_count(stmt);
    // One list of names is shared by the table and its rows, so a row copied out still finds its
    // columns after the table is gone.
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        names->emplace_back(name != nullptr ? name : "");
    }
    table.columns = names;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        SQLRow row;
        row.columns = names;
        row.cells.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    // Keeps the low 32 bits: 4294967301, which is 2^32 + 5, reads as 5.
                    row.cells.emplace_back(static_cast<std::int32_t>(sqlite3_column_int(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    row.cells.emplace_back(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    // Asked after sqlite3_column_text, since that call may convert the value and
                    // change its length.
                    const int len = sqlite3_column_bytes(stmt, i);
                    row.cells.emplace_back(std::string(text != nullptr ? text : "", static_cast<std::size_t>(len)));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
                    const int len = sqlite3_column_bytes(stmt, i);
                    row.cells.emplace_back(blob != nullptr ? std::vector<std::uint8_t>(blob, blob + len)
                                                           : std::vector<std::uint8_t>{});
                    break;
                }
                default:
                    row.cells.emplace_back(std::monostate{});
                    break;
            }
        }
        table.rows.push_back(std::move(row));
    }
    if (rc_out != nullptr) *rc_out = rc;
    // Ends the read and makes the statement ready to run again with its bindings kept; finalizing
    // it is left to the caller.
    sqlite3_reset(stmt);
    return table;
}

std::string SQLTools::GetErrmsg(DbHandle handle) {
    if (handle == nullptr) return {};
    const char* msg = sqlite3_errmsg(handle);
    return msg != nullptr ? msg : "";
}

int SQLTools::CreateBasicDbInfo(DbHandle handle) {
    std::string batch;
    for (const TableShape& shape : kTableShapes)
        batch += std::string("CREATE TABLE IF NOT EXISTS ") + shape.name + "(" + shape.definition + ");";
    // A batch of three statements, hence ExecuteQueryNoResult: ExecuteQuery would run the first
    // one only.
    return ExecuteQueryNoResult(handle, batch);
}

int SQLTools::RetDBTable(DbHandle handle) {
    // uncompress_info is not dropped, and CREATE TABLE IF NOT EXISTS then leaves its rows alone;
    // the other two tables come back empty.
    const int rc = ExecuteQueryNoResult(handle, "DROP TABLE IF EXISTS update_file_info;DROP TABLE IF EXISTS client_info;");
    if (rc != SQLITE_OK) return rc;
    return CreateBasicDbInfo(handle);
}
