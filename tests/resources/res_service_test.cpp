// File status, read paths, versions and on-demand export of the resource service, on real files
// in a temp writable folder and package folder and a real version database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/player_prefs.h"
#include "foundation/data_encrypt.h"
#include "resources/file_helper_ex.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;
using LRS = LocalResourceStatus;

namespace {

// Each test builds its own ResEnv, so it starts without files, lists or database rows of another
// test.
class ResServiceTest : public testing::Test {
protected:
    ResEnv env;
};

// db 0 means no row; package 0 means no packaged entry.
struct StatusCase {
    // Serves as the file name and as part of the file's text, so the cases do not share data.
    const char* name;
    int db;
    int package;
    LRS expected;
};

TEST_F(ResServiceTest, StatusReadPathAndBytesFollowTheNewerVersion) {
    // The package is read only when it is strictly newer, as with 5 against 4. On a tie, 3 and 3,
    // the writable copy wins. A side without an entry loses to the other, and with neither the
    // file is not found.
    const StatusCase cases[] = {
        {"none", 0, 0, LRS::RESOURCE_NOT_FOUND},          {"equal", 3, 3, LRS::READ_PERSISTENTDATA},
        {"package_newer", 4, 5, LRS::READ_STREAMINGASSETS}, {"writable_newer", 5, 3, LRS::READ_PERSISTENTDATA},
        {"package_only", 0, 2, LRS::READ_STREAMINGASSETS},  {"writable_only", 2, 0, LRS::READ_PERSISTENTDATA},
        // Newer than its own packaged row, older than the package's newest.
        {"writable_newer_than_own", 4, 2, LRS::READ_PERSISTENTDATA},
    };
    std::map<std::string, PathInfo> packaged;
    std::vector<UpdateFileRow> rows;
    for (const StatusCase& c : cases) {
        const std::string path = std::string("/data/") + c.name + ".txt";
        if (c.package) {
            // The two copies of a file hold different text, "package x" and "writable x", so bytes
            // and md5 show which copy was used.
            packaged.emplace(path, PathInfo(c.package, Md5::OfText(std::string("package ") + c.name)));
            env.PackageFile(path.substr(1), std::string("package ") + c.name);
        }
        if (c.db) {
            rows.push_back({path, Md5::OfText(std::string("writable ") + c.name), c.db});
            env.WritableFile(path, std::string("writable ") + c.name);
        }
    }
    env.PackagedList(packaged);
    env.DbRows(rows);
    ResService* s = env.Service();
    // Takes in the list and the rows written above; they have to be in place first.
    s->Reset();

    // Before any status is cached, the local MD5 follows the same decision.
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/data/") + c.name + ".txt";
        const char* from = c.expected == LRS::READ_PERSISTENTDATA ? "writable " : "package ";
        // For package_newer this is the md5 of "package package_newer", although a writable copy
        // with its own row exists. An unknown file gives an empty string.
        EXPECT_EQ(s->GetLocalResMd5(path), c.expected == LRS::RESOURCE_NOT_FOUND ? "" : Md5::OfText(from + std::string(c.name)));
    }

    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/data/") + c.name + ".txt";
        EXPECT_EQ(s->GetLocalResourceStatus(path), c.expected);
        std::optional<std::string> where = s->GetFilePathWithVersion(path);
        std::optional<ResService::Bytes> bytes = s->ReadFileWithVersion(path);
        ResService::ResLoadInfo info = s->GetResLoadInfo(path);
        EXPECT_EQ(info.Exist(), c.expected != LRS::RESOURCE_NOT_FOUND);
        // Only a file read from the package can be loaded by path. A writable one cannot, though
        // it exists.
        EXPECT_EQ(info.CanLoadWithPath(), c.expected == LRS::READ_STREAMINGASSETS);
        switch (c.expected) {
            case LRS::RESOURCE_NOT_FOUND:
                EXPECT_FALSE(where);
                EXPECT_FALSE(bytes);
                EXPECT_FALSE(info.GetPathForRead());
                EXPECT_EQ(info.GetData(), nullptr);
                break;
            case LRS::READ_PERSISTENTDATA:
                // Comparing an optional with a string holds only if it has a value and the value
                // is equal, so this also checks that a path was found.
                EXPECT_EQ(where, (env.writable / path.substr(1)).string());
                EXPECT_EQ(bytes, ToBytes(std::string("writable ") + c.name));
                EXPECT_EQ(s->GetLocalResMd5(path), Md5::OfText(std::string("writable ") + c.name));
                break;
            case LRS::READ_STREAMINGASSETS:
                EXPECT_EQ(where, (env.package / path.substr(1)).string());
                EXPECT_EQ(bytes, ToBytes(std::string("package ") + c.name));
                EXPECT_EQ(s->GetLocalResMd5(path), Md5::OfText(std::string("package ") + c.name));
                // Stops the test before the next line reads through a null pointer.
                ASSERT_NE(info.GetData(), nullptr);
                EXPECT_EQ(*info.GetData(), ToBytes(std::string("package ") + c.name));
                break;
        }
    }
    // The name is given without its leading slash and comes out with it, so the info holds the
    // normalized path.
    EXPECT_EQ(s->GetResLoadInfo("data/equal.txt").ToString(),
              "\nres_name:/data/equal.txt,\nres_status:READ_PERSISTENTDATA");

    // Nothing was cached for the unknown file, so a download shows at once.
    env.WritableFile("/data/none.txt", "fresh");
    ASSERT_TRUE(s->UpdateRes("/data/none.txt", 1, Md5::OfText("fresh")));
    EXPECT_EQ(s->GetLocalResourceStatus("/data/none.txt"), LRS::READ_PERSISTENTDATA);
}

