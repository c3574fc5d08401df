// The effect instance over real scene objects: its life time from systems, clips and the timeout,
// the quality trimming on bind, what an inactive copy's look-ups find, play and hide, terrain
// fitting, the swap of a placeholder, the lightning and distortion hooks, and the pool reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/common_const.h"
#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/effect_components.h"
#include "engine/effect_package.h"
#include "engine/layer_mask.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "fx/chain_lighting_fx.h"
#include "fx/effect_components.h"
#include "fx/fx_manager.h"
#include "fx/mask_distortion_slot.h"
#include "fx/particle_instance.h"
#include "model/terrain_probe.h"
#include "tests/engine/engine_test_util.h"
#include "tests/foundation/alert_recorder.h"

using engine::ParticleSystem;
using engine::SceneObject;

namespace {

// Runs instances on hand-built scene objects without bundle loading. Most tests bind an object
// with Cast(), which collects its parts, and then drive the instance directly; the player supplies
// time only where a test ticks it.
class EffectInstance : public ::testing::Test {
protected:
    void SetUp() override {
        engine::LayerMask::SetLayerName(12, "Effect");
        engine::LayerMask::SetLayerName(13, "UI_3D");
        // The layer names must be set before this call, which works out the layer constants from
        // them. TearDown repeats it after the reset for the same reason.
        CommonConst::InitLayer();
        engine::RegisterEffectComponents();
        AlertRecorder::Install();
    }
    // The probe and the hooks are static, and some tests install lambdas that capture their own
    // locals by reference. They are cleared here so that a later test cannot call into variables
    // that no longer exist.
    void TearDown() override {
        AlertRecorder::Uninstall();
        TerrainProbe::height = nullptr;
        MaskDistortionSlot::open = nullptr;
        engine::DelayedAttacher::spawnHook = nullptr;
        FxManager::DestroyInstance();
        player.Shutdown();
        engine::LayerMask::ResetToBuiltIn();
        CommonConst::InitLayer();
    }

    // An effect object kept off, as templates and their copies are.
    SceneObject* Effect(const char* name = "fx") {
        SceneObject* o = SceneObject::Create(name);
        o->SetActive(false);
        return o;
    }
    // The flag set is the part's own. A part made active under a switched-off root still reports
    // activeSelf() as true, and the checks on trimming depend on that.
    static SceneObject* Part(SceneObject* parent, const char* name, bool active = true) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->SetActive(active);
        return o;
    }
    // The arguments come in the same order as the system values in the life time cases: delay,
    // lifetime, duration, loop, rate.
    static ParticleSystem* System(SceneObject* o, float delay, float lifetime, float duration, bool loop, float rate) {
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->startDelay = delay;
        ps->startLifetime = lifetime;
        ps->duration = duration;
        ps->loop = loop;
        ps->rateOverTime = rate;
        return ps;
    }
    static engine::Animation* Clip(SceneObject* o, const char* clip, float length) {
        auto* a = o->AddComponent<engine::Animation>();
        // Off, so that a clip found playing was started by the code under test and not by its
        // object being switched on.
        a->playAutomatically = false;
        a->SetClip(std::make_shared<engine::AnimationClip>(clip, length));
        return a;
    }

    engine_test::LogCapture log;
    engine::Player player;
    ParticleInstance fx;
};

