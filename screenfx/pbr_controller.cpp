/*
 * Turns the component's light settings into shader globals once per frame. Publish fills one probe
 * according to the mode, mixes it with the scene's probe into a second and converts that into the
 * vectors it sets. The globals are shared by the whole program, so with several controllers
 * enabled the last to publish wins. Disabling resets the light colours but leaves the ambient
 * vectors and the cube as last published.
 */
#include "screenfx/pbr_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "screenfx/ambient_controller.h"

using engine::Color;
using engine::Shader;

namespace {

struct Ids {
    int cameraLight = Shader::PropertyToID("CameraLightColor");
    int characterLight = Shader::PropertyToID("CharacterMainLightColor");
    int addLight = Shader::PropertyToID("AddLightColor");
    int shadow = Shader::PropertyToID("_ShadowColor");
    int cube = Shader::PropertyToID("_XReflectionCube");
    int cubeSetting = Shader::PropertyToID("_XReflectionCube_Setting");
    // The order must match SHCoefficients, as Publish pairs the two by index.
    std::array<int, 7> sh = {Shader::PropertyToID("XSHAr"), Shader::PropertyToID("XSHAg"), Shader::PropertyToID("XSHAb"),
                             Shader::PropertyToID("XSHBr"), Shader::PropertyToID("XSHBg"), Shader::PropertyToID("XSHBb"),
                             Shader::PropertyToID("XSHC")};
};

// The ids are looked up on the first call, not during static initialisation.
const Ids& I() {
    static const Ids ids;
    return ids;
}

}  // namespace

const PbrController::Triples& PbrController::DefaultTable() {
    static const Triples t = {{
        {0.43f, 0.21f, 0.11f},
        {-0.0168006886f, 0.0269524343f, 0.110971265f},
        {0.00949502364f, 0.0157628283f, 0.0291566625f},
        {-0.00739025697f, -0.0122802239f, -0.0227135587f},
        {-0.00563165778f, -0.00953060016f, -0.0185253732f},
        {0.00723646954f, 0.0122340033f, 0.0237874873f},
        {0.00820181426f, 0.0118461885f, 0.0146839023f},
        {-0.00807444286f, -0.0123685757f, -0.0188023858f},
        {0.02259041f, 0.0324494652f, 0.0393199772f},
    }};
    return t;
}

void PbrController::Update() { Publish(); }

void PbrController::Publish() {
    const Ids& ids = I();
    // Raises the shared setting to at least 0.1 and writes it back: 0.05 becomes 0.1, while 0.5
    // stays.
    engine::RenderSettings::SetReflectionIntensity(std::max(engine::RenderSettings::reflectionIntensity(), 0.1f));

    Shader::SetGlobalColor(ids.cameraLight, cameraLightColor);
    const Color& m = characterMainLightColor;
    const float s = characterMainLightIntensity;
    // The intensity scales the colour but not the alpha.
    Shader::SetGlobalColor(ids.characterLight, {m.r * s, m.g * s, m.b * s, m.a});
    Shader::SetGlobalColor(ids.addLight, addLightColor);

    // probe_ survives between frames, so last frame's coefficients have to go first.
    probe_.Clear();
    if (ambientMode == XAmbientMode::Trilight || ambientMode == XAmbientMode::TrilightVector)
        AmbientController::CalculateAmbientFaceProcessor(probe_, skyColor, equatorColor, groundColor);
    if (ambientMode == XAmbientMode::Vector)
        for (int k = 0; k < 9; ++k) {
            const engine::Vector3& t = xxx[static_cast<std::size_t>(k)];
            probe_(0, k) = t.x;
            probe_(1, k) = t.y;
            probe_(2, k) = t.z;
        }
    // Runs after the fills above because it overwrites their constant term. In the mode Vector the
    // first row of `xxx` therefore has no effect: with the defaults, red starts at 0.25, not 0.43.
    if (ambientMode != XAmbientMode::Trilight) {
        probe_(0, 0) = ambientVector.x;
        probe_(1, 0) = ambientVector.y;
        probe_(2, 0) = ambientVector.z;
    }

    const engine::SphericalHarmonicsL2& scene = engine::RenderSettings::ambientProbe();
    // A balance of 0 keeps the own ambient, 1 takes the scene's. At 0.25, an own 0.4 and a scene
    // 0.8 give 0.3 + 0.2 = 0.5. The value is not clamped.
    const float keep = 1.0f - AmbientBalance;
    for (std::size_t i = 0; i < blend_.c.size(); ++i) blend_.c[i] = probe_.c[i] * keep + scene.c[i] * AmbientBalance;

    AmbientController::GetShaderConstantsFromNormalizedSH(blend_, SHCoefficients);
    for (std::size_t i = 0; i < SHCoefficients.size(); ++i) Shader::SetGlobalVector(ids.sh[i], SHCoefficients[i]);

    // Without a cube the global keeps its earlier texture, though the intensity below is still
    // set.
    if (cube) Shader::SetGlobalTexture(ids.cube, cube);
    const bool linear = engine::RenderSettings::activeColorSpace() == engine::ColorSpace::Linear;
    // In linear colour space the intensity is converted from gamma: 0.5 becomes about 0.22, and 1
    // stays 1.
    Shader::SetGlobalFloat(ids.cubeSetting, linear ? std::pow(cubeIntenstiy, 2.2f) : cubeIntenstiy);
}

void PbrController::OnDisable() {
    const Ids& ids = I();
    const Color plain{1, 1, 1, 0};
    Shader::SetGlobalColor(ids.cameraLight, plain);
    Shader::SetGlobalColor(ids.characterLight, plain);
    Shader::SetGlobalColor(ids.addLight, plain);
    // Publish does not set the shadow colour, so this value stays until other code changes it.
    Shader::SetGlobalColor(ids.shadow, {0, 0, 0, 1});
}

// `original` must be a PbrController, as the cast is unchecked. The clone shares the cube. The
// probes and published vectors are left out because Publish rebuilds them; a new setting has to be
// added here or clones lose it.
void PbrController::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const PbrController&>(original);
    ambientMode = o.ambientMode;
    skyColor = o.skyColor;
    equatorColor = o.equatorColor;
    groundColor = o.groundColor;
    ambientVector = o.ambientVector;
    xxx = o.xxx;
    AmbientBalance = o.AmbientBalance;
    cube = o.cube;
    cubeIntenstiy = o.cubeIntenstiy;
    cameraLightColor = o.cameraLightColor;
    characterMainLightColor = o.characterMainLightColor;
    characterMainLightIntensity = o.characterMainLightIntensity;
    addLightColor = o.addLightColor;
}
