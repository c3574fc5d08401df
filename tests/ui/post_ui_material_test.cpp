// The UI effect materials on real graphics: one shared material per effect class, its set-up,
// the setters, the flash on the test clock, device support and the default material on removal.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/system_info.h"
#include "resources/shader_manager.h"
#include "tests/ui/ui_test_support.h"
#include "ui/post_ui_material.h"
#include "ui/ui_define.h"
#include "ui/ui_image.h"

namespace {

using namespace UI;

// The fixture sets up the shader registry the effects read when they wake. The blur shader is left
// out of the list on purpose, because the set-up test checks what its material gets when the
// lookup misses.
class Effects : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        auto* shaders = ShaderManager::Instance();
        // A name missing from the list resolves to this shader, so the blur effect still gets a
        // material with a shader to name.
        shaders->mDefaultShader = std::make_shared<engine::Shader>("Z9/Default");
        for (const char* name : {"UI/DefaultGray", "UI/LinearDodge", "Hidden/Z9/UI/Discolor", "Hidden/Z9/UI/UIFrostedGlass",
                                 "Z9/ModelEffect/ModelBurn", "UI/DefaultLuminance"})
            shaders->mShaderList[name] = std::make_shared<engine::Shader>(name);
    }
    void TearDown() override {
        // The device support test overrides process-wide values and ends on a device without
        // render textures. Without the reset, effects in later tests would make no material.
        engine::SystemInfo::Reset();
        UIScene::TearDown();
    }
    template <class E>
    E* Effect(const char* name, UILib::Image** image = nullptr) {
        // The image has to exist before the effect, which looks for a graphic to dress as it
        // wakes. On an active object AddComponent wakes the component at once, so the shared
        // material is there when this returns.
        auto* img = Widget<UILib::Image>(name, 0, 0, 10, 10);
        if (image) *image = img;
        return img->sceneObject()->AddComponent<E>();
    }
};

TEST_F(Effects, OneGreyMaterialServesEveryImageAndItsSetterClampsAndReachesThemAll) {
    UILib::Image *a = nullptr, *b = nullptr;
    auto* first = Effect<PostUIGrayMaterial>("a", &a);
    // A plain write to the field does not touch the material. The second wake must not do so
    // either: it reuses the material already made, so the value read below is still 1, not 0.7.
    first->luminance = 0.7f;  // after its wake: the material was made with the default
    auto* second = Effect<PostUIGrayMaterial>("b", &b);
    const std::shared_ptr<engine::Material> m = PostUIGrayMaterial::SharedMaterial();
    ASSERT_TRUE(m);
    EXPECT_EQ(a->material(), m);
    EXPECT_EQ(b->material(), m);
    EXPECT_EQ(m->shader()->name(), "UI/DefaultGray");
    EXPECT_FLOAT_EQ(m->GetFloat(UIShaderConst::Luminance()), 1.0f);
    EXPECT_TRUE(m->IsKeywordEnabled("ORVEL_UI_GRAYSCALE"));
    EXPECT_EQ(m->hideFlags(), engine::HideFlags::DontSave);

    struct Case {
        float in, stored;
    };
    // The stored range is 0 to 5, both ends included: -1 becomes 0, 9 becomes 5, and 5 passes
    // unchanged. The field and the material must agree after each call.
    for (const Case c : {Case{2, 2}, Case{-1, 0}, Case{9, 5}, Case{5, 5}}) {
        first->SetLuminance(c.in);
        EXPECT_FLOAT_EQ(first->luminance, c.stored) << c.in;
        EXPECT_FLOAT_EQ(m->GetFloat(UIShaderConst::Luminance()), c.stored) << c.in;
    }
    // A setter writes the shared material but just its own instance's field, so the second field
    // no longer tells what its image is drawn with.
    EXPECT_FLOAT_EQ(second->luminance, 1.0f);  // the field of the other instance stays

    // Removing one puts only its own image back on the default material.
    engine::Destroy(second);
    // Destroy takes effect at the end of a frame, so the image gets its default material back only
    // once this has run.
    Frame();
    EXPECT_EQ(b->material(), engine::Graphic::defaultGraphicMaterial());
    EXPECT_EQ(a->material(), m);

    // Switching off and on swaps the graphic's material while the component and the shared
    // material stay alive, so the very same object comes back.
    first->SetMaterialEnable(false);
    EXPECT_EQ(a->material(), engine::Graphic::defaultGraphicMaterial());
    first->SetMaterialEnable(true);
    EXPECT_EQ(a->material(), m);
}

