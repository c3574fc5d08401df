// The version lists and version files: readers, writers and the loading of the remote list from
// its zipped, plain and packaged forms.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "tests/resources/res_test_support.h"

using namespace res_test;
using VersionList::RemoteEntry;

namespace {

// A zip archive of the given entries (names ending in "/" are folders).
void WriteZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    // libzip does not create folders, so the parent must exist before the archive is opened.
    fs::create_directories(file.parent_path());
    int error = 0;
    // ZIP_TRUNCATE drops whatever archive is already at the path. A test that writes the same file
    // twice therefore gets only the entries of the second call.
    zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, body] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // zip_source_buffer keeps a pointer, and libzip reads the data only in zip_close, so each
        // body needs a copy that lives until then. The last argument of 1 hands the copy to
        // libzip, which releases it with free(), hence malloc and not new. The extra byte keeps
        // the request above zero for an empty body, where malloc might return null.
        char* copy = static_cast<char*>(std::malloc(body.size() + 1));
        std::memcpy(copy, body.data(), body.size());
        zip_source_t* src = zip_source_buffer(z, copy, body.size(), 1);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written to disk here. Before this call the entries are only queued, so a
    // failure to write shows up as a nonzero result of the close.
    ASSERT_EQ(zip_close(z), 0);
}

class VersionListTest : public testing::Test {
protected:
    fs::path WritableJson() const { return env.writable / VersionList::RemoteListJson("android"); }
    fs::path WritableZip() const { return env.writable / VersionList::RemoteListZip("android"); }
    ResEnv env;
};

TEST_F(VersionListTest, RemoteReadersAnswerTheirMissingValues) {
    ResService* s = env.Service();
    s->Reset();
    // No list loaded yet.
    EXPECT_FALSE(s->remoteJsonLoaded());
    EXPECT_EQ(s->GetRemoteResMd5("/a"), "");
    // The version is the reader that tells the two cases apart: -1 means no list is loaded, while
    // 0 means a list is loaded but gives no usable version for the path.
    EXPECT_EQ(s->GetRemoteResVersion("/a"), -1);
    EXPECT_EQ(s->GetRemoteResSize("/a"), 0);
    EXPECT_EQ(s->GetRemoteResCRC("/a"), "");

    // The entries cover real numbers, the same numbers as text, no fields at all, and fields of
    // the wrong kind. 4294967295 is the largest unsigned 32-bit value, so it would be lost in a
    // signed int.
    testing_support::WriteFile(WritableJson(), R"({
        "/numbers": {"md5": "AB12", "version": 12, "size": 300, "crc": 4294967295, "priority": 3},
        "/texts": {"md5": "cd34", "version": "12", "size": "300", "crc": "17", "priority": "3"},
        "/empty": {},
        "/odd": {"version": "twelve", "size": 1.5, "md5": 5}
    })");
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_TRUE(s->remoteJsonLoaded());
    EXPECT_EQ(s->GetRemoteResMd5("/numbers"), "AB12");
    EXPECT_EQ(s->GetRemoteResVersion("/numbers"), 12);
    EXPECT_EQ(s->GetRemoteResSize("/numbers"), 300);
    EXPECT_EQ(s->GetRemoteResCRC("/numbers"), "4294967295");
    EXPECT_EQ(s->GetRemoteResVersion("/texts"), 12);
    EXPECT_EQ(s->GetRemoteResSize("/texts"), 300);
    EXPECT_EQ(s->GetRemoteResCRC("/texts"), "17");
    // An entry without fields and a path that is not listed get the same answers, so callers
    // cannot tell them apart through these readers.
    for (const char* p : {"/empty", "/missing"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(s->GetRemoteResMd5(p), "");
        EXPECT_EQ(s->GetRemoteResVersion(p), 0);
        EXPECT_EQ(s->GetRemoteResSize(p), 0);
        EXPECT_EQ(s->GetRemoteResCRC(p), "");
    }
    // "twelve" is no number and 1.5 is no whole number, so both fall back to 0 instead of throwing
    // or rounding. The digest is read as text, which turns the number 5 into "5".
    EXPECT_EQ(s->GetRemoteResVersion("/odd"), 0);
    EXPECT_EQ(s->GetRemoteResSize("/odd"), 0);
    EXPECT_EQ(s->GetRemoteResMd5("/odd"), "5");
    // Lookups are by exact member name.
    EXPECT_EQ(s->GetRemoteResVersion("numbers"), 0);
}

