// The start-up loads of the model registry and the model spawner, on real bundle files in a
// package folder loaded through the batch manager: the manifest and its bundle names, the one
// batch of a look, rapid and normal completion, dummies, releases mid-load and bad loaders.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/common_proxy.h"
#include "core/util.h"
#include "engine/animator.h"
#include "engine/assets/bundle_writer.h"
#include "engine/model_components.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "model/model_object_manager.h"
#include "model/model_object_spawn.h"
#include "model/template_factory.h"
#include "resources/batch_manager.h"
#include "tests/model/model_package.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;
namespace bf = engine::bundle_format;
using Status = TemplateFactory::FactoryStatus;

namespace {

// For characters the resource name is also the bundle name, so this one constant serves both.
// Monsters differ: "model/monster/wolf" lives in the bundle "model/monster".
const std::string kHero = "model/characters/hero";
const std::string kHeroAnim = "model/characters/hero_anim";
// The manifest does not list this set under the hero, so it is loaded only when a model asks for
// it by name.
const std::string kAltAnim = "model/characters/hero_alt_anim";

using namespace model_test;

// Plays the part of the models around the spawner: it registers them, queues them on a factory and
// records what their handlers receive. The factory for a look moves between empty, loading and
// ready, and the tests watch that status while frames pass.
class ModelSpawnTest : public ModelPackageTest {
protected:
    // The three start-up bundles, the hero with two dependencies and its animation sets, a
    // monster folder bundle.
    void StandardPackage(bool withShadow = true) {
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        if (withShadow) Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        // The root has no animator, so one found on the finished template must have been added
        // while loading.
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "Bip_Spine1"), Node(0, "hero", {{"SkinnedMeshRenderer", nlohmann::json::object()}})});
        Bundle("model/model_shader", [](engine::BundleWriter& w) { w.AddShader("Z9/Model"); });
        Bundle("model/characters/hero_fx", [](engine::BundleWriter& w) { w.AddText("fx", ToBytes("fx")); });
        AnimSet(kHeroAnim, "hero_anim");
        AnimSet(kAltAnim, "hero_alt_anim");
        Template("model/monster", "wolf", {Node(-1, "wolf")});
        bf::ManifestData m;
        // The order of the hero's dependencies is the order in which lookups return them. Its
        // animation set is found among them, while the wolf lists none and so gets an empty
        // animation name.
        m.bundles = {{kHero, {"model/model_shader", "model/characters/hero_fx", kHeroAnim}},
                     {"model/model_shader", {}},
                     {"model/characters/hero_fx", {"model/model_shader"}},
                     {kHeroAnim, {}},
                     {kAltAnim, {}},
                     {"model/monster", {"model/model_shader"}}};
        Manifest(m);
    }
    // ---- models ----

    struct Made {
        ModelObjectSpawn* spawn = nullptr;
        int runs = 0;
        engine::Ref<engine::SceneObject> object;
    };
    // A registered model of the look whose handler takes its object, as the model does.
    Made& Model(int id, const std::string& res, const std::string& anim, bool rapid) {
        auto model = std::make_shared<ModelObject>();
        model->mId = id;
        // The scene key is 100 plus the id, which is why model 1's object is named with the suffix
        // "_101".
        model->mObjectSpawn = std::make_unique<ModelObjectSpawn>(id, 100 + id, EntityType::Monster, rapid, res, anim);
        // A std::map keeps references to its elements valid while others are added, so tests may
        // hold this one across later Model calls.
        Made& made = made_[id];
        made.spawn = model->mObjectSpawn.get();
        made.spawn->SetTemplateKey(res);
        // The handler looks its record up by id at each run. It can run twice, first for a dummy
        // and then for the real look.
        made.spawn->mLoadCompleteHandle = [this, id] {
            Made& m = made_[id];
            ++m.runs;
            m.object = m.spawn->Generate(false);
        };
        ModelObjectManager::Instance()->GetModelMap()[id] = model;
        // This second owner keeps the model and its spawner alive after Release takes the model
        // out of the registry, so the raw spawn pointer stays valid.
        models.push_back(model);
        return made;
    }
    // What the model does when it asks for its look: the factory, its reference and place in the
    // waiting list, and the load when the factory was empty.
    TemplateFactory* Request(int id) {
        Made& m = made_.at(id);
        TemplateFactory* f = TemplateFactoryManager::GetInstance()->CreateTemplateFactory(m.spawn->GetResName());
        // The reference and the place in the list come before the load, because a look that is
        // already cached can finish inside CreateWithConfig.
        f->AddRefCount(id);
        f->AddRequestEntityID(id);
        if (f->IsEmpty()) {
            // The status is set first for the same reason: setting it after the call would
            // overwrite a result that is already ready.
            f->SetFactoryStatus(Status::LOADING);
            m.spawn->CreateWithConfig();
        }
        return f;
    }
    // Destroys the spawner before the registry entry goes, and leaves any load under way to run
    // on.
    void Release(int id) {
        made_.at(id).spawn->Destroy();
        ModelObjectManager::Instance()->GetModelMap().erase(id);
    }
    // A ready factory hands objects to its waiting models here, so their handlers run on a tick
    // and not when the load ends.
    void Tick() { TemplateFactoryManager::GetInstance()->OnUpdate(); }
    // Points into the loader's own list, so clearing it changes what the load will see. The result
    // is null when the bundle has no loader, which the tests also use to show that nothing was
    // requested.
    std::vector<std::any>* ParamsOf(const std::string& bundle) {
        WWWLoader* l = BatchManager::Instance()->FindLoader(BundlePath(bundle));
        return l ? &l->assetParams() : nullptr;
    }

    std::map<int, Made> made_;
    std::vector<std::shared_ptr<ModelObject>> models;
};

}  // namespace

