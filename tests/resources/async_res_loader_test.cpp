/*
 * Drives the texture loader from C++ and from Lua and checks which callback runs, how often and
 * with which texture. A small Lua recorder counts calls per tag and stores the names it was given,
 * and the tests read both back as text. Packaged bundles are written to a temporary resource
 * folder, while remote images come from a local HTTP server. Textures already in the shared tables
 * are handed over at once; the others need frames, in which coroutines advance first and the batch
 * manager runs after them.
 */
#include "resources/async_res_loader.h"
#include "engine/engine_lua.h"
#include "resources/resources_lua.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "engine/assets/bundle_writer.h"
#include "engine/lua/lua.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/sync_res_loader.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/http_server.h"
#include "tests/support/images.h"

using namespace res_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One grey value in every channel.
Bytes EncodePng(int w, int h) { return testing_support::EncodePng(w, h, std::uint8_t{33}); }

// Route bodies are strings, so image bytes are converted by length and zero bytes survive.
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The loader, the asset tables, the proxy delegates and the bundle cache are reached through
// statics, so TearDown clears them for the next test. The Lua state is a member and is still alive
// during that clearing.
class AsyncResLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        QLog::OpenLog(0);
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        engine::Ref<TaskHost> h(env.host);
        // Both lambdas share a reference to the task host and check it before use. The same
        // starter serves the common proxy and the web loader, so their coroutines advance on the
        // same tick.
        auto start = [h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; };
        auto stop = [h](const engine::TaskHandle& t) {
            if (h) h->StopCoroutine(t);
        };
        CommonProxy::StartCoroutineFuncFun = start;
        WWWLoader::SetTaskRunner({start, stop});
        ClientInfo::resRoot = server.Url("/res");
        lua.Start();
        BindEngineLua(lua.L());
        BindResourcesLua(lua.L());
        // Registers the texture methods with Lua, because the recorder calls GetName on what it
        // receives.
        engine::lua::ClassBuilder<engine::Texture2D>(lua.L(), "Texture2D")
            .Method("GetName", [](engine::Texture2D& t) { return t.name(); })
            .Method("GetWidth", [](engine::Texture2D& t) { return t.width(); });
        // A list result is joined from slots 1 to 3 by fixed index, not by length, because a
        // texture that failed leaves a hole and a Lua table's length is unreliable then. Two
        // textures give "a,b,nil".
        lua.DoString(R"(
            calls, got = {}, {}
            function recorder(tag)
                return function(v)
                    calls[tag] = (calls[tag] or 0) + 1
                    if type(v) == 'table' then
                        local names = {}
                        for i = 1, 3 do names[i] = v[i] and v[i]:GetName() or 'nil' end
                        got[tag] = table.concat(names, ',')
                    else
                        got[tag] = v and v:GetName() or 'nil'
                    end
                end
            end)");
    }
    void TearDown() override {
        // Pending callbacks hold Lua functions, so they are dropped here, before the members and
        // with them the Lua state are destroyed.
        AsyncResLoader::Clear();
        CommonAssetTables::Clear();
        CommonProxy::ClearDelegates();
        WWWLoader::SetTaskRunner({});
        ClientInfo::resRoot.clear();
        BundleCacheManager::DestroyInstance();
        server.ReleaseStalls();
    }

    // Makes a recorder and fetches it through a global that the next call overwrites. Each
    // returned function must therefore hold its own reference.
    engine::lua::LuaFunction Recorder(const std::string& tag) {
        lua.DoString("__f = recorder('" + tag + "')");
        return lua.GetFunction("__f");
    }
    std::string Lua(const std::string& expr) {
        // tostring turns nil and numbers into text, so the conversion below has a string to work
        // with.
        lua.DoString("__r = tostring(" + expr + ")");
        lua_getglobal(lua.L(), "__r");
        // The text is copied before the pop, since Lua may free a string once it has left the
        // stack.
        std::string s = lua_tostring(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return s;
    }
    int Calls(const std::string& tag) { return std::stoi(Lua("calls['" + tag + "'] or 0")); }

    // Replaces the packaged content: writes each bundle, lists it with its MD5, and then resets
    // the service so that the new list is used. Calling it again in a test would write a new list
    // with just the new names.
    void Package(const std::map<std::string, Bytes>& bundles) {
        std::map<std::string, PathInfo> list;
        for (const auto& [name, bytes] : bundles) {
            const std::string path = Util::GetAssetPath(name);
            env.PackageBytes(Util::StripFirstSplash(path), bytes);
            list.emplace(path, PathInfo(1, Md5::OfBuffer(bytes)));
        }
        env.PackagedList(list);
        env.Service()->Reset();
    }
    static Bytes TextureBundle(const std::string& name, const std::string& asset, bool main = true) {
        engine::BundleWriter w(name);
        // 2 x 2 pixels at 4 bytes each need the 16 bytes given here. With main set to false the
        // bundle has no main asset, so its texture must be asked for by name.
        w.AddTexture(asset, 2, 2, engine::TextureFormat::RGBA32, false, Bytes(16, 5));
        if (main) w.SetMainAsset(asset);
        return *w.ToBytes();
    }
    // A valid bundle whose main asset is text. It loads well but yields no texture.
    static Bytes TextBundle(const std::string& name) {
        engine::BundleWriter w(name);
        w.AddText("readme", ToBytes("x"));
        w.SetMainAsset("readme");
        return *w.ToBytes();
    }

    void Frame() {
        env.player->Tick(0.05);
        // Existing returns the manager without creating one, so a test that needs no batch can run
        // frames too. It runs after the tick, as a late update does.
        if (BatchManager* m = BatchManager::Existing()) m->OnLateUpdate();
    }
    // Waits with a short real sleep per frame because the server answers in real time. The frame
    // limit turns a lost callback into a failed check instead of a hang.
    bool FrameUntil(const std::function<bool()>& cond, int max = 2000) {
        for (int i = 0; i < max && !cond(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }

    ResEnv env;
    testing_support::HttpServer server;
    engine::lua::LuaState lua;
};

}  // namespace

TEST_F(AsyncResLoaderTest, AllCachedNamesCallBackBeforeTheCallReturns) {
    auto a = std::make_shared<engine::Texture2D>("texA", 1, 1);
    auto b = std::make_shared<engine::Texture2D>("texB", 1, 1);
    CommonAssetTables::AddCommTexture2D2("ui/a", a);
    CommonAssetTables::AddCommTexture2D2("ui/b", b);
    AsyncResLoader::AsyncLoadCommTexFromLua({"ui/a", "ui/b"}, Recorder("all"));
    // Checked before a single frame has run, so the callback must have been made inside the call
    // itself.
    EXPECT_EQ(Calls("all"), 1);
    EXPECT_EQ(Lua("got.all"), "texA,texB,nil");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Calls("all"), 1);
    // The fully cached request leaves no batch behind, and the three frames above did not trigger
    // a second call.
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 0);

    // Nothing to do for an empty list or no function.
    AsyncResLoader::AsyncLoadCommTexFromLua({}, Recorder("none"));
    AsyncResLoader::AsyncLoadCommTexFromLua({"ui/a"}, {});
    EXPECT_EQ(Calls("none"), 0);
}