TEST_F(VersionListTest, TheZipWinsAndIsExtractedOverTheJson) {
    // Each source lists a different path with a different version, so the lookups below show which
    // one was loaded and that the lists are not merged.
    env.PackagedRemoteList({{"/from/package", ResEnv::Entry("p", 1, 1)}});
    env.WritableRemoteList({{"/from/json", ResEnv::Entry("j", 2, 1)}});
    const std::string zipped = VersionList::WriteRemoteList({{"/from/zip", ResEnv::Entry("z", 3, 1)}});
    WriteZip(WritableZip(), {{"folder/", ""}, {"android_remote_file.json", zipped}});
    ResService* s = env.Service();
    s->Reset();

    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_EQ(s->GetRemoteResVersion("/from/zip"), 3);
    EXPECT_EQ(s->GetRemoteResVersion("/from/json"), 0);
    EXPECT_EQ(s->GetRemoteResVersion("/from/package"), 0);
    // The json in the writable folder now holds the zip's entry byte for byte. The folder entry in
    // front of it adds nothing to the result.
    EXPECT_EQ(testing_support::ReadFile(WritableJson()), zipped);
    // The zip goes once its list is loaded. If it stayed, each reload would extract it again over
    // the json.
    EXPECT_FALSE(fs::exists(WritableZip()));

    // The extracted json is the list from now on.
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_EQ(s->GetRemoteResVersion("/from/zip"), 3);
}

TEST_F(VersionListTest, WithNeitherTheScrambledPackagedCopyIsUsed) {
    env.PackagedRemoteList({{"/from/package", ResEnv::Entry("p", 4, 1)}});
    ResService* s = env.Service();
    s->Reset();
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_EQ(s->GetRemoteResVersion("/from/package"), 4);
    EXPECT_EQ(s->GetRemoteResMd5("/from/package"), Md5::OfText("p"));
    // Loading from the package does not leave a copy in the writable folder.
    EXPECT_FALSE(fs::exists(WritableJson()));
}

TEST_F(VersionListTest, ABrokenZipKeepsTheListHeldBeforeAndStaysForTheNextTry) {
    env.WritableRemoteList({{"/old", ResEnv::Entry("o", 5, 1)}});
    ResService* s = env.Service();
    s->Reset();
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    // The text starts with the signature of a zip entry, but the directory that closes a real
    // archive is missing, so it cannot be opened as one.
    testing_support::WriteFile(WritableZip(), "PK\x03\x04 this is not a whole archive");
    // The reload reports failure although the earlier json is still in the folder: a zip that is
    // present but broken does not fall through to the next source. The list in memory stays as it
    // was, so /old keeps version 5.
    EXPECT_FALSE(s->ReloadRemoteVersionJson());
    EXPECT_EQ(s->GetRemoteResVersion("/old"), 5);
    EXPECT_TRUE(fs::exists(WritableZip()));

    // Nothing loadable at all: no list, and the readers keep their "no list" answers.
    ResService::DestroyInstance();
    // The old instance would still hold its list in memory, so a new one is needed to see what
    // happens when no source is left.
    fs::remove(WritableZip());
    fs::remove(WritableJson());
    s = env.Service();
    s->Reset();
    EXPECT_FALSE(s->ReloadRemoteVersionJson());
    EXPECT_FALSE(s->remoteJsonLoaded());
    EXPECT_EQ(s->GetRemoteResVersion("/old"), -1);
}

