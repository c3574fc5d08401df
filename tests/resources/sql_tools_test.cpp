/*
 * Runs LocalVersionDB and the SQLTools functions beneath it against real SQLite files in a
 * temporary folder. The fixture points the static persistent data root at that folder, so the
 * database, its side files and client.log all land there. Many tests work in two steps: one
 * connection writes and is closed, then the file is read as raw bytes or opened again to see what
 * really reached the disk. Others plant a damaged, foreign or empty file first and check what
 * opening makes of it. Closing before reading matters, because in WAL mode recent rows may still
 * sit in the "-wal" file.
 */
#include "resources/sql_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/util.h"
#include "foundation/qlog.h"
#include "resources/local_version_db.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class VersionDbTest : public testing::Test {
protected:
    void SetUp() override {
        // The root is a static shared by the whole test program, so it is saved here and put back
        // in TearDown; otherwise later tests would keep using this test's folder.
        saved_root_ = PathRoots::m_persistent_data_path;
        PathRoots::m_persistent_data_path = dir_.str();
    }
    void TearDown() override { PathRoots::m_persistent_data_path = saved_root_; }

    // Has to match the place LocalVersionDB opens by itself. OpenOrCreateDB gets the same path
    // relative to the root, while OpenDB is given this full one.
    fs::path DbPath() const { return dir_ / "pack/rawpack/update_res.data"; }
    std::string DbPathStr() const { return DbPath().string(); }

    // A cell of another type yields a marker text, so a wrong type shows up as a failed comparison
    // instead of a std::bad_variant_access.
    static std::string Text(const SQLValue& v) {
        const auto* s = std::get_if<std::string>(&v);
        return s != nullptr ? *s : "<not text>";
    }

    static std::set<std::string> TableNames(SQLTools::DbHandle h) {
        std::set<std::string> names;
        // Views and indexes have other types in sqlite_master and are left out. A failed query
        // leaves the set empty, which cannot equal kTables.
        auto t = SQLTools::ExecuteQuery(h, "SELECT name FROM sqlite_master WHERE type = 'table';");
        if (t) {
            for (const auto& row : t->rows) names.insert(Text(row["name"]));
        }
        return names;
    }

    // Gives the first cell as text whatever its type: journal_mode answers with text, synchronous
    // with a number, so OFF is compared as "0".
    static std::string Pragma(SQLTools::DbHandle h, const std::string& name) {
        auto t = SQLTools::ExecuteQuery(h, "PRAGMA " + name + ";");
        if (!t || t->rows.empty()) return "<none>";
        // The typed zero selects the lookup by position rather than the one by column name.
        const SQLValue& v = t->rows.front()[std::size_t{0}];
        if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
        return Text(v);
    }

    // Members outlive TearDown, so the root is restored before this folder object is destroyed.
    TempDir dir_;
    std::string saved_root_;
};

// Compared as a whole set, so a table too many fails as well as one missing.
const std::set<std::string> kTables = {"client_info", "uncompress_info", "update_file_info"};

