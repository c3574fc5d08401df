// deps: screenfx
// One frame of the main camera at 1280 x 720 with all nine post passes open:
//   BM_PostChainAllPasses      the camera renders with the chain on it;
//   BM_HandIssuedAllPasses     a camera without the chain renders into the same targets, and the
//                              blits, mesh draw and temporaries one chain frame recorded are issued
//                              again by hand, on one material per shader with the recorded values.
// "allocs/frame" counts heap allocations after the warm-up frames; "outstanding/frame" the
// temporaries still out after each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/camera_scene.h"
#include "bench/frame_measure.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/grid_mesh.h"
#include "engine/render_texture.h"
#include "model/model_object.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::RenderTexture;
using RT = std::shared_ptr<RenderTexture>;

struct Scene : bench_support::CameraScene {
    Scene()
        : CameraScene({"Hidden/BloomFog", "Z9/ScreenEffect/Colour_ScreenEffect_Shader", "Hidden/DepthOfFiled",
                       "Hidden/Lutify_2D", "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader",
                       "Z9/FX/ScreenWaterWaveEffect", "Z9/FX/ScreenFadeOut", "Z9/ScreenEffect/Rapid_Blur_Effect",
                       "Z9/ScreenEffect/ScreenWave"}) {}
};

// Every pass open; the depth of field blurs (its blur distance is past the resting focus) and the
// timed passes outlast the run.
void OpenAll(ModelObject& model) {
    using M = ScreenEffectManager;
    M::OpenBloom(true, 1.2f, 1, 0.5f, 0, 5, {0, 0, 0, 0}, false);
    M::OpenFog(true, 8, 220, 12, 40, 1.2f, {1, 1, 1, 1}, false, false);
    M::SetColourScreenEffect(true, 1, 1, 1);
    M::OpenPostDofEffect(true, &model, 1, 0.5f, 0.6f, 3, 2);
    ScreenEffectManager::chain()->OpenLut(true);
    M::OpenMotionBlurEffect(true, 4, 0.26f, 2.94f, 1e9f, 0, {});
    M::OpenWaterWaveEffect(true, 60, -30, 1, 0.3f, 0.6f, {});
    M::OpenFadeOutEffect(true, 0.5f, 1e9f, {});
    M::OpenRapidBlurEffect(true, 1, 1, 2);
    M::OpenScreenWaveEffect(true, {0.5f, 0.5f}, 1, 1, 1, 0.2f);
}

void BM_PostChainAllPasses(benchmark::State& state) {
    Scene scene;
    ModelObject model;
    OpenAll(model);
    bench_support::MeasureFrames(state, [&] {
        Graphics::mutableRecord().Clear();
        scene.camera->Render();
    });
    ScreenEffectManager::ClearPostEffect();
}

// One recorded step, with the textures as indexes: -1 the screen (or none), -2 the colour target,
// 0.. the temporaries in the order they were taken.
struct Step {
    RenderCommandType type;
    int source = -1, target = -1;
    int width = 0, height = 0;
    engine::RenderTextureFormat format = engine::RenderTextureFormat::ARGB32;
    engine::Material* material = nullptr;
    int pass = -1;
};

void BM_HandIssuedAllPasses(benchmark::State& state) {
    Scene scene;
    std::vector<Step> steps;
    std::map<std::string, std::unique_ptr<engine::Material>> materials;
    int temporaries = 0;
    {
        ModelObject model;
        OpenAll(model);
        for (int i = 0; i < 2; ++i) {
            Graphics::mutableRecord().Clear();
            scene.camera->Render();
        }
        const RenderTexture* colour = ScreenEffectManager::chain()->colorTarget().get();
        std::map<const engine::Texture*, int> index;
        auto of = [&](const engine::Texture* t) {
            if (t == nullptr) return -1;
            if (t == colour) return -2;
            auto it = index.find(t);
            return it == index.end() ? -1 : it->second;
        };
        for (const RenderCommand& c : Graphics::record().commands()) {
            Step s{c.type};
            if (c.type == RenderCommandType::TemporaryTaken) {
                s.target = index[c.target] = temporaries++;
                s.width = c.target->width();
                s.height = c.target->height();
                s.format = c.target->format();
            } else if (c.type == RenderCommandType::TemporaryReturned) {
                s.target = of(c.target);
                index.erase(c.target);
            } else if (c.type == RenderCommandType::Blit || c.type == RenderCommandType::DrawMesh) {
                s.source = of(c.source);
                s.target = of(c.target);
                s.pass = c.pass;
                if (!c.shaderName.empty()) {
                    auto& m = materials[c.shaderName];
                    if (!m) m = std::make_unique<engine::Material>(c.shaderName, std::make_shared<engine::Shader>(c.shaderName));
                    for (const engine::RecordedValue& v : c.values)
                        if (v.kind == engine::RecordedValue::Kind::Float) m->SetFloat(v.id, v.vector.x);
                    s.material = m.get();
                }
            } else {
                continue;
            }
            steps.push_back(s);
        }
        ScreenEffectManager::ClearPostEffect();
    }
    auto colour = std::make_shared<RenderTexture>(1280, 720, 0, RenderTexture::DefaultFormat());
    auto depth = std::make_shared<RenderTexture>(1280, 720, 24, engine::RenderTextureFormat::Depth);
    colour->Create();
    depth->Create();
    std::vector<RT> live(static_cast<std::size_t>(temporaries));
    const auto& mesh = engine::PolygonMesh();
    const int blurTex = engine::Shader::PropertyToID("_BlurTex");
    auto at = [&](int i) -> RT { return i == -2 ? colour : i < 0 ? nullptr : live[static_cast<std::size_t>(i)]; };
    auto frame = [&] {
        Graphics::mutableRecord().Clear();
        scene.camera->SetTargetBuffers(colour, depth);
        scene.camera->Render();
        scene.camera->SetTargetBuffers(nullptr, nullptr);
        for (const Step& s : steps) {
            switch (s.type) {
                case RenderCommandType::TemporaryTaken:
                    live[static_cast<std::size_t>(s.target)] = RenderTexture::GetTemporary(s.width, s.height, 0, s.format);
                    break;
                case RenderCommandType::TemporaryReturned:
                    if (s.target >= 0) {
                        RenderTexture::ReleaseTemporary(live[static_cast<std::size_t>(s.target)]);
                        live[static_cast<std::size_t>(s.target)].reset();
                    }
                    break;
                case RenderCommandType::Blit:
                    if (s.material != nullptr)
                        Graphics::Blit(at(s.source), at(s.target), *s.material, s.pass);
                    else
                        Graphics::Blit(at(s.source), at(s.target));
                    break;
                default: {
                    // The shared material pointer the draw needs: a view that does not own it.
                    std::shared_ptr<engine::Material> m(std::shared_ptr<engine::Material>{}, s.material);
                    RenderTexture::SetActive(at(s.target));
                    if (Graphics::SetPass(m, s.pass)) Graphics::DrawMeshNow(*mesh, engine::Matrix4x4::identity());
                    RenderTexture::SetActive(nullptr);
                }
            }
        }
        for (auto& [name, m] : materials) m->SetTexture(blurTex, nullptr);
    };
    bench_support::MeasureFrames(state, frame);
}

BENCHMARK(BM_PostChainAllPasses);
BENCHMARK(BM_HandIssuedAllPasses);

}  // namespace

BENCHMARK_MAIN();