// Monsters share one bundle per folder, so the last segment is cut; characters, the shader and the
// auxiliary textures keep their full names. Under modeleffect and juqingeffect only the first
// folder below is kept, so "effect/modeleffect/a/b" gives ".../effect/modeleffect/a".
TEST(ModelBundleNames, MapResourcesToTheirBundles) {
    const std::pair<std::string, std::string> cases[] = {
        {"model/monster/wolf", "/model_and_effect/model/monster"},
        {"model/characters/hero", "/model_and_effect/model/characters/hero"},
        {"model/model_shader", "/model_and_effect/model/model_shader"},
        {"model/model_auxtex", "/model_and_effect/model/model_auxtex"},
        {"effect/modeleffect/a/b", "/model_and_effect/effect/modeleffect/a"},
        {"effect/juqingeffect/a/b", "/model_and_effect/effect/juqingeffect/a"},
        {"effect/other/b", "/model_and_effect/effect/other/b"},
    };
    for (const auto& [name, bundle] : cases)
        EXPECT_EQ(ModelObjectManager::GetAssetBundleName("model_and_effect/" + name), bundle) << name;
    // The inner form works on names without the "model_and_effect" prefix and returns them without
    // it.
    EXPECT_EQ(ModelObjectManager::_GetAssetBundleNameInner("model/monster/wolf"), "model/monster");
    EXPECT_EQ(ModelObjectManager::_GetAssetBundleNameInner("model/characters/hero"), "model/characters/hero");
    // A backslash counts as a separator, so this name maps like its forward-slash form.
    EXPECT_EQ(ModelObjectManager::GetAssetBundleName("model_and_effect/model/monster\\wolf"), "/model_and_effect/model/monster");
}

