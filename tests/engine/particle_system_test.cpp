// Particle systems counted from their settings: births by rate and bursts, lifetimes, delay,
// looping and the end of a one-shot system, emission switched off and on, stop, pause, clear,
// speed, the cap, play on awake, children, and the template fields.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/effect_components.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "tests/engine/engine_test_util.h"

using engine::ParticleSystem;
using engine::SceneObject;

namespace {

// The player is declared after the log and so is destroyed first. Tests that make several systems
// run them all on this one player's clock.
class Particles : public ::testing::Test {
protected:
    // A looping system, rate 10, lifetime 1, playing from now.
    ParticleSystem* Make(float rate = 10.0f, float lifetime = 1.0f) {
        auto* ps = SceneObject::Create("ps")->AddComponent<ParticleSystem>();
        ps->rateOverTime = rate;
        ps->startLifetime = lifetime;
        ps->Play();
        return ps;
    }
    // Ticks of 0.05 s up to `seconds` more.
    void Run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest whole number of ticks. A quotient a
        // hair under 7, as 0.35 / 0.05 can give, would otherwise be cut to 6 ticks and shift the
        // expected counts.
        for (int i = 0, n = static_cast<int>(seconds / 0.05 + 0.5); i < n; ++i) player.Tick(0.05);
    }

    engine_test::LogCapture log;
    engine::Player player;
};

// At rate 10 the births fall at 0.1, 0.2 and so on, with none at 0. A particle is gone once its
// age reaches its lifetime, so the count settles at rate times lifetime, here 10.
TEST_F(Particles, TheRateFillsUpToOneLifetimeOfBirthsAndStaysThere) {
    ParticleSystem* ps = Make();
    EXPECT_EQ(ps->particleCount(), 0);
    Run(0.5);
    EXPECT_EQ(ps->particleCount(), 5);
    Run(0.5);
    EXPECT_EQ(ps->particleCount(), 10);
    Run(2.35);
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_TRUE(ps->isPlaying());

    // Pause freezes the clock and the count; Play goes on from there.
    ps->Clear();
    // Clear drops the living particles but leaves the clock and the emission running. It stands at
    // 3.35 here, so the next 0.3 s bring the births at 3.4, 3.5 and 3.6.
    EXPECT_EQ(ps->particleCount(), 0);
    Run(0.3);
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isPlaying());
    Run(1.0);
    EXPECT_EQ(ps->particleCount(), 3);
    // Play after Pause resumes instead of starting over: the two births at 3.7 and 3.8 join the
    // three that were frozen.
    ps->Play();
    Run(0.2);
    EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(Particles, DelaySpeedAndTheCapShapeTheCount) {
    ParticleSystem* delayed = Make();
    delayed->startDelay = 0.5f;
    ParticleSystem* fast = Make();
    fast->simulationSpeed = 2.0f;
    ParticleSystem* capped = Make(100.0f);
    capped->maxParticles = 30;
    // After 0.25 s the delayed system has not begun, the fast one has lived 0.5 s of its own time
    // and holds 5, and the capped one holds 25, still under its cap.
    Run(0.25);
    EXPECT_EQ(delayed->particleCount(), 0);
    EXPECT_EQ(fast->particleCount(), 5);
    EXPECT_EQ(capped->particleCount(), 25);
    Run(0.35);
    // At 0.6 s the delayed system is 0.1 s into its emission, enough for one birth. The capped one
    // would have 60 without its limit.
    EXPECT_EQ(delayed->particleCount(), 1);
    EXPECT_EQ(capped->particleCount(), 30);
}

