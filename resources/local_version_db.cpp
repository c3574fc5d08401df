/*
 * Keeps a SQLite database with one row per written resource file and one integer per client
 * setting. LocalVersionDB's public calls take the mutex; the single-row ones use statements
 * prepared on first need. Writes end in Step, which resets the statement and notes the first
 * failure of a batch for CommitBatch. Open must come before any read or write, and Rebuild
 * replaces a file that refuses writes.
 */
#include "resources/local_version_db.h"

#include "core/util.h"
#include "foundation/qlog.h"

namespace {

// InitLocalVersionDB reads these columns by position: 0 is path, 1 is md5, 2 is version.
// Reordering them would fill the wrong fields without an error.
constexpr std::string_view kSelectFiles = "SELECT path, md5, version FROM update_file_info;";
constexpr std::string_view kGetInfo = "SELECT info_value FROM client_info WHERE info_type = ?1;";
// An upsert touches the one row of its key: a REPLACE would delete every row that clashes with
// it on any unique index the file holds.
constexpr std::string_view kSetInfo =
    "INSERT INTO client_info (info_type, info_value) VALUES (?1, ?2) "
    "ON CONFLICT(info_type) DO UPDATE SET info_value = excluded.info_value;";
// The parameters run path, version, md5, unlike the SELECT above. ON CONFLICT needs a unique index
// or primary key on path, or SQLite rejects the statement when it is prepared.
constexpr std::string_view kUpdateRes =
    "INSERT INTO update_file_info (path, version, md5) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(path) DO UPDATE SET version = excluded.version, md5 = excluded.md5;";
constexpr std::string_view kAllInfo = "SELECT info_type, info_value FROM client_info;";
constexpr std::string_view kDeleteRes = "DELETE FROM update_file_info WHERE path = ?1;";

// The values are bound for the one step that follows, so SQLite need not copy them.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // A default string_view has a null data pointer, which SQLite would bind as NULL; the literal
    // makes it empty text.
    return sqlite3_bind_text64(stmt, index, text.data() != nullptr ? text.data() : "", text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int i) {
    // The text is fetched before its byte count, because sqlite3_column_text may convert the value
    // and so change its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}

}  // namespace

bool DbWrite::FileFault() const {
    // An extended code carries its primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE, 2067,
    // is masked to 19, SQLITE_CONSTRAINT. Busy, I/O and full-disk results fall to the default and
    // ask for no rebuild.
    switch (rc & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_SCHEMA:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

bool DbWrite::OutOfSpace() const { return (rc & 0xff) == SQLITE_FULL; }

LocalVersionDB::~LocalVersionDB() { Close(); }

bool LocalVersionDB::Open(std::string_view fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_ != nullptr) {
        // Statements belong to the connection that prepared them, so they are finalized before it
        // closes.
        FinalizeStatements();
        SQLTools::CloseDB(db_);
        db_ = nullptr;
    }
    fileName_ = std::string(fileName);
    inBatch_ = false;
    if (!SQLTools::OpenOrCreateDB(db_, fileName_, true)) {
        QLog::LogError("open info db error");
        db_ = nullptr;
        return false;
    }
    QLog::Log("[key-path]:Open Info DataBase With Sync Off");
    // SQLite no longer waits for the disk, which makes commits quick; a power loss can then damage
    // the file.
    SQLTools::SetDBSyncModeOff(db_);
    return true;
}

void LocalVersionDB::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_ == nullptr) return;
    FinalizeStatements();
    SQLTools::CloseDB(db_);
    db_ = nullptr;
}

bool LocalVersionDB::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return db_ != nullptr;
}

SQLTools::DbHandle LocalVersionDB::Handle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock covers only the reading of the pointer. The handle is valid until the next Open,
    // Close or Rebuild.
    return db_;
}

