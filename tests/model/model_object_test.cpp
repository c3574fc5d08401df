// Models from creation to release on real bundles: one load per look, the late-update delivery,
// part groups, dummies, the object binding rules, release into the look's pool, ids, links, the
// hit test, and Lua handles of pooled records.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "core/common_const.h"
#include "core/visibility_reporter.h"
#include "engine/camera.h"
#include "engine/engine_lua.h"
#include "engine/layer_mask.h"
#include "engine/lua/lua.h"
#include "engine/mesh.h"
#include "engine/application.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_lua.h"
#include "model/model_object_manager.h"
#include "resources/script_loader.h"
#include "tests/model/model_package.h"

namespace {

using namespace model_test;
using engine::SceneObject;
using engine::Vector3;

// The name of the look's bundle, and with an underscore the start of its template key. Models ask
// for it as 'characters/hero'; the "model/" in front is added on the way, as GetResName and the
// logged names show.
const std::string kHero = "model/characters/hero";

class ModelObjectTest : public ModelPackageTest {
protected:
    // The order matters: the engine and model bindings must be in the Lua state before the script
    // asks for ModelObjectManager, and the package must be described and written before StartUp
    // loads from it.
    void SetUp() override {
        NameModelLayers();
        lua.Start();
        BindEngineLua(lua.L());
        BindModelLua(lua.L());
        // cb(tag) makes a callback that appends tag, scene key and a semicolon to the global log,
        // so cb('a') called with model 7 adds "a=7;". One string thus shows who was called, how
        // often and in what order. A call without a model would show as "a=nil;".
        lua.DoString(
            "mgr = ModelObjectManager.GetInstance()\n"
            "log = ''\n"
            "function cb(tag) return function(m) log = log .. tag .. '=' .. (m and m:GetSceneKey() or 'nil') .. ';' end end");
        Package();
        WritePackage();
        StartUp();
    }

    // The start-up bundles, a character and a folder of monsters.
    void Package() {
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.3, 1, 0.3}}}}};
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "Bip_Spine1"), Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        // Three looks in one bundle. Each has a single child named after it, as wolf_fx under
        // wolf, which the layer test reads back through GetChild(0).
        Bundle("model/monster", [](engine::BundleWriter& w) {
            for (const char* name : {"wolf", "claw", "tail"})
                ASSERT_TRUE(w.AddTemplate(name, {Node(-1, name), Node(0, std::string(name) + "_fx")})) << w.error();
        });
        // Here the file exists but cannot be read as a bundle. 'characters/nobody' is the other
        // failing case: it has no file whatever.
        files[BundlePath("model/characters/broken")] = ToBytes("not a bundle at all");
        bf::ManifestData m;
        m.bundles = {{kHero, {}}, {"model/monster", {}}};
        Manifest(m);
    }

    // One frame of the main loop as far as models go: the registry's and the factories' ticks in
    // the update, the success callbacks in the late update. `beforeLate` looks in between.
    void ModelFrame(const std::function<void()>& beforeLate = {}) {
        env.Frame();
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        // An empty std::function must not be called, it would throw, so frames without a look in
        // between skip this step.
        if (beforeLate) beforeLate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    // Asks before the first frame and once more after the last, so done must be repeatable. If it
    // already holds, no frame runs; a look that never arrives ends the wait after 200 frames with
    // false instead of hanging the test.
    bool ModelFramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) ModelFrame();
        return done();
    }
    // Returns the global out as text. A chunk that sets no out hands back the value an earlier
    // chunk left there, so callers use the result just where their code assigns it.
    std::string Run(const std::string& code) {
        lua.DoString(code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    std::string LuaLog() { return lua.GetTable("_G").Get("log").ToString(); }
    // The log is shut before the file is read, so that what was logged so far can be found in it,
    // and then opened again for the rest of the test.
    std::string ClientLog() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }
    static ModelObjectManager* Mgr() { return ModelObjectManager::Instance(); }
    // Models are mapped by id, not by scene key, so this walks the whole map and gives the first
    // match, or null. The pointer belongs to the map: after the model's Destroy it must not be
    // used again.
    static ModelObject* ByKey(int sceneKey) {
        for (const auto& [id, m] : Mgr()->GetModelMap())
            if (m->GetSceneKey() == sceneKey) return m.get();
        return nullptr;
    }

    // One state for the whole test: handles and counters that one Run leaves in globals are there
    // for the next.
    engine::lua::LuaState lua;
};

