// The chain's sub-effects and the rest of the switchboard as scripts drive them with the client's
// own registrations, over a real model bundle: end callbacks, the motion blur's SetArg, the depth
// of field following a model, circle shadows, every pass in one frame, and wrong arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/lua/lua.h"
#include "model/model_object_manager.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "tests/model/model_package.h"

namespace {

using namespace model_test;
using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::Vector3;

// The "model/" prefix belongs to the bundle name; Hero() cuts those six characters off before it
// hands the rest to the Lua call.
const std::string kHero = "model/characters/hero";
constexpr const char* kDof = "Hidden/DepthOfFiled";

const char* const kShaders[] = {"Hidden/BloomFog",
                                "Z9/ScreenEffect/Colour_ScreenEffect_Shader",
                                kDof,
                                "Hidden/Lutify_2D",
                                "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader",
                                "Z9/FX/ScreenWaterWaveEffect",
                                "Z9/FX/ScreenFadeOut",
                                "Z9/ScreenEffect/Rapid_Blur_Effect",
                                "Z9/ScreenEffect/ScreenWave"};

// "*" stands for any shader, so an empty name can still be asked for as itself, meaning blits
// without a shader. The pointers lead into the graphics record, which starts afresh with each
// frame, so call this again after every Frame() instead of keeping an old result.
std::vector<const RenderCommand*> Of(RenderCommandType type, const std::string& shader = "*") {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == type && (shader == "*" || c.shaderName == shader)) out.push_back(&c);
    return out;
}

class PostSubEffectsLua : public ModelPackageTest {
protected:
    // The order matters: templates, bundle and manifest are staged before WritePackage, StartUp
    // follows the written package, and the Lua state is started before the client's bindings are
    // put on it.
    void SetUp() override {
        NameModelLayers();
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.9, 1, 0.3}}}}};
        // The model that a circle shadow needs; the last test opens one on the hero.
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        bf::ManifestData m;
        m.bundles = {{kHero, {}}};
        Manifest(m);
        WritePackage();
        StartUp();

        // Later checks depend on this size: 640 is its width halved by a down-sample of 2, and the
        // temporaries of full size are picked out by 1280 x 720.
        engine::Screen::SetSize(1280, 720);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        // Camera::main() finds the camera by this tag, and the depth of field test measures its
        // distance from that camera.
        o->SetTag("MainCamera");
        o->AddComponent<engine::Camera>();
        for (const char* name : kShaders)
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
        client::RegisterComponentTypes();
        lua.Start();
        BindAllLua(lua.L());
    }
    // The open flags and the chain are static and the shader manager is a singleton, so without
    // this an effect or shader left by one test would still be there in the next.
    void TearDown() override {
        ScreenEffectManager::ClearPostEffect();
        ShaderManager::DestroyInstance();
    }

    // The engine's frame comes first, then the updates of the managers, then their late updates.
    // The seconds given are the time that passes for the effects, so twenty calls with 0.25 cover
    // five seconds.
    void Frame(double seconds = 1.0 / 60.0) {
        env.Frame(1, seconds);
        ModelObjectManager::Instance()->OnUpdate();
        TemplateFactoryManager::GetInstance()->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
        BatchManager::Instance()->OnLateUpdate();
    }
    // Creates the model from Lua, so that the global "hero" is there for the scripts, and returns
    // the same model to C++. Null means it was not found or did not finish loading; callers assert
    // on that before they use it.
    ModelObject* Hero() {
        // Dropping "model/" turns the name into "characters/hero". The 7 is the scene key by which
        // the loop below finds the model again.
        lua.DoString("hero = ModelObjectManager.GetInstance():CreateModelObject(7, EntityType.MainRole, '" +
                     kHero.substr(6) + "', function() end)");
        ModelObject* m = nullptr;
        for (const auto& [id, model] : ModelObjectManager::Instance()->GetModelMap())
            if (model->GetSceneKey() == 7) m = model.get();
        // Loading spans frames, so time is moved on until the real object exists, for at most 300
        // steps of 0.1, or thirty seconds of game time.
        for (int i = 0; m != nullptr && i < 300 && !m->IsCompleteCreateRealObject(); ++i) Frame(0.1);
        return m != nullptr && m->IsCompleteCreateRealObject() ? m : nullptr;
    }
    // Clearing "out" first keeps a chunk that sets nothing from returning the previous chunk's
    // answer. Other globals, such as "calls", "blur" and "hero", live on between calls, and the
    // tests build on that.
    std::string Run(const std::string& code) {
        lua.DoString("out = nil\n" + code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    // The log is closed before its file is read and opened again afterwards, so the test can go on
    // logging.
    std::string ClientLog() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }

    engine::lua::LuaState lua;
};

