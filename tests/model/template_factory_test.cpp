// Template factories over real scene objects, the real model cache and the player's manual clock:
// when unused factories expire, how the per-frame walk treats its waiters, templates handed over
// and produced, pooled model objects, and the warnings the client log gets.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/common_const.h"
#include "engine/player.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_object_manager.h"
#include "model/model_resource_manager.h"
#include "model/template_factory.h"
#include "tests/engine/engine_test_util.h"
#include "tests/model/model_fixture.h"

using engine::SceneObject;
using Status = TemplateFactory::FactoryStatus;
using Kind = ModelResourceManager::ResCacheType;

namespace {

// Runs template factories through their life: created, given a template, walked each update for
// waiting models, and dropped once unused for long enough. Tests register models whose completion
// handlers record what ran, prepare a factory with waiters, then call OnUpdate or
// UpdateWaitingList at a chosen clock time. The factory manager, the model map and the resource
// cache are shared singletons, so the map is emptied before the base fixture is torn down. Scene
// objects die at the end of a frame, so checks for destroyed ones come after a Tick.
class TemplateFactories : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        tfm = TemplateFactoryManager::GetInstance();
    }
    void TearDown() override {
        ModelObjectManager::Instance()->GetModelMap().clear();
        ModelFixture::TearDown();
    }

    // A registered model whose spawner runs `onComplete` when its completion event fires.
    ModelObject* Model(int id, std::function<void()> onComplete = [] {}) {
        auto model = std::make_shared<ModelObject>();
        model->mId = id;
        model->mObjectSpawn = std::make_unique<ModelObjectSpawn>();
        // The default handler is an empty lambda, not a null function, so a null handler
        // afterwards proves that the walk ran and cleared it.
        model->mObjectSpawn->mLoadCompleteHandle = std::move(onComplete);
        // The map owns the model and the caller gets a plain pointer, valid until the entry is
        // erased or the same id is registered again.
        ModelObjectManager::Instance()->GetModelMap()[id] = model;
        return model.get();
    }

    // A factory that is READY with a template and the given waiters.
    TemplateFactory* Ready(const std::string& key, const std::vector<int>& waiters) {
        TemplateFactory* f = tfm->CreateTemplateFactory(key);
        EXPECT_TRUE(f->SetTemplateSceneObject(SceneObject::Create("loaded")));
        for (int id : waiters) {
            // Order matters: the first id in the list counts as the loader. Each waiter also takes
            // a reference, so the factory does not count as unused.
            f->AddRequestEntityID(id);
            f->AddRefCount(id);
        }
        // The factory becomes ready only after it has its template and the load is marked
        // finished.
        f->SetFinishedLoadAsset(true);
        EXPECT_TRUE(f->TrySetFactoryReady());
        return f;
    }

    TemplateFactoryManager* tfm = nullptr;
};

TEST_F(TemplateFactories, AnUnusedFactoryGoesInTheFirstTickAtOrAfterItsIdleLimit) {
    ASSERT_EQ(tfm->GetFactoryMaxCacheTime(), 60.0);
    TemplateFactory* held = tfm->CreateTemplateFactory("held");
    held->AddRefCount(1);
    // Both factories start their idle time at 100 s, one by losing its last reference and one by
    // being created. 100 + 60 = 160, so they survive 159.875 and go at exactly 160.
    At(100);
    held->SubRefCount(1);
    tfm->CreateTemplateFactory("fresh");  // never referenced: counts from its creation
    At(159.875);
    tfm->OnUpdate();
    EXPECT_EQ(tfm->GetTemplateFactory("held"), held);
    EXPECT_NE(tfm->GetTemplateFactory("fresh"), nullptr);
    At(160);
    tfm->OnUpdate();
    EXPECT_EQ(tfm->GetTemplateFactory("held"), nullptr);
    EXPECT_EQ(tfm->GetTemplateFactory("fresh"), nullptr);
    EXPECT_EQ(tfm->FactoryCount(), 0u);
}

TEST_F(TemplateFactories, ASceneChangeAgesUnusedFactoriesAndTakesTheDueOnesAtOnce) {
    TemplateFactory* look = tfm->CreateTemplateFactory("look");
    look->AddRefCount(1);
    TemplateFactory* used = tfm->CreateTemplateFactory("used");
    used->AddRefCount(2);
    At(80);
    tfm->CreateTemplateFactory("old");
    At(100);
    look->SubRefCount(1);
    At(130);
    // The scene change adds 10 s of idle time to unused factories. "look" has been idle for 30 s,
    // which becomes 40, so it falls due at 150 instead of 160. "used" still has a reference and
    // does not age.
    tfm->SubCacheTimeAfterChangeScene();
    EXPECT_EQ(tfm->GetTemplateFactory("old"), nullptr);  // 50 s idle plus 10 s: due in that call
    EXPECT_EQ(tfm->GetTemplateFactory("look"), look);
    At(149.875);
    tfm->OnUpdate();
    EXPECT_EQ(tfm->GetTemplateFactory("look"), look);
    At(150);
    tfm->OnUpdate();
    EXPECT_EQ(tfm->GetTemplateFactory("look"), nullptr);
    EXPECT_EQ(tfm->GetTemplateFactory("used"), used);
}

