// Shader property animation: dissolve in and out, random per-child values (the wave fade runs on
// real models in model_materials_test.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/engine_lua.h"
#include "model/model_lua.h"
#include "engine/lua/lua.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "model/model_object.h"
#include "model/material_property.h"
#include "resources/shader_manager.h"
#include "tests/engine/engine_test_util.h"

namespace {

using engine::Color;
using engine::Material;
using engine::SceneObject;

// Each test builds scene objects, adds a component or calls the property manager, steps frames
// with the player and then reads the values off the renderers. The Lua state gets the engine and
// model bindings, because one test drives the property manager from a script. TearDown shuts the
// player down while the Lua state and the shared material still exist, since members are destroyed
// only afterwards.
class MaterialProperty : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the first test, which creates its dissolve component by name through
        // the registry.
        RegisterMaterialPropertyComponents();
        lua.Start();
        BindEngineLua(lua.L());
        BindModelLua(lua.L());
        lua.DoString("calls = '' function callback(name) return function() calls = calls .. name .. ';' end end");
    }
    void TearDown() override { player.Shutdown(); }

    // An object whose child carries a skinned mesh with one material.
    SceneObject* Skinned(float amount) {
        SceneObject* o = SceneObject::Create("body");
        auto* r = SceneObject::Create("mesh", o)->AddComponent<engine::SkinnedMeshRenderer>();
        // The fixture keeps its own hold on the material put on the renderer, so a test can
        // compare this original with whatever the renderer carries later.
        shared = std::make_shared<Material>("skin");
        shared->SetFloat("_Amount", amount);
        r->SetSharedMaterial(shared);
        return o;
    }
    // Reads the material the renderer carries at the moment. Once a dissolve has swapped in a copy
    // this is the copy's value, while shared still shows the original's.
    float Amount(SceneObject* o) {
        return o->GetComponentInChildren<engine::SkinnedMeshRenderer>()->sharedMaterial()->GetFloat("_Amount");
    }
    engine::lua::LuaFunction Callback(const char* name) {
        lua.DoString(std::string("tmp = callback('") + name + "')");
        engine::lua::LuaFunction f = lua.GetFunction("tmp");
        lua.DoString("tmp = nil");
        return f;
    }
    std::string Calls() { return lua.GetTable("_G").Get("calls").ToString(); }

    engine_test::LogCapture capture;
    engine::Player player;
    engine::lua::LuaState lua;
    std::shared_ptr<Material> shared;
};

TEST_F(MaterialProperty, DissolveInAtSpeedTwoReachesZeroAfterOneSecondAndRemovesItself) {
    SceneObject* o = Skinned(0.5f);
    auto* d = static_cast<DissolveTime_Birth*>(engine::ComponentRegistry::AddByName(
        *o, "DissolveTime_Birth", nlohmann::json{{"m_fDestruktionSpeed", 2.0}}));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_fDestruktionSpeed, 2.0f);
    // The component removes itself during the test, so its life is watched through a Ref; the raw
    // pointer d must not be followed after the last tick.
    engine::Ref<DissolveTime_Birth> ref(d);
    // The dissolve starts from 1 and ignores the 0.5 already on the material. At speed 2 a frame
    // of 0.25 s takes off 0.25, so three frames give 0.75, 0.5 and 0.25, and the fourth gives 0.
    const float expected[] = {0.75f, 0.5f, 0.25f};
    for (float e : expected) {
        player.Tick(0.25);
        ASSERT_TRUE(ref);
        EXPECT_EQ(Amount(o), e);
    }
    player.Tick(0.25);
    EXPECT_EQ(Amount(o), 0.0f);
    EXPECT_FALSE(ref);  // gone at the end of the frame that reached 0
    EXPECT_EQ(shared->GetFloat("_Amount"), 0.5f);  // the object's own copy was driven
}

TEST_F(MaterialProperty, DissolveOutAtSpeedOneReachesOneAfterFourThirdsOfASecond) {
    SceneObject* o = Skinned(0.0f);
    engine::Ref<DissolveTime_Decease> ref(o->AddComponent<DissolveTime_Decease>());
    // At speed 1 the amount grows by 0.75 a second: 1.3 s gives 0.975. One more frame would make
    // 1.05, so the exact 1 checked below also shows that the value is capped.
    for (int i = 0; i < 13; ++i) player.Tick(0.1);  // 1.3 s
    ASSERT_TRUE(ref);
    EXPECT_NEAR(Amount(o), 0.975f, 1e-5f);
    player.Tick(0.1);  // 1.4 s: past 4/3
    EXPECT_EQ(Amount(o), 1.0f);
    EXPECT_FALSE(ref);
}

