// Material effects on real models from real bundles: the copy scheme and its restore, edits on
// skinned and plain objects, flash, blinks, fades, the dissolve, the burn, the wave fade, the
// refusals, and the Lua members.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "core/common_const.h"
#include "engine/engine_lua.h"
#include "engine/layer_mask.h"
#include "engine/lua/lua.h"
#include "engine/mesh.h"
#include "engine/time.h"
#include "model/material_property.h"
#include "model/model_lua.h"
#include "model/model_material_effects.h"
#include "model/model_object_manager.h"
#include "resources/shader_manager.h"
#include "tests/model/model_package.h"

namespace {

using namespace model_test;
using engine::Color;
using engine::Material;
using engine::SceneObject;
using MaterialPtr = std::shared_ptr<Material>;

// Serves as bundle name and template path. Models are created with the part after "model/", while
// the log messages checked below show the whole path.
const std::string kHero = "model/characters/hero";

// Puts an empty shader into the shader manager's list under its own name, so that lookups by name
// find it without a shader bundle.
std::shared_ptr<engine::Shader> Registered(const std::string& name) {
    auto sh = std::make_shared<engine::Shader>(name);
    ShaderManager::Instance()->mShaderList[name] = sh;
    return sh;
}

// A test makes a ready model with Hero or Ready, gives its renderers known materials, starts an
// effect and steps it with ModelFrame. It then looks at the renderer's current materials and
// property block, at the Lua string of finished callbacks and at the client log. The models come
// from bundles written in SetUp, so they load through the real resource path.
class ModelMaterials : public ModelPackageTest {
protected:
    void SetUp() override {
        NameModelLayers();
        RegisterModelMaterialEffectComponents();
        // Frames of half a second stay whole (the default cap is a third).
        engine::Time::SetMaximumDeltaTime(1.0);
        // Drops the shader lists an earlier test may have left; the registrations below must come
        // after it.
        ShaderManager::DestroyInstance();
        modelShader = Registered("Z9/Model");
        burnShader = Registered("Z9/ModelBurn");
        transparent = Registered("Z9/ModelTransparent");
        // Tells the manager which shader takes over when a model with the normal one has to become
        // see-through.
        ShaderManager::Instance()->mTransparentDic["Z9/Model"] = "Z9/ModelTransparent";
        Registered(BlinkObjectRimLight::kShaderName);
        Registered(WaveFadeObject::kShaderName);
        lua.Start();
        BindEngineLua(lua.L());
        BindModelLua(lua.L());
        // callback('a') returns a function that appends "a;" to calls, so the string shows which
        // callbacks ran, how often and in what order.
        lua.DoString("calls = '' function callback(name) return function() calls = calls .. name .. ';' end end");
        // The bundles are described first, then written to disk, and only then does the client
        // start and find them.
        Package();
        WritePackage();
        StartUp();
    }
    void TearDown() override { ShaderManager::DestroyInstance(); }