TEST_F(ResServiceTest, ADownloadChangesTheCachedAnswerForEverySpelling) {
    const std::string path = "/assetbundle/android/ui/main";
    // Package 5 against row 4, so the packaged copy is the answer at the start.
    env.PackagedList({{path, PathInfo(5, Md5::OfText("v5"))}});
    env.WritableFile(path, "v4");
    env.DbRows({{path, Md5::OfText("v4"), 4}});
    ResService* s = env.Service();
    s->Reset();

    // A missing, a doubled and an inner doubled slash all name one file. They have to share one
    // cached answer, or a download recorded under one spelling would leave an old answer under
    // another.
    const std::vector<std::string> spellings = {"assetbundle/android/ui/main", "/assetbundle/android/ui/main",
                                                "//assetbundle/android/ui/main", "/assetbundle//android/ui/main"};
    for (const std::string& p : spellings) EXPECT_EQ(s->GetLocalResourceStatus(p), LRS::READ_STREAMINGASSETS) << p;

    // The cached answer stays while the maps change behind it, until the cache is cleared.
    env.DbRows({{path, Md5::OfText("v5"), 5}});
    s->Reset();
    EXPECT_EQ(s->GetLocalResourceStatus(spellings[2]), LRS::READ_STREAMINGASSETS);
    s->ClearResourceStatusCache();
    EXPECT_EQ(s->GetLocalResourceStatus(spellings[0]), LRS::READ_PERSISTENTDATA);

    // Back to the first state. The loop below then caches the packaged answer again, so that the
    // update has something to replace.
    env.DbRows({{path, Md5::OfText("v4"), 4}});
    s->Reset();
    s->ClearResourceStatusCache();
    for (const std::string& p : spellings) EXPECT_EQ(s->GetLocalResourceStatus(p), LRS::READ_STREAMINGASSETS) << p;
    env.WritableFile(path, "v6");
    // Version 6 beats the packaged 5. The cache is not cleared by hand here: UpdateRes itself has
    // to renew the answer for all four spellings.
    ASSERT_TRUE(s->UpdateRes(spellings[0], 6, Md5::OfText("v6")));
    for (const std::string& p : spellings) EXPECT_EQ(s->GetLocalResourceStatus(p), LRS::READ_PERSISTENTDATA) << p;
    EXPECT_EQ(s->ReadFileWithVersion(spellings[3]), ToBytes("v6"));
}