TEST_F(ModelObjectTest, ModelsOfOneLookShareOneLoadAndAreCalledBackInTheLateUpdateOfTheFrameTheyAreReady) {
    // The first waiter, which loads the look, is released before it arrives.
    Run("gone = mgr:CreateModelObject(9, EntityType.MainRole, 'characters/hero', cb('gone'))\n"
        "a = mgr:CreateModelObject(7, EntityType.MainRole, 'characters/hero', cb('a'))\n"
        "b = mgr:CreateModelObject(8, EntityType.OtherRole, 'characters/hero', cb('b'), true)\n"
        "gone:Destroy()");
    ModelObject* a = ByKey(7);
    ModelObject* b = ByKey(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetTemplateKey(), b->GetTemplateKey());
    // rfind with position 0 can match at the very start alone, which makes this a starts-with
    // test. What follows the underscore is left open.
    EXPECT_EQ(a->GetTemplateKey().rfind(kHero + "_", 0), 0u) << a->GetTemplateKey();
    // Three requests, one load: releasing the model that started it neither cancels the load for
    // the other two nor starts a second one.
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 1);
    // Destroy takes the model off the register at once, while its look is still loading.
    EXPECT_EQ(Mgr()->GetModelObjectCount(), 2);

    // The frame in which both copies arrive: nothing reached Lua before its late update.
    int frames = 0;
    bool ready = false;
    while (!ready && frames++ < 200) {
        // The lambda runs after the update ticks and before the late update. In the frame where
        // both copies are ready the log must still be empty here; the same ModelFrame call then
        // goes on to deliver, so the loop ends with the callbacks already made.
        ModelFrame([&] {
            ready = a->IsCompleteCreateRealObject() && b->IsCompleteCreateRealObject();
            if (ready) {
                EXPECT_EQ(LuaLog(), "");
            }
        });
    }
    ASSERT_TRUE(ready);
    // Both in the late update of the frame their copies arrived; the released one never.
    EXPECT_EQ(LuaLog(), "a=7;b=8;");
    // Further frames must add nothing: a delivered callback is not queued again.
    for (int i = 0; i < 3; ++i) ModelFrame();
    EXPECT_EQ(LuaLog(), "a=7;b=8;");
    // Two instances and no third: the copy meant for the released model was not left behind in the
    // scene.
    EXPECT_EQ(ModelHierarchyManager::Instance()->GetModelInstanceRoot()->childCount(), 2);

    // Layers, colliders and the visibility reporter of the two.
    EXPECT_EQ(a->GetInstanceObj()->layer(), CommonConst::UserLayer);
    EXPECT_EQ(b->GetInstanceObj()->layer(), CommonConst::PlayerLayer);
    engine::BoxCollider* box = a->GetInstance().Boxcollider();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger());
    EXPECT_EQ(box->center, (Vector3{0, 1.6f, 0}));
    ASSERT_NE(a->GetVisibilityReporter(), nullptr);
    EXPECT_EQ(a->GetVisibilityReporter()->mSceneKey, 7);
    EXPECT_EQ(a->GetVisibilityReporter()->sceneObject()->name(), "hero");
    // Not each model has a reporter, so code that reads it must allow for null.
    EXPECT_EQ(b->GetVisibilityReporter(), nullptr);
    EXPECT_EQ(Mgr()->GetModelObjectByObject(a->GetInstanceObj()), a);
    // The instance is named after its template key and scene key, which tells copies of one look
    // apart.
    EXPECT_EQ(Run("out = a:GetInstanceObj().name"), a->GetTemplateKey() + "_7");
}

