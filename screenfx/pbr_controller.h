#pragma once
// The scene's lighting globals: each frame, a nine-coefficient ambient from a sky, equator and
// ground colour (or a coefficient table), blended with the scene's own ambient probe and published
// as seven vectors, together with three light colours and the reflection cube. Placed in scenes
// and templates ("PbrController"); runs in its own Update.
#include <array>
#include <memory>

#include "engine/cubemap.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render_settings.h"

enum class XAmbientMode { Trilight = 0, Vector = 1, TrilightVector = 2 };

class PbrController : public engine::Component {
public:
    using Triples = std::array<engine::Vector3, 9>;
    // The coefficient table the mode Vector starts from, red, green, blue per coefficient.
    static const Triples& DefaultTable();

    XAmbientMode ambientMode = XAmbientMode::Trilight;
    engine::Color skyColor{1, 1, 1, 1};
    engine::Color equatorColor{1, 1, 1, 1};
    engine::Color groundColor{0, 0, 0, 1};
    // Replaces the constant coefficient of each channel in the modes Vector and TrilightVector.
    engine::Vector3 ambientVector{0.25f, 0.25f, 0.25f};
    Triples xxx = DefaultTable();
    // Weight of the scene's own ambient probe in the blend.
    float AmbientBalance = 0.5f;
    std::shared_ptr<engine::Cubemap> cube;
    float cubeIntenstiy = 1.0f;
    engine::Color cameraLightColor{1, 1, 1, 0};
    engine::Color characterMainLightColor{1, 1, 1, 0};
    float characterMainLightIntensity = 1.0f;
    engine::Color addLightColor{1, 1, 1, 0};

    // The published vectors of the last frame.
    std::array<engine::Vector4, 7> SHCoefficients{};

    // One frame's publication (what Update does).
    void Publish();

protected:
    void Update() override;
    void OnDisable() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    engine::SphericalHarmonicsL2 probe_;
    engine::SphericalHarmonicsL2 blend_;
};

// "PbrController" and "WetEffectSetting" in the component registry, with their serialized fields.
void RegisterLightingComponents();