TEST_F(TemplateFactories, ThePinSurvivesTheImmediateReleaseAndADestroyedFactoryTakesWhatItHeld) {
    TemplateFactory* pinned = tfm->CreateTemplateFactory("model_and_effect/model/other/circleshadow");
    // Id 0 stands for no model here; the reference just keeps this factory from counting as
    // unused.
    pinned->AddRefCount(0);
    ModelResourceManager* cache = ModelResourceManager::GetInstance();
    auto root = std::make_shared<engine::TextAsset>("root");
    cache->SetResCache(root, Kind::ObjectType, "model/a", EntityType::Monster);
    ModelResourceManager::ResKey key{Kind::ObjectType, "model/a"};
    // This is the count that the factory gives back when it is destroyed, through the key
    // registered below. The cache entry itself stays, with a count of 0.
    ASSERT_TRUE(cache->AddResRefCount(key));

    TemplateFactory* f = tfm->CreateTemplateFactory("a");
    // A Ref turns false once its object is destroyed, so it can be tested after the Tick, where a
    // raw pointer would dangle.
    engine::Ref<SceneObject> tmpl(SceneObject::Create("raw"));
    ASSERT_TRUE(f->SetTemplateSceneObject(tmpl.Get()));
    f->AddDependResKey(key);
    engine::Ref<SceneObject> pooled(SceneObject::Create("released model"));
    tfm->AddInstaceToPool("a", pooled.Get());
    EXPECT_EQ(tfm->GetModelInstancePool()->GetCacheCountByKey("a"), 1);

    // The factory is idle for only 5 s of its 60, so it goes because of the immediate release and
    // not by age. The non-zero time also shows that the cache entry's last use was stamped at the
    // release.
    At(5);
    tfm->ImmediateReleaseAllUnUsedFactory();
    EXPECT_EQ(tfm->GetTemplateFactory("a"), nullptr);
    EXPECT_EQ(tfm->GetTemplateFactory("model_and_effect/model/other/circleshadow"), pinned);
    // The immediate release must leave the normal idle limit as it was, or later updates would
    // drop factories too early.
    EXPECT_EQ(tfm->GetFactoryMaxCacheTime(), 60.0);
    EXPECT_EQ(tfm->GetModelInstancePool()->GetCacheCountByKey("a"), 0);
    ModelResourceManager::ResValue* entry = cache->GetResCache(Kind::ObjectType, "model/a");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refCount, 0);
    EXPECT_EQ(entry->lastUseTime, engine::Time::realtimeSinceStartup());
    player.Tick(0.02);  // destruction lands at the end of the frame
    EXPECT_FALSE(tmpl);
    EXPECT_FALSE(pooled);
}

TEST_F(TemplateFactories, FactoriesMadeDuringTheWalkArePendingUntilItEnds) {
    TemplateFactory* first = nullptr;
    TemplateFactory* second = nullptr;
    std::size_t registeredInside = 0;
    // This handler runs inside the walk. A factory created there can be found at once, and a
    // second request for the key returns the same one, but it joins the count only after the walk.
    // So the count reads 1 inside, for "body", and 2 afterwards.
    Model(1, [&] {
        first = tfm->CreateTemplateFactory("part");
        second = tfm->CreateTemplateFactory("part");
        registeredInside = tfm->FactoryCount();
        EXPECT_EQ(tfm->GetTemplateFactory("part"), first);
        EXPECT_TRUE(tfm->IsUpdating());
    });
    TemplateFactory* f = Ready("body", {1});
    tfm->OnUpdate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(registeredInside, 1u);
    EXPECT_EQ(tfm->FactoryCount(), 2u);
    EXPECT_EQ(tfm->GetTemplateFactory("part"), first);
    EXPECT_TRUE(f->GetWaitingEntityIdList().empty());
    // A completion that succeeds clears its handler, so a model is not completed twice.
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelObject(1)->GetSpawner()->mLoadCompleteHandle, nullptr);
}