TEST_F(ModelObjectTest, ACallbackThatReleasesItsModelOrCreatesModelsDoesNoHarm) {
    // The first callback removes its own model and adds a new one while the manager is still
    // delivering. The delivery must survive both changes to its models and still reach the second.
    // This callback logs "first;" itself, without a key, because its model is gone by then.
    Run("first = mgr:CreateModelObject(1, EntityType.Monster, 'monster/wolf', function(m)\n"
        "  m:Destroy()\n"
        "  later = mgr:CreateModelObject(3, EntityType.Monster, 'monster/wolf', cb('later'))\n"
        "  log = log .. 'first;'\n"
        "end)\n"
        "second = mgr:CreateModelObject(2, EntityType.Monster, 'monster/wolf', cb('second'))");
    ASSERT_TRUE(ModelFramesUntil([&] { return LuaLog().find("second") != std::string::npos; }));
    // 'later' is missing although its look is already loaded: the running delivery does not pick
    // up models created during it.
    EXPECT_EQ(LuaLog(), "first;second=2;");
    EXPECT_EQ(ByKey(1), nullptr);
    ASSERT_NE(ByKey(3), nullptr);
    // The model made inside a callback waits for a later frame.
    ModelFrame();
    EXPECT_EQ(LuaLog(), "first;second=2;later=3;");
    // The Lua variable outlives the model. A call through it must raise a Lua error, which pcall
    // turns into false, rather than reach the released record.
    EXPECT_EQ(Run("out = tostring(pcall(function() return first:GetId() end))"), "false");
}

TEST_F(ModelObjectTest, IdsWrapToOneAndARegisteredIdIsRefused) {
    // The counter holds the last id given out. Adding one to INT_MAX would overflow, so the next
    // id starts over at 1, not at 0 or a negative number.
    Mgr()->SetIdCount(INT_MAX);
    EXPECT_EQ(Mgr()->_GetNextId(), 1);
    EXPECT_EQ(Mgr()->_GetNextId(), 2);
    ASSERT_NE(Mgr()->_CreateModelObject(5, 50, EntityType::Monster, "monster/wolf", {}, false, "", nullptr, -1), nullptr);
    // The scene key differs, 51 against 50, yet the model is refused: the id alone decides. The
    // caller gets null and the model already registered stays, as the check on key 50 below
    // confirms.
    EXPECT_EQ(Mgr()->_CreateModelObject(5, 51, EntityType::Monster, "monster/wolf", {}, false, "", nullptr, -1), nullptr);
    // With the counter at 4 the dummy draws 5, which is taken. This is what can happen after a
    // wrap, and CreateDummy then gives null instead of trying the next number.
    Mgr()->SetIdCount(4);
    EXPECT_EQ(Mgr()->CreateDummy({}), nullptr);
    EXPECT_EQ(Mgr()->GetModelObjectCount(), 1);
    EXPECT_EQ(Mgr()->GetModelObject(5)->GetSceneKey(), 50);
    const std::string text = ClientLog();
    EXPECT_NE(text.find("A same id model already exist, please check it!!!, id=5,scenekey=51, eType=3, resName:model/monster/wolf"),
              std::string::npos);
    // The line break after the id tells the dummy's message from the longer one above, where a
    // comma follows the id.
    EXPECT_NE(text.find("A same id model already exist, please check it!!!, id=5\n"), std::string::npos);
    // Removing an id that is not registered reports false and is no error.
    EXPECT_FALSE(Mgr()->RemoveModelData(77));
}

