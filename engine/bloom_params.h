#pragma once
// The bloom values full-screen effects share: the main chain's bloom and a preview camera's own
// compute their material values the same way, and borrow targets of one format.
#include <cmath>

#include "engine/graphics.h"
#include "engine/math.h"
#include "engine/render_texture.h"
#include "engine/system_info.h"

namespace engine::bloom {

// "_Intensity": the user's 0..10-ish slider to a linear gain.
inline float Intensity(float intensity) { return std::pow(2.0f, intensity / 10.0f) - 1.0f; }

// "_BloomEffectFilter": threshold, threshold - knee, 2 knee, 0.25 / knee, in linear space.
inline Vector4 Filter(float threshold, float softThreshold) {
    const float t = GammaToLinearSpace(threshold);
    const float k = t * softThreshold + 0.00001f;
    return Vector4{t, t - k, 2.0f * k, 0.25f / k};
}

// "_BloomEffectClamp": the brightest value kept, in linear space.
inline float Clamp(float clamp) { return GammaToLinearSpace(clamp); }

// The format full-screen effects borrow targets in (the packed float format where supported).
inline RenderTextureFormat DefaultEffectFormat() { return RenderTexture::DefaultFormat(); }

// Why image effects cannot run on this device (the warning to log), or null when they can.
inline const char* UnsupportedReason() {
    const SystemInfo& info = SystemInfo::Current();
    if (!info.supportsImageEffects) return "SystemInfo.supportsImageEffects not Support";
    if (!info.SupportsRenderTextureFormat(RenderTextureFormat::Depth)) return "Depth textures aren't supported on this device";
    return nullptr;
}

}  // namespace engine::bloom