// Follows the start-up in order: lookups before the manifest, the loads under way, the shadow
// factory, lookups after it, and then a second read.
TEST_F(ModelSpawnTest, StartUpLoadsTheThreeBundlesAndPinsTheShadowFactory) {
    StandardPackage();
    WritePackage();
    ModelObjectManager* m = ModelObjectManager::Instance();
    std::vector<std::string> deps;
    // Before the manifest arrives a lookup reports failure, and the animation name is empty.
    EXPECT_FALSE(m->GetAllDependencies(kHero, deps));
    EXPECT_EQ(m->GetModelAnimName(kHero), "");
    ASSERT_TRUE(m->ReadModelManifest());
    // The loaders exist as soon as ReadModelManifest returns, before any frame has run.
    for (const char* b : {"model_and_effect", "model/model_auxtex", "model/other/circleshadow"}) {
        WWWLoader* l = BatchManager::Instance()->FindLoader(BundlePath(b));
        ASSERT_NE(l, nullptr) << b;
        EXPECT_EQ(l->assetPRIType(), AssetPRI::DownloadPRI_Necessary) << b;
    }
    EXPECT_FALSE(m->CheckDependencyLoadComplete());
    ASSERT_TRUE(FramesUntil([m] { return m->CheckDependencyLoadComplete(); }));
    // The two checks differ: the registry's is satisfied by loaded bundles, the spawner's also
    // needs the shadow template that the next call builds.
    EXPECT_FALSE(ModelObjectSpawn::CheckDependencyLoadComplete());
    m->InitCircleShadowTemplate();
    TemplateFactory* shadow = TemplateFactoryManager::GetInstance()->GetTemplateFactory(ModelObjectSpawn::CircleShadowResPath);
    ASSERT_NE(shadow, nullptr);
    // Id 0 belongs to no model made here. Its reference keeps the shadow factory in use even when
    // no model needs it.
    EXPECT_EQ(shadow->GetRefEntityIdList(), std::vector<int>{0});
    EXPECT_NE(shadow->GetTemplateSceneObject(), nullptr);
    EXPECT_TRUE(ModelObjectSpawn::CheckDependencyLoadComplete());

    ASSERT_TRUE(m->GetAllDependencies("model/monster/wolf", deps));
    EXPECT_EQ(deps, std::vector<std::string>{"model/model_shader"});
    ASSERT_TRUE(m->GetAllDependencies(kHero, deps));
    // These are the entries listed for the hero itself; the shader that hero_fx also depends on is
    // not added a second time.
    EXPECT_EQ(deps, (std::vector<std::string>{"model/model_shader", "model/characters/hero_fx", kHeroAnim}));
    EXPECT_EQ(m->GetModelAnimName(kHero), kHeroAnim);
    EXPECT_EQ(m->GetModelAnimName("model/monster/wolf"), "");

    // Again: the manifest and the auxiliary textures go first; the shadow's factory is there.
    const auto oldAux = m->ModelAuxTexAB();
    const auto oldManifest = m->Manifest();
    const int batches = BatchManager::Instance()->pendingBatchCount();
    ASSERT_TRUE(m->ReadModelManifest());
    // Two new batches and not three, because the shadow is not loaded again.
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), batches + 2);
    EXPECT_TRUE(oldAux->isUnloaded());
    EXPECT_FALSE(engine::IsAlive(oldManifest));
    // Lookups fail again until the new manifest has loaded, so callers must wait for completion
    // after each read.
    EXPECT_FALSE(m->GetAllDependencies(kHero, deps));
    ASSERT_TRUE(FramesUntil([m] { return m->CheckDependencyLoadComplete(); }));
    ASSERT_TRUE(m->GetAllDependencies(kHero, deps));

    QLog::QuitGame();
    const std::string text = testing_support::ReadFile(env.writable / "client.log");
    EXPECT_NE(text.find("ModelObjectManager ReadModelManifest"), std::string::npos);
    EXPECT_NE(text.find("ModelObjectManager LoadModelNecessaryComplete model_and_effect"), std::string::npos);
    EXPECT_NE(text.find("ModelObjectManager LoadModelNecessaryComplete model_auxtex"), std::string::npos);
}

