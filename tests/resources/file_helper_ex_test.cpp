// The file service on real folders: package reads through the host, writable-first reads, writes
// that never leave half a file, copies, joins and zip extraction.
#include "resources/file_helper_ex.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/util.h"
#include "engine/application.h"
#include "foundation/data_encrypt.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<std::uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }
std::string S(const std::optional<std::vector<std::uint8_t>>& b) {
    return b ? std::string(b->begin(), b->end()) : "<none>";
}

// Files of a folder, as relative paths, recursively.
std::vector<std::string> Listing(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(e.path().lexically_relative(root).generic_string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives each test its own writable and package folder. The roots, the name map and the seed are
// static, so they are set before and cleared after each test.
class FileHelperExTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = Data().string();
        PathRoots::m_streaming_assets_path = Package().string();
        engine::Application::SetStreamingAssetsPath(Package().string());
        fs::create_directories(Data());
        fs::create_directories(Package());
        AssetBundleConfig::nameMap.clear();
        AssetBundleConfig::EncryptSeed = 0;
        // The log is a file in the writable folder, so it is opened only after the roots are set
        // and the folder exists.
        QLog::OpenLog();
    }
    void TearDown() override {
        // The log is closed first, while its folder is still there and the roots still point to
        // it.
        QLog::QuitGame();
        AssetBundleConfig::nameMap.clear();
        AssetBundleConfig::EncryptSeed = 0;
        engine::Application::SetStreamingAssetsPath("");
        PathRoots::m_persistent_data_path.clear();
        PathRoots::m_streaming_assets_path.clear();
    }
    fs::path Data() const { return dir / "data"; }
    fs::path Package() const { return dir / "package"; }
    // Closes the log so everything so far is on disk.
    std::string Log() {
        QLog::QuitGame();
        std::string text = ReadFile(Data() / "client.log");
        QLog::OpenLog();
        return text;
    }
    // The service is one shared instance, so whatever a test changes through static settings would
    // reach the next one without TearDown.
    FileHelperEx& files = *FileHelperEx::Instance();
    TempDir dir;
};

TEST_F(FileHelperExTest, PackageReadsUseStoredNamesAndAnswerNothingForMissingFiles) {
    WriteFile(Package() / "f00d", "mapped");
    WriteFile(Package() / "ui/plain", "plain");
    // Lies beside the package folder, exactly where "../secret" would lead.
    WriteFile(dir / "secret", "outside");
    // The keys begin with a slash, yet "ui/main" is found without one, so the lookup has to bring
    // both spellings to the same form.
    AssetBundleConfig::nameMap = {{"/ui/main", "f00d"}, {"t", "1"}};
    // A file without a mapping is read under its own name, and a doubled slash does no harm. A
    // backslash is not taken for a separator, and an empty path reads nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"ui/main", "mapped"},    {"/ui/main", "mapped"},   {"ui/plain", "plain"},
        {"/ui//plain", "plain"},  {"ui/missing", "<none>"}, {"../secret", "<none>"},
        {"/../secret", "<none>"}, {"ui\\plain", "<none>"},  {"", "<none>"},
    };
    for (auto [path, want] : cases) EXPECT_EQ(S(files.ReadAllBytesInStreamingAsset(path)), want) << path;
    EXPECT_EQ(files.ReadAllTextInStreamingAsset("ui/main").value_or("<none>"), "mapped");
    EXPECT_FALSE(files.ReadAllTextInStreamingAsset("nope"));
}

TEST_F(FileHelperExTest, ReadsPreferTheWritableCopyAndFallBackToThePackage) {
    WriteFile(Package() / "cfg/a.json", "packaged");
    WriteFile(Data() / "cfg/a.json", "downloaded");
    EXPECT_EQ(S(files.ReadFileByPath("cfg/a.json")), "downloaded");
    EXPECT_EQ(files.ReadAllText("/cfg/a.json").value_or(""), "downloaded");
    // With the writable copy gone, the same path shows the packaged file, so the choice is made
    // anew at each read.
    fs::remove(Data() / "cfg/a.json");
    EXPECT_EQ(S(files.ReadAllBytes("cfg/a.json")), "packaged");
    EXPECT_EQ(S(files.ReadFileByPath("cfg/none.json")), "<none>");

    // A folder in the file's place is no writable copy.
    fs::create_directories(Data() / "cfg/a.json");
    EXPECT_EQ(S(files.ReadFileByPath("cfg/a.json")), "packaged");

    // Paths that could leave the writable folder read nothing at all.
    WriteFile(dir / "secret", "outside");
    // The refusal also rules out the fallback: such a path is not looked up in the package either.
    // The drive letter counts as leaving the folder too.
    for (const char* bad : {"../secret", "/../secret", "cfg/../../secret", "C:/secret"})
        EXPECT_FALSE(files.ReadFileByPath(bad)) << bad;
}

