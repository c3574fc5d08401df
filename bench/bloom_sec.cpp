// deps: screenfx
// One frame of a 1280 x 720 main camera with the second bloom (defaults: six levels, five
// up-steps, the final mix to the screen):
//   BM_BloomEffectSec   the camera renders with the effect on it;
//   BM_HandIssuedBloom  the camera renders, then the same temporaries, material values and
//                       blits are issued by hand on the camera's image.
// "allocs/frame" counts heap allocations after the warm-up frames.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "bench/alloc_counter.h"
#include "bench/camera_scene.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effects.h"

namespace {

using engine::Graphics;
using engine::RenderTexture;

constexpr int kWarmUp = 8;

// The scene of these benchmarks, with the shaders they look up.
struct Scene : bench_support::CameraScene {
    Scene() : CameraScene({"Hidden/Bloom"}) {}
};

template <class Frame>
void Run(benchmark::State& state, Frame frame) {
    for (int i = 0; i < kWarmUp; ++i) frame();
    const long long before = bench_support::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(bench_support::Allocations() - before) / double(frames) : 0.0;
}

void BM_BloomEffectSec(benchmark::State& state) {
    Scene scene;
    scene.camera->sceneObject()->AddComponent<BloomEffectSec>();
    Run(state, [&] {
        Graphics::mutableRecord().Clear();
        scene.camera->Render();
    });
}

// The camera hands its image over through a temporary of screen size; the pyramid as the effect
// draws it follows.
void BM_HandIssuedBloom(benchmark::State& state) {
    Scene scene;
    engine::Material m("Bloom", std::make_shared<engine::Shader>("Hidden/Bloom"));
    const int sampleScale = engine::Shader::PropertyToID("_SampleScale");
    const int filter = engine::Shader::PropertyToID("_Filter");
    const int intensity = engine::Shader::PropertyToID("_Intensity");
    const int clamp = engine::Shader::PropertyToID("_Clamp");
    const int color = engine::Shader::PropertyToID("_Color");
    const int bloomTex = engine::Shader::PropertyToID("_BloomTex");
    const int sourceTex = engine::Shader::PropertyToID("_SourceTex");
    std::array<std::shared_ptr<RenderTexture>, 16> levels;
    Run(state, [&] {
        Graphics::mutableRecord().Clear();
        auto source = RenderTexture::GetTemporary(1280, 720, 24, RenderTexture::DefaultFormat());
        scene.camera->SetTargetTexture(source);
        scene.camera->Render();
        scene.camera->SetTargetTexture(nullptr);
        m.SetFloat(sampleScale, 0.82f);
        m.SetVector(filter, {1, 1, 0, 25000});
        m.SetFloat(intensity, 1);
        m.SetFloat(clamp, 65472);
        m.SetColor(color, {1, 1, 1, 1});
        int w = 640, h = 360;
        levels[0] = RenderTexture::GetTemporary(w, h, 0, source->format());
        Graphics::Blit(source, levels[0], m, 0);
        for (int k = 1; k < 6; ++k) {
            levels[k] = RenderTexture::GetTemporary(w, h, 0, source->format());
            Graphics::Blit(levels[k - 1], levels[k], m, 2);
            w /= 2;
            h /= 2;
        }
        std::shared_ptr<RenderTexture> last = levels[5];
        for (int k = 4; k >= 0; --k) {
            m.SetTexture(bloomTex, levels[k]);
            Graphics::Blit(last, levels[k], m, 4);
            RenderTexture::ReleaseTemporary(last);
            last = levels[k];
        }
        m.SetTexture(sourceTex, source);
        Graphics::Blit(last, nullptr, m, 6);
        RenderTexture::ReleaseTemporary(last);
        m.SetTexture(bloomTex, nullptr);
        m.SetTexture(sourceTex, nullptr);
        for (auto& t : levels) t.reset();
        RenderTexture::ReleaseTemporary(source);
    });
}

BENCHMARK(BM_BloomEffectSec);
BENCHMARK(BM_HandIssuedBloom);

}  // namespace

BENCHMARK_MAIN();
