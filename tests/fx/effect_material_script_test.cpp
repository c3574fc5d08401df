// The material an effect mesh is driven with: sprite sheets on both clocks, the parameters and
// keywords it writes, the start delay, the flow window, and the keys of the shared materials.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "fx/effect_material_script.h"

namespace {

using engine::SceneObject;
using engine::Vector4;
using E = EffectMaterialScript;

// Builds effect meshes whose script wakes with its fields already filled in, then reads the
// results back from the material. Time runs on the manual clock, so a tile, a delay or a flow
// value follows from the number of ticks.
class EffectMaterialScriptTest : public ::testing::Test {
protected:
    // A mesh whose script gets its fields from `setup` before it wakes, as a template's would.
    template <class F>
    E* Make(F setup) {
        SceneObject* o = SceneObject::Create("mesh");
        // The object is switched off first, because a component added to an active object would
        // wake at once with its default fields. Switching it on after setup wakes the script with
        // the test's values.
        o->SetActive(false);
        o->AddComponent<engine::MeshRenderer>();
        E* e = o->AddComponent<E>();
        setup(*e);
        o->SetActive(true);
        return e;
    }
    static std::shared_ptr<engine::Texture2D> Tex(const std::string& name) {
        return std::make_shared<engine::Texture2D>(name, 4, 4);
    }
    // The first two numbers are the offset of the tile in the texture, the last two its size, both
    // as fractions of the whole.
    static Vector4 Tile(const E& e) { return e.material->GetVector("_UVTile"); }
    float Alpha(const E& e) { return e.material->GetColor("_Color").a; }

