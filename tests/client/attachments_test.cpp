// Effects attached to models and placed in the world, and the other attachments of a model, on
// real model bundles, real effect templates of the resources load mode and a Lua state with the
// client's registrations: the stick modes, the play delay and time-outs, the world effects'
// endings, the model's three lists, the circle shadow, the weapon trail, the head light, the
// outline, components added by name, and stale script handles of pooled records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/client_lua.h"
#include "core/client_info.h"
#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/effect_switches.h"
#include "core/hard_ware_quality.h"
#include "engine/assets/game_object_template.h"
#include "engine/attachment_components.h"
#include "engine/lua/lua.h"
#include "engine/particle_system.h"
#include "engine/time.h"
#include "fx/attached_fx.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"
#include "fx/scene_fx.h"
#include "model/model_object_manager.h"
#include "model/terrain_probe.h"
#include "tests/engine/engine_test_util.h"
#include "tests/model/model_package.h"

namespace {

using namespace model_test;
using engine::SceneObject;
using engine::Vector3;
using Mode = FxStickMode::TStickMode;

// Bundle paths keep the leading "model/", while Ready takes resource names without it, so
// "characters/hero" stands for this bundle.
const std::string kHero = "model/characters/hero";
const std::string kHeroAnim = "model/characters/hero_anim";
const std::string kPlain = "model/characters/plain";

// Each axis must differ by less than 0.001. This is a per-axis check, not a distance, and it
// leaves room for float rounding in transforms.
bool Near(Vector3 a, Vector3 b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
}

// Every test runs on the same small package: a hero with bones and animations, a plain model
// without them, a shadow and two effects. The managers and switches involved are process-wide, so
// whatever SetUp or a test changes has to be put back in TearDown.
class Attachments : public ModelPackageTest {
protected:
    // The order matters. Bundles and manifest are described before WritePackage, the package
    // exists before StartUp, and the Lua state is started before the bindings go into it. The
    // script global mgr comes last because Ready creates its models through it.
    void SetUp() override {
        ClientInfo::effectLoadMode = 1;
        HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Medium;
        // Flat ground at height 0 everywhere, so the shadow test can expect a fixed world height
        // whatever the model's own y is.
        TerrainProbe::height = [](float, float) { return 0.0f; };
        // An extent of 1 on y means bounds 2 high. The collider-top test counts on this: its own
        // offset of 0.5 plus 2 gives 2.5.
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.9, 1, 0.3}}}}};
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        // The bones matter by name: Bip_R_Hand carries the effect that ignores rotation and
        // Bip_Prop1 carries the weapon trail. The plain model has neither, which makes it the
        // failing case for the trail.
        Template(kHero, "hero",
                 {Node(-1, "hero"), Node(0, "Bip_R_Hand"), Node(0, "Bip_Prop1"),
                  Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        Template(kPlain, "plain", {Node(-1, "plain"), Node(0, "plain", {{"SkinnedMeshRenderer", skin}})});
        AnimSet(kHeroAnim, "hero_anim");
        bf::ManifestData m;
        m.bundles = {{kHero, {kHeroAnim}}, {kHeroAnim, {}}, {kPlain, {}}};
        Manifest(m);
        WritePackage();
        StartUp();
        // A 1.5 s effect with one particle system, and a looping one of 10 s.
        Effect("fx_hit", 1.5f);
        Effect("fx_loop", 10.0f);
        lua.Start();
        BindAllLua(lua.L());
        lua.DoString("mgr = ModelObjectManager.GetInstance()");
    }
    // Puts the shared state back so that the next test does not inherit it. The load and texture
    // hooks, the shadow path and the 2D head light switch are changed only by single tests, but
    // resetting them here also covers a test that stops early on a failed assertion.
    void TearDown() override {
        CSceneFxManager::DestroyInstance();
        CAttachedFxManager::DestroyInstance();
        FxManager::DestroyInstance();
        engine::Resources::ClearBuiltins();
        ClientInfo::effectLoadMode = 0;
        EffectSwitches::m_hide_all_effect = false;
        CommonConst::Use2DHeadLight = false;
        TerrainProbe::height = nullptr;
        CommonProxy::LoadTextureFun = nullptr;
        CommonProxy::LoadSceneObjectFromBundleFun = nullptr;
        ModelObjectSpawn::CircleShadowResPath = "model_and_effect/model/other/circleshadow";
        HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Low;
    }

    // Builds a two-node template, with the time-out on the root and the particle system on its
    // child, and preloads it under its bare name. A failed ASSERT here leaves only this function,
    // so SetUp would carry on and the test would fail later on.
    static void Effect(const std::string& name, float life) {
        std::vector<engine::TemplateNode> nodes(2);
        nodes[0].name = name;
        nodes[0].components = {{"ParticleTimeout", {{"Timeout", life}}}};
        nodes[1].parent = 0;
        nodes[1].name = "core";
        nodes[1].components = {{"ParticleSystem", {{"startSize", 1.0}}}};
        engine::Resources::AddBuiltin("Effect/" + name, std::make_shared<engine::GameObjectTemplate>(name, nodes));
        ASSERT_TRUE(FxManager::Instance()->PreLoadFxTemplate(name, {}, FxWeight::DestroyOnLoad, false,
                                                             AssetPRI::DownloadPRI_Common));
    }

    // One frame of the game: the effects' and the models' ticks.
    void Tick(double seconds = 0.1) {
        // The clock moves first, so the managers that follow compare their deadlines with the new
        // time. With the default step, a count of ticks divided by ten is the game time in
        // seconds.
        env.Frame(1, seconds);
        FxManager::Instance()->OnUpdate(static_cast<float>(seconds));
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    // Creates the model through Lua, which also leaves it in a script global named after the key,
    // such as m7 for key 7, for tests that go on in script. It then ticks until the real object
    // exists, for at most 300 frames or 30 seconds of game time.
    ModelObject* Ready(int key, const std::string& type, const std::string& res = "characters/hero") {
        lua.DoString("m" + std::to_string(key) + " = mgr:CreateModelObject(" + std::to_string(key) + ", EntityType." +
                     type + ", '" + res + "', function() end)");
        ModelObject* m = nullptr;
        // The map is keyed by model id, which need not equal the scene key, so the model is found
        // by comparing keys.
        for (const auto& [id, model] : ModelObjectManager::Instance()->GetModelMap())
            if (model->GetSceneKey() == key) m = model.get();
        for (int i = 0; i < 300 && m != nullptr && !m->IsCompleteCreateRealObject(); ++i) Tick();
        // This does not stop the test, so a model that never finished loading, or a null, still
        // reaches the caller after the failure is recorded.
        EXPECT_TRUE(m != nullptr && m->IsCompleteCreateRealObject());
        return m;
    }
    // Starts from Reset, so fields not set here, such as PlayDelay and BreakTime, hold their reset
    // values until a test overrides them. Creation is forced to keep the effect budget out of
    // every test but the one about placeholders.
    static AttachFxBuildInfo Request(Mode mode, const std::string& bone = "", Vector3 offset = {},
                                     TAttachedFxType type = TAttachedFxType::StaticFx, const std::string& name = "fx_hit") {
        AttachFxBuildInfo info;
        info.Reset();
        info.PSName = name;
        info.StickMode->Set(mode, bone, offset);
        info.FxType = type;
        info.ForceCreate = true;
        return info;
    }
    // Null comes back both when the model refuses the request and when the result is not an
    // AttachedFX.
    static AttachedFX* Attach(ModelObject* m, const AttachFxBuildInfo& info) {
        return dynamic_cast<AttachedFX*>(m->AttachFx(&info));
    }
    // Comparing this count before and after refused requests shows whether a record was rented and
    // not returned.
    static int IdleAttached() { return CAttachedFxManager::Instance()->Pool().IdleObjCount(); }
    // The script hands its result over in the global "out". That global is not cleared between
    // calls, so code that does not set it gets back the previous value.
    std::string Run(const std::string& code) {
        lua.DoString(code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    // The log is shut before its file is read and opened again afterwards, so a test can look at
    // it several times while the code under test goes on logging.
    std::string ClientLog() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }

    bool Captured(const std::string& text) const {
        for (const auto& e : capture.entries)
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }

    engine_test::LogCapture capture;
    // As a fixture member the state outlives TearDown, so it still exists while the managers are
    // destroyed, even if one of them holds a Lua callback.
    engine::lua::LuaState lua;
};

TEST_F(Attachments, EachStickModePlacesItsEffectAndFailsWhereItHasNothingToStickTo) {
    ModelObject* m = Ready(7, "Monster");
    m->SetPosition(1, 0, 1);
    SceneObject* root = m->GetInstance().InstanceObject();

    // A missing bone: the effect follows the model root instead.
    AttachedFX* lost = Attach(m, Request(Mode::UserBone, "Bip_Nope"));
    ASSERT_NE(lost, nullptr);
    // The fallback is written into the record itself, so from here on the effect is an ordinary
    // Follow one.
    EXPECT_EQ(lost->StickMode.Mode, Mode::Follow);
    EXPECT_EQ(lost->GetFxObject()->parent(), root);

    // On top of the 2-high collider: raised by its height, kept under the root.
    AttachedFX* top = Attach(m, Request(Mode::BoxColiderTop, "", {0, 0.5f, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(Near(top->Offset, {0, 2.5f, 0}));
    EXPECT_EQ(top->GetFxObject()->parent(), root);
    EXPECT_TRUE(Near(top->GetFxObject()->localPosition(), {0, 2.5f, 0}));
    EXPECT_TRUE(Near(top->GetFxObject()->position(), {1, 2.5f, 1}));

    // Left behind after its break time, where it was.
    AttachFxBuildInfo partInfo = Request(Mode::PartFollow);
    partInfo.BreakTime = 1.0f;
    AttachedFX* part = Attach(m, partInfo);
    ASSERT_NE(part, nullptr);
    // Nine ticks make 0.9 s, still short of the break time of 1 s. The two ticks after the check
    // reach 1.1 s, so the result does not hang on whether the tenth, right at the limit, already
    // counts.
    for (int i = 0; i < 9; ++i) Tick();
    EXPECT_EQ(part->GetFxObject()->parent(), root);
    Tick();
    Tick();
    EXPECT_EQ(part->GetFxObject()->parent(), nullptr);
    EXPECT_EQ(part->StickMode.Mode, Mode::Spawn);
    // Once detached the effect is a spawned one, so moving the model from (1, 0, 1) to (5, 0, 5)
    // must not carry it along.
    const Vector3 left = part->GetFxObject()->position();
    m->SetPosition(5, 0, 5);
    Tick();
    EXPECT_TRUE(Near(part->GetFxObject()->position(), left));

    // On a bone without its rotation: the model turns, the effect does not.
    AttachedFX* still = Attach(m, Request(Mode::UserBoneNoRotation, "Bip_R_Hand"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetFxObject()->parent()->name(), "Bip_R_Hand");
    // The angle set as Z is read back as the engine's y angle. Turning the model would change it
    // if the bone's rotation were inherited.
    still->SetAbsoluteZ(30);
    m->ImmediateDir(Vector3{1, 0, 0});
    Tick();
    EXPECT_NEAR(still->GetFxObject()->eulerAngles().y, 30.0f, 1e-2f);

    // Following without rotation: the model position plus the offset every frame.
    AttachedFX* follow = Attach(m, Request(Mode::FollowNoRotation, "", {0, 1, 0}));
    m->SetPosition(2, 0, 3);
    Tick();
    EXPECT_TRUE(Near(follow->GetFxObject()->position(), {2, 1, 3}));

    // Unknown mode, and Follow on a model without an object: refused, the record goes back.
    const int idle = IdleAttached();
    EXPECT_EQ(m->AttachFx(nullptr), nullptr);
    const AttachFxBuildInfo unknown = Request(Mode::Unknown);
    EXPECT_EQ(m->AttachFx(&unknown), nullptr);
    // A model built directly, without the manager, never loaded an object, so Follow has no root
    // to attach to.
    auto bare = std::make_shared<ModelObject>();
    const AttachFxBuildInfo followInfo = Request(Mode::Follow);
    EXPECT_EQ(bare->AttachFx(&followInfo), nullptr);
    EXPECT_EQ(IdleAttached(), idle);
}

TEST_F(Attachments, ADelayKeepsTheEffectHiddenAndTheTimeOutCountsFromTheRealStart) {
    ModelObject* m = Ready(7, "Monster");
    AttachFxBuildInfo info = Request(Mode::Follow, "", {}, TAttachedFxType::PlayOnceFx);
    // With ticks of 0.1 s the delay ends between the second tick at 0.2 s and the third at 0.3 s,
    // which is why the first two must leave the effect hidden.
    info.PlayDelay = 0.25f;
    const double attached = engine::Time::time();
    AttachedFX* fx = Attach(m, info);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(m->GetPlayOnceFxList().size(), 1u);
    Tick();
    Tick();
    EXPECT_FALSE(fx->GetFxObject()->activeSelf());
    EXPECT_FALSE(fx->mIsPlaying);
    Tick();
    EXPECT_TRUE(fx->mIsPlaying);
    EXPECT_TRUE(fx->GetFxObject()->activeSelf());
    // From the end of the delay, not from the frame that noticed it.
    EXPECT_NEAR(fx->TimeOutDate, attached + 0.25 + 1.5, 1e-3);
    // Released by the model in the frame it times out.
    while (engine::Time::time() <= fx->TimeOutDate) {
        EXPECT_EQ(m->GetPlayOnceFxList().size(), 1u);
        Tick();
    }
    EXPECT_TRUE(m->GetPlayOnceFxList().empty());
}

TEST_F(Attachments, APlayOnceEffectOnABudgetPlaceholderEndsAtItsFirstPlay) {
    ModelObject* m = Ready(7, "Monster");
    // These effects live 10 s and are set active, so they still fill the budget when the next one
    // is requested without being forced. That one gets a placeholder instead of a real object.
    for (int i = 0; i < 61; ++i)
        FxManager::Instance()->CreateParticleInstance("fx_loop", {}, FxWeight::DestroyOnLoad, {}, true)->SetActive(true);
    AttachFxBuildInfo info = Request(Mode::Follow, "", {}, TAttachedFxType::PlayOnceFx);
    info.ForceCreate = false;
    AttachedFX* fx = Attach(m, info);
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(fx->FX->IsUsingFakeObject());
    // One tick of 0.1 s is far less than the 1.5 s life of fx_hit, so an empty list shows that the
    // placeholder did not wait for the time-out.
    Tick();
    EXPECT_TRUE(m->GetPlayOnceFxList().empty());
}

TEST_F(Attachments, ScalingDoublesTheStartSizesAndOnlyASpawnedEffectsOwnScale) {
    ModelObject* m = Ready(7, "Monster");
    AttachedFX* follow = Attach(m, Request(Mode::Follow));
    AttachedFX* spawn = Attach(m, Request(Mode::Spawn));
    follow->SetScale(2);
    spawn->SetScale(2);
    // A following effect leaves its transform at scale one and grows through its particles alone.
    // A spawned one scales both.
    EXPECT_TRUE(Near(follow->GetFxObject()->localScale(), {1, 1, 1}));
    EXPECT_TRUE(Near(spawn->GetFxObject()->localScale(), {2, 2, 2}));
    for (AttachedFX* fx : {follow, spawn}) {
        ASSERT_EQ(fx->FX->ParticleSystems().size(), 1u);
        EXPECT_FLOAT_EQ(fx->FX->ParticleSystems()[0]->startSize, 2.0f);
    }
}

TEST_F(Attachments, TheModelListsReleaseByKindIdentityAnimationAndRelease) {
    ModelObject* m = Ready(7, "Monster");
    // Taken after the model is ready and before anything is attached, so both the refused request
    // and the final release can be measured against it.
    const int effects = FxManager::Instance()->GetTotalEffectCount();

    EffectSwitches::m_hide_all_effect = true;
    const AttachFxBuildInfo hidden = Request(Mode::Follow);
    // With all effects hidden the request is turned down before any effect is created, as the
    // unchanged total shows.
    EXPECT_EQ(m->AttachFx(&hidden), nullptr);
    EXPECT_EQ(FxManager::Instance()->GetTotalEffectCount(), effects);
    EffectSwitches::m_hide_all_effect = false;

    AttachedFX* dynamic = Attach(m, Request(Mode::Follow, "", {}, TAttachedFxType::DynamicFx));
    // This type has no list of its own. It is reported in the log, but the effect is still
    // attached and kept with the static ones, so it must be released along with them.
    ASSERT_NE(dynamic, nullptr);
    EXPECT_NE(ClientLog().find("Unknown FxType to Attach, fxName=fx_hit"), std::string::npos);
    ASSERT_EQ(m->GetStaticFxList().size(), 1u);

    AttachedFX* a = Attach(m, Request(Mode::Follow, "", {}, TAttachedFxType::AnimFx));
    Attach(m, Request(Mode::Follow, "", {}, TAttachedFxType::AnimFx));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m->GetCurrentAnimList().size(), 2u);
    // Asking for a state the model does not have still drops the animation effects. The later
    // change to "run", a different request, does the same.
    m->SetAnimation("no_such_state", 1, EAnimCrossFadeType::False, 0);
    EXPECT_TRUE(m->GetCurrentAnimList().empty());
    Attach(m, Request(Mode::Follow, "", {}, TAttachedFxType::AnimFx));
    m->SetAnimation("run", 1, EAnimCrossFadeType::False, 0);
    EXPECT_TRUE(m->GetCurrentAnimList().empty());

    AttachedFX* s2 = Attach(m, Request(Mode::Follow));
    // A removal looks only in its own list, so a static effect is not found among the play-once
    // ones. Null is refused as well, and removing s2 leaves the other entry in place.
    EXPECT_FALSE(m->RemovePlayOnceFx(s2));
    EXPECT_FALSE(m->RemoveStaticFx(nullptr));
    EXPECT_TRUE(m->RemoveStaticFx(s2));
    ASSERT_EQ(m->GetStaticFxList().size(), 1u);
    EXPECT_EQ(m->GetStaticFxList()[0], dynamic);

    // The release gives back the dynamic one too.
    m->Destroy();
    Tick();
    EXPECT_EQ(FxManager::Instance()->GetTotalEffectCount(), effects);
    // Idle equal to total means that no attached record is still rented out, including those
    // dropped by the animation changes.
    EXPECT_EQ(CAttachedFxManager::Instance()->Pool().IdleObjCount(), CAttachedFxManager::Instance()->Pool().TotalObjCount());
}

TEST_F(Attachments, WorldEffectsPlaceTheirZMirroredAndEndByTheirType) {
    SceneFx* fx = CSceneFxManager::Instance()->CreateSceneFx();
    // The same info is reused for every effect below, so fields not set again, such as the name
    // and forced creation, carry over from one case to the next.
    SceneFxBuildInfo info;
    info.Reset();
    info.fxName = "fx_hit";
    info.fxType = SceneFx::SceneFxType::PlayOnceDestroy;
    info.forceCreate = true;
    lua.DoString("destroyed = 0 function onDestroy() destroyed = destroyed + 1 end");
    info.destroyCallBack = *lua.GetTable("_G").Get("onDestroy").AsFunction();
    fx->Create(info);
    fx->SetPosition(1, 2, 3);
    EXPECT_TRUE(Near(fx->GetPosition(), {1, 2, -3}));
    Tick();
    ASSERT_TRUE(fx->mIsPlaying);
    // The deadline is copied because the record goes back to the pool when the effect ends, and
    // the loop still needs the old value then.
    const double end = fx->TimeOutDate;
    EXPECT_NEAR(end - engine::Time::time(), 1.5, 1e-3);
    while (engine::Time::time() <= end) {
        EXPECT_EQ(FxManager::Instance()->GetSceneFxList().size(), 1u);
        Tick();
    }
    EXPECT_TRUE(FxManager::Instance()->GetSceneFxList().empty());
    EXPECT_TRUE(fx->IsIdle());
    // The count also catches a callback that runs twice, for instance once at the time-out and
    // again on release.
    EXPECT_EQ(lua.GetTable("_G").Get("destroyed").AsNumber(), 1);

    // Hidden after one play, then played again from the start when shown.
    SceneFx* hide = CSceneFxManager::Instance()->CreateSceneFx();
    info.destroyCallBack = {};
    info.fxType = SceneFx::SceneFxType::PlayOnceHide;
    hide->Create(info);
    Tick();
    // The first tick starts the play and these sixteen add 1.6 s, just past the life of 1.5 s. The
    // tick after the checks shows that a hidden effect does not start again by itself.
    for (int i = 0; i < 16; ++i) Tick();
    EXPECT_FALSE(hide->mIsPlaying);
    EXPECT_FALSE(hide->GetFxObject()->activeSelf());
    Tick();
    EXPECT_FALSE(hide->mIsPlaying);
    hide->SetHideObject(false);
    Tick();
    EXPECT_TRUE(hide->mIsPlaying);
    // The deadline is a full 1.5 s from now, so the second play does not reuse the one that has
    // already passed.
    EXPECT_NEAR(hide->TimeOutDate - engine::Time::time(), 1.5, 1e-3);
    hide->Destroy();

    // A native callback: play starts one frame after it.
    SceneFx* native = CSceneFxManager::Instance()->CreateSceneFx();
    int called = 0;
    info.fxType = SceneFx::SceneFxType::PlayLoop;
    // The callback captures a local by reference, so it is cleared from the shared info before the
    // next effect is created.
    info.mSuccessCallBack = [&](SceneFx*) { ++called; };
    native->Create(info);
    Tick();
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(native->mIsPlaying);
    Tick();
    EXPECT_TRUE(native->mIsPlaying);
    EXPECT_EQ(called, 1);
    native->Destroy();

    // A UI effect stays hidden until its success callback ran.
    SceneFx* ui = CSceneFxManager::Instance()->CreateSceneFx();
    info.mSuccessCallBack = nullptr;
    info.fxWeight = FxWeight::UI;
    ui->Create(info);
    ASSERT_NE(ui->FX, nullptr);
    // The single tick that follows both shows the effect and starts it, unlike the case above
    // where a callback delays the start by a frame.
    EXPECT_TRUE(ui->FX->IsHide());
    Tick();
    EXPECT_FALSE(ui->FX->IsHide());
    EXPECT_TRUE(ui->mIsPlaying);
    ui->Destroy();

    // A failed creation is unlisted; its Destroy still returns it to the pool.
    auto& pool = CSceneFxManager::Instance()->Pool();
    SceneFx* failed = CSceneFxManager::Instance()->CreateSceneFx();
    // Without a name no effect can be made, yet the record was already rented by CreateSceneFx.
    // The pool count at the end covers all the records of this test.
    info.fxName.clear();
    failed->Create(info);
    EXPECT_EQ(failed->FX, nullptr);
    failed->Destroy();
    EXPECT_EQ(pool.IdleObjCount(), pool.TotalObjCount());
}

TEST_F(Attachments, StaleScriptHandlesOfPooledRecordsLeaveTheirNextUsersAlone) {
    Run("info = SceneFx.mSceneBuildInfo info:Reset() info.fxName = 'fx_hit' info.forceCreate = true\n"
        "info.fxType = SceneFx.SceneFxType.PlayOnceDestroy\n"
        "old = CSceneFxManager.GetInstance():CreateSceneFx() old:Create(info)");
    // Two seconds are enough for the 1.5 s effect to end and its record to return to the pool,
    // while the script variable "old" still refers to it.
    for (int i = 0; i < 20; ++i) Tick();
    ASSERT_TRUE(FxManager::Instance()->GetSceneFxList().empty());
    // The same record, rented again for a looping effect.
    Run("info.fxType = SceneFx.SceneFxType.PlayLoop\n"
        "new = CSceneFxManager.GetInstance():CreateSceneFx() new:Create(info)\n"
        "out = tostring(pcall(function() old:SetPosition(1, 2, 3) end))\n"
        "LuaCollector.GetInstance():RegisterCollector('SceneFx', 'Destroy')\n"
        "LuaCollector.GetInstance():Collector(old)");
    // tostring looks only at its first argument, so the error message that pcall also returns does
    // not show up in "out".
    EXPECT_EQ(lua.GetTable("_G").Get("out").ToString(), "false");
    // Collecting the old handle calls Destroy on it. If that reached the shared record, the
    // looping effect now using it would vanish from this list.
    EXPECT_EQ(FxManager::Instance()->GetSceneFxList().size(), 1u);

    // An attached effect given back reads as gone too.
    ModelObject* m = Ready(7, "Monster");
    Run("b = AttachFxBuildInfo.New() b:Reset() b.PSName = 'fx_hit' b.ForceCreate = true\n"
        "b.StickMode:Set(FxStickMode.TStickMode.Follow, '', {x = 0, y = 0, z = 0})\n"
        "b.FxType = AttachedFX.TAttachedFxType.StaticFx\n"
        "a = m7:AttachFx(b) removed = m7:RemoveStaticFx(a)\n"
        "out = tostring(removed) .. ' ' .. tostring(pcall(function() a:SetScale(2) end))");
    EXPECT_EQ(lua.GetTable("_G").Get("out").ToString(), "true false");
    EXPECT_TRUE(m->GetStaticFxList().empty());
    // Wrong types are script errors.
    EXPECT_EQ(Run("out = tostring(pcall(function() m7:AttachFx(5) end))"), "false");
    EXPECT_EQ(Run("out = tostring(pcall(function() m7:OpenCircleShadow('x') end))"), "false");
}

TEST_F(Attachments, TheCircleShadowIsOneObjectPinnedByNoModelAndGoesBackToThePool) {
    ModelObject* m = Ready(7, "Monster");
    m->SetScale(4);
    ASSERT_TRUE(m->OpenCircleShadow(true));
    SceneObject* shadow = m->GetCircleShadowObject();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->name(), "circleShadow_7");
    EXPECT_EQ(shadow->parent(), m->GetTransform());
    m->SetPosition(3, 5, 4);
    // The model stands at height 5, but the shadow is placed 0.025 above the probed ground at 0,
    // although it is a child of the model and the model is scaled by 4.
    EXPECT_TRUE(Near(shadow->position(), {3, 0.025f, 4}));
    ASSERT_TRUE(m->OpenCircleShadow(false));
    EXPECT_FALSE(shadow->activeSelf());
    // Hidden, it only rides along with the model: nothing puts it on the ground.
    const Vector3 local = shadow->localPosition();
    m->SetPosition(6, 8, 6);
    EXPECT_TRUE(Near(shadow->localPosition(), local));
    ASSERT_TRUE(m->OpenCircleShadow(true));
    EXPECT_EQ(m->GetCircleShadowObject(), shadow);
    EXPECT_TRUE(shadow->activeSelf());
    // A scale other than one is set just before the release, so the check on the pooled object
    // fails if the scale is not reset.
    m->SetCircleShadowScale(3);
    m->Destroy();
    Tick();
    // Back in the template pool at scale one.
    SceneObject* pooled = TemplateFactoryManager::GetInstance()->GetInstaceFromPool(ModelObjectSpawn::CircleShadowResPath);
    EXPECT_EQ(pooled, shadow);
    EXPECT_TRUE(Near(pooled->localScale(), {1, 1, 1}));
}

TEST_F(Attachments, TheShadowLoadedAtOnceIsPinnedWithNoModelsId) {
    const std::string key = "model_and_effect/model/other/shadow_sync";
    // A path of its own keeps this test away from the shadow bundle in the package. The hook below
    // answers for this name alone and gives null for all others.
    ModelObjectSpawn::CircleShadowResPath = key;
    std::vector<engine::TemplateNode> nodes(1);
    nodes[0].name = "shadow_sync";
    auto tpl = std::make_shared<engine::GameObjectTemplate>("shadow_sync", nodes);
    CommonProxy::LoadSceneObjectFromBundleFun = [tpl](const std::string& name) {
        return name == "model_and_effect/model/other/shadow_sync" ? tpl : nullptr;
    };
    ModelObject* m = Ready(1, "Monster");
    // The check depends on this id. If the shadow were pinned under its model's id, the list would
    // hold 1, and removing model 1 would release the pin.
    ASSERT_EQ(m->GetId(), 1);
    ASSERT_TRUE(m->OpenCircleShadow(true));
    TemplateFactory* factory = TemplateFactoryManager::GetInstance()->GetTemplateFactory(key);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetRefEntityIdList(), std::vector<int>{0});
    ASSERT_TRUE(ModelObjectManager::Instance()->RemoveModelData(1));
    Tick();
    // The reference survives the removal of the model because it is held under id 0, which belongs
    // to no model.
    EXPECT_EQ(factory->GetRefCount(), 1);
}

TEST_F(Attachments, TheTrailNeedsItsBoneAndTheHeadLightKeepsItsSize) {
    auto texture = std::make_shared<engine::Texture2D>("slash01", 4, 4);
    // Every texture request succeeds, so the missing bone is what makes the plain model fail,
    // although the message names both possible causes.
    CommonProxy::LoadTextureFun = [texture](const std::string&, bool, const std::string&) { return texture; };
    ModelObject* plain = Ready(3, "Monster", "characters/plain");
    plain->OpenWeaponTrail();
    EXPECT_EQ(plain->GetWeaponTrail(), nullptr);
    EXPECT_NE(ClientLog().find("OpenWeaponTrail: invalid texture textures/slash01.png or bone name Bip_Prop1"),
              std::string::npos);

    ModelObject* hero = Ready(7, "Monster");
    hero->OpenWeaponTrail();
    engine::WeaponTrail* trail = hero->GetWeaponTrail();
    ASSERT_NE(trail, nullptr);
    EXPECT_TRUE(trail->IsActive());
    EXPECT_TRUE(trail->IsInited());
    EXPECT_EQ(trail->startPoint->name(), "startP");
    EXPECT_EQ(trail->startPoint->parent()->name(), "Bip_Prop1");
    EXPECT_TRUE(Near(trail->startPoint->localPosition(), {0, 0, 0}));
    EXPECT_EQ(trail->endPoint->name(), "endP");
    // The trail spans 1.2 units along the bone's z axis, from startP on the bone itself to endP.
    EXPECT_TRUE(Near(trail->endPoint->localPosition(), {0, 0, 1.2f}));
    EXPECT_EQ(trail->material->GetTexture("_MainTex"), texture);
    // The missing shader is only logged. The material is still made and carries the texture.
    EXPECT_NE(ClientLog().find("cann't find Z9/Particles/Additive"), std::string::npos);
    hero->CloseWeaponTrail();
    EXPECT_FALSE(trail->IsActive());

    hero->SetPosition(1, 0, 2);
    hero->OpenHeadLight(3, 0.5f, 20, 1 << 5, {1, 0, 0, 1}, 1.5f, {0, 4, 0});
    SceneObject* light = hero->GetHeadLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->name(), "HeadLight3D");
    EXPECT_TRUE(Near(light->position(), {1, 4, 2}));
    auto* projector = light->GetComponent<engine::Projector>();
    ASSERT_NE(projector, nullptr);
    EXPECT_TRUE(projector->orthographic);
    EXPECT_FLOAT_EQ(projector->nearClipPlane, 0.1f);
    // The mask passed above has bit 5 set, and that layer is not reached, so set bits name the
    // layers to leave out.
    EXPECT_FALSE(projector->Reaches(5));
    // A second call updates the existing projector instead of making another. Size and layer mask
    // stay as first given: the size is still 3 and not 9, and layer 5 stays left out despite the
    // new mask of 0. The other values follow the new call.
    hero->OpenHeadLight(9, 0.8f, 30, 0, {0, 1, 0, 1}, 2.0f, {0, 6, 0});
    EXPECT_EQ(hero->GetHeadLight(), light);
    EXPECT_FLOAT_EQ(projector->orthographicSize, 3.0f);
    EXPECT_FLOAT_EQ(projector->farClipPlane, 30.0f);
    EXPECT_FLOAT_EQ(projector->aspectRatio, 2.0f);
    EXPECT_FALSE(projector->Reaches(5));
    EXPECT_FLOAT_EQ(projector->material->GetFloat("_intensity"), 0.8f);
    EXPECT_EQ(projector->material->GetColor("_Color"), (engine::Color{0, 1, 0, 1}));
    hero->SetPosition(2, 0, 2);
    EXPECT_TRUE(Near(light->position(), {2, 6, 2}));

    CommonConst::Use2DHeadLight = true;
    // The plain model is used because it has no head light yet, so a null afterwards shows that 2D
    // mode creates no projector object.
    plain->OpenHeadLight(3, 0.5f, 20, 0, {1, 1, 1, 1}, 1, {});
    EXPECT_EQ(plain->GetHeadLight(), nullptr);
}

TEST_F(Attachments, OutlinesAndScriptComponentsStayWithinWhatTheModelAllows) {
    ModelObject* m = Ready(7, "Monster");
    m->FlashHighLightOn({1, 0, 0, 1}, {0, 0, 1, 1}, 2);
    engine::OutlineHighlight* h = m->GetHighlight();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsFlashing());
    m->FlashHighLightOff();
    // Switching off only disables the component. The constant outline then turns the same one on
    // again, now with its own colour.
    EXPECT_FALSE(h->enabled());
    m->ConstantHighLightOn({0, 1, 0, 1});
    EXPECT_EQ(m->GetHighlight(), h);
    EXPECT_TRUE(h->enabled());
    EXPECT_EQ(h->CurrentColor(), (engine::Color{0, 1, 0, 1}));

    // Only the listed logic components; engine types and unknown names answer nil.
    EXPECT_EQ(Run("out = tostring(m7:AddComponent('BoxCollider', false))"), "nil");
    EXPECT_EQ(Run("out = tostring(m7:AddComponent('NoSuchType', false))"), "nil");
    engine::Component* relay = m->AddComponent("ObjectEventRelay", false);
    ASSERT_NE(relay, nullptr);
    // With false an existing component of that type is returned. With true another one is added,
    // so the pointer differs.
    EXPECT_EQ(m->AddComponent("ObjectEventRelay", false), relay);
    EXPECT_NE(m->AddComponent("ObjectEventRelay", true), relay);

}

}  // namespace
