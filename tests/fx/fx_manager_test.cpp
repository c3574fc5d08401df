// The effect manager over real scene objects and templates from the engine's built-in resources:
// the active budget and the hide-all switch, reuse through the keyed pool, the destroy queue, the
// main role's reserved objects, scene-change clearing and the timed template release.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/effect_switches.h"
#include "core/hard_ware_quality.h"
#include "engine/assets/asset.h"
#include "engine/assets/game_object_template.h"
#include "tests/fx/lua_callbacks.h"
#include "engine/player.h"
#include "engine/time.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"
#include "tests/foundation/alert_recorder.h"
#include "tests/model/model_fixture.h"

using engine::SceneObject;
using Level = HardWareQuality::QualityLevelType;

namespace {

// Runs the manager on Medium quality, where the advanced parts of an effect are hidden, and with
// built-in templates that load within the call. No test has to wait for a loader.
class FxManagerTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        AlertRecorder::Install();
        ClientInfo::effectLoadMode = 1;
        HardWareQuality::mPlayerQualityLevel = Level::Medium;
    }
    void TearDown() override {
        // The manager goes first, while the templates and the model fixture it relies on are still
        // there.
        FxManager::DestroyInstance();
        engine::Resources::ClearBuiltins();
        ClientInfo::effectLoadMode = 0;
        EffectSwitches::m_hide_all_effect = false;
        FxManager::mIsOnlyChangeSceneRelease = false;
        HardWareQuality::mPlayerQualityLevel = Level::Low;
        AlertRecorder::Uninstall();
        ModelFixture::TearDown();
    }

    static FxManager* Fx() { return FxManager::Instance(); }

    // A built-in effect "Effect/<name>": a root with a "gj" part and a plain part.
    static void Builtin(const std::string& name) {
        // Nodes name their parent by index, so both parts hang from node 0. The "gj" part is the
        // one that trimming switches off, and "core" shows that other parts stay on.
        std::vector<engine::TemplateNode> nodes(3);
        nodes[0].name = name;
        nodes[1].parent = 0;
        nodes[1].name = "gj";
        nodes[2].parent = 0;
        nodes[2].name = "core";
        engine::Resources::AddBuiltin("Effect/" + name, std::make_shared<engine::GameObjectTemplate>(name, nodes));
    }
    // A template in the registry at once (the resources mode loads synchronously).
    void Loaded(const std::string& name, FxWeight weight = FxWeight::DestroyOnLoad) {
        // Checks both the result and the registry, because a preload also returns true for a name
        // that has no built-in.
        Builtin(name);
        ASSERT_TRUE(Fx()->PreLoadFxTemplate(name, {}, weight, false, AssetPRI::DownloadPRI_Common));
        ASSERT_NE(Fx()->GetTemplateInfo(name), nullptr);
    }
    ParticleInstance* Create(const std::string& name, FxWeight weight = FxWeight::DestroyOnLoad, bool force = false) {
        return Fx()->CreateParticleInstance(name, {1, 2, 3}, weight, {}, force);
    }
    // Both the object's name and the instance's flag must agree, so a real object with a stale
    // flag does not pass as a placeholder.
    static bool IsPlaceholder(ParticleInstance* p) {
        return p != nullptr && p->InstanceObject() != nullptr && p->InstanceObject()->name() == "_tempFxObj" &&
               p->IsUsingFakeObject();
    }
    LuaCallbacks callbacks;
};

