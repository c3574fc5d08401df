// The level-pack service: its two description files in a temp writable folder, extraction of
// pack archives on the zip worker, and the same calls made from Lua.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/lua/state.h"
#include "resources/resources_lua.h"
#include "resources/level_zip_manager.h"
#include "resources/zip_loader.h"
#include "tests/resources/res_test_support.h"
#include "tests/resources/zip_support.h"

using namespace res_test;

namespace {

// Tests build archives in the writable folder of env, publish a version list that says what the
// unpacked files should hold, and then call the level-pack manager directly or from Lua.
// Extraction goes through the zip loader, so a test that starts one has to keep stepping it with
// UpdateUntil before it looks at results or files. Both managers are process-wide singletons and
// the local level is a global value, so the fixture drops the first two and restores the last
// around each test.
class LevelPackTest : public testing::Test {
protected:
    LevelPackTest() {
        ZipLoader::DestroyInstance();
        LevelZipManager::DestroyInstance();
        savedLevel_ = ClientInfo::ResLocalLevel();
    }
    // This body runs before env is destroyed, so both singletons are gone while the writable
    // folder object still exists.
    ~LevelPackTest() override {
        ZipLoader::DestroyInstance();
        LevelZipManager::DestroyInstance();
        ClientInfo::SetResLocalLevel(savedLevel_);
    }

    // Lists entries built from the expected contents without writing those files, so a listed path
    // stays absent until an archive supplies it. The list must be on disk before the reload reads
    // it.
    ResService* Service(const std::map<std::string, std::string>& files) {
        std::map<std::string, VersionList::RemoteEntry> list;
        for (const auto& [path, content] : files) list[path] = ResEnv::Entry(content, 3, 1);
        env.WritableRemoteList(list);
        ResService* s = env.Service();
        s->Reset();
        EXPECT_TRUE(s->ReloadRemoteVersionJson());
        return s;
    }
    // The leading slash has to go, because joining an absolute path onto env.writable would
    // discard the folder. The key is returned with its slash, the form ExtractZip is given.
    std::string Zip(const std::string& key, const std::vector<zip_test::Entry>& entries) {
        const fs::path p = env.writable / Util::StripFirstSplash(key);
        fs::create_directories(p.parent_path());
        zip_test::MakeZip(p.string(), entries);
        return key;
    }
    // Steps the zip worker's main-thread side until done() or a generous limit.
    template <class F>
    bool UpdateUntil(F done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            ZipLoader::Instance()->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A few more steps after success give a wrongly repeated callback the chance to show up in
        // the caller's results.
        for (int i = 0; i < 3; ++i) ZipLoader::Instance()->Update();
        return true;
    }

    LevelZipManager& mgr() { return *LevelZipManager::Instance(); }

    ResEnv env;

private:
    std::int32_t savedLevel_ = 0;
};

TEST_F(LevelPackTest, DescriptionFilesAreKeptInTheWritableFolder) {
    Service({});
    // A missing file and one saved empty both read as "", so only the HasWritable check below
    // tells them apart.
    EXPECT_EQ(mgr().GetLocalPackInfo(), "");
    mgr().SaveLocalPackInfo("");
    EXPECT_TRUE(env.HasWritable("/pack/local_pack_info.json"));
    EXPECT_EQ(mgr().GetLocalPackInfo(), "");
    mgr().SaveLocalPackInfo("{\"packs\":[3]}");
    EXPECT_EQ(mgr().GetLocalPackInfo(), "{\"packs\":[3]}");

    int calls = 0;
    std::string seen;
    auto fn = [&](const std::string& json, bool ok) {
        ++calls;
        seen = json;
        EXPECT_TRUE(ok);
    };
    // Only the writable folder counts, not a copy in the package.
    env.PackageFile("pack/remote_pack_info.json", "{\"from\":\"package\"}");
    mgr().GetAvailableZip(fn);
    // With no writable file the callback is not run at all, rather than run with ok false.
    EXPECT_EQ(calls, 0);

    mgr().SaveAvailableJson(nlohmann::json{{"level", 4}});
    EXPECT_EQ(env.Writable("/pack/remote_pack_info.json"), "{\"level\":4}");
    // Empty values leave the file as it was.
    mgr().SaveAvailableJson(nlohmann::json::object());
    mgr().SaveAvailableJson(std::string_view());
    mgr().GetAvailableZip(fn);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "{\"level\":4}");
    mgr().SaveAvailableJson(std::string_view("{\"level\":5}"));
    mgr().GetAvailableZip(fn);
    EXPECT_EQ(seen, "{\"level\":5}");

