// deps: screenfx
// One frame of a 1280 x 720 main camera carrying the four ring distortions, the screen wave and a
// motion blur, all opened through the switchboard and kept running (their maximum and hold time
// out of reach), stepped by the engine's player:
//   BM_CameraEffectsFrame  the frame with the effects;
//   BM_PlainCameraFrame    the same camera's frame without them, for scale.
// Counters after the warm-up frames: "allocs/frame" (heap allocations) and "outstanding/frame"
// (temporaries still out at the frame's end, apart from the target the screen wave holds).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/alloc_counter.h"
#include "bench/camera_scene.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"

namespace {

using M = ImageEffectManager;

constexpr int kWarmUp = 8;
constexpr float kNever = 1e9f;

// The scene of these benchmarks, with the shaders they look up.
struct Scene : bench_support::CameraScene {
    Scene() : CameraScene({"Z9/ScreenEffect/ScreenDistortionEffect", "Z9/FX/ScreenDistortionEffect2",
                                  "Z9/FX/ScreenDistortionEffect3", "Z9/FX/ScreenDistortionEffect4",
                                  "Z9/ScreenEffect/ScreenWave", "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader"}) {}
};

void Run(benchmark::State& state, Scene& scene, int held) {
    auto frame = [&] {
        M::Update();
        scene.player.Tick(1.0 / 60.0);
    };
    for (int i = 0; i < kWarmUp; ++i) frame();
    const long long before = bench_support::Allocations();
    long long frames = 0, outstanding = 0;
    for (auto _ : state) {
        frame();
        outstanding += engine::Graphics::record().outstandingAtFrameEnd() - held;
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(bench_support::Allocations() - before) / double(frames) : 0.0;
    state.counters["outstanding/frame"] = frames ? double(outstanding) / double(frames) : 0.0;
}

void BM_CameraEffectsFrame(benchmark::State& state) {
    Scene scene;
    const engine::Vector2 centre{0.5f, 0.5f};
    M::ScreenDistortionEffect(true, centre, 0.01f, kNever, 0.2f, 0, {});
    M::ScreenDistortionEffect2(true, centre, 0.1f, 0.01f, kNever, 0.5f, 0, 2, {});
    M::ScreenDistortionEffect3(true, centre, 0.1f, 0.01f, kNever, 0.5f, 0, 1, 1.5f, 2, {});
    M::ScreenDistortionEffect4(true, centre, 0.1f, 0.01f, kNever, 0.5f, 0, 1, 1.5f, 1, {});
    M::ScreenWaveEffect(true, 2, centre, 1, 2, 3, 0.4f);
    M::MotionBlurScreenEffect(true, 4, 0.26f, 2.94f, kNever, 0, {});
    Run(state, scene, 1);
}

void BM_PlainCameraFrame(benchmark::State& state) {
    Scene scene;
    Run(state, scene, 0);
}

BENCHMARK(BM_CameraEffectsFrame);
BENCHMARK(BM_PlainCameraFrame);

}  // namespace

BENCHMARK_MAIN();
