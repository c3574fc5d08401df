// Effect templates loaded from real bundle files in a package folder through the batch manager and
// the main loop's task slot: one batch per name with its dependency bundles, waiters swapped in at
// completion, folder-bundled names, preloads, the bundle-cache references of the dependencies, and
// the failures (no manifest, a missing bundle, a bundle without the asset).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/assets/bundle_writer.h"
#include "tests/fx/lua_callbacks.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"
#include "model/model_object_manager.h"
#include "model/model_object_spawn.h"
#include "resources/batch_manager.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;
namespace bf = engine::bundle_format;
using engine::SceneObject;

namespace {

// The fixture takes its bundle paths from this function: the keys of files, the packaged list and
// the cache look-ups in Refs(). The manifest data and the test cases use the short name without
// the prefix.
std::string BundlePath(const std::string& bundle) { return "/assetbundle/android/model_and_effect/" + bundle; }

// Node 1 names node 0 as its parent, so the template is a root called after the asset with one
// child "gj". The tests use that child to recognise loaded content and to see whether the quality
// trimming hid it.
std::vector<engine::TemplateNode> Effect(const std::string& name) {
    std::vector<engine::TemplateNode> nodes(2);
    nodes[0].name = name;
    nodes[1].parent = 0;
    nodes[1].name = "gj";
    return nodes;
}

class FxTemplateLoad : public testing::Test {
protected:
    // The managers are singletons that outlive a test, so they are dropped before first use and
    // each test starts with new ones. The log is opened here because Log() closes and reads it.
    FxTemplateLoad() {
        env.RunBundleLoadsOnTheTaskHost();
        QLog::OpenLog(0);
        ModelObjectManager::DestroyInstance();
        FxManager::DestroyInstance();
        ClientInfo::effectLoadMode = 0;
        SceneObject::Create("main loop")->AddComponent<xClientProxy>();
    }
    // This body runs before the members are destroyed, so the managers go while env and the Lua
    // state behind the callbacks still exist. The task runner is set statically and would outlast
    // the fixture, so an empty one is left behind.
    ~FxTemplateLoad() override {
        FxManager::DestroyInstance();
        ModelObjectManager::DestroyInstance();
        WWWLoader::SetTaskRunner({});
        BundleCacheManager::DestroyInstance();
    }

    // Builds one bundle in memory and keeps its bytes under the full path. Nothing reaches the
    // package folder until Package() writes the map out, and a second call with the same name
    // replaces the first bundle.
    void Bundle(const std::string& bundle, const std::function<void(engine::BundleWriter&)>& fill) {
        engine::BundleWriter w(BundlePath(bundle));
        fill(w);
        files[BundlePath(bundle)] = *w.ToBytes();
    }
    // A failed assertion inside the lambda returns from the lambda only: the test is marked as
    // failed, but Bundle() still carries on.
    void Template(const std::string& bundle, const std::string& asset) {
        Bundle(bundle, [&](engine::BundleWriter& w) { ASSERT_TRUE(w.AddTemplate(asset, Effect(asset))) << w.error(); });
    }
    // The model start-up bundles, the effects and the manifest naming their dependencies; the
    // bundle "effect/fx_missing" is listed but not packaged.
    void Package() {
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        Template("model/other/circleshadow", "circleshadow");
        Bundle("effect/fx_common_tex", [](engine::BundleWriter& w) { w.AddText("tex", ToBytes("tex")); });
        Bundle("effect/fx_other_dep", [](engine::BundleWriter& w) { w.AddText("dep", ToBytes("dep")); });
        Template("effect/fx_b", "fx_b");
        // The bundle is the folder "modeleffect/a" and the asset inside is just "b"; together they
        // answer the effect name "modeleffect/a/b". The next bundle follows the same pattern.
        Template("effect/modeleffect/a", "b");
        Template("effect/juqingeffect/x", "y");
        // The bundle exists and loads, but it holds no asset called "fx_wrong", which gives the
        // missing-asset case as distinct from the missing-bundle one.
        Template("effect/fx_wrong", "not_it");
        bf::ManifestData m;
        // Each entry maps a bundle to its dependencies. The order of the two listed for
        // "effect/modeleffect/a" matters, since the dependency test compares the references taken
        // with exactly this order.
        m.bundles = {{"effect/fx_b", {"effect/fx_common_tex"}},
                     {"effect/fx_common_tex", {}},
                     {"effect/fx_other_dep", {}},
                     {"effect/modeleffect/a", {"effect/fx_common_tex", "effect/fx_other_dep"}},
                     {"effect/juqingeffect/x", {}},
                     {"effect/fx_wrong", {}},
                     {"effect/fx_missing", {}},
                     {"model/model_auxtex", {}},
                     {"model/other/circleshadow", {}}};
        // The manifest is itself a bundle, so it has to be built before the loop below, which
        // packages whatever files holds at that moment.
        Bundle("model_and_effect", [&](engine::BundleWriter& w) { ASSERT_TRUE(w.AddManifest("AssetBundleManifest", m)); });
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
            if (path == BundlePath("effect/fx_missing")) continue;
            list.emplace(path, PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            // The list is keyed by the path as it stands, with its leading slash, while the file
            // is stored under the path that StripFirstSplash returns.
            env.PackageBytes(Util::StripFirstSplash(path), bytes);
        }
        env.PackagedList(list);
        env.Service()->Reset();
    }
    // Reading the manifest is what separates this from a bare Package() call; the test without a
    // manifest relies on that. The wait lets the model manager's own loads finish before an effect
    // is asked for.
    void StartUp() {
        Package();
        ModelObjectManager::Instance()->ReadModelManifest();
        ASSERT_TRUE(FramesUntil([] { return ModelObjectManager::Instance()->CheckDependencyLoadComplete(); }));
    }