TEST_F(Particles, AOneShotSystemStopsEmittingAtItsDurationAndPlaysUntilItsLastParticleDies) {
    ParticleSystem* ps = Make();
    ps->loop = false;
    ps->duration = 1.0f;
    // The birth that falls exactly on the duration still counts, which makes ten from 0.1 to 1.0.
    Run(1.0);
    EXPECT_EQ(ps->particleCount(), 10);
    Run(0.9);
    EXPECT_EQ(ps->particleCount(), 1);  // born at 1.0
    EXPECT_TRUE(ps->isPlaying());
    // At 2.0 the last particle reaches its lifetime of 1, and the system goes to stopped by
    // itself, with no call to Stop.
    Run(0.1);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, BurstsComeAtTheirTimesInEveryCycleWhenLooping) {
    // With rate 0 the bursts are the only births, so each count below can be read straight from
    // the list.
    ParticleSystem* ps = Make(0.0f, 0.5f);
    ps->duration = 1.0f;
    ps->bursts = {{0.0f, 7}, {0.2f, 3}, {1.5f, 100}};  // the last lies past the cycle: never
    // The start's burst comes with the first step, also when the system was cleared and its
    // emission switched off and on again before it.
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Clear();
    ps->SetEmissionEnabled(false);
    ps->SetEmissionEnabled(true);
    player.Tick(0.05);
    EXPECT_EQ(ps->particleCount(), 7);
    Run(0.25);
    EXPECT_EQ(ps->particleCount(), 10);
    // At 0.6 the first burst is older than the 0.5 s lifetime; only the 3 from 0.2 are left.
    Run(0.3);
    EXPECT_EQ(ps->particleCount(), 3);
    Run(0.4);
    EXPECT_EQ(ps->particleCount(), 7);  // the second cycle's burst at 1.0
    // At 2.25 the third cycle has had its bursts at 2.0 and 2.2, giving 7 + 3, and everything from
    // the second cycle is dead.
    Run(1.25);
    EXPECT_EQ(ps->particleCount(), 10);
}

TEST_F(Particles, SettingsChangedBetweenFramesCountAtOnce) {
    ParticleSystem* ps = Make();
    Run(0.5);
    EXPECT_EQ(ps->particleCount(), 5);
    // No tick runs from here to the end of the test. The clock stays at 0.5, and each count must
    // follow from the settings as they are when it is read, as if they had held since the start.
    ps->rateOverTime = 20.0f;
    EXPECT_EQ(ps->particleCount(), 10);
    // At rate 20 only the births after 0.25 are still alive: 0.3, 0.35, 0.4, 0.45 and 0.5.
    ps->startLifetime = 0.25f;
    EXPECT_EQ(ps->particleCount(), 5);
    ps->rateOverTime = 0.0f;
    ps->startLifetime = 1.0f;
    ps->duration = 1.0f;
    ps->bursts = {{0.1f, 2}};
    EXPECT_EQ(ps->particleCount(), 2);
    // Changes an entry in place, with the list's size and the other settings untouched; a count
    // remembered from before must not hide it.
    ps->bursts[0].count = 6;
    EXPECT_EQ(ps->particleCount(), 6);
    // A longer list than the count keeps worked out is read as it stands each time.
    ps->bursts = {{0.05f, 1}, {0.1f, 1}, {0.15f, 1}, {0.2f, 1}, {0.25f, 1}, {0.9f, 50}};
    // Five bursts of 1 have come by 0.5; the one of 50 at 0.9 is still ahead. Raising the fifth to
    // 11 below gives 4 + 11.
    EXPECT_EQ(ps->particleCount(), 5);
    ps->bursts[4].count = 11;
    EXPECT_EQ(ps->particleCount(), 15);
    ps->maxParticles = 3;
    EXPECT_EQ(ps->particleCount(), 3);
    ps->loop = false;
    ps->maxParticles = 1000;
    ps->duration = 0.12f;  // a one-shot system's emission ends at its duration
    // Only the bursts at 0.05 and 0.1 lie within the 0.12 s of emission.
    EXPECT_EQ(ps->particleCount(), 2);
}

// Removes the first system made and later one from between two others. The rates differ, so a
// clock lost or swapped on removal would show up in the counts.
TEST_F(Particles, SystemsGoingAndComingLeaveTheOthersTheirOwnClocks) {
    ParticleSystem* a = Make(10.0f);
    ParticleSystem* b = Make(20.0f);
    ParticleSystem* c = Make(40.0f);
    Run(0.25);
    engine::DestroyImmediate(a->sceneObject());
    ParticleSystem* d = Make(10.0f);
    Run(0.25);
    EXPECT_EQ(b->particleCount(), 10);
    EXPECT_EQ(c->particleCount(), 20);
    // Made at 0.25, d has run only 0.25 s: 2.5 births, of which 2 have happened.
    EXPECT_EQ(d->particleCount(), 2);
    engine::DestroyImmediate(c->sceneObject());
    Run(0.25);
    EXPECT_EQ(b->particleCount(), 15);
    EXPECT_EQ(d->particleCount(), 5);
    EXPECT_DOUBLE_EQ(d->time(), 0.5);
}