TEST_F(Effects, EachClassMakesItsMaterialWithItsOwnSetUp) {
    Effect<PostUIDissolveMaterial>("dissolve");
    // This refers to the class's own pointer and is not a copy. The checks further down read the
    // same material after the setters have run and after the component is gone.
    const auto& dissolve = PostUIDissolveMaterial::SharedMaterial();
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(dissolve->renderQueue(), 3000);
    EXPECT_FLOAT_EQ(dissolve->GetFloat("_ColorFactor"), 1.0f);
    EXPECT_EQ(dissolve->shader()->name(), "Z9/ModelEffect/ModelBurn");

    auto* lum = Effect<PostUILuminanceMaterial>("lum");
    EXPECT_FLOAT_EQ(PostUILuminanceMaterial::SharedMaterial()->GetFloat(UIShaderConst::Luminance()), 1.0f);
    EXPECT_EQ(lum->ShaderName(), "UI/DefaultLuminance");

    // The blur shader is not registered: the registry's default stands in for it.
    auto* blur = Effect<PostUIBlurMaterial>("blur");
    // A missing shader does not stop the set-up: the material is made on the fallback, and the
    // fast blur keyword stays off.
    ASSERT_TRUE(PostUIBlurMaterial::SharedMaterial());
    EXPECT_EQ(blur->Shader()->name(), "Z9/Default");
    EXPECT_FALSE(PostUIBlurMaterial::SharedMaterial()->IsKeywordEnabled(UIShaderConst::Keyword_ORVEL_UI_FASTBLUR));

    auto* discolor = Effect<PostUIDiscolorMaterial>("discolor");
    // The setters work here because the effect has woken and its shared material exists. Before
    // that the value would be dropped, as the next test shows.
    discolor->SetValue(0.4f);
    EXPECT_FLOAT_EQ(PostUIDiscolorMaterial::SharedMaterial()->GetFloat("_Scale"), 0.4f);
    auto* glass = Effect<PostUIFrostedGlassMaterial>("glass");
    EXPECT_FLOAT_EQ(glass->scale, 2.0f);
    glass->SetValue(3);
    EXPECT_FLOAT_EQ(PostUIFrostedGlassMaterial::SharedMaterial()->GetFloat("_Size"), 3.0f);
    // The component made at the top was not kept, so it is found again through the name of its
    // object. Its setters must change the material already held in dissolve.
    auto* burn = engine::SceneObject::Find("dissolve")->GetComponent<PostUIDissolveMaterial>();
    burn->SetDissolveValue(0.3f);
    burn->SetColorFactor(2);
    EXPECT_FLOAT_EQ(dissolve->GetFloat("_DissolveThreshold"), 0.3f);
    EXPECT_FLOAT_EQ(dissolve->GetFloat("_ColorFactor"), 2.0f);
    auto* dodge = Effect<PostUILinearDodgeMaterial>("dodge");
    dodge->SetColor({1, 0.5f, 0, 1});
    EXPECT_EQ(PostUILinearDodgeMaterial::SharedMaterial()->GetColor("_Color"), (engine::Color{1, 0.5f, 0, 1}));

    // The dissolve effect leaves its graphic's material when it goes.
    UILib::Image* burnt = burn->sceneObject()->GetComponent<UILib::Image>();
    // The image is fetched first, since the component can no longer lead to it once destroyed. The
    // outcome is the opposite of the grey effect, whose removal puts the default material back.
    engine::Destroy(burn);
    Frame();
    EXPECT_EQ(burnt->material(), dissolve);
}