TEST_F(VersionDbTest, NewInstallCreatesFolderTablesAndTunedConnection) {
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    EXPECT_TRUE(fs::is_regular_file(DbPath()));
    EXPECT_EQ(TableNames(db.Handle()), kTables);

    // table_info gives one row per column in declared order. Its pk cell is the column's place in
    // the primary key counted from 1, and 0 for a column outside it.
    auto cols = SQLTools::ExecuteQuery(db.Handle(), "PRAGMA table_info(update_file_info);");
    ASSERT_TRUE(cols);
    ASSERT_EQ(cols->rows.size(), 3u);
    EXPECT_EQ(Text(cols->rows[0]["name"]), "path");
    EXPECT_EQ(std::get<std::int32_t>(cols->rows[0]["pk"]), 1);
    EXPECT_EQ(Text(cols->rows[1]["name"]), "md5");
    EXPECT_EQ(Text(cols->rows[2]["name"]), "version");

    EXPECT_EQ(Pragma(db.Handle(), "journal_mode"), "wal");
    EXPECT_EQ(Pragma(db.Handle(), "synchronous"), "0");
    // A key that was never stored reads as 0, whereas -1 is the answer without a connection.
    for (std::string_view key : {ClientInfoKey::first_game, ClientInfoKey::local_version, ClientInfoKey::local_level,
                                 ClientInfoKey::tmp_version, ClientInfoKey::export_file}) {
        EXPECT_EQ(db.GetClientInfo(key), 0) << key;
    }
    // An empty table still gives a value holding no rows; no value at all means the read failed.
    auto rows = db.InitLocalVersionDB();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

TEST_F(VersionDbTest, RowsAndKeysSurviveAReopenAndReplaceOlderValues) {
    {
        // The inner scope ends the first connection, so the checks below read what the file holds
        // and not the state of a live object.
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        db.SetClientInfo(ClientInfoKey::local_version, 120);
        // A stored -1 comes back as -1, the same number GetClientInfo gives without a connection,
        // so the result alone cannot tell the two apart.
        db.SetClientInfo(ClientInfoKey::tmp_version, -1);
        db.SetClientInfo(ClientInfoKey::local_version, 121);
        EXPECT_TRUE(db.UpdateResDB("/assetbundle/android/ui/main", 3, "0123456789abcdef0123456789abcdef"));
        EXPECT_TRUE(db.UpdateResDB("/assetbundle/android/ui/main", 5, "ffffffffffffffffffffffffffffffff"));
        EXPECT_TRUE(db.UpdateResDB("/scriptspak/config.pak", 1, ""));
    }
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(db.GetClientInfo(ClientInfoKey::local_version), 121);
    EXPECT_EQ(db.GetClientInfo(ClientInfoKey::tmp_version), -1);
    auto rows = db.InitLocalVersionDB();
    ASSERT_TRUE(rows);
    // Three updates but two distinct paths: the second write to ui/main replaces version 3 with 5
    // instead of adding a row.
    ASSERT_EQ(rows->size(), 2u);
    // Rows are matched by path because no order is assumed for them.
    for (const auto& r : *rows) {
        if (r.path == "/assetbundle/android/ui/main") {
            EXPECT_EQ(r.version, 5);
            EXPECT_EQ(r.md5, "ffffffffffffffffffffffffffffffff");
        } else {
            EXPECT_EQ(r.path, "/scriptspak/config.pak");
            EXPECT_EQ(r.version, 1);
            EXPECT_EQ(r.md5, "");
        }
    }
}

TEST_F(VersionDbTest, QuotesAndSqlInValuesAreStoredVerbatim) {
    const std::vector<std::string> paths = {
        "/ui/it's.ab", "/a'b'c", "'", "/x'); DROP TABLE update_file_info; --", "/q\"uote", "/ui/\xE4\xB8\xAD'x.ab",
        "/100%_done", "/semi;colon"};
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The version doubles as the way back to the input: paths[0] is stored with version 1,
        // paths[7] with version 8, and the loop below subtracts 1 to find the expected text.
        ASSERT_TRUE(db.UpdateResDB(paths[i], static_cast<int>(i) + 1, "md5'" + std::to_string(i)));
    }
    db.SetClientInfo("key'; DELETE FROM client_info; --", 77);
    EXPECT_EQ(db.GetClientInfo("key'; DELETE FROM client_info; --"), 77);
    // Had the quote ended the text early, a row for the shorter key might exist; 0 shows there is
    // none.
    EXPECT_EQ(db.GetClientInfo("key"), 0);

    auto rows = db.InitLocalVersionDB();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), paths.size());
    std::set<std::string> seen;
    for (const auto& r : *rows) {
        // Must stop the test before the subtraction: a version of 0 would turn into a huge
        // unsigned index.
        ASSERT_GE(r.version, 1);
        const auto i = static_cast<std::size_t>(r.version - 1);
        EXPECT_EQ(r.path, paths[i]);
        EXPECT_EQ(r.md5, "md5'" + std::to_string(i));
        seen.insert(r.path);
    }
    EXPECT_EQ(seen.size(), paths.size());
    EXPECT_EQ(TableNames(db.Handle()), kTables);
}

