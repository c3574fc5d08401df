// deps: screenfx
// One frame of the scene lighting globals in Trilight mode (24-sample projection of sky, equator
// and ground, blend with the scene's probe, seven vectors and the light colours published):
//   BM_PbrControllerTrilightFrame  the placed controller's frame;
//   BM_PlainTrilightLoop           the same projection, blend and publication written as one
//                                  plain loop over fixed arrays.
// "allocs/frame" counts heap allocations after the warm-up frames.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>

#include "bench/alloc_counter.h"
#include "engine/assets/asset_types.h"
#include "engine/player.h"
#include "engine/render_settings.h"
#include "screenfx/pbr_controller.h"

namespace {

using engine::Shader;

// Compares the cost of a controller's lighting frame with the same arithmetic done by hand. Each
// case prepares its inputs, runs kWarmUp untimed frames, notes the allocation count and then times
// one frame per iteration, leaving the division to Report. The comparison holds only while both
// use the same scene probe and the same three colours, which are written out separately in each.
constexpr int kWarmUp = 8;

void Report(benchmark::State& state, long long before, long long frames) {
    // A run without frames reports 0 instead of dividing by zero.
    state.counters["allocs/frame"] = frames ? double(bench_support::Allocations() - before) / double(frames) : 0.0;
}

engine::SphericalHarmonicsL2 SceneProbe() {
    engine::SphericalHarmonicsL2 p;
    // Gives each coefficient a different value, from 0 upwards in steps of 0.001, so the blend
    // works on a probe that is not uniform.
    for (std::size_t i = 0; i < p.c.size(); ++i) p.c[i] = 0.001f * static_cast<float>(i);
    return p;
}

void BM_PbrControllerTrilightFrame(benchmark::State& state) {
    engine::Player player{engine::ClockKind::Manual};
    engine::RenderSettings::SetAmbientProbe(SceneProbe());
    auto* pbr = engine::SceneObject::Create("Lighting")->AddComponent<PbrController>();
    pbr->skyColor = {0.6f, 0.7f, 1.0f, 1};
    pbr->equatorColor = {0.5f, 0.5f, 0.45f, 1};
    pbr->groundColor = {0.2f, 0.15f, 0.1f, 1};
    // Publish is called directly and the player is never ticked, so the loop times this one call
    // and not a whole engine frame.
    for (int i = 0; i < kWarmUp; ++i) pbr->Publish();
    const long long before = bench_support::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        pbr->Publish();
        ++frames;
    }
    Report(state, before, frames);
    benchmark::DoNotOptimize(Shader::GetGlobalVector("XSHAr"));
}

