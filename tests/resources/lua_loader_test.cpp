// The script packs on real pack bundles written by xpack: their paths, the loads through loader
// batches and the bundle cache, the script map and the bytes the Lua host runs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/lua_script_mgr.h"
#include "resources/script_loader.h"
#include "foundation/md5.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/www_loader.h"
#include "tests/resources/res_test_support.h"
#include "tools/xpack/xpack.h"

using namespace res_test;

namespace {

// A new fixture is built for each test, and the singletons are torn down both before and after the
// body, so packs, batches and Lua state left by one test cannot reach the next.
class LuaLoaderTest : public testing::Test {
protected:
    LuaLoaderTest() {
        // The member env is already constructed when this body runs, so the instances made from
        // here on work on its temp folders.
        LuaLoader::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        ClientInfo::bPlayResDownload = false;
        // The lambdas keep their own reference to the host, so they stay callable for as long as
        // the loader class holds them. With a null host a start gives an empty handle and a stop
        // does nothing.
        engine::Ref<TaskHost> host(env.host);
        WWWLoader::SetTaskRunner({[host](engine::Task t) { return host ? host->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [host](const engine::TaskHandle& h) {
                                      if (host) host->StopCoroutine(h);
                                  }});
        QLog::OpenLog();
    }
    ~LuaLoaderTest() override {
        // Lua goes down first, since it reads its scripts through the loader and the loader holds
        // bundles of the cache. The body runs before env is destroyed, so the temp folders are
        // still there.
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        // The path and buffer hooks are set on the class, not on an instance, so they are cleared
        // on their own.
        LuaScriptMgr::SetLuaPath(nullptr);
        LuaScriptMgr::SetLuaGetBuf(nullptr);
        // The empty runner replaces the lambdas and so lets go of the host they captured.
        WWWLoader::SetTaskRunner({});
        LuaLoader::DestroyInstance();
        BundleCacheManager::DestroyInstance();
    }

    // Script folders (pack -> path -> text) packed by xpack into the package, with its list.
    void Packs(const std::map<std::string, std::map<std::string, std::string>>& scripts,
               std::vector<std::string> packs = {}, bool v2 = false) {
        // The first folder level under src is the pack name. Files of an earlier call stay there,
        // so a test that packs twice has to clear src itself.
        for (const auto& [pack, files] : scripts)
            for (const auto& [path, text] : files) testing_support::WriteFile(src / pack / path, text);
        xpack::ScriptPackOptions o;
        o.source = src;
        o.out = env.package;
        // With no names given the full default set is written, packs without scripts included: two
        // script folders still give eight loadable packs.
        o.packs = std::move(packs);
        o.v2 = v2;
        // Without scripts the loop above creates nothing, so the source folder is made here.
        std::filesystem::create_directories(src);
        const xpack::BundleReport report = xpack::BuildScriptPacks(o);
        std::map<std::string, PathInfo> list;
        // The leading slash is cut before joining, because joining an absolute path would replace
        // the package folder instead of extending it.
        for (const std::string& p : report.assetPaths)
            list.emplace(p, PathInfo(1, *Md5::OfFile((env.package / p.substr(1)).string())));
        env.PackagedList(list);
        // The service has to take in the list just written before a loader asks it for a pack.
        env.Service()->Reset();
    }

    // Runs whole frames in a fixed order: the player tick drives the coroutines, then the bundle
    // cache updates, then the batches get their late update. With no batch manager that last step
    // is skipped.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            env.player->Tick(ResEnv::kFrame);
            BundleCacheManager::Instance()->OnUpdate();
            if (BatchManager* m = BatchManager::Existing()) m->OnLateUpdate();
        }
    }
    // The condition is checked before each frame and once more after the last, so one that already
    // holds costs no frame and one met in the last frame still counts. False means that it did not
    // hold within max frames.
    bool FrameUntil(const std::function<bool()>& cond, int max = 30) {
        for (int i = 0; i < max && !cond(); ++i) Frame();
        return cond();
    }
    // The log is closed before its file is read and opened again for the rest of the test.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }
    // A missing entry gives -1, so a pack the cache has dropped is told apart from one with a
    // count of zero.
    int Refs(const std::string& path) {
        const auto* entry = BundleCacheManager::Instance()->ABCache()->Find(path);
        return entry ? entry->refCount : -1;
    }
    static std::string PathOf(const std::string& pack) { return "/scriptspak/android/bytes/64bit/" + pack; }

    // Must stay above src, whose initializer reads env.writable: members are initialized in the
    // order of declaration. The sources lie beside the writable folder, not in it.
    ResEnv env;
    std::filesystem::path src = env.writable.parent_path() / "lua_src";
};

