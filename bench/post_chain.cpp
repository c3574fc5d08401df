// deps: screenfx
// One frame of the main camera with its post-render chain at 1280 x 720, bloom, fog and the
// channel mixer open (three pyramid levels, the final bloom-with-fog draw to the screen):
//   BM_PostChainBloomFogMixer  the camera renders with the chain on it;
//   BM_HandIssuedBlits         a camera without the chain renders into the same targets and the
//                              same temporaries, material values and blits are issued by hand.
// "allocs/frame" counts heap allocations after the warm-up frames; "outstanding/frame" the
// temporaries still out after each frame (the chain keeps none).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/camera_scene.h"
#include "bench/frame_measure.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"

namespace {

using engine::Graphics;
using engine::RenderTexture;

// The scene of these benchmarks, with the shaders they look up.
struct Scene : bench_support::CameraScene {
    Scene() : CameraScene({"Hidden/BloomFog"}) {}
};

void BM_PostChainBloomFogMixer(benchmark::State& state) {
    Scene scene;
    ScreenEffectManager::OpenBloom(true, 1.2f, 1, 0.5f, 0, 5, {0, 0, 0, 0}, false);
    ScreenEffectManager::OpenFog(true, 8, 220, 12, 40, 1.2f, {1, 1, 1, 1}, false, false);
    ScreenEffectManager::OpenChannelMixer(true, {100, 0, 0, 0, 100, 0, 0, 0, 100});
    bench_support::MeasureFrames(state, [&] {
        Graphics::mutableRecord().Clear();
        scene.camera->Render();
    });
    ScreenEffectManager::ClearPostEffect();
}

// The same frame written out: targets, globals and material values as the chain sets them, then
// the pyramid and the final draw.
void BM_HandIssuedBlits(benchmark::State& state) {
    Scene scene;
    auto colour = std::make_shared<RenderTexture>(1280, 720, 0, RenderTexture::DefaultFormat());
    auto depth = std::make_shared<RenderTexture>(1280, 720, 24, engine::RenderTextureFormat::Depth);
    colour->Create();
    depth->Create();
    engine::Material m("BloomFog", std::make_shared<engine::Shader>("Hidden/BloomFog"));
    // The values the chain's material carries once bloom, fog and the mixer are configured.
    for (const char* f : {"_Intensity", "_BloomEffectClamp", "_GlobalDensity", "_StartHeight", "_HeightFallOff",
                          "_StartDistance", "_DistanceFallOff"})
        m.SetFloat(f, 1.0f);
    for (const char* v : {"_BloomEffectFilter", "_Color", "_ChannelMixerRed", "_ChannelMixerGreen", "_ChannelMixerBlue"})
        m.SetVector(v, {1, 0, 0, 0});
    m.SetColor("_FogColor", {1, 1, 1, 1});
    m.EnableKeyword("_CMIXER_ON");
    const int sourceTex = engine::Shader::PropertyToID("_SourceTex");
    const int bloomTex = engine::Shader::PropertyToID("_BloomTex");
    const int depthTex = engine::Shader::PropertyToID("_DepthTex");
    const int rays = engine::Shader::PropertyToID("_FrustumCornersRay");
    const int sampleScale = engine::Shader::PropertyToID("_SampleScale");
    std::vector<std::shared_ptr<RenderTexture>> levels(3);
    auto frame = [&] {
        Graphics::mutableRecord().Clear();
        scene.camera->SetTargetBuffers(colour, depth);
        m.SetFloat(sampleScale, 1.82f);
        m.SetMatrix(rays, engine::Matrix4x4::identity());
        engine::Shader::SetGlobalTexture(depthTex, depth);
        scene.camera->Render();
        scene.camera->SetTargetBuffers(nullptr, nullptr);
        int w = 320, h = 180;
        levels[0] = RenderTexture::GetTemporary(w, h, 0, colour->format());
        Graphics::Blit(colour, levels[0], m, 0);
        for (int k = 1; k < 3; ++k) {
            w /= 2;
            h /= 2;
            levels[k] = RenderTexture::GetTemporary(w, h, 0, RenderTexture::DefaultFormat());
            Graphics::Blit(levels[k - 1], levels[k], m, 2);
        }
        std::shared_ptr<RenderTexture> running = std::move(levels[2]);
        for (int k = 1; k >= 0; --k) {
            m.SetTexture(bloomTex, levels[k]);
            Graphics::Blit(running, levels[k], m, 4);
            RenderTexture::ReleaseTemporary(running);
            running = std::move(levels[k]);
        }
        m.SetTexture(bloomTex, nullptr);
        m.SetTexture(sourceTex, colour);
        Graphics::Blit(running, nullptr, m, 11);
        RenderTexture::ReleaseTemporary(running);
    };
    bench_support::MeasureFrames(state, frame);
}

BENCHMARK(BM_PostChainBloomFogMixer);
BENCHMARK(BM_HandIssuedBlits);

}  // namespace

BENCHMARK_MAIN();