TEST_F(ModelObjectTest, PartTablesOfUnevenLengthTakeNoIdAndAGroupCallsItsFunctionOnceWithoutArguments) {
    // With the counter at 10, the id 11 drawn after the refused calls proves that none of them
    // used one up.
    Mgr()->SetIdCount(10);
    // The lengths of keys, types and names are 2, 2, 3, then 0, 0, 0, then 1, 2, 1. Three empty
    // tables are refused from Lua as well, while the C++ calls in the tests below pass three empty
    // lists and get a plain model.
    for (const char* tables : {"{1, 2}, {3, 3}, {'monster/claw', 'monster/tail', 'x'}", "{}, {}, {}",
                               "{1}, {3, 3}, {'monster/claw'}"})
        EXPECT_EQ(Run(std::string("out = tostring(mgr:CreateModelObject(8, EntityType.Monster, 'monster/wolf', cb('g'), false, '', ") +
                      tables + "))"),
                  "nil")
            << tables;
    EXPECT_EQ(Mgr()->GetModelObjectCount(), 0);
    EXPECT_EQ(Mgr()->_GetNextId(), 11);

    // select('#', ...) counts nil arguments too, so 0 means the function was called with nothing
    // at all, not with a nil model. groupArgs starts at -1 to tell that from a call that never
    // came.
    Run("groups, groupArgs = 0, -1\n"
        "root = mgr:CreateModelObject(8, EntityType.Monster, 'monster/wolf', function(...)\n"
        "  groups = groups + 1 groupArgs = select('#', ...) end, false, '', {81, 82},\n"
        "  {EntityType.Weapon, EntityType.Wing}, {'monster/claw', 'monster/tail'})\n"
        "out = root:GetId()");
    ModelObject* root = ByKey(8);
    ASSERT_NE(root, nullptr);
    // Parts wait in this map until the group is complete and then move to the part map; the checks
    // after the wait find this one empty and the other filled.
    EXPECT_EQ(root->GetNewPartModelMap().size(), 2u);
    // The root and its two parts: a part is a registered model with its own id and scene key.
    EXPECT_EQ(Mgr()->GetModelObjectCount(), 3);
    ASSERT_TRUE(ModelFramesUntil([&] { return Run("out = groups") != "0"; }));
    for (int i = 0; i < 3; ++i) ModelFrame();
    EXPECT_EQ(Run("out = groups .. ' ' .. groupArgs"), "1 0");
    EXPECT_TRUE(root->GetNewPartModelMap().empty());
    ASSERT_EQ(root->GetPartModelMap().size(), 2u);
    EXPECT_EQ(root->GetPartModelMap().at(EntityType::Wing).Lock()->GetSceneKey(), 82);
    // Attached, a part hangs under its root and takes the root's layer.
    ModelObject* wing = ByKey(82);
    EXPECT_EQ(wing->GetTransform()->parent(), root->GetTransform());
    // A wing on its own goes to PlayerLayer, see the cases of the layer test; under a monster it
    // has to follow the monster.
    EXPECT_EQ(wing->GetInstanceObj()->layer(), CommonConst::MonsterLayer);
    EXPECT_EQ(wing->RootId(), root->GetId());

    // Releasing the root takes its parts with it.
    root->Destroy();
    EXPECT_EQ(Mgr()->GetModelObjectCount(), 0);
}

TEST_F(ModelObjectTest, NamesThatGiveNoLookLeaveTheModelWithoutObjectAndLuaUncalled) {
    // The second name tries to leave the model folder. It is refused as a name, so no load starts
    // for it, as the pending count of 0 shows.
    Run("empty = mgr:CreateModelObject(5, EntityType.Monster, '', cb('empty'))\n"
        "climb = mgr:CreateModelObject(6, EntityType.Monster, '../../secret', cb('climb'))");
    for (int i = 0; i < 5; ++i) ModelFrame();
    EXPECT_EQ(LuaLog(), "");
    for (int key : {5, 6}) {
        ModelObject* m = ByKey(key);
        ASSERT_NE(m, nullptr) << key;
        // Both models stay registered and can be found by key, but have neither spawner nor
        // transform. Callers must check for null before using them.
        EXPECT_EQ(m->GetSpawner(), nullptr) << key;
        EXPECT_EQ(m->GetTransform(), nullptr) << key;
    }
    EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 0);
    const std::string text = ClientLog();
    EXPECT_NE(text.find("Create _CreateModelObject failed:invalid partElement sceneKey = 5"), std::string::npos);
    EXPECT_NE(text.find("ModelObject refused the resource name model/../../secret"), std::string::npos);
}