TEST_F(ResServiceTest, UpdateResRecordsOnlyAFileThatIsInPlace) {
    ResService* s = env.Service();
    s->Reset();
    // A row for a file that is not there would send later reads to the writable folder for
    // nothing, so no row is made and the status stays not found.
    EXPECT_FALSE(s->UpdateRes("/a/missing.bin", 3, "abc"));
    EXPECT_FALSE(s->GetLocalDbInfo("/a/missing.bin"));
    EXPECT_EQ(s->GetLocalResourceStatus("/a/missing.bin"), LRS::RESOURCE_NOT_FOUND);
    // A path that climbs out of the writable folder is refused as well.
    EXPECT_FALSE(s->UpdateRes("/a/../../escape.bin", 3, "abc"));

    env.WritableFile("/a/present.bin", "x");
    // The name is stored with its leading slash, and the md5 is kept as given, in its own case.
    EXPECT_TRUE(s->UpdateRes("a/present.bin", 3, "ABC"));
    EXPECT_EQ(s->GetLocalDbInfo("/a/present.bin"), PathInfo(3, "ABC"));

    // The row is in the database, not only in memory.
    ResService::DestroyInstance();
    // A new instance has nothing in memory, so the values checked below come from the file.
    s = env.Service();
    s->Reset();
    EXPECT_EQ(s->GetLocalDBResVersion("/a/present.bin"), 3);
    EXPECT_EQ(s->GetLocalDBResMd5("/a/present.bin"), "ABC");
    // No row reads as version 0.
    EXPECT_EQ(s->GetLocalDBResVersion("/a/missing.bin"), 0);
}

// A version database of another client's making (its own columns) opens, but no statement of
// this one would run on it: versions were lost and files fetched again at every start.
TEST_F(ResServiceTest, AForeignVersionDatabaseIsReplacedAndWhatIsRecordedAfterwardsStays) {
    const fs::path db = env.writable / "pack/rawpack/update_res.data";
    fs::create_directories(db.parent_path());
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
        // The tables have the names this client uses but other columns, with file, hash and ver
        // where its own has path and version. The stored 40 would show up as the local version if
        // anything were taken over.
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE update_file_info(file text PRIMARY KEY, hash text, ver integer);"
                               "CREATE TABLE client_info(info_type char(256) PRIMARY KEY, info_value integer);"
                               "INSERT INTO client_info VALUES('local_version', 40);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the service opens the same file, so no second connection is left on it.
        sqlite3_close(raw);
    }
    env.WritableFile("/a/present.bin", "x");
    // The first run replaces the foreign file and records a row and a version. The next two have
    // to find them again, which fails if the database is replaced at each start.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ResService* s = env.Service();
        s->Reset();
        if (run == 0) {
            EXPECT_EQ(s->GetLocalVersion(), 0);  // a first start: nothing of the foreign file is read
            EXPECT_TRUE(s->UpdateRes("/a/present.bin", 3, Md5::OfText("x")));
            s->SetLocalVersion(41);
        }
        EXPECT_EQ(s->GetLocalDBResVersion("/a/present.bin"), 3);
        EXPECT_EQ(s->GetLocalVersion(), 41);
        EXPECT_EQ(s->GetLocalResourceStatus("/a/present.bin"), LRS::READ_PERSISTENTDATA);
        // Ends this run, so the next pass gets the service anew and reads the database from disk.
        env.Restart();
    }
    // The foreign file is set aside under this name, not deleted.
    EXPECT_TRUE(fs::exists(db.string() + ".broken"));
}

