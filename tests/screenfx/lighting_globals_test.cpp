// The scene lighting globals as a placed PbrController publishes them each frame: the ambient
// vectors of its three modes and the blend with the scene's probe, the light colours, the
// reflection cube and its intensity in either colour space, and what a disabled controller leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/cubemap.h"
#include "engine/player.h"
#include "engine/render_settings.h"
#include "screenfx/ambient_controller.h"
#include "screenfx/pbr_controller.h"

namespace {

using engine::Color;
using engine::Shader;
using engine::Vector4;

// Compares component by component within an absolute tolerance, because most expected values here
// come out of float arithmetic. The failing component is reported from inside this helper, not
// from the calling test.
void ExpectVector(Vector4 got, Vector4 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
    EXPECT_NEAR(got.w, want.w, tol);
}

// Each test gets fresh render settings and one controller on its own object. The globals are
// static state in Shader, so a test changes the controller's fields, runs Frame() and only then
// reads them.
class LightingGlobals : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RenderSettings::Reset();
        pbr = engine::SceneObject::Create("Lighting")->AddComponent<PbrController>();
        // A balance of 0 leaves the scene's probe out, so tests see the controller's own probe
        // unless they raise it.
        pbr->AmbientBalance = 0;
    }
    void Frame() { player.Tick(0.02); }

    engine::Player player{engine::ClockKind::Manual};
    PbrController* pbr = nullptr;
};

TEST_F(LightingGlobals, AWhiteTrilightCancelsEveryDirectionalTerm) {
    pbr->groundColor = {1, 1, 1, 1};
    Frame();
    // The constant term in w isn't zero, so it is masked out of the comparison and checked for
    // being positive on its own.
    const Vector4 ar = Shader::GetGlobalVector("XSHAr");
    ExpectVector({ar.x, ar.y, ar.z, 0}, {0, 0, 0, 0});
    EXPECT_GT(ar.w, 0.0f);
    ExpectVector(Shader::GetGlobalVector("XSHC"), {0, 0, 0, 1});
    // Under a sky alone the first-order term along y no longer cancels; x and z still do.
    pbr->groundColor = {0, 0, 0, 1};
    // With ground and equator black, the light left is the default sky colour. It comes from
    // above, hence a positive y, and is even around the vertical, hence no x or z.
    pbr->equatorColor = {0, 0, 0, 1};
    Frame();
    const Vector4 sky = Shader::GetGlobalVector("XSHAr");
    EXPECT_GT(sky.y, 0.01f);
    EXPECT_NEAR(sky.x, 0, 1e-5f);
    EXPECT_NEAR(sky.z, 0, 1e-5f);
}

TEST_F(LightingGlobals, TheBalanceBlendsTowardsTheScenesOwnProbe) {
    engine::SphericalHarmonicsL2 scene;
    // Gives each coefficient its own value (0.01, 0.02, 0.03 and so on), so a swapped channel or
    // index changes the constants.
    for (std::size_t i = 0; i < scene.c.size(); ++i) scene.c[i] = 0.01f * static_cast<float>(i + 1);
    engine::RenderSettings::SetAmbientProbe(scene);
    std::array<Vector4, 7> want{};
    AmbientController::GetShaderConstantsFromNormalizedSH(scene, want);

    pbr->AmbientBalance = 1;
    Frame();
    const char* names[7] = {"XSHAr", "XSHAg", "XSHAb", "XSHBr", "XSHBg", "XSHBb", "XSHC"};
    // At balance 1 the comparison has no tolerance: the controller's own colours must leave no
    // trace in the result.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Shader::GetGlobalVector(names[i]), want[static_cast<std::size_t>(i)]) << names[i];

    // Halfway: the mean of the computed probe and the scene's.
    engine::SphericalHarmonicsL2 own;
    // Rebuilds the controller's probe from the same three colours. The two probes are mixed as
    // coefficients first and converted to shader constants afterwards.
    AmbientController::CalculateAmbientFaceProcessor(own, pbr->skyColor, pbr->equatorColor, pbr->groundColor);
    AmbientController::GetShaderConstantsFromNormalizedSH(own * 0.5f + scene * 0.5f, want);
    pbr->AmbientBalance = 0.5f;
    Frame();
    for (int i = 0; i < 7; ++i) ExpectVector(Shader::GetGlobalVector(names[i]), want[static_cast<std::size_t>(i)]);
}