// Runs the same start twice, first with no manifest bundle and then with one whose content cannot
// be decoded.
TEST_F(ModelSpawnTest, AMissingOrTruncatedManifestKeepsTheStartWaiting) {
    for (const bool truncated : {false, true}) {
        files.clear();
        StandardPackage();
        if (truncated) {
            // A manifest payload cut short inside a bundle that is otherwise sound.
            bf::ManifestData data;
            data.bundles = {{"a", {"b"}}, {"b", {}}};
            Bytes payload = bf::Encode(data);
            // The cut is made before the bundle is laid out around the payload, so the damage
            // shows only when the manifest asset itself is decoded.
            payload.resize(payload.size() - 2);
            bf::Directory d;
            d.bundleName = BundlePath("model_and_effect");
            d.assets.push_back({"AssetBundleManifest", engine::AssetType::AssetBundleManifest, 0, 0});
            files[BundlePath("model_and_effect")] = bf::WriteBundle(d, {payload});
        } else {
            files.erase(BundlePath("model_and_effect"));
        }
        WritePackage();
        // A fresh registry for each round, so the second cannot pass or fail on what the first one
        // loaded.
        ModelObjectManager::DestroyInstance();
        ModelObjectManager* m = ModelObjectManager::Instance();
        m->ReadModelManifest();
        // The other two bundles do arrive, so it is the manifest alone that holds the start back.
        ASSERT_TRUE(FramesUntil([m] { return m->ModelAuxTexAB() && m->CircleShadowAB(); })) << truncated;
        // A few more frames give a late manifest the chance to complete the start wrongly before
        // the check.
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_FALSE(m->CheckDependencyLoadComplete()) << truncated;
        std::vector<std::string> deps;
        EXPECT_FALSE(m->GetAllDependencies(kHero, deps)) << truncated;
        EXPECT_TRUE(deps.empty());
    }
    QLog::QuitGame();
    const std::string text = testing_support::ReadFile(env.writable / "client.log");
    EXPECT_NE(text.find("holds no manifest"), std::string::npos);
}

// Uses a rapid model whose animation set differs from the one in the manifest, so the test can
// tell which of the two was loaded.
TEST_F(ModelSpawnTest, OneBatchOfRootDependenciesAndTheModelsOwnSetCompletesRapidlyInItsCallback) {
    StandardPackage();
    WritePackage();
    StartUp();
    Made& hero = Model(1, kHero, kAltAnim, true);
    TemplateFactory* f = Request(1);
    // Root, shader, effects and the model's own animation set (not the manifest's).
    const std::pair<std::string, ModelObjectSpawn::AssetType> loaders[] = {
        {"model/characters/hero", ModelObjectSpawn::AssetType::RootAsset},
        {"model/model_shader", ModelObjectSpawn::AssetType::DependAsset},
        {"model/characters/hero_fx", ModelObjectSpawn::AssetType::DependAsset},
        {kAltAnim, ModelObjectSpawn::AssetType::AnimAsset},
    };
    for (const auto& [bundle, type] : loaders) {
        // The first parameter tags the asset's role for the completion code, and the second is a
        // name, as the check on the animation set shows.
        std::vector<std::any>* p = ParamsOf(bundle);
        ASSERT_NE(p, nullptr) << bundle;
        ASSERT_EQ(p->size(), 2u) << bundle;
        EXPECT_EQ(std::any_cast<ModelObjectSpawn::AssetType>((*p)[0]), type) << bundle;
        // Rapid models load at high priority; the normal load in the next test gets the common
        // one.
        EXPECT_EQ(BatchManager::Instance()->FindLoader(BundlePath(bundle))->assetPRIType(), AssetPRI::DownloadPRI_High);
    }
    EXPECT_EQ(std::any_cast<std::string>((*ParamsOf(kAltAnim))[1]), kAltAnim);
    // The model's own set takes the place of the manifest's, which is not requested at all.
    EXPECT_EQ(ParamsOf(kHeroAnim), nullptr);
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 1);

    int readyFrame = -1, doneFrame = -1;
    ASSERT_TRUE(FramesUntil([&] {
        WWWLoader* root = BatchManager::Instance()->FindLoader(BundlePath(kHero));
        // A missing loader counts as done, since it may already have been removed when the
        // condition is tested. Only the first frame is recorded for each event.
        if (doneFrame < 0 && (root == nullptr || root->isDone())) doneFrame = engine::Time::frameCount();
        if (readyFrame < 0 && f->IsReady()) readyFrame = engine::Time::frameCount();
        return readyFrame >= 0;
    }));
    // A rapid load makes the factory ready in the very frame in which the root's loader finishes.
    EXPECT_EQ(readyFrame, doneFrame);
    ASSERT_NE(f->GetTemplateSceneObject(), nullptr);
    // The template takes the full resource name in place of the "hero" stored in the bundle.
    EXPECT_EQ(f->GetTemplateSceneObject()->name(), kHero);
    // The animator was added to the root, with the set's controller.
    engine::Animator* animator = f->GetTemplateSceneObject()->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->runtimeAnimatorController());
    EXPECT_EQ(animator->runtimeAnimatorController()->name(), "hero_alt_anim");
    EXPECT_EQ(f->GetDependResKeyList().size(), 2u);

    Tick();
    // Exactly one run, and only after the tick: readiness alone does not call the handler.
    EXPECT_EQ(hero.runs, 1);
    ASSERT_NE(hero.object.Get(), nullptr);
    EXPECT_EQ(hero.object->name(), kHero + "_101");
    EXPECT_TRUE(f->IsCreated());
    // The handler is dropped once the real object has been delivered, so it cannot run again.
    EXPECT_EQ(hero.spawn->mLoadCompleteHandle, nullptr);

    // The next model of the look finds it ready in the cache: no loader, a copy on the next tick.
    Made& second = Model(2, kHero, kAltAnim, true);
    // The factory is already ready, so this request only queues the model and the next tick serves
    // it.
    Request(2);
    Tick();
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(second.object->name(), kHero + "_102");
}