TEST_F(MaterialProperty, DissolveOnAnObjectWithoutASkinnedMeshSwitchesItselfOff) {
    SceneObject* o = SceneObject::Create("plain");
    auto mat = std::make_shared<Material>("m");
    mat->SetFloat("_Amount", 0.3f);
    // The object itself has a plain mesh renderer, which the dissolve must not take in place of a
    // skinned one.
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mat);
    // A skinned mesh on an inactive child does not count.
    SceneObject* hidden = SceneObject::Create("hidden", o);
    hidden->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMaterial(mat);
    hidden->SetActive(false);
    auto* birth = o->AddComponent<DissolveTime_Birth>();
    auto* death = o->AddComponent<DissolveTime_Decease>();
    player.Tick(0.25);
    player.Tick(0.25);
    EXPECT_FALSE(birth->enabled());
    EXPECT_FALSE(death->enabled());
    // Still the starting value after two frames: the component switched off without advancing its
    // time.
    EXPECT_EQ(birth->m_fTime, 1.0f);
    EXPECT_EQ(mat->GetFloat("_Amount"), 0.3f);
    // The same material pointer as before, so no copy was made for a renderer the dissolve cannot
    // use.
    EXPECT_EQ(o->GetComponent<engine::MeshRenderer>()->sharedMaterial(), mat);
}

// To match, a child must sit directly under the named object and carry the named material alone.
// "two" fails by its second material, "other" by the name and "deep" by being a grandchild;
// "empty" has no renderer and must simply be passed over.
TEST_F(MaterialProperty, RandomPropertyGivesEachMatchingDirectChildItsOwnValue) {
    SceneObject* props = SceneObject::Create("props");
    auto leaf = std::make_shared<Material>("leaf");
    auto bark = std::make_shared<Material>("bark");
    auto child = [&](const char* name, SceneObject* parent, std::vector<std::shared_ptr<Material>> mats) {
        auto* r = SceneObject::Create(name, parent)->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterials(std::move(mats));
        return r;
    };
    auto* a = child("a", props, {leaf});
    auto* b = child("b", props, {leaf});
    auto* two = child("two", props, {leaf, bark});
    auto* other = child("other", props, {bark});
    auto* deep = child("deep", a->sceneObject(), {leaf});
    SceneObject::Create("empty", props);
    const int phase = engine::Shader::PropertyToID("_Phase");
    // A value set beforehand shows that the call adds to a renderer's block and does not replace
    // it.
    engine::MaterialPropertyBlock kept;
    kept.SetFloat("_Keep", 5.0f);
    a->SetPropertyBlock(kept);

    // A fixed seed makes the two draws repeatable, so the check that they differ cannot fail by
    // chance.
    PropertyManager::Instance()->Seed(42);
    lua.DoString("PropertyManager.GetInstance():RandomProperty('props', 'leaf', '_Phase', 0.2, 0.8)");
    engine::MaterialPropertyBlock ba, bb;
    a->GetPropertyBlock(ba);
    b->GetPropertyBlock(bb);
    ASSERT_TRUE(ba.HasFloat(phase));
    ASSERT_TRUE(bb.HasFloat(phase));
    for (float v : {ba.GetFloat(phase), bb.GetFloat(phase)}) {
        EXPECT_GE(v, 0.2f);
        EXPECT_LE(v, 0.8f);
    }
    EXPECT_NE(ba.GetFloat(phase), bb.GetFloat(phase));
    EXPECT_EQ(ba.GetFloat("_Keep"), 5.0f);  // the renderer's other values stay
    EXPECT_FALSE(two->HasPropertyBlock());
    EXPECT_FALSE(other->HasPropertyBlock());
    EXPECT_FALSE(deep->HasPropertyBlock());
    // Both matching children share this material, so a value written to it would have been the
    // same for both; the values belong in the renderers' blocks.
    EXPECT_TRUE(leaf->floats().empty());  // no material was touched

    // An unknown object name has to be harmless; reaching the end of the test is the check.
    PropertyManager::Instance()->RandomProperty("nobody", "leaf", "_Phase", 0, 1);
}

}  // namespace