TEST_F(Effects, SettersBeforeAnyInstanceWokeChangeNothingButTheGreyClamp) {
    engine::SceneObject* sleeping = engine::SceneObject::Create("sleeping", canvas->sceneObject());
    // The object must be inactive before the components are added. Otherwise each would wake
    // inside AddComponent and make its material, and there would be nothing left to test.
    sleeping->SetActive(false);
    sleeping->AddComponent<UILib::Image>();
    auto* grey = sleeping->AddComponent<PostUIGrayMaterial>();
    auto* discolor = sleeping->AddComponent<PostUIDiscolorMaterial>();
    auto* glass = sleeping->AddComponent<PostUIFrostedGlassMaterial>();
    auto* dodge = sleeping->AddComponent<PostUILinearDodgeMaterial>();
    auto* dissolve = sleeping->AddComponent<PostUIDissolveMaterial>();

    // The grey setter stores its value even without a material, so 9 is kept as 5. The discolor,
    // glass and dodge setters drop theirs: the fields checked below still hold their defaults of
    // 0, 2, white and 0.
    grey->SetLuminance(9);
    discolor->SetValue(0.5f);
    glass->SetValue(7);
    dodge->SetColor({0, 0, 0, 1});
    dodge->SetWeight(0.5f);
    dodge->Shine(1, 0.8f);
    dissolve->SetDissolveValue(0.5f);
    dissolve->SetDissolveMap("fx", "noise");
    EXPECT_FLOAT_EQ(grey->luminance, 5);
    EXPECT_FLOAT_EQ(discolor->scale, 0);
    EXPECT_FLOAT_EQ(glass->scale, 2);
    EXPECT_EQ(dodge->color, (engine::Color{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(dodge->weight, 0);
    // The materials belong to the classes, not to the instances, so this holds only if none is
    // left over from an earlier test in the same process.
    for (bool made : {static_cast<bool>(PostUIGrayMaterial::SharedMaterial()), static_cast<bool>(PostUIDiscolorMaterial::SharedMaterial()),
                      static_cast<bool>(PostUIFrostedGlassMaterial::SharedMaterial()),
                      static_cast<bool>(PostUILinearDodgeMaterial::SharedMaterial()),
                      static_cast<bool>(PostUIDissolveMaterial::SharedMaterial())})
        EXPECT_FALSE(made);

    // Waking makes the grey material with the clamped value.
    sleeping->SetActive(true);
    ASSERT_TRUE(PostUIGrayMaterial::SharedMaterial());
    EXPECT_FLOAT_EQ(PostUIGrayMaterial::SharedMaterial()->GetFloat(UIShaderConst::Luminance()), 5);
}

TEST_F(Effects, ShineRaisesTheWeightInHalfTheTimeAndBringsItBackInTheOtherHalf) {
    auto* dodge = Effect<PostUILinearDodgeMaterial>("dodge");
    const auto& m = PostUILinearDodgeMaterial::SharedMaterial();
    ASSERT_TRUE(m);
    // The arguments are the whole duration in seconds and the peak weight. With ticks of 0.05 the
    // rise takes ten ticks and the fall another ten.
    dodge->Shine(1, 0.8f);
    float peak = 0;
    double t = 0;
    // Ten additions of 0.05 may end a hair below 0.5. The small margin keeps that rounding from
    // adding an eleventh tick, which would already be on the way down.
    for (; t < 0.5 - 1e-9; t += 0.05) {
        player->Tick(0.05);
        peak = std::max(peak, m->GetFloat("_Weight"));
    }
    EXPECT_FLOAT_EQ(peak, 0.8f);
    EXPECT_FLOAT_EQ(m->GetFloat("_Weight"), 0.8f);
    // This starts above the peak of 0.8, so the first tick replaces it. A final value of exactly 0
    // also proves that the weight never dipped below zero.
    float lowest = 1;
    for (int i = 0; i < 10; ++i) {
        player->Tick(0.05);
        lowest = std::min(lowest, m->GetFloat("_Weight"));
        // The last two ticks are left out of this check, so the fall may reach zero slightly early
        // through rounding.
        if (i < 8) {
            EXPECT_GT(m->GetFloat("_Weight"), 0) << i;  // still on the way down
        }
    }
    EXPECT_FLOAT_EQ(lowest, 0);
    // One tick past the end must neither restart the flash nor overshoot, and the field must have
    // come back to 0 together with the material.
    player->Tick(0.05);
    EXPECT_FLOAT_EQ(m->GetFloat("_Weight"), 0);
    EXPECT_FLOAT_EQ(dodge->weight, 0);
}

TEST_F(Effects, WithoutDeviceSupportNoMaterialIsMadeAndTheGraphicKeepsItsOwn) {
    // Each case lacks one requirement. An unsupported shader gives up quietly, while a device
    // lacking image effects or render textures also logs the warning.
    struct Case {
        bool imageEffects, renderTextures, shaderSupported;
        bool warned;
    };
    // The shader is looked up once per class: the one the first case finds stays.
    for (const Case c : {Case{true, true, false, false}, Case{false, true, true, true}, Case{true, false, true, true}}) {
        engine::SystemInfo info;
        info.supportsImageEffects = c.imageEffects;
        info.supportsRenderTextures = c.renderTextures;
        engine::SystemInfo::Set(info);
        ShaderManager::Instance()->mShaderList["UI/LinearDodge"] =
            std::make_shared<engine::Shader>("UI/LinearDodge", c.shaderSupported);
        // Old entries must go, or a warning logged by the previous case would count for this one.
        capture.entries.clear();
        auto* img = Widget<UILib::Image>("own", 0, 0, 10, 10);
        auto own = std::make_shared<engine::Material>("own");
        // The material is set before the effect is added, because the effect decides during its
        // wake whether to replace it.
        img->SetMaterial(own);
        auto* dodge = img->sceneObject()->AddComponent<PostUILinearDodgeMaterial>();
        EXPECT_FALSE(PostUILinearDodgeMaterial::SharedMaterial());
        EXPECT_EQ(img->material(), own);
        EXPECT_EQ(capture.Has(engine::LogType::Warning, "This platform does not support image effects or render textures."),
                  c.warned);
        // With no shared material the setter must do nothing. Writing to whatever the graphic
        // currently shows would alter a material the effect does not own.
        dodge->SetWeight(1);
        EXPECT_FALSE(own->HasProperty("_Weight"));
        // Removal must not hand out the default material here, since the effect never replaced the
        // graphic's own.
        engine::Destroy(dodge);
        Frame();
        EXPECT_EQ(img->material(), own);
        engine::DestroyImmediate(img->sceneObject());
    }
}

}  // namespace