TEST_F(VersionDbTest, DamagedFilesAreMovedAsideAndReplacedInTheSameCall) {
    // A real database cut in half, and bytes that never were one.
    std::string realDb;
    {
        // Closed at the end of the scope, which lets SQLite move the WAL content into the main
        // file. Read any earlier, the main file could lack most of the 2000 rows.
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(db.BeginBatch());
        for (int i = 0; i < 2000; ++i) db.UpdateResDB("/file/" + std::to_string(i), i, std::string(32, 'a'));
        ASSERT_TRUE(db.CommitBatch());
    }
    realDb = ReadFile(DbPath());
    // Ensures that the half used below is still over 4096 bytes long. It then begins with an
    // intact SQLite header, and the damage lies in the missing pages.
    ASSERT_GT(realDb.size(), 8192u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The two cases fail differently: the first has no SQLite header at all, the second has a
    // proper one and only proves broken when its content is checked.
    const Case cases[] = {{"garbage", std::string(5000, 'x') + "not a database"},
                          {"truncated", realDb.substr(0, realDb.size() / 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string broken = DbPathStr() + ".broken";
        WriteFile(DbPath(), c.bytes);
        // Side files are found by name, so leftovers like these would be picked up by a new
        // database at the same path. The older backup makes the move replace an existing file.
        WriteFile(DbPathStr() + "-wal", "stale wal");
        WriteFile(DbPathStr() + "-shm", "stale shm");
        WriteFile(broken, "older backup");

        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        // The backup must equal the planted bytes exactly, so nothing may be written to the
        // damaged file before it is moved.
        EXPECT_EQ(ReadFile(broken), c.bytes);
        // The old journal files never reach the new database.
        EXPECT_NE(ReadFile(DbPathStr() + "-wal"), "stale wal");
        EXPECT_NE(ReadFile(DbPathStr() + "-shm"), "stale shm");
        EXPECT_EQ(TableNames(db.Handle()), kTables);
        EXPECT_EQ(db.GetClientInfo(ClientInfoKey::first_game), 0);
        auto rows = db.InitLocalVersionDB();
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->empty());
        EXPECT_TRUE(db.UpdateResDB("/after", 1, "m"));
        // The connection goes first so that no open file is deleted. fs::remove just returns false
        // if closing has already taken the side files away.
        db.Close();
        fs::remove(DbPath());
        fs::remove(DbPathStr() + "-wal");
        fs::remove(DbPathStr() + "-shm");
    }
}

// Files whose tables are not this client's (an older or newer client's, or crafted ones) open and
// pass the integrity check, but every statement would fail or be turned: they are set aside like
// damaged files, and what is recorded afterwards stays.
TEST_F(VersionDbTest, ForeignTablesAreSetAsideAndRecreated) {
    // These two statements and the one in "ours" have the accepted shape, so each case is turned
    // down only for the part it changes or adds.
    const std::string others =
        "CREATE TABLE client_info(info_type char(256) PRIMARY KEY, info_value integer);"
        "CREATE TABLE uncompress_info(path char(256) PRIMARY KEY, version integer);";
    const std::string ours = "CREATE TABLE update_file_info(path char(256) PRIMARY KEY, md5 char(32), version integer);";
    struct Case {
        const char* name;
        std::string sql;
        // The tail of the expected log line, searched right behind its fixed beginning.
        const char* why;
    };
    // The reason is a column list where columns or key differ, the whole CREATE statement where
    // only a CHECK does, and kind and name for an added object. In the failing index,
    // -9223372036854775807 - 1 is the smallest 64-bit integer, whose abs() overflows in SQLite.
    // Creating it still works because client_info is empty then; the error comes with the first
    // row inserted.
    const Case cases[] = {
        {"older columns", "CREATE TABLE update_file_info(path text PRIMARY KEY, hash text, ver integer);" + others,
         "update_file_info(path TEXT, hash TEXT, ver INTEGER)"},
        {"a column more", "CREATE TABLE update_file_info(path char(256) PRIMARY KEY, md5 char(32), version integer, crc integer);" + others,
         "update_file_info(path char(256), md5 char(32), version INTEGER, crc INTEGER)"},
        {"no primary key", "CREATE TABLE update_file_info(path char(256), md5 char(32), version integer);" + others,
         "update_file_info(path char(256), md5 char(32), version INTEGER)"},
        {"a check that refuses rows",
         "CREATE TABLE update_file_info(path char(256) PRIMARY KEY, md5 char(32) CHECK(0), version integer);" + others,
         "CREATE TABLE update_file_info(path char(256) PRIMARY KEY, md5 char(32) CHECK(0), version integer)"},
        {"a view in its place",
         "CREATE TABLE t(path char(256), md5 char(32), version integer);"
         "CREATE VIEW update_file_info AS SELECT * FROM t;" + others,
         "update_file_info is no table"},
        {"a trigger", ours + others + "CREATE TRIGGER wipe AFTER INSERT ON client_info BEGIN DELETE FROM update_file_info; END;",
         "trigger wipe"},
        // A replacing insert would delete every row of the same version.
        {"a unique index on the version", ours + others + "CREATE UNIQUE INDEX one_per_version ON update_file_info(version);",
         "index one_per_version on update_file_info"},
        // Every insert fails on it.
        {"an index on an expression that fails",
         ours + others + "CREATE INDEX boom ON client_info(abs(-9223372036854775807 - 1 + 0 * info_value));",
         "index boom on client_info"},
        {"a view beside the tables", ours + others + "CREATE VIEW peek AS SELECT * FROM client_info;", "view peek"},
        {"a table more", ours + others + "CREATE TABLE spare(x);", "table spare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // sqlite3_open creates a missing file but not missing folders.
        fs::create_directories(DbPath().parent_path());
        {
            // Plain SQLite calls build the file, since opening it through SQLTools would bring in
            // the client's own tables.
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(DbPathStr().c_str(), &raw), SQLITE_OK);
            // WAL mode is recorded in the file itself, so it is still in force when LocalVersionDB
            // opens it.
            ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            // Closing the last connection brings the WAL content into the main file; without that,
            // the bytes read next could lack the tables just made.
            sqlite3_close(raw);
        }
        const std::string foreign = ReadFile(DbPath());
        QLog::OpenLog();
        {
            LocalVersionDB db;
            ASSERT_TRUE(db.Open());
            EXPECT_EQ(TableNames(db.Handle()), kTables);
            // The tables made as replacement have to pass the same check that rejected the foreign
            // ones, or each start would set the database aside again.
            EXPECT_TRUE(SQLTools::DBSchemaCheck(db.Handle()));
            EXPECT_TRUE(db.UpdateResDB("/after", 7, "0123456789abcdef0123456789abcdef"));
            db.SetClientInfo(ClientInfoKey::local_version, 12);
        }
        // The log is ended before it is read, and the file is deleted after each case so that an
        // earlier case's reason cannot satisfy the search.
        QLog::QuitGame();
        const std::string log = ReadFile(dir_ / "client.log");
        EXPECT_NE(log.find(std::string("database tables are not as this client makes them: ") + c.why), std::string::npos)
            << log;
        EXPECT_NE(log.find("backup the broken database and try create one."), std::string::npos);
        EXPECT_EQ(ReadFile(DbPathStr() + ".broken"), foreign);

        // The next start keeps what was recorded.
        LocalVersionDB again;
        ASSERT_TRUE(again.Open());
        auto rows = again.InitLocalVersionDB();
        ASSERT_TRUE(rows);
        // Exactly the one row recorded above: if this second open had set the file aside too, the
        // table would be empty and the value read below would be 0.
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((*rows)[0].path, "/after");
        EXPECT_EQ((*rows)[0].version, 7);
        EXPECT_EQ(again.GetClientInfo(ClientInfoKey::local_version), 12);
        again.Close();
        // Not every case leaves all of these files; removing an absent one is no error.
        for (const char* side : {"", "-wal", "-shm", ".broken", ".broken-wal", ".broken-shm"}) fs::remove(DbPathStr() + side);
        fs::remove(dir_ / "client.log");
    }
}

TEST_F(VersionDbTest, RecoveryIsWrittenToTheClientLog) {
    WriteFile(DbPath(), std::string(4096, 'g'));
    // Without an existing backup, the line about deleting it first would not be logged.
    WriteFile(DbPathStr() + ".broken", "older");
    QLog::OpenLog();
    {
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        db.SetClientInfo(ClientInfoKey::export_file, 1);
    }
    QLog::QuitGame();
    const std::string log = ReadFile(dir_ / "client.log");
    // The loop deduces one element type from the braced list, so every entry has to be a
    // std::string; a bare literal among them would not compile. Only presence is tested, not the
    // order of the lines.
    for (const std::string& line :
         {"database open success but not valid.\tdbPath[" + DbPathStr() + "]", std::string("backup the broken database and try create one."),
          "backup database already exist, delete it first.\tbackupDBPath[" + DbPathStr() + ".broken]",
          std::string("[key-path]:Open Info DataBase With Sync Off"), std::string("[KeyPath] set export_file with 1")}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n--- log:\n" << log;
    }
}

TEST_F(VersionDbTest, DamagedFileIsKeptWhenDeletionIsNotAllowed) {
    WriteFile(DbPath(), std::string(4096, '\x7f'));
    // Starts as a non-null marker, so the check for nullptr below proves that a failed open clears
    // the handle instead of leaving it as it was.
    SQLTools::DbHandle h = reinterpret_cast<SQLTools::DbHandle>(0x1);
    // With false as last argument the open gives up on a damaged file: it stays in place byte for
    // byte and no backup appears.
    EXPECT_FALSE(SQLTools::OpenOrCreateDB(h, "pack/rawpack/update_res.data", false));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ReadFile(DbPath()), std::string(4096, '\x7f'));
    EXPECT_FALSE(fs::exists(DbPathStr() + ".broken"));
}

TEST_F(VersionDbTest, EmptyFileGetsItsTables) {
    // SQLite treats a file of zero bytes as a valid empty database. It therefore only lacks its
    // tables and is not set aside as damaged.
    WriteFile(DbPath(), "");
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(TableNames(db.Handle()), kTables);
    EXPECT_FALSE(fs::exists(DbPathStr() + ".broken"));
    EXPECT_TRUE(db.UpdateResDB("/a", 1, "b"));
}

TEST_F(VersionDbTest, UnusableFolderFailsAndLeavesNoConnection) {
    // A regular file named "pack" makes it impossible to create the folder pack/rawpack.
    WriteFile(dir_ / "pack", "a file where the folder should be");
    LocalVersionDB db;
    EXPECT_FALSE(db.Open());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetClientInfo(ClientInfoKey::local_version), -1);
}