    void Package() {
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.3, 1, 0.3}}}}};
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "body", {{"SkinnedMeshRenderer", skin}})});
        // One bundle with several templates. "wolf" has a skinned mesh; "props" has two plain mesh
        // renderers and no skinned one, which makes it the model that most effects refuse.
        Bundle("model/monster", [&](engine::BundleWriter& w) {
            ASSERT_TRUE(w.AddTemplate("wolf", {Node(-1, "wolf"), Node(0, "fur", {{"SkinnedMeshRenderer", skin}})}));
            ASSERT_TRUE(w.AddTemplate("props", {Node(-1, "props"), Node(0, "a", {{"MeshRenderer", nlohmann::json::object()}}),
                                                Node(0, "b", {{"MeshRenderer", nlohmann::json::object()}})})) << w.error();
            ASSERT_TRUE(w.AddTemplate("lamp", {Node(-1, "lamp"), Node(0, "glass", {{"MeshRenderer", nlohmann::json::object()}})}));
        });
        Bundle("model/material/dissolve", [](engine::BundleWriter& w) {
            bf::MaterialData d;
            d.shader = "Z9/ModelEffect/Dissolve";
            d.floats = {{"_Disslove", 0.0f}};
            ASSERT_TRUE(w.AddMaterial("dissolve", d));
            w.SetMainAsset("dissolve");
        });
        bf::ManifestData m;
        m.bundles = {{kHero, {}}, {"model/monster", {}}};
        Manifest(m);
    }

    // One frame of the main loop as far as models go.
    void ModelFrame(double seconds = 0.1) {
        // The engine frame runs first, then the managers' updates, then their late updates.
        // Effects that are components advance in the first call, those the model drives itself in
        // the manager calls, so a test has to run the whole sequence.
        env.Frame(1, seconds);
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    // A ready model of the look; its renderers get the given materials.
    ModelObject* Ready(int key, EntityType type, const std::string& res) {
        ModelObject* m = ModelObjectManager::Instance()->CreateModelObject(key, type, res, {}, false, "", {}, {}, {});
        // Creation finishes some frames after the request, so frames are run until the object is
        // there. The bound of 200 turns a model that never loads into a failed check and not an
        // endless loop.
        for (int i = 0; i < 200 && !m->IsCompleteCreateRealObject(); ++i) ModelFrame();
        EXPECT_TRUE(m->IsCompleteCreateRealObject());
        return m;
    }
    // The colour and the intensity of 1 are the raw values that the tests expect to find again
    // after an effect.
    MaterialPtr Mat(const std::string& name, const std::shared_ptr<engine::Shader>& sh = nullptr) {
        auto m = std::make_shared<Material>(name, sh ? sh : modelShader);
        m->SetColor(Color{0.2f, 0.4f, 0.6f, 1.0f});
        m->SetFloat("_intensity", 1.0f);
        return m;
    }
    // Points body and raws at the new model. After a second call, Current() and raws speak of the
    // second hero, so a test that still needs the first one's renderer must keep its own pointer.
    ModelObject* Hero(int key = 1, int materials = 1) {
        ModelObject* m = Ready(key, EntityType::MainRole, "characters/hero");
        body = m->GetInstance().Renderer();
        raws.clear();
        for (int i = 0; i < materials; ++i) raws.push_back(Mat("body" + std::to_string(i)));
        body->SetSharedMaterials(raws);
        return m;
    }
    // Looks at what the renderer carries now, a raw material or an effect's copy; comparing it
    // with raws tells which.
    MaterialPtr Current(int i = 0) { return body->sharedMaterials()[i]; }
    std::string Calls() { return lua.GetTable("_G").Get("calls").ToString(); }
    engine::lua::LuaFunction Callback(const std::string& name) {
        // The closure passes through a global that is cleared again, so only the returned handle
        // keeps it alive.
        lua.DoString("tmp = callback('" + name + "')");
        engine::lua::LuaFunction f = lua.GetFunction("tmp");
        lua.DoString("tmp = nil");
        return f;
    }
    // Closes the log to read it in full, then opens it again so that later messages are still
    // recorded.
    std::string ClientLog() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    engine::lua::LuaState lua;
    std::shared_ptr<engine::Shader> modelShader, burnShader, transparent;
    // Not owned: the renderer belongs to the scene object of the hero made last.
    engine::SkinnedMeshRenderer* body = nullptr;
    // Holding the raw materials here keeps them reachable after an effect has replaced them on the
    // renderer.
    std::vector<MaterialPtr> raws;
};