TEST_F(TemplateFactories, TheWalkCompletesLiveWaitersAndReloadsWhenTheLoaderLeft) {
    std::vector<int> completed;
    // Gone loader, live waiters: the next live one loads again and becomes the first.
    Model(12);
    Model(13, [&] { completed.push_back(13); });
    // Id 11 has no model, so the loader is gone. The walk drops it, discards the template it
    // loaded and leaves 12 to load again, with 13 still waiting behind it.
    TemplateFactory* reload = Ready("reload", {11, 12, 13});
    engine::Ref<SceneObject> stale(reload->GetTemplateSceneObject());
    // The result tells whether the waiting list was dealt with: false while waiters remain, as
    // here, and true once the list is empty.
    EXPECT_FALSE(reload->UpdateWaitingList());
    EXPECT_EQ(reload->GetFactoryStatus(), Status::LOADING);
    EXPECT_EQ(reload->GetWaitingEntityIdList(), (std::vector<int>{12, 13}));
    EXPECT_TRUE(completed.empty());

    // Every waiter gone: the template goes and the factory is empty.
    TemplateFactory* gone = Ready("gone", {21, 22});
    engine::Ref<SceneObject> tmpl(gone->GetTemplateSceneObject());
    EXPECT_TRUE(gone->UpdateWaitingList());
    EXPECT_EQ(gone->GetFactoryStatus(), Status::EMPTY);
    EXPECT_TRUE(gone->GetWaitingEntityIdList().empty());
    EXPECT_EQ(gone->GetTemplateSceneObject(), nullptr);

    // A created factory skips the gone ones and completes the rest, in order, once each.
    TemplateFactory* created = Ready("created", {31, 13, 32});
    // Registered after the factory got its waiters, which works because ids are looked up in the
    // model map during the walk and not when they are requested.
    Model(32, [&] { completed.push_back(32); });
    created->SetFactoryStatus(Status::Created);
    EXPECT_TRUE(created->UpdateWaitingList());
    EXPECT_EQ(completed, (std::vector<int>{13, 32}));
    EXPECT_TRUE(created->GetWaitingEntityIdList().empty());
    EXPECT_NE(created->GetTemplateSceneObject(), nullptr);

    // Loading and empty factories keep their waiters.
    TemplateFactory* loading = tfm->CreateTemplateFactory("loading");
    loading->SetFactoryStatus(Status::LOADING);
    // The handler of 13 was used up above, so the proof that nothing ran is that both lists keep
    // their entry and completed stays at 2.
    loading->AddRequestEntityID(13);
    TemplateFactory* empty = tfm->CreateTemplateFactory("empty");
    empty->AddRequestEntityID(13);
    EXPECT_FALSE(loading->UpdateWaitingList());
    EXPECT_FALSE(empty->UpdateWaitingList());
    EXPECT_EQ(loading->GetWaitingEntityIdList().size(), 1u);
    EXPECT_EQ(empty->GetWaitingEntityIdList().size(), 1u);
    EXPECT_EQ(completed.size(), 2u);

    player.Tick(0.02);
    EXPECT_FALSE(stale);
    EXPECT_FALSE(tmpl);
}

TEST_F(TemplateFactories, ACompletionThatFailsOrShowsADummyKeepsItsHandler) {
    int runs = 0;
    ModelObject* failing = Model(1, [&] {
        ++runs;
        // The exception must not leave the walk: it is logged, the handler is kept, and the
        // waiters behind this one still get their turn.
        throw std::runtime_error("bundle half read");
    });
    ModelObject* dummy = Model(2, [&] { ++runs; });
    // A model showing a dummy still runs its handler but keeps it, so it can be completed again
    // later.
    dummy->GetSpawner()->mIsUsingDummy = true;
    // A request made by a completion waits for the next tick instead of being lost.
    TemplateFactory* f = Ready("look", {1, 2});
    Model(3, [&] {
        ++runs;
        f->AddRequestEntityID(4);
    });
    // Added by hand after Ready because the handler of 3 captures f, which has to exist first.
    // These waiters take no reference; those of 1 and 2 already hold the factory.
    f->AddRequestEntityID(3);
    // A model released inside its own completion takes its spawner along.
    Model(5, [&] {
        ++runs;
        // The map is the only owner the test knows of, so this can destroy the model while its
        // handler is still running. The count is raised first because the captures may be gone
        // after the erase.
        ModelObjectManager::Instance()->GetModelMap().erase(5);
    });
    f->AddRequestEntityID(5);
    tfm->OnUpdate();
    // Handlers 1, 2, 3 and 5 ran. Id 4 was added during the walk, so it stays in the list for the
    // next one.
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelObject(5), nullptr);
    EXPECT_NE(failing->GetSpawner()->mLoadCompleteHandle, nullptr);
    EXPECT_NE(dummy->GetSpawner()->mLoadCompleteHandle, nullptr);
    EXPECT_EQ(f->GetWaitingEntityIdList(), std::vector<int>{4});
    EXPECT_NE(Log().find("bundle half read"), std::string::npos);
}

