// After-images and the bone light-up chain on real model bundles, real effect templates and the
// client's registrations: the model opens them by name and steps them from its own update.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/client_lua.h"
#include "core/client_info.h"
#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/effect_switches.h"
#include "core/hard_ware_quality.h"
#include "engine/animation.h"
#include "engine/camera.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/lua/lua.h"
#include "engine/time.h"
#include "fx/attached_fx.h"
#include "fx/fx_manager.h"
#include "fx/gengu_light_fx.h"
#include "fx/ghost_copies.h"
#include "fx/motion_ghost2.h"
#include "fx/particle_instance.h"
#include "fx/scene_fx.h"
#include "fx/skill_ghost.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_object_manager.h"
#include "model/terrain_probe.h"
#include "screenfx/mask_screen_distortion_effect.h"
#include "tests/model/model_package.h"

namespace {

using namespace model_test;
using engine::SceneObject;
using engine::Vector3;
using State = GenGuLightFx::GenguPointState;

const std::string kHero = "model/characters/hero";
const std::string kHeroAnim = "model/characters/hero_anim";

bool Near(float a, float b, float eps = 1e-3f) { return std::fabs(a - b) < eps; }
bool Near(Vector3 a, Vector3 b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }

class AfterImages : public ModelPackageTest {
protected:
    void SetUp() override {
        ClientInfo::effectLoadMode = 1;
        HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Medium;
        TerrainProbe::height = [](float, float) { return 0.0f; };
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.9, 1, 0.3}}}},
                                     {"materials", {"skin"}}};
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        std::vector<engine::TemplateNode> hero = {Node(-1, "hero", {{"Animator", nlohmann::json::object()}}), Node(0, "Bip_Spine1"),
                                                  Node(1, "Bip_L_Hand"), Node(1, "Bip_R_Hand"), Node(0, "wing"),
                                                  Node(0, "pf")};
        // Four skinned renderers, as a dressed character has.
        for (int i = 0; i < 4; ++i) hero.push_back(Node(0, "body" + std::to_string(i), {{"SkinnedMeshRenderer", skin}}));
        Bundle(kHero, [&](engine::BundleWriter& w) {
            bf::MaterialData skinMaterial;
            skinMaterial.shader = "Z9/ModelEffect/Cutout";
            skinMaterial.floats = {{"_Cutoff", 0.5f}};
            skinMaterial.colors = {{"_Color", {1, 1, 1, 1}}};
            ASSERT_TRUE(w.AddMaterial("skin", skinMaterial));
            ASSERT_TRUE(w.AddTemplate("hero", hero)) << w.error();
        });
        AnimSet(kHeroAnim, "hero_anim");
        bf::ManifestData m;
        m.bundles = {{kHero, {kHeroAnim}}, {kHeroAnim, {}}};
        Manifest(m);
        WritePackage();
        StartUp();
        Effect("fx_point", false);
        Effect("fx_line", true);
        lua.Start();
        BindAllLua(lua.L());
        lua.DoString("mgr = ModelObjectManager.GetInstance()");
    }
    void TearDown() override {
        CSceneFxManager::DestroyInstance();
        CAttachedFxManager::DestroyInstance();
        FxManager::DestroyInstance();
        engine::Resources::ClearBuiltins();
        ClientInfo::effectLoadMode = 0;
        EffectSwitches::m_hide_all_effect = false;
        TerrainProbe::height = nullptr;
        HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::Low;
    }

    static void Effect(const std::string& name, bool line) {
        std::vector<engine::TemplateNode> nodes(2);
        nodes[0].name = name;
        nodes[0].components = {{"ParticleTimeout", {{"Timeout", 10.0}}}};
        if (line) nodes[0].components.push_back({"LineRenderer", nlohmann::json::object()});
        nodes[1].parent = 0;
        nodes[1].name = "glow";
        engine::Resources::AddBuiltin("Effect/" + name, std::make_shared<engine::GameObjectTemplate>(name, nodes));
        ASSERT_TRUE(FxManager::Instance()->PreLoadFxTemplate(name, {}, FxWeight::DestroyOnLoad, false,
                                                             AssetPRI::DownloadPRI_Common));
    }

    void Tick(double seconds) {
        env.Frame(1, seconds);
        FxManager::Instance()->OnUpdate(static_cast<float>(seconds));
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    ModelObject* Ready(int key) {
        lua.DoString("m" + std::to_string(key) + " = mgr:CreateModelObject(" + std::to_string(key) +
                     ", EntityType.Monster, 'characters/hero', function() end)");
        ModelObject* m = nullptr;
        for (const auto& [id, model] : ModelObjectManager::Instance()->GetModelMap())
            if (model->GetSceneKey() == key) m = model.get();
        for (int i = 0; i < 300 && m != nullptr && !m->IsCompleteCreateRealObject(); ++i) Tick(0.1);
        EXPECT_TRUE(m != nullptr && m->IsCompleteCreateRealObject());
        return m;
    }
    static SceneObject* TempRoot() { return ModelHierarchyManager::Instance()->GetTempSceneObjectRoot(); }
    static float Alpha(const ghost::Copy& c) { return c.renderers.front()->materials().front()->color().a; }
    bool Logged(const std::string& text) { return ClientLog().find(text) != std::string::npos; }

    engine::lua::LuaState lua;
};