TEST_F(VersionListTest, ThePacksOfTheOtherProcessorWidthAreLeftOut) {
    const std::string own = "/scriptspak/android/bytes/64bitv2/game.pak";
    const std::string other = "/scriptspak/android/bytes/32bitv2/game.pak";
    const std::string otherIndex = "/scriptspak/android/bytes/32bitv2/32bitv2";
    env.WritableRemoteList({{own, ResEnv::Entry("a", 1, 1)}, {other, ResEnv::Entry("b", 1, 1)},
                            {otherIndex, ResEnv::Entry("c", 1, 1)}});
    // The names include one that the list does not have, which must be ignored. The lambda refers
    // to the strings above, so it may run only while they exist.
    ResService::OtherBitPaks = [&] { return std::vector<std::string>{otherIndex, other, "/not/in/the/list"}; };
    ResService* s = env.Service();
    s->Reset();
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_EQ(s->GetRemoteResVersion(own), 1);
    EXPECT_EQ(s->GetRemoteResVersion(other), 0);
    EXPECT_EQ(s->GetRemoteResVersion(otherIndex), 0);
    // A path taken out of the list counts as needing no update, so the pack for the other width is
    // never asked for.
    EXPECT_FALSE(s->CheckIsNeedUpdate(other));

    // A failing source of names keeps every pack.
    ResService::OtherBitPaks = []() -> std::vector<std::string> { throw std::runtime_error("no list"); };
    // The filter runs again on every reload, starting from the whole list on disk, so the pack
    // left out before is back with version 1. The exception does not reach the caller and does not
    // fail the reload.
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    EXPECT_EQ(s->GetRemoteResVersion(other), 1);
}

TEST_F(VersionListTest, PackageFilesWrittenFromASourceFolderAreReadBack) {
    const fs::path source = env.dir / "source";
    testing_support::WriteFile(source / "assetbundle/android/ui/main", "ui bytes");
    testing_support::WriteFile(source / "config/table.txt", "a,b,c\n");
    testing_support::WriteFile(source / "empty.bin", "");
    // The version 21 and the priority 4 are given to each file found. Keys are the paths below the
    // source folder with a leading slash, the form the service looks up.
    const auto entries = VersionList::ScanFolder(source, 21, 4);
    ASSERT_EQ(entries.size(), 3u);
    const RemoteEntry& ui = entries.at("/assetbundle/android/ui/main");
    EXPECT_EQ(ui.md5, Md5::OfText("ui bytes"));
    EXPECT_EQ(ui.size, 8);
    // "ui bytes" has 8 characters. The expected value is worked out with zlib itself, starting
    // from 0, so the entry must carry a standard CRC-32.
    EXPECT_EQ(ui.crc, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>("ui bytes"), 8)));
    EXPECT_EQ(ui.version, 21);
    EXPECT_EQ(ui.priority, 4);
    // An empty file still gets an entry, with size 0, so it is not mistaken for a missing one.
    EXPECT_EQ(entries.at("/empty.bin").size, 0);

    // One set of entries feeds both the local and the remote list of the package. The rest of the
    // test reads them back through the service, so writer and readers must agree on the
    // scrambling.
    VersionList::WritePackageFiles(env.package, entries, 21, 3, ResEnv::kTextSeed);
    EXPECT_EQ(testing_support::ReadFile(env.package / "version/version.txt"), "21");
    EXPECT_EQ(testing_support::ReadFile(env.package / "version/rtype.txt"), "3");
    // Both lists are scrambled in the package.
    EXPECT_EQ(testing_support::ReadFile(env.package / "pack/rawpack/local_res.json").find("assetbundle"), std::string::npos);

    ResService* s = env.Service();
    s->Reset();
    EXPECT_EQ(s->GetLocalVersion(), 21);  // nothing stored yet: the package's number
    EXPECT_EQ(s->GetLocalJsonResVersion("/assetbundle/android/ui/main"), 21);
    EXPECT_EQ(s->GetLocalJsonResMd5("/config/table.txt"), Md5::OfText("a,b,c\n"));
    EXPECT_EQ(s->GetLocalFileList(),
              (std::vector<std::string>{"/assetbundle/android/ui/main", "/config/table.txt", "/empty.bin"}));
    ASSERT_TRUE(s->ReloadRemoteVersionJson());
    // The line "a,b,c" has 5 characters and the newline makes 6, so the size counts raw bytes.
    EXPECT_EQ(s->GetRemoteResSize("/config/table.txt"), 6);
    EXPECT_EQ(s->GetRemoteResCRC("/assetbundle/android/ui/main"), std::to_string(ui.crc));
    EXPECT_EQ(VersionList::ParseUInt32(s->GetRemoteResCRC("/empty.bin")), 0u);  // crc32 of nothing
}