TEST_F(TemplateFactories, TemplatesAreHandedOverOnceAndProducedAsActiveCopies) {
    TemplateFactory* f = tfm->CreateTemplateFactory("model/npc/guard");
    SceneObject* loaded = SceneObject::Create("guard(Clone)");
    loaded->SetPosition({3, 4, 5});
    // The factory takes the object over: it is renamed to the key, switched off, moved under the
    // template root and placed far away, whatever position it had before.
    ASSERT_TRUE(f->SetTemplateSceneObject(loaded));
    EXPECT_EQ(loaded->name(), "model/npc/guard");
    EXPECT_FALSE(loaded->activeSelf());
    EXPECT_EQ(loaded->parent(), ModelHierarchyManager::Instance()->GetModelTemplateRoot());
    engine_test::ExpectNear(loaded->localPosition(), {-10000, -10000, -10000});

    f->AddRefCount(1);
    SceneObject* other = SceneObject::Create("other");
    // A refused object is not touched, so the caller still has to dispose of it.
    EXPECT_FALSE(f->SetTemplateSceneObject(other));
    EXPECT_EQ(f->GetTemplateSceneObject(), loaded);
    EXPECT_TRUE(other->activeSelf());  // left to the caller

    SceneObject* copy = tfm->ProduceFromFactory("model/npc/guard");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, loaded);
    // The template is inactive, so producing has to activate the copy; a plain clone would stay
    // hidden.
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(tfm->ProduceFromFactory("model/none"), nullptr);

    TemplateFactory* bare = tfm->CreateTemplateFactory("bare");
    // With no template, Produce logs a warning and returns an empty object, so a null check does
    // not reveal the failure. An unknown key in ProduceFromFactory does give null.
    SceneObject* placeholder = bare->Produce();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->childCount(), 0);

    const std::string log = Log();
    // The search needs the exact message, spelling included, so a change to the log text has to be
    // made here as well.
    EXPECT_NE(log.find("Try to set an already exit template to an another!! templateKey = model/npc/guard"),
              std::string::npos);
    EXPECT_NE(log.find("Template game object is still null when try to produce game object from template!!!"),
              std::string::npos);
}

TEST_F(TemplateFactories, PooledModelObjectsComeBackActiveAndUnparented) {
    SceneObject* released = SceneObject::Create("m");
    // An empty key or a null object is ignored. The refused object is left usable and goes into
    // the pool under a real key below.
    tfm->AddInstaceToPool("", released);
    tfm->AddInstaceToPool("k", nullptr);
    EXPECT_EQ(tfm->GetModelInstancePool()->GetAllCacheCount(), 0);

    tfm->AddInstaceToPool("k", released);
    EXPECT_FALSE(released->activeSelf());
    EXPECT_EQ(released->parent(), ModelHierarchyManager::Instance()->GetModelInstancePoolRoot());
    // Taking the object out undoes what pooling did: it is active again and has no parent, so the
    // caller must place it in the scene.
    EXPECT_EQ(tfm->GetInstaceFromPool("k"), released);
    EXPECT_TRUE(released->activeSelf());
    EXPECT_EQ(released->parent(), nullptr);
    EXPECT_EQ(tfm->GetInstaceFromPool("k"), nullptr);
    EXPECT_EQ(tfm->CreateTemplateFactory(""), nullptr);
}

TEST_F(TemplateFactories, ALookHeldByThreeModelsIsReportedAsAPossibleLeak) {
    TemplateFactory* crowd = tfm->CreateTemplateFactory("model/monster/wolf");
    TemplateFactory* pair = tfm->CreateTemplateFactory("model/monster/bat");
    for (int id : {1, 2, 3}) {
        crowd->AddRefCount(id);
        Model(id);
    }
    // References are kept per model id, so adding 2 again leaves the count at 3. Three holders are
    // reported and the two of the other factory are not.
    crowd->AddRefCount(2);  // one model counts once
    pair->AddRefCount(1);
    pair->AddRefCount(2);
    tfm->PrintWarningInfo();
    const std::string log = Log();
    EXPECT_NE(log.find("TemplateFacotry reference count is too big, may be have object leak, check it!! refCount = 3, "
                       "templateKey = model/monster/wolf"),
              std::string::npos);
    EXPECT_EQ(log.find("templateKey = model/monster/bat"), std::string::npos);
    EXPECT_NE(log.find("Currently have 3 ModelObject Instance in use."), std::string::npos);
}

}  // namespace