// A timeout component decides alone and ignores the play speed. Otherwise the longest system or
// clip counts, divided by the speed, and the value is worked out on the first request and then
// kept.
TEST_F(EffectInstance, LifeTimeComesFromTheTimeoutOrTheSystemsAndClipsAndIsKeptUntilTheReset) {
    struct Case {
        const char* what;
        float speed;
        float timeout;  // negative: no timeout component
        std::vector<float> system;  // delay, lifetime, duration, loop (0/1), rate; empty: none
        std::vector<engine::ParticleBurst> bursts;
        float clip;  // 0: no clip
        float want;
    };
    // The one-shot system gives (0.5 + 1 + 2) / 2 = 1.75. With a rate of 0.005 only the lifetime
    // of 1 is left. The looping system leaves out its duration of 5, and its 2.6 is more than the
    // later burst alone would give (0.4 + 1 = 1.4), so both bursts add to it. A clip of 3 beats
    // that 2.6, and alone at speed 2 it gives 1.5.
    const std::vector<Case> cases = {
        {"timeout", 1, 2.5f, {0.5f, 1, 2, 0, 10}, {}, 0, 2.5f},
        {"timeout at speed 2", 2, 2.5f, {0.5f, 1, 2, 0, 10}, {}, 0, 2.5f},
        {"one shot at speed 2", 2, -1, {0.5f, 1, 2, 0, 10}, {}, 0, 1.75f},
        {"a rate below 0.01 leaves the duration out", 1, -1, {0, 1, 2, 0, 0.005f}, {}, 0, 1.0f},
        {"looping bursts", 1, -1, {0, 1, 5, 1, 0}, {{0.2f, 1}, {0.4f, 1}}, 0, 2.6f},
        {"a longer clip", 1, -1, {0, 1, 5, 1, 0}, {{0.2f, 1}, {0.4f, 1}}, 3.0f, 3.0f},
        {"clips only", 2, -1, {}, {}, 3.0f, 1.5f},
        {"nothing in it", 1, -1, {}, {}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each case, because an instance keeps the first life time it works
        // out.
        ParticleInstance one;
        SceneObject* root = Effect();
        if (c.timeout >= 0) root->AddComponent<ParticleTimeout>()->Timeout = c.timeout;
        SceneObject* part = Part(root, "part");
        if (!c.system.empty()) {
            ParticleSystem* ps = System(part, c.system[0], c.system[1], c.system[2], c.system[3] != 0, c.system[4]);
            ps->bursts = c.bursts;
        }
        if (c.clip > 0) Clip(Part(root, "anim"), "clip", c.clip);
        one.Cast(root, false);
        // The speed is set before the first LifeTime() call, so the value that is kept already
        // includes it.
        one.SetPlaySpeed(c.speed);
        EXPECT_FLOAT_EQ(one.LifeTime(), c.want);
    }

    // Kept: a later change of the systems is not seen until the pool resets the instance.
    SceneObject* root = Effect();
    // A looping system without delay or bursts counts its lifetime only, so the duration of 2 is
    // left out and the result is 1.
    ParticleSystem* ps = System(Part(root, "p"), 0, 1, 2, true, 10);
    fx.Cast(root, false);
    EXPECT_FLOAT_EQ(fx.LifeTime(), 1.0f);
    ps->startLifetime = 4;
    EXPECT_FLOAT_EQ(fx.LifeTime(), 1.0f);
    const int key = fx.PsKey();
    // UnCast() lets go of the object and Reset() drops the kept life time, so the next bind reads
    // the changed lifetime of 4. The key belongs to the instance and survives both.
    fx.UnCast();
    fx.Reset();
    EXPECT_EQ(fx.PsKey(), key);
    fx.Cast(root, false);
    EXPECT_FLOAT_EQ(fx.LifeTime(), 4.0f);

    // A placeholder has no parts: 0.
    ParticleInstance placeholder;
    placeholder.SetIsUsingFakeObject(true);
    placeholder.Cast(Effect("_tempFxObj"), false);
    EXPECT_FLOAT_EQ(placeholder.LifeTime(), 0.0f);
    EXPECT_NE(placeholder.PsKey(), key);
}

// With delays of 0.3, 0.5 and -1 the longest positive one is 0.5, and 0.5 + 0.1 = 0.6.
TEST_F(EffectInstance, AttachTimeIsTheLongestPositiveDelayPlusATenth) {
    SceneObject* root = Effect();
    for (float d : {0.3f, 0.5f, -1.0f}) Part(root, "late")->AddComponent<engine::DelayedAttacher>()->delay = d;
    fx.Cast(root, false);
    EXPECT_FLOAT_EQ(fx.AttachTemplateTime(), 0.6f);
}

// Two separate rules act on the root's children at bind: the hide strategy switches off the
// high-detail part, and parts ending in "_spcl" are hidden until the UI asks for them. A reused
// object skips the first rule, a placeholder skips both.
TEST_F(EffectInstance, BindingTrimsHighDetailPartsAndHidesUiPartsButNotOnReusedOrPlaceholderObjects) {
    // The children cover the edges of the name matching: an exact "gj" and one that only ends in
    // it, two "_spcl" parts of which one starts off, and one in capitals.
    auto make = [this] {
        SceneObject* root = Effect();
        Part(root, "gj");
        Part(root, "fx_gj");
        Part(root, "a_spcl");
        Part(root, "b_spcl", false);
        Part(root, "a_SPCL", false);
        return root;
    };
    auto on = [](SceneObject* root, const char* name) { return root->FindByPath(name)->activeSelf(); };

    SceneObject* root = make();
    auto* lateHidden = Part(root, "late")->AddComponent<engine::DelayedAttacher>();
    lateHidden->delay = 0.5f;
    auto* atOnce = Part(root, "now")->AddComponent<engine::DelayedAttacher>();
    // Set before Cast(), because the strategy is applied while the object is being bound.
    fx.SetHideAdvanceEffect(FxHideStrategy::HideHighLevel);
    fx.Cast(root, false);
    EXPECT_FALSE(on(root, "gj"));
    // Trimming asks for the exact name "gj"; a name that merely ends in it stays on.
    EXPECT_TRUE(on(root, "fx_gj"));
    EXPECT_FALSE(on(root, "a_spcl"));
    // An attacher with a delay shows its part after the bind, so it is handed the strategy to
    // apply later. The one left at its default delay keeps NotHide.
    EXPECT_EQ(lateHidden->hideMode, FxHideStrategy::HideHighLevel);
    EXPECT_EQ(atOnce->hideMode, FxHideStrategy::NotHide);
    // Opening switches on the "_spcl" parts whatever their state before, so b_spcl, which was made
    // inactive, comes on too. The match is case-sensitive and leaves a_SPCL off.
    fx.OpenUiSpecialEffect(true);
    EXPECT_TRUE(on(root, "a_spcl"));
    EXPECT_TRUE(on(root, "b_spcl"));
    EXPECT_FALSE(on(root, "a_SPCL"));
    // Every level shown again: direct children ending in either level's name.
    Part(root, "x_zj", false);
    fx.ShowAllLevelEffect();
    EXPECT_TRUE(on(root, "gj"));
    EXPECT_TRUE(on(root, "x_zj"));

    SceneObject* reusedRoot = make();
    ParticleInstance reused;
    reused.SetHideAdvanceEffect(FxHideStrategy::HideHighLevel);
    // The reuse flag suppresses only the quality trimming: "gj" stays on, while the "_spcl" part
    // is still hidden.
    reused.SetReUseFromPool(true);
    reused.Cast(reusedRoot, false);
    EXPECT_TRUE(on(reusedRoot, "gj"));
    EXPECT_FALSE(on(reusedRoot, "a_spcl"));

    SceneObject* fakeRoot = make();
    ParticleInstance placeholder;
    placeholder.SetHideAdvanceEffect(FxHideStrategy::HideHighLevel);
    placeholder.SetIsUsingFakeObject(true);
    placeholder.Cast(fakeRoot, false);
    // On a placeholder this call does nothing, so b_spcl stays off; a_spcl is on only because the
    // bind did not hide it.
    placeholder.OpenUiSpecialEffect(true);
    EXPECT_TRUE(on(fakeRoot, "gj"));
    EXPECT_TRUE(on(fakeRoot, "a_spcl"));
    EXPECT_FALSE(on(fakeRoot, "b_spcl"));
}

// LoadResourceComplete() looks the template up by the instance's name, clones it, moves parent,
// position and layer over from the placeholder and binds the clone. Without a template it logs the
// failure and changes nothing.
TEST_F(EffectInstance, TheLoadedObjectReplacesThePlaceholderUntrimmedOrTheFailureIsLogged) {
    ParticleInstance waiting;
    waiting.SetPSName("hit");
    waiting.SetPSPoolName("hit");
    waiting.SetHideAdvanceEffect(FxHideStrategy::HideHighLevel);
    waiting.SetIsUsingFakeObject(true);
    SceneObject* holder = SceneObject::Create("holder");
    SceneObject* placeholder = Effect("_tempFxObj");
    placeholder->SetParent(holder);
    // The position, the layer and the parent are given values that a new clone would not have, so
    // the checks below show that they were carried over.
    placeholder->SetLocalPosition({1, 2, 3});
    placeholder->SetLayer(12);
    waiting.Cast(placeholder, false);
    const engine::Ref<SceneObject> placeholderRef = placeholder;

    // No template yet: logged, still waiting.
    ParticleInstance::LoadResourceComplete(&waiting);
    EXPECT_TRUE(AlertRecorder::Contains("Error:Load effect failed! name: hit"));
    EXPECT_TRUE(waiting.IsUsingFakeObject());
    EXPECT_FALSE(waiting.IsCreateComplete());

    SceneObject* tmpl = Effect("hit");
    Part(tmpl, "gj");
    Part(tmpl, "a_spcl");
    System(Part(tmpl, "sparks"), 0, 1, 1, true, 10);
    FxManager::Instance()->AddTemplate(tmpl, FxManager::EffectDecodeLevel::end, "");
    ParticleInstance::LoadResourceComplete(&waiting);
    SceneObject* loaded = waiting.InstanceObject();
    ASSERT_NE(loaded, nullptr);
    // The instance must own a clone; binding the template itself would let one effect's changes
    // show in all later copies.
    ASSERT_NE(loaded, tmpl);
    EXPECT_FALSE(waiting.IsUsingFakeObject());
    EXPECT_TRUE(waiting.IsCreateComplete());
    EXPECT_EQ(loaded->parent(), holder);
    engine_test::ExpectNear(loaded->localPosition(), {1, 2, 3});
    EXPECT_EQ(loaded->layer(), 12);
    EXPECT_EQ(waiting.Layer(), 12);
    // The strategy was set to HideHighLevel, yet both parts stay on: the swap binds the loaded
    // object without trimming it.
    EXPECT_TRUE(loaded->FindByPath("gj")->activeSelf());
    EXPECT_TRUE(loaded->FindByPath("a_spcl")->activeSelf());
    // The part lists are collected again from the clone, since the placeholder had none to offer.
    EXPECT_EQ(waiting.ParticleSystems().size(), 1u);
    // The placeholder goes back to the effect pool for the next one.
    EXPECT_EQ(FxManager::Instance()->FxObjectPool().GetCacheCountByKey("_tempFxObj"), 1);
    EXPECT_EQ(placeholderRef->parent(), FxManager::Instance()->FxPoolRoot());

    // A second completion finds nothing to swap.
    ParticleInstance::LoadResourceComplete(&waiting);
    EXPECT_EQ(waiting.InstanceObject(), loaded);
}

// The root itself is off, as in templates, so the look-ups cannot go by whether a part is active
// in the scene. They go by the flags below the root, and a part switched off hides its own
// components and those of its children.
TEST_F(EffectInstance, AnInactiveCopyFindsWhatItsActivePartsHoldButNotWhatLiesUnderAPartSwitchedOff) {
    SceneObject* root = Effect();
    SceneObject* shown = Part(root, "shown");
    System(shown, 0, 1, 1, true, 10);
    shown->AddComponent<engine::LineRenderer>();
    shown->AddComponent<engine::TrailRenderer>()->time = 0.7f;
    SceneObject* off = Part(root, "off", false);
    System(Part(off, "under"), 0, 1, 1, true, 10);
    Part(off, "line")->AddComponent<engine::LineRenderer>();
    // Longer than the 0.7 of the shown trail, so if this one were counted, DelayRemoveTime() would
    // give 2.0.
    off->AddComponent<engine::TrailRenderer>()->time = 2.0f;
    fx.Cast(root, false);
    EXPECT_EQ(fx.ParticleSystems().size(), 1u);
    EXPECT_EQ(fx.LineRenders().size(), 1u);
    EXPECT_EQ(fx.TrailRenders().size(), 1u);
    EXPECT_FLOAT_EQ(fx.DelayRemoveTime(), 0.7f);
    // UnCast() hands the object back to the caller and empties the part lists.
    EXPECT_EQ(fx.UnCast(), root);
    EXPECT_TRUE(fx.ParticleSystems().empty());
    EXPECT_TRUE(fx.TrailRenders().empty());
}

// Play() walks the children in order, starts their clips and ends at the one called "clone". Clips
// named by a CurveAnimator or a DelayedAttacher are left for those components to start.
TEST_F(EffectInstance, PlayStopsAtCloneAndLeavesClipsThatTheAuthoringComponentsDrive) {
    SceneObject* root = Effect();
    engine::Animation* plain = Clip(Part(root, "plain"), "a", 1);
    engine::Animation* curved = Clip(Part(root, "curved"), "b", 1);
    engine::Animation* attached = Clip(Part(root, "attached"), "c", 1);
    engine::Animation* clone = Clip(Part(root, "clone"), "d", 1);
    // Created after "clone", and the order matters: the walk ends before reaching it, so it is not
    // played and its speed stays at 1.
    engine::Animation* behind = Clip(Part(root, "behind"), "e", 1);
    root->AddComponent<engine::CurveAnimator>()->targets = {"curved"};
    root->AddComponent<engine::DelayedAttacher>()->animations = {"attached"};
    ParticleSystem* ps = System(Part(root, "sparks"), 0, 1, 1, true, 10);
    // Off, so that the system runs because Play() started it, not because the root was switched
    // on.
    ps->playOnAwake = false;
    fx.Cast(root, false);
    fx.SetPlaySpeed(2);
    fx.Play(0, false);
    EXPECT_TRUE(fx.IsPlaying());
    EXPECT_TRUE(root->activeSelf());
    EXPECT_TRUE(plain->isPlaying());
    EXPECT_EQ(plain->GetState("a")->speed, 2.0f);
    EXPECT_FALSE(curved->isPlaying());
    EXPECT_FALSE(attached->isPlaying());
    EXPECT_FALSE(clone->isPlaying());
    EXPECT_FALSE(behind->isPlaying());
    EXPECT_EQ(behind->GetState("e")->speed, 1.0f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->simulationSpeed, 2.0f);
    player.Tick(0.25);
    EXPECT_EQ(fx.ActiveParticleSystemCnt(), 1);
    // At speed 2 the tick of 0.25 covers 0.5 of simulated time, and a rate of 10 makes 5 particles
    // out of it.
    EXPECT_EQ(fx.ActiveParticleNumCnt(), 5);

    // Restarting clears what was there; the speed reaches a playing effect at once.
    fx.Play(0, true);
    EXPECT_EQ(fx.ActiveParticleNumCnt(), 0);
    fx.SetPlaySpeed(1);
    EXPECT_EQ(ps->simulationSpeed, 1.0f);
    fx.Pause();
    EXPECT_TRUE(ps->isPaused());
    fx.Resume();
    EXPECT_TRUE(ps->isPlaying());
    fx.EnableEmission(false);
    EXPECT_FALSE(ps->emissionEnabled());

    // Scaling changes the start sizes and keeps the object out of the pool.
    EXPECT_TRUE(fx.ObjectCanBeCache());
    // The scale is written into the particle system itself, so a pooled object would carry the
    // changed size into its next use. That is why it can no longer be cached.
    fx.SetScale(2);
    EXPECT_EQ(ps->startSize, 2.0f);
    EXPECT_FALSE(fx.ObjectCanBeCache());
}

// Stop() takes one of two ways. Without an Animator the root is switched off and keeps its
// position. With one, the renderers, systems and emission are turned off one by one and the object
// is moved to the origin.
TEST_F(EffectInstance, HidingWithoutAnimatorsOnlySwitchesOffAndStopsClipsWithAnimatorsEverythingGoesOff) {
    SceneObject* root = Effect();
    engine::Animation* clip = Clip(Part(root, "anim"), "a", 1);
    ParticleSystem* ps = System(Part(root, "sparks"), 0, 1, 1, true, 10);
    root->SetPosition({4, 0, 4});
    fx.Cast(root, false);
    fx.Play(0, false);
    fx.Stop();
    EXPECT_FALSE(root->activeSelf());
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_FALSE(clip->enabled());
    EXPECT_TRUE(fx.IsHide());
    EXPECT_FALSE(fx.IsPlaying());
    engine_test::ExpectNear(root->position(), {4, 0, 4});

    SceneObject* animated = Effect();
    animated->AddComponent<engine::Animator>();
    auto* mesh = animated->AddComponent<engine::MeshRenderer>();
    auto* line = Part(animated, "bolt")->AddComponent<engine::LineRenderer>();
    ParticleSystem* sparks = System(Part(animated, "sparks"), 0, 1, 1, true, 10);
    animated->SetPosition({4, 0, 4});
    ParticleInstance other;
    other.Cast(animated, false);
    other.Play(0, false);
    // Lets the sparks emit for a quarter of a second, so that the count of 0 after Stop() shows
    // that particles were cleared and not just that none had been made.
    player.Tick(0.25);
    other.Stop();
    EXPECT_FALSE(mesh->enabled());
    EXPECT_FALSE(line->enabled());
    EXPECT_FALSE(sparks->isPlaying());
    EXPECT_EQ(sparks->particleCount(), 0);
    EXPECT_FALSE(sparks->emissionEnabled());
    engine_test::ExpectNear(animated->position(), {0, 0, 0});
    EXPECT_FALSE(ps->isPlaying());
}

// Each height part is placed by comparing the ground at its own spot with the ground at the
// anchor. The spot comes from the part's distance and angle, not from its current position.
TEST_F(EffectInstance, TerrainPartsAreLiftedByTheGroundAroundTheAnchor) {
    std::vector<std::pair<float, float>> sampled;
    TerrainProbe::height = [&](float x, float z) {
        sampled.emplace_back(x, z);
        // The ground is 1 at the anchor and 3 everywhere else, so a part away from the anchor is
        // lifted by 3 - 1 = 2.
        return x == 0.0f && z == 0.0f ? 1.0f : 3.0f;
    };
    SceneObject* root = Effect();
    SceneObject* part = Part(root, "ring");
    part->SetLocalPosition({0, 5, 2});
    auto* change = part->AddComponent<EffectChangeTrans>();
    change->effectchange = EffectChange::Height;
    change->distance = 2;
    change->angle = 0;
    auto* idle = Part(root, "flat", false)->AddComponent<EffectChangeTrans>();
    idle->distance = 2;  // not a height part
    fx.Cast(root, false);
    EXPECT_TRUE(fx.ChangeTrans({0, 0, 0}, 0));
    // One sample for the anchor and one for the ring. The flat part is not a height part and asks
    // for no sample of its own.
    ASSERT_EQ(sampled.size(), 2u);
    EXPECT_NEAR(sampled[1].first, 0.0f, 1e-5f);
    // Distance 2 at angle 0 lies straight along z, which gives the point (0, 2).
    EXPECT_NEAR(sampled[1].second, 2.0f, 1e-5f);
    // The height becomes 0 + 2 = 2. The local height of 5 set above is replaced, not added to.
    engine_test::ExpectNear(part->position(), {0, 2, 2});

    ParticleInstance bare;
    bare.Cast(Effect(), false);
    // The return value tells whether there was a height part to fit, so an effect without one
    // gives false.
    EXPECT_FALSE(bare.ChangeTrans({0, 0, 0}, 0));

    // Where a part lies around its anchor, from the anchor's heading.
    SceneObject* placed = SceneObject::Create("placed");
    placed->SetPosition({3, 0, 4});
    auto* info = placed->AddComponent<EffectChangeTrans>();
    // For the offset (3, 4) the distance is 5 and the direction from the z axis is about 36.87
    // degrees; less the heading of 10 this leaves 26.87.
    info->AttachChangeInfo({0, 0, 0}, 10);
    EXPECT_EQ(info->effectchange, EffectChange::Height);
    EXPECT_FLOAT_EQ(info->distance, 5.0f);
    EXPECT_NEAR(info->angle, 26.87f, 0.01f);
    EXPECT_TRUE(info->is_set_parent_pos);
}

// The lightning call does nothing until the instance is marked complete, so a caller has to repeat
// it after the load. The distortion call also needs a child with the given name.
TEST_F(EffectInstance, LightningAndDistortionHooksActOnlyOnACompleteRealEffect) {
    SceneObject* root = Effect();
    SceneObject* ring = Part(root, "ring");
    Part(ring, "deep");
    fx.Cast(root, false);
    fx.SetLightningEffect(nullptr, 5, {0, 0, 1}, {}, {1, 0, 0, 1}, 0.2f, 0.1f, 0.05f);
    EXPECT_EQ(root->GetComponent<ChainLightingFx>(), nullptr);  // not complete yet

    int opened = 0;
    MaskDistortionSlot::Args seen;
    MaskDistortionSlot::open = [&](bool open, const MaskDistortionSlot::Args& args) {
        // A bool adds 1 or 0, so only calls that open the effect are counted; the arguments of the
        // latest call are kept either way.
        opened += open;
        seen = args;
    };
    fx.SetIsCreateComplete(true);
    fx.SetLightningEffect(nullptr, 5, {0, 0, 1}, {}, {1, 0, 0, 1}, 0.2f, 0.1f, 0.05f);
    auto* bolt = root->GetComponent<ChainLightingFx>();
    ASSERT_NE(bolt, nullptr);
    // The new component brings a line renderer with it, and the instance has to take it into its
    // own list, which was collected at Cast() before the line existed.
    ASSERT_EQ(fx.LineRenders().size(), 1u);
    EXPECT_EQ(bolt->segmentFactor, 5);
    fx.Play(0, false);
    player.Tick(0.02);
    // The bolt is drawn while the player ticks, and the segment factor of 5 gives a line of 5
    // points in the colour passed in.
    EXPECT_EQ(fx.LineRenders()[0]->positionCount(), 5);
    EXPECT_EQ(fx.LineRenders()[0]->startColor.r, 1.0f);

    // The effect has no child of that name, so the hook is not called.
    fx.SetMaskDistortionEffect("nothing", 1, 1, 0, 1, false, "noise", 2, 2);
    EXPECT_EQ(opened, 0);
    fx.SetMaskDistortionEffect("ring", 1.5f, 0.3f, 0, 2, true, "noise", 2, 4);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen.noiseTexture, "noise");
    EXPECT_EQ(seen.mainDownSample, 4);
    EXPECT_EQ(ring->layer(), CommonConst::UI3DLayer);
    // Only the named part changes its layer; its children keep theirs.
    EXPECT_EQ(ring->FindByPath("deep")->layer(), 0);
}