TEST_F(ModelObjectTest, AModelOnADummyTakesTheLookWhenItArrivesAndIsCalledBackOnce) {
    // The asset is missing at first: the model stands on the dummy without telling Lua.
    Run("m = mgr:CreateModelObject(4, EntityType.Monster, 'monster/wolf', cb('m'))");
    ModelObject* m = ByKey(4);
    // The failure is reported by hand while the true load goes on. The package does have the wolf,
    // so the model first gets the dummy and later the look itself.
    m->GetSpawner()->_AssetNotFoundHandle({}, BundlePath("model/monster"));
    EXPECT_TRUE(m->IsUsingDummy());
    // Standing on a dummy counts as created, though GetInstanceObj stays null until the look
    // arrives. GetTransform gives whichever object the model stands on at the moment.
    EXPECT_TRUE(m->IsCreateSucced());
    EXPECT_EQ(m->GetInstanceObj(), nullptr);
    SceneObject* dummy = m->GetTransform();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(Run("out = tostring(m:IsUsingDummy()) .. ' ' .. tostring(m:GetInstanceObj())"), "true nil");
    // The completion may run again while the look is still loading: the same dummy comes back.
    m->GetSpawner()->CallLoadCompleteEvent();
    EXPECT_EQ(m->GetTransform(), dummy);
    // Lua hangs things on the dummy; its skeleton would not move.
    engine::Ref<SceneObject> badge(SceneObject::Create("badge", dummy));
    badge->SetLocalPosition({0, 2, 0});
    SceneObject::Create("BIP_Pelvis", dummy);
    EXPECT_EQ(LuaLog(), "");


    ASSERT_TRUE(ModelFramesUntil([&] { return !LuaLog().empty(); }));
    for (int i = 0; i < 3; ++i) ModelFrame();
    EXPECT_EQ(LuaLog(), "m=4;");
    SceneObject* real = m->GetInstanceObj();
    ASSERT_NE(real, nullptr);
    EXPECT_NE(real, dummy);
    ASSERT_TRUE(badge);
    EXPECT_FALSE(m->IsUsingDummy());
    // The badge keeps its local offset of two units up under its new parent. BIP_Pelvis, hung on
    // the same dummy, must not come along.
    EXPECT_EQ(badge->parent(), real);
    EXPECT_EQ(badge->localPosition(), (Vector3{0, 2, 0}));
    EXPECT_EQ(real->FindByPath("BIP_Pelvis"), nullptr);
    EXPECT_EQ(real->layer(), CommonConst::MonsterLayer);
    EXPECT_EQ(badge->layer(), CommonConst::MonsterLayer);
}

TEST_F(ModelObjectTest, AMissingOrCorruptLookLeavesTheModelOnTheDummyUntilItGoesBackToARealOne) {
    Run("nobody = mgr:CreateModelObject(9, EntityType.Monster, 'characters/nobody', cb('nobody'))\n"
        "broken = mgr:CreateModelObject(10, EntityType.Monster, 'characters/broken', cb('broken'))");
    // Waits for both failures, which need not fall in the same frame. Failing is silent towards
    // Lua: the callbacks stay uncalled and the dummy is the sole sign.
    ASSERT_TRUE(ModelFramesUntil([&] { return ByKey(9)->IsUsingDummy() && ByKey(10)->IsUsingDummy(); }));
    for (int i = 0; i < 3; ++i) ModelFrame();
    EXPECT_EQ(LuaLog(), "");
    EXPECT_EQ(Run("out = tostring(nobody:IsUsingDummy()) .. ' ' .. tostring(nobody:GetInstanceObj())"), "true nil");
    // Lua takes it back to a look the package has.
    Run("nobody:UseBackNormalRes(9, EntityType.Monster, 'monster/wolf', cb('wolf'), true)");
    // The log must read "wolf=9;" in the end: the callback given with the new look is the one
    // called, the scene key stays, and the old 'nobody' callback never fires.
    ASSERT_TRUE(ModelFramesUntil([&] { return !LuaLog().empty(); }));
    ModelFrame();
    EXPECT_EQ(LuaLog(), "wolf=9;");
    EXPECT_FALSE(ByKey(9)->IsUsingDummy());
    EXPECT_EQ(ByKey(9)->GetResName(), "model/monster/wolf");
    EXPECT_NE(ClientLog().find("ModelObjectSpawn load failed /assetbundle/android/model_and_effect/model/characters/broken"),
              std::string::npos);
}