    // The batch manager is stepped by hand after env's frame; without this call no test here would
    // drive its late update.
    void Frame() {
        env.Frame();
        BatchManager::Instance()->OnLateUpdate();
    }
    // The condition is checked before each frame, so one that already holds runs no frame, and
    // once more at the end, so the result of the 200th frame still counts. It may be called twice
    // in a row with no frame between, so it must stand repetition.
    bool FramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) Frame();
        return done();
    }
    static FxManager* Fx() { return FxManager::Instance(); }
    static ParticleInstance* Create(const std::string& name) {
        return Fx()->CreateParticleInstance(name, {4, 0, 2}, FxWeight::DestroyOnLoad, {}, false);
    }
    // The client log so far (each opening starts the file anew).
    std::string Log() {
        // The log is shut before its file is read. Reopening empties the file, so the text is
        // gathered in logSoFar; otherwise a second call would lose what the first one had read.
        QLog::QuitGame();
        logSoFar += testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return logSoFar;
    }
    // Gives -1 for a bundle that is not cached, which keeps it apart from a cached one with no
    // references, 0.
    static int Refs(const std::string& bundle) {
        const auto* entry = BundleCacheManager::Instance()->ABCache()->Find(BundlePath(bundle));
        return entry == nullptr ? -1 : entry->refCount;
    }

    // Declared first and therefore destroyed last, after the callbacks and the file map.
    ResEnv env;
    std::map<std::string, Bytes> files;
    LuaCallbacks callbacks;
    std::string logSoFar;
};

// The first creation starts the batch; the later ones find the name loading and only join its
// waiters. At completion the waiters still alive get a clone of the one template.
TEST_F(FxTemplateLoad, CreationsOfAnUnloadedNameShareOneBatchAndTheLiveWaitersSwapInAtCompletion) {
    StartUp();
    // Counted as a difference, so a batch left over from start-up would not upset the check.
    const int batchesBefore = BatchManager::Instance()->pendingBatchCount();
    ParticleInstance* first = Create("fx_b");
    ParticleInstance* gone = Create("fx_b");
    ParticleInstance* second = Create("fx_b");
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), batchesBefore + 1);
    EXPECT_TRUE(Fx()->IsLoading("fx_b"));
    ASSERT_EQ(Fx()->GetWaiters("fx_b")->size(), 3u);
    Fx()->DestroyParticleInstance(gone);
    EXPECT_EQ(Fx()->GetWaiters("fx_b")->size(), 2u);
    // Pending: a preload is refused and its callback never called.
    EXPECT_TRUE(Fx()->PreLoadFxTemplate("fx_b", callbacks.Callback("pre"), FxWeight::DestroyOnLoad, false, AssetPRI::DownloadPRI_Common));
    EXPECT_FALSE(Fx()->PreLoadFxTemplate("fx_b", callbacks.Callback("again"), FxWeight::DestroyOnLoad, false, AssetPRI::DownloadPRI_Common));

    ASSERT_TRUE(FramesUntil([&] { return first->IsCreateComplete() && second->IsCreateComplete(); }));
    for (ParticleInstance* p : {first, second}) {
        EXPECT_FALSE(p->IsUsingFakeObject());
        EXPECT_EQ(p->InstanceObject()->name(), "fx_b");
    }
    const FxManager::TemplateEffectInfo* info = Fx()->GetTemplateInfo("fx_b");
    ASSERT_NE(info, nullptr);
    // One reference for each instance swapped in: three were created and one destroyed while
    // waiting, leaving 2. The preload adds none.
    EXPECT_EQ(info->refCount, 2);
    EXPECT_EQ(info->go->layer(), CommonConst::EffectLayer);
    EXPECT_FALSE(Fx()->IsLoading("fx_b"));
    EXPECT_EQ(Fx()->GetWaiters("fx_b"), nullptr);
    EXPECT_EQ(callbacks.Calls(), "pre");
    // Loaded: refused, nothing called.
    EXPECT_FALSE(Fx()->PreLoadFxTemplate("fx_b", callbacks.Callback("late"), FxWeight::DestroyOnLoad, false, AssetPRI::DownloadPRI_Common));
    EXPECT_EQ(callbacks.Calls(), "pre");
    // The placeholders went back to the pool.
    EXPECT_EQ(Fx()->FxObjectPool().GetCacheCountByKey("_tempFxObj"), 3);
}

