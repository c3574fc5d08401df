// Models in motion on real bundles: turning, ground tilt and the circle shadow over a real terrain
// collider, sizes, riding and bone binds, and the animation driver with Lua callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/common_const.h"
#include "engine/engine_lua.h"
#include "engine/layer_mask.h"
#include "engine/lua/lua.h"
#include "engine/physics.h"
#include "model/model_lua.h"
#include "model/model_object_manager.h"
#include "model/terrain_probe.h"
#include "tests/engine/engine_test_util.h"
#include "tests/model/model_package.h"
#include "world/terrain_helper.h"

namespace {

using namespace model_test;
using engine::Vector3;

const std::string kHero = "model/characters/hero";
const std::string kHeroAnim = "model/characters/hero_anim";

// Degrees into -180..180.
float Wrap(float d) { return d > 180.0f ? d - 360.0f : d; }

class ModelMotionTest : public ModelPackageTest {
protected:
    void SetUp() override {
        int layer = 8;
        for (const char* n : {"User", "Player", "Monster", "NPC", "ItemObject", "AttachEffect", "Terrain"})
            engine::LayerMask::SetLayerName(layer++, n);
        CommonConst::InitLayer();
        TerrainProbe::height = &TerrainHelper::GetNowPosHeight;
        TerrainProbe::normal = &TerrainHelper::GetNowPosNormal;
        lua.Start();
        BindEngineLua(lua.L());
        BindModelLua(lua.L());
        lua.DoString("mgr = ModelObjectManager.GetInstance()\nlog = ''\n"
                     "Vector3 = {New = function(x, y, z) return {x = x, y = y, z = z} end}");
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.9, 1, 0.3}}}}};
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        Template(kHero, "hero",
                 {Node(-1, "hero"), Node(0, "Bip_Spine1"), Node(0, "Bip_R_Hand"), Node(0, "ride"), Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        AnimSet(kHeroAnim, "hero_anim");
        bf::ManifestData m;
        m.bundles = {{kHero, {kHeroAnim}}, {kHeroAnim, {}}};
        Manifest(m);
        WritePackage();
        StartUp();
    }
    void TearDown() override {
        TerrainProbe::height = nullptr;
        TerrainProbe::normal = nullptr;
    }

    bool ModelFramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) ModelFrame();
        return done();
    }
    // A model of the look, once its real object is bound.
    ModelObject* Ready(int key, const std::string& type, const std::string& res) {
        lua.DoString("m" + std::to_string(key) + " = mgr:CreateModelObject(" + std::to_string(key) + ", EntityType." + type +
                     ", '" + res + "', function() end)");
        ModelObject* m = ReadyModelOfKey(key);
        EXPECT_NE(m, nullptr);
        return m;
    }
    std::string Run(const std::string& code) {
        lua.DoString(code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    static float Yaw(ModelObject* m) { return m->GetTransform()->eulerAngles().y; }

    engine::lua::LuaState lua;
};

TEST_F(ModelMotionTest, TurningStepsByItsSpeedAndARiderTurnsItsMountUnlessTheMountFlies) {
    ModelObject* hero = Ready(1, "MainRole", "characters/hero");
    ASSERT_NE(hero, nullptr);

    // 100 degrees: six steps of 15 and one of 10, ending on the target.
    Run("m1:SmoothDir(100)");
    std::vector<float> steps;
    for (int i = 0; i < 10 && std::fabs(hero->GetRotateAngle()) > 0.001f; ++i) {
        const float before = hero->GetOrg();
        ModelFrame();
        steps.push_back(hero->GetOrg() - before);
    }
    ASSERT_EQ(steps.size(), 7u);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(steps[i], 15.0f);
    EXPECT_FLOAT_EQ(steps[6], 10.0f);
    EXPECT_FLOAT_EQ(hero->GetOrg(), 100.0f);
    EXPECT_NEAR(Yaw(hero), 100.0f, 1e-3f);

    // Straight behind goes the negative way; vertical and zero directions set no target.
    Run("m1:SmoothDir(Vector3.New(-math.sin(math.rad(80)), 0, math.cos(math.rad(80))))");
    EXPECT_NEAR(hero->GetRotateAngle(), -180.0f, 1e-3f);
    Run("m1:SmoothDir(100)");
    for (const char* dir : {"Vector3.New(0, 1, 0)", "Vector3.New(0, 0, 0)"}) {
        Run(std::string("m1:SmoothDir(") + dir + ")");
        EXPECT_FLOAT_EQ(hero->GetRotateAngle(), 0.0f) << dir;
        EXPECT_FLOAT_EQ(hero->GetWantOrg(), 100.0f) << dir;
    }
    EXPECT_EQ(Run("out = pcall(m1.SmoothDir, m1, 'east')"), "false");

    // Riding: the mount is moved and turned; a flying mount leaves the turn to its rider.
    ModelObject* horse = Ready(2, "Mount", "characters/hero");
    ASSERT_NE(horse, nullptr);
    EXPECT_EQ(Run("out = m1:BindMount(m2, Vector3.New(0, 0.5, 0))"), "true");
    EXPECT_EQ(hero->GetTransform()->parent()->name(), "ride");
    EXPECT_EQ(hero->GetRootObj(), horse->GetInstanceObj());
    Run("m1:SetPosition(3, 0, 4)");
    EXPECT_EQ(horse->GetInstanceObj()->position(), (Vector3{3, 0, 4}));
    EXPECT_EQ(horse->GetPosition(), (Vector3{3, 0, 4}));
    const float horseYaw = Yaw(horse);
    Run("m1:SmoothDir(130)");
    ModelFrame();
    EXPECT_NEAR(Yaw(horse), horseYaw + 15.0f, 1e-3f);
    Run("m2:SetFlyMountModel(true)");
    const Vector3 heroForward = hero->GetTransform()->forward();
    ModelFrame();
    EXPECT_NEAR(Yaw(horse), horseYaw + 15.0f, 1e-3f);
    EXPECT_GT((hero->GetTransform()->forward() - heroForward).magnitude(), 0.1f);

    // A mount without the bone refuses and the rider stays where it is; nil is refused too.
    Run("m1:UnBindMount()");
    engine::SceneObject* parent = hero->GetTransform()->parent();
    EXPECT_EQ(Run("out = tostring(m1:BindMount(m2, Vector3.New(0, 0, 0), 'saddle')) .. tostring(m1:BindMount(nil, Vector3.New(0, 0, 0)))"),
              "falsefalse");
    EXPECT_EQ(hero->GetTransform()->parent(), parent);
    EXPECT_FALSE(hero->IsBindToMount());

    // Getting off with no parent before: warned, riding off, still under the bone.
    hero->GetTransform()->SetParent(nullptr);
    ASSERT_TRUE(hero->BindMount(horse, {}));
    hero->UnBindMount();
    EXPECT_FALSE(hero->IsBindToMount());
    EXPECT_EQ(hero->GetTransform()->parent()->name(), "ride");
    const std::string log = ClientLog();
    for (const char* line : {"BindMount : Can't Find bone socket, sceneKey = 1, boneName = saddle", "BindMount failed: mount is null",
                             "UnBindMount failed: mOldParent is null"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(ModelMotionTest, TiltAndShadowFollowTheGroundAndSizesComeFromTheBoundsOrTheCollider) {
    ModelObject* hero = Ready(1, "MainRole", "characters/hero");
    ASSERT_NE(hero, nullptr);
    // A real terrain collider whose top is at y 2 under x in -5..5.
    engine::SceneObject* ground = engine::SceneObject::Create("ground");
    ground->SetLayer(engine::LayerMask::NameToLayer("Terrain"));
    auto* box = ground->AddComponent<engine::BoxCollider>();
    box->center = {0, 1.5f, 0};
    box->size = {10, 1, 10};
    // The component singleton is made on first access and kept.
    TerrainHelper* helper = TerrainHelper::GetInstance();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(TerrainHelper::Instance(), helper);
    EXPECT_EQ(helper->sceneObject()->name(), "TerrainHelper");
    EXPECT_FLOAT_EQ(TerrainHelper::GetNowPosHeight(1, 1), 2.0f);
    EXPECT_EQ(TerrainHelper::GetNowPosNormal(1, 1), (Vector3{0, 1, 0}));
    EXPECT_FLOAT_EQ(TerrainHelper::GetNowPosHeight(50, 1), -1.0f);
    EXPECT_EQ(TerrainHelper::GetNowPosNormal(50, 1), Vector3{});

    // The circle shadow: above the ground by 0.1, or 0.1 / scale from scale 2; the model's own
    // height where there is no ground, at any scale.
    engine::SceneObject* shadow = engine::SceneObject::Create("circleshadow");
    hero->SetCircleShadow(shadow);
    struct Case { float scale, x, y; float shadowY; };
    for (const Case& c : {Case{1, 1, 7, 2.1f}, Case{4, 1, 7, 2.025f}, Case{1, 50, 7, 7}, Case{4, 50, 7, 7}}) {
        Run("m1:SetScale(" + std::to_string(c.scale) + ") m1:SetPosition(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", 1)");
        EXPECT_NEAR(shadow->position().y, c.shadowY, 1e-4f) << c.scale << " " << c.x;
    }
    EXPECT_EQ(ModelObject::sReflectionCenter, (Vector3{50, 7, 1}));

    // Flat ground snaps a tilted model level.
    Run("m1:SetScale(1) m1:OpenMoveChangeAngle(true)");
    hero->GetTransform()->SetEulerAngles({10, 30, 5});
    Run("m1:SetPosition(1, 2, 1)");
    EXPECT_NEAR(hero->GetTransform()->eulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(hero->GetTransform()->eulerAngles().z, 0, 1e-3f);
    EXPECT_NEAR(Yaw(hero), 30, 1e-3f);

    // A slope: an untilted model takes it at once, a tilted one moves a degree per axis per move.
    const Vector3 slope = Vector3{0.5f, 1, 0}.normalized();
    TerrainProbe::normal = [slope](float, float) { return slope; };
    hero->GetTransform()->SetEulerAngles({0, 0, 0});
    Run("m1:SetPosition(1, 2, 1)");
    const Vector3 full = hero->GetTransform()->eulerAngles();
    EXPECT_GT(std::fabs(Wrap(full.z)), 20.0f);
    hero->GetTransform()->SetEulerAngles({0, 0, 5});
    Run("m1:SetPosition(1, 2, 1)");
    EXPECT_NEAR(Wrap(hero->GetTransform()->eulerAngles().z), Wrap(5 + (Wrap(full.z) > 5 ? 1.0f : -1.0f)), 1e-2f);
    Run("m1:OpenMoveChangeAngle(false)");
    EXPECT_NEAR(hero->GetTransform()->eulerAngles().z, 0, 1e-3f);
    EXPECT_NEAR(hero->GetTransform()->eulerAngles().x, 0, 1e-3f);

    // Sizes: x is up in the skinned bounds; with neither renderer nor collider the neutral answers.
    ModelObject* hero2 = Ready(2, "OtherRole", "characters/hero");
    ASSERT_NE(hero2, nullptr);
    EXPECT_FLOAT_EQ(hero2->GetModelHeight2(), 1.8f);
    EXPECT_FLOAT_EQ(hero2->GetModelAspect(), 3.0f);
    ModelObject bare;
    EXPECT_FLOAT_EQ(bare.GetModelAspect(), 1.0f);
    EXPECT_FLOAT_EQ(bare.GetModelHeight2(), 0.0f);
    EXPECT_FLOAT_EQ(bare.GetModelMaxBoundsSize(), 0.0f);
    Run("m2:SetScale(0)");
    EXPECT_NE(ClientLog().find("SetScale:Scale can't be negative"), std::string::npos);
    // The record goes back to the pool with the tilt off.
    Run("m1:OpenMoveChangeAngle(true) m1:Destroy()");
    EXPECT_FALSE(hero->IsChangeAngleByPos());
    engine::Destroy(ground);
    engine::Destroy(shadow);
}

TEST_F(ModelMotionTest, BoneBindsHangModelsAndObjectsAndBindBoneModelsSurviveAnObjectSwap) {
    ModelObject* hero = Ready(1, "MainRole", "characters/hero");
    ModelObject* sword = Ready(2, "Weapon", "characters/hero");
    ModelObject* axe = Ready(3, "Weapon", "characters/hero");
    ASSERT_TRUE(hero && sword && axe);
    Run("mode = FxStickMode.New() mode:Set(FxStickMode.TStickMode.UserBone, 'Bip_R_Hand', Vector3.New(0, 0.2, 0))\n"
        "out = tostring(m2:BindModel(mode, m1)) .. tostring(m3:BindModel(mode, m1))\n"
        "bad = FxStickMode.New() bad:Clone(mode) bad.BoneName = 'tail'\n"
        "out = out .. tostring(m2:BindModel(bad, m1))");
    EXPECT_EQ(Run(""), "truetruefalse");
    engine::SceneObject* hand = hero->GetBoneByName("Bip_R_Hand", false);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(sword->GetTransform()->parent(), hand);
    EXPECT_EQ(axe->GetTransform()->parent(), hand);
    EXPECT_EQ(sword->GetTransform()->localPosition(), (Vector3{0, 0.2f, 0}));
    FxStickMode onSpine;
    onSpine.Set(FxStickMode::TStickMode::UserBone, "Bip_Spine1", {1, 0, 0});
    engine::SceneObject* gem = engine::SceneObject::Create("gem");
    EXPECT_TRUE(hero->AttachObject(&onSpine, gem));
    EXPECT_EQ(gem->parent()->name(), "Bip_Spine1");
    EXPECT_EQ(gem->localPosition(), (Vector3{1, 0, 0}));
    onSpine.Reset();
    EXPECT_FALSE(hero->AttachObject(&onSpine, gem));

    // Before the object is replaced both weapons leave it; the plain object stays.
    hero->RemoveBindModel();
    EXPECT_EQ(sword->GetTransform()->parent(), nullptr);
    EXPECT_EQ(axe->GetTransform()->parent(), nullptr);
    EXPECT_EQ(gem->parent()->name(), "Bip_Spine1");
    const std::string log = ClientLog();
    EXPECT_NE(log.find("BindModel : Can't Find bone socket, sceneKey = 2, boneName = tail"), std::string::npos);
    EXPECT_NE(log.find("AttachObject : Can't Find bone socket, sceneKey = 1, boneName = ,"), std::string::npos);
}

TEST_F(ModelMotionTest, APartTakesTheRootsBonesByNameAndASecondPartOfItsKindReplacesTheFirst) {
    ModelObject* root = Ready(1, "MainRole", "characters/hero");
    ModelObject* body = Ready(2, "Body", "characters/hero");
    ModelObject* next = Ready(3, "Body", "characters/hero");
    ASSERT_TRUE(root && body && next);
    // The part's skin: one bone the root has, one it lacks.
    engine::SkinnedMeshRenderer* skin = body->GetInstance().Renderer();
    ASSERT_NE(skin, nullptr);
    engine::SceneObject* ownSpine = body->GetBoneByName("Bip_Spine1", false);
    engine::SceneObject* tail = engine::SceneObject::Create("Bip_Tail", body->GetInstanceObj());
    skin->SetBones({engine::Ref<engine::SceneObject>(ownSpine), engine::Ref<engine::SceneObject>(tail)});

    root->AddNewPartModel(EntityType::Body, body);
    root->AttachAllPartModel();
    EXPECT_EQ(body->GetTransform()->parent(), root->GetTransform());
    ASSERT_EQ(skin->bones().size(), 2u);
    EXPECT_EQ(skin->bones()[0].Get(), root->GetBoneByName("Bip_Spine1", false));
    EXPECT_EQ(skin->bones()[1].Get(), tail);
    EXPECT_EQ(skin->rootBone(), root->GetInstanceObj()->GetChild(0));
    EXPECT_EQ(root->GetInstance().Boxcollider()->center, (Vector3{0, 1.6f, 0}));

    const int bodyId = body->GetId();
    root->AddNewPartModel(EntityType::Body, next);
    root->AttachAllPartModel();
    EXPECT_EQ(root->GetPartModelMap().at(EntityType::Body).Lock().get(), next);
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelObject(bodyId), nullptr);
    EXPECT_EQ(next->GetTransform()->parent(), root->GetTransform());

    // A part without a skinned renderer is refused on the engine's error log.
    engine_test::LogCapture capture;
    ModelObject bare;
    bare.AttachToRoot(root);
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "Partment does not have a SkinnedMeshRenderer component."));
}

TEST_F(ModelMotionTest, AnimationRequestsAndCallbacksFollowThePlayRules) {
    ModelObject* hero = Ready(1, "MainRole", "characters/hero");
    ASSERT_NE(hero, nullptr);
    AnimManager& anim = hero->GetAnimManager();
    ASSERT_NE(anim.Animator(), nullptr);
    EXPECT_FLOAT_EQ(hero->GetAnimateLength("run"), 0.8f);

    // Loop requests for the state already looping answer false; a once request restarts it.
    EXPECT_EQ(Run("out = tostring(m1:SetAnimation('run', 2, EAnimCrossFadeType.False, 0))"), "true");
    EXPECT_TRUE(anim.Animator()->GetBool("loopPlay"));
    EXPECT_EQ(Run("out = tostring(m1:SetAnimation('run', 2, EAnimCrossFadeType.False, 0))"), "false");
    EXPECT_EQ(Run("out = tostring(m1:SetAnimation('run', 1, EAnimCrossFadeType.True, 0))"), "true");
    EXPECT_EQ(anim.CurrentData().AnimWrapMode, 1);
    EXPECT_EQ(Run("out = tostring(m1:SetAnimation('idle', 0, EAnimCrossFadeType.False, 0))"), "true");
    EXPECT_EQ(anim.CurrentData().AnimWrapMode, 8);
    // "null" plays, has no length and takes no callback; a missing state still becomes current.
    EXPECT_EQ(Run("out = tostring(m1:SetAnimation('null', 1, 0, 0)) .. m1:GetAnimateLength('null') .. "
                  "tostring(m1:RegisterAnimCallback('null', function() end, ModelObject.AnimCBMode.AnimCBOnce, 0))"),
              "true0nil");
    anim.Animator()->SetBool("loopPlay", true);
    EXPECT_EQ(Run("out = tostring(m1:SetAnimation('fly', 2, 0, 0)) .. m1:GetCurrentAnimationName()"), "truefly");
    EXPECT_FALSE(anim.Animator()->GetBool("loopPlay"));

    // Keys count across models from 1; a start callback fires in the frame after the start.
    ModelObject::AnimEventId = 0;
    Run("log = ''\n"
        "k1 = m1:RegisterAnimCallback('run', function() log = log .. 's' .. (m1:IsInAnimationPlayingState('run') and 'r' or '') end,"
        " ModelObject.AnimCBMode.AnimCBOnce, ModelObject.AnimCBTime.AnimStart)\n"
        "k2 = m1:RegisterAnimCallback('run', function() log = log .. 'e' end, ModelObject.AnimCBMode.AnimCBOnce, ModelObject.AnimCBTime.AnimEnd)\n"
        "k3 = m1:RegisterAnimCallback('run', function() log = log .. 'L' end, ModelObject.AnimCBMode.AnimCBLoop, 0.5)\n"
        "m1:SetAnimation('run', 2, 0, 0)\n out = k1 .. ',' .. k2");
    EXPECT_EQ(Run(""), "run#1,run#2");
    EXPECT_EQ(Run("out = log"), "");
    ModelFrame();
    EXPECT_EQ(Run("out = log"), "sr");
    ASSERT_TRUE(ModelFramesUntil([&] { return Run("out = log") == "srLe"; })) << Run("out = log");
    for (int i = 0; i < 40; ++i) ModelFrame();
    EXPECT_EQ(Run("out = log"), "srLe");  // the loop entry fires once per play
    Run("m1:SetAnimation('run', 1, 0, 0)");
    ASSERT_TRUE(ModelFramesUntil([&] { return Run("out = log") == "srLeL"; })) << Run("out = log");

    // A callback that plays another state ends the walk; one that unregisters its own key or
    // releases its model does no harm; a failing one is logged and the walk goes on.
    Run("log = ''\n"
        "m1:RegisterAnimCallback('idle', function() log = log .. 'a' end, 1, 0)\n"
        "m1:RegisterAnimCallback('idle', function() log = log .. 'b' m1:SetAnimation('run', 1, 0, 0) end, 1, 0)\n"
        "m1:SetAnimation('idle', 1, 0, 0)");
    ModelFrame();
    EXPECT_EQ(Run("out = log"), "b");
    Run("log = ''\n"
        "m1:RegisterAnimCallback('idle', function() log = log .. 'd' m1:Destroy() end, 1, 0)\n"
        "self = m1:RegisterAnimCallback('idle', function() log = log .. 'u' m1:UnRegisterAnimCallback(self) end, 1, 0)\n"
        "m1:RegisterAnimCallback('idle', function() error('boom') end, 1, 0)\n"
        "m1:SetAnimation('idle', 1, 0, 0)");
    ModelFrame();
    ModelFrame();
    EXPECT_EQ(Run("out = log"), "ud");
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelMap().count(1), 0u);
    EXPECT_NE(ClientLog().find("boom"), std::string::npos);
    EXPECT_EQ(Run("out = pcall(m1.SetAnimation, m1, {}, 1, 0, 0)"), "false");
}

TEST_F(ModelMotionTest, AModelReleasedByAnotherInTheFramesWalkIsNotSteppedAndTheNextWalkSeesTheChange) {
    ASSERT_NE(Ready(1, "MainRole", "characters/hero"), nullptr);
    ASSERT_NE(Ready(2, "OtherRole", "characters/hero"), nullptr);
    // Whichever is stepped first releases the other, whose callback must then not run.
    Run("log = ''\n"
        "m1:RegisterAnimCallback('idle', function() log = log .. '1' m2:Destroy() end, 1, 0)\n"
        "m2:RegisterAnimCallback('idle', function() log = log .. '2' m1:Destroy() end, 1, 0)\n"
        "m1:SetAnimation('idle', 1, 0, 0)\n m2:SetAnimation('idle', 1, 0, 0)");
    ModelFrame();
    ModelFrame();
    const std::string log = Run("out = log");
    EXPECT_TRUE(log == "1" || log == "2") << log;
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelObjectCount(), 1);
    // A model made after the walk's list was taken is stepped by the next frame's walk.
    ModelObject* hero = Ready(3, "MainRole", "characters/hero");
    ASSERT_NE(hero, nullptr);
    Run("log = ''\n m3:RegisterAnimCallback('idle', function() log = log .. '3' end, 1, 0)\n m3:SetAnimation('idle', 1, 0, 0)");
    ModelFrame();
    ModelFrame();
    EXPECT_EQ(Run("out = log"), "3");
}

}  // namespace