TEST_F(FxManagerTest, TheBudgetOfActiveEffectsGivesPlaceholdersBeyondItButNotToUIOrForcedOnes) {
    Loaded("fx_a");
    std::vector<ParticleInstance*> live;
    for (int i = 0; i < 60; ++i) {
        ParticleInstance* p = Create("fx_a", FxWeight::DestroyOnLoad, true);
        ASSERT_NE(p, nullptr);
        // The budget counts active effects, so each one has to be switched on to use up a place.
        p->SetActive(true);
        live.push_back(p);
    }
    EXPECT_EQ(Fx()->GetTotalActiveEffectCount(), 60);

    // At the balance an ordinary effect still gets its object.
    ParticleInstance* sixtyFirst = Create("fx_a");
    ASSERT_NE(sixtyFirst, nullptr);
    // The test against the budget is "more than 60", not "60 or more": with exactly 60 active this
    // one still gets a real object. Switching it on makes 61, and the next is refused one.
    EXPECT_FALSE(sixtyFirst->IsUsingFakeObject());
    EXPECT_EQ(sixtyFirst->InstanceObject()->name(), "fx_a");
    sixtyFirst->SetActive(true);

    // Beyond it a complete placeholder, which stays one when the count falls.
    ParticleInstance* over = Create("fx_a");
    ASSERT_TRUE(IsPlaceholder(over));
    EXPECT_TRUE(over->IsCreateComplete());
    // The placeholder is counted as an effect but not as a real one, hence 61 and 62.
    EXPECT_EQ(Fx()->GetTotalNonFakeEffectCount(), 61);
    EXPECT_EQ(Fx()->GetTotalEffectCount(), 62);
    // Ten fewer leaves 51 active, well under the budget, yet the placeholder is not swapped for a
    // real object.
    for (int i = 0; i < 10; ++i) Fx()->DestroyParticleInstance(live[i]);
    EXPECT_TRUE(IsPlaceholder(over));

    // Back over the budget: UI and forced ones get real objects.
    for (int i = 0; i < 12; ++i) Create("fx_a", FxWeight::DestroyOnLoad, true)->SetActive(true);
    // 51 and the 12 forced ones make 63, so an ordinary effect would be given a placeholder here.
    ASSERT_GT(Fx()->GetTotalActiveEffectCount(), 60);
    ParticleInstance* ui = Create("fx_a", FxWeight::UI);
    ParticleInstance* forced = Create("fx_a", FxWeight::DestroyOnLoad, true);
    EXPECT_FALSE(ui->IsUsingFakeObject());
    EXPECT_TRUE(ui->IsUIEffect());
    EXPECT_FALSE(forced->IsUsingFakeObject());
    // Not loaded: a loading placeholder, not complete.
    ParticleInstance* loading = Create("fx_unloaded", FxWeight::UI);
    ASSERT_TRUE(IsPlaceholder(loading));
    // Unlike the placeholder beyond the budget, this one waits for its template, and the complete
    // flag is what tells the two apart.
    EXPECT_FALSE(loading->IsCreateComplete());
}

TEST_F(FxManagerTest, HideAllGivesEveryCreationACompletePlaceholderAndTheStrategyFollowsTheQualityLevel) {
    Loaded("fx_a");
    EffectSwitches::m_hide_all_effect = true;
    const int realBefore = Fx()->GetTotalNonFakeEffectCount();
    // UI and forced effects, which pass the budget, are included to show that the hide-all switch
    // overrules both.
    for (auto [weight, force] : {std::pair{FxWeight::DestroyOnLoad, false}, std::pair{FxWeight::UI, false},
                                 std::pair{FxWeight::DestroyOnLoad, true}}) {
        ParticleInstance* p = Create("fx_a", weight, force);
        ASSERT_TRUE(IsPlaceholder(p));
        EXPECT_TRUE(p->IsCreateComplete());
    }
    EXPECT_EQ(Fx()->GetTotalEffectCount(), 3);
    EXPECT_EQ(Fx()->GetTotalNonFakeEffectCount(), realBefore);
    EffectSwitches::m_hide_all_effect = false;

    // Low and Medium hide the advanced parts and High does not. A new instance takes over the
    // strategy that holds when it is created.
    for (auto [level, want] : {std::pair{Level::Low, FxHideStrategy::HideHighLevel},
                               std::pair{Level::Medium, FxHideStrategy::HideHighLevel},
                               std::pair{Level::High, FxHideStrategy::NotHide}}) {
        HardWareQuality::mPlayerQualityLevel = level;
        EXPECT_EQ(FxManager::GetHideAdvanceEffect(), want);
        EXPECT_EQ(Create("fx_a")->GetHideAdvanceEffect(), want);
    }
}