TEST_F(VersionDbTest, WithoutAConnectionReadsAreNegativeAndWritesAreSkipped) {
    LocalVersionDB db;
    EXPECT_EQ(db.GetClientInfo(ClientInfoKey::first_game), -1);
    // Gives no result to check; the point is that it returns quietly without a connection.
    db.SetClientInfo(ClientInfoKey::first_game, 1);
    EXPECT_FALSE(db.UpdateResDB("/a", 1, "m"));
    EXPECT_FALSE(db.InitLocalVersionDB().has_value());
    EXPECT_FALSE(db.BeginBatch());
    EXPECT_FALSE(SQLTools::ExecuteQuery(nullptr, "SELECT 1;").has_value());
    EXPECT_EQ(SQLTools::Prepare(nullptr, "SELECT 1;"), nullptr);
    EXPECT_EQ(SQLTools::GetErrmsg(nullptr), "");
    EXPECT_FALSE(SQLTools::DBIntegrityCheck(nullptr));
    SQLTools::SetDBSyncModeOff(nullptr);
    SQLTools::CloseDB(nullptr);
    // None of the calls above may open or create the database as a side effect.
    EXPECT_FALSE(fs::exists(DbPath()));
}

TEST_F(VersionDbTest, QueryCellsFollowTheColumnTypes) {
    SQLTools::DbHandle h = nullptr;
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(h, "v.db", true));
    // The values are bound by position: ?1 takes the text and ?2 the empty blob.
    auto t = SQLTools::ExecuteQuery(
        h, "SELECT 7 AS i, 2.5 AS d, 'txt' AS t, x'00FF' AS b, NULL AS n, 4294967297 AS big, ?1 AS p, ?2 AS q;",
        {SQLValue{std::string("it's")}, SQLValue{std::vector<std::uint8_t>{}}});
    ASSERT_TRUE(t);
    const std::vector<std::string> names = {"i", "d", "t", "b", "n", "big", "p", "q"};
    EXPECT_EQ(*t->columns, names);
    ASSERT_EQ(t->rows.size(), 1u);
    const SQLRow& r = t->rows.front();
    EXPECT_EQ(std::get<std::int32_t>(r["i"]), 7);
    EXPECT_DOUBLE_EQ(std::get<double>(r["d"]), 2.5);
    EXPECT_EQ(std::get<std::string>(r["t"]), "txt");
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(r["b"]), (std::vector<std::uint8_t>{0x00, 0xFF}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r["n"]));
    EXPECT_EQ(std::get<std::int32_t>(r["big"]), 1);  // read as 32 bits
    EXPECT_EQ(std::get<std::string>(r["p"]), "it's");
    // An empty vector may have a null data pointer, which sqlite3_bind_blob would bind as NULL.
    // The cell must still be a blob of length zero, or std::get throws.
    EXPECT_TRUE(std::get<std::vector<std::uint8_t>>(r["q"]).empty());
    EXPECT_EQ(std::get<std::int32_t>(r[std::size_t{0}]), 7);
    EXPECT_THROW((void)r["missing"], std::out_of_range);

    // A statement without rows answers an empty table; a wrong number of values answers nothing.
    auto none = SQLTools::ExecuteQuery(h, "INSERT INTO client_info VALUES (?1, ?2);",
                                       {SQLValue{std::string("k")}, SQLValue{std::int32_t{5}}});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->rows.empty());
    // SQLite itself would read an unbound ?1 as NULL, so the refusal comes from ExecuteQuery
    // comparing the number of values.
    EXPECT_FALSE(SQLTools::ExecuteQuery(h, "SELECT ?1;", {}).has_value());
    EXPECT_FALSE(SQLTools::ExecuteQuery(h, "SELEKT nothing;").has_value());
    // SQLite compiles empty text to no statement without reporting an error, so a null result
    // alone does not prove a mistake in the SQL.
    EXPECT_EQ(SQLTools::Prepare(h, ""), nullptr);
    SQLTools::CloseDB(h);
}

