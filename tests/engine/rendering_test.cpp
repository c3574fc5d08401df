// Renderers: shared materials and per-renderer copies, property blocks, visibility callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/player.h"
#include "engine/rendering.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

// Each call makes a new material with a new shader object, so two results share nothing and a copy
// can be told from its source.
std::shared_ptr<Material> Mat(const char* name, float amount) {
    auto m = std::make_shared<Material>(name, std::make_shared<Shader>("Test/Dissolve"));
    m->SetFloat("_Amount", amount);
    return m;
}

TEST(Rendering, PropertyIdsAreStableAndMaterialsReadThemByName) {
    int a = Shader::PropertyToID("_WavePower");
    EXPECT_EQ(Shader::PropertyToID("_WavePower"), a);
    EXPECT_NE(Shader::PropertyToID("_WaveFreq"), a);
    EXPECT_NE(Shader::PropertyToID("_wavepower"), a);  // names are case sensitive
    EXPECT_EQ(Shader::PropertyName(a), "_WavePower");
    // Ids that were never handed out, negative or too large, read as an empty name instead of
    // failing.
    EXPECT_EQ(Shader::PropertyName(-1), "");
    EXPECT_EQ(Shader::PropertyName(1 << 30), "");

    Material m("m");
    m.SetFloat(a, 2.5f);
    // Written by id and read by name: both forms reach the same value.
    EXPECT_EQ(m.GetFloat("_WavePower"), 2.5f);
    EXPECT_TRUE(m.HasProperty(a));
    m.SetColor(Shader::PropertyToID("_Color"), Color{1, 0, 0, 0.5f});
    // The material's main colour is the property named _Color, here written by its id.
    EXPECT_EQ(m.color(), (Color{1, 0, 0, 0.5f}));
    m.SetFloat(1 << 30, 9.0f);  // an id nobody was given changes nothing
    // Only _WavePower is counted: the colour is kept apart from the floats, and the unknown id
    // added no entry.
    EXPECT_EQ(m.floats().size(), 1u);
    EXPECT_EQ(m.GetFloat(1 << 30), 0.0f);
}

TEST(Rendering, MaterialWritesByIdAndByNameSeeOneValue) {
    const int tile = Shader::PropertyToID("_IdTile");
    const int tint = Shader::PropertyToID("_IdTint");
    auto m = std::make_shared<Material>("m");
    m->SetVector("_IdTile", Vector4{1, 2, 3, 4});
    EXPECT_EQ(m->GetVector(tile), (Vector4{1, 2, 3, 4}));  // a name-written value read by id
    m->SetVector(tile, Vector4{5, 6, 7, 8});
    // The writes alternate between name and id, and each is read through the other form, so a
    // value remembered under one form and not refreshed by the other would show up as stale.
    m->SetVector("_IdTile", Vector4{0, 0, 0, 1});
    EXPECT_EQ(m->GetVector(tile), (Vector4{0, 0, 0, 1}));
    m->SetVector(tile, Vector4{9, 9, 9, 9});
    EXPECT_EQ(m->GetVector("_IdTile"), (Vector4{9, 9, 9, 9}));
    // Five writes in two forms still make a single entry.
    EXPECT_EQ(m->vectors().size(), 1u);

    // One name under two kinds stays two values.
    m->SetFloat(tint, 0.5f);
    m->SetColor(tint, Color{1, 0, 0, 1});
    EXPECT_EQ(m->GetFloat(tint), 0.5f);
    EXPECT_EQ(m->GetColor("_IdTint"), (Color{1, 0, 0, 1}));
    EXPECT_FALSE(m->HasProperty(Shader::PropertyToID("_IdNone")));
    // A kind never written under this name reads as a default value, even though the name has a
    // float and a colour.
    EXPECT_EQ(m->GetMatrix(tint), Matrix4x4{});

    // A copy writes its own values, whatever the original read or wrote by id before.
    Material copy(*m);
    // Written by id on purpose: the original has already used these ids, and a copy that still
    // pointed at the original's storage would change it here.
    copy.SetVector(tile, Vector4{2, 2, 2, 2});
    copy.SetFloat(tint, 4.0f);
    EXPECT_EQ(m->GetVector(tile), (Vector4{9, 9, 9, 9}));
    EXPECT_EQ(m->GetFloat("_IdTint"), 0.5f);
    EXPECT_EQ(copy.GetVector("_IdTile"), (Vector4{2, 2, 2, 2}));

    // Once destroyed, its values are gone for both forms; a later write starts afresh.
    Resources::UnloadAsset(m);
    // The test still holds the shared pointer, so the material object can be read after unloading;
    // it just has no values left.
    EXPECT_EQ(m->GetVector(tile), Vector4{});
    EXPECT_FALSE(m->HasProperty(tint));
    m->SetFloat(tint, 3.0f);
    EXPECT_EQ(m->GetFloat("_IdTint"), 3.0f);
    EXPECT_EQ(m->floats().size(), 1u);
}