TEST_F(LuaLoaderTest, PackPathsAndAssetNamesFollowTheBitnessAndTheServerList) {
    LuaLoader* loader = LuaLoader::Instance();
    loader->Init();
    std::vector<std::string> paths;
    for (const std::string& n : loader->luaPakFiles()) paths.push_back(loader->GetPakPath(n));
    ASSERT_EQ(paths.size(), 8u);
    EXPECT_EQ(paths.front(), "/scriptspak/android/bytes/64bit/config.pak");
    EXPECT_EQ(paths.back(), "/scriptspak/android/bytes/64bit/gameplay1.pak");
    EXPECT_EQ(LuaLoader::GetLuaAssetName("/Main.lua"), "assets/_resource/scripts/lua_bytes/64bit/lua_source/main.lua");
    // Loader and packer have to form the same asset name, or a packed script could not be found by
    // its path. Both lower-case it, as with Main.lua above.
    EXPECT_EQ(LuaLoader::GetLuaAssetName("/UI/Login.lua"), xpack::ScriptAssetName("64bit", "/UI/Login.lua"));

    EXPECT_TRUE(loader->GetOtherBitPaks().empty());  // nothing is dropped without a server list
    // A server list moves the current packs to the "64bitv2" folder, which makes the plain 64bit
    // folder one of the others.
    loader->SetLuaPaks({"game.pak", "ui.pak", "extra.pak"});
    EXPECT_EQ(loader->GetPakPath("game.pak"), "/scriptspak/android/bytes/64bitv2/game.pak");
    const std::vector<std::string> other = loader->GetOtherBitPaks();
    // The 32bit and 64bit folders each give a file named like the folder and eight packs, at 0 to
    // 8 and 9 to 17. The 32bitv2 folder gives its own file and the three listed packs, at 18 to
    // 21, which makes 22.
    ASSERT_EQ(other.size(), 2u + 2u * 8u + 1u + 3u);
    EXPECT_EQ(other[0], "/scriptspak/android/bytes/32bit/32bit");
    EXPECT_EQ(other[1], "/scriptspak/android/bytes/32bit/config.pak");
    EXPECT_EQ(other[9], "/scriptspak/android/bytes/64bit/64bit");
    EXPECT_EQ(other[17], "/scriptspak/android/bytes/64bit/gameplay1.pak");
    EXPECT_EQ(other[18], "/scriptspak/android/bytes/32bitv2/32bitv2");
    EXPECT_EQ(other[21], "/scriptspak/android/bytes/32bitv2/extra.pak");
}

TEST_F(LuaLoaderTest, ServerPackNamesMustBePlainFileNames) {
    LuaLoader* loader = LuaLoader::Instance();
    // Separators of both kinds, an empty name and two dots in a row, even inside "x..pak", rule a
    // name out. The second game.pak is dropped as a repeat, and the kept names stay in list order.
    loader->SetLuaPaks({"game.pak", "../up.pak", "a/b.pak", "a\\b.pak", "..", "", "x..pak", "game.pak", "ui.pak"});
    ASSERT_TRUE(loader->luaPakFilesV2.has_value());
    EXPECT_EQ(*loader->luaPakFilesV2, (std::vector<std::string>{"game.pak", "ui.pak"}));
    const std::string log = Log();
    EXPECT_NE(log.find("LuaLoader:SetLuaPaks drops pack name ../up.pak"), std::string::npos);
    EXPECT_NE(log.find("LuaLoader:SetLuaPaks drops repeated pack name game.pak"), std::string::npos);
}