TEST_F(FxManagerTest, ReleasedObjectsAreReusedOldestFirstAndScaledOnesAreQueuedAndDestroyedOneAFrame) {
    Loaded("fx_a");
    ParticleInstance* a = Create("fx_a");
    ParticleInstance* b = Create("fx_a");
    // A Ref turns false once its object is destroyed, so it can be tested safely after the
    // instance is gone.
    const engine::Ref<SceneObject> objA = a->InstanceObject();
    const engine::Ref<SceneObject> objB = b->InstanceObject();
    Fx()->DestroyParticleInstance(a);
    Fx()->DestroyParticleInstance(b);
    // Releasing moves the object under the pool's root and keeps it alive; taking it out again
    // moves it back under the scene root.
    EXPECT_EQ(objA->parent(), Fx()->FxPoolRoot());
    EXPECT_EQ(Fx()->FxObjectPool().GetCacheCountByKey("fx_a"), 2);
    ParticleInstance* first = Create("fx_a");
    ParticleInstance* second = Create("fx_a");
    // The object released first is handed out first, so the pool works as a queue and not as a
    // stack.
    EXPECT_EQ(first->InstanceObject(), objA.Get());
    EXPECT_EQ(second->InstanceObject(), objB.Get());
    EXPECT_TRUE(first->ReUseFromPool());
    EXPECT_TRUE(second->ReUseFromPool());
    EXPECT_EQ(objA->parent(), Fx()->SceneFxRoot());

    // Scaled effects do not go back to the pool; three queued go one a frame.
    std::vector<engine::Ref<SceneObject>> queued;
    // Both pooled objects are in use at this point, so the third creation has to clone the
    // template.
    for (ParticleInstance* p : {first, second, Create("fx_a")}) {
        queued.emplace_back(p->InstanceObject());
        p->SetScale(2.0f);
        Fx()->DestroyParticleInstance(p);
    }
    EXPECT_EQ(Fx()->DestroyQueueCount(), 3);
    EXPECT_EQ(Fx()->FxObjectPool().GetCacheCountByKey("fx_a"), 0);
    // Read while three objects wait in the queue: they still count as clones of the template until
    // they are really destroyed.
    const int clones = Fx()->GetTemplateInfo("fx_a")->refCount;
    for (int frame = 1; frame <= 3; ++frame) {
        Fx()->OnUpdate(0.0f);
        player.Tick(0.01);
        // OnUpdate takes one object from the queue and the tick completes its destruction. After
        // frame 1 the first is gone and the other two live, which is what i >= frame says.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<bool>(queued[i]), i >= frame) << frame << " " << i;
    }
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_a")->refCount, clones - 3);
}

TEST_F(FxManagerTest, AnObjectQueuedAfterItsTemplateWentIsDestroyedWithoutTouchingANewTemplatesCount) {
    Loaded("fx_a");
    ParticleInstance* p = Create("fx_a");
    const engine::Ref<SceneObject> obj = p->InstanceObject();
    p->SetScale(2.0f);
    // The template goes (no live clone counted any more past the live time), then comes again.
    At(400.0);
    // The clone is still held by its instance when the template is dropped, so it outlives the
    // template it was made from.
    Fx()->PoolUpdate();
    ASSERT_EQ(Fx()->GetTemplateInfo("fx_a"), nullptr);
    Loaded("fx_a");
    Fx()->DestroyParticleInstance(p);
    ASSERT_EQ(Fx()->DestroyQueueCount(), 1);
    Fx()->OnUpdate(0.0f);
    player.Tick(0.01);
    EXPECT_FALSE(obj);
    // The new template has made no clones, so its count is 0. Had the old object been charged to
    // it because the name is the same, the count would be -1.
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_a")->refCount, 0);
}