TEST_F(ModelMaterials, TheFirstEditCopiesOnceAndSetNormalEffectPutsTheSavedMaterialsAndBlockBack) {
    ModelObject* hero = Hero(1, 2);
    engine::MaterialPropertyBlock block;
    block.SetFloat("_Keep", 5.0f);
    body->SetPropertyBlock(block);

    // The first edit replaces both materials with copies, though neither was asked for by index;
    // later edits must reuse these copies.
    hero->ChangeMaterialColor("_Color", Color{1, 0, 0, 1});
    const MaterialPtr copy0 = Current(0), copy1 = Current(1);
    ASSERT_NE(copy0, raws[0]);
    ASSERT_NE(copy1, raws[1]);
    EXPECT_EQ(copy0->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(raws[0]->color(), (Color{0.2f, 0.4f, 0.6f, 1.0f}));  // the shared look is untouched
    hero->ChangeMaterialFloat("_intensity", 3.0f);
    EXPECT_EQ(Current(0), copy0);  // no second copy
    // The second material changed too: an edit goes to each copy of the look.
    EXPECT_EQ(copy1->GetFloat("_intensity"), 3.0f);
    EXPECT_EQ(hero->GetCopyMaterials(), (std::vector<MaterialPtr>{copy0, copy1}));
    EXPECT_TRUE(hero->MaterialHasProperty("_Color"));
    EXPECT_FALSE(hero->MaterialHasProperty("_Nope"));
    // The part lookup goes by the material's name: "face" finds "body_face".
    copy1->SetName("body_face");
    EXPECT_EQ(hero->GetPartElementMat("face"), copy1);

    body->SetPropertyBlock({});
    hero->SetNormalEffect();
    EXPECT_EQ(body->sharedMaterials(), raws);
    // The restore destroys the copies, which would otherwise pile up with each effect. The test's
    // own pointers keep them readable for this check.
    EXPECT_TRUE(copy0->destroyed());
    EXPECT_TRUE(copy1->destroyed());
    // Two materials: no block was saved, so the renderer's stays as it is.
    EXPECT_FALSE(body->HasPropertyBlock());

    // A one-material look saves its block and gets it back.
    ModelObject* other = Hero(2, 1);
    // The block has to be set before the first edit, since that is when it is saved together with
    // the raw material.
    body->SetPropertyBlock(block);
    other->ChangeMaterialShader(transparent);
    EXPECT_EQ(Current()->shader(), transparent);
    // Emptied in between, so a "_Keep" found afterwards can only come from the saved block.
    body->SetPropertyBlock({});
    other->SetNormalEffect();
    engine::MaterialPropertyBlock back;
    body->GetPropertyBlock(back);
    EXPECT_EQ(back.GetFloat("_Keep"), 5.0f);
    EXPECT_EQ(Current(), raws[0]);
    EXPECT_EQ(raws[0]->shader(), modelShader);
}

// Without a skinned mesh there is no saved look to go back to. Each renderer gets a material of
// its own, and the model is marked as unfit for the pool, so a recoloured object never reaches
// another user.
TEST_F(ModelMaterials, PlainMeshEditsWriteTheRenderersOwnMaterialsAndTheObjectIsDestroyedOnRelease) {
    ModelObject* props = Ready(1, EntityType::Item, "monster/props");
    const MaterialPtr shared = Mat("stone");
    auto meshes = props->GetInstanceObj()->GetComponentsInChildren<engine::MeshRenderer>();
    ASSERT_EQ(meshes.size(), 2u);
    for (auto* r : meshes) r->SetSharedMaterial(shared);
    EXPECT_TRUE(props->MaterialHasProperty("_Color"));
    props->ChangeMaterialColor("_Color", Color{0, 1, 0, 1});
    for (auto* r : meshes) {
        EXPECT_NE(r->sharedMaterial(), shared);
        EXPECT_EQ(r->sharedMaterial()->color(), (Color{0, 1, 0, 1}));
    }
    EXPECT_EQ(shared->color().g, 0.4f);
    EXPECT_FALSE(props->mCanCacheInstance);
    // Taken before the release, because it reads as null once the object is destroyed, where a
    // plain pointer would dangle.
    engine::Ref<SceneObject> object(props->GetInstanceObj());
    props->Destroy(true);
    // The object is looked for only after a further frame has run.
    ModelFrame();
    EXPECT_EQ(object.Get(), nullptr);
}

TEST_F(ModelMaterials, AMissingRawMaterialIsLoggedAndLeavesTheRendererAlone) {
    ModelObject* hero = Hero();
    // The material counts as destroyed although raws still holds the pointer, which is the state
    // the model has to recognise.
    engine::DestroyAsset(raws[0].get());
    // With no raw material to save, the edit makes no copy; otherwise there would be nothing to
    // restore later.
    hero->ChangeMaterialColor("_Color", Color{1, 0, 0, 1});
    EXPECT_EQ(Current(), raws[0]);
    hero->SetNormalEffect();
    EXPECT_EQ(Current(), raws[0]);
    // Gone after the copies were made: the model stays on its copies.
    ModelObject* other = Hero(2);
    other->ChangeMaterialColor("_Color", Color{1, 0, 0, 1});
    const MaterialPtr copy = Current();
    engine::DestroyAsset(raws[0].get());
    // Going back would put a destroyed material on the renderer, so the copy stays in use and must
    // not be destroyed either.
    other->SetNormalEffect();
    EXPECT_EQ(Current(), copy);
    EXPECT_FALSE(copy->destroyed());
    const std::string log = ClientLog();
    EXPECT_NE(log.find("Model TrySaveRawMats failed, raw material is null. model/characters/hero"), std::string::npos);
    EXPECT_NE(log.find("Model SetNormalEffect failed. raw material is null. model/characters/hero"), std::string::npos);
}

TEST_F(ModelMaterials, AlphaGoesThroughTheBlockForOneMaterialAndTheTransparentShaderOtherwise) {
    ModelObject* one = Hero(1, 1);
    // One material: the renderer's block gets the material's own colour with only the alpha
    // changed, (0.2, 0.4, 0.6) with 0.5. The material and its shader stay shared.
    one->ChangeMaterialAlpha2(0.5f);
    EXPECT_EQ(Current(), raws[0]);  // no copy
    engine::MaterialPropertyBlock block;
    body->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor(ShaderManager::ColorId), (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(raws[0]->shader(), modelShader);
    // Released: the block's alpha goes back to 1 before the object is parked.
    engine::SkinnedMeshRenderer* parked = body;
    one->Destroy(true);
    parked->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor(ShaderManager::ColorId).a, 1.0f);

    ModelObject* two = Hero(2, 2);
    // With two materials the alpha goes into copies instead, and these change to the transparent
    // shader registered for the model shader.
    two->ChangeMaterialAlpha2(0.25f);
    EXPECT_NE(Current(0), raws[0]);
    EXPECT_EQ(Current(0)->shader(), transparent);
    EXPECT_EQ(Current(1)->color().a, 0.25f);
}

TEST_F(ModelMaterials, FlashSwingsOnTheRealClockAndClosingPutsTheRawColourBack) {
    ModelObject* hero = Hero(1, 2);
    const Color src{1, 1, 1, 1}, dst{1, 0, 0, 1};
    hero->OpenFlashEffect(src, dst, 2.0f);
    // The clock is set directly and the frame has no length, so a colour change can only come from
    // the real-time clock. With a speed of 2 the swing is at dst at 0.25 s and at src at 0.75 s.
    env.player->SetRealtimeSinceStartup(0.25);
    env.player->Tick(0.0);
    EXPECT_EQ(Current(0)->color(), dst);
    EXPECT_EQ(Current(1)->color(), dst);
    env.player->SetRealtimeSinceStartup(0.75);
    env.player->Tick(0.0);
    EXPECT_EQ(Current(1)->color(), src);
    hero->CloseFlashEffect();
    EXPECT_EQ(Current(0)->color(), (Color{0.2f, 0.4f, 0.6f, 1.0f}));
    // Back to the moment that showed dst before: a flash still running would write it again.
    env.player->SetRealtimeSinceStartup(0.25);
    env.player->Tick(0.0);
    EXPECT_EQ(Current(0)->color(), (Color{0.2f, 0.4f, 0.6f, 1.0f}));

    // Without "_Color" nothing changes.
    ModelObject* plain = Hero(2, 1);
    // A material without "_Color": the flash must log its warning and not add the property.
    auto bare = std::make_shared<Material>("bare", modelShader);
    body->SetSharedMaterial(bare);
    plain->OpenFlashEffect(src, dst, 2.0f);
    env.player->Tick(0.0);
    EXPECT_FALSE(Current()->HasProperty("_Color"));
    EXPECT_NE(ClientLog().find("Material doesn't have _Color property, can't use flashobject component!"),
              std::string::npos);
}

TEST_F(ModelMaterials, BlinkRisesOnTheUnscaledClockAndEndsAtOne) {
    ModelObject* hero = Hero();
    // The frames before were 0.1 s long: the step at the start already counts one of them.
    auto run = [&](float duration, int frames) {
        hero->SetBlinkEffect(duration, 1.0f, 6.0f);
        // The first entry is what starting the blink wrote, before a frame has run; entry i is the
        // value after i frames.
        std::vector<float> seen{Current()->GetFloat("_intensity")};
        for (int i = 0; i < frames; ++i) {
            ModelFrame(0.1);
            seen.push_back(Current()->GetFloat("_intensity"));
        }
        return seen;
    };
    // At 0.3 s the step that writes 1.993 reaches the end and writes 1; a longer blink shows it.
    std::vector<float> seen = run(0.3f, 2);
    EXPECT_FLOAT_EQ(seen[0], 1.0f);
    EXPECT_NEAR(seen[1], 1.499f, 1e-3);
    EXPECT_FLOAT_EQ(seen[2], 1.0f);
    seen = run(0.4f, 3);
    EXPECT_NEAR(seen[2], 1.993f, 1e-3);
    EXPECT_FLOAT_EQ(seen[3], 1.0f);
    // A value the blink would not write: if it survives a frame, nothing is writing any more.
    Current()->SetFloat("_intensity", 4.0f);
    ModelFrame(0.1);
    EXPECT_EQ(Current()->GetFloat("_intensity"), 4.0f);  // stopped

    hero->SetBlinkEffect(0.3f, 1.0f, 6.0f);
    ModelFrame(0.1);
    // Stopping midway puts the intensity back to 1 at once, without waiting for a frame.
    hero->StopBlinkEffect();
    EXPECT_EQ(Current()->GetFloat("_intensity"), 1.0f);
}

TEST_F(ModelMaterials, RimLightFadesInSwingsAndFadesOutThenTheRawMaterialsComeBack) {
    ModelObject* hero = Hero();
    // A frame of 0.05 s first, so that the last frame before the effect is as long as the ones
    // after it.
    ModelFrame(0.05);
    const Color src{0, 0, 1, 1}, dst{1, 0, 0, 1};
    hero->SetBlinkEffectRimLight(0.3f, 2.0f, src, dst);
    EXPECT_EQ(Current()->shader()->name(), BlinkObjectRimLight::kShaderName);
    EXPECT_EQ(Current()->GetFloat("_RimPower"), 2.0f);
    // A component attached to nothing and without a model; it serves only to ask for the colour at
    // a given time.
    BlinkObjectRimLight probe;
    probe.SetArg(0.3f, nullptr, src, dst, 2.0f);
    // One full sine wave fits into the duration of 0.3 s.
    const float speed = 2.0f * std::numbers::pi_v<float> / 0.3f;
    auto blend = [](Color a, Color c, float k) {
        return Color{a.r + (c.r - a.r) * k, a.g + (c.g - a.g) * k, a.b + (c.b - a.b) * k, a.a + (c.a - a.a) * k};
    };
    const Color black{0, 0, 0, 1};
    // One sample from each stretch of the wave. At 0.05 s the sine is about 0.866, which fades in
    // from black to src. At 0.15 s it is 0, so the colour is halfway between dst and src. At 0.27
    // s it is about -0.588, and dst is on its way out to black.
    const struct {
        float t;
        Color want;
    } phases[] = {
        {0.05f, blend(black, src, std::clamp(std::sin(0.05f * speed), 0.0f, 1.0f))},
        {0.15f, blend(dst, src, std::clamp(std::sin(0.15f * speed) * 0.5f + 0.5f, 0.0f, 1.0f))},
        {0.27f, blend(black, dst, std::clamp(-std::sin(0.27f * speed), 0.0f, 1.0f))},
    };
    for (const auto& p : phases) {
        const Color got = probe.ColorAt(p.t);
        EXPECT_NEAR(got.r, p.want.r, 1e-5) << p.t;
        EXPECT_NEAR(got.b, p.want.b, 1e-5) << p.t;
    }
    // Frames of 0.05 s: the colour written at 0.05 s and at 0.15 s.
    std::vector<Color> written;
    // Seven frames make 0.35 s, past the duration of 0.3 s, so the effect has ended and the raw
    // material is back by the last one.
    for (int i = 0; i < 7; ++i) {
        ModelFrame(0.05);
        written.push_back(Current()->GetColor("_RimColor"));
    }
    // Blue is checked because black and src have the same red, so red would show nothing here.
    EXPECT_NEAR(written[0].b, phases[0].want.b, 1e-4);
    EXPECT_NEAR(written[2].r, phases[1].want.r, 1e-3);
    EXPECT_NEAR(written[2].b, phases[1].want.b, 1e-3);
    EXPECT_EQ(Current(), raws[0]);
    EXPECT_EQ(Current()->shader(), modelShader);
}

TEST_F(ModelMaterials, FadeWritesTheEndAlphaAndCallsBackOnce) {
    ModelObject* hero = Hero(1, 1);
    // From 1 to 0 in 2 s each half-second frame takes off 0.25, and the fourth reaches the end.
    // The fifth frame shows that the alpha stays there and that the callback does not run again.
    hero->SetFadeOutEffect(1.0f, 0.0f, 2.0f, Callback("fade"));
    engine::MaterialPropertyBlock block;
    std::vector<float> alphas;
    for (int i = 0; i < 5; ++i) {
        ModelFrame(0.5);
        body->GetPropertyBlock(block);
        alphas.push_back(block.GetColor(ShaderManager::ColorId).a);
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(Current(), raws[0]);  // through the block, no copy
    EXPECT_EQ(Calls(), "fade;");

    // A second fade mid-way restarts from its begin and lets the first callback go uncalled.
    ModelObject* two = Hero(2, 2);
    // The test keeps its own handle to see that the restart lets the function go: the handle reads
    // as dead although the test still holds it.
    engine::lua::LuaFunction first = Callback("first");
    two->SetFadeOutEffect(1.0f, 0.0f, 2.0f, first);
    ModelFrame(0.5);
    EXPECT_EQ(Current(1)->color().a, 0.75f);
    EXPECT_EQ(Current(1)->shader(), transparent);
    // The new fade ignores the 0.75 reached so far: from 0.8 to 0.4 in 1 s gives 0.6 after half a
    // second and 0.4 at the end.
    two->SetFadeOutEffect(0.8f, 0.4f, 1.0f, Callback("second"));
    EXPECT_FALSE(first.IsAlive());
    ModelFrame(0.5);
    EXPECT_FLOAT_EQ(Current(1)->color().a, 0.6f);
    ModelFrame(0.5);
    ModelFrame(0.5);
    EXPECT_FLOAT_EQ(Current(1)->color().a, 0.4f);
    EXPECT_EQ(Calls(), "fade;second;");
}

TEST_F(ModelMaterials, DissolveEndsByItsDirectionAndDestroysTheCopiesItReplaces) {
    ModelObject* hero = Hero(1, 1);
    auto tex = std::make_shared<engine::Texture2D>("skin", 2, 2);
    raws[0]->SetMainTexture(tex);
    hero->ChangeMaterialFloat("_intensity", 2.0f);  // copies exist before the dissolve
    const MaterialPtr copy = Current();
    const std::string path = "model_and_effect/model/material/dissolve";
    // With a speed of 0 the end test is "at or below the end value". 0.2 is already below 0.5, so
    // the first frame finishes the dissolve.
    hero->SetDynamicDissloveEffect(0.0f, 0.2f, 0.5f, {1, 2, 3, 4}, path, Callback("below"));
    // The copies left by the earlier edit are replaced by the dissolve material and have to be
    // destroyed, but the raw material must survive for the restore.
    EXPECT_TRUE(copy->destroyed());
    EXPECT_FALSE(raws[0]->destroyed());
    // The dissolve material comes from its own bundle, so the skin's texture has to be carried
    // over to it.
    EXPECT_EQ(Current()->mainTexture(), tex);
    EXPECT_EQ(Current()->GetFloat("_Disslove"), 0.2f);
    EXPECT_EQ(Current()->GetVector("_ZeroPos"), (engine::Vector4{1, 2, 3, 4}));
    ModelFrame();
    EXPECT_EQ(Calls(), "below;");

    struct Case {
        float speed, start, end;
        bool ends;
    } cases[] = {{0.0f, 0.8f, 0.5f, false}, {0.1f, 0.8f, 0.5f, true}, {0.25f, 0.0f, 1.0f, false}};
    for (const Case& c : cases) {
        lua.DoString("calls = ''");
        hero->SetDynamicDissloveEffect(c.speed, c.start, c.end, {}, path, Callback("x"));
        ModelFrame();
        EXPECT_EQ(Calls(), c.ends ? "x;" : "") << c.speed << " " << c.start;
    }
    // One frame of 0.1 s added the whole 0.25: the speed counts per frame, not per second. The
    // fourth frame therefore reaches 1, and the one after it must not call back again.
    EXPECT_FLOAT_EQ(Current()->GetFloat("_Disslove"), 0.25f);
    for (int i = 0; i < 4; ++i) ModelFrame();
    EXPECT_EQ(Calls(), "x;");

    // A bundle that does not load, or a path the check refuses, starts nothing.
    lua.DoString("calls = ''");
    // The component stays on the object after earlier runs, so a refused start must leave it
    // switched off and not running with its old values.
    auto* dissolve = hero->GetInstanceObj()->GetComponent<DynamicDisslove>();
    for (const std::string bad : {"model_and_effect/model/material/none", "model_and_effect/../secret"}) {
        hero->SetDynamicDissloveEffect(0.1f, 0.0f, 0.5f, {}, bad, Callback("bad"));
        EXPECT_FALSE(dissolve->enabled());
        ModelFrame();
    }
    EXPECT_EQ(Calls(), "");
    EXPECT_NE(ClientLog().find("SyncResLoader: LoadMaterialFromBundle Failed. filePath = model_and_effect/../secret"),
              std::string::npos);
}

TEST_F(ModelMaterials, BurnWritesTheThresholdOfMonstersWithABurnShader) {
    ModelObject* wolf = Ready(1, EntityType::Monster, "monster/wolf");
    engine::SkinnedMeshRenderer* fur = wolf->GetInstance().Renderer();
    fur->SetSharedMaterial(Mat("fur", burnShader));
    // Gives -1 when the block holds no threshold, so that "never written" differs from a written
    // 0.
    auto threshold = [&] {
        engine::MaterialPropertyBlock b;
        fur->GetPropertyBlock(b);
        return b.HasFloat(engine::Shader::PropertyToID("_DissolveThreshold"))
                   ? b.GetFloat(engine::Shader::PropertyToID("_DissolveThreshold"))
                   : -1.0f;
    };
    // A duration of 0 writes the starting threshold and nothing more.
    wolf->ShowModelBurn(0.0f);
    EXPECT_EQ(threshold(), 0.0f);
    // Over 2 s a half-second frame adds 0.25. The threshold stops at 1, and the burn time goes
    // back to 0 when it is done.
    wolf->ShowModelBurn(2.0f);
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        ModelFrame(0.5);
        seen.push_back(threshold());
    }
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(wolf->mBurnTime, 0.0f);

    // An NPC, or a shader that is no burn shader, gets nothing.
    ModelObject* npc = Ready(2, EntityType::NPC, "monster/wolf");
    npc->GetInstance().Renderer()->SetSharedMaterial(Mat("fur", burnShader));
    npc->ShowModelBurn(0.0f);
    EXPECT_FALSE(npc->GetInstance().Renderer()->HasPropertyBlock());
    // Here the type is right and the shader is the normal one.
    ModelObject* plain = Ready(3, EntityType::Monster, "monster/wolf");
    plain->GetInstance().Renderer()->SetSharedMaterial(Mat("fur"));
    plain->ShowModelBurn(0.0f);
    EXPECT_FALSE(plain->GetInstance().Renderer()->HasPropertyBlock());
}

TEST_F(ModelMaterials, EachEffectRefusesAModelWithoutTheRendererItNeeds) {
    // A monster, so that the burn is refused for the missing skinned mesh and not for the entity
    // type.
    ModelObject* props = Ready(1, EntityType::Monster, "monster/props");
    for (auto* r : props->GetInstanceObj()->GetComponentsInChildren<engine::MeshRenderer>()) r->SetSharedMaterial(Mat("stone"));
    const engine::lua::LuaFunction none;
    // Pairs each call with the warning it must log. The calls run first and the log is read once
    // afterwards, so the warnings are counted over the whole table.
    const struct {
        std::function<void()> call;
        std::string warning;
    } table[] = {
        {[&] { props->OpenFlashEffect({}, {}, 2.0f); }, "Null object or no SkinMeshRender, not support FlashEffect!!!"},
        {[&] { props->SetBlinkEffect(0.3f, 1.0f, 6.0f); }, "Null object or multi meshrender, not support BlinkEffect!!!"},
        {[&] { props->SetBlinkEffectUseCustomFrame(); }, "Null object or multi meshrender, not support BlinkEffect!!!"},
        {[&] { props->SetBlinkEffectRimLight(0.3f, 1.0f, {}, {}); }, "Null object or multi meshrender, not support BlinkEffect!!!"},
        {[&] { props->SetFadeOutEffect(1.0f, 0.0f, 1.0f, none); }, "Null object or no SkinMeshRender, not support FadeOutEffect!!!"},
        {[&] { props->SetWaveFadeEffect(1.0f, 1.0f, 1.0f, none); }, "Null object or no SkinMeshRender, not support WaveFadeEffect!!!"},
        {[&] { props->SetDynamicDissloveEffect(0.1f, 0, 1, {}, "model_and_effect/model/material/dissolve", none); },
         "Null object or no SkinMeshRender, not support DynamicDissloveEffect!!!"},
        {[&] { props->ShowModelBurn(0.0f); }, "Null OIbject or no SkinMeshRender, sceneKey = 1, model/monster/props"},
    };
    for (const auto& row : table) row.call();
    const std::string log = ClientLog();
    for (const auto& row : table) {
        // Three rows share the blink warning word for word, so that text must appear three times.
        const int want = row.warning.find("BlinkEffect") != std::string::npos ? 3 : 1;
        EXPECT_EQ(Count(log, row.warning), want) << row.warning;
    }
    ModelFrame();
    // A refused effect changes nothing: the model may still be pooled, and no effect component was
    // left on the object.
    EXPECT_TRUE(props->mCanCacheInstance);
    EXPECT_EQ(props->GetInstanceObj()->GetComponent<FlashObject>(), nullptr);
    EXPECT_EQ(props->GetInstanceObj()->GetComponent<FadeOutObject>(), nullptr);
    // The custom-frame blink without a list warns and stays off.
    ModelObject* hero = Hero(2);
    // The frame list is static and shared by the class, so this holds only as long as no earlier
    // test leaves one set.
    hero->SetBlinkEffectUseCustomFrame();
    EXPECT_FALSE(hero->GetInstanceObj()->GetComponent<BlinkObjectCustomFrame>()->enabled());
    EXPECT_NE(ClientLog().find("Set custom frame list before use BlinkObjectCustomFrame effect !!!"), std::string::npos);
}

TEST_F(ModelMaterials, CustomFramesRampBetweenKeysAndBadListsAreRefused) {
    const std::vector<int> frames{2, 4};
    const std::vector<float> values{3.0f, 1.0f};
    const std::vector<int> down{3, 1};
    const std::vector<float> negative{1.0f, -1.0f};
    const std::vector<float> one{1.0f};
    // Four refusals in turn: lists of different length, frames that go down, a negative intensity
    // and a missing list. None of them may leave a list behind.
    BlinkObjectCustomFrame::SetCustomeFrameList(&frames, &one);
    BlinkObjectCustomFrame::SetCustomeFrameList(&down, &values);
    BlinkObjectCustomFrame::SetCustomeFrameList(&frames, &negative);
    BlinkObjectCustomFrame::SetCustomeFrameList(nullptr, &values);
    EXPECT_FALSE(BlinkObjectCustomFrame::HasFrameList());
    const std::string log = ClientLog();
    EXPECT_NE(log.find("frameList count = 2, intensityList count = 1 !!!"), std::string::npos);
    EXPECT_NE(log.find("SetCustomeFrameList: frameList must increase progressively"), std::string::npos);
    EXPECT_NE(log.find("SetCustomeFrameList: intensityList element must big or equal than zero!!!"), std::string::npos);

    // Frame 2 has intensity 3 and frame 4 has 1. The ramp climbs from 1, so frame 1 gives 2, frame
    // 2 gives 3, frame 3 falls to 2 and frame 4 ends at 1, where it stays.
    BlinkObjectCustomFrame::SetCustomeFrameList(&frames, &values);
    ModelObject* hero = Hero();
    hero->SetBlinkEffectUseCustomFrame();
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        ModelFrame();
        seen.push_back(Current()->GetFloat("_intensity"));
    }
    // Cleared because the static list would otherwise reach the tests that expect none.
    BlinkObjectCustomFrame::ClearCustomeFrameList();
    EXPECT_EQ(seen, (std::vector<float>{2.0f, 3.0f, 2.0f, 1.0f, 1.0f}));
}

