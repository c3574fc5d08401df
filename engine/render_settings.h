#pragma once
// The scene's render settings that lit shaders read besides their lights: its ambient probe and
// reflection intensity, its fog switch, and the project's colour space. Process-wide, main
// thread; back to the defaults when the engine resets.
#include <array>

namespace engine {

// A second-order spherical-harmonics probe: nine coefficients for each of red (0), green (1) and
// blue (2). Plain values, no allocation.
struct SphericalHarmonicsL2 {
    std::array<float, 27> c{};  // channel * 9 + k

    float& operator()(int channel, int k) { return c[static_cast<std::size_t>(channel * 9 + k)]; }
    float operator()(int channel, int k) const { return c[static_cast<std::size_t>(channel * 9 + k)]; }
    void Clear() { c.fill(0.0f); }

    friend SphericalHarmonicsL2 operator+(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b) {
        SphericalHarmonicsL2 r;
        for (std::size_t i = 0; i < r.c.size(); ++i) r.c[i] = a.c[i] + b.c[i];
        return r;
    }
    friend SphericalHarmonicsL2 operator*(const SphericalHarmonicsL2& a, float s) {
        SphericalHarmonicsL2 r;
        for (std::size_t i = 0; i < r.c.size(); ++i) r.c[i] = a.c[i] * s;
        return r;
    }
    friend bool operator==(const SphericalHarmonicsL2&, const SphericalHarmonicsL2&) = default;
};

enum class ColorSpace { Gamma = 0, Linear = 1 };

class RenderSettings {
public:
    // The scene's own ambient probe (all zeros until a scene sets one).
    static const SphericalHarmonicsL2& ambientProbe();
    static void SetAmbientProbe(const SphericalHarmonicsL2& probe);

    // How strongly reflections show, 1 by default.
    static float reflectionIntensity();
    static void SetReflectionIntensity(float value);

    // Whether the project renders in linear or gamma colour space: a project setting (gamma by
    // default), read by code that converts authored values.
    static ColorSpace activeColorSpace();
    static void SetActiveColorSpace(ColorSpace space);

    // Whether the scene draws its fog; off by default.
    static bool fog();
    static void SetFog(bool on);

    static void Reset();
};

}  // namespace engine
