/*
 * Holds the settings in one process-wide State behind static accessors; the first access also
 * registers Reset with the engine's system reset.
 */
#include "engine/render_settings.h"

#include "engine/player.h"

namespace engine {

namespace {

struct State {
    SphericalHarmonicsL2 probe;
    float reflectionIntensity = 1.0f;
    ColorSpace colorSpace = ColorSpace::Gamma;
    bool fog = false;
};

State& S() {
    // Registering on first use is early enough, because until then the state has not been touched.
    static bool registered = false;
    if (!registered) {
        registered = true;
        detail::RegisterSystemReset(&RenderSettings::Reset);
    }
    static State s;
    return s;
}

}  // namespace

const SphericalHarmonicsL2& RenderSettings::ambientProbe() { return S().probe; }
void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe) { S().probe = probe; }
float RenderSettings::reflectionIntensity() { return S().reflectionIntensity; }
void RenderSettings::SetReflectionIntensity(float value) { S().reflectionIntensity = value; }
ColorSpace RenderSettings::activeColorSpace() { return S().colorSpace; }
void RenderSettings::SetActiveColorSpace(ColorSpace space) { S().colorSpace = space; }
bool RenderSettings::fog() { return S().fog; }
void RenderSettings::SetFog(bool on) { S().fog = on; }
// Assigns in place, so a reference obtained from ambientProbe() stays valid and reads zeros
// afterwards.
void RenderSettings::Reset() { S() = State{}; }

}  // namespace engine