// Each end callback raises its own counter, so a callback that is lost, repeated or run for the
// wrong effect shows up in the three numbers.
TEST_F(PostSubEffectsLua, EndCallbacksRunOnceAndAClosedEffectCallsNobody) {
    Run(R"lua(
        calls = {fade = 0, blur = 0, wave = 0}
        ScreenEffectManager.OpenFadeOutEffect(true, 0.5, 2, function() calls.fade = calls.fade + 1 end)
        blur = ScreenEffectManager.OpenMotionBlurEffect(true, 4, 0.26, 2.94, 0.2, 0,
            function() calls.blur = calls.blur + 1 end)
        ScreenEffectManager.OpenWaterWaveEffect(true, 60, -30, 1, 0.3, 0, function() calls.wave = calls.wave + 1 end)
        blur:SetArg(0.3, 1.5)
    )lua");
    // Checked before any frame has run: SetArg reaches the effect at once, not at the next render.
    EXPECT_FLOAT_EQ(PostRenderEffect::motionBlur()->mSampleDist, 0.3f);
    Frame();
    const auto blur = Of(RenderCommandType::Blit, "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader");
    // Motion blur draws twice. The first blit carries the sample distance and the second the
    // strength, and both must show the values of SetArg, not those given when the effect was
    // opened.
    ASSERT_EQ(blur.size(), 2u);
    EXPECT_FLOAT_EQ(blur[0]->GetFloat("_SampleDist"), 0.3f);
    EXPECT_FLOAT_EQ(blur[1]->GetFloat("_SampleStrength"), 1.5f);
    // Five seconds outlast all three effects. Frames also run on after each has ended, so a count
    // of 1 proves that the callback does not fire again.
    for (int i = 0; i < 20; ++i) Frame(0.25);
    EXPECT_EQ(Run("out = calls.fade .. ' ' .. calls.blur .. ' ' .. calls.wave"), "1 1 1");
    EXPECT_FALSE(PostRenderEffect::mFadeOutOpen || PostRenderEffect::mMotionBlurOpen || PostRenderEffect::mWaterWaveOpen);

    // Opened and closed with no frame between. The counter still stands at 1 from the first fade,
    // so a 2 after the next four frames would mean that the closed effect had called its function.
    Run("ScreenEffectManager.OpenFadeOutEffect(true, 1, 0.5, function() calls.fade = calls.fade + 1 end)");
    Run("ScreenEffectManager.OpenFadeOutEffect(false, 0, 0, nil)");
    for (int i = 0; i < 4; ++i) Frame(0.25);
    EXPECT_EQ(Run("out = calls.fade"), "1");

    EXPECT_EQ(Run("out = Util.IsFunExist('OpenPostWaterWave') and Util.IsFunExist('OpenPostDofEffect')"), "true");
    // Each chunk has an argument of the wrong type: text for a boolean or a number, a number for a
    // function or a model, a table for the lens flare. The global "blur" is still the object
    // returned by the first chunk.
    for (const char* bad : {"ScreenEffectManager.OpenFadeOutEffect('yes', 1, 1, nil)",
                            "ScreenEffectManager.OpenMotionBlurEffect(true, 4, 0.2, 1, 1, 0, 5)",
                            "ScreenEffectManager.OpenLensFlare({})", "blur:SetArg('a', 1)",
                            "ScreenEffectManager.OpenPostDofEffect(true, 3, 1, 1, 1, 1, 1)"}) {
        lua_State* L = lua.L();
        // The raw call is used because it returns the error status. A failed chunk leaves its
        // message on the stack, which is why the stack is emptied before the next one.
        EXPECT_NE(luaL_dostring(L, bad), 0) << bad;
        lua_settop(L, 0);
    }
}

