// The model cache over real assets and the player's manual clock: reference counts, the sweep's
// timing and its one-a-frame pace, the immediate release, how each kind is let go, the scene-change
// ageing and forgetting of root assets, and the shared tables it fronts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common_const.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/mesh.h"
#include "engine/player.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_resource_manager.h"
#include "resources/sync_res_loader.h"
#include "tests/engine/engine_test_util.h"
#include "tests/model/model_fixture.h"

using Kind = ModelResourceManager::ResCacheType;
using Key = ModelResourceManager::ResKey;

namespace {

// At moves the clock to an absolute second, which is how the tests set idle times exactly. Entries
// live in a singleton, so the fixture only borrows the cache pointer.
class ModelCache : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Frames of several seconds count in full towards the sweep interval.
        engine::Time::SetMaximumDeltaTime(100);
        cache = ModelResourceManager::GetInstance();
    }
    void TearDown() override {
        // The shared tables are static and would carry their textures and materials into the next
        // test.
        CommonAssetTables::Clear();
        ModelFixture::TearDown();
    }

    // An ObjectType entry of a fresh asset, held once.
    std::shared_ptr<engine::TextAsset> Held(const std::string& name, EntityType type = EntityType::Monster) {
        // Storing an asset leaves its count at zero; the explicit add makes it one. The returned
        // pointer keeps the object alive, so a test can still ask whether it was destroyed after
        // the cache has dropped it.
        auto asset = std::make_shared<engine::TextAsset>(name);
        cache->SetResCache(asset, Kind::ObjectType, name, type);
        EXPECT_TRUE(cache->AddResRefCount(Key{Kind::ObjectType, name}));
        return asset;
    }
    bool Has(const std::string& name) const { return cache->Contains(Key{Kind::ObjectType, name}); }

    ModelResourceManager* cache = nullptr;
};

// Covers the count's floor and the moment at which the idle time is stamped.
TEST_F(ModelCache, CountsNeverGoBelowZeroAndTheLastReleaseStartsTheIdleTime) {
    Held("model/a");
    ModelResourceManager::ResValue* v = cache->GetResCache(Kind::ObjectType, "model/a");
    cache->AddResRefCount(Kind::ObjectType, "model/a");
    EXPECT_EQ(v->refCount, 2);
    At(10);
    cache->SubResRefCount(Key{Kind::ObjectType, "model/a"});
    // Going from 2 to 1 leaves the stamp alone, since the entry is still in use.
    EXPECT_EQ(v->lastUseTime, 0.0);
    cache->SubResRefCount(Kind::ObjectType, "model/a");
    EXPECT_EQ(v->refCount, 0);
    // The step from 1 to 0 stamps the current time, 10.
    EXPECT_EQ(v->lastUseTime, 10.0);
    At(20);
    cache->SubResRefCount(Kind::ObjectType, "model/a");
    EXPECT_EQ(v->refCount, 0);
    // A surplus release keeps the count at zero but stamps again, so the entry's idle time
    // restarts at 20.
    EXPECT_EQ(v->lastUseTime, 20.0);

    // Missing keys: a warning and false from the checked form, silence from the others.
    EXPECT_FALSE(cache->AddResRefCount(Key{Kind::AnimationType, "model/a"}));
    cache->AddResRefCount(Kind::ObjectType, "model/none");
    cache->SubResRefCount(Kind::ObjectType, "model/none");
    // An empty name is refused like a missing key.
    EXPECT_FALSE(cache->AddResRefCount(Key{Kind::ObjectType, ""}));
    EXPECT_NE(Log().find("ModelResourceManager AddResRefCount failed, reskey not in cache nor resvalue is null, "
                         "resType=AnimationType, resName=model/a, resValue="),
              std::string::npos);
}

