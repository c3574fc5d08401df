#pragma once
// The render quality in force: the project's quality presets and the few settings the client
// changes at run time. Process-wide, main thread.
#include <string>
#include <vector>

namespace engine {

enum class AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 };

const char* AnisotropicFilteringName(AnisotropicFiltering a);

class QualitySettings {
public:
    // The project's presets, lowest first: "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
    static const std::vector<std::string>& names();
    static int GetQualityLevel();
    // A level outside the presets is refused with a logged error; answers whether it was taken.
    static bool SetQualityLevel(int level);

    static AnisotropicFiltering anisotropicFiltering();
    static void SetAnisotropicFiltering(AnisotropicFiltering mode);
    // Multisample count: 0, 2, 4 or 8; other values are refused with a logged error.
    static int antiAliasing();
    static void SetAntiAliasing(int samples);
    // Negative counts are stored as 0.
    static int pixelLightCount();
    static void SetPixelLightCount(int count);
    // Frames waited for the display between two frames: 0 to 4, others are clamped (1 at start-up).
    static int vSyncCount();
    static void SetVSyncCount(int count);

    // Back to the start-up settings ("Medium", filtering enabled, no multisampling, 1 light, vertical sync every frame).
    static void Reset();
};

}  // namespace engine