TEST_F(FileHelperExTest, WriteFileMakesFoldersAndReplacesTheWholeFile) {
    const std::string target = (dir / "new/deep/file.bin").string();
    EXPECT_TRUE(FileHelperEx::WriteFile(B("a much longer first content"), target));
    // The second content is shorter on purpose: writing over the old file without cutting it would
    // leave the tail of the first.
    EXPECT_TRUE(FileHelperEx::WriteFile(B("short"), target));
    EXPECT_EQ(ReadFile(target), "short");
    // Empty content is a valid write and gives an empty file; it neither fails nor deletes the
    // target.
    EXPECT_TRUE(FileHelperEx::WriteFile(B(""), target));
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_EQ(Listing(dir / "new"), (std::vector<std::string>{"deep", "deep/file.bin"}));  // no temp files left
}

TEST_F(FileHelperExTest, FailedWritesKeepTheOldFile) {
    const std::string target = (dir / "keep/file.txt").string();
    ASSERT_TRUE(FileHelperEx::WriteFile(B("good old"), target));

    // The stream breaks half way: the old file stays whole, no temp file is left.
    int calls = 0;
    // Two bytes are delivered before the third call throws, so there is a partly written file that
    // has to be cleared away.
    FileHelperEx::StreamReader broken = [&](std::span<std::uint8_t> b) -> std::size_t {
        if (++calls > 2) throw std::runtime_error("connection reset");
        b[0] = 'x';
        return 1;
    };
    EXPECT_FALSE(FileHelperEx::WriteFile(broken, target));
    EXPECT_EQ(ReadFile(target), "good old");
    EXPECT_EQ(Listing(dir / "keep"), std::vector<std::string>{"file.txt"});

    // A reader that claims more than the buffer holds is refused the same way.
    FileHelperEx::StreamReader liar = [](std::span<std::uint8_t> b) { return b.size() + 1; };
    EXPECT_FALSE(FileHelperEx::WriteFile(liar, target));
    EXPECT_EQ(ReadFile(target), "good old");

    // A folder in the way of the target, a file in the way of its folder.
    fs::create_directories(dir / "keep/folder");
    // The content is fine in both calls and only the place is wrong, so the error must come back
    // as false and not as an exception.
    EXPECT_FALSE(FileHelperEx::WriteFile(B("x"), (dir / "keep/folder").string()));
    EXPECT_FALSE(FileHelperEx::WriteFile(B("x"), (dir / "keep/file.txt/inner").string()));
    EXPECT_FALSE(FileHelperEx::CreateParentDirectory((dir / "keep/file.txt/inner").string()));
    EXPECT_EQ(ReadFile(target), "good old");

    const std::string log = Log();
    // The spacing inside these messages is part of what is compared, so a change of wording has to
    // be made here as well.
    EXPECT_NE(log.find("WriteFile error   file[" + target + "]   error[connection reset]"), std::string::npos) << log;
    EXPECT_NE(log.find("CreateParentDirectory error   file[" + (dir / "keep/file.txt/inner").string() + "]    error["),
              std::string::npos)
        << log;
}