TEST_F(ResServiceTest, NeedUpdateComparesMd5WithoutRegardToCase) {
    const std::string lower = Md5::OfText("body");
    std::string upper = lower;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    env.WritableFile("/f/a", "body");
    env.DbRows({{"/f/a", lower, 2}});
    env.PackagedList({{"/f/p", PathInfo(1, upper)}});
    // For /f/a the remote body equals the local one; for /f/p it differs from the packaged one.
    // That decides the answers after the list is loaded.
    env.WritableRemoteList({{"/f/a", ResEnv::Entry("body", 2, 5)}, {"/f/p", ResEnv::Entry("other", 2, 5)}});
    ResService* s = env.Service();
    s->Reset();

    EXPECT_FALSE(s->CheckIsNeedUpdate("/f/a", upper));
    EXPECT_FALSE(s->CheckIsNeedUpdate("f/a", lower));
    EXPECT_TRUE(s->CheckIsNeedUpdate("/f/a", Md5::OfText("else")));
    // With an empty md5 there is nothing to compare, which counts as no update needed.
    EXPECT_FALSE(s->CheckIsNeedUpdate("/f/a", ""));
    EXPECT_FALSE(s->CheckIsNeedUpdate("/f/p", lower));  // the packaged md5, in upper case

    // Against the remote list: nothing is outdated before it is loaded, or when it lacks the file.
    EXPECT_FALSE(s->CheckIsNeedUpdate("/f/p"));
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_FALSE(s->CheckIsNeedUpdate("/f/a"));
    // The same question gave false before the remote list was loaded. Now the list's md5 differs
    // from the packaged one.
    EXPECT_TRUE(s->CheckIsNeedUpdate("f/p"));
    EXPECT_FALSE(s->CheckIsNeedUpdate("/f/unknown"));
}

TEST_F(ResServiceTest, VersionNumbersAndFlagsLiveInTheDatabase) {
    // The space and the line break around the number must not keep it from being read as 37.
    env.PackageFile("version/version.txt", " 37\n");
    ResService* s = env.Service();
    s->Reset();
    EXPECT_TRUE(s->CheckFirstEnterGame());
    EXPECT_EQ(s->GetLocalVersion(), 37);  // nothing stored yet: the package's number
    // The stored number now takes the place of the packaged 37. The setters below mostly use
    // different values, so a mix-up of keys would show.
    s->SetLocalVersion(40);
    s->SetLocalLevel(9999);
    s->SetRemoteLevel(3);
    s->SetOriginVersion(37);
    s->SetOriginLevel(2);
    s->SetTempVersion(-1);
    s->SetFirstEnterGameFlag(false);
    s->MarkExportFlag();
    s->SetHasWebLogInitLoading(true);
    EXPECT_EQ(s->GetLocalVersion(), 40);
    EXPECT_EQ(s->GetLocalLevel(), 9999);
    EXPECT_EQ(s->GetRemoteLevel(), 3);
    EXPECT_EQ(s->GetOriginVersion(), 37);
    EXPECT_EQ(s->GetOriginLevel(), 2);
    // A stored -1 comes back as it is. The same number is read when the database is closed, as
    // further down.
    EXPECT_EQ(s->GetTempVersion(), -1);
    EXPECT_FALSE(s->CheckFirstEnterGame());
    EXPECT_TRUE(s->CheckExportFlag());
    EXPECT_TRUE(s->HasWebLogInitLoading());
    s->SetFirstEnterGameFlag(true);
    EXPECT_TRUE(s->CheckFirstEnterGame());

    // A second Stop after OnDestroy leaves the closed database alone; Reset opens it again.
    s->OnDestroy();
    s->Stop();
    // The closed database gives -1 instead of the stored 9999, which is still on disk and is back
    // after Reset.
    EXPECT_EQ(s->GetLocalLevel(), -1);
    s->Reset();
    EXPECT_EQ(s->GetLocalLevel(), 9999);
}