// The counterpart of the rapid case: the same kind of request with the rapid flag off and no
// animation set.
TEST_F(ModelSpawnTest, NormalLoadsCompleteThroughTheTaskAFrameLater) {
    StandardPackage();
    WritePackage();
    StartUp();
    Made& wolf = Model(1, "model/monster/wolf", "", false);
    TemplateFactory* f = Request(1);
    EXPECT_NE(ParamsOf("model/monster"), nullptr);
    EXPECT_NE(ParamsOf("model/model_shader"), nullptr);
    EXPECT_EQ(BatchManager::Instance()->FindLoader(BundlePath("model/monster"))->assetPRIType(), AssetPRI::DownloadPRI_Common);
    int readyFrame = -1, doneFrame = -1;
    ASSERT_TRUE(FramesUntil([&] {
        WWWLoader* root = BatchManager::Instance()->FindLoader(BundlePath("model/monster"));
        if (doneFrame < 0 && (root == nullptr || root->isDone())) doneFrame = engine::Time::frameCount();
        if (readyFrame < 0 && f->IsReady()) readyFrame = engine::Time::frameCount();
        return readyFrame >= 0;
    }));
    // Completion goes through a task here, so the factory turns ready on a later frame than the
    // loader.
    EXPECT_GT(readyFrame, doneFrame);
    Tick();
    EXPECT_EQ(wolf.runs, 1);
    EXPECT_EQ(wolf.object->name(), "model/monster/wolf_101");
    EXPECT_EQ(f->GetTemplateSceneObject()->name(), "model/monster/wolf");
}

// The dummy is a stopgap: the model keeps its place in the list and is served again when a later
// request succeeds.
TEST_F(ModelSpawnTest, AMissingRootShowsTheShadowDummyAndTheLookReplacesItWhenItArrives) {
    StandardPackage();
    // The manifest still lists the bundle, so the spawner asks for it and finds no file.
    files.erase(BundlePath("model/monster"));
    WritePackage();
    StartUp();
    Made& wolf = Model(1, "model/monster/wolf", "", true);
    TemplateFactory* f = Request(1);
    // What the batch reports when the bundle is waiting for its download.
    wolf.spawn->_AssetNotFoundHandle({}, BundlePath("model/monster"));
    // The dummy is delivered inside the call, without waiting for a tick.
    EXPECT_EQ(wolf.runs, 1);
    EXPECT_TRUE(wolf.spawn->IsUsingDummy());
    ASSERT_NE(wolf.object.Get(), nullptr);
    EXPECT_NE(wolf.object->name(), "Empty_DummyObj");
    EXPECT_EQ(wolf.object->name().find("circleshadow") == std::string::npos, false) << wolf.object->name();
    // Unlike after a real object, the handler is kept, so the model can still receive its look.
    EXPECT_NE(wolf.spawn->mLoadCompleteHandle, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !f->IsLoading(); }));
    // Back to empty and not ready: this is what lets the next request start a new load.
    EXPECT_TRUE(f->IsEmpty());

    // The bundle arrives; the next request loads the look and the dummy model runs again.
    files.clear();
    Template("model/monster", "wolf", {Node(-1, "wolf")});
    StandardPackage();
    WritePackage();
    // A second model is needed to start the reload, since Request loads only for an empty factory.
    Made& other = Model(2, "model/monster/wolf", "", true);
    Request(2);
    ASSERT_TRUE(FramesUntil([&] { return f->IsReady(); }));
    Tick();
    EXPECT_EQ(other.runs, 1);
    // One tick serves both waiting models: the second run gives the first model its real object in
    // place of the dummy.
    EXPECT_EQ(wolf.runs, 2);
    EXPECT_EQ(wolf.object->name(), "model/monster/wolf_101");
}