TEST_F(ModelObjectTest, EachKindTakesItsLayerAndMountsAndWingsLeaveTheirEffectsAlone) {
    struct Case {
        EntityType type;
        int layer;
        bool glowKept;  // the child on "AttachEffect"
        bool fxKept;    // the placeholder effect child
    };
    // Two rows stand out. A mount leaves the placeholder effect on its own layer, a wing leaves
    // the child on the attach layer; for the other kinds both children take the model's layer.
    const Case cases[] = {
        {EntityType::MainRole, CommonConst::UserLayer, false, false},
        {EntityType::OtherRole, CommonConst::PlayerLayer, false, false},
        {EntityType::Pet, CommonConst::PlayerLayer, false, false},
        {EntityType::Sprite, CommonConst::PlayerLayer, false, false},
        {EntityType::Monster, CommonConst::MonsterLayer, false, false},
        {EntityType::Mount, CommonConst::MonsterLayer, false, true},
        {EntityType::Wing, CommonConst::PlayerLayer, true, false},
        {EntityType::NPC, CommonConst::NpcLayer, false, false},
        {EntityType::Soldier, CommonConst::ItemLayer, false, false},
    };
    // Each stands on a dummy first, where the effects are hung; the look takes them along.
    std::vector<std::pair<engine::Ref<SceneObject>, engine::Ref<SceneObject>>> hung;
    std::vector<ModelObject*> models;
    int key = 30;
    for (const Case& c : cases) {
        ModelObject* m = Mgr()->CreateModelObject(key++, c.type, "monster/wolf", {}, false, "", {}, {}, {});
        m->GetSpawner()->_AssetNotFoundHandle({}, BundlePath("model/monster"));
        ASSERT_TRUE(m->IsUsingDummy());
        SceneObject* glow = SceneObject::Create("glow", m->GetTransform());
        // This child is recognised by its layer, the next one by its name; that one stays on layer
        // 0, where it was created.
        glow->SetLayer(CommonConst::AttachEffectLayer);
        SceneObject* fx = SceneObject::Create("_tempFxObj", m->GetTransform());
        hung.emplace_back(glow, fx);
        models.push_back(m);
    }
    ASSERT_TRUE(ModelFramesUntil([&] {
        for (ModelObject* m : models)
            if (!m->IsCompleteCreateRealObject()) return false;
        return true;
    }));
    for (std::size_t i = 0; i < models.size(); ++i) {
        const Case& c = cases[i];
        const int type = static_cast<int>(c.type);
        EXPECT_EQ(models[i]->GetInstanceObj()->layer(), c.layer) << type;
        // Child 0 is the one from the template, so the layer reaches below the root object.
        EXPECT_EQ(models[i]->GetInstanceObj()->GetChild(0)->layer(), c.layer) << type;
        ASSERT_TRUE(hung[i].first && hung[i].second) << type;
        EXPECT_EQ(hung[i].first->parent(), models[i]->GetInstanceObj()) << type;
        EXPECT_EQ(hung[i].first->layer(), c.glowKept ? CommonConst::AttachEffectLayer : c.layer) << type;
        // 0 is the layer the placeholder was created on, so for a mount it was left untouched.
        EXPECT_EQ(hung[i].second->layer(), c.fxKept ? 0 : c.layer) << type;
    }
}

