/*
 * Packages small images and bundles, loads them through SyncResLoader and checks the assets, the
 * log lines and how long the bundles stay loaded. Loaded textures and materials are shared by
 * name, so a repeated request returns the same object unless a material copy is asked for. The
 * fixture rebuilds the static state behind this, namely the coroutine delegate, the common asset
 * tables and the bundle cache, around each of its tests. Files have to be packaged before loading,
 * and the player is ticked where a bundle is unloaded some frames later. A last test without the
 * fixture covers the Lua byte holder.
 */
#include "resources/sync_res_loader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/common_proxy.h"
#include "engine/assets/bundle_writer.h"
#include "foundation/data_encrypt.h"
#include "resources/bundle_cache_manager.h"
#include "resources/lua_script_holder.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/images.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One grey value in every channel.
Bytes EncodePng(int w, int h) { return testing_support::EncodePng(w, h, std::uint8_t{90}); }

using namespace res_test;

class SyncResLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        QLog::OpenLog(0);
        // The delegate keeps its own reference to the host and tests it on each call; without a
        // host it starts nothing and returns an empty handle.
        engine::Ref<TaskHost> h(env.host);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        // Dropping the instance before Init gives each test a cache without bundles from the one
        // before.
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
    }
    void TearDown() override {
        // Also releases the host reference held by the delegate, before env is destroyed.
        CommonProxy::ClearDelegates();
        CommonAssetTables::Clear();
        BundleCacheManager::DestroyInstance();
    }

    // Package files with their packaged-list entries, then a fresh service.
    ResService* Package(const std::map<std::string, Bytes>& files) {
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
            // List keys begin with a slash but package files are relative: "/misc/bad.png" is
            // written as "misc/bad.png".
            env.PackageBytes(path.substr(1), bytes);
            // The hash is taken from the very bytes written, so the list entry always agrees with
            // the file.
            list.emplace(path, PathInfo(1, Md5::OfBuffer(bytes)));
        }
        env.PackagedList(list);
        ResService* s = env.Service();
        // Comes after the files and the list are written, so that the service starts over with
        // them.
        s->Reset();
        return s;
    }
    static Bytes BundleBytes(const std::string& name, const std::function<void(engine::BundleWriter&)>& fill) {
        engine::BundleWriter w(name);
        fill(w);
        auto bytes = w.ToBytes();
        // The function returns a value, so ASSERT cannot be used here; a failed build is recorded
        // and the test goes on with empty bytes.
        EXPECT_TRUE(bytes) << w.error();
        return bytes.value_or(Bytes{});
    }
    std::string ClientLog() const { return testing_support::ReadFile(env.writable / "client.log"); }

    ResEnv env;
};

}  // namespace

TEST_F(SyncResLoaderTest, MiscTexturesFallBackToTheDefaultAndAreShared) {
    Package({{"/misc/default.png", EncodePng(4, 2)}, {"/misc/bad.png", ToBytes("not an image")}});

    auto tex = SyncResLoader::LoadTexture("nope.png", false, "default.png");
    ASSERT_TRUE(tex);
    // The texture is named and shared under the file really loaded, not the one asked for, so
    // "nope.png" stays unknown in the table.
    EXPECT_EQ(tex->name(), "default.png");
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(tex->format(), engine::TextureFormat::RGB565);
    EXPECT_FALSE(tex->mipChain());
    EXPECT_FALSE(tex->isReadable());  // uploaded, processor copy dropped
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("default.png"), tex);
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("nope.png"), nullptr);
    EXPECT_EQ(SyncResLoader::LoadTexture("default.png", false, "x"), tex);
    // The shared texture wins over the alpha flag: this call passes true and still gets the RGB565
    // texture made by the first one.
    EXPECT_EQ(SyncResLoader::LoadTexture("other.png", true, "default.png"), tex);

    // Bytes that are no image give none (not an empty texture), with warnings.
    EXPECT_EQ(SyncResLoader::LoadTexture("bad.png", true, "default.png"), nullptr);
    // The file exists but does not decode, so the default is not used in its place and nothing is
    // shared under its name.
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("bad.png"), nullptr);
    // Here the default is missing too; the log then names the default's path.
    EXPECT_EQ(SyncResLoader::LoadTexture("none.png", true, "gone.png"), nullptr);
    const std::string log = ClientLog();
    EXPECT_NE(log.find("SyncResLoader: Load Texture Failed. filePath = /misc/bad.png"), std::string::npos);
    EXPECT_NE(log.find("SyncResLoader: LoadTexture2D could not decode bad.png"), std::string::npos);
    EXPECT_NE(log.find("SyncResLoader: Load Texture Failed. filePath = /misc/gone.png"), std::string::npos);

    EXPECT_EQ(SyncResLoader::LoadTexture2D("empty", Bytes{}, true), nullptr);
    auto alpha = SyncResLoader::LoadTexture2D("a", EncodePng(1, 1), true);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->format(), engine::TextureFormat::RGBA32);
}