std::optional<std::vector<UpdateFileRow>> LocalVersionDB::InitLocalVersionDB() {
    std::unique_lock<std::mutex> lock(mutex_);
    sqlite3_stmt* stmt = db_ != nullptr ? SQLTools::Prepare(db_, kSelectFiles) : nullptr;
    if (stmt == nullptr) {
        lock.unlock();
        QLog::Log("[KeyPath]ResService InitLocalVersionDB failed, db is null");
        return std::nullopt;
    }
    QLog::Log("[KeyPath]ResService InitLocalVersionDB begin");
    std::vector<UpdateFileRow> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rows.push_back(UpdateFileRow{ColumnText(stmt, 0), ColumnText(stmt, 1), sqlite3_column_int(stmt, 2)});
    }
    // Rows read before a failing step are still returned; nullopt is kept for no connection or a
    // query that cannot be prepared.
    if (rc != SQLITE_DONE) QLog::LogWarning("SqliteTool step failed: {0}", SQLTools::GetErrmsg(db_));
    sqlite3_finalize(stmt);
    lock.unlock();
    QLog::Log("[KeyPath]ResService InitLocalVersionDB done, rows: {0}", rows.size());
    return rows;
}

int LocalVersionDB::GetClientInfo(std::string_view key) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (db_ == nullptr) {
        lock.unlock();
        QLog::Log("[KeyPath] GetClientInfo Fail info_db is NULL");
        return -1;
    }
    sqlite3_stmt* stmt = Statement(get_info_, kGetInfo);
    if (stmt == nullptr) return 0;
    int value = 0;
    if (BindText(stmt, 1, key) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int(stmt, 0);
        } else if (rc != SQLITE_DONE) {
            QLog::LogWarning("SqliteTool step failed: {0}", SQLTools::GetErrmsg(db_));
        }
    }
    // The reset ends the read that would otherwise hold a lock on the file, and clearing drops the
    // pointer into the caller's key.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return value;
}

DbWrite LocalVersionDB::SetClientInfo(std::string_view key, int value) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (db_ == nullptr) {
        lock.unlock();
        QLog::Log("[KeyPath] SetClientInfo Fail info_db is NULL");
        return {SQLITE_MISUSE};
    }
    QLog::Log("[KeyPath] set {0} with {1}", key, value);
    sqlite3_stmt* stmt = Statement(set_info_, kSetInfo);
    if (stmt == nullptr) return {sqlite3_errcode(db_)};
    int rc = BindText(stmt, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, value);
    return Step(stmt, rc, "SetClientInfo", key);
}

DbWrite LocalVersionDB::UpdateResDB(std::string_view path, int version, std::string_view md5) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_ == nullptr) return {SQLITE_MISUSE};
    sqlite3_stmt* stmt = Statement(update_res_, kUpdateRes);
    if (stmt == nullptr) return {sqlite3_errcode(db_)};
    int rc = BindText(stmt, 1, path);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, version);
    if (rc == SQLITE_OK) rc = BindText(stmt, 3, md5);
    return Step(stmt, rc, "UpdateResDB", path);
}

DbWrite LocalVersionDB::DeleteResDB(std::string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_ == nullptr) return {SQLITE_MISUSE};
    sqlite3_stmt* stmt = Statement(delete_res_, kDeleteRes);
    if (stmt == nullptr) return {sqlite3_errcode(db_)};
    return Step(stmt, BindText(stmt, 1, path), "DeleteResDB", path);
}