// The kind is part of the key, so an object and an animation set can share the name "model/x".
TEST_F(ModelCache, EntriesAreKeyedByKindAndNameAndKeptAsFirstStored) {
    auto root = std::make_shared<engine::TextAsset>("root");
    auto other = std::make_shared<engine::TextAsset>("other");
    cache->SetResCache(root, Kind::ObjectType, "model/x", EntityType::Monster);
    cache->SetResCache(other, Kind::ObjectType, "model/x", EntityType::Monster);  // kept as first stored
    std::vector<std::shared_ptr<engine::Asset>> set{other};
    // An animation set is passed by pointer, and the call returns the stored entry. Storing it
    // again hands back that same entry instead of making a second one.
    ModelResourceManager::ResValue* anim = cache->SetResCache(&set, Kind::AnimationType, "model/x", EntityType::Pet, true);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(cache->SetResCache(&set, Kind::AnimationType, "model/x", EntityType::Pet, true), anim);
    // A null set, a null asset and an empty name each leave the map as it was.
    EXPECT_EQ(cache->SetResCache(nullptr, Kind::AnimationType, "model/y", EntityType::Pet, true), nullptr);
    cache->SetResCache(std::shared_ptr<engine::Asset>(), Kind::ObjectType, "model/z", EntityType::Monster);
    cache->SetResCache(root, Kind::ObjectType, "", EntityType::Monster);

    // Only the object and the animation set of "model/x" were stored; "model/y", "model/z" and the
    // empty name add nothing.
    EXPECT_EQ(cache->GetResMap().size(), 2u);
    EXPECT_EQ(cache->TryGetCacheObject("model/x"), root);
    ASSERT_NE(cache->TryGetCacheAnim("model/x"), nullptr);
    EXPECT_EQ(*cache->TryGetCacheAnim("model/x"), set);
    // This set, stored for a Pet, may stay idle 40 seconds longer than the basic limit.
    EXPECT_EQ(anim->extraCacheTime, 40.0);
    // A lookup under another kind finds nothing, although the name is in use.
    EXPECT_EQ(cache->TryGetCacheTexture2D("model/x"), nullptr);
    EXPECT_TRUE(Key({Kind::ObjectType, "a"}) == Key({Kind::ObjectType, "a"}));
    EXPECT_TRUE(Key({Kind::ObjectType, "a"}) != Key({Kind::AnimationType, "a"}));
    EXPECT_TRUE(Key({Kind::ObjectType, "a"}) != Key({Kind::ObjectType, "A"}));
}

// Three entries fall idle at the same moment, so only the pace of removal can separate them; the
// fourth stays referenced throughout.
TEST_F(ModelCache, TheSweepTakesIdleEntriesOneAFrameOnceTheirLimitIsReached) {
    ASSERT_EQ(cache->GetCacheUnUsedTime(), 60.0);
    std::vector<std::shared_ptr<engine::TextAsset>> assets;
    for (const char* name : {"model/a", "model/b", "model/c"}) assets.push_back(Held(name));
    Held("model/kept");
    At(100);
    for (const char* name : {"model/a", "model/b", "model/c"}) cache->SubResRefCount(Kind::ObjectType, name);
    cache->OnUpdate();
    // The entries were released at 100 and have been idle for 55 seconds, under the limit of 60.
    At(155);
    cache->OnUpdate();  // a pass runs here, with nothing due yet
    EXPECT_EQ(cache->GetResMap().size(), 4u);
    // Exactly 60 seconds idle is enough: the limit is inclusive.
    At(160);
    std::vector<std::size_t> sizes;
    for (int frame = 0; frame < 4; ++frame) {
        cache->OnUpdate();
        sizes.push_back(cache->GetResMap().size());
        // The clock moves only 0.02 seconds between updates, so the remaining idle entries go on
        // successive frames without waiting for another interval.
        player.Tick(0.02);
    }
    // The map shrinks from 4 to 3, 2 and 1, and the fourth update finds only the referenced entry,
    // which stays.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 2, 1, 1}));
    EXPECT_TRUE(Has("model/kept"));
    for (const auto& a : assets) EXPECT_TRUE(a->destroyed());
}