TEST_F(FxTemplateLoad, FolderBundledNamesLoadTheirFolderAndReadTheLastSegment) {
    struct Case {
        const char* name;
        const char* bundle;
        const char* asset;
    };
    // Under modeleffect, juqingeffect and actioneffect the last segment is cut off to give the
    // bundle: "actioneffect/p/q" becomes bundle "effect/actioneffect/p" and asset "q". Elsewhere
    // the whole name is the bundle, so "scene/fx_c" keeps its last segment in both. Backslashes
    // count as separators and turn into slashes in the bundle path.
    for (const Case& c : {Case{"modeleffect/a/b", "effect/modeleffect/a", "b"},
                          Case{"juqingeffect\\x\\y", "effect/juqingeffect/x", "y"},
                          Case{"actioneffect/p/q", "effect/actioneffect/p", "q"}, Case{"fx_b", "effect/fx_b", "fx_b"},
                          Case{"scene/fx_c", "effect/scene/fx_c", "fx_c"}}) {
        EXPECT_EQ(FxManager::EffectBundlePath(c.name), BundlePath(c.bundle)) << c.name;
        EXPECT_EQ(FxManager::EffectAssetName(c.name), c.asset) << c.name;
    }
    StartUp();
    ParticleInstance* folder = Create("modeleffect/a/b");
    ParticleInstance* story = Create("juqingeffect\\x\\y");
    ASSERT_TRUE(FramesUntil([&] { return folder->IsCreateComplete() && story->IsCreateComplete(); }));
    // The object carries the full name it was requested by, not the asset name "b"; the
    // backslashes of the other name are kept as well.
    EXPECT_EQ(folder->InstanceObject()->name(), "modeleffect/a/b");
    EXPECT_NE(folder->InstanceObject()->FindByPath("gj"), nullptr);
    EXPECT_EQ(story->InstanceObject()->name(), "juqingeffect\\x\\y");
}

TEST_F(FxTemplateLoad, DependencyReferencesAreTakenOnlyWhereCachedAndGivenBackExactly) {
    StartUp();
    ParticleInstance* p = Create("modeleffect/a/b");
    ASSERT_TRUE(FramesUntil([&] { return p->IsCreateComplete(); }));
    const std::vector<std::string>* taken = Fx()->GetDependencyRefs("modeleffect/a/b");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, (std::vector<std::string>{BundlePath("effect/fx_common_tex"), BundlePath("effect/fx_other_dep")}));
    // Taken as baselines, because others may hold references to these bundles too; the checks
    // below look only at the change.
    const int common = Refs("effect/fx_common_tex");
    const int other = Refs("effect/fx_other_dep");
    ASSERT_GE(common, 1);

    // One dependency no longer cached: released, only the cached one gives back.
    Fx()->DependenciesRemoveCache("modeleffect/a/b");
    EXPECT_EQ(Refs("effect/fx_common_tex"), common - 1);
    EXPECT_EQ(Refs("effect/fx_other_dep"), other - 1);
    BundleCacheManager::Instance()->ABCache()->RemoveCache(BundlePath("effect/fx_other_dep"));
    // References are taken only for dependencies in the cache at this moment, so the recorded list
    // shrinks to the common bundle.
    Fx()->DependenciesAddCache("modeleffect/a/b");
    EXPECT_EQ(*Fx()->GetDependencyRefs("modeleffect/a/b"), std::vector<std::string>{BundlePath("effect/fx_common_tex")});
    EXPECT_EQ(Refs("effect/fx_common_tex"), common);
    // Cached again by somebody else meanwhile: that holder's reference is left alone.
    BundleCacheManager::Instance()->ABCache()->AddCache(BundlePath("effect/fx_other_dep"), nullptr);
    // This brings the other holder's count to 1. A release that followed the manifest instead of
    // the recorded list would take it down to 0.
    BundleCacheManager::Instance()->ABCache()->AddCacheRef(BundlePath("effect/fx_other_dep"));
    Fx()->DependenciesRemoveCache("modeleffect/a/b");
    EXPECT_EQ(Refs("effect/fx_common_tex"), common - 1);
    EXPECT_EQ(Refs("effect/fx_other_dep"), 1);
    EXPECT_EQ(Fx()->GetDependencyRefs("modeleffect/a/b"), nullptr);
}