TEST_F(FileHelperExTest, StreamWritesCopyInChunksOfTheBuffer) {
    // 10,000 divides evenly by neither chunk: 2 * 4096 leaves 1808 and 1428 * 7 leaves 4, so both
    // runs end on a partly filled buffer.
    const std::string content(10000, 'q');
    struct Case {
        std::size_t buffer;  // 0: the service's own
        std::size_t chunk;
    };
    for (const Case c : {Case{0, 4096}, Case{7, 7}}) {
        std::size_t pos = 0;
        std::vector<std::size_t> asked;
        FileHelperEx::StreamReader read = [&](std::span<std::uint8_t> b) {
            asked.push_back(b.size());
            // Once all the content is handed out this gives 0, and a reader returning 0 marks the
            // end of the stream.
            const std::size_t n = std::min(b.size(), content.size() - pos);
            std::copy_n(content.data() + pos, n, b.data());
            pos += n;
            return n;
        };
        // For the first case the vector is empty, and the service then uses its own buffer of 4096
        // bytes.
        std::vector<std::uint8_t> buffer(c.buffer);
        const std::string target = (dir / ("s" + std::to_string(c.buffer))).string();
        ASSERT_TRUE(FileHelperEx::WriteFile(read, target, buffer));
        EXPECT_EQ(ReadFile(target), content);
        ASSERT_FALSE(asked.empty());
        // The whole buffer is offered on every call, also on the last ones, where less is left to
        // read.
        for (std::size_t a : asked) EXPECT_EQ(a, c.chunk);
    }
}

TEST_F(FileHelperExTest, RelativeWritesLandInTheWritableFolderOnly) {
    // Relative paths go below the writable folder with or without a leading slash. The absolute
    // variants further down take the path as it stands.
    files.WriteAllBytes("a/one.bin", B("1"));
    files.WriteAllText("/a/two.txt", "zwei \xc3\xa4");
    files.WriteAllBytesAbs((dir / "abs/three").string(), B("3"));
    files.WriteTmpDownloadJson((dir / "abs/tmp.json").string(), "{}");
    EXPECT_EQ(ReadFile(Data() / "a/one.bin"), "1");
    EXPECT_EQ(ReadFile(Data() / "a/two.txt"), "zwei \xc3\xa4");  // no byte-order mark
    EXPECT_EQ(ReadFile(dir / "abs/three"), "3");
    EXPECT_EQ(ReadFile(dir / "abs/tmp.json"), "{}");

    // These calls return nothing, so the only way to see a refusal is that no file turns up.
    for (const char* bad : {"../escape", "a/../../escape", "a\\..\\..\\escape", "/C:/escape"}) {
        files.WriteAllText(bad, "x");
        files.WriteAllBytes(bad, B("x"));
    }
    EXPECT_FALSE(fs::exists(dir / "escape"));
    EXPECT_FALSE(fs::exists(Data().parent_path() / "escape"));

    WriteFile(dir / "blocker", "file");
    files.WriteAllBytesAbs((dir / "blocker/x").string(), B("x"));
    // A failed write does not throw to the caller; the log line is its only trace.
    EXPECT_NE(Log().find("Write file " + (dir / "blocker/x").string() + " error: "), std::string::npos);
}