TEST_F(VersionListTest, ABadPackagedListLeavesTheMapEmpty) {
    // The file exists but holds an array where a map from path to entry is expected. The service
    // must come up with no local files rather than fail in Reset.
    env.PackageFile("pack/rawpack/local_res.json", "[1, 2, 3]");
    ResService* s = env.Service();
    s->Reset();
    EXPECT_TRUE(s->GetLocalFileList().empty());
    EXPECT_EQ(s->GetLocalResourceStatus("/a"), LocalResourceStatus::RESOURCE_NOT_FOUND);
}

TEST(VersionListFormats, FieldsAreReadThroughTheirTextForm) {
    const nlohmann::json e = nlohmann::json::parse(
        R"({"n": 12, "s": "12", "f": 12.0, "neg": -3, "big": 4294967296, "word": "x12", "null": null, "b": true})");
    EXPECT_EQ(VersionList::FieldInt32(e, "n"), 12);
    EXPECT_EQ(VersionList::FieldInt32(e, "s"), 12);
    EXPECT_EQ(VersionList::FieldInt32(e, "f"), 12);
    EXPECT_EQ(VersionList::FieldInt32(e, "neg"), -3);
    // 4294967296 is 2 to the power 32. Cut down to 32 bits it would read as 0, so it has to be
    // refused as out of range.
    EXPECT_EQ(VersionList::FieldInt32(e, "big"), std::nullopt);
    EXPECT_EQ(VersionList::FieldInt32(e, "word"), std::nullopt);
    // Null and true have no text form here and count as absent, just like a member that is not
    // there.
    EXPECT_EQ(VersionList::FieldText(e, "null"), std::nullopt);
    EXPECT_EQ(VersionList::FieldText(e, "b"), std::nullopt);
    EXPECT_EQ(VersionList::FieldText(e, "missing"), std::nullopt);
    EXPECT_EQ(VersionList::ParseUInt32("4294967295"), 4294967295u);
    EXPECT_EQ(VersionList::ParseUInt32("4294967296"), std::nullopt);
    // A plain C conversion would wrap "-1" to 4294967295, so the sign must be refused.
    EXPECT_EQ(VersionList::ParseUInt32("-1"), std::nullopt);
    EXPECT_EQ(VersionList::ParseUInt32(""), std::nullopt);

    // White space around the number and a leading UTF-8 byte order mark are dropped, while a space
    // inside, a letter in front or a value beyond int is refused. The mark and the 5 are separate
    // literals because a hex escape would otherwise take the 5 as one more digit.
    const std::pair<const char*, std::optional<int>> versions[] = {
        {"37", 37}, {" 37\r\n", 37}, {"\xEF\xBB\xBF" "5", 5}, {"-1", -1}, {"", std::nullopt}, {"3 7", std::nullopt},
        {"v3", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : versions) EXPECT_EQ(VersionList::ParseVersionText(text), expected) << text;
    EXPECT_EQ(VersionList::WriteVersionText(-4), "-4");
}

TEST(VersionListFormats, TheDiffListIsReadOnlyWithAListMember) {
    EXPECT_EQ(VersionList::ReadDiffFileList(nlohmann::json::parse(R"({"x": 1})")), std::nullopt);
    EXPECT_EQ(VersionList::ReadDiffFileList(nlohmann::json::parse(R"({"diff_file_list": {"size": 3}})")), std::nullopt);
    EXPECT_EQ(VersionList::ReadDiffFileList(nlohmann::json::parse(R"({"diff_file_list": 5})")), std::nullopt);

    const auto diff = VersionList::ReadDiffFileList(nlohmann::json::parse(R"({"diff_file_list": {
        "list": {"/a": {"priority": 3, "md5": "m", "version": 9, "size": 100, "crc": 4000000000},
                 "/b": {"priority": 14}},
        "size": 100, "file_type": 1}})"));
    ASSERT_TRUE(diff);
    ASSERT_EQ(diff->list.size(), 2u);
    const DataInfo& a = diff->list.at("/a");
    EXPECT_EQ(a.priority, 3);
    EXPECT_EQ(a.md5, "m");
    EXPECT_EQ(a.version, 9);
    EXPECT_EQ(a.size, 100);
    // 4000000000 is above the signed limit of 2147483647, so the crc must be held unsigned all the
    // way through.
    EXPECT_EQ(a.crc, 4000000000u);
    // Fields left out of an entry keep their defaults and do not make the list invalid.
    EXPECT_EQ(diff->list.at("/b").md5, "");
    EXPECT_EQ(diff->size, 100);
    EXPECT_EQ(diff->file_type, FileType::ZipFile);

    // The writer gives back what the reader takes.
    const auto again = VersionList::ReadDiffFileList({{"diff_file_list", VersionList::WriteDiffFileList(*diff)}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->list.size(), 2u);
    EXPECT_EQ(again->list.at("/a").crc, 4000000000u);
    EXPECT_EQ(again->file_type, FileType::ZipFile);

    // Mapped by type: numbers must be numbers, md5 a string.
    for (const char* bad : {R"({"diff_file_list": {"list": {"/a": {"version": "9"}}}})",
                            R"({"diff_file_list": {"list": {"/a": {"md5": 5}}}})",
                            R"({"diff_file_list": {"list": {"/a": {"crc": -1}}}})",
                            R"({"diff_file_list": {"list": [], "size": 1}})",
                            R"({"diff_file_list": {"list": {}, "file_type": 7}})"}) {
        // A missing list gives nullopt, but a list with a wrong type in it throws. nlohmann's own
        // exceptions do not derive from std::runtime_error, so the reader has to raise that type
        // itself, and a typing error in the sample text would not pass as success.
        EXPECT_THROW(VersionList::ReadDiffFileList(nlohmann::json::parse(bad)), std::runtime_error) << bad;
    }
}

TEST(VersionListFormats, ZipEntriesAllGoToTheOneTarget) {
    testing_support::TempDir dir;
    const fs::path zip = dir / "list.zip";
    const fs::path target = dir / "out/list.json";
    WriteZip(zip, {{"first.json", "first"}, {"sub/", ""}, {"sub/second.json", "second"}});
    std::string error;
    // The names inside the archive play no part. Each file entry replaces the target in turn, so
    // "first" is overwritten by "second" and no sub folder appears. The out folder is made on the
    // way.
    ASSERT_TRUE(VersionList::ExtractZipToFile(zip.string(), target.string(), error)) << error;
    EXPECT_EQ(testing_support::ReadFile(target), "second");
    EXPECT_FALSE(fs::exists(dir / "out/sub"));

    // An entry above the size limit is refused and the target stays as it was.
    WriteZip(zip, {{"big.json", std::string(4096, 'x')}});
    // The entry has 4096 bytes against a limit of 1024. The target must not be opened for writing
    // before the size is known, or the earlier content would be lost.
    EXPECT_FALSE(VersionList::ExtractZipToFile(zip.string(), target.string(), error, 1024));
    EXPECT_NE(error.find("larger"), std::string::npos);
    EXPECT_EQ(testing_support::ReadFile(target), "second");
    EXPECT_FALSE(VersionList::ExtractZipToFile((dir / "none.zip").string(), target.string(), error));
}

}  // namespace