TEST_F(AfterImages, MotionGhostDropsFadingCopiesAndRecyclesTheOldest) {
    ModelObject* m = Ready(7);
    m->PlayAnimation("run");
    lua.DoString("m7:OpenMotionGhost(false, {r = 1, g = 0.5, b = 0.5, a = 1}, 0.03, 3.0, 1.5)");
    auto* ghost = m->GetInstanceObj()->GetComponent<MotionGhost2>();
    ASSERT_NE(ghost, nullptr);
    EXPECT_FLOAT_EQ(ghost->mFalloffFactor, 0.25f);

    // Two intervals after the open: the first copy, fresh, small, posed and dressed.
    int frames = 0;
    while (ghost->Copies().live().empty() && frames < 20) {
        Tick(0.01);
        ++frames;
    }
    EXPECT_NEAR(frames, 6, 1);
    const ghost::Copy& first = ghost->Copies().live().front();
    SceneObject* firstObject = first.object.Get();
    EXPECT_EQ(firstObject->parent(), TempRoot());
    EXPECT_TRUE(Near(firstObject->localScale(), {0.667f, 0.667f, 0.667f}));
    EXPECT_EQ(first.renderers.size(), 4u);
    EXPECT_EQ(ghost->mPerObjRenderCnt, 4);
    EXPECT_EQ(ghost->GhostRenders().size(), 4u);
    EXPECT_TRUE(first.renderers.front()->enabled());
    EXPECT_EQ(first.renderers.front()->materials().front()->color(), (engine::Color{1, 0.5f, 0.5f, 1}));
    EXPECT_FLOAT_EQ(first.renderers.front()->materials().front()->GetFloat("_Cutoff"), 0.05f);
    EXPECT_FALSE(first.renderers.front()->materials().front()->HasProperty("_intensity"));
    EXPECT_TRUE(firstObject->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName("run"));

    // One interval later: the first has lost 0.25, the second is a clone of it.
    for (int i = 0; i < 3; ++i) Tick(0.01);
    ASSERT_EQ(ghost->Copies().live().size(), 2u);
    EXPECT_NEAR(Alpha(ghost->Copies().live()[0]), 0.75f, 1e-4f);
    EXPECT_NEAR(Alpha(ghost->Copies().live()[1]), 1.0f, 1e-4f);
    EXPECT_TRUE(Near(ghost->Copies().live()[1].object->localScale(), {0.667f, 0.667f, 0.667f}));

    // Steady state: never more than three live, the oldest goes first and parked copies come back.
    std::size_t most = 0;
    int objectsAfterWarmUp = -1;
    for (int i = 0; i < 60; ++i) {
        Tick(0.01);
        most = std::max(most, ghost->Copies().live().size());
        if (i == 20) objectsAfterWarmUp = TempRoot()->childCount();
        EXPECT_EQ(ghost->GhostRenders().size(), ghost->Copies().live().size() * 4);
        // The newest copy, parked ones included, is dressed afresh.
        ASSERT_FALSE(ghost->Copies().live().empty());
        EXPECT_NEAR(Alpha(ghost->Copies().live().back()), 1.0f, 1e-4f);
    }
    EXPECT_EQ(most, 3u);
    EXPECT_FALSE(ghost->Copies().live().front().object.Get() == firstObject &&
                 Alpha(ghost->Copies().live().front()) <= 0.01f);
    EXPECT_EQ(TempRoot()->childCount(), objectsAfterWarmUp);

    // Close parks at once; the component switches itself off 1.5 s later.
    m->CloseMotionGhost();
    EXPECT_TRUE(ghost->Copies().live().empty());
    for (const ghost::Copy& c : ghost->Copies().parked()) EXPECT_FALSE(c.renderers.front()->enabled());
    for (int i = 0; i < 14; ++i) Tick(0.1);
    EXPECT_TRUE(ghost->enabled());
    Tick(0.1);
    Tick(0.1);
    EXPECT_FALSE(ghost->enabled());
    EXPECT_EQ(ghost->Model(), nullptr);
}