TEST_F(ResServiceTest, WithoutADatabaseNumbersReadMinusOneAndFilesComeFromThePackage) {
    env.PackageFile("version/version.txt", "37");
    env.PackageFile("data/x", "packaged");
    env.PackagedList({{"/data/x", PathInfo(1, Md5::OfText("packaged"))}});
    // A file where the database folder should be: the database cannot be created.
    testing_support::WriteFile(env.writable / "pack" / "rawpack", "not a folder");
    ResService* s = env.Service();
    s->Reset();
    // The packaged 37 is not used here: that fallback needs an open database that has no stored
    // number yet.
    EXPECT_EQ(s->GetLocalVersion(), -1);
    EXPECT_EQ(s->GetLocalLevel(), -1);
    EXPECT_FALSE(s->CheckFirstEnterGame());
    // The write has nowhere to go and is dropped, so the next read still gives -1.
    s->SetLocalLevel(5);
    EXPECT_EQ(s->GetLocalLevel(), -1);
    env.WritableFile("/data/x", "downloaded");
    // The file is in place, but its row cannot be stored, so the update is refused. The status
    // then stays with the package, and the downloaded bytes are not read.
    EXPECT_FALSE(s->UpdateRes("/data/x", 2, Md5::OfText("downloaded")));
    EXPECT_EQ(s->GetLocalResourceStatus("/data/x"), LRS::READ_STREAMINGASSETS);
    EXPECT_EQ(s->ReadFileWithVersion("/data/x"), ToBytes("packaged"));
}

