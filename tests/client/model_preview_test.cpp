// The UI model preview stage driven from Lua with the client's registrations: its viewport in
// design units, models on and off water, the flat shadow and its globals, the reflection target's
// release, the cameras' bloom and border fade, the drag and turn helpers, and its dismantling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/common_const.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/layer_mask.h"
#include "engine/lua/lua.h"
#include "engine/physics.h"
#include "engine/render_texture.h"
#include "engine/rect_transform.h"
#include "engine/rendering.h"
#include "engine/water_reflection.h"
#include "engine/canvas.h"
#include "engine/system_info.h"
#include "model/model_camera_bloom.h"
#include "model/model_object_manager.h"
#include "model/model_preview.h"
#include "model/reflect_op.h"
#include "resources/shader_manager.h"
#include "tests/engine/engine_test_util.h"
#include "tests/model/model_package.h"
#include "ui/ui_image.h"
#include "ui/ui_res_manager.h"

namespace {

using namespace model_test;
using engine::Camera;
using engine::Rect;
using engine::SceneObject;
using engine::Vector3;

// Each test gets a fresh stage built through Lua: the script global p and the C++ pointer preview
// are the same ModelPreview component on the object "stage". Tests act through p and check through
// preview, so both the binding and the component are exercised by one call.
class PreviewTest : public ModelPackageTest {
protected:
    // Layers, screen size and shaders are put in place before the component is added at the end,
    // so the stage finds them when it is built. The layer names and shader list live outside the
    // fixture, which is why TearDown resets the one and erases the same three names from the
    // other.
    void SetUp() override {
        engine::LayerMask::SetLayerName(20, "Avatar");
        engine::LayerMask::SetLayerName(21, "UI_3D");
        NameModelLayers();
        engine::Screen::SetSize(2400, 1080);
        for (const char* name : {"Hidden/Bloom", "Hidden/FadeBorder", "Z9/ModelEffect/ScenePlaneShadow"}) {
            shaders.push_back(std::make_shared<engine::Shader>(name));
            ShaderManager::Instance()->mShaderList[name] = shaders.back();
        }
        client::RegisterComponentTypes();
        Template("model/other/circleshadow", "circleshadow", {Node(-1, "circleshadow")});
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", ToBytes("aux")); });
        const nlohmann::json skin = {{"localBounds", {{"center", {0, 0.5, 0}}, {"extents", {0.9, 1, 0.3}}}}};
        Template(kHero, "hero", {Node(-1, "hero"), Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        bf::ManifestData m;
        m.bundles = {{kHero, {}}};
        Manifest(m);
        WritePackage();
        StartUp();
        lua.Start();
        BindAllLua(lua.L());
        // Vector3, Vector4 and Color are plain tables here, so the bound calls have to read the
        // fields x, y, z, w or r, g, b, a by name. Vector3.zero is one table shared by all its
        // users in a test.
        lua.DoString("mgr = ModelObjectManager.GetInstance()\n"
                     "Vector3 = {New = function(x, y, z) return {x = x, y = y, z = z} end, zero = {x = 0, y = 0, z = 0}}\n"
                     "Vector4 = {New = function(x, y, z, w) return {x = x, y = y, z = z, w = w} end}\n"
                     "Color = {New = function(r, g, b, a) return {r = r, g = g, b = b, a = a} end}\n"
                     "host = SceneObject.Create('stage')\n"
                     "p = host:AddComponent('ModelPreview')");
        preview = SceneObject::Find("stage")->GetComponent<ModelPreview>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use preview
        // without checking it again.
        ASSERT_NE(preview, nullptr);
    }
    void TearDown() override {
        for (const char* name : {"Hidden/Bloom", "Hidden/FadeBorder", "Z9/ModelEffect/ScenePlaneShadow"})
            ShaderManager::Instance()->mShaderList.erase(name);
        engine::LayerMask::ResetToBuiltIn();
    }
    // Leaves the model in the Lua global "hero" plus its key, so Hero(1) makes hero1, and returns
    // the C++ object of the same key for the checks. The script passes the path without the
    // "model/" that kHero carries. Callers assert the result before using it.
    ModelObject* Hero(int key) {
        lua.DoString("hero" + std::to_string(key) + " = mgr:CreateModelObject(" + std::to_string(key) +
                     ", EntityType.NPC, 'characters/hero', function() end)");
        return ReadyModelOfKey(key);
    }
    // Clears the global out first, so a snippet that assigns nothing cannot hand back the answer
    // of an earlier one. A snippet has to set out as a global; a local of that name would not be
    // seen here.
    std::string Run(const std::string& code) {
        lua.DoString("out = nil\n" + code);
        return lua.GetTable("_G").Get("out").ToString();
    }
    // SetCameraArguments with the defaults and the given rectangle.
    void Place(float x, float y, float w, float h) {
        // The last two vectors are the offset from the screen's centre and the size, both in
        // design units. The 90 comes back as the model camera's depth, from which the other stage
        // cameras' depths are counted down.
        Run("p:SetCameraArguments(false, 0.01, 110, 90, Vector3.zero, Vector3.zero, 60, 2, Vector3.New(" +
            std::to_string(x) + ", " + std::to_string(y) + ", 0), Vector3.New(" + std::to_string(w) + ", " +
            std::to_string(h) + ", 0))");
    }

    // In the client log (read afresh from here on) or the engine's.
    bool Logged(std::string_view text) {
        // Looking into the client log uses it up, whether or not the text is found, so two texts
        // from the same stretch must be searched in one saved copy. The engine's entries stay and
        // can be searched again.
        if (ClientLog().find(text) != std::string::npos) return true;
        for (const auto& e : log.entries)
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }

    const std::string kHero = "model/characters/hero";
    std::vector<std::shared_ptr<engine::Shader>> shaders;
    engine_test::LogCapture log;
    // Members are destroyed in reverse order of declaration, so the Lua state goes before the log
    // capture and the shaders declared above it.
    engine::lua::LuaState lua;
    // Not owned: the component belongs to the object "stage" and the pointer dangles once that
    // component is destroyed.
    ModelPreview* preview = nullptr;
};

// The tolerance leaves room for expected values rounded to five decimals, such as 0.16667 for one
// sixth.
void ExpectRect(const Rect& r, Rect want) {
    EXPECT_NEAR(r.x, want.x, 1e-4f);
    EXPECT_NEAR(r.y, want.y, 1e-4f);
    EXPECT_NEAR(r.width, want.width, 1e-4f);
    EXPECT_NEAR(r.height, want.height, 1e-4f);
}

TEST_F(PreviewTest, TheStageIsBuiltAndItsViewportFollowsTheDesignRectangle) {
    EXPECT_EQ(Run("out = p:GetUIRoot().name .. ' ' .. p:GetModelRoot().name"), "UIRoot ModelRoot");
    SceneObject* uiRoot = preview->GetUIRoot();
    EXPECT_EQ(uiRoot->localPosition(), (Vector3{0, 20, 0}));
    Camera* bg = preview->BackgroundCamera();
    EXPECT_EQ(bg->sceneObject()->name(), "BackgroundCamera");
    EXPECT_TRUE(bg->orthographic());
    EXPECT_EQ(bg->clearFlags(), engine::CameraClearFlags::Depth);
    EXPECT_NE(bg->sceneObject()->GetComponent<engine::NoReflection>(), nullptr);
    engine::Canvas* canvas = preview->StageCanvas();
    EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->worldCamera(), bg);
    EXPECT_FLOAT_EQ(canvas->planeDistance(), 10.0f);
    auto* scaler = canvas->sceneObject()->GetComponent<engine::CanvasScaler>();
    EXPECT_EQ(scaler->screenMatchMode, engine::CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_EQ(scaler->referenceResolution, (engine::Vector2{1440, 720}));
    EXPECT_EQ(canvas->sceneObject()->layer(), 21);
    Camera* model = preview->ModelCamera();
    // The mask is cut down to the three layers before comparing, so further layers in the camera's
    // mask do not matter to this check.
    EXPECT_EQ(model->cullingMask() & engine::LayerMask::GetMask({"User", "UI_3D", "Avatar"}),
              engine::LayerMask::GetMask({"User", "UI_3D", "Avatar"}));
    EXPECT_NE(model->sceneObject()->GetComponent<CameraFadeout>(), nullptr);
    EXPECT_EQ(preview->ShadowCamera()->sceneObject()->name(), "ModelShadowCamera");

    struct Case {
        int w, h;
        float x, y;
        Rect want;
    };
    // Expand scales the 1440 x 720 design by the smaller screen ratio. At 2400 x 1080 that is
    // min(1.667, 1.5) = 1.5, so 720 units cover 1080 pixels: 0.45 of the width, centred at 0.275,
    // and the full height. At 1440 x 1080 the scale is 1, giving 720 / 1440 = 0.5 and 720 / 1080 =
    // 0.66667. The offset (100, 50) then adds 100 / 1440 = 0.06944 and 50 / 1080 = 0.0463.
    for (const Case& c : {Case{2400, 1080, 0, 0, {0.275f, 0, 0.45f, 1.0f}},
                          Case{1440, 1080, 0, 0, {0.25f, 0.16667f, 0.5f, 0.66667f}},
                          Case{1440, 1080, 100, 50, {0.31944f, 0.21296f, 0.5f, 0.66667f}}}) {
        // The size is set before Place, so the viewport is worked out against this case's screen.
        engine::Screen::SetSize(c.w, c.h);
        Place(c.x, c.y, 720, 720);
        ExpectRect(model->rect(), c.want);
        EXPECT_EQ(Run("r = p.modelCamera.rect out = string.format('%.4f %.4f', r.x, r.width)"),
                  [&] {
                      char buf[64];
                      std::snprintf(buf, sizeof buf, "%.4f %.4f", c.want.x, c.want.width);
                      return std::string(buf);
                  }());
    }
    EXPECT_FLOAT_EQ(model->depth(), 90.0f);
    // Cameras of lower depth draw first, so these small steps below 90 fix the order: background,
    // then shadow, then model.
    EXPECT_NEAR(preview->ShadowCamera()->depth(), 89.999f, 1e-4f);
    EXPECT_NEAR(bg->depth(), 89.998f, 1e-4f);
}

TEST_F(PreviewTest, ModelsOnAndOffWaterAndTheShadowTargetsRelease) {
    ModelObject* plain = Hero(1);
    ModelObject* water = Hero(2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(water, nullptr);
    Place(0, 0, 720, 720);
    // Remembered before AddModel, because a model off water keeps its own layer while one on water
    // is moved to UI3DLayer.
    const int layer = plain->GetRootObj()->layer();
    EXPECT_EQ(Run("out = tostring(p:AddModel(hero1, false, 0) == hero1)"), "true");
    EXPECT_EQ(plain->GetRootObj()->parent(), preview->GetModelRoot());
    EXPECT_EQ(plain->GetRootObj()->layer(), layer);
    auto* drag = plain->GetRootObj()->GetComponent<ModelDragRotate>();
    ASSERT_NE(drag, nullptr);
    EXPECT_FLOAT_EQ(drag->rotationSpeed, 2.0f);
    // The reflection helper does not exist until the first water model is added.
    EXPECT_EQ(preview->Reflect(), nullptr);

    auto surface = std::make_shared<engine::Material>("lake");
    surface->SetTexture("_ReflectionTex", nullptr);
    // The material has to be on the renderer before AddModel, which hands it on to the helper's
    // sharedMaterial. Its "_ReflectionTex" starts out null, so the texture found after the frame
    // comes from the stage and not from this setup.
    water->GetSingleRender()->SetSharedMaterial(surface);
    Run("p:AddModel(hero2, true, 0.25)");
    EXPECT_EQ(water->GetRootObj()->layer(), CommonConst::UI3DLayer);
    ReflectOp* op = preview->Reflect();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->sceneObject()->name(), "ReflectGameObject");
    EXPECT_TRUE(op->enabled());
    EXPECT_EQ(op->sharedMaterial, surface);
    EXPECT_FLOAT_EQ(op->clipPlaneOffset, 0.25f);
    Camera* shadow = preview->ShadowCamera();
    ASSERT_TRUE(shadow->targetTexture());
    // The shadow camera copies the model camera's 0.45 x 1.0 viewport of 2400 x 1080.
    EXPECT_EQ(shadow->targetTexture()->width(), 540);
    // Each side is half of what the viewport covers in pixels: 2400 x 0.45 = 1080 and 1080 x 1.0 =
    // 1080, so 540 by 540.
    EXPECT_EQ(shadow->targetTexture()->height(), 540);
    EXPECT_EQ(shadow->targetTexture()->depth(), 24);
    ModelFrame();
    EXPECT_EQ(surface->GetAnyTexture("_ReflectionTex"), shadow->targetTexture());

    // Released with the cameras: the water material no longer samples it.
    Run("p:SetCameraEnabled(false, true)");
    // No frame runs between the call and these checks: the target, the material's reference to it
    // and the camera's enabled state are all dealt with inside SetCameraEnabled.
    EXPECT_FALSE(shadow->targetTexture());
    EXPECT_EQ(surface->GetAnyTexture("_ReflectionTex"), nullptr);
    EXPECT_FALSE(shadow->enabled());
    Run("p:SetCameraEnabled(true, true)");
    EXPECT_TRUE(shadow->enabled());
    Run("p:SetModelShadow(true, Color.New(0, 0, 0, 0.5), Vector4.New(0, 2, 0, 0))");
    EXPECT_TRUE(shadow->targetTexture());  // AdjustCameras made a new one for the water model

    // Rotation off removes the drag components; a later model still gets one.
    Run("p:SetModelRotate(false, 5, false)");
    // A frame passes before looking, so that a component whose destruction is put off to the end
    // of the frame is gone as well.
    ModelFrame();
    EXPECT_EQ(plain->GetRootObj()->GetComponent<ModelDragRotate>(), nullptr);
    EXPECT_EQ(water->GetRootObj()->GetComponent<ModelDragRotate>(), nullptr);
    ModelObject* third = Hero(3);
    ASSERT_NE(third, nullptr);
    Run("p:AddModel(hero3, false, 0)");
    ASSERT_NE(third->GetRootObj()->GetComponent<ModelDragRotate>(), nullptr);
    // The speed given together with the off switch is still stored, so the late model takes 5 and
    // not the earlier 2.
    EXPECT_FLOAT_EQ(third->GetRootObj()->GetComponent<ModelDragRotate>()->rotationSpeed, 5.0f);

    // A nil model is an accepted argument: the call logs, returns nil and adds nothing, so the
    // count stays at three. A value of the wrong type raises a Lua error instead.
    EXPECT_EQ(Run("out = tostring(p:AddModel(nil, false, 0))"), "nil");
    EXPECT_TRUE(Logged("UI3dSubCamera AddModel model is null or model root object is null."));
    EXPECT_EQ(preview->Models().size(), 3u);

    // RemoveModel does not park the instance; ClearModel does.
    engine::Ref<SceneObject> removed(third->GetRootObj()), parked(plain->GetRootObj());
    // The third model leaves by RemoveModel before ClearModel takes the rest, so the two ways out
    // can be told apart. An engine::Ref reads null once its object is destroyed: removed goes
    // null, while parked still finds its object.
    Run("p:RemoveModel(hero3)");
    Run("p:ClearModel()");
    ModelFrame();
    EXPECT_EQ(removed.Get(), nullptr);
    EXPECT_NE(parked.Get(), nullptr);
    EXPECT_TRUE(preview->Models().empty());
    EXPECT_FALSE(preview->IsWaterModel());
    // Clearing switches the reflection helper off but does not destroy it, so op can still be read
    // here.
    EXPECT_FALSE(op->enabled());
}

TEST_F(PreviewTest, TheFlatShadowAndItsGlobalsEveryFrame) {
    Place(0, 0, 720, 720);
    Camera* shadow = preview->ShadowCamera();
    ExpectRect(shadow->rect(), {0.275f - 0.000001f, 0, 0.45f, 1.0f});
    EXPECT_EQ(shadow->cullingMask(), engine::LayerMask::GetMask({"User", "Player"}));
    ASSERT_TRUE(shadow->replacementShader());
    EXPECT_EQ(shadow->replacementShader()->name(), "Z9/ModelEffect/ScenePlaneShadow");
    EXPECT_TRUE(shadow->enabled());

    // No model: still written every late frame.
    engine::Shader::SetGlobalColor("_ShadowColor", {1, 1, 1, 1});
    ModelFrame();
    // White was written just before the frame, so reading black at 0.3 alpha shows that the frame
    // itself wrote the default colour.
    EXPECT_EQ(engine::Shader::GetGlobalColor("_ShadowColor"), (engine::Color{0, 0, 0, 0.3f}));
    // With no model there is no receiver to take a matrix from, and the zero matrix is written in
    // its place.
    EXPECT_EQ(engine::Shader::GetGlobalMatrix("_World2Receiver"), engine::Matrix4x4::zero());

    // The direction is normalised over all four components: (0, 0, 3, 4) has length 5 and becomes
    // (0, 0, 0.6, 0.8). The values sit in z and w, so they are packed into a Vector3 for the
    // comparison.
    Run("p:SetModelShadow(true, Color.New(0.1, 0.2, 0.3, 0.4), Vector4.New(0, 0, 3, 4))");
    engine_test::ExpectNear(engine::Vector3{preview->shadowLightDirection.z, preview->shadowLightDirection.w, 0},
                            {0.6f, 0.8f, 0});
    // A length of 0.000001 is too short to normalise, and the result is the zero vector rather
    // than a unit vector along x.
    Run("p:SetModelShadow(true, Color.New(0.1, 0.2, 0.3, 0.4), Vector4.New(0.000001, 0, 0, 0))");
    EXPECT_EQ(preview->shadowLightDirection, (engine::Vector4{0, 0, 0, 0}));
    ModelObject* hero = Hero(1);
    ASSERT_NE(hero, nullptr);
    Run("p:AddModel(hero1, false, 0)");
    // Moving the root makes its world-to-local matrix differ from the identity, and doing so after
    // AddModel shows that the frame reads the model's current place.
    hero->GetRootObj()->SetPosition({1, 2, 3});
    ModelFrame();
    EXPECT_EQ(engine::Shader::GetGlobalMatrix("_World2Receiver"), hero->GetRootObj()->worldToLocalMatrix());
    EXPECT_EQ(engine::Shader::GetGlobalColor("_ShadowColor"), (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));

    Run("p:SetModelShadow(false, Color.New(0, 0, 0, 0), Vector4.New(1, 1, 1, 0))");
    // Switching the shadow off clears the replacement shader and disables the camera within the
    // same call.
    EXPECT_FALSE(shadow->replacementShader());
    EXPECT_FALSE(shadow->enabled());
}

// Pass numbers of the bloom's blits in the order they were issued. Filtering by shader name leaves
// out the border fade and the plain copies, so a list shows the bloom's own steps. The result
// describes the last frame, so run one before each call.
std::vector<int> BloomPasses() {
    std::vector<int> out;
    for (const engine::RenderCommand& c : engine::Graphics::record().commands()) {
        if (c.type != engine::RenderCommandType::Blit) continue;
        if (c.shaderName == "Hidden/Bloom") out.push_back(c.pass);
    }
    return out;
}

TEST_F(PreviewTest, TheBloomOfTheModelCameraRunsAfterTheFadeAndGivesEveryTemporaryBack) {
    Place(0, 0, 720, 720);
    // The screen is changed after Place, and level 0 of the bloom is then half of it in each
    // direction.
    engine::Screen::SetSize(1920, 1080);
    Run("p:SetCameraBloomEnabled(true, nil)");
    ModelCameraBloom* bloom = preview->Bloom();
    ASSERT_NE(bloom, nullptr);
    EXPECT_EQ(bloom->sceneObject(), preview->ModelCamera()->sceneObject());
    EXPECT_TRUE(bloom->enabled());
    EXPECT_TRUE(Logged("ModelCameraBloom->defaultRenderTextureFormat"));

    // Screen-based: level 0 is 960 x 540, L = log2(960) - 3 = 6.907, six levels.
    Run("p:SetCameraBloomInfo(1.2, 1, 0, 0, 7, Color.New(0, 0, 0, 0), false, 0, 0)");
    ModelFrame();
    EXPECT_EQ(bloom->mTW, 960);
    EXPECT_EQ(bloom->mTH, 540);
    EXPECT_EQ(bloom->mRealIterations, 6);
    // The 3 is 10 minus the diffusion of 7. The level count is the whole part of L and its
    // fraction goes into the scale: 6.907 gives six levels and 0.5 + 0.907 = 1.407.
    EXPECT_NEAR(bloom->mBloomMaterial->GetFloat("_SampleScale"), std::log2(960.0f) - 3 + 0.5f - 6, 1e-4f);
    ASSERT_NE(bloom->mBloomCamera.Get(), nullptr);
    EXPECT_EQ(bloom->mBloomCamera->sceneObject()->name(), "bloomCamera");
    // At 0.01 below the model camera it draws before the background and shadow cameras too, which
    // sit at 89.998 and 89.999.
    EXPECT_NEAR(bloom->mBloomCamera->depth(), 89.99f, 1e-4f);
    ExpectRect(bloom->mBloomCamera->rect(), {0, 0, 1, 1});
    // For six levels there is one first pass, four down, four up and the closing 6. From two
    // levels on, n levels give n - 2 passes each way, because one step down and one step up are
    // plain copies that do not use this shader.
    EXPECT_EQ(BloomPasses(), (std::vector<int>{0, 2, 2, 2, 2, 4, 4, 4, 4, 6}));
    // On the model camera the fade added with the stage draws first, then the bloom.
    std::vector<std::string> afterModelCamera;
    bool seenModelCamera = false;
    for (const engine::RenderCommand& c : engine::Graphics::record().commands()) {
        // Each camera's render sets the flag anew, so the blits collected are those between the
        // model camera's render and the next camera's. Their order is the order in which the image
        // effects ran.
        if (c.type == engine::RenderCommandType::CameraRender) seenModelCamera = c.cameraName == "ModelCamera";
        else if (seenModelCamera && c.type == engine::RenderCommandType::Blit) afterModelCamera.push_back(c.shaderName);
    }
    // Fatal on purpose: the two lines after it index the list.
    ASSERT_GE(afterModelCamera.size(), 2u);
    EXPECT_EQ(afterModelCamera[0], "Hidden/FadeBorder");
    EXPECT_EQ(afterModelCamera[1], "Hidden/Bloom");
    EXPECT_EQ(engine::Graphics::record().outstandingAtFrameEnd(), 1);  // the bloom camera's colour target

    // Fixed 256 x 256: five levels; "_BloomEffectFilter" and friends as the main chain computes them.
    Run("p:SetCameraBloomInfo(1.2, 1, 0.5, 0, 7, Color.New(0, 0, 0, 0), true, 256, 256)");
    ModelFrame();
    EXPECT_EQ(bloom->mRealIterations, 5);
    // log2(256) - 3 is exactly 5, so no fraction is left and the scale is the bare 0.5.
    EXPECT_NEAR(bloom->mBloomMaterial->GetFloat("_SampleScale"), 0.5f, 1e-5f);
    // In this call the first, down and up passes are each one higher than before, 1, 3 and 5
    // instead of 0, 2 and 4, while the closing pass remains 6.
    EXPECT_EQ(BloomPasses(), (std::vector<int>{1, 3, 3, 3, 5, 5, 5, 6}));
    std::vector<int> sizes;
    // Leaves the blits that fill the levels: 5 is the up pass and 6 the closing one. The null
    // check comes before the width is read, since a blit need not have a texture as its target.
    for (const engine::RenderCommand& c : engine::Graphics::record().commands())
        if (c.type == engine::RenderCommandType::Blit && c.target != nullptr && c.shaderName != "Hidden/FadeBorder" &&
            c.pass != 6 && c.pass != 5)
            sizes.push_back(c.target->width());
    // The five levels, then the last up-step's plain copy into level 0.
    EXPECT_EQ(sizes, (std::vector<int>{256, 256, 128, 64, 32, 256}));
    const engine::Vector4 f = bloom->mBloomMaterial->GetVector("_BloomEffectFilter");
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    // The second argument 1 is the threshold and the third the knee, so z is twice 1 x 0.5 plus a
    // small constant, which keeps it above zero when the knee is 0.
    EXPECT_NEAR(f.z, 2 * (0.5f + 0.00001f), 1e-5f);

    // One level: straight to pass 6. Width 0 goes back to the screen's sizes.
    bloom->mBloomDiffusion = 2;
    // With a diffusion of 2, L = log2(960) - 8 = 1.907, which leaves one level and so neither down
    // nor up passes.
    Run("p:SetCameraBloomInfo(1.2, 1, 0, 0, 2, Color.New(0, 0, 0, 0), false, 0, 0)");
    ModelFrame();
    EXPECT_EQ(bloom->mTW, 960);
    EXPECT_EQ(BloomPasses(), (std::vector<int>{0, 6}));

    Run("p:SetCameraBloomEnabled(false, nil)");
    EXPECT_FALSE(bloom->enabled());
    EXPECT_FALSE(bloom->mColorRT);
    // The bloom's camera is disabled and kept, so switching the bloom back on finds the same
    // camera again.
    EXPECT_FALSE(bloom->mBloomCamera->enabled());
    ModelFrame();
    EXPECT_EQ(engine::Graphics::record().outstandingAtFrameEnd(), 0);
    Run("p:SetCameraBloomEnabled(true, nil)");
    ModelFrame();
    EXPECT_TRUE(bloom->mBloomCamera->enabled());
    EXPECT_FALSE(BloomPasses().empty());
}

TEST_F(PreviewTest, NoImageEffectsDisableTheBloomWithTheChainsWarning) {
    engine::SystemInfo info = engine::SystemInfo::Current();
    info.supportsImageEffects = false;
    engine::SystemInfo::Set(info);
    Run("p:SetCameraBloomEnabled(true, nil)");
    // Put back before the first assertion, because a fatal one returns at once and would leave the
    // altered system info to later tests.
    engine::SystemInfo::Reset();
    // The component is still added; it only ends up disabled.
    ASSERT_NE(preview->Bloom(), nullptr);
    EXPECT_FALSE(preview->Bloom()->enabled());
    EXPECT_TRUE(Logged("SystemInfo.supportsImageEffects not Support"));
}

TEST_F(PreviewTest, TheHelpersTurnTheirObjects) {
    Run("spin = SceneObject.Create('spin')\n"
        "h = spin:AddComponent('ModelRotateHelp')");
    SceneObject* spin = SceneObject::Find("spin");
    for (int i = 0; i < 10; ++i) Frame();
    // Ten frames turn it by 20 degrees, which is 2 degrees a frame.
    engine_test::ExpectNear(spin->localEulerAngles(), {0, 20, 0});
    Run("h:EnableRotate(false)");
    Frame();
    engine_test::ExpectNear(spin->localEulerAngles(), {0, 20, 0});

    // A drag that starts on the collider turns it by "Mouse X" x speed about its downward axis.
    engine::Screen::SetSize(1000, 1000);
    // The camera looks along +z from ten units back, so the centre of the 1000 x 1000 screen,
    // where the touch goes down, falls on the box at the origin.
    SceneObject* camObject = SceneObject::Create("viewer");
    camObject->SetPosition({0, 0, -10});
    camObject->AddComponent<Camera>()->SetDepth(200);
    SceneObject* box = SceneObject::Create("box");
    box->AddComponent<engine::BoxCollider>();
    auto* drag = box->AddComponent<ModelDragRotate>();
    EXPECT_FLOAT_EQ(drag->rotationSpeed, 3.0f);
    engine::Input::InjectTouchDown(0, {500, 500});
    // The press gets a frame of its own, so the drag has begun before the finger moves.
    Frame();
    engine::Input::InjectTouchMove(0, {501.5f, 500});
    Frame();
    // A move of 1.5 pixels at the default speed 3 gives 4.5 degrees, turned the negative way and
    // so read as 355.5.
    engine_test::ExpectNear(box->localEulerAngles(), {0, 360 - 4.5f, 0});
    engine::Input::InjectTouchUp(0, {501.5f, 500});
    Frame();
    // Once the finger is lifted the drag is over, and this much longer move leaves the angle
    // alone.
    engine::Input::InjectTouchMove(0, {600, 500});
    Frame();
    engine_test::ExpectNear(box->localEulerAngles(), {0, 360 - 4.5f, 0});

    // A model on the stage turns at the stage's speed, 2.
    engine::DestroyImmediate(box);
    ModelObject* hero = Hero(1);
    ASSERT_NE(hero, nullptr);
    Run("p:AddModel(hero1, false, 0)");
    SceneObject* root = hero->GetRootObj();
    // The model takes the place the box had, so the same press at the screen's centre lands on it.
    // The box was destroyed immediately, so its collider is no longer there to take the press.
    root->SetPosition({0, 0, 0});
    root->AddComponent<engine::BoxCollider>();
    const float yaw = root->localEulerAngles().y;
    engine::Input::InjectTouchDown(1, {500, 500});
    Frame();
    engine::Input::InjectTouchMove(1, {501.5f, 500});
    Frame();
    engine::Input::InjectTouchUp(1, {501.5f, 500});
    Frame();
    // 1.5 pixels at speed 2 make 3 degrees. Adding 360 before the remainder handles the wrap: from
    // 0 to 357 gives 0 - 357 + 360 = 3.
    EXPECT_NEAR(std::fmod(yaw - root->localEulerAngles().y + 360.0f, 360.0f), 3.0f, 1e-3f);
}

TEST_F(PreviewTest, DestroyDismantlesTheStageAndTexturePathsAreChecked) {
    Run("img = p:AddRawImage(nil, Vector3.New(100, 50, 0), Vector3.New(10, 20, 0))");
    ASSERT_EQ(preview->rawImages.size(), 1u);
    UILib::RawImage* img = preview->rawImages[0].Get();
    EXPECT_EQ(img->sceneObject()->parent(), preview->StageCanvas()->sceneObject());
    EXPECT_EQ(img->rectTransform()->sizeDelta(), (engine::Vector2{100, 50}));
    EXPECT_EQ(img->sceneObject()->layer(), 21);
    UI::UIResManager::Instance()->Init();  // as the client's start-up does
    Run("a = p:AddRawImageAsync('../secret', 'bg', Vector3.New(10, 10, 0), Vector3.zero, function() end)");
    const std::string logged = ClientLog();  // read once: reading starts the log afresh
    EXPECT_NE(logged.find("key-path>>>>>>>> AddRawImageAsync directory name: ../secret texture name: bg"), std::string::npos);
    EXPECT_NE(logged.find("UIResManager refused the bundle path uitexture/../secret____bg"), std::string::npos);
    // The image is added to the list even though its texture path was refused.
    EXPECT_EQ(preview->rawImages.size(), 2u);
    for (const char* bad : {"p:AddModel('x', false, 0)", "p:SetModelRotate('on', 1, false)", "p:RemoveRawImage(5)"})
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;

    // References are taken before Destroy, since they alone can tell afterwards whether the two
    // roots are gone.
    engine::Ref<SceneObject> uiRoot(preview->GetUIRoot()), modelRoot(preview->GetModelRoot());
    Run("p:Destroy()");
    EXPECT_EQ(uiRoot.Get(), nullptr);
    EXPECT_EQ(modelRoot.Get(), nullptr);
    // p:Destroy takes the stage apart but leaves the component itself alive, so its list can still
    // be read.
    EXPECT_TRUE(preview->rawImages.empty());
    // Destroying the component gives back what it asked the UI asset service for.
    engine::Destroy(preview);
    ModelFrame();
    // preview is no longer valid after the frame, so the component is looked up again through its
    // host object.
    EXPECT_EQ(SceneObject::Find("stage")->GetComponent<ModelPreview>(), nullptr);
}

}  // namespace
