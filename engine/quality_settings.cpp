/*
 * Holds the render quality settings as plain values in one process-wide state. Setters validate
 * and store, and do nothing else here: whoever renders has to read the values back. Values with a
 * fixed set of choices are refused with a logged error and leave the old value in place, while the
 * two counts are clamped silently. There is no locking.
 */
#include "engine/quality_settings.h"

#include "engine/debug.h"

namespace engine {

namespace {

// The member initialisers are the start-up settings, and Reset returns to them by assigning a
// fresh State, so a default changed here changes both.
struct State {
    // Index into names(); 2 is "Medium", so reordering or shortening that list changes what this
    // means.
    int level = 2;
    AnisotropicFiltering aniso = AnisotropicFiltering::Enable;
    int antiAliasing = 0;
    int pixelLights = 1;
    int vSync = 1;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

const char* AnisotropicFilteringName(AnisotropicFiltering a) {
    switch (a) {
        case AnisotropicFiltering::Disable: return "Disable";
        case AnisotropicFiltering::Enable: return "Enable";
        case AnisotropicFiltering::ForceEnable: return "ForceEnable";
    }
    // Reached only by a value outside the enumerators, which a cast from an integer can produce.
    return "Disable";
}

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return n;
}

int QualitySettings::GetQualityLevel() { return S().level; }

bool QualitySettings::SetQualityLevel(int level) {
    if (level < 0 || level >= static_cast<int>(names().size())) {
        Debug::LogError("QualitySettings::SetQualityLevel: no quality level " + std::to_string(level));
        return false;
    }
    // Only the index changes; filtering, multisampling, lights and vertical sync keep their own
    // values.
    S().level = level;
    return true;
}

AnisotropicFiltering QualitySettings::anisotropicFiltering() { return S().aniso; }

void QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering mode) {
    const int m = static_cast<int>(mode);
    // An enum class can carry any integer after a cast, so the range is checked here; the bounds
    // must follow the enumerators if one is added.
    if (m < 0 || m > 2) {
        Debug::LogError("QualitySettings::SetAnisotropicFiltering: no mode " + std::to_string(m));
        return;
    }
    S().aniso = mode;
}

int QualitySettings::antiAliasing() { return S().antiAliasing; }

void QualitySettings::SetAntiAliasing(int samples) {
    if (samples != 0 && samples != 2 && samples != 4 && samples != 8) {
        Debug::LogError("QualitySettings::SetAntiAliasing: " + std::to_string(samples) + " is not 0, 2, 4 or 8");
        return;
    }
    S().antiAliasing = samples;
}

int QualitySettings::pixelLightCount() { return S().pixelLights; }
void QualitySettings::SetPixelLightCount(int count) { S().pixelLights = count < 0 ? 0 : count; }

int QualitySettings::vSyncCount() { return S().vSync; }
// For example, -1 is stored as 0 and 7 as 4.
void QualitySettings::SetVSyncCount(int count) { S().vSync = count < 0 ? 0 : count > 4 ? 4 : count; }

void QualitySettings::Reset() { S() = State{}; }

}  // namespace engine