TEST(Rendering, MaterialsGivesEachRendererItsOwnCopiesOnce) {
    LogCapture log;
    Player player;
    auto shared = Mat("body", 1.0f);
    auto* a = SceneObject::Create("a")->AddComponent<SkinnedMeshRenderer>();
    auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>();
    // The second slot is left empty to check that copying passes over it and keeps the slot count
    // and order.
    a->SetSharedMaterials({shared, nullptr});
    b->SetSharedMaterial(shared);
    EXPECT_EQ(a->kind(), RendererKind::SkinnedMesh);
    EXPECT_EQ(b->kind(), RendererKind::Mesh);

    // The first call copies the material in the slot and puts the copy in the renderer's own list,
    // so the shared list now shows the copy too. Later calls find it there and return the same
    // object.
    std::shared_ptr<Material> own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name(), "body (Instance)");
    EXPECT_EQ(own->shader(), shared->shader());
    EXPECT_EQ(a->materials()[1], nullptr);  // an empty slot stays empty
    EXPECT_EQ(a->sharedMaterial(), own);    // the copy is what the renderer draws with now
    EXPECT_EQ(a->material(), own);          // and is made once
    own->SetFloat("_Amount", 0.25f);
    // The write of 0.25 reached only the copy; the other renderer still draws with the untouched
    // original.
    EXPECT_EQ(shared->GetFloat("_Amount"), 1.0f);
    EXPECT_EQ(b->sharedMaterial(), shared);

    // New materials drop the copies; asking again copies the new ones.
    auto other = Mat("other", 0.5f);
    a->SetSharedMaterials({other});
    EXPECT_EQ(a->sharedMaterial(), other);
    // The name has a single suffix, so the copy was made from the newly set material and not from
    // an earlier copy.
    EXPECT_EQ(a->material()->name(), "other (Instance)");
    EXPECT_EQ(a->material()->GetFloat("_Amount"), 0.5f);
    player.Shutdown();
}

TEST(Rendering, PropertyBlocksAreCopiedInAndOut) {
    LogCapture log;
    Player player;
    auto* r = SceneObject::Create("r")->AddComponent<ParticleSystemRenderer>();
    EXPECT_EQ(r->kind(), RendererKind::ParticleSystem);
    EXPECT_FALSE(r->HasPropertyBlock());
    const int id = Shader::PropertyToID("_Offset");
    MaterialPropertyBlock block;
    block.SetFloat("_Other", 3.0f);  // whatever `block` held is replaced by the read
    // This renderer has no block yet, so the read has to empty the caller's block, including the
    // 3.0 just written.
    r->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.SetFloat(id, 0.75f);
    block.SetColor(Shader::PropertyToID("_Tint"), Color{0, 1, 0, 1});
    r->SetPropertyBlock(block);
    block.SetFloat(id, 9.0f);  // the renderer keeps its own copy
    EXPECT_TRUE(r->HasPropertyBlock());

    MaterialPropertyBlock read;
    r->GetPropertyBlock(read);
    // Setting took a copy at 0.75, so the caller's later 9.0 is not seen.
    EXPECT_EQ(read.GetFloat(id), 0.75f);
    EXPECT_EQ(read.GetFloat("_Offset"), 0.75f);
    EXPECT_EQ(read.GetColor(Shader::PropertyToID("_Tint")), (Color{0, 1, 0, 1}));
    EXPECT_EQ(read.GetFloat(Shader::PropertyToID("_Missing")), 0.0f);
    // A missing float also reads as 0, so HasFloat is the way to tell it from a stored zero.
    EXPECT_FALSE(read.HasFloat(Shader::PropertyToID("_Missing")));

    // Setting an empty block takes the renderer's block away; there is no separate call for it in
    // this test.
    r->SetPropertyBlock(MaterialPropertyBlock{});
    EXPECT_FALSE(r->HasPropertyBlock());
    player.Shutdown();
}