    engine::Player player{engine::ClockKind::Manual};
};

void ExpectVec(Vector4 v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

TEST_F(EffectMaterialScriptTest, SingleTileSheetAlwaysShowsTheWholeTexture) {
    E* e = Make([](E&) {});
    for (int i = 0; i < 3; ++i) {
        player.Tick(0.1);
        ExpectVec(Tile(*e), 0, 0, 1, 1);
    }
}

// The sheet has 4 columns and 2 rows, so a tile is 0.25 by 0.5. Tile 0 is at the top left and has
// the offset v = 0.5, since v runs upwards.
TEST_F(EffectMaterialScriptTest, TimedSheetStepsATilePerPeriodFromTheTopLeftAndWraps) {
    E* e = Make([](E& s) {
        s.tileCol = 4;
        s.tileRow = 2;
        s.seqValue = 0.1f;
    });
    player.Tick(0.1);
    ExpectVec(Tile(*e), 0, 0.5f, 0.25f, 0.5f);
    for (int i = 0; i < 5; ++i) player.Tick(0.1);
    // The first tick shows tile 0, so six ticks reach tile 5: column 5 % 4 = 1 and row 5 / 4 = 1,
    // with the offset (0.25, 0). Three more make 8, which wraps to 0.
    EXPECT_EQ(e->tile, 5);
    ExpectVec(Tile(*e), 0.25f, 0, 0.25f, 0.5f);
    for (int i = 0; i < 3; ++i) player.Tick(0.1);
    EXPECT_EQ(e->tile, 0);
    EXPECT_FLOAT_EQ(Alpha(*e), 1.0f);
}

TEST_F(EffectMaterialScriptTest, OnceSheetTurnsTransparentAfterItsLastTile) {
    E* e = Make([](E& s) {
        s.tileCol = 4;
        s.tileRow = 2;
        s.seqValue = 0.1f;
        s.once = true;
    });
    for (int i = 0; i < 8; ++i) player.Tick(0.1);
    EXPECT_EQ(e->tile, 7);
    EXPECT_FLOAT_EQ(Alpha(*e), 1.0f);
    // Twelve frames are more than one pass over the 8 tiles, so a sheet that wrapped and became
    // visible again would be caught.
    for (int i = 0; i < 12; ++i) {
        player.Tick(0.1);
        EXPECT_FLOAT_EQ(Alpha(*e), 0.0f) << "frame " << i;
    }
}

TEST_F(EffectMaterialScriptTest, FixedFrameAndZeroPeriod) {
    E* fixed = Make([](E& s) {
        s.tileCol = 4;
        s.tileRow = 2;
        s.seqType = E::SeqType::FixedFrame;
        // The fraction is dropped and the rest wraps over the 8 tiles: 9.7 becomes 9, and 9 % 8 is
        // tile 1 in the top row.
        s.seqValue = 9.7f;
    });
    E* zero = Make([](E& s) {
        s.tileCol = 4;
        s.tileRow = 2;
        s.seqValue = 0;
    });
    player.Tick(0.1);
    player.Tick(0.1);
    EXPECT_EQ(fixed->tile, 1);
    ExpectVec(Tile(*fixed), 0.25f, 0.5f, 0.25f, 0.5f);
    // A period of 0 would be divided by, so the script replaces the field itself with EPSILON.
    EXPECT_FLOAT_EQ(zero->seqValue, E::EPSILON);
}

TEST_F(EffectMaterialScriptTest, KeywordsAreReplacedKeepingSeparateAlpha) {
    auto m = std::make_shared<engine::Material>("authored");
    m->SetKeywords({"_SEPARATEALPHA_ON", "MASK_OFF", "OTHER", "_SEPARATEALPHA_ON"});
    E* e = Make([&](E& s) {
        s.GetComponent<engine::Renderer>()->SetSharedMaterial(m);
        s.material = m;
        s.maskTex = Tex("fx_mask");
    });
    // MASK_OFF and OTHER are dropped, and the mask and flow keywords follow from which textures
    // are set. Both copies of the separate-alpha keyword stay; the comparison covers order and
    // duplicates.
    EXPECT_EQ(e->material->keywords(),
              (std::vector<std::string>{"MASK_ON", "_FLOW_OFF", "_SEPARATEALPHA_ON", "_SEPARATEALPHA_ON"}));
    EXPECT_EQ(e->material->GetFloat("_Flow"), 0.0f);
}

TEST_F(EffectMaterialScriptTest, RenderQueueFollowsTheLayer) {
    // Layers 0 to 3 overwrite the authored queue, while layer 4 keeps the material's own 2450.
    const std::pair<int, int> cases[] = {{0, 3000}, {1, 3001}, {2, 3002}, {3, 4001}, {4, 2450}};
    for (auto [layer, queue] : cases) {
        auto m = std::make_shared<engine::Material>("m");
        m->SetRenderQueue(2450);
        E* e = Make([&](E& s) {
            s.material = m;
            s.layer = static_cast<E::LayerMode>(layer);
        });
        EXPECT_EQ(e->material->renderQueue(), queue) << "layer " << layer;
    }
}

TEST_F(EffectMaterialScriptTest, DelayKeepsTheMeshTransparentOnTheRealClock) {
    E* e = Make([](E& s) { s.delay = 0.5f; });
    // Four ticks reach 0.4 s, inside the delay of 0.5. The fifth lands on the edge, where rounding
    // could decide, so alpha is read again at 0.7 s.
    for (int i = 0; i < 4; ++i) {
        player.Tick(0.1);
        EXPECT_FLOAT_EQ(Alpha(*e), 0.0f) << "frame " << i;
    }
    for (int i = 0; i < 3; ++i) player.Tick(0.1);
    EXPECT_FLOAT_EQ(Alpha(*e), 1.0f);
}

TEST_F(EffectMaterialScriptTest, FlowMovesOnlyInsideItsWindowThenKeepsItsValue) {
    E* e = Make([](E& s) {
        s.flowTex = Tex("fx_flow");
        s.flowuspeed = 1.0f;
        s.flowDelayTime = 1.0f;
        s.flowStopTime = 2.0f;
        // The curve is flat at 1, so the strength does not vary with time and the checks depend on
        // the window alone.
        s.flowStrengthCurve = engine::AnimationCurve({{0, 1}, {1, 1}});
    });
    auto flow = [&] { return e->material->GetVector("_FlowUVParam"); };
    for (int i = 0; i < 9; ++i) player.Tick(0.1);  // up to 0.9 s
    EXPECT_FLOAT_EQ(flow().x, 0.0f);
    for (int i = 0; i < 20; ++i) player.Tick(0.1);  // to 2.9 s
    const Vector4 moving = flow();
    EXPECT_GT(moving.x, 1.5f);
    EXPECT_GT(moving.z, 0.0f);
    EXPECT_FLOAT_EQ(moving.w, -0.5f);
    for (int i = 0; i < 10; ++i) player.Tick(0.1);
    const Vector4 kept = flow();
    // The stop time counts from the end of the delay, so the flow runs from 1 s to 3 s. At speed 1
    // that makes 2.0, and the tolerance allows for one tick of 0.1.
    EXPECT_NEAR(kept.x, 2.0f, 0.11f);
    for (int i = 0; i < 5; ++i) player.Tick(0.1);
    EXPECT_EQ(flow().x, kept.x);
    EXPECT_EQ(flow().z, kept.z);
}

TEST_F(EffectMaterialScriptTest, SharedMaterialKeys) {
    E* e = Make([](E& s) { s.mainTex = Tex("fx_tex"); });
    // The keys are compared as fixed strings because built-in shared materials are stored under
    // them, as the next test does. A change to the encoding would make those materials impossible
    // to find.
    EXPECT_EQ(e->EncodePropertyLess(), "CC7A86F8053621DA771D383F5E2AEF7C");
    e->blend = E::BlendMode::Additive;
    EXPECT_EQ(e->EncodePropertyLess(), "0155D4DCF7A2B617060D1CE127343413");
    e->maskTex = Tex("fx_mask");
    e->flowTex = Tex("fx_flow");
    EXPECT_EQ(e->EncodePropertyLess(), "42892F4F7D8BB86FD0F2762A2C268239");

    // A name longer than its slot runs on into the next; one longer than the block stops at its end.
    e->maskTex.reset();
    e->flowTex.reset();
    e->mainTex = Tex(std::string(300, 'a'));
    const std::string overlap = e->EncodePropertyLess();
    e->maskTex = Tex("fx_mask");
    // Even when the long main name runs over the mask's slot, setting a mask must still change the
    // key.
    EXPECT_NE(e->EncodePropertyLess(), overlap);
    e->mainTex = Tex(std::string(2000, 'b'));
    e->maskTex = Tex(std::string(2000, 'c'));
    EXPECT_EQ(e->EncodePropertyLess().size(), 32u);
    EXPECT_EQ(e->EncodeProperty().size(), 32u);
}

TEST_F(EffectMaterialScriptTest, UpdateMaterialForceTakesTheBuiltInSharedMaterial) {
    E* e = Make([](E& s) { s.mainTex = Tex("fx_tex"); });
    auto shared = std::make_shared<engine::Material>("auto");
    // The path ends in the key that the previous test expects for a script with this main texture
    // alone. It is added after the script woke, so the forced update has to look it up.
    engine::Resources::AddBuiltin("AutoMaterial/CC7A86F8053621DA771D383F5E2AEF7C", shared);
    e->UpdateMaterialForce();
    EXPECT_EQ(e->GetComponent<engine::Renderer>()->sharedMaterial(), shared);
    // The script's own reference must move together with the renderer's, or later parameter writes
    // would go to a material that is no longer drawn.
    EXPECT_EQ(e->material, shared);
    engine::Resources::ClearBuiltins();
}

}  // namespace