void BM_PlainTrilightLoop(benchmark::State& state) {
    engine::Player player{engine::ClockKind::Manual};
    const engine::SphericalHarmonicsL2 scene = SceneProbe();
    // One colour per cube face, in the order +x, -x, +y, -y, +z, -z: sky on +y, ground on -y and
    // equator on the four sides. The values must match those given to the controller above.
    const float colours[6][3] = {{0.5f, 0.5f, 0.45f}, {0.5f, 0.5f, 0.45f}, {0.6f, 0.7f, 1.0f},
                                 {0.2f, 0.15f, 0.1f}, {0.5f, 0.5f, 0.45f}, {0.5f, 0.5f, 0.45f}};
    // x axis, y axis, direction of each face.
    const float axes[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    };
    // Per-coefficient factors applied after projection. Their signs match those of the basis
    // functions in b, so the minus signs cancel and a positive total means more light towards the
    // positive axis.
    const float norm[9] = {0.2820948f, -0.3257350f, 0.3257350f, -0.3257350f, 0.2731371f,
                           -0.2731371f, 0.0788479f, -0.2731371f, 0.1365685f};
    // Ids are looked up once here, so the timed frame does no name look-ups.
    const int ids[7] = {Shader::PropertyToID("XSHAr"), Shader::PropertyToID("XSHAg"), Shader::PropertyToID("XSHAb"),
                        Shader::PropertyToID("XSHBr"), Shader::PropertyToID("XSHBg"), Shader::PropertyToID("XSHBb"),
                        Shader::PropertyToID("XSHC")};
    const int lightIds[3] = {Shader::PropertyToID("CameraLightColor"), Shader::PropertyToID("CharacterMainLightColor"),
                             Shader::PropertyToID("AddLightColor")};
    const int cubeId = Shader::PropertyToID("_XReflectionCube_Setting");
    // Nine coefficients per channel, laid out red 0 to 8, green 9 to 17, blue 18 to 26. The arrays
    // are reused by every frame, so they must be cleared before anything is added to them.
    std::array<float, 27> total{}, face{};
    engine::Vector4 out[7];
    auto frame = [&] {
        engine::RenderSettings::SetReflectionIntensity(std::max(engine::RenderSettings::reflectionIntensity(), 0.1f));
        for (int l = 0; l < 3; ++l) Shader::SetGlobalColor(lightIds[l], {1, 1, 1, 0});
        total.fill(0);
        for (int f = 0; f < 6; ++f) {
            face.fill(0);
            float sum = 0;
            for (float v : {-0.5f, 0.5f})
                for (float u : {-0.5f, 0.5f}) {
                    float d[3];
                    // Steps from the face centre by half a unit along both face axes. On the first
                    // face, u = v = -0.5 gives (1, 0.5, 0.5), of length about 1.225.
                    for (int i = 0; i < 3; ++i) d[i] = axes[f][2][i] + u * axes[f][0][i] + v * axes[f][1][i];
                    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    const float x = d[0] / len, y = d[1] / len, z = d[2] / len;
                    const float b[9] = {0.2820948f,           -0.48860252f * y,       0.48860252f * z,
                                        -0.48860252f * x,     1.0925485f * x * y,     -1.0925485f * y * z,
                                        0.9461747f * (z * z - 1.0f / 3.0f), -1.0925485f * x * z, 0.54627424f * (x * x - y * y)};
                    // Weights a sample by the solid angle it stands for, which shrinks away from
                    // the face centre. With only these four points u * u + v * v is 0.5 each time,
                    // so every weight is about 2.177 and sum reaches about 8.71.
                    const float w = 4.0f / std::pow(u * u + v * v + 1.0f, 1.5f);
                    for (int c = 0; c < 3; ++c)
                        for (int k = 0; k < 9; ++k) face[static_cast<std::size_t>(9 * c + k)] += b[k] * colours[f][c] * w;
                    sum += w;
                }
            // Makes each face count for a sixth of the sphere. For a uniform colour the constant
            // term gains 0.2820948 * 0.2820948 * 4 pi / 6 = 1/6 of it per face, so six faces give
            // back the colour itself.
            const float scale = 4.0f * std::numbers::pi_v<float> / sum / 6.0f;
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    total[static_cast<std::size_t>(9 * c + k)] += face[static_cast<std::size_t>(9 * c + k)] * norm[k] * scale;
        }
        float p[27];
        // Equal halves of the projected colours and the scene's probe.
        for (std::size_t i = 0; i < 27; ++i) p[i] = total[i] * 0.5f + scene.c[i] * 0.5f;
        for (int c = 0; c < 3; ++c) {
            const float* q = p + 9 * c;
            // Linear terms go out in x, y, z order, hence 3, 1, 2. Coefficient 6 stands for 3z² -
            // 1, so its constant part is subtracted here and its z² part is tripled in the next
            // vector.
            out[c] = {q[3], q[1], q[2], q[0] - q[6]};
            out[3 + c] = {q[4], q[5], 3 * q[6], q[7]};
        }
        // The x² - y² coefficient of red, green and blue, packed into one vector.
        out[6] = {p[8], p[17], p[26], 1};
        for (int i = 0; i < 7; ++i) Shader::SetGlobalVector(ids[i], out[i]);
        Shader::SetGlobalFloat(cubeId, 1.0f);
    };
    for (int i = 0; i < kWarmUp; ++i) frame();
    const long long before = bench_support::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    Report(state, before, frames);
    benchmark::DoNotOptimize(out);
}

BENCHMARK(BM_PbrControllerTrilightFrame);
BENCHMARK(BM_PlainTrilightLoop);

}  // namespace

BENCHMARK_MAIN();