TEST_F(ModelMaterials, TheWaveFadeRunsOnTheModelsCopiesAndEndsWithTheNormalMaterials) {
    ModelObject* hero = Hero();
    hero->SetWaveFadeEffect(3.0f, 4.0f, 1.0f, Callback("wave"));
    auto* fade = hero->GetInstanceObj()->GetComponent<WaveFadeObject>();
    ASSERT_NE(fade, nullptr);
    // Held by the test, so that the copy can still be asked whether it was destroyed after the
    // fade has dropped it.
    const MaterialPtr copy = Current();
    EXPECT_NE(copy, raws[0]);
    EXPECT_EQ(copy->GetFloat("_WavePower"), 3.0f);
    // Half of the 1 s duration leaves an alpha of 0.5. The three frames that follow run past the
    // end, and "wave;" must still appear once.
    ModelFrame(0.5);
    EXPECT_EQ(copy->color().a, 0.5f);
    for (int i = 0; i < 3; ++i) ModelFrame(0.5);
    EXPECT_EQ(Current(), raws[0]);
    EXPECT_TRUE(copy->destroyed());
    EXPECT_EQ(Calls(), "wave;");

    // A restart lets the first callback go uncalled; a duration of 0 ends in the first frame.
    engine::lua::LuaFunction first = Callback("first");
    hero->SetWaveFadeEffect(3.0f, 4.0f, 2.0f, first);
    // The restart releases the first callback unused, and its duration of 0 finishes in the next
    // frame instead of dividing time by nothing.
    hero->SetWaveFadeEffect(3.0f, 4.0f, 0.0f, Callback("zero"));
    EXPECT_FALSE(first.IsAlive());
    ModelFrame(0.5);
    EXPECT_EQ(Calls(), "wave;zero;");
    EXPECT_EQ(Current(), raws[0]);
    // Without a model there is nothing to fade, so the component switches itself off.
    fade->SetArg(nullptr, 1.0f, 1.0f, 1.0f, Callback("never"));
    EXPECT_FALSE(fade->enabled());

    // Released mid-fade: the fade ends and the record's next user is left alone.
    hero->SetWaveFadeEffect(1.0f, 1.0f, 2.0f, Callback("lost"));
    ModelFrame(0.5);
    engine::Ref<SceneObject> parked(hero->GetInstanceObj());
    // Releasing ends the fade without its callback. The next hero may get the same object, so a
    // fade still running would change the new user's materials.
    hero->Destroy(true);
    ModelObject* next = Hero(2);
    ModelFrame(0.5);
    ModelFrame(0.5);
    EXPECT_EQ(next->GetInstance().Renderer()->sharedMaterial(), raws[0]);
    EXPECT_EQ(raws[0]->color().a, 1.0f);
    EXPECT_EQ(Calls(), "wave;zero;");
}