TEST_F(AsyncResLoaderTest, MixedNamesKeepTheirOrderAndNoNamePassesForCached) {
    // A bundle whose name begins like the cached marker is still loaded from its bundle.
    Package({{"incache:pic", TextureBundle("incache:pic", "picTex")}, {"notex", TextBundle("notex")}});
    auto cached = std::make_shared<engine::Texture2D>("cachedTex", 1, 1);
    CommonAssetTables::AddCommTexture2D2("cached", cached);
    // The name the old marker scheme would have looked up.
    CommonAssetTables::AddCommTexture2D2("pic", std::make_shared<engine::Texture2D>("wrong", 1, 1));

    // Goes through the Lua binding, so turning the Lua table and function into their C++ forms is
    // covered as well.
    lua.DoString("AsyncResLoader.AsyncLoadCommTexFromLua({'cached', 'incache:pic', 'notex'}, recorder('mix'))");
    // One cached name is not enough to call back early: the function waits until the other two
    // have been settled.
    EXPECT_EQ(Calls("mix"), 0);
    ASSERT_TRUE(FrameUntil([&] { return Calls("mix") > 0; }, 50));
    // The results keep the places of the names. The third bundle loads but has no texture, so its
    // place is nil instead of being closed up.
    EXPECT_EQ(Lua("got.mix"), "cachedTex,picTex,nil");
    // The loaded texture went into the shared table under the full name, so a later request for it
    // needs no bundle.
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D2("incache:pic")->name(), "picTex");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Calls("mix"), 1);
}