TEST_F(PostSubEffectsLua, DepthOfFieldFollowsTheModelAndBlursOnlyWhileItIsNear) {
    ModelObject* hero = Hero();
    ASSERT_NE(hero, nullptr);
    engine::Camera* camera = engine::Camera::main();
    camera->sceneObject()->SetPosition({0, 0, 0});
    hero->GetTransform()->SetPosition({0, 0, 10});
    Run("ScreenEffectManager.OpenPostDofEffect(true, hero, 0.02, 0.5, 0.6, 3, 2)");
    PostRenderEffect* chain = ScreenEffectManager::chain();
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(chain->mPostDofOpen);
    Frame();
    const float nearPlane = camera->nearClipPlane(), farPlane = camera->farClipPlane();
    // The focus distance is the model's depth as a fraction of the range between the clip planes:
    // 0 at the near plane, 1 at the far one. The camera stands at the origin, so the depth is
    // simply the model's z of 10.
    EXPECT_NEAR(chain->mDofDist, (10 - nearPlane) / (farPlane - nearPlane), 1e-6f);
    auto dof = Of(RenderCommandType::Blit, kDof);
    ASSERT_EQ(dof.size(), 7u);
    // Three iterations of passes 0 and 1, then pass 2 to combine: 3 * 2 + 1 = 7 blits.
    const std::vector<int> passes = {0, 1, 0, 1, 0, 1, 2};
    for (std::size_t i = 0; i < dof.size(); ++i) EXPECT_EQ(dof[i]->pass, passes[i]) << i;
    // The blur starts from an image already reduced by the down-sample of 2: 1280 / 2 = 640.
    EXPECT_EQ(dof[0]->source->width(), 640);
    // Blit 4 opens the third iteration, whose index is 2. The blur size grows by 0.6 per iteration
    // from 1, which gives 0.6 * 2 + 1 = 2.2 here.
    EXPECT_FLOAT_EQ(dof[4]->GetFloat("_BlurSize"), 0.6f * 2 + 1);
    EXPECT_FLOAT_EQ(dof[6]->GetFloat("_FocusRange"), 5);
    // The combining pass reads the sharp picture as its source and takes the result of the last
    // blur and the depth as extra textures.
    EXPECT_EQ(dof[6]->source, chain->colorTarget().get());
    EXPECT_EQ(dof[6]->Find("_BlurTex")->texture, dof[5]->target);
    EXPECT_EQ(dof[6]->Find("_DepthTex")->texture, chain->depthTarget().get());
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);

    // The rebuilt depth target after a resize is the one sampled.
    engine::Screen::SetSize(1600, 900);
    Frame();
    dof = Of(RenderCommandType::Blit, kDof);
    ASSERT_FALSE(dof.empty());
    EXPECT_EQ(dof.back()->Find("_DepthTex")->texture, chain->depthTarget().get());
    EXPECT_EQ(chain->depthTarget()->width(), 1600);

    // Farther than the blur distance, or a down-sample of no size: a plain copy.
    hero->GetTransform()->SetPosition({0, 0, 50});
    Frame();
    EXPECT_TRUE(Of(RenderCommandType::Blit, kDof).empty());
    hero->GetTransform()->SetPosition({0, 0, 10});
    Run("ScreenEffectManager.OpenPostDofEffect(true, hero, 0.02, 0.5, 0.6, 3, 0)");
    Frame();
    EXPECT_TRUE(Of(RenderCommandType::Blit, kDof).empty());
    // Counted over all shaders: the single blit left is the copy.
    EXPECT_EQ(Of(RenderCommandType::Blit).size(), 1u);

    // Without a model: a warning, and the pass stays closed.
    Run("ScreenEffectManager.OpenPostDofEffect(true, nil, 0.02, 0.5, 0.6, 3, 2)");
    EXPECT_FALSE(chain->mPostDofOpen);
    EXPECT_NE(ClientLog().find("OpenPostDofEffect model is null"), std::string::npos);
}