// Stores one entry of each kind without a reference, plus one held object, and checks what becomes
// of the assets themselves and not just of the map.
TEST_F(ModelCache, TheImmediateReleaseTakesEveryUnreferencedEntryAndEachKindGoesItsWay) {
    auto tex = std::make_shared<engine::Texture2D>("tex", 1, 1);
    auto mat = std::make_shared<engine::Material>("mat");
    auto mesh = std::make_shared<engine::Mesh>("mesh");
    auto clip = std::make_shared<engine::TextAsset>("controller");
    auto unloaded = std::make_shared<engine::TextAsset>("gone with its bundle");
    // This asset is destroyed before it is stored, both inside a set and as an entry of its own,
    // so the release has to cope with assets that are already gone.
    engine::DestroyAsset(unloaded.get());
    std::vector<std::shared_ptr<engine::Asset>> set{clip, unloaded};
    cache->SetResCache(tex, Kind::TextureType, "t", EntityType::Monster);
    cache->SetResCache(mat, Kind::MaterialType, "m", EntityType::Monster);
    cache->SetResCache(mesh, Kind::MeshType, "mesh", EntityType::Monster);
    cache->SetResCache(&set, Kind::AnimationType, "anim", EntityType::Monster, true);
    cache->SetResCache(unloaded, Kind::ObjectType, "model/unloaded", EntityType::Monster);
    engine::Ref<engine::SceneObject> bone(engine::SceneObject::Create("bone"));
    // Storing a bone changes the object itself: it takes the key as its name, moves under the
    // template root and is switched off.
    cache->SetResCache(bone.Get(), Kind::SceneObjectType, "bones/a", EntityType::Monster);
    EXPECT_EQ(bone->name(), "bones/a");
    EXPECT_EQ(bone->parent(), ModelHierarchyManager::Instance()->GetBoneTemplateRoot());
    EXPECT_FALSE(bone->activeSelf());
    // The stored bone is inactive while the one handed out is active, so callers get a separate
    // object and the template stays as it was.
    engine::SceneObject* boneCopy = cache->TryGetCacheBone("bones/a");
    ASSERT_NE(boneCopy, nullptr);
    EXPECT_TRUE(boneCopy->activeSelf());
    EXPECT_EQ(cache->TryGetCacheMesh("mesh"), mesh);
    auto held = Held("model/held");

    // The entries are one second old, far below 60, so their removal shows that the idle limit
    // plays no part here.
    At(1);
    cache->ImmediateReleaseAllUnUsedCache();
    // Six unreferenced entries go: texture, material, mesh, animation set, dead object and bone.
    ASSERT_EQ(cache->GetResMap().size(), 1u);
    EXPECT_TRUE(Has("model/held"));
    // The immediate release leaves the ordinary idle limit at 60 for later sweeps.
    EXPECT_EQ(cache->GetCacheUnUsedTime(), 60.0);
    EXPECT_TRUE(tex->destroyed());
    EXPECT_TRUE(mat->destroyed());
    EXPECT_TRUE(clip->destroyed());
    // A mesh is only dropped from the cache, unlike the texture, the material and the live asset
    // in the set.
    EXPECT_FALSE(mesh->destroyed());
    EXPECT_FALSE(held->destroyed());
    // The handle reads as null once its scene object has been destroyed.
    EXPECT_FALSE(bone);
    EXPECT_EQ(cache->IdleCount(), 0);
}

// The three objects differ in type or release time, so each ends on a known side of its own limit.
TEST_F(ModelCache, ASceneChangeForgetsIdleRootAssetsPastTheirTypesLimitWithoutDestroyingThem) {
    auto monster = Held("model/monster/wolf", EntityType::Monster);
    auto hero = Held("model/hero", EntityType::MainRole);
    auto fresh = Held("model/monster/fresh", EntityType::Monster);
    At(10);
    cache->SubResRefCount(Kind::ObjectType, "model/monster/wolf");
    cache->SubResRefCount(Kind::ObjectType, "model/hero");
    At(60);
    cache->SubResRefCount(Kind::ObjectType, "model/monster/fresh");
    At(68);
    // Ageing adds 5 seconds to the idle time. Without it the wolf, at 58, would still be under 60.
    cache->SubCacheTimeAfterChangeScene();
    cache->ReleaseAllIdleMeshHolder();
    EXPECT_FALSE(Has("model/monster/wolf"));  // 58 s idle, 63 s after the ageing
    EXPECT_FALSE(monster->destroyed());       // left to the engine's unload of unused assets
    EXPECT_TRUE(Has("model/hero"));           // the main role's limit is 60 + 120
    // Released at 60, it has been idle for 8 seconds, or 13 after the ageing.
    EXPECT_TRUE(Has("model/monster/fresh"));
}

// A live entry blocks a second store under its name, while a destroyed one gives way to it.
TEST_F(ModelCache, TheSharedTablesReplaceOnlyDestroyedTextures) {
    auto first = std::make_shared<engine::Texture2D>("first", 1, 1);
    auto second = std::make_shared<engine::Texture2D>("second", 1, 1);
    cache->AddCommTexture2D("icon", first);
    cache->AddCommTexture2D("icon", second);
    EXPECT_EQ(cache->GetCommTexture2D("icon"), first);
    engine::DestroyAsset(first.get());
    cache->AddCommTexture2D("icon", second);
    EXPECT_EQ(cache->GetCommTexture2D("icon"), second);
    EXPECT_EQ(CommonAssetTables::GetCommTexture2D("icon"), second);  // one table, two doors

    auto dead = std::make_shared<engine::Material>("dead");
    engine::DestroyAsset(dead.get());
    cache->AddCommMaterial("m", dead);
    // A destroyed material reads as absent, so callers get null and not a dead asset.
    EXPECT_EQ(cache->GetCommMaterial("m"), nullptr);
    cache->AddCommTexture2D2("lua", second);
    // The unload also empties the table behind the Texture2D2 calls.
    cache->UnloadAllCommonTexture2D();
    EXPECT_EQ(cache->GetCommTexture2D2("lua"), nullptr);
}

}  // namespace