TEST_F(Particles, NoBirthsWhileEmissionIsOffAndStopLetsTheParticlesLiveOut) {
    ParticleSystem* ps = Make();
    Run(0.5);
    ps->SetEmissionEnabled(false);
    Run(0.5);
    // At 1.0 the oldest particle, born at 0.1, is 0.9 s old, so all five still live. By 1.5 the
    // last of them is gone.
    EXPECT_EQ(ps->particleCount(), 5);
    Run(0.5);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->SetEmissionEnabled(true);
    Run(0.5);
    // The births missed while emission was off are not made up; only those from 1.6 to 2.0 appear.
    EXPECT_EQ(ps->particleCount(), 5);

    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    // While particles remain after Stop, the system is neither playing nor stopped. It becomes
    // stopped only when the last one dies.
    EXPECT_FALSE(ps->isStopped());
    Run(0.8);
    // At 2.8 those born at 1.9 and 2.0 are left.
    EXPECT_EQ(ps->particleCount(), 2);
    Run(0.2);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());

    // Play on a stopped system starts its cycle again.
    ps->Play();
    EXPECT_EQ(ps->time(), 0.0);
    Run(0.2);
    EXPECT_EQ(ps->particleCount(), 2);
}

TEST_F(Particles, PlayOnAwakeFollowsTheObjectAndChildrenFollowTheirParent) {
    SceneObject* root = SceneObject::Create("fx");
    root->SetActive(false);
    auto* a = root->AddComponent<ParticleSystem>();
    SceneObject* child = SceneObject::Create("child", root);
    auto* b = child->AddComponent<ParticleSystem>();
    // With play on awake off, b can only start through the parent's Play(true), so its state shows
    // whether the call reached the children.
    b->playOnAwake = false;
    SceneObject* off = SceneObject::Create("off", root);
    off->SetActive(false);
    auto* c = off->AddComponent<ParticleSystem>();
    c->playOnAwake = false;
    EXPECT_FALSE(a->isPlaying());

    root->SetActive(true);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    a->Stop();
    a->Play(true);
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(c->isPlaying());  // under a part switched off
    Run(0.5);
    EXPECT_EQ(b->particleCount(), 5);

    // With false the call stays on this system and the child plays on; Clear(true) below does
    // reach the child.
    a->Pause(false);
    EXPECT_TRUE(a->isPaused());
    EXPECT_TRUE(b->isPlaying());
    a->Clear(true);
    EXPECT_EQ(b->particleCount(), 0);

    // Switched off: stopped and emptied, and its clock stands.
    Run(0.3);
    root->SetActive(false);
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(b->particleCount(), 0);
    const double t = b->time();
    Run(0.2);
    EXPECT_EQ(b->time(), t);
}