TEST_F(LuaLoaderTest, LoadsEveryPackThenServesScriptsToTheLuaHost) {
    // One DoFile crosses two packs: main.lua requires Game.Hero, where the dot stands for a folder
    // and case does not matter. The counter main_ran would show a second run.
    Packs({{"game.pak", {{"main.lua", "main_ran = (main_ran or 0) + 1 require('Game.Hero')"}}},
           {"gameplay.pak", {{"Game/Hero.lua", "hero = 'ready'"}}}});
    LuaLoader* loader = LuaLoader::Instance();
    loader->Init();
    // ReloadPak only starts the loads. They complete over the following frames, so its false
    // result is no failure.
    EXPECT_FALSE(loader->ReloadPak());
    EXPECT_FALSE(loader->CheckDependencyLoadComplete());
    ASSERT_TRUE(FrameUntil([&] { return loader->CheckDependencyLoadComplete(); }));
    EXPECT_EQ(loader->mLoadedBundles.size(), 8u);
    // Eight packs are held, but there are just two scripts, so the six empty packs add nothing to
    // the map.
    EXPECT_EQ(loader->mLuaBundleMap.size(), 2u);

    EXPECT_TRUE(loader->IsFileExist("/main.lua"));
    EXPECT_TRUE(loader->IsFileExist("/MAIN.lua"));  // names compare lower-cased
    EXPECT_EQ(loader->GetFileBuff("/game/hero.lua").value_or(""), "hero = 'ready'");
    EXPECT_EQ(loader->GetFileBuff("/game/hero.lua").value_or(""), "hero = 'ready'");  // the holder is made again
    EXPECT_FALSE(loader->IsFileExist("/nope.lua"));
    EXPECT_FALSE(loader->GetFileBuff("/nope.lua").has_value());

    LuaScriptMgr* lua = LuaScriptMgr::Current();
    lua->Start();
    lua->DoFile("main.lua");
    lua->DoString("assert(main_ran == 1 and hero == 'ready')");
    lua->DoFile("missing.lua");  // not in any pack: reported, nothing runs

    // Once the batches are released only the loader's own hold keeps each pack.
    Frame(3);
    for (const std::string& n : loader->luaPakFiles()) EXPECT_EQ(Refs(PathOf(n)), 1) << n;
    const std::string log = Log();
    EXPECT_NE(log.find("LuaLoader:LoadPak begin"), std::string::npos);
    EXPECT_NE(log.find("LuaLoader:LoadBundleCallback success, path:/scriptspak/android/bytes/64bit/game.pak"),
              std::string::npos);
    EXPECT_NE(log.find("LuaLoader:InitLuaBundlesMap end"), std::string::npos);
    // The line names both the path asked for and the asset name it was turned into.
    EXPECT_NE(log.find("LuaLoader file not exist:/nope.lua assets/_resource/scripts/lua_bytes/64bit/lua_source/nope.lua"),
              std::string::npos);
    EXPECT_NE(log.find("LuaLoader file not exist:/missing.lua"), std::string::npos);
}

TEST_F(LuaLoaderTest, ASecondReloadGivesBackOneReferencePerPackBeforeLoadingAgain) {
    LuaLoader* loader = LuaLoader::Instance();
    loader->Init();
    loader->SetLuaPaks({"game.pak", "ui.pak"});
    // The packs of a server list live in the "v2" folder.
    Packs({{"game.pak", {{"main.lua", "x = 1"}}}}, {"game.pak", "ui.pak"}, /*v2=*/true);
    const std::string game = "/scriptspak/android/bytes/64bitv2/game.pak";
    loader->ReloadPak();
    ASSERT_TRUE(FrameUntil([&] { return loader->CheckDependencyLoadComplete(); }));
    // The extra frames let the finished batches drop their references, so that the count shows the
    // loader's hold alone.
    Frame(3);
    ASSERT_EQ(Refs(game), 1);
    loader->ReloadPak();
    // No frame has run since the call: the old bundles and the map are emptied at once, not when
    // the new packs arrive.
    EXPECT_TRUE(loader->mLoadedBundles.empty());
    EXPECT_TRUE(loader->mLuaBundleMap.empty());
    ASSERT_TRUE(FrameUntil([&] { return loader->CheckDependencyLoadComplete(); }));
    Frame(3);
    EXPECT_EQ(Refs(game), 1);  // not 2: the old hold was given back
    EXPECT_TRUE(loader->IsFileExist("/main.lua"));
}

TEST_F(LuaLoaderTest, AMissingPackKeepsTheLoaderWaitingForGood) {
    Packs({{"game.pak", {{"a.lua", "a = 1"}}}}, {"game.pak"});
    LuaLoader* loader = LuaLoader::Instance();
    loader->Init();
    loader->ReloadPak();  // seven of the eight default packs are missing
    // A fixed number of frames, since the state checked next has no event to wait for.
    Frame(10);
    EXPECT_FALSE(loader->CheckDependencyLoadComplete());
    EXPECT_EQ(loader->mLoadedBundles.size(), 1u);
    EXPECT_FALSE(loader->IsFileExist("/a.lua"));  // the map is built only once all are there
    // The failed batch is dropped by the scheduler; the loader reports the file.
    EXPECT_NE(Log().find("File NOT FOUND :/scriptspak/android/bytes/64bit/config.pak"), std::string::npos);
    // With the one loaded pack this accounts for all eight. FailureText names just one of the
    // seven, config.pak, which stands first in the default list.
    EXPECT_EQ(loader->mFailedPacks.size(), 7u);
    EXPECT_EQ(loader->FailureText(), "/scriptspak/android/bytes/64bit/config.pak: the file is missing");
}

