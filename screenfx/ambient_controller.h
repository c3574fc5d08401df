#pragma once
// Spherical-harmonics arithmetic for the scene ambient: the projection of a three-colour sky onto
// a nine-coefficient probe, and the seven vectors the shaders evaluate it with. Process-wide
// scratch arrays, reused by every call: no allocation. Main thread only.
#include <array>

#include "engine/math.h"
#include "engine/render_settings.h"

class AmbientController {
public:
    using Probe27 = std::array<float, 27>;  // nine coefficients of red, then green, then blue

    static constexpr float sqrtPI = 1.7724539f;
    static constexpr float fC0 = 0.2820948f;
    static constexpr float fC1 = 0.3257350f;
    static constexpr float fC2 = 0.2731371f;
    static constexpr float fC3 = 0.0788479f;
    static constexpr float fC4 = 0.1365685f;
    static constexpr std::array<float, 9> kNormalizationConstants = {fC0, -fC1, fC1, -fC1, fC2, -fC2, fC3, -fC2, fC4};
    // Per cube face: x axis, y axis, face normal.
    static constexpr std::array<engine::Vector3, 18> kCubemapOrthoBases = {{
        {0, 0, -1}, {0, -1, 0}, {-1, 0, 0},
        {0, 0, 1}, {0, -1, 0}, {1, 0, 0},
        {1, 0, 0}, {0, 0, 1}, {0, -1, 0},
        {1, 0, 0}, {0, 0, -1}, {0, 1, 0},
        {1, 0, 0}, {0, -1, 0}, {0, 0, -1},
        {-1, 0, 0}, {0, -1, 0}, {0, 0, 1},
    }};

    // The basis of the last evaluated direction: k 0..3, k 4..7, then k 8 and three zeros.
    static std::array<engine::Vector4, 3> outsh;
    static Probe27 tempProbe;
    static Probe27 finalAmbientProbe;
    static std::array<engine::Color, 6> faces;

    // Fills l2 from a sky above, an equator around and a ground below.
    static void CalculateAmbientFaceProcessor(engine::SphericalHarmonicsL2& l2, engine::Color skyColor,
                                              engine::Color equatorColor, engine::Color groundColor);
    // The seven vectors the shaders read, in the order "XSHAr", "XSHAg", "XSHAb", "XSHBr",
    // "XSHBg", "XSHBb", "XSHC".
    static void GetShaderConstantsFromNormalizedSH(const engine::SphericalHarmonicsL2& ambientProbe,
                                                   std::array<engine::Vector4, 7>& outCoefficients);

    // The basis of a unit direction, into outsh.
    static void SHEvalDirection9(engine::Vector3 v);
    // Adds one face of uniform colour, four samples, into finalAmbientProbe.
    static void ProjectSkyboxFaceIntoSH(engine::Vector3 basisX, engine::Vector3 basisY, engine::Vector3 basisZ,
                                        engine::Color pixel);
    // dst[9c + k] += basis k × rgb channel c.
    static void AddToCoefficients(const std::array<engine::Vector4, 3>& evaluatedDirection, Probe27& dst, engine::Color rgb);
    static void AddWeighted(const Probe27& src, Probe27& dst, float weight);
    static void StoreGetCoefficient(int offset, engine::Vector4 value, Probe27& dst);
    static void StoreGetCoefficient1(int offset, float value, Probe27& dst);
};