// The attacher's part lies below a child of the root, so the trimming at bind does not reach its
// "gj". The strategy stored on the attacher is applied when the part is shown.
TEST_F(EffectInstance, WhatADelayedAttacherShowsIsTrimmedAsItsEffectWas) {
    RegisterFxComponents();
    SceneObject* root = Effect();
    SceneObject* holder = Part(root, "late");
    auto* attacher = holder->AddComponent<engine::DelayedAttacher>();
    attacher->delay = 0.5f;
    SceneObject* spawned = Part(holder, "burst");
    Part(spawned, "gj");
    engine::Animation* clip = Clip(Part(spawned, "swing"), "s", 1);
    attacher->child = spawned;
    // Naming the clip here makes it the attacher's to start: Play() passes it over, and it runs
    // once the delay of 0.5 is over.
    attacher->animations = {"swing"};
    fx.SetHideAdvanceEffect(FxHideStrategy::HideHighLevel);
    fx.Cast(root, false);
    fx.Play(0, false);
    // Play() switches the root on, but the attacher keeps its part off until its own time has
    // come.
    EXPECT_FALSE(spawned->activeSelf());  // waits for its time
    EXPECT_FALSE(clip->isPlaying());
    while (!attacher->attached()) player.Tick(0.1);
    EXPECT_TRUE(spawned->activeSelf());
    EXPECT_FALSE(spawned->FindByPath("gj")->activeSelf());
    EXPECT_TRUE(clip->isPlaying());
}

TEST_F(EffectInstance, UiEffectsStartHiddenAndTheSuccessCallbackShowsThemOnce) {
    SceneObject* root = Effect();
    // Switched on first, so that the inactive state seen after Cast() is the work of the bind.
    root->SetActive(true);
    fx.SetIsUIEffect(true);
    fx.Cast(root, false);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(fx.IsHide());
    // The success callback is what reveals a UI effect; until then it stays hidden although it is
    // bound.
    fx.CallLuaSucCallBack();
    EXPECT_FALSE(fx.IsHide());
    fx.SetLayer(12);
    EXPECT_EQ(root->layer(), 12);
    fx.Reset();
    EXPECT_FALSE(fx.IsUIEffect());
    EXPECT_TRUE(fx.Empty());
    // Reset() clears the UI flag and the bound object but keeps the layer, so a reused instance
    // starts with the layer last set.
    EXPECT_EQ(fx.Layer(), 12);
}

}  // namespace