// Only the low 32 bits count: 4294967297 is 2^32 + 1 and reads as 1, while 4294967295 is 2^32 - 1,
// all 32 bits set, and reads as -1.
TEST_F(VersionDbTest, ClientInfoValuesBeyond32BitsAreTruncated) {
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    ASSERT_EQ(SQLTools::ExecuteQueryNoResult(
                  db.Handle(), "INSERT INTO client_info VALUES ('big', 4294967297), ('minus', 4294967295);"),
              SQLITE_OK);
    EXPECT_EQ(db.GetClientInfo("big"), 1);
    EXPECT_EQ(db.GetClientInfo("minus"), -1);
}

TEST_F(VersionDbTest, SyncModeAlreadyOffKeepsTheJournal) {
    SQLTools::DbHandle h = nullptr;
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(h, "pack/rawpack/update_res.data", true));
    ASSERT_TRUE(SQLTools::ExecuteQuery(h, "PRAGMA synchronous=OFF;"));
    SQLTools::SetDBSyncModeOff(h);
    // SetDBSyncModeOff returns early when synchronous is already 0, so the switch to WAL does not
    // happen and SQLite's default journal stays.
    EXPECT_EQ(Pragma(h, "journal_mode"), "delete");
    SQLTools::CloseDB(h);

    ASSERT_TRUE(SQLTools::OpenOrCreateDB(h, "pack/rawpack/update_res.data", true));
    // synchronous belongs to the connection and not to the file, so reopening brings back the
    // default 2 (FULL), and this time both settings change.
    EXPECT_EQ(Pragma(h, "synchronous"), "2");
    SQLTools::SetDBSyncModeOff(h);
    EXPECT_EQ(Pragma(h, "journal_mode"), "wal");
    EXPECT_EQ(Pragma(h, "synchronous"), "0");
    EXPECT_TRUE(SQLTools::DBQuickCheck(h));
    SQLTools::CloseDB(h);
}