TEST_F(AfterImages, MotionGhostCountsAndStripping) {
    ModelObject* m = Ready(8);
    auto* ghost = m->GetInstanceObj()->AddComponent<MotionGhost2>();
    struct Case {
        float count;
        int max;
        float falloff;
    };
    for (const Case& c : {Case{2.9f, 2, 1.0f / 3}, Case{-1, 0, 1}, Case{-7.5f, 0, 1}, Case{0, 0, 1}}) {
        ghost->SetArg(m, false, {1, 1, 1, 1}, 0.03f, c.count, 1.5f);
        EXPECT_EQ(ghost->mMaxCntGhostObj, c.max) << c.count;
        EXPECT_FLOAT_EQ(ghost->mFalloffFactor, c.falloff) << c.count;
    }

    // A copy of a model whose elements were swapped loses the bind bones and what hangs on its body.
    AttachFxBuildInfo info;
    info.Reset();
    info.PSName = "fx_point";
    info.StickMode->Set(FxStickMode::TStickMode::UserBone, "Bip_R_Hand", {});
    info.FxType = TAttachedFxType::StaticFx;
    info.ForceCreate = true;
    auto* onBone = dynamic_cast<AttachedFX*>(m->AttachFx(&info));
    ASSERT_NE(onBone, nullptr);
    info.StickMode->Set(FxStickMode::TStickMode::Spawn, "", {});
    info.PSName = "fx_line";
    ASSERT_NE(m->AttachFx(&info), nullptr);
    for (int i = 0; i < 3; ++i) Tick(0.1);
    SceneObject* copy = engine::Instantiate(m->GetInstanceObj());
    // The bone effect is under the hand: give it a place the bind bones do not cover.
    SceneObject* kept = SceneObject::Create("fx_point", copy);
    ghost::Strip(*copy, *m);
    for (const char* bone : {"Bip_Spine1", "Bip_L_Hand", "Bip_R_Hand", "wing", "pf"})
        EXPECT_EQ(copy->FindByPath(bone), nullptr) << bone;
    EXPECT_EQ(copy->FindByPath("Bip_Spine1/Bip_L_Hand"), nullptr);
    (void)kept;
    EXPECT_EQ(copy->FindByPath("fx_point"), nullptr);
    EXPECT_NE(copy->FindByPath("body0"), nullptr);
    engine::DestroyImmediate(copy);
}

TEST_F(AfterImages, MotionGhostWithoutAModelObjectCloses) {
    ModelObject* m = Ready(9);
    auto* ghost = m->GetInstanceObj()->AddComponent<MotionGhost2>();
    ghost->SetArg(nullptr, false, {1, 1, 1, 1}, 0.03f, 3, 1.5f);
    ghost->Open();
    EXPECT_FALSE(ghost->enabled());
    EXPECT_FALSE(ghost->mOpen);
}