TEST_F(FxManagerTest, TheMainRoleReservesATrimmedCloneThatTheNextCreationTakesAndItsReleaseReturns) {
    Builtin("fx_ring");
    EXPECT_TRUE(Fx()->PreInstanceMainRoleFx("fx_ring", callbacks.Callback("ring"), FxWeight::DestroyOnLoad,
                                            FxHideStrategy::HideHighLevel, AssetPRI::DownloadPRI_Common));
    // The built-in loads within the call, so the callback has already run when it returns.
    EXPECT_EQ(callbacks.Calls(), "ring");
    SceneObject* reserved = Fx()->GetMainRoleObject("fx_ring");
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved->parent(), Fx()->MainRoleRoot());
    // Medium quality trims the reserved clone when it is made: the "gj" part is off and the rest
    // is left on.
    EXPECT_FALSE(reserved->FindByPath("gj")->activeSelf());
    EXPECT_TRUE(reserved->FindByPath("core")->activeSelf());
    // Loaded or pending: false, and the callback is neither kept nor called.
    EXPECT_FALSE(Fx()->PreInstanceMainRoleFx("fx_ring", callbacks.Callback("again"), FxWeight::DestroyOnLoad, false, false,
                                             AssetPRI::DownloadPRI_Common));
    EXPECT_EQ(callbacks.Calls(), "ring");

    ParticleInstance* p = Create("fx_ring");
    EXPECT_EQ(p->InstanceObject(), reserved);
    EXPECT_TRUE(p->ReUseFromPool());
    // The key stays while the object is in use and the slot is merely empty. That is how the
    // release below knows to bring the object back here.
    EXPECT_TRUE(Fx()->HasMainRoleKey("fx_ring"));
    EXPECT_EQ(Fx()->GetMainRoleObject("fx_ring"), nullptr);
    Fx()->DestroyParticleInstance(p);
    EXPECT_EQ(Fx()->GetMainRoleObject("fx_ring"), reserved);
    // The object must not go to the keyed pool as well, or two later creations could be handed the
    // same one.
    EXPECT_EQ(Fx()->FxObjectPool().GetCacheCountByKey("fx_ring"), 0);

    SceneObject* temp = SceneObject::Create("fx_temp_x");
    // The first name was not reserved, and the second has its slot filled already. Both are
    // refused, and a refusal must not leave a new key behind.
    EXPECT_FALSE(Fx()->AddMainRoleObjectToPool("other", temp, {}));
    EXPECT_FALSE(Fx()->AddMainRoleObjectToPool("fx_ring", SceneObject::Create("fx_ring"), {}));
    EXPECT_FALSE(Fx()->HasMainRoleKey("other"));

    // At High nothing is trimmed.
    HardWareQuality::mPlayerQualityLevel = Level::High;
    Builtin("fx_high");
    Fx()->PreInstanceMainRoleFx("fx_high", {}, FxWeight::DestroyOnLoad, FxHideStrategy::HideHighLevel,
                                AssetPRI::DownloadPRI_Common);
    ASSERT_NE(Fx()->GetMainRoleObject("fx_high"), nullptr);
    EXPECT_TRUE(Fx()->GetMainRoleObject("fx_high")->FindByPath("gj")->activeSelf());
}

// One effect of each kind is set up: a reserved object, a template with a high weight, and a plain
// template with a pooled clone. The gentle clearing takes the last kind, the full one takes
// everything.
TEST_F(FxManagerTest, SceneChangeClearingKeepsReservedObjectsAndHighWeightTemplatesUnlessAskedForAll) {
    Builtin("fx_ring");
    Fx()->PreInstanceMainRoleFx("fx_ring", {}, FxWeight::DestroyOnLoad, FxHideStrategy::HideHighLevel,
                                AssetPRI::DownloadPRI_Common);
    Loaded("fx_keep", FxWeight::DontDestroyOnLoad);
    Loaded("fx_plain");
    ParticleInstance* p = Create("fx_plain");
    Fx()->DestroyParticleInstance(p);  // pooled
    const engine::Ref<SceneObject> reserved = Fx()->GetMainRoleObject("fx_ring");

    Fx()->ClearAllCache(false);
    // Destruction completes with a tick, so without this frame a wrongly destroyed object would
    // still look alive in the next check.
    player.Tick(0.01);
    EXPECT_TRUE(reserved);
    EXPECT_NE(Fx()->GetTemplateInfo("fx_keep"), nullptr);
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_plain"), nullptr);
    EXPECT_EQ(Fx()->FxObjectPool().GetAllCacheCount(), 0);
    // The pooled objects are destroyed at once and do not wait in the queue that empties one
    // object a frame.
    EXPECT_EQ(Fx()->DestroyQueueCount(), 0);

    Fx()->ClearAllCache(true);
    player.Tick(0.01);
    EXPECT_FALSE(reserved);
    EXPECT_FALSE(Fx()->HasMainRoleKey("fx_ring"));
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_keep"), nullptr);
}