TEST_F(AsyncResLoaderTest, OneTextureOfABundleIsSharedUnderItsKey) {
    // The star texture is not the main asset, so it can be found only by the asset name. The three
    // bytes listed as broken are no bundle.
    Package({{"icons", TextureBundle("icons", "star", false)}, {"broken", Bytes{1, 2, 3}}});
    lua.DoString("AsyncResLoader.AsyncLoadTexture('icons', 'star', recorder('star'))");
    ASSERT_TRUE(FrameUntil([&] { return Calls("star") > 0; }, 50));
    EXPECT_EQ(Lua("got.star"), "star");
    // The shared key is the bundle name, an underscore and the asset name: icons and star give
    // icons_star.
    ASSERT_TRUE(CommonAssetTables::GetCommTexture2D2("icons_star"));
    AsyncResLoader::AsyncLoadTexture("icons", "star", Recorder("again"));
    EXPECT_EQ(Calls("again"), 1);  // at once, from the table

    // A bundle that fails to load calls nothing.
    AsyncResLoader::AsyncLoadTexture("broken", "star", Recorder("broken"));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Calls("broken"), 0);
}

TEST_F(AsyncResLoaderTest, RemoteImagesCallOnlyTheLatestFunctionOnce) {
    server.Route("/res/img/face.png",
                 testing_support::HttpRoute::Body(ToString(EncodePng(5, 3))).WithHeaderDelay(testing_support::kUntilReleased));
    engine::lua::LuaFunction first = Recorder("first");
    AsyncResLoader::AsyncLoadTexture("img/face.png", first);
    // The same path replaces the waiting function, so the map keeps one entry, yet the second
    // request is still sent to the server.
    lua.DoString("AsyncResLoader.AsyncLoadTexture('img/face.png', recorder('second'))");
    EXPECT_FALSE(first.IsAlive());  // the replaced function is released
    ASSERT_EQ(AsyncResLoader::TextureCallbackMap.size(), 1u);
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() >= 2; }));
    server.ReleaseStalls();
    ASSERT_TRUE(FrameUntil([&] { return Calls("second") > 0; }));
    // Both transfers end after the release. These frames let the slower one finish, and it must
    // find no function left to call.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Calls("second"), 1);
    EXPECT_EQ(Calls("first"), 0);
    EXPECT_EQ(Lua("got.second"), "face.png");
    EXPECT_TRUE(AsyncResLoader::TextureCallbackMap.empty());
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("face.png"), nullptr);  // this form is not shared
}

TEST_F(AsyncResLoaderTest, A404CallsNothingAndReleasesTheEntry) {
    engine::lua::LuaFunction fn = Recorder("missing");
    AsyncResLoader::AsyncLoadTexture("img/none.png", fn);
    ASSERT_EQ(AsyncResLoader::TextureCallbackMap.size(), 1u);
    // The entry must go even though nothing is called, or the Lua function would stay referenced
    // for good.
    ASSERT_TRUE(FrameUntil([&] { return AsyncResLoader::TextureCallbackMap.empty(); }));
    EXPECT_EQ(Calls("missing"), 0);
    EXPECT_FALSE(fn.IsAlive());
    // The first request plus kRequestRetries repeats, so the entry is released after the last try
    // and not at the first 404.
    EXPECT_EQ(server.RequestCount(), 1u + AsyncResLoader::kRequestRetries);
}

TEST_F(AsyncResLoaderTest, SharedRemoteImagesByFileName) {
    // The .jpg address serves PNG bytes. The width of 4 below shows that they were decoded despite
    // the extension.
    server.Route("/res/img/banner.jpg", testing_support::HttpRoute::Body(ToString(EncodePng(4, 4))));
    server.Route("/res/img/junk.png", testing_support::HttpRoute::Body("not an image"));
    AsyncResLoader::AsyncLoadCommTexture2D("img/banner.jpg", Recorder("banner"));
    ASSERT_TRUE(FrameUntil([&] { return Calls("banner") > 0; }));
    auto shared = CommonAssetTables::GetCommTexture2D("banner.jpg");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->width(), 4);
    // Another folder but the same file name: the key is the name alone, so the shared texture is
    // returned and the server sees no second request.
    AsyncResLoader::AsyncLoadCommTexture2D("other/banner.jpg", Recorder("cached"));
    EXPECT_EQ(Calls("cached"), 1);  // by file name, at once
    EXPECT_EQ(server.RequestCount(), 1u);

    // Bytes that are no image hand over none and share nothing.
    AsyncResLoader::AsyncLoadCommTexture2D("img/junk.png", Recorder("junk"));
    ASSERT_TRUE(FrameUntil([&] { return Calls("junk") > 0; }));
    // The function does run here, with nil. That differs from a 404 in the other form, where it is
    // not called at all.
    EXPECT_EQ(Lua("got.junk"), "nil");
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("junk.png"), nullptr);

    AsyncResLoader::DestroyCommTexture2D("banner.jpg");
    // The test's own pointer keeps the object alive, so its destroyed state can still be read
    // after it has left the table.
    EXPECT_TRUE(shared->destroyed());
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("banner.jpg"), nullptr);
}