TEST(Rendering, PropertyBlocksHoldOneValuePerIdWhateverTheOrderTheyWereSet) {
    // The ids are requested as C, A, B, so neither the order of the names nor the order of setting
    // matches the other.
    const int ids[] = {Shader::PropertyToID("_BlockC"), Shader::PropertyToID("_BlockA"), Shader::PropertyToID("_BlockB")};
    MaterialPropertyBlock forward, backward;
    for (int i = 0; i < 3; ++i) forward.SetFloat(ids[i], static_cast<float>(i));
    // Each id gets the same number as in the forward loop, only in reverse order, so the blocks
    // may differ in nothing but insertion order, and equality must ignore that.
    for (int i = 2; i >= 0; --i) backward.SetFloat(ids[i], static_cast<float>(i));
    EXPECT_EQ(forward, backward);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(forward.GetFloat(ids[i]), static_cast<float>(i));
    forward.SetFloat(ids[1], 7.0f);  // replaced, not added
    EXPECT_EQ(forward.GetFloat(ids[1]), 7.0f);
    // One changed value is enough to make the blocks unequal; the same change to the other block
    // makes them equal again.
    EXPECT_FALSE(forward == backward);
    backward.SetFloat(ids[1], 7.0f);
    EXPECT_EQ(forward, backward);
    forward.SetVector(ids[0], Vector4{1, 2, 3, 4});  // kinds are kept apart
    EXPECT_EQ(forward.GetVector(ids[0]), (Vector4{1, 2, 3, 4}));
    // The float stored under this id was already 0, and adding a vector must not disturb it.
    EXPECT_EQ(forward.GetFloat(ids[0]), 0.0f);
    forward.Clear();
    EXPECT_TRUE(forward.isEmpty());
}

// Writes each visibility callback into a vector owned by the test. The component keeps only a
// pointer, so the vector must outlive it.
class VisibilityLog : public Component {
public:
    explicit VisibilityLog(std::vector<std::string>* log) : log_(log) {}

protected:
    void OnBecameVisible() override { log_->push_back("visible"); }
    void OnBecameInvisible() override { log_->push_back("invisible"); }

private:
    std::vector<std::string>* log_;
};

TEST(Rendering, VisibilityChangesReachTheComponentsOfTheRenderersObject) {
    LogCapture log;
    Player player;
    std::vector<std::string> events, otherEvents;
    SceneObject* o = SceneObject::Create("o");
    auto* r = o->AddComponent<TrailRenderer>();
    auto* listener = o->AddComponent<VisibilityLog>(&events);
    // The child writes to its own vector, so a callback passed down the hierarchy would be caught.
    SceneObject::Create("child", o)->AddComponent<VisibilityLog>(&otherEvents);
    EXPECT_EQ(r->kind(), RendererKind::Trail);

    r->SetVisible(true);
    r->SetVisible(true);  // no change, no call
    EXPECT_TRUE(r->isVisible());
    r->SetVisible(false);
    EXPECT_EQ(events, (std::vector<std::string>{"visible", "invisible"}));
    EXPECT_TRUE(otherEvents.empty());  // other objects' components are not told

    // A disabled listener still hears it; a disabled renderer is never visible.
    listener->SetEnabled(false);
    r->SetVisible(true);
    EXPECT_EQ(events.back(), "visible");
    // Disabling a visible renderer hides it and reports that once, as if SetVisible(false) had
    // been called.
    r->SetEnabled(false);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(events.back(), "invisible");
    r->SetVisible(true);
    EXPECT_FALSE(r->isVisible());
    // Visible, invisible, visible, invisible: showing the disabled renderer added no fifth entry.
    EXPECT_EQ(events.size(), 4u);
    // The event vectors are declared after the player and so would be destroyed before it.
    // Shutting down here means that late callbacks still find them alive.
    player.Shutdown();
}

}  // namespace