TEST_F(SyncResLoaderTest, BundleTexturesTemplatesAndMaterials) {
    const Bytes tex = BundleBytes("icons", [](engine::BundleWriter& w) {
        // 2 x 2 pixels at 4 bytes each make the 16 bytes of data.
        w.AddTexture("icon", 2, 2, engine::TextureFormat::RGBA32, false, Bytes(16, 3));
        w.SetMainAsset("icon");
    });
    const Bytes mat = BundleBytes("mats", [](engine::BundleWriter& w) {
        engine::bundle_format::MaterialData m;
        w.AddMaterial("glow", m);
        w.SetMainAsset("glow");
    });
    // No main asset is set here, so loading ui/login.ab has to find the template without one.
    const Bytes prefab = BundleBytes("ui/login", [](engine::BundleWriter& w) {
        engine::TemplateNode root;
        root.name = "login";
        w.AddTemplate("login", {root});
    });
    Package({{"/assetbundle/android/icons", tex}, {"/assetbundle/android/mats", mat}, {"/assetbundle/android/ui/login.ab", prefab}});

    auto icon = SyncResLoader::LoadTextureFromBundle("icons");
    ASSERT_TRUE(icon);
    // The key is the bundle's path "icons", not the name "icon" of the texture inside.
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("icons"), icon);
    EXPECT_TRUE(engine::AssetBundle::FindLoaded("icons"));
    env.player->Tick(0.016);
    env.player->Tick(0.016);
    EXPECT_FALSE(engine::AssetBundle::FindLoaded("icons"));  // unloaded two frames later
    // The unload must spare assets already handed out, or the shared texture would die with its
    // bundle.
    EXPECT_TRUE(engine::IsAlive(icon));
    // The second call takes the shared texture without the bundle.
    fs::remove(env.package / "assetbundle/android/icons");
    EXPECT_EQ(SyncResLoader::LoadTextureFromBundle("icons"), icon);

    auto shared = SyncResLoader::LoadMaterialFromBundle("mats", false);
    ASSERT_TRUE(shared);
    EXPECT_FALSE(engine::AssetBundle::FindLoaded("mats"));  // unloaded at once
    // Passing true gives a new material on each call and leaves the shared one in place, as the
    // last check shows.
    auto copy1 = SyncResLoader::LoadMaterialFromBundle("mats", true);
    auto copy2 = SyncResLoader::LoadMaterialFromBundle("mats", true);
    ASSERT_TRUE(copy1 && copy2);
    EXPECT_NE(copy1, shared);
    EXPECT_NE(copy1, copy2);
    EXPECT_EQ(SyncResLoader::LoadMaterialFromBundle("mats", false), shared);

    auto login = SyncResLoader::LoadSceneObjectFromBundle("ui/login.ab");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->name(), "login");
    EXPECT_EQ(SyncResLoader::LoadSceneObjectFromBundle(""), nullptr);
    EXPECT_EQ(SyncResLoader::LoadTextureFromBundle("missing"), nullptr);
    const std::string log = ClientLog();
    EXPECT_NE(log.find("SyncResLoader: Load AssetBundle Failed. filePath = /assetbundle/android/missing"), std::string::npos);
    EXPECT_NE(log.find("SyncResLoader: LoadTextureFromBundle Failed. filePath = missing"), std::string::npos);
}

TEST_F(SyncResLoaderTest, ScrambledPackageIsDescrambledInMemory) {
    const Bytes plain = BundleBytes("secret", [](engine::BundleWriter& w) { w.AddText("note", ToBytes("hi")); });
    AssetBundleConfig::EncryptSeed = 0x1234abcd;
    Bytes scrambled = plain;
    DataEncrypt::EncryptDataSimplified(scrambled, static_cast<std::uint32_t>(scrambled.size()), AssetBundleConfig::EncryptSeed);
    // If scrambling changed nothing, the test would pass without any descrambling.
    ASSERT_NE(scrambled, plain);
    Package({{"/assetbundle/android/secret", scrambled}});

    auto bundle = SyncResLoader::LoadBundle("secret");
    // The seed is static and other tests package plain bundles, so it is set back before the next
    // ASSERT can end the test.
    AssetBundleConfig::EncryptSeed = 0;
    ASSERT_TRUE(bundle);
    auto note = bundle->LoadAsset<engine::TextAsset>("note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), "hi");
    bundle->Unload(true);
}

TEST_F(SyncResLoaderTest, ACachedBundleIsSharedNotReloadedOrUnloaded) {
    const Bytes tex = BundleBytes("atlas", [](engine::BundleWriter& w) {
        w.AddTexture("main", 1, 1, engine::TextureFormat::RGBA32, false, Bytes(4, 1));
        w.SetMainAsset("main");
    });
    Package({{"/assetbundle/android/atlas", tex}});
    auto held = engine::AssetBundle::LoadFromMemory(tex);
    ASSERT_TRUE(held);
    // The cache key is the full path with its leading slash, which the loader has to build from
    // the short name "atlas" to find the bundle.
    BundleCacheManager::Instance()->ABCache()->AddCache("/assetbundle/android/atlas", held);

    // Starts as false, so a true afterwards can only come from LoadBundle.
    bool shared = false;
    EXPECT_EQ(SyncResLoader::LoadBundle("atlas", &shared), held);
    EXPECT_TRUE(shared);
    ASSERT_TRUE(SyncResLoader::LoadTextureFromBundle("atlas"));
    // One tick more than the two after which the uncached "icons" bundle was gone, so a pending
    // unload would have happened by now.
    for (int i = 0; i < 3; ++i) env.player->Tick(0.016);
    EXPECT_FALSE(held->isUnloaded());  // still the cache's
}

TEST(LuaScriptHolderTest, CarriesItsBytes) {
    auto holder = LuaScriptHolder::CreateLuaBytesHolder({'p', 'r', 'i', 'n', 't'}, true);
    EXPECT_EQ(std::string(holder->bytes.begin(), holder->bytes.end()), "print");
    EXPECT_TRUE(holder->isBytes);
    // Destroying empties the byte array, while the holder variable keeps the object itself
    // readable for the check below.
    engine::DestroyAsset(holder.get());
    EXPECT_TRUE(holder->bytes.empty());
}