TEST_F(Particles, TemplateFieldsAndClonesCarryTheSettingsAndBadValuesCountAsZero) {
    engine::RegisterEffectComponents();
    engine::TemplateNode root;
    root.name = "fx";
    // The negative startDelay and the second burst are bad on purpose. The good fractions, such as
    // 1.5 and 0.25, are exact in binary, so the checks can compare floats for equality.
    root.components = {{"ParticleSystem",
                        {{"loop", false},
                         {"duration", 2},
                         {"startDelay", -3},
                         {"startLifetime", 1.5},
                         {"startSize", 2},
                         {"rateOverTime", 4},
                         {"emissionEnabled", false},
                         {"bursts", {{{"time", 0.5}, {"count", 3}}, {{"time", -1}, {"count", -2}}}}}},
                       {"LineRenderer", {{"positions", {{0, 0, 0}, {1, 2, 3}}}, {"startWidth", 0.5}, {"useWorldSpace", false}}},
                       {"TrailRenderer", {{"time", 0.25}}}};
    engine::BundleWriter w("fx");
    ASSERT_TRUE(w.AddTemplate("fx", {root})) << w.error();
    w.SetMainAsset("fx");
    auto bundle = engine::AssetBundle::LoadFromMemory(*w.ToBytes());
    ASSERT_TRUE(bundle);
    auto tmpl = std::dynamic_pointer_cast<engine::GameObjectTemplate>(bundle->mainAsset());
    SceneObject* made = engine::Instantiate(tmpl);
    ASSERT_NE(made, nullptr);
    // Cloned from the live object and not from the template, so the loop checks both ways of
    // carrying the settings over.
    SceneObject* copy = engine::Instantiate(made);
    for (SceneObject* o : {made, copy}) {
        auto* ps = o->GetComponent<ParticleSystem>();
        ASSERT_NE(ps, nullptr);
        EXPECT_FALSE(ps->loop);
        EXPECT_EQ(ps->duration, 2.0f);
        EXPECT_EQ(ps->startDelay, 0.0f);
        EXPECT_EQ(ps->startLifetime, 1.5f);
        EXPECT_EQ(ps->startSize, 2.0f);
        EXPECT_FALSE(ps->emissionEnabled());
        // The bad burst is kept in its place with time and count set to zero, not removed, so the
        // list still has two entries.
        ASSERT_EQ(ps->burstCount(), 2);
        EXPECT_EQ(ps->bursts[0].count, 3);
        EXPECT_EQ(ps->bursts[1].time, 0.0f);
        EXPECT_EQ(ps->bursts[1].count, 0);
        auto* line = o->GetComponent<engine::LineRenderer>();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->positionCount(), 2);
        engine_test::ExpectNear(line->GetPosition(1), {1, 2, 3});
        EXPECT_EQ(line->startWidth, 0.5f);
        EXPECT_FALSE(line->useWorldSpace);
        EXPECT_EQ(o->GetComponent<engine::TrailRenderer>()->time, 0.25f);
    }
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "\"startDelay\" is negative or not finite"));
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "\"count\" of a burst is negative"));
}

TEST(Trails, ATrailKeepsThePointsItsObjectPassedForItsTimeAndClearDropsThem) {
    engine::Player player;
    SceneObject* o = SceneObject::Create("blade");
    auto* trail = o->AddComponent<engine::TrailRenderer>();
    // This time and the 0.125 s ticks are exact in binary, so a point's age meets the limit
    // exactly and not by rounding.
    trail->time = 0.375f;
    for (int i = 0; i < 5; ++i) {
        o->SetPosition({static_cast<float>(i), 0, 0});
        player.Tick(0.125);
    }
    // Points younger than 0.375 s: the positions 2, 3 and 4.
    ASSERT_EQ(trail->positionCount(), 3);
    EXPECT_EQ(trail->GetPosition(0)->x, 2.0f);
    EXPECT_EQ(trail->GetPosition(3), nullptr);
    player.Tick(0.125);  // not moved: no new point
    // One tick later the point at x 2 is 0.375 s old and drops out, leaving 3 and 4.
    EXPECT_EQ(trail->positionCount(), 2);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}

TEST(Lines, PointsAreSetByIndexAndAnIndexOutOfRangeIsRefused) {
    engine::Player player;
    engine_test::LogCapture log;
    auto* line = SceneObject::Create("line")->AddComponent<engine::LineRenderer>();
    EXPECT_EQ(line->kind(), engine::RendererKind::Line);
    line->SetPositionCount(3);
    line->SetPosition(2, {1, 1, 1});
    // With three points the last valid index is 2. The call logs an error, does not lengthen the
    // list and leaves point 2 as it was.
    line->SetPosition(3, {9, 9, 9});
    EXPECT_TRUE(log.Has(engine::LogType::Error, "index 3 is out of range"));
    ASSERT_EQ(line->positionCount(), 3);
    engine_test::ExpectNear(line->GetPosition(2), {1, 1, 1});
    // A negative count is taken as zero and empties the line.
    line->SetPositionCount(-1);
    EXPECT_EQ(line->positionCount(), 0);
}

}  // namespace