TEST_F(PostSubEffectsLua, EveryPassOpenRunsInSlotOrderThroughPooledTemporaries) {
    ModelObject* hero = Hero();
    ASSERT_NE(hero, nullptr);
    // Five units ahead of the camera is nearer than the 10 at which the previous test saw
    // blurring, so the depth of field pass draws as well.
    hero->GetTransform()->SetPosition(engine::Camera::main()->sceneObject()->position() + Vector3{0, 0, 5});
    Run(R"lua(
        ScreenEffectManager.OpenBloom(true, 1, 1, 0.5, 0, 5, {r = 0, g = 0, b = 0, a = 0}, false)
        ScreenEffectManager.SetColourScreenEffect(true, 1, 1, 1)
        ScreenEffectManager.OpenPostDofEffect(true, hero, 0.02, 0.5, 0.6, 1, 2)
        ScreenEffectManager.OpenLut(true, 'lut', 'strip', 1)
        ScreenEffectManager.OpenMotionBlurEffect(true, 4, 0.26, 2.94, 100, 0, nil)
        ScreenEffectManager.OpenWaterWaveEffect(true, 60, -30, 1, 0.3, 0.6, nil)
        ScreenEffectManager.OpenFadeOutEffect(true, 0.5, 100, nil)
        ScreenEffectManager.OpenRapidBlurEffect(true, 1, 1, 1)
        ScreenEffectManager.OpenScreenWaveEffect(true, {x = 0.5, y = 0.5}, 1, 1, 1, 0.2)
    )lua");
    Frame();
    // Each pass's input is the previous pass's output: eight temporaries of screen size, the
    // last pass drawing to the screen.
    const std::vector<std::string> order = {"postRenderEffectBloomRT", "postRenderEffectColourScreenRT",
                                            "postRenderEffectDepthOfFieldRT", "postRenderEffectLutRT",
                                            "postRenderEffectMotionBlurRT", "postRenderEffectWaterWaveRT",
                                            "postRenderEffectFadeOutRT", "postRenderEffectRapidBlurRT"};
    PostRenderEffect* chain = ScreenEffectManager::chain();
    // The eight passes take the enumerators from 2 on: index 0 is value 2, the bloom, and index 7
    // is value 9, the rapid blur.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(chain->task(static_cast<PostRenderEffect::PostRenderType>(i + 2)).name, order[i]);
    std::vector<const engine::RenderTexture*> screenSized;
    // Filtering by size leaves out the smaller temporaries that passes use inside themselves, such
    // as the halved images of the depth of field.
    for (const RenderCommand* c : Of(RenderCommandType::TemporaryTaken))
        if (c->target != nullptr && c->target->width() == 1280 && c->target->height() == 720)
            screenSized.push_back(c->target);
    EXPECT_EQ(screenSized.size(), 8u);
    std::vector<std::string> drawn;
    // Blits without a shader are copies and are skipped. Neighbouring blits of one shader count
    // once, so the three of the depth of field give one entry, while a shader that came back later
    // would be listed twice and fail the comparison.
    for (const RenderCommand* c : Of(RenderCommandType::Blit))
        if (!c->shaderName.empty() && (drawn.empty() || drawn.back() != c->shaderName)) drawn.push_back(c->shaderName);
    const std::vector<std::string> expected = {"Hidden/BloomFog", "Z9/ScreenEffect/Colour_ScreenEffect_Shader", kDof,
                                               "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader",
                                               "Z9/FX/ScreenWaterWaveEffect", "Z9/FX/ScreenFadeOut",
                                               "Z9/ScreenEffect/Rapid_Blur_Effect"};
    EXPECT_EQ(drawn, expected);  // the LUT copies until its strip arrives; the screen wave is a mesh draw
    EXPECT_FALSE(Of(RenderCommandType::DrawMesh).empty());
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
}

TEST_F(PostSubEffectsLua, ACircleShadowIsTheModelsAndClosingItLeavesTheChainsShadowAlone) {
    // Closing the shadow of no model is harmless and does not create the chain.
    Run("ScreenEffectManager.CloseShadow(nil)");
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    ModelObject* hero = Hero();
    ASSERT_NE(hero, nullptr);
    Run("ScreenEffectManager.OpenShadow(hero, {x = 1, y = 5, z = 1}, {r = 0, g = 0, b = 0, a = 1}, 0, 0)");
    EXPECT_TRUE(hero->IsOpenCircleShadow());
    EXPECT_TRUE(ScreenEffectManager::isCircleShadow());
    // Still null after opening: the circle shadow belongs to the model and needs no chain.
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    ScreenEffectManager::Init();
    // Set by hand, so that closing the hero's shadow has a chain shadow it could wrongly switch
    // off.
    ScreenEffectManager::chain()->mFastShadowIsOpen = true;
    Run("ScreenEffectManager.CloseShadow(hero)");
    EXPECT_FALSE(hero->IsOpenCircleShadow());
    EXPECT_TRUE(ScreenEffectManager::chain()->mFastShadowIsOpen);
    Run("ScreenEffectManager.OpenShadow(nil, {x = 1, y = 5, z = 1}, {r = 0, g = 0, b = 0, a = 1}, 0, 0)");
    // A table of eight numbers leaves the mixer off; with nine it opens.
    Run("ScreenEffectManager.OpenChannelMixer(true, {1, 2, 3, 4, 5, 6, 7, 8})");
    EXPECT_FALSE(ScreenEffectManager::chain()->mIsChannelMixer);
    Run("ScreenEffectManager.OpenChannelMixer(true, {1, 2, 3, 4, 5, 6, 7, 8, 9})");
    EXPECT_TRUE(ScreenEffectManager::chain()->mIsChannelMixer);
}

}  // namespace