// Objects planted in the version database while the client has it open: its next write fails
// on them. The file is set aside for a fresh one that holds every row and key the client knows,
// and the write lands there; nothing of an earlier row is lost to the planted index.
TEST_F(ResServiceTest, AFileThatRefusesAWriteIsRebuiltWithEveryRow) {
    const struct {
        const char* name;
        const char* planted;
    } cases[] = {
        {"a unique index on the version", "CREATE UNIQUE INDEX one_per_version ON update_file_info(version);"},
        // It fails for every row after the ones already there.
        {"an index on an expression that fails",
         "CREATE INDEX boom ON update_file_info(abs(-9223372036854775807 - 1 + 0 * version)) WHERE path > '/data/b';"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResService* s = env.Service();
        s->Reset();
        // UpdateRes needs the files in place. Each holds its own name as text, which is what the
        // md5 values below are taken from.
        for (const char* name : {"/data/a", "/data/b", "/data/c"}) env.WritableFile(name, name);
        ASSERT_TRUE(s->UpdateRes("/data/a", 7, Md5::OfText("/data/a")));
        ASSERT_TRUE(s->UpdateRes("/data/b", 8, Md5::OfText("/data/b")));
        s->SetLocalVersion(1001);
        {
            sqlite3* raw = nullptr;
            // A second connection, opened while the service still has its own, so the index
            // appears behind the service's back.
            ASSERT_EQ(sqlite3_open((env.writable / "pack/rawpack/update_res.data").c_str(), &raw), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(raw, c.planted, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
            sqlite3_close(raw);
        }
        // The version of /data/a: a replacing insert would have taken its row with it.
        EXPECT_TRUE(s->UpdateRes("/data/c", 7, Md5::OfText("/data/c")));
        EXPECT_TRUE(fs::exists(env.writable / "pack/rawpack/update_res.data.broken"));

        env.Restart();
        s = env.Service();
        s->Reset();
        EXPECT_EQ(s->GetLocalVersion(), 1001);
        // The rows of a and b were written before the rebuild and c by the write that set it off.
        // All are read after a restart, so they come from the new file.
        for (const auto& [name, version] : {std::pair{"/data/a", 7}, {"/data/b", 8}, {"/data/c", 7}}) {
            EXPECT_EQ(s->GetLocalDBResVersion(name), version) << name;
            EXPECT_EQ(s->GetLocalResourceStatus(name), LRS::READ_PERSISTENTDATA) << name;
        }
        // The service lets go of the database before its folder is removed. Without the removal
        // the next case would find these rows, and its check for the set-aside file would pass on
        // this case's copy.
        env.Restart();
        fs::remove_all(env.writable / "pack");
    }
}

TEST_F(ResServiceTest, PackagedBundlesAreDecipheredOnDemandOnce) {
    constexpr std::uint32_t kRawSeed = 0x1234abcdu;
    const std::string bundle = "/assetbundle/android/ui/main";
    const std::string plain = "bundle bytes that are stored scrambled";
    Bytes scrambled = ToBytes(plain);
    // Scrambles the buffer in place. The packaged list below keeps the md5 of the plain bytes,
    // which is what the exported file has to match.
    DataEncrypt::EncryptDataSimplified(scrambled, static_cast<std::uint32_t>(scrambled.size()), kRawSeed);
    env.PackageBytes("stored/0001", scrambled);
    env.PackageBytes("config/table.txt", scrambled);
    env.PackagedList({{bundle, PathInfo(7, Md5::OfText(plain))}, {"/config/table.txt", PathInfo(7, "x")}});
    ResService* s = env.Service();
    s->Reset();

    // Until the package is stored scrambled under mapped names, nothing is exported.
    EXPECT_FALSE(s->NeedPackageExport());
    EXPECT_FALSE(s->TryExportPackageResOnDemand(bundle));
    // Seed and name map together turn the export on. The map leads from the bundle's own path to
    // the name it is stored under in the package.
    AssetBundleConfig::EncryptSeed = kRawSeed;
    AssetBundleConfig::nameMap = {{bundle, "stored/0001"}};
    ASSERT_TRUE(s->NeedPackageExport());

    // A file outside the bundle and script-pack folders is not exported.
    EXPECT_FALSE(s->TryExportPackageResOnDemand("/config/table.txt"));
    EXPECT_FALSE(env.HasWritable("/config/table.txt"));
    // Nor one the packaged list does not know.
    EXPECT_FALSE(s->TryExportPackageResOnDemand("/assetbundle/android/unknown"));
    EXPECT_FALSE(env.HasWritable("/assetbundle/android/unknown"));

    // Asking for the status does not export. GetResLoadInfo does, which is why the status moves
    // from the package to the writable folder between these lines.
    EXPECT_EQ(s->GetLocalResourceStatus(bundle), LRS::READ_STREAMINGASSETS);
    ResService::ResLoadInfo info = s->GetResLoadInfo("assetbundle/android/ui/main");
    EXPECT_EQ(info.m_status, LRS::READ_PERSISTENTDATA);
    EXPECT_FALSE(info.CanLoadWithPath());
    EXPECT_EQ(env.Writable(bundle), plain);
    // The row takes the version and md5 of the packaged entry, so the copy ties with the package
    // at 7 and the writable side wins.
    EXPECT_EQ(s->GetLocalDbInfo(bundle), PathInfo(7, Md5::OfText(plain)));
    ASSERT_NE(info.GetData(), nullptr);
    EXPECT_EQ(*info.GetData(), ToBytes(plain));

    // Recorded once: a later ask does not export again.
    env.WritableFile(bundle, "changed locally");
    // The row made by the first export stops a second one, so the changed text below is not
    // overwritten.
    EXPECT_FALSE(s->TryExportPackageResOnDemand(bundle));
    EXPECT_EQ(env.Writable(bundle), "changed locally");

    // Marking needs both a packaged entry and a writable copy. The first path lacks the copy, the
    // second lacks the entry.
    EXPECT_FALSE(s->MarkResExportedFromPackage("/config/table.txt"));  // packaged, but no writable copy
    EXPECT_FALSE(s->MarkResExportedFromPackage("/not/packaged"));
}

TEST_F(ResServiceTest, ReadingOutsideFirstIgnoresStatusAndNeverExports) {
    constexpr std::uint32_t kRawSeed = 0x77u;
    const std::string bundle = "/assetbundle/android/b";
    env.PackageFile("assetbundle/android/b", "packaged");
    env.PackagedList({{bundle, PathInfo(2, Md5::OfText("packaged"))}});
    // Seed and map are set as they are when the export is on, so the absence of a writable copy
    // below comes from this read mode.
    AssetBundleConfig::EncryptSeed = kRawSeed;
    AssetBundleConfig::nameMap = {{"/other", "x"}};
    ResService* s = env.Service();
    s->Reset();
    ClientInfo::BResReadOutSide = true;
    EXPECT_EQ(s->ReadFileWithVersion(bundle), ToBytes("packaged"));
    EXPECT_EQ(s->GetFilePathWithVersion(bundle), (env.package / "assetbundle/android/b").string());
    // A file found on neither side gives no value.
    EXPECT_EQ(s->ReadFileWithVersion("/nowhere/at/all"), std::nullopt);
    EXPECT_FALSE(env.HasWritable(bundle));
    // Version 0 means no row, so reading left no trace in the database either.
    EXPECT_EQ(s->GetLocalDBResVersion(bundle), 0);
    // The flag is static and would carry over to later tests. The checks since it was set are all
    // EXPECT, which do not leave the test early, so this line is reached.
    ClientInfo::BResReadOutSide = false;
}

TEST_F(ResServiceTest, WebCacheComparesStoredCrcBitPatterns) {
    env.WritableRemoteList({{"/ab/signed", [] {
                                 auto e = ResEnv::Entry("x", 1, 1);
                                 // Too large for a signed 32-bit integer: the settings store it as
                                 // -16, so the comparison has to be made on the bit pattern, not
                                 // on the number.
                                 e.crc = 0xFFFFFFF0u;
                                 return e;
                             }()},
                            {"/ab/stale", [] {
                                 auto e = ResEnv::Entry("y", 1, 1);
                                 e.crc = 42;
                                 return e;
                             }()}});
    ResService* s = env.Service();
    s->Reset();
    ASSERT_TRUE(s->ReloadRemoteVersionJson());

    EXPECT_TRUE(s->CheckWebIsNeedUpdate("/ab/signed", ""));  // nothing stored
    DownResInfo loaded;
    loaded.Path = "/ab/signed";
    loaded.crc = 0xFFFFFFF0u;
    // A load by the local loader leaves no stored crc. Only the remote one below records it, and
    // after that the file no longer needs an update.
    s->OnAssetBundleLoaded("local_loader", loaded);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("crc_/ab/signed"));
    s->OnAssetBundleLoaded("remote_loader", loaded);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("crc_/ab/signed"), static_cast<std::int32_t>(0xFFFFFFF0u));
    EXPECT_FALSE(s->CheckWebIsNeedUpdate("ab/signed", ""));

    // A fresh service computes the answer from the stored setting and the remote crc.
    engine::PlayerPrefs::SetInt("crc_/ab/stale", 41);
    // Drops the service together with the answers it has cached, so the new one has to work from
    // the settings, where 41 stands against the remote 42.
    ResService::DestroyInstance();
    s = env.Service();
    s->Reset();
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_FALSE(s->CheckWebIsNeedUpdate("/ab/signed", ""));
    EXPECT_TRUE(s->CheckWebIsNeedUpdate("/ab/stale", ""));
    engine::PlayerPrefs::SetInt("crc_/ab/text", 9);
    // A given crc that is no number cannot match the stored 9, so the file counts as outdated.
    EXPECT_TRUE(s->CheckWebIsNeedUpdate("/ab/text", "not a number"));
    engine::PlayerPrefs::SetInt("crc_/ab/given", 9);
    // This path is not in the remote list, so the crc given as text is what the stored 9 is
    // compared with.
    EXPECT_FALSE(s->CheckWebIsNeedUpdate("/ab/given", "9"));
    // The crc is joined to the path with an underscore, so two contents of one file get different
    // names.
    EXPECT_EQ(ResService::GetRealPath("/ab/x", "77"), "/ab/x_77");
}

}  // namespace