    mgr().SetLocalLevel(12);
    EXPECT_EQ(ClientInfo::ResLocalLevel(), 12);
    EXPECT_EQ(mgr().DownloadLevelZip("http://127.0.0.1:1/p.zip", "00", nullptr), 0);
    EXPECT_EQ(mgr().GetByteDownloaded(0), 0);
}

TEST_F(LevelPackTest, AListOfPacksReportsOnceForTheWholeList) {
    Service({{"/lv/a", "pack a"}, {"/lv/b", "pack b"}});
    const auto good = Zip("/pack/good.zip", {{"lv/a", "pack a"}});
    // The list entry for /lv/b was made from "pack b", so this archive's content does not match
    // it.
    const auto bad = Zip("/pack/bad.zip", {{"lv/b", "not pack b"}});

    std::vector<bool> results;
    mgr().ExtractZip({good, bad}, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(UpdateUntil([&] { return !results.empty(); }));
    // Comparing with a one-element vector checks the count as well as the value: two archives, one
    // report, and one bad archive makes it false. The good archive's file is still kept.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(env.Writable("/lv/a"), "pack a");
    EXPECT_TRUE(env.HasWritable(bad));

    results.clear();
    const auto good2 = Zip("/pack/good2.zip", {{"lv/b", "pack b"}});
    mgr().ExtractZip({good2}, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(UpdateUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(env.Writable("/lv/b"), "pack b");
    EXPECT_GT(mgr().GetUnzipBytes(0), 0);
}

TEST_F(LevelPackTest, ScriptsReachEveryOperation) {
    Service({{"/lv/s", "scripted"}});
    const auto zip = Zip("/pack/s.zip", {{"lv/s", "scripted"}});
    engine::lua::LuaState lua;
    BindResourcesLua(lua.L());
    // The raw string closes after the opening quote of the table entry so that the key can be
    // spliced in; Lua sees m:ExtractZip({"/pack/s.zip"}, ...). StopZipFile(false) follows at once,
    // yet the extraction must still finish below.
    lua.DoString(R"(
        local m = LevelZipManager.GetInstance()
        m:SaveLocalPackInfo("{\"packs\":[1]}")
        info = m:GetLocalPackInfo()
        m:SaveAvailableJson("{\"a\":1}")
        m:GetAvailableZip(function(text, ok) available = text; availableOk = ok end)
        m:SetLocalLevel(21)
        id = m:ExtractZip({")" + zip + R"("}, function(ok) extracted = ok end)
        bytes = m:GetUnzipBytes(id)
        m:StopZipFile(false)
        none = m:DownloadLevelZip("u", "m", function() end) + m:GetByteDownloaded(0)
    )");
    // A global not yet set is nil and reads as false, which lets UpdateUntil poll for a callback's
    // result. The pop keeps the Lua stack level over many polls.
    auto isTrue = [&](const char* name) {
        lua_getglobal(lua.L(), name);
        const bool b = lua_toboolean(lua.L(), -1) != 0;
        lua_pop(lua.L(), 1);
        return b;
    };
    auto text = [&](const char* name) {
        lua_getglobal(lua.L(), name);
        const char* s = lua_tostring(lua.L(), -1);
        // Copied before the pop, since Lua guarantees the pointer only while the value is on the
        // stack.
        std::string out = s ? s : "";
        lua_pop(lua.L(), 1);
        return out;
    };
    EXPECT_EQ(text("info"), "{\"packs\":[1]}");
    EXPECT_EQ(text("available"), "{\"a\":1}");
    EXPECT_TRUE(isTrue("availableOk"));
    EXPECT_EQ(ClientInfo::ResLocalLevel(), 21);
    EXPECT_EQ(text("none"), "0");
    ASSERT_TRUE(UpdateUntil([&] { return isTrue("extracted"); }));
    EXPECT_EQ(env.Writable("/lv/s"), "scripted");
}

}  // namespace
