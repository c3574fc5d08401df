// Which packaged files the first-open export and the on-demand export may copy out: the path
// tests over every spelling, ".." refused by all of them, and the first-open prefixes read from
// the engine configuration of a real Lua host.
#include <gtest/gtest.h>

#include "core/lua_script_mgr.h"
#include "foundation/data_encrypt.h"
#include "foundation/singleton.h"
#include "resources/export_file_rules.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;

namespace {

// One spelling of a path with the answers expected from the three path functions: normal for the
// normalised form, exportable for the on-demand test, relative for the part below the export root.
struct PathCase {
    const char* path;
    const char* normal;
    bool exportable;
    const char* relative;
};

TEST(ExportFileRules, PathTestsNormaliseEverySpellingAndRefuseParentSegments) {
    const PathCase cases[] = {
        {"", "", false, ""},
        {"  /assetbundle/android/ui/main \t", "assetbundle/android/ui/main", true, "ui/main"},
        {"//assetbundle/ios/x", "assetbundle/ios/x", true, "x"},
        {"\\ASSETBUNDLE\\Android\\Shader\\Main", "ASSETBUNDLE/Android/Shader/Main", true, "Shader/Main"},
        {"scriptspak/android/bytes/64bit/game.pak", "scriptspak/android/bytes/64bit/game.pak", true, "64bit/game.pak"},
        {"scriptspak/ios/bytes/a", "scriptspak/ios/bytes/a", true, "a"},
        {"scriptspak/android/game.pak", "scriptspak/android/game.pak", false, "scriptspak/android/game.pak"},
        {"misc/android/vyr.bytes", "misc/android/vyr.bytes", false, "misc/android/vyr.bytes"},
        {"assetbundle/pc/x", "assetbundle/pc/x", false, "assetbundle/pc/x"},
        {"assetbundle/android", "assetbundle/android", false, "assetbundle/android"},
        // A name that only looks like a parent is a plain name.
        {"assetbundle/android/..x/y", "assetbundle/android/..x/y", true, "..x/y"},
        // Climbing out of the writable folder: refused by all three.
        {"assetbundle/android/../../x", "", false, ""},
        {"assetbundle\\android\\..\\..\\x", "", false, ""},
        {"/assetbundle/android/ui/..", "", false, ""},
        {"..", "", false, ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Normalising trims blanks and leading slashes and turns backslashes round, but keeps
        // capitals; only the comparison with the roots ignores case. A refused path comes back
        // empty.
        EXPECT_EQ(ExportFileRules::NormalizePathForExport(c.path), c.normal);
        EXPECT_EQ(ExportFileRules::CanExportOnDemand(c.path), c.exportable);
        // A path outside the export roots has no relative part and comes back whole in its
        // normalised form.
        EXPECT_EQ(ExportFileRules::GetExportRelativePath(c.path), c.relative);
    }
}

class FirstOpenPrefixes : public testing::Test {
protected:
    FirstOpenPrefixes() {
        QLog::OpenLog();
        // The prefixes are static and are read once, so they are forgotten before and after each
        // test; otherwise the first configuration read would decide for every later test.
        ExportFileRules::ForgetFirstOpenExportPrefixes();
        LuaScriptMgr::Instance()->Start();
    }
    ~FirstOpenPrefixes() override {
        // A test may destroy the singletons itself, so there need not be a host left to shut down.
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        ExportFileRules::ForgetFirstOpenExportPrefixes();
    }
    // Replaces the whole global table. The rules take notice only when they next read the
    // prefixes, not at this call.
    void Config(const std::string& table) { LuaScriptMgr::Current()->DoString("ConfigTable = " + table); }
    std::string Log() const { return testing_support::ReadFile(env.writable / "client.log"); }

    ResEnv env;
};

TEST_F(FirstOpenPrefixes, ConfiguredPrefixesSelectFilesBelowTheRootsOnly) {
    Config(R"({ first_open_export_prefixes = "ui/,\\shader;ui/" })");
    // This first question makes the rules read the configuration. Comma and semicolon both
    // separate, the Lua text holds one backslash before shader, which is dropped, and the repeated
    // "ui/" is kept once.
    EXPECT_TRUE(ExportFileRules::IsFirstOpenRequiredExportFile("assetbundle/android/shader/main"));
    EXPECT_EQ(ExportFileRules::s_firstOpenExportPrefixes, (std::vector<std::string>{"ui/", "shader"}));
    EXPECT_FALSE(ExportFileRules::s_useAllOnFirstOpenWhenNoConfig);
    EXPECT_NE(Log().find("FirstOpenExportPrefixes count:2 config:ui/,shader"), std::string::npos);

    EXPECT_TRUE(ExportFileRules::IsFirstOpenRequiredExportFile("/assetbundle/ios/UI/login"));  // case ignored
    // A prefix without a closing slash matches the beginning of a name, so "shader" also selects
    // shaderpack, while "ui/" selects only what is inside that folder.
    EXPECT_TRUE(ExportFileRules::IsFirstOpenRequiredExportFile("scriptspak/android/bytes/shaderpack"));
    EXPECT_FALSE(ExportFileRules::IsFirstOpenRequiredExportFile("assetbundle/android/model/a"));
    // The prefix is compared with the part below an export root, and misc is not one.
    EXPECT_FALSE(ExportFileRules::IsFirstOpenRequiredExportFile("misc/ui/a"));
    EXPECT_FALSE(ExportFileRules::IsFirstOpenRequiredExportFile("assetbundle/android/ui/../../../x"));

    // Read once: a new configuration counts only after the list is forgotten, as a new process
    // (a fresh singleton state) forgets it.
    Config(R"({ first_open_export_prefixes = "model" })");
    EXPECT_FALSE(ExportFileRules::IsFirstOpenRequiredExportFile("assetbundle/android/model/a"));
    // This also destroys the Lua host, so a new one has to be started before the next Config.
    SingletonRegistry::DestroyAll();
    LuaScriptMgr::Instance()->Start();
    Config(R"({ first_open_export_prefixes = "model\r\nfx|/ui/" })");
    EXPECT_TRUE(ExportFileRules::IsFirstOpenRequiredExportFile("assetbundle/android/model/a"));
    // Line breaks and "|" separate as well, the gap between \r and \n adds no empty prefix, and
    // the leading slash of "/ui/" is dropped.
    EXPECT_EQ(ExportFileRules::s_firstOpenExportPrefixes, (std::vector<std::string>{"model", "fx", "ui/"}));
}

TEST_F(FirstOpenPrefixes, NoUsableSettingExportsEverythingExportable) {
    struct Case {
        const char* table;
        const char* line;
    };
    const Case cases[] = {
        {"{}", "FirstOpenExportPrefixes not configured, use full first-open export"},
        {R"({ first_open_export_prefixes = "" })", "FirstOpenExportPrefixes not configured, use full first-open export"},
        {R"({ first_open_export_prefixes = { "ui/" } })", "Read first_open_export_prefixes error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Without this, the second and third tables would never be read.
        ExportFileRules::ForgetFirstOpenExportPrefixes();
        Config(c.table);
        EXPECT_TRUE(ExportFileRules::IsFirstOpenRequiredExportFile("assetbundle/android/model/a"));
        EXPECT_TRUE(ExportFileRules::s_useAllOnFirstOpenWhenNoConfig);
        // Exporting everything still means everything below the export roots.
        EXPECT_FALSE(ExportFileRules::IsFirstOpenRequiredExportFile("misc/a"));
        EXPECT_NE(Log().find(c.line), std::string::npos);
    }
    // The loop compares only the beginning of this line; here the reason is checked too.
    EXPECT_NE(Log().find("Read first_open_export_prefixes error: a table has no text form"), std::string::npos);
}

TEST(ExportFileRulesOnDemand, TheResourceServiceNeverExportsAPathThatClimbsOut) {
    ResEnv env;
    constexpr std::uint32_t kRawSeed = 0x2468aceu;
    Bytes scrambled = ToBytes("escaped bytes");
    // The stored bytes, the listed md5, the seed and the name map all fit together, so that
    // nothing but the path itself can be the cause of the refusal.
    DataEncrypt::EncryptDataSimplified(scrambled, static_cast<std::uint32_t>(scrambled.size()), kRawSeed);
    const std::string climbing = "/assetbundle/android/../../x";
    env.PackageBytes("stored/x", scrambled);
    // Even a package whose own list and name map carry the path.
    env.PackagedList({{climbing, PathInfo(3, Md5::OfText("escaped bytes"))}});
    AssetBundleConfig::EncryptSeed = kRawSeed;
    AssetBundleConfig::nameMap = {{climbing, "stored/x"}};
    ResService* s = env.Service();
    s->Reset();
    // If no export were needed, the refusals below would prove nothing about the path.
    ASSERT_TRUE(s->NeedPackageExport());
    EXPECT_FALSE(s->TryExportPackageResOnDemand(climbing));
    EXPECT_FALSE(s->TryExportPackageResOnDemand("assetbundle/android/../../x"));
    // The two ".." cancel assetbundle and android, which puts the file at writable/x; the folder
    // above is checked as well.
    EXPECT_FALSE(fs::exists(env.writable.parent_path() / "x"));
    EXPECT_FALSE(fs::exists(env.writable / "x"));
    // No row was written either: an unknown path answers version 0.
    EXPECT_EQ(s->GetLocalDBResVersion(climbing), 0);
}

}  // namespace