TEST_F(FxManagerTest, TemplatesGoWhenNoCloneLivesOrNoneWasMadeForTheLiveTimeAtMostOnceASecond) {
    Loaded("fx_never");  // preloaded, never cloned
    Loaded("fx_kept", FxWeight::DontDestroyOnLoad);
    Loaded("fx_live");
    ParticleInstance* live = Create("fx_live");
    ASSERT_FALSE(live->IsUsingFakeObject());
    const double t0 = engine::Time::realtimeSinceStartup();

    Fx()->PoolUpdate();  // within a second of the start: no pass
    EXPECT_NE(Fx()->GetTemplateInfo("fx_never"), nullptr);
    At(t0 + 1.5);
    Fx()->PoolUpdate();
    // A template without clones goes at the first pass that runs, 1.5 s after the start, and does
    // not get the long live time.
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_never"), nullptr);
    EXPECT_NE(Fx()->GetTemplateInfo("fx_live"), nullptr);

    At(t0 + 300.0);
    Fx()->PoolUpdate();
    // At 300 s the clone was made too recently for its template to go; at 301.5 s the live time is
    // over, and the template goes although the clone still exists.
    EXPECT_NE(Fx()->GetTemplateInfo("fx_live"), nullptr);
    At(t0 + 301.5);
    Fx()->PoolUpdate();
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_live"), nullptr);
    // The timed release passes over templates with this weight, however long they go unused.
    EXPECT_NE(Fx()->GetTemplateInfo("fx_kept"), nullptr);
    // The clone lives on.
    EXPECT_NE(live->InstanceObject(), nullptr);

    // Left to the scene change.
    FxManager::mIsOnlyChangeSceneRelease = true;
    Loaded("fx_scene");
    At(t0 + 400.0);
    Fx()->PoolUpdate();
    // This template has no clones and a pass would be due, so it would go as fx_never did. The
    // switch alone holds it until the scene change.
    EXPECT_NE(Fx()->GetTemplateInfo("fx_scene"), nullptr);
    Fx()->ClearAllCache(false);
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_scene"), nullptr);
}

TEST_F(FxManagerTest, UnsafeOrEmptyNamesAreRefusedBeforeAnyPath) {
    // The effect exists, so names such as "/fx_a" are refused for their form and not because
    // nothing was found.
    Builtin("fx_a");
    // The empty name, steps to a parent folder, a backslash, colons and a leading slash would each
    // change which path is built from the name.
    for (const char* bad : {"", "../fx_a", "a/../../b", "fx\\a", "c:fx", "/fx_a", "fx::a"}) {
        EXPECT_EQ(Create(bad), nullptr) << bad;
        EXPECT_FALSE(Fx()->PreLoadFxTemplate(bad, {}, FxWeight::DestroyOnLoad, false, AssetPRI::DownloadPRI_Common)) << bad;
        EXPECT_FALSE(Fx()->IsLoading(bad));
    }
    // The length is given so that the zero byte stays in the string. Read as a C string the name
    // would end after "fx".
    const std::string nul("fx\0a", 4);
    EXPECT_EQ(Create(nul), nullptr);
    EXPECT_NE(Log().find("FxManager CreateParticleInstance refused the effect name ../fx_a"), std::string::npos);
    // A refused creation leaves no instance registered, not even a placeholder.
    EXPECT_EQ(Fx()->GetTotalEffectCount(), 0);
}

TEST_F(FxManagerTest, TheResourcesModeMakesABuiltinATemplateAtOnceAndServesItsWaiters) {
    // The built-in is added after this creation, so the instance has to wait on a placeholder and
    // is listed as a waiter under its name.
    ParticleInstance* waiting = Create("fx_t");
    ASSERT_TRUE(IsPlaceholder(waiting));
    EXPECT_FALSE(waiting->IsCreateComplete());
    ASSERT_NE(Fx()->GetWaiters("fx_t"), nullptr);

    Builtin("fx_t");
    EXPECT_TRUE(Fx()->PreLoadFxTemplate("fx_t", callbacks.Callback("t"), FxWeight::DestroyOnLoad, false, AssetPRI::DownloadPRI_Common));
    const FxManager::TemplateEffectInfo* info = Fx()->GetTemplateInfo("fx_t");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->go->parent(), Fx()->TemplateRoot());
    // The template is kept switched off under a root of its own, so it does not show up in the
    // scene; clones are made from it.
    EXPECT_FALSE(info->go->activeSelf());
    EXPECT_EQ(callbacks.Calls(), "t");
    EXPECT_EQ(Fx()->GetWaiters("fx_t"), nullptr);
    // The preload serves the waiter before it returns: the placeholder is replaced by a clone, the
    // list of waiters is gone, and the clone is counted once.
    EXPECT_TRUE(waiting->IsCreateComplete());
    EXPECT_EQ(waiting->InstanceObject()->name(), "fx_t");
    EXPECT_EQ(info->refCount, 1);

    // No such built-in: nothing stored, nothing called.
    EXPECT_TRUE(Fx()->PreLoadFxTemplate("fx_none", callbacks.Callback("none"), FxWeight::DestroyOnLoad, false,
                                        AssetPRI::DownloadPRI_Common));
    // The call above returned true, so its result says that the request was taken, not that a
    // template exists.
    EXPECT_EQ(Fx()->GetTemplateInfo("fx_none"), nullptr);
    EXPECT_EQ(callbacks.Calls(), "t");
}

}  // namespace