TEST_F(LightingGlobals, VectorModeTakesTheTableButTheConstantTermFromTheAmbientVector) {
    pbr->ambientMode = XAmbientMode::Vector;
    Frame();
    // The w term is the ambient vector's component less coefficient 6 of the table: 0.25 -
    // 0.0082018 = 0.2417982. The same coefficient returns three times over as z of XSHBr, since
    // its basis function has the form 3z² - 1.
    ExpectVector(Shader::GetGlobalVector("XSHAr"), {-0.00739025697f, -0.0168006886f, 0.00949502364f, 0.25f - 0.00820181426f});
    ExpectVector(Shader::GetGlobalVector("XSHBr"), {-0.00563165778f, 0.00723646954f, 3 * 0.00820181426f, -0.00807444286f});
    ExpectVector(Shader::GetGlobalVector("XSHC"), {0.02259041f, 0.0324494652f, 0.0393199772f, 1});
    ExpectVector(Shader::GetGlobalVector("XSHAb"), {-0.0227135587f, 0.110971265f, 0.0291566625f, 0.25f - 0.0146839023f});

    // TrilightVector: the trilight's higher terms, the vector's constant one.
    pbr->ambientMode = XAmbientMode::TrilightVector;
    pbr->ambientVector = {0.5f, 0.5f, 0.5f};
    Frame();
    engine::SphericalHarmonicsL2 tri;
    AmbientController::CalculateAmbientFaceProcessor(tri, pbr->skyColor, pbr->equatorColor, pbr->groundColor);
    // Channel 1 is green. The 0.5 comes from the ambient vector, while the subtracted coefficient
    // 6 is still the trilight's.
    EXPECT_NEAR(Shader::GetGlobalVector("XSHAg").w, 0.5f - tri(1, 6), 1e-6f);
}

TEST_F(LightingGlobals, LightColoursReflectionAndTheCubeEachFrame) {
    engine::RenderSettings::SetReflectionIntensity(0.05f);
    pbr->characterMainLightColor = {0.5f, 0.25f, 1, 0.75f};
    pbr->characterMainLightIntensity = 2;
    pbr->cameraLightColor = {0.1f, 0.2f, 0.3f, 0.4f};
    pbr->cubeIntenstiy = 2;
    Frame();
    // The scene's 0.05 is raised to a floor of 0.1; the 0.7 set further down is above it and
    // stays.
    EXPECT_FLOAT_EQ(engine::RenderSettings::reflectionIntensity(), 0.1f);
    // Intensity 2 scales red, green and blue without clamping (blue ends at 2) and leaves alpha at
    // 0.75.
    EXPECT_EQ(Shader::GetGlobalColor("CharacterMainLightColor"), (Color{1, 0.5f, 2, 0.75f}));
    EXPECT_EQ(Shader::GetGlobalColor("CameraLightColor"), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_XReflectionCube_Setting"), 2.0f);  // gamma: as set

    engine::RenderSettings::SetReflectionIntensity(0.7f);
    engine::RenderSettings::SetActiveColorSpace(engine::ColorSpace::Linear);
    auto cube = std::make_shared<engine::Cubemap>("sky", 64);
    pbr->cube = cube;
    Frame();
    EXPECT_FLOAT_EQ(engine::RenderSettings::reflectionIntensity(), 0.7f);
    // In linear space the intensity is raised to the power 2.2: 2^2.2 is about 4.59479.
    EXPECT_NEAR(Shader::GetGlobalFloat("_XReflectionCube_Setting"), 4.59479f, 1e-4f);
    EXPECT_EQ(Shader::GetGlobalTexture("_XReflectionCube"), cube);

    // A scene without a cube leaves the last one but still sets the intensity.
    pbr->cube = nullptr;
    // The colour space is still linear, but 1 maps to 1 there too, so reading 1 shows that the
    // earlier 4.59 was overwritten.
    pbr->cubeIntenstiy = 1;
    Frame();
    EXPECT_EQ(Shader::GetGlobalTexture("_XReflectionCube"), cube);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_XReflectionCube_Setting"), 1.0f);

    pbr->SetEnabled(false);
    // No frame runs between disabling and these reads, so the neutral values have to be written by
    // SetEnabled itself.
    for (const char* name : {"CameraLightColor", "CharacterMainLightColor", "AddLightColor"})
        EXPECT_EQ(Shader::GetGlobalColor(name), (Color{1, 1, 1, 0})) << name;
    EXPECT_EQ(Shader::GetGlobalColor("_ShadowColor"), (Color{0, 0, 0, 1}));
    // Disabled, it publishes nothing more.
    Shader::SetGlobalColor("CameraLightColor", {0, 0, 0, 0});
    Frame();
    EXPECT_EQ(Shader::GetGlobalColor("CameraLightColor"), (Color{0, 0, 0, 0}));
}

}  // namespace