TEST_F(AfterImages, SkillGhostLaysARowAheadAndFadesIt) {
    ModelObject* m = Ready(10);
    m->GetInstanceObj()->SetPosition({1, 0, 2});
    m->PlayAnimation("run");
    env.Frame(1, 0.1);
    m->OpenSkillGhost(0.75f, 3, 2, 1, 0.2f, 5);
    auto* ghost = m->GetInstanceObj()->GetComponent<SkillGhost>();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->mAniName, "run");
    const Vector3 forward = m->GetInstanceObj()->forward();

    // The first copy in the first frame; a clip state on it shows the later copies' poses.
    Tick(0.1);
    ASSERT_EQ(ghost->Copies().live().size(), 1u);
    auto* clips = ghost->Copies().live()[0].object->AddComponent<engine::Animation>();
    clips->AddClip(std::make_shared<engine::AnimationClip>("run", 0.8f), "run");
    for (int i = 0; i < 3; ++i) Tick(0.1);
    const auto& live = ghost->Copies().live();
    ASSERT_EQ(live.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        SceneObject* o = live[static_cast<std::size_t>(k - 1)].object.Get();
        EXPECT_TRUE(Near(o->position(), Vector3{1, 0, 2} + forward * (5.0f * static_cast<float>(k)))) << k;
        EXPECT_NEAR(Alpha(live[static_cast<std::size_t>(k - 1)]), 0.75f, 1e-4f);
    }
    for (int k = 2; k <= 3; ++k) {
        const engine::AnimationState* s = live[static_cast<std::size_t>(k - 1)].object->GetComponent<engine::Animation>()->GetState("run");
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->normalizedTime(), 0.2f * static_cast<float>(k), 1e-4f);
        EXPECT_FALSE(s->enabled);
    }

    // Fading from 1 s (0.1 a frame at 10 frames a second), gone at 2 s.
    for (int i = 0; i < 5; ++i) Tick(0.1);
    EXPECT_NEAR(Alpha(live[0]), 0.75f, 1e-4f);
    Tick(0.1);
    EXPECT_NEAR(Alpha(live[0]), 0.65f, 1e-3f);
    int frames = 0;
    while (ghost->mOpen && frames < 20) {
        Tick(0.1);
        ++frames;
    }
    // 2 s after the open, within one frame of rounding.
    EXPECT_NEAR(frames, 10, 1);
    EXPECT_FALSE(ghost->enabled());
    EXPECT_TRUE(ghost->Copies().live().empty());
    EXPECT_EQ(ghost->Copies().parked().size(), 3u);
}

TEST_F(AfterImages, SkillGhostWithoutAnimationOrFadeTime) {
    ModelObject* m = Ready(11);
    m->OpenSkillGhost(0.75f, 3, 2, 0, 0.2f, 5);
    auto* ghost = m->GetInstanceObj()->GetComponent<SkillGhost>();
    ASSERT_NE(ghost, nullptr);
    // No fade time: everything goes in one step.
    EXPECT_FLOAT_EQ(ghost->mFadeOutDeltaAlpha, 1.0f);
    if (!ghost->mAniName.empty()) GTEST_SKIP() << "the model plays " << ghost->mAniName;
    for (int i = 0; i < 19; ++i) Tick(0.1);
    EXPECT_TRUE(ghost->Copies().live().empty());
    EXPECT_TRUE(ghost->mOpen);
    Tick(0.1);
    Tick(0.1);
    EXPECT_FALSE(ghost->mOpen);
}

TEST_F(AfterImages, LightUpChainLightsLevelByLevel) {
    ModelObject* m = Ready(12);
    lua.DoString("m12:OpenGenGuSystem('Bip_Spine1#Bip_L_Hand#Bip_R_Hand', 'fx_point', 'fx_point', 'fx_point', "
                 "'fx_point', 'fx_line', 0.3, 1, 3)");
    auto* chain = m->GetInstanceObj()->GetComponent<GenGuLightFx>();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->GenguDic.size(), 3u);
    EXPECT_EQ(chain->GenguDic[0].state, State::active);
    EXPECT_EQ(chain->GenguDic[1].state, State::prepare);
    EXPECT_EQ(chain->GenguDic[2].state, State::unactive);
    EXPECT_FLOAT_EQ(chain->GenguDic[1].fx.Peek()->mPlayDelay, 0.1f);
    EXPECT_FLOAT_EQ(chain->GenguDic[2].fx.Peek()->mPlayDelay, 0.2f);
    EXPECT_EQ(chain->m_unInitLineder, 2);
    for (int i = 0; i < 4; ++i) Tick(0.1);
    EXPECT_EQ(chain->m_unInitLineder, 0);
    engine::LineRenderer* line1 = chain->GenguDic[1].lineRender.Get();
    engine::LineRenderer* line2 = chain->GenguDic[2].lineRender.Get();
    ASSERT_NE(line1, nullptr);
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(chain->GenguDic[0].lineRender.Get(), nullptr);
    EXPECT_FLOAT_EQ(line1->startWidth, 0.3f);
    SceneObject* b0 = m->GetBoneByName("Bip_Spine1", false);
    SceneObject* b1 = m->GetBoneByName("Bip_L_Hand", false);
    SceneObject* b2 = m->GetBoneByName("Bip_R_Hand", false);
    b1->SetLocalPosition({0, 1, 0});
    b2->SetLocalPosition({0, 2, 0});
    Tick(0.1);
    EXPECT_TRUE(Near(line1->GetPosition(0), b1->position()));
    EXPECT_TRUE(Near(line1->GetPosition(1), b0->position()));
    EXPECT_TRUE(Near(line2->GetPosition(0), Vector3{}));

    // A lower level changes nothing.
    chain->LightenByLevel(0);
    EXPECT_TRUE(Logged("[KeyPath] GenguLightFx the Lighten level can't less than current level"));
    EXPECT_EQ(chain->m_currentLevel, 1);

    const std::size_t onceBefore = m->GetPlayOnceFxList().size();
    const std::size_t lastingBefore = m->GetStaticFxList().size();
    lua.DoString("m12:LightenByLevel(3)");
    EXPECT_EQ(m->GetPlayOnceFxList().size(), onceBefore + 2);
    EXPECT_EQ(m->GetStaticFxList().size(), lastingBefore);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chain->GenguDic[i].state, State::active) << i;
    Tick(0.1);
    EXPECT_TRUE(Near(line2->GetPosition(0), b2->position()));
    EXPECT_TRUE(Near(line2->GetPosition(1), b1->position()));
}