TEST_F(ModelObjectTest, ADummyColliderFollowsTheHalfHeightOfItsPlainMesh) {
    // The dummy's template gets a plain mesh; each case a box of the given half-height.
    SceneObject* shadow = TemplateFactoryManager::GetInstance()->GetTemplateSceneObject(ModelObjectSpawn::CircleShadowResPath);
    ASSERT_NE(shadow, nullptr);
    auto* filter = shadow->AddComponent<engine::MeshFilter>();
    shadow->AddComponent<engine::MeshRenderer>();
    int key = 20;
    // One value on either side of 0.5, the half-height at which the expected collider changes.
    for (const float half : {0.8f, 0.4f}) {
        auto mesh = std::make_shared<engine::Mesh>();
        // Two opposite corners are enough to span the bounds. For 0.8 they reach from -0.8 to 0.8
        // in height, which makes the extents 0.5, 0.8 and 0.5.
        const Vector3 corners[] = {{-0.5f, -half, -0.5f}, {0.5f, half, 0.5f}};
        mesh->SetVertices(corners);
        filter->SetSharedMesh(mesh);
        ModelObject* m = Mgr()->CreateModelObject(key, EntityType::MainRole, "characters/hero", {}, false, "", {}, {}, {});
        m->GetSpawner()->_AssetNotFoundHandle({}, BundlePath("characters/hero"));
        ASSERT_TRUE(m->IsUsingDummy());
        engine::BoxCollider* box = m->GetInstance().Boxcollider();
        ASSERT_NE(box, nullptr);
        const engine::Bounds b = m->GetInstance().MeshRenders()[0]->bounds();
        if (half > 0.5f) {
            // The tall mesh sets the collider: its centre is raised to the half-height, and three
            // times the extents is one and a half times the full size of the mesh.
            EXPECT_EQ(box->center, (Vector3{b.center.x, 0.8f, b.center.z}));
            EXPECT_EQ(box->size, b.extents * 3.0f);
        } else {
            // The low mesh is not followed. The collider is a fixed cube of side 2 that reaches
            // from 0 to 2 in height, so a flat dummy can still be hit.
            EXPECT_EQ(box->center, (Vector3{0, 1, 0}));
            EXPECT_EQ(box->size, (Vector3{2, 2, 2}));
        }
        // A dummy's plain mesh casts and takes no shadow.
        EXPECT_EQ(m->GetInstance().MeshRenders()[0]->shadowCastingMode, engine::ShadowCastingMode::Off);
        m->Destroy();
        ++key;
    }
}

TEST_F(ModelObjectTest, ADummyModelIsCalledBackAtOnce) {
    // log is read in the same chunk that creates the dummy, so the callback has to run inside
    // CreateDummy and not wait for a late update. The scene key of such a model is -1.
    EXPECT_EQ(Run("d = mgr:CreateDummy(cb('d')) out = log .. tostring(d:IsUsingDummy())"), "d=-1;true");
    ModelFrame();
    // Still one entry after a full frame: the immediate call is not repeated by the late update.
    EXPECT_EQ(LuaLog(), "d=-1;");
}

TEST_F(ModelObjectTest, ASpawnerThatHandsNoObjectLeavesTheModelRequested) {
    Run("m = mgr:CreateModelObject(4, EntityType.Monster, 'monster/wolf', cb('m'))");
    ModelObject* m = ByKey(4);
    // The look its spawner asks for is not there when the completion runs.
    m->GetSpawner()->SetTemplateKey("model/monster/wolf_gone");
    m->GetSpawner()->CallLoadCompleteEvent();
    EXPECT_FALSE(m->IsCreateSucced());
    EXPECT_FALSE(m->IsCompleteCreateRealObject());
    EXPECT_EQ(m->GetTransform(), nullptr);
    EXPECT_TRUE(Mgr()->DelayCallBackModels().empty());
    for (int i = 0; i < 5; ++i) ModelFrame();
    EXPECT_EQ(LuaLog(), "");
    EXPECT_NE(ClientLog().find("Create ModelObject Failed, instanceObject is Null. ResName:model/monster/wolf AnimName:"),
              std::string::npos);
}