TEST_F(ModelMaterials, LuaReachesTheFamilyAndAnEndCallbackMayReleaseItsModel) {
    Hero(1, 1);
    // The script goes through the members as a game script would: the colour is a plain table, and
    // the fade callback destroys the model that is running the fade. The last call passes a string
    // where a number belongs, which has to arrive as a Lua error that pcall catches.
    lua.DoString(
        "m = ModelObjectManager.GetInstance():GetModelObject(1)\n"
        "m:ChangeMaterialColor('_Color', {r = 1, g = 0, b = 0, a = 1})\n"
        "hasColor = m:MaterialHasProperty('_Color')\n"
        "all = #m:GetAllElementMat()\n"
        "m:SetNormalEffect()\n"
        "m:SetFadeOutEffect(1, 0, 0.5, function() calls = calls .. 'gone;' m:Destroy() end)\n"
        "ok, err = pcall(function() m:SetBlinkEffect('fast', 1, 6) end)");
    auto g = lua.GetTable("_G");
    EXPECT_TRUE(g.Get("hasColor").AsBool());
    EXPECT_EQ(g.Get("all").ToString(), "1");
    EXPECT_FALSE(g.Get("ok").AsBool());
    // The colour edit was undone before the fade, and a fade with one material goes through the
    // block, so the renderer carries the raw material.
    EXPECT_EQ(Current(), raws[0]);
    // The fade lasts 0.5 s, so the first frame ends it and the callback releases the model in the
    // middle of the update. The second frame shows that nothing still works on the released model.
    ModelFrame(0.5);
    ModelFrame(0.5);
    EXPECT_EQ(Calls(), "gone;");
    EXPECT_EQ(ModelObjectManager::Instance()->GetModelObjectCount(), 0);
}

}  // namespace