TEST_F(VersionDbTest, ReadOnlyOpenChecksTheFile) {
    SQLTools::DbHandle h = nullptr;
    // OpenDB does not create a missing file, unlike OpenOrCreateDB.
    EXPECT_FALSE(SQLTools::OpenDB(h, DbPathStr()));
    {
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        db.UpdateResDB("/a", 1, "m");
    }
    ASSERT_TRUE(SQLTools::OpenDB(h, DbPathStr()));
    // The handle reads but cannot write, which is why the row queried below had to be stored
    // through LocalVersionDB first.
    EXPECT_NE(SQLTools::ExecuteQueryNoResult(h, "INSERT INTO client_info VALUES ('x', 1);"), SQLITE_OK);
    auto t = SQLTools::ExecuteQuery(h, "SELECT version FROM update_file_info WHERE path = ?1;",
                                    {SQLValue{std::string("/a")}});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(t->rows[0]["version"]), 1);
    SQLTools::CloseDB(h);

    WriteFile(dir_ / "junk.db", std::string(3000, 'j'));
    EXPECT_FALSE(SQLTools::OpenDB(h, (dir_ / "junk.db").string()));
    EXPECT_EQ(h, nullptr);
}

TEST_F(VersionDbTest, RebuildingTheTablesEmptiesThem) {
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    db.UpdateResDB("/a", 1, "m");
    db.SetClientInfo(ClientInfoKey::first_game, 1);
    ASSERT_EQ(SQLTools::RetDBTable(db.Handle()), SQLITE_OK);
    EXPECT_EQ(TableNames(db.Handle()), kTables);
    // 0 and not -1: the rows are gone but the connection still works.
    EXPECT_EQ(db.GetClientInfo(ClientInfoKey::first_game), 0);
    EXPECT_TRUE(db.InitLocalVersionDB()->empty());
}

TEST_F(VersionDbTest, BatchesAndConcurrentWritersKeepEveryRow) {
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    ASSERT_TRUE(db.BeginBatch());
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(db.UpdateResDB("/batch/" + std::to_string(i), i, "m"));
    ASSERT_TRUE(db.CommitBatch());
    EXPECT_FALSE(db.CommitBatch());  // nothing open

    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // db is shared by reference while t is copied, since the loop changes t as the threads
        // run. Results are not checked here; a lost write shows in the final count.
        writers.emplace_back([&db, t] {
            for (int i = 0; i < 100; ++i) db.UpdateResDB("/worker" + std::to_string(t) + "/" + std::to_string(i), i, "w");
        });
    }
    // Every writer must be finished before Close, or one could still be using the connection.
    for (auto& w : writers) w.join();
    db.Close();

    ASSERT_TRUE(db.Open());
    auto rows = db.InitLocalVersionDB();
    ASSERT_TRUE(rows);
    // 1000 batch rows plus 4 * 100 from the threads. All paths differ, so no row replaces another
    // and each missing write lowers the count.
    EXPECT_EQ(rows->size(), 1400u);
}

}  // namespace