// Two cases that get no shadow dummy: one where there is no shadow to copy, and one where only
// animations are missing.
TEST_F(ModelSpawnTest, DummiesWithoutShadowAndMissingCharacterAnimations) {
    StandardPackage(false);
    files.erase(BundlePath(kHeroAnim));
    files.erase(BundlePath("model/monster"));
    WritePackage();
    ModelObjectManager::Instance()->ReadModelManifest();
    // StartUp would fail here because it asserts that the shadow is loaded, so the test waits for
    // the manifest alone.
    ASSERT_TRUE(FramesUntil([] { return ModelObjectManager::Instance()->Manifest() != nullptr; }));

    // No shadow factory and no bundle to make it from: an empty stand-in.
    Made& wolf = Model(1, "model/monster/wolf", "", true);
    Request(1);
    wolf.spawn->_AssetNotFoundHandle({}, BundlePath("model/monster"));
    EXPECT_EQ(wolf.runs, 1);
    ASSERT_NE(wolf.object.Get(), nullptr);
    // Even without a shadow the handler receives an object, so the model is not left with null.
    EXPECT_EQ(wolf.object->name(), "Empty_DummyObj");

    // A character's missing animations bring no dummy.
    Made& hero = Model(2, kHero, kHeroAnim, true);
    TemplateFactory* f = Request(2);
    hero.spawn->_AssetNotFoundHandle({}, BundlePath(kHeroAnim));
    ASSERT_TRUE(FramesUntil([&] { return !f->IsLoading(); }));
    EXPECT_EQ(hero.runs, 0);
    EXPECT_FALSE(hero.spawn->IsUsingDummy());
}

// The first model's spawner started the load; the second is only queued when the first is
// released.
TEST_F(ModelSpawnTest, ReleasedMidLoadTheCacheStillFillsForTheNextWaiter) {
    StandardPackage();
    WritePackage();
    StartUp();
    Model(1, "model/monster/wolf", "", true);
    Made& second = Model(2, "model/monster/wolf", "", true);
    TemplateFactory* f = Request(1);
    Request(2);
    Release(1);
    ASSERT_TRUE(FramesUntil([&] { return !f->IsLoading(); }));
    EXPECT_TRUE(f->IsReady());
    // Ready but without a template: the loaded root went into the cache, but the spawner that
    // would have built the template was gone. Code reading a ready factory must allow for this
    // null.
    EXPECT_EQ(f->GetTemplateSceneObject(), nullptr);
    EXPECT_NE(ModelResourceManager::GetInstance()->TryGetCacheObject("model/monster/wolf"), nullptr);
    // The next tick reloads for the second model, from the cache: ready within the request.
    Tick();
    // The first tick rebuilds the template from the cached root with no frame in between, and the
    // second tick hands out the object.
    EXPECT_TRUE(f->IsReady());
    ASSERT_NE(f->GetTemplateSceneObject(), nullptr);
    Tick();
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(second.object->name(), "model/monster/wolf_102");
}

// The same release with nobody else waiting, on the normal load path.
TEST_F(ModelSpawnTest, ReleasedMidLoadAsTheOnlyWaiterEmptiesTheFactory) {
    StandardPackage();
    WritePackage();
    StartUp();
    Model(1, "model/monster/wolf", "", false);
    TemplateFactory* f = Request(1);
    Release(1);
    ASSERT_TRUE(FramesUntil([&] { return !f->IsLoading(); }));
    // The load still runs to its end and fills the cache; the factory is emptied only by the tick
    // that finds no model waiting.
    EXPECT_TRUE(f->IsReady());
    EXPECT_NE(ModelResourceManager::GetInstance()->TryGetCacheObject("model/monster/wolf"), nullptr);
    Tick();
    EXPECT_TRUE(f->IsEmpty());
}