TEST_F(ModelObjectTest, ReleaseParksTheObjectAtItsBaseScaleOrDestroysAMaterialChangedOne) {
    ModelObject* kept = Mgr()->CreateModelObject(1, EntityType::Monster, "monster/wolf", {}, false, "", {}, {}, {});
    ModelObject* unique = Mgr()->CreateModelObject(2, EntityType::Monster, "monster/wolf", {}, false, "", {}, {}, {});
    ASSERT_TRUE(ModelFramesUntil([&] { return kept->IsCompleteCreateRealObject() && unique->IsCompleteCreateRealObject(); }));
    // Copied, because the model it comes from is gone by the time the next one is compared with
    // it.
    const std::string key = kept->GetTemplateKey();
    // The Refs watch the two scene objects past the release of their models: the parked one stays
    // set, the destroyed one becomes null.
    engine::Ref<SceneObject> keptObject(kept->GetInstanceObj());
    engine::Ref<SceneObject> uniqueObject(unique->GetInstanceObj());
    const Vector3 base = keptObject->localScale();
    // Scaled and moved away from the state it was created in, so that the check after the release
    // can tell a reset scale from one that was never touched.
    keptObject->SetLocalScale(base * 3.0f);
    keptObject->SetPosition({4, 5, 6});
    // An instance marked this way must not go back to the pool, where the next model of the look
    // would inherit its changes.
    unique->mCanCacheInstance = false;

    int sceneKey = 0;
    EXPECT_TRUE(Mgr()->GetSceneKeyByObject(keptObject.Get(), sceneKey));
    EXPECT_EQ(sceneKey, 1);
    kept->Destroy();
    unique->Destroy(true);
    EXPECT_EQ(Mgr()->GetModelObjectCount(), 0);
    // The object itself lives on in the pool, but its link to the model is cut, so a parked object
    // no longer reports key 1.
    EXPECT_FALSE(Mgr()->GetSceneKeyByObject(keptObject.Get(), sceneKey));
    // A failed lookup overwrites the 1 left from before. -1 would not do as the mark, since it is
    // the scene key of a dummy model.
    EXPECT_EQ(sceneKey, ModelObjectManager::kNoSceneKey);
    EXPECT_FALSE(Mgr()->GetSceneKeyByObject(nullptr, sceneKey));
    EXPECT_EQ(sceneKey, -100100000);
    ModelFrame();
    ASSERT_TRUE(keptObject);
    EXPECT_EQ(keptObject->localScale(), base);
    EXPECT_EQ(uniqueObject.Get(), nullptr);
    // The next model of the look takes the parked object.
    ModelObject* next = Mgr()->CreateModelObject(3, EntityType::Monster, "monster/wolf", {}, false, "", {}, {}, {});
    ASSERT_TRUE(ModelFramesUntil([&] { return next->IsCompleteCreateRealObject(); }));
    // The same object, not just an equal one: it came out of the pool and no new copy was made.
    EXPECT_EQ(next->GetInstanceObj(), keptObject.Get());
    EXPECT_EQ(next->GetTemplateKey(), key);
}

TEST_F(ModelObjectTest, TheHitTestReportsTheLinkedModelsUnderAScreenPointOutsideTheIgnoredLayers) {
    // No camera exists yet; the answer is an empty list, not a failure.
    EXPECT_TRUE(Mgr()->GetHitEntitysByScreenPos({0, 0, 0}, {}).empty());
    ModelObject* near = Mgr()->CreateModelObject(11, EntityType::Monster, "monster/wolf", {}, false, "", {}, {}, {});
    ModelObject* far = Mgr()->CreateModelObject(12, EntityType::Monster, "monster/wolf", {}, false, "", {}, {}, {});
    ASSERT_TRUE(ModelFramesUntil([&] { return near->IsCompleteCreateRealObject() && far->IsCompleteCreateRealObject(); }));
    near->GetInstanceObj()->SetPosition({0, 0, 0});
    far->GetInstanceObj()->SetPosition({0, 0, 5});
    // Both are monsters and would share a layer. Moving one of them lets the ignore list below
    // drop one and keep the other.
    far->SetLayer(CommonConst::PlayerLayer);
    // An unlinked collider on the way is no model.
    SceneObject* wall = SceneObject::Create("wall");
    // The wall stands between the camera at -10 and the first model at 0. It must neither appear
    // in the list nor end the search.
    wall->SetPosition({0, 0, -3});
    wall->AddComponent<engine::BoxCollider>();
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    cam->SetPosition({0, 0, -10});
    // The middle of the screen, so the ray runs straight along z from the camera through both
    // models at x = y = 0.
    const Vector3 centre{engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f, 0};
    // The nearer model comes first.
    EXPECT_EQ(Mgr()->GetHitEntitysByScreenPos(centre, {}), (std::vector<int>{11, 12}));
    EXPECT_EQ(Mgr()->GetHitEntitysByScreenPos(centre, {CommonConst::PlayerLayer}), (std::vector<int>{11}));
    // The same query through Lua, this time ignoring the monster layer, so that the other model is
    // the one left.
    EXPECT_EQ(Run("out = table.concat(mgr:GetHitEntitysByScreenPos({x = " + std::to_string(centre.x) + ", y = " +
                  std::to_string(centre.y) + ", z = 0}, {" + std::to_string(CommonConst::MonsterLayer) + "}), ',')"),
              "12");
}

}  // namespace