// A pack whose file is no bundle is reported with its reason, and its record is dropped: the
// next load does not read that file again (here nothing else holds the pack, so it is missing).
TEST_F(LuaLoaderTest, ABrokenPackIsReportedWithItsReasonAndItsRecordIsNotTrustedAgain) {
    Packs({{"game.pak", {{"a.lua", "a = 1"}}}}, {"game.pak"}, true);
    const std::string broken = "/scriptspak/android/bytes/64bitv2/ui.pak";
    const std::string bytes = "random bytes, not a bundle";
    env.WritableFile(broken, bytes);
    // The record is newer than anything packaged and its md5 fits the bytes, so the loader picks
    // this file and fails on its form. The file is written first because UpdateRes refuses a path
    // with no file in place.
    ASSERT_TRUE(env.Service()->UpdateRes(broken, 2, Md5::OfText(bytes)));
    LuaLoader* loader = LuaLoader::Instance();
    loader->Init();
    loader->SetLuaPaks({"game.pak", "ui.pak"});
    loader->ReloadPak();
    // Waits for the failure text, since completion does not come while a pack has failed.
    ASSERT_TRUE(FrameUntil([&] { return !loader->FailureText().empty(); }));
    // The text is 26 bytes long, less than a header takes.
    EXPECT_EQ(loader->FailureText(), broken + ": shorter than a bundle header");
    EXPECT_FALSE(loader->CheckDependencyLoadComplete());
    EXPECT_EQ(env.Service()->GetLocalDBResMd5(broken), "");
    const std::string log = Log();
    EXPECT_NE(log.find("LuaLoader:LoadBundleFailed the script pack " + broken + " cannot be loaded: shorter than a bundle header"),
              std::string::npos);
    EXPECT_NE(log.find("LuaLoader:LoadBundleFailed the record of " + broken + " is dropped"), std::string::npos);

    // A new load, once the failed loader is unloaded, forgets the old failure and fails on its
    // own terms: the broken file is not read again.
    Frame(3);
    loader->ReloadPak();
    ASSERT_TRUE(FrameUntil([&] { return loader->mLoadedBundles.size() == 1; }));
    // Exactly one: the failure of the first load was cleared, not added to.
    EXPECT_EQ(loader->mFailedPacks.size(), 1u);
    EXPECT_EQ(loader->FailureText(), broken + ": the file is missing");
}

TEST_F(LuaLoaderTest, TwoPacksHoldingOneScriptAreReportedAndTheMapStaysIncomplete) {
    // xpack refuses this, so the packs are written one at a time.
    Packs({{"game.pak", {{"same.lua", "s = 1"}}}}, {"game.pak"}, true);
    // The sources of the first pack are removed so that the second xpack run meets same.lua once.
    // The finished game.pak stays in the package folder.
    std::filesystem::remove_all(src);
    xpack::ScriptPackOptions o;
    testing_support::WriteFile(src / "ui.pak/same.lua", "s = 2");
    o.source = src;
    o.out = env.package;
    o.packs = {"ui.pak"};
    o.v2 = true;
    xpack::BuildScriptPacks(o);
    std::map<std::string, PathInfo> list;
    for (const char* p : {"/scriptspak/android/bytes/64bitv2/game.pak", "/scriptspak/android/bytes/64bitv2/ui.pak"})
        list.emplace(p, PathInfo(1, *Md5::OfFile((env.package / (p + 1)).string())));
    // Replaces the list written by Packs, which knew game.pak alone.
    env.PackagedList(list);
    env.Service()->Reset();

    LuaLoader* loader = LuaLoader::Instance();
    loader->Init();
    loader->SetLuaPaks({"game.pak", "ui.pak"});
    loader->ReloadPak();
    // Both packs load, so loading counts as complete even though building the map then runs into
    // the repeated script.
    ASSERT_TRUE(FrameUntil([&] { return loader->CheckDependencyLoadComplete(); }));
    EXPECT_EQ(loader->mLuaBundleMap.size(), 1u);
    EXPECT_NE(Log().find("LuaLoader:LoadBundleCallback catch"), std::string::npos);
}

TEST(LuaCollectorTest, RegistersTheThreeDestroyOperationsOnceAndKeepsTheFirstOfAType) {
    LuaCollector::DestroyInstance();
    LuaCollector* c = LuaCollector::Instance();
    c->Init();
    // Init has already registered ModelObject, so this later entry is ignored, as the lookup below
    // shows.
    c->RegisterCollector("ModelObject", "Other");
    c->RegisterCollector("Npc", "Remove");
    c->Init();  // once only
    EXPECT_EQ(c->Lookup("ModelObject"), "Destroy");
    EXPECT_EQ(c->Lookup("SceneFx"), "Destroy");
    EXPECT_EQ(c->Lookup("MyAvatar"), "DestroyFromMgr");
    EXPECT_EQ(c->Lookup("Npc"), "Remove");
    // A type without an entry gives an empty name.
    EXPECT_EQ(c->Lookup("Unknown"), "");
    LuaCollector::DestroyInstance();
}

}  // namespace
