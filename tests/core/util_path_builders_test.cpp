#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/util.h"
#include "tests/support/temp_dir.h"

namespace {

class PathBuilders : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str() + "/data";
        PathRoots::m_streaming_assets_path = dir.str() + "/package";
        Util::ClearUrlCache();
        AssetBundleConfig::nameMap.clear();
    }
    void TearDown() override {
        AssetBundleConfig::nameMap.clear();
        ClientInfo::resRoot.clear();
        ClientInfo::resRootBak.clear();
        ClientInfo::bOpenUrlRewrite = false;
        Util::ClearUrlCache();
    }
    testing_support::TempDir dir;
};

TEST_F(PathBuilders, StripFirstSplashAndAssetKeys) {
    const std::pair<const char*, const char*> strip[] = {{"/a/b", "a/b"}, {"//a", "/a"}, {"a//b", "a/b"}, {"", ""}};
    for (auto [in, out] : strip) EXPECT_EQ(Util::StripFirstSplash(in), out) << in;
    EXPECT_EQ(Util::GetAssetPath("sound/hit"), "/assetbundle/android/sound/hit");
    EXPECT_EQ(Util::GetAssetPath("/map/map"), "/assetbundle/android/map/map");
    EXPECT_EQ(Util::GetAssetPath("map/map"), "/assetbundle/android/map/map");
}

TEST_F(PathBuilders, DownloadUrlForms) {
    struct Case {
        const char* root;
        const char* bak;
        bool rewrite;
        bool useBak;
        const char* url;
        int version;
        const char* expected;
    };
    const Case cases[] = {
        {"http://R", "", true, false, "assetbundle/android/ui/main", 12,
         "http://R/mobileclient_version_12//assetbundle/android/ui/main?v=12"},
        {"/sd/res", "", false, false, "assetbundle/android/ui/main", 12, "/sd/res/assetbundle/android/ui/main?v=12"},
        {"http://R", "", false, false, "assetbundle/android/ui/main", 12, "http://R//assetbundle/android/ui/main?v=12"},
        {"http://R", "", false, true, "/a", 0, "http://R//a?v=0"},  // no backup root: the main one
        {"http://R", "http://B", false, true, "/a", 7, "http://B//a?v=7"},
        {"http://R", "http://B", false, false, "/a", 7, "http://R//a?v=7"},
        {"http://R/", "", false, false, "a", 3, "http://R///a?v=3"},  // the root is taken as stored
    };
    for (const auto& c : cases) {
        ClientInfo::resRoot = c.root;
        ClientInfo::resRootBak = c.bak;
        ClientInfo::bOpenUrlRewrite = c.rewrite;
        EXPECT_EQ(Util::GetHTTPDownloadPath(c.url, c.version, c.useBak), c.expected) << c.root << " " << c.url;
    }
}

TEST_F(PathBuilders, ReadableAndStreamPathsPreferTheWritableFile) {
    AssetBundleConfig::nameMap["/ui/main"] = "f00d";
    testing_support::WriteFile(dir / "data/ui/here", "x");
    EXPECT_EQ(Util::GetReadablePath("ui/here", true), dir.str() + "/data/ui/here");
    EXPECT_EQ(Util::GetReadablePath("ui/main", true), dir.str() + "/package/f00d");
    EXPECT_EQ(Util::GetReadablePath("ui/main", false), dir.str() + "/package/ui/main");
    EXPECT_EQ(Util::GetReadOnlyPath("/ui/main", true), dir.str() + "/package/f00d");
    EXPECT_EQ(Util::GetReadOnlyPath("ui/other", true), dir.str() + "/package/ui/other");
    EXPECT_EQ(Util::GetDownStreamPath("ui/here"), "file:///" + dir.str() + "/data/ui/here");
    EXPECT_EQ(Util::GetDownStreamPath("ui/gone"), dir.str() + "/package/ui/gone");
}

TEST_F(PathBuilders, FirstResolvedUrlStaysUntilTheCacheIsCleared) {
    const std::string writable = "file:///" + dir.str() + "/data/x/y";
    EXPECT_EQ(Util::GetDownWritablePath("x/y"), writable);
    EXPECT_EQ(Util::GetDownReadOnlyPath("x/y"), writable);
    Util::ClearUrlCache();
    EXPECT_EQ(Util::GetDownReadOnlyPath("x/y"), dir.str() + "/package/x/y");
    EXPECT_EQ(Util::GetDownWritablePath("x/y"), dir.str() + "/package/x/y");
}

TEST_F(PathBuilders, CheckedWritablePathRefusesWhatCouldLeaveTheFolder) {
    EXPECT_EQ(Util::CheckedWritablePath("/pack/a.bin"), dir.str() + "/data/pack/a.bin");
    for (const char* bad : {"../x", "a/../../x", "a\\b", "C:/x", "a//b", "./a", ""})
        EXPECT_FALSE(Util::CheckedWritablePath(bad).has_value()) << bad;
    // Without a writable folder a plain name would otherwise resolve at the filesystem root.
    PathRoots::m_persistent_data_path.clear();
    EXPECT_FALSE(Util::CheckedWritablePath("stats.csv").has_value());
}

TEST_F(PathBuilders, BuildersAreSafeFromSeveralThreads) {
    // The zip worker builds writable paths while the main thread resolves URLs.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                std::string rel = "t" + std::to_string(t) + "/f" + std::to_string(i);
                EXPECT_EQ(Util::GetWritablePath(rel), PathRoots::m_persistent_data_path + "/" + rel);
                Util::GetDownReadOnlyPath(rel);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(Util::GetDownReadOnlyPath("t3/f499"), PathRoots::m_streaming_assets_path + "/t3/f499");
}

TEST_F(PathBuilders, LuaScriptPathNeedsASetting) {
    PathRoots::m_lua_script_path.clear();
    EXPECT_THROW(Util::GetLuaScriptPath(), std::runtime_error);
    PathRoots::m_lua_script_path = "/scripts";
    EXPECT_EQ(Util::GetLuaScriptPath(), "/scripts");
    PathRoots::m_lua_script_path.clear();
    EXPECT_FALSE(Util::IsLuaSource());
    EXPECT_EQ(Util::LuaPath("main"), "");  // no script pack holds it
}

}  // namespace