// Loaders are shared by bundle, so their parameters can change between the request and its
// completion.
TEST_F(ModelSpawnTest, AnUnusableLoaderEmptiesTheFactoryAndTheNextRequestReloads) {
    StandardPackage();
    WritePackage();
    StartUp();
    Made& wolf = Model(1, "model/monster/wolf", "", true);
    TemplateFactory* f = Request(1);
    // Something else emptied the shared loader's parameters.
    ParamsOf("model/monster")->clear();
    ASSERT_TRUE(FramesUntil([&] { return !f->IsLoading(); }));
    EXPECT_TRUE(f->IsEmpty());
    // A load that fails this way brings neither the look nor a dummy.
    EXPECT_EQ(wolf.runs, 0);
    Made& again = Model(2, "model/monster/wolf", "", true);
    Request(2);
    ASSERT_TRUE(FramesUntil([&] { return f->IsReady(); }));
    Tick();
    EXPECT_EQ(again.runs, 1);
}

// Three kinds of bad input: bytes that are no bundle, a sound bundle without the expected asset,
// and names that map to no path.
TEST_F(ModelSpawnTest, BadBundlesAndNamesFailWithoutHanging) {
    StandardPackage();
    files[BundlePath("model/monster")] = ToBytes("not a bundle at all");
    // A bundle whose asset names are fewer than its assets: listed, not failed.
    Template("model/characters/odd", "not_odd", {Node(-1, "x")});
    WritePackage();
    StartUp();
    Model(1, "model/monster/wolf", "", true);
    TemplateFactory* f = Request(1);
    ASSERT_TRUE(FramesUntil([&] { return !f->IsLoading(); }));
    // An unreadable root bundle ends as empty, so a later request may try again.
    EXPECT_TRUE(f->IsEmpty());

    Made& odd = Model(2, "model/characters/odd", "", true);
    TemplateFactory* g = Request(2);
    ASSERT_TRUE(FramesUntil([&] { return !g->IsLoading(); }));
    EXPECT_TRUE(g->IsReady());
    // A readable bundle without the asset ends as ready with no template, and the log lists what
    // the bundle does hold.
    EXPECT_EQ(g->GetTemplateSceneObject(), nullptr);
    Tick();
    // The waiting model is still called, so a handler has to cope with a look that has no
    // template.
    EXPECT_EQ(odd.runs, 1);

    // Names that would leave the tree get no bundle path and no load.
    const int before = BatchManager::Instance()->loaderCount();
    for (const char* name : {"../secret", "/etc/passwd"}) {
        // The bool adds 0 or 1, giving the two names the ids 10 and 11.
        Made& bad = Model(10 + (name[0] == '/'), name, "", true);
        Request(10 + (name[0] == '/'));
        // The count is compared straight after the request, so an unchanged value means that no
        // loader was created.
        EXPECT_EQ(BatchManager::Instance()->loaderCount(), before) << name;
        EXPECT_EQ(bad.runs, 0);
    }
    QLog::QuitGame();
    const std::string text = testing_support::ReadFile(env.writable / "client.log");
    EXPECT_NE(text.find("_LoadRootAsset is null, rootName=model/characters/odd, abName=odd"), std::string::npos);
    EXPECT_NE(text.find("_LoadRootAsset AllAssets[0] = not_odd, GameObjectTemplate"), std::string::npos);
    EXPECT_NE(text.find("_LoadRootAsset AllAssetNames[0] = not_odd"), std::string::npos);
}

// Needs no package or start-up, since the warning is written before any asset is involved: both
// pointers are null.
TEST_F(ModelSpawnTest, AddAnimClipWarningEndsInABraceAndNeverThrows) {
    Made& hero = Model(1, kHero, "model/characters/run", true);
    EXPECT_NO_THROW(hero.spawn->_AddAnimClip(nullptr, nullptr, "run"));
    QLog::QuitGame();
    const std::string text = testing_support::ReadFile(env.writable / "client.log");
    // The flag is written as "False" with a capital, and the closing brace is part of the expected
    // text.
    EXPECT_NE(text.find("AddAnimClip failed, mAlreadyDestroyed=False, animName=run}"), std::string::npos);
}