DbWrite LocalVersionDB::Step(sqlite3_stmt* stmt, int bound, std::string_view what, std::string_view subject) {
    // A failed bind becomes the result without a step, so both kinds of failure share one path. A
    // finished write reports SQLITE_DONE, which is folded to SQLITE_OK.
    const int rc = bound == SQLITE_OK ? sqlite3_step(stmt) : bound;
    const DbWrite result{rc == SQLITE_DONE ? SQLITE_OK : rc};
    if (!result) {
        QLog::LogError("{0} {1} failed: {2}", what, subject, SQLTools::GetErrmsg(db_));
        // batchFailure_ converts to true while it is ok, so only the first failure of a batch is
        // kept.
        if (inBatch_ && batchFailure_) batchFailure_ = result;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
}

DbWrite LocalVersionDB::BeginBatch() {
    std::lock_guard<std::mutex> lock(mutex_);
    // IMMEDIATE takes the write lock at once, so a competing writer is met here and not halfway
    // through the batch.
    const DbWrite begun = Exec("BEGIN IMMEDIATE;");
    inBatch_ = begun.ok();
    batchFailure_ = {};
    return begun;
}

DbWrite LocalVersionDB::CommitBatch() {
    std::lock_guard<std::mutex> lock(mutex_);
    const DbWrite earlier = batchFailure_;  // ok unless a write of the batch failed
    inBatch_ = false;
    batchFailure_ = {};
    // After an earlier failure no COMMIT is tried. If rows 1 and 2 went in and row 3 was refused
    // with code 19, the rollback below undoes both and 19 is the answer.
    const DbWrite result = earlier ? Exec("COMMIT;") : earlier;
    // SQLite may have ended the transaction itself (a full disk rolls it back); one still open
    // after a failure must not make the next batch's BEGIN fail.
    if (!result && db_ != nullptr && sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK;");
    return result;
}

bool LocalVersionDB::Rebuild() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<std::string, int>> kept;
    if (db_ != nullptr) {
        // Autocommit is 0 while a transaction is open. Rolling it back first means that only
        // committed keys are carried over.
        if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK;");
        if (sqlite3_stmt* all = SQLTools::Prepare(db_, kAllInfo)) {
            while (sqlite3_step(all) == SQLITE_ROW) kept.emplace_back(ColumnText(all, 0), sqlite3_column_int(all, 1));
            sqlite3_finalize(all);
        }
        FinalizeStatements();
        SQLTools::CloseDB(db_);
        db_ = nullptr;
    }
    inBatch_ = false;
    batchFailure_ = {};
    QLog::Log("backup the broken database and try create one.");
    // The open is tried only once the old file is out of the way, else it would find that file
    // again.
    if (!SQLTools::SetAsideDB(Util::GetWritablePath(fileName_)) || !SQLTools::OpenOrCreateDB(db_, fileName_, true)) {
        QLog::LogError("open info db error");
        db_ = nullptr;
        return false;
    }
    SQLTools::SetDBSyncModeOff(db_);
    for (const auto& [key, value] : kept) {
        sqlite3_stmt* stmt = Statement(set_info_, kSetInfo);
        if (stmt == nullptr) break;
        int rc = BindText(stmt, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, value);
        // inBatch_ is false by now, so a key that fails is logged and the loop goes on with the
        // next one.
        Step(stmt, rc, "SetClientInfo", key);
    }
    QLog::Log("[KeyPath] version database rebuilt, {0} client_info keys kept", kept.size());
    return true;
}

// Like the other private helpers, this expects mutex_ to be held: the mutex is not recursive, so
// locking it again could deadlock.
DbWrite LocalVersionDB::Exec(const char* sql) {
    if (db_ == nullptr) return {SQLITE_MISUSE};
    const int rc = SQLTools::ExecuteQueryNoResult(db_, sql);
    if (rc != SQLITE_OK) QLog::LogError("{0} failed: {1}", sql, SQLTools::GetErrmsg(db_));
    return {rc};
}

sqlite3_stmt* LocalVersionDB::Statement(sqlite3_stmt*& slot, std::string_view sql) {
    if (slot == nullptr) slot = SQLTools::Prepare(db_, sql);
    return slot;
}

void LocalVersionDB::FinalizeStatements() {
    for (sqlite3_stmt** slot : {&get_info_, &set_info_, &update_res_, &delete_res_}) {
        // sqlite3_finalize accepts null, so unused slots need no test. The cleared slot makes
        // Statement prepare afresh on the next connection.
        sqlite3_finalize(*slot);
        *slot = nullptr;
    }
}
