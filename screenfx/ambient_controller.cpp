/*
 * Treats a sky, equator and ground colour as a cube with one flat colour per face and sums the
 * faces into a nine-coefficient probe, which can then be packed for the shaders.
 * CalculateAmbientFaceProcessor clears finalAmbientProbe before the six projections, since each
 * only adds to it. A projection works through outsh and tempProbe, which the next one overwrites.
 */
#include "screenfx/ambient_controller.h"

#include <cmath>
#include <numbers>

using engine::Color;
using engine::SphericalHarmonicsL2;
using engine::Vector3;
using engine::Vector4;

std::array<Vector4, 3> AmbientController::outsh{};
AmbientController::Probe27 AmbientController::tempProbe{};
AmbientController::Probe27 AmbientController::finalAmbientProbe{};
std::array<Color, 6> AmbientController::faces{};

void AmbientController::SHEvalDirection9(Vector3 v) {
    constexpr float k1 = 0.48860252f, k4 = 1.0925485f, k6 = 0.9461747f, k8 = 0.54627424f;
    // The negative signs at k 1, 3, 5 and 7 cancel against those in kNormalizationConstants, so
    // the two must change together. For (0, 0, 1) this gives 0.282 at k 0, 0.489 at k 2, 0.631 at
    // k 6 and zero elsewhere.
    outsh[0] = {0.2820948f, -k1 * v.y, k1 * v.z, -k1 * v.x};
    outsh[1] = {k4 * v.x * v.y, -k4 * v.y * v.z, k6 * (v.z * v.z - 1.0f / 3.0f), -k4 * v.x * v.z};
    outsh[2] = {k8 * (v.x * v.x - v.y * v.y), 0, 0, 0};
}

void AmbientController::StoreGetCoefficient(int offset, Vector4 value, Probe27& dst) {
    const auto o = static_cast<std::size_t>(offset);
    dst[o] += value.x;
    dst[o + 1] += value.y;
    dst[o + 2] += value.z;
    dst[o + 3] += value.w;
}

void AmbientController::StoreGetCoefficient1(int offset, float value, Probe27& dst) { dst[static_cast<std::size_t>(offset)] += value; }

void AmbientController::AddToCoefficients(const std::array<Vector4, 3>& e, Probe27& dst, Color rgb) {
    const float channel[3] = {rgb.r, rgb.g, rgb.b};
    for (int c = 0; c < 3; ++c) {
        const float s = channel[c];
        StoreGetCoefficient(9 * c, {e[0].x * s, e[0].y * s, e[0].z * s, e[0].w * s}, dst);
        StoreGetCoefficient(9 * c + 4, {e[1].x * s, e[1].y * s, e[1].z * s, e[1].w * s}, dst);
        StoreGetCoefficient1(9 * c + 8, e[2].x * s, dst);
    }
}

void AmbientController::AddWeighted(const Probe27& src, Probe27& dst, float weight) {
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] += src[i] * weight;
}

void AmbientController::ProjectSkyboxFaceIntoSH(Vector3 X, Vector3 Y, Vector3 Z, Color pixel) {
    tempProbe.fill(0.0f);
    float sum = 0.0f;
    constexpr float kSteps[2] = {-0.5f, 0.5f};
    for (float v : kSteps) {
        for (float u : kSteps) {
            Vector3 d{Z.x + u * X.x + v * Y.x, Z.y + u * X.y + v * Y.y, Z.z + u * X.z + v * Y.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = len > 0.00001f ? Vector3{d.x / len, d.y / len, d.z / len} : Vector3{0, 0, 0};
            SHEvalDirection9(d);
            // With u and v at ±0.5 the base is 1.5, so w = 4 / 1.837 = 2.177 for all four samples
            // and sum ends at 8.709.
            const float w = 4.0f / std::pow(u * u + v * v + 1.0f, 1.5f);
            AddToCoefficients(outsh, tempProbe, {pixel.r * w, pixel.g * w, pixel.b * w, pixel.a});
            sum += w;
        }
    }
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t k = 0; k < 9; ++k) tempProbe[9 * c + k] *= kNormalizationConstants[k];
    // Dividing by sum and by 6 gives each face a sixth of the sphere's 4π. A white face adds 1/6
    // to k 0 of each channel, so six white faces give 1.
    AddWeighted(tempProbe, finalAmbientProbe, 4.0f * std::numbers::pi_v<float> / sum / 6.0f);
}

void AmbientController::CalculateAmbientFaceProcessor(SphericalHarmonicsL2& l2, Color sky, Color equator, Color ground) {
    finalAmbientProbe.fill(0.0f);
    faces = {equator, equator, sky, ground, equator, equator};
    for (std::size_t f = 0; f < 6; ++f) {
        const Vector3 n = kCubemapOrthoBases[3 * f + 2];
        // The normal is negated to get the sampled side: face 2 has (0, -1, 0) in the table, is
        // sampled around +y and so takes the sky colour.
        ProjectSkyboxFaceIntoSH(kCubemapOrthoBases[3 * f], kCubemapOrthoBases[3 * f + 1], {-n.x, -n.y, -n.z}, faces[f]);
    }
    l2.c = finalAmbientProbe;
}

void AmbientController::GetShaderConstantsFromNormalizedSH(const SphericalHarmonicsL2& p, std::array<Vector4, 7>& out) {
    for (int c = 0; c < 3; ++c) {
        // k 6 carries the term 3z² - 1: its -1 is folded into the constant here, its 3 into the z²
        // factor below.
        out[static_cast<std::size_t>(c)] = {p(c, 3), p(c, 1), p(c, 2), p(c, 0) - p(c, 6)};
        out[static_cast<std::size_t>(3 + c)] = {p(c, 4), p(c, 5), 3.0f * p(c, 6), p(c, 7)};
    }
    out[6] = {p(0, 8), p(1, 8), p(2, 8), 1.0f};
}