// Package() runs without ReadModelManifest(), so the name is marked as loading although no batch
// was started for it.
TEST_F(FxTemplateLoad, WithoutTheManifestNothingLoadsAndTheNameStaysMarked) {
    Package();
    ParticleInstance* p = Create("fx_b");
    EXPECT_TRUE(Fx()->IsLoading("fx_b"));
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 0);
    // Not retried: later demands join the waiters or keep their callback and start nothing.
    Create("fx_b");
    EXPECT_TRUE(Fx()->PreLoadFxTemplate("fx_b", {}, FxWeight::DestroyOnLoad, false, AssetPRI::DownloadPRI_Common));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(p->IsUsingFakeObject());
    // The two creations wait here; the preload is kept apart and does not count as a waiter.
    EXPECT_EQ(Fx()->GetWaiters("fx_b")->size(), 2u);
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 0);
}

// The two failures end differently. A missing bundle clears the loading mark and calls the preload
// back, while a missing asset leaves the mark set. In both cases the waiter stays with its
// placeholder and no template is recorded.
TEST_F(FxTemplateLoad, AMissingBundleCallsThePreloadBackAndAMissingAssetKeepsTheWaiters) {
    StartUp();
    ParticleInstance* missing = Create("fx_missing");
    EXPECT_TRUE(Fx()->PreLoadFxTemplate("fx_missing", callbacks.Callback("missing"), FxWeight::DestroyOnLoad, false,
                                        AssetPRI::DownloadPRI_Common));
    ASSERT_TRUE(FramesUntil([&] { return callbacks.Calls() == "missing"; }));
    EXPECT_NE(Log().find("Batch Invalid:Batch name = fx_missing"), std::string::npos);
    EXPECT_FALSE(Fx()->IsLoading("fx_missing"));
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_missing"), nullptr);
    ASSERT_NE(Fx()->GetWaiters("fx_missing"), nullptr);
    EXPECT_EQ(Fx()->GetWaiters("fx_missing")->size(), 1u);
    EXPECT_TRUE(missing->IsUsingFakeObject());

    ParticleInstance* wrong = Create("fx_wrong");
    // Log() runs on each check and empties the file, but it returns all the text gathered so far,
    // so the message is found whichever frame wrote it.
    ASSERT_TRUE(FramesUntil([&] { return Log().find("Error: Effect Prefab Gameobject is null!!: fx_wrong") != std::string::npos; }));
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_wrong"), nullptr);
    EXPECT_TRUE(Fx()->IsLoading("fx_wrong"));
    EXPECT_EQ(Fx()->GetWaiters("fx_wrong")->size(), 1u);
    EXPECT_FALSE(wrong->IsCreateComplete());
}

TEST_F(FxTemplateLoad, APreloadForTheMainRoleReservesAClonePastTheBundleLoad) {
    // The level is static and outlasts the test, so the last line sets it to Low again.
    HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Medium;
    StartUp();
    EXPECT_TRUE(Fx()->PreInstanceMainRoleFx("fx_b", callbacks.Callback("ring"), FxWeight::DestroyOnLoad,
                                            FxHideStrategy::HideHighLevel, AssetPRI::DownloadPRI_Common));
    // The callback comes only once the template is loaded and the clone is reserved, so the object
    // can be asked for straight after it.
    ASSERT_TRUE(FramesUntil([&] { return callbacks.Calls() == "ring"; }));
    SceneObject* reserved = Fx()->GetMainRoleObject("fx_b");
    ASSERT_NE(reserved, nullptr);
    EXPECT_FALSE(reserved->FindByPath("gj")->activeSelf());
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_b")->mainRoleInstanceKey, "fx_b");
    ParticleInstance* p = Create("fx_b");
    // The creation is handed the reserved clone itself, at once and without another copy being
    // made.
    EXPECT_EQ(p->InstanceObject(), reserved);
    HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Low;
}

}  // namespace