TEST_F(FileHelperExTest, ExportsCopyPackageFilesPlainOrDescrambled) {
    const std::string plain = "bundle bytes 0123456789";
    std::vector<std::uint8_t> scrambled = B(plain);
    // Scrambled with the same seed that is set below, so the export has to undo exactly this step
    // to give the plain text.
    DataEncrypt::EncryptDataSimplified(scrambled, static_cast<std::uint32_t>(scrambled.size()), 0xA5A5F00Du);
    WriteFile(Package() / "ab/x", plain);
    WriteFile(Package() / "ab/y", std::string(scrambled.begin(), scrambled.end()));

    // ExportFile copies the stored bytes as they are and does not look at the seed.
    EXPECT_TRUE(files.ExportFile("ab/x"));
    EXPECT_EQ(ReadFile(Data() / "ab/x"), plain);

    // Raw-data seed 0: written unchanged.
    EXPECT_TRUE(files.ExportDecryptFile("ab/x", "out/x0"));
    EXPECT_EQ(ReadFile(Data() / "out/x0"), plain);
    // From here on exports with decryption change the bytes, so the unscrambled ab/x had to be
    // compared before this line.
    AssetBundleConfig::EncryptSeed = 0xA5A5F00Du;
    EXPECT_TRUE(files.ExportDecryptFile("/ab/y", "/ab/y"));
    EXPECT_EQ(ReadFile(Data() / "ab/y"), plain);

    EXPECT_FALSE(files.ExportFile("ab/missing"));
    EXPECT_FALSE(files.ExportDecryptFile("ab/missing", "ab/missing"));
    EXPECT_FALSE(fs::exists(Data() / "ab/missing"));
    // The source exists, so it is the target path that makes this fail.
    EXPECT_FALSE(files.ExportDecryptFile("ab/x", "../x"));
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST_F(FileHelperExTest, ExportByPathKeepsAWritableCopyUnlessForced) {
    AssetBundleConfig::nameMap = {{"/lua/a.pak", "beef"}};
    WriteFile(Package() / "beef", "v2");
    // The package holds the file under its stored name, but the copy is written under the name
    // that was asked for.
    files.exportFileByPath("lua/a.pak", false);
    EXPECT_EQ(ReadFile(Data() / "lua/a.pak"), "v2");

    WriteFile(Data() / "lua/a.pak", "v1-downloaded");
    // Without force, an existing writable copy wins even if the package has different content, so
    // a downloaded file is not lost.
    files.exportFileByPath("lua/a.pak", false);
    EXPECT_EQ(ReadFile(Data() / "lua/a.pak"), "v1-downloaded");
    files.exportFileByPath("lua/a.pak", true);
    EXPECT_EQ(ReadFile(Data() / "lua/a.pak"), "v2");

    files.exportFileByPath("lua/none.pak", true);
    // Force does not help when the package has no such file, and no empty file is left in its
    // place.
    EXPECT_FALSE(fs::exists(Data() / "lua/none.pak"));
}

TEST_F(FileHelperExTest, CopyFileHonoursOverwrite) {
    const std::string src = (dir / "src.txt").string(), dst = (dir / "to/dst.txt").string();
    WriteFile(src, "new");
    // The missing source is noticed before anything is created at the destination.
    EXPECT_FALSE(FileHelperEx::CopyFile((dir / "nothing").string(), dst, true));
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_TRUE(FileHelperEx::CopyFile(src, dst, false));  // folder made
    EXPECT_EQ(ReadFile(dst), "new");

    WriteFile(dst, "old");
    EXPECT_FALSE(FileHelperEx::CopyFile(src, dst, false));
    EXPECT_EQ(ReadFile(dst), "old");
    EXPECT_TRUE(FileHelperEx::CopyFile(src, dst, true));
    EXPECT_EQ(ReadFile(dst), "new");
    // Neither the refused copy nor the replacing one leaves a temporary file behind.
    EXPECT_EQ(Listing(dir / "to"), std::vector<std::string>{"dst.txt"});
    EXPECT_NE(Log().find("CopyFile error    from[" + src + "]   to[" + dst + "] error[destination exists]"),
              std::string::npos);
}

TEST_F(FileHelperExTest, FileConcatJoinsInOrderOrLeavesTheDestinationAlone) {
    WriteFile(dir / "p1", "one,");
    WriteFile(dir / "p2", "two,");
    WriteFile(dir / "p3", "three");
    const std::string dst = (dir / "joined/all").string();
    // Builds the source list in the order given; the first name in is the first one joined.
    auto queue = [&](std::initializer_list<const char*> names) {
        std::queue<std::string> q;
        for (const char* n : names) q.push((dir / n).string());
        return q;
    };
    EXPECT_TRUE(FileHelperEx::FileConcat(dst, queue({"p1", "p2", "p3"}), false));
    EXPECT_EQ(ReadFile(dst), "one,two,three");

    EXPECT_FALSE(FileHelperEx::FileConcat(dst, queue({"p3"}), false));  // exists, no overwrite
    EXPECT_EQ(ReadFile(dst), "one,two,three");

    // A missing source: the old destination stays as it was and nothing half-joined is left.
    EXPECT_FALSE(FileHelperEx::FileConcat(dst, queue({"p1", "gone", "p3"}), true));
    EXPECT_EQ(ReadFile(dst), "one,two,three");
    const std::string fresh = (dir / "joined/fresh").string();
    EXPECT_FALSE(FileHelperEx::FileConcat(fresh, queue({"p1", "gone"}), false));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(Listing(dir / "joined"), std::vector<std::string>{"all"});

    // The result follows the queue and not the names: "three" and then "one,".
    EXPECT_TRUE(FileHelperEx::FileConcat(dst, queue({"p3", "p1"}), true));
    EXPECT_EQ(ReadFile(dst), "threeone,");
    EXPECT_NE(
        Log().find("FileConcat error  to file[" + dst + "]    error[missing source " + (dir / "gone").string() + "]"),
        std::string::npos);
}

// Writes a zip with the given entries; names ending in "/" are folders.
void MakeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << err;
    for (const auto& [name, data] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // libzip does not copy this buffer and reads it only in zip_close, so the entries have to
        // stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name << ": " << zip_strerror(z);
    }
    // Until this call nothing has been written; the archive comes into being here.
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(FileHelperExTest, UnzipExtractsBelowTheTarget) {
    const fs::path zip = dir / "good.zip";
    // With 100,000 bytes an extraction that stops after its first chunk is noticed, which the
    // short entries would not show.
    const std::string big(100000, 'z');
    MakeZip(zip, {{"a.txt", "alpha"}, {"empty/", ""}, {"sub/deep/b.txt", "beta"}, {"big.bin", big}});
    const fs::path target = dir / "out/here";
    EXPECT_TRUE(FileHelperEx::UnzipToDirectory(target.string(), zip.string()));
    // The archive has no entries for sub and sub/deep, so those folders come from the path of the
    // file. "empty" holds nothing and exists only because of its own entry.
    EXPECT_EQ(Listing(target),
              (std::vector<std::string>{"a.txt", "big.bin", "empty", "sub", "sub/deep", "sub/deep/b.txt"}));
    EXPECT_EQ(ReadFile(target / "a.txt"), "alpha");
    EXPECT_EQ(ReadFile(target / "sub/deep/b.txt"), "beta");
    EXPECT_EQ(ReadFile(target / "big.bin"), big);

    EXPECT_FALSE(FileHelperEx::UnzipToDirectory(target.string(), (dir / "missing.zip").string()));
    WriteFile(dir / "junk.zip", "this is not a zip archive at all");
    EXPECT_FALSE(FileHelperEx::UnzipToDirectory(target.string(), (dir / "junk.zip").string()));
    EXPECT_NE(Log().find("UnzipToDirectory  zipfile[" + (dir / "junk.zip").string() + "]    targetpath[" +
                         target.string() + "]   error["),
              std::string::npos);
}

TEST_F(FileHelperExTest, UnzipRefusesEntriesThatWouldLeaveTheTarget) {
    const fs::path zip = dir / "evil.zip";
    // Each entry tries another way out or another odd form: a parent step, a root, a drive,
    // backslashes, a parent step behind a folder, a "." segment and a folder entry.
    const std::vector<std::string> evil = {"../x", "/abs", "C:/x", "a\\..\\b", "ok/../../y", "./z", "../up/"};
    std::vector<std::pair<std::string, std::string>> entries = {{"fine.txt", "fine"}};
    for (const auto& e : evil) entries.push_back({e, "evil"});
    MakeZip(zip, entries);

    const fs::path target = dir / "t/inner";
    // A single refused entry makes the whole call fail, but the entries that are in order are
    // still extracted.
    EXPECT_FALSE(FileHelperEx::UnzipToDirectory(target.string(), zip.string()));
    // The good entry is there and nothing else anywhere in the tree.
    EXPECT_EQ(Listing(target), std::vector<std::string>{"fine.txt"});
    // The target lies one level down, so that "../x", "../up/" and "ok/../../y" would show up in
    // this listing.
    EXPECT_EQ(Listing(dir / "t"), (std::vector<std::string>{"inner", "inner/fine.txt"}));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists("/abs"));

    const std::string log = Log();
    // All seven are named in the log, so extraction goes on after the first refusal instead of
    // stopping there.
    for (const auto& e : evil)
        EXPECT_NE(log.find("targetpath[" + target.string() + "]   error[refused entry \"" + e + "\": "),
                  std::string::npos)
            << e << "\n"
            << log;
}

}  // namespace