TEST_F(AfterImages, LightUpChainSkipsGapsAndBadInput) {
    ModelObject* m = Ready(13);
    auto* chain = m->GetInstanceObj()->AddComponent<GenGuLightFx>();
    chain->SetArg(nullptr, "Bip_Spine1", "a", "b", "c", "d", "e", 0.5f, 0, 3);
    chain->SetArg(m, "Bip_Spine1", "fx_point", "", "fx_point", "fx_point", "fx_line", 0.5f, 0, 3);
    chain->SetArg(m, "", "fx_point", "fx_point", "fx_point", "fx_point", "fx_line", 0.5f, 0, 3);
    EXPECT_TRUE(chain->GenguDic.empty());
    const std::string log = ClientLog();
    for (const char* line : {"InitGenGuSystem : The modelData should not be null",
                             "InitGenGuSystem : some param is null or invalid， please check it",
                             "The BoneNameList string should not be null or empty",
                             "InitGenGuSystem : The BoneNameList is empty, Init error"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // The middle bone is missing: its index stays empty, frames and levels pass over it, and a
    // level past the points stops at them.
    chain->SetArg(m, "Bip_Spine1#Bip_Nope#Bip_R_Hand", "fx_point", "fx_point", "fx_point", "fx_point", "fx_line", 0.5f, 1,
                  9);
    ASSERT_EQ(chain->GenguDic.size(), 2u);
    EXPECT_EQ(chain->GenguDic.count(1), 0u);
    for (int i = 0; i < 4; ++i) Tick(0.1);
    chain->LightenByLevel(7);
    EXPECT_EQ(chain->GenguDic[2].state, State::active);
    Tick(0.1);
    EXPECT_EQ(chain->m_currentLevel, 7);

    // While every effect is hidden no line can be attached, and none is waited for.
    EffectSwitches::m_hide_all_effect = true;
    auto* hidden = m->GetInstanceObj()->AddComponent<GenGuLightFx>();
    hidden->SetArg(m, "Bip_Spine1#Bip_L_Hand", "fx_point", "fx_point", "fx_point", "fx_point", "fx_line", 0.5f, 0, 3);
    EXPECT_EQ(hidden->m_unInitLineder, 0);
}

TEST_F(AfterImages, AnEffectSwitchesTheMaskDistortionOnTheMainCamera) {
    SceneObject* cameraObject = SceneObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    ModelObject* m = Ready(14);
    AttachFxBuildInfo info;
    info.Reset();
    info.PSName = "fx_point";
    info.StickMode->Set(FxStickMode::TStickMode::Follow, "", {});
    info.FxType = TAttachedFxType::StaticFx;
    info.ForceCreate = true;
    auto* fx = dynamic_cast<AttachedFX*>(m->AttachFx(&info));
    ASSERT_NE(fx, nullptr);
    for (int i = 0; i < 3; ++i) Tick(0.1);
    fx->SetMaskDistortionEffect("glow", 0.2f, 0.03f, 0.5f, 2, false, "noise", 4, 1);
    auto* effect = cameraObject->GetExactComponent<MaskScreenDistortionEffect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->enabled());
    EXPECT_FLOAT_EQ(effect->mDelayTime, 0.5f);
    EXPECT_FLOAT_EQ(effect->mMaskTexDownSampleCount, 4);
    EXPECT_EQ(fx->GetFxObject()->FindByPath("glow")->layer(), CommonConst::UI3DLayer);
}

}  // namespace
