// The package builder: what it writes, read back with the client's own readers, and how it turns
// down bad input.
#include "tools/xpack/xpack.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/asset_bundle_config.h"
#include "core/package_settings.h"
#include "foundation/data_encrypt.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Gives the bytes a scrambled file should hold. The encryption works in place on the buffer, so
// the text is copied into one first and copied back after.
std::string Scrambled(std::string text, std::uint32_t seed) {
    std::vector<std::uint8_t> b(text.begin(), text.end());
    DataEncrypt::EncryptDataSimplified(b, static_cast<std::uint32_t>(b.size()), seed);
    return std::string(b.begin(), b.end());
}

// Reads a package's map file with the client's own reader. The seed must be the one the package
// was built with; the default fits builds that set none.
AssetBundleConfig::NameMap ReadMap(const fs::path& file, std::uint32_t seed = PackageSettings::kDefaultMapFileSeed) {
    std::string raw = ReadFile(file);
    std::vector<std::uint8_t> b(raw.begin(), raw.end());
    return AssetBundleConfig::ReadMapFile(b, seed);
}

// Lists regular files only, as paths below root with forward slashes. The sort is needed because
// directory iteration has no fixed order.
std::vector<std::string> Listing(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(e.path().lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(XpackPatterns, MatchWithinAndAcrossLevels) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"platform/platform.lua", "platform/platform.lua", true},
        {"/platform/platform.lua", "platform/platform.lua", true},
        {"platform/platform.lua", "platform/platform.luac", false},
        {"scriptspak/*.lua", "scriptspak/engineconfig.lua", true},
        {"scriptspak/*.lua", "scriptspak/sub/engineconfig.lua", false},
        {"*", "top", true},
        {"*", "a/b", false},
        {"pack/**", "pack/rawpack/local_res.json", true},
        {"pack/**", "packs/x", false},
        {"**/*.json", "local_res.json", true},
        {"**/*.json", "pack/rawpack/local_res.json", true},
        {"**/*.json", "pack/rawpack/local_res.jsonx", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/xb", false},
        {"ui/*/main", "ui/android/main", true},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xpack::MatchPattern(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

// Gives each test a small source tree in a temporary folder of its own. The output folder is only
// named here and not created, so a test can tell whether the tool wrote anything.
class XpackTest : public ::testing::Test {
protected:
    // Six files that differ in how they can be packed: two Lua files and a JSON list as texts, a
    // bundle, a plain note, and a file of zero bytes in the top folder.
    void SetUp() override {
        WriteFile(Src() / "platform/platform.lua", "PlatformTable = {}\n");
        WriteFile(Src() / "scriptspak/engineconfig.lua", "ConfigTable = {}\n");
        WriteFile(Src() / "pack/rawpack/local_res.json", R"({"/ui/main":{"version":3}})");
        WriteFile(Src() / "assetbundle/android/ui/main", "bundle-bytes-0123");
        WriteFile(Src() / "misc/notes.txt", "plain notes");
        WriteFile(Src() / "empty", "");
    }
    fs::path Src() const { return dir / "src"; }
    fs::path Out() const { return dir / "out"; }
    // The arguments leave out the program name, so the first one is the command. err is
    // overwritten on each call.
    int Run(std::vector<std::string> args, std::string* err = nullptr) {
        std::ostringstream o, e;
        const int rc = xpack::Run(args, o, e);
        if (err) *err = e.str();
        return rc;
    }
    TempDir dir;
};

// Calls BuildPackage directly with every choice spelled out, then checks the report, the set of
// files on disk, their bytes and finally the map.
TEST_F(XpackTest, WritesScrambledTextsRawDataStoredNamesAndTheMap) {
    xpack::PackageOptions o;
    o.source = Src();
    o.out = Out();
    o.id = "com.example.game";
    // The pack time is also the seed for the text files, as the expected bytes below show; raw
    // files use rawSeed instead.
    o.packTime = 1700000000;
    o.rawSeed = 0xDEADBEEFu;
    o.offset = 128;
    o.text = {"platform/*.lua", "scriptspak/*.lua", "pack/rawpack/local_res.json"};
    o.raw = {"assetbundle/**"};
    // Mapping is independent of scrambling. The bundle is both raw and mapped, so it is scrambled
    // and renamed; the note is only renamed; "empty" matches no pattern and is copied as it is.
    o.mapped = {"assetbundle/**", "misc/notes.txt"};
    const xpack::PackageReport report = xpack::BuildPackage(o);
    EXPECT_EQ(report.mapFile, "com.example.game");
    // Counts the six source files. The map file comes on top, which makes seven files on disk.
    ASSERT_EQ(report.files.size(), 6u);

    // Stored names are made from the path with a leading slash, in the same form as the keys of
    // the map.
    const std::string bundleName = xpack::StoredName("/assetbundle/android/ui/main");
    const std::string notesName = xpack::StoredName("/misc/notes.txt");
    EXPECT_EQ(bundleName.size(), 32u);
    EXPECT_NE(bundleName, notesName);
    std::vector<std::string> files = {bundleName,
                                      notesName,
                                      "com.example.game",
                                      "empty",
                                      "pack/rawpack/local_res.json",
                                      "platform/platform.lua",
                                      "scriptspak/engineconfig.lua"};
    // Listing returns sorted paths and the stored names can fall anywhere among them, so the
    // expected list is sorted as well.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(Listing(Out()), files);

    EXPECT_EQ(ReadFile(Out() / "platform/platform.lua"), Scrambled("PlatformTable = {}\n", 1700000000));
    EXPECT_EQ(ReadFile(Out() / "pack/rawpack/local_res.json"), Scrambled(R"({"/ui/main":{"version":3}})", 1700000000));
    EXPECT_EQ(ReadFile(Out() / bundleName), Scrambled("bundle-bytes-0123", 0xDEADBEEFu));
    EXPECT_EQ(ReadFile(Out() / notesName), "plain notes");
    EXPECT_EQ(ReadFile(Out() / "empty"), "");

    // The map holds three settings and one entry for each mapped file. Files that keep their own
    // path, such as the scripts, have no entry. Numbers are stored as decimal text, so 0xDEADBEEF
    // becomes "3735928559".
    const AssetBundleConfig::NameMap expected = {{"offset", "128"},
                                                 {"t", "1700000000"},
                                                 {"seed", std::to_string(0xDEADBEEFu)},
                                                 {"/assetbundle/android/ui/main", bundleName},
                                                 {"/misc/notes.txt", notesName}};
    EXPECT_EQ(ReadMap(Out() / "com.example.game"), expected);
}

TEST_F(XpackTest, CommandLineBuildsWithDefaultsAndTheMapSeedSetting) {
    std::string err;
    ASSERT_EQ(Run({"package", "--id", PackageSettings::kDefaultPackageId, "--source", Src().string(), "--out", Out().string(),
                   "--map-seed", "0x10", "--time", "9"},
                  &err),
              0)
        << err;
    // The map is read with seed 16, since --map-seed accepts hexadecimal. No --map pattern was
    // given, so only the three settings are there, with offset and seed at 0.
    const AssetBundleConfig::NameMap m = ReadMap(Out() / PackageSettings::kDefaultPackageId, 0x10);
    EXPECT_EQ(m, (AssetBundleConfig::NameMap{{"offset", "0"}, {"t", "9"}, {"seed", "0"}}));
    EXPECT_EQ(ReadFile(Out() / "misc/notes.txt"), "plain notes");

    // Without a time the pack time is now; without --map-seed the environment's setting applies.
    ::setenv(PackageSettings::kMapFileSeedEnv, "4660", 1);
    const fs::path out2 = dir / "out2";
    // The result is kept and asserted only after the variable is removed. A fatal assertion before
    // that would leave the setting in place for later tests in this process.
    const int rc =
        Run({"package", "--id", PackageSettings::kDefaultPackageId, "--source", Src().string(), "--out", out2.string()}, &err);
    ::unsetenv(PackageSettings::kMapFileSeedEnv);
    ASSERT_EQ(rc, 0) << err;
    // Reading with 4660 works only if the build took its seed from the environment.
    const std::uint64_t t = AssetBundleConfig::MapNumber(ReadMap(out2 / PackageSettings::kDefaultPackageId, 4660), "t");
    // The lower limit is a moment in 2020, in seconds since 1970, so a time left at zero would
    // fail.
    EXPECT_GT(t, 1600000000u);

    std::ostringstream help;
    EXPECT_EQ(xpack::Run({"--help"}, help, help), 0);
    EXPECT_NE(help.str().find("usage: xpack package --source DIR --out DIR --id ID"), std::string::npos);
}

TEST_F(XpackTest, BadInputExitsWithTwoAndWritesNothing) {
    // Makes an output folder that is not empty, for the case that must refuse it.
    WriteFile(dir / "full/old", "x");
    const std::string src = Src().string(), out = Out().string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Where --id appears twice the later value counts, so the "g" before it does not matter. The
    // id is the map file's name and so must not clash with the folder "misc" or the file "empty".
    // 4294967296 is 2^32, one more than a 32-bit seed can hold. In the last case misc/notes.txt
    // matches both patterns, and a file cannot be scrambled in two ways.
    const std::vector<Case> cases = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"package", "--out", out}, "--source is required"},
        {{"package", "--source", src}, "--out is required"},
        {{"package", "--source", src, "--out", out}, "--id is required"},
        {{"package", "--id", "g", "--source", src, "--out"}, "--out needs a value"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--fast", "1"}, "unknown option \"--fast\""},
        {{"package", "--id", "g", "--source", src, "--out", out, "stray"}, "unexpected argument \"stray\""},
        {{"package", "--id", "g", "--source", (dir / "nope").string(), "--out", out}, "is not a folder"},
        {{"package", "--id", "g", "--source", src, "--out", (dir / "full").string()}, "exists and is not an empty folder"},
        {{"package", "--id", "g", "--source", src, "--out", (Src() / "pkg").string()},
         "output folder lies inside the source folder"},
        {{"package", "--id", "g", "--source", src, "--out", src + "/"}, "output folder lies inside the source folder"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--id", "a/b"}, "package id \"a/b\" is not a plain file name"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--id", "misc"}, "is also a folder of"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--id", "empty"}, "stored name \"empty\""},
        {{"package", "--id", "g", "--source", src, "--out", out, "--seed", "-1"}, "--seed needs an unsigned number"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--seed", "4294967296"}, "--seed needs an unsigned number"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--time", "soon"}, "--time needs an unsigned number"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--text", "scripts/*.lua"}, "matches no file"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--map", ""}, "--map needs a non-empty pattern"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--raw", "misc/*"}, "--raw needs a non-zero --seed"},
        {{"package", "--id", "g", "--source", src, "--out", out, "--seed", "3", "--raw", "misc/*", "--text", "**/*.txt"},
         "selected by both --text and --raw"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, &err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Each refusal must also point the user to the help text.
        EXPECT_NE(err.find("xpack --help"), std::string::npos) << err;
    }
    // Checked after the whole loop: no case may have created the output folder, and the file in
    // the full folder is still there alone.
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_FALSE(fs::exists(Src() / "pkg"));
    EXPECT_EQ(Listing(dir / "full"), std::vector<std::string>{"old"});

    ::setenv(PackageSettings::kMapFileSeedEnv, "12abc", 1);
    std::string err;
    // Digits followed by letters are refused as a whole; the seed is not quietly read as 12.
    EXPECT_EQ(Run({"package", "--id", "g", "--source", src, "--out", out}, &err), 2);
    ::unsetenv(PackageSettings::kMapFileSeedEnv);
    EXPECT_NE(err.find("XC_MAP_FILE_SEED is not a 32-bit number"), std::string::npos) << err;

    // On Linux a backslash is an ordinary character in a file name, so this file can be created.
    // It stays in the source tree and would make any later build fail, so this check has to come
    // last.
    WriteFile(Src() / "bad\\name", "x");
    EXPECT_EQ(Run({"package", "--id", "g", "--source", src, "--out", out}, &err), 2);
    EXPECT_NE(err.find("source file \"bad\\name\" cannot be packaged: backslash in path"), std::string::npos) << err;
}

// The installed tool itself, next to this test binary in the build tree.
TEST_F(XpackTest, TheToolExitsWithTwoOnBadInput) {
    // The path is worked out from the running test binary: two levels up is the build tree,
    // whatever the current folder is. If the tool was not built, the test is skipped instead of
    // failing.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/xpack/xpack";
    if (!fs::exists(tool)) GTEST_SKIP() << "xpack is not built at " << tool;
    // std::system returns a wait status and not the exit code, so it has to be unpacked. A shell
    // that did not end normally gives -1, which matches none of the expected codes.
    auto status = [&](const std::string& args) {
        const int raw = std::system((tool.string() + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("package --source '" + Src().string() + "'"), 2);
    EXPECT_EQ(status("frobnicate"), 2);
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(status("package --source '" + Src().string() + "' --out '" + Out().string() + "' --id com.xc.demo --time 5"), 0);
    // The map file is named after the package id, so this holds only while kDefaultPackageId
    // equals the "com.xc.demo" passed above.
    EXPECT_TRUE(fs::exists(Out() / PackageSettings::kDefaultPackageId));
}

}  // namespace
