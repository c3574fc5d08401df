// deps: fx
// One model of four skinned renderers leaving after-images (MotionGhost2, interval 0.03 s, at most
// three live, 0.01 s frames) in steady state, three copies live and recycled as they fade; one
// frame an iteration, the engine's tick of the same scene in both (it takes the renderers switched
// on and off into its lists):
//   MotionGhostSteady  the ghost's per-frame step: the sample clock, the fade of every copy
//                      material at each interval, the oldest copy parked and a parked one taken
//                      back, posed and dressed at the model's place;
//   PlainAlphaLoop     the same twelve materials (three copies of four renderers) lowered by the
//                      same fall-off at the same intervals by hand, refilled when one fades out.
// "allocs/frame" counts heap allocations of the ghost's frames after the warm-up.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/assets/asset_types.h"
#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/model_components.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "fx/motion_ghost2.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"

namespace {

const std::string kLook = "hero/ghosted";
constexpr int kRenderers = 4;
constexpr int kWarmUp = 60;

engine::SceneObject* MakeTemplate() {
    engine::SceneObject* root = engine::SceneObject::Create(kLook);
    for (int i = 0; i < kRenderers; ++i) {
        auto* r = engine::SceneObject::Create("body" + std::to_string(i), root)->AddComponent<engine::SkinnedMeshRenderer>();
        auto m = std::make_shared<engine::Material>("skin" + std::to_string(i));
        m->SetColor(engine::Color{1, 1, 1, 1});
        r->SetSharedMaterials({m});
    }
    return root;
}

struct Scene {
    Scene() {
        engine::Debug::SetConsoleOutput(false);
        engine::RegisterModelComponents();
        player.Tick(0.01);
        tpl = MakeTemplate();
        TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
        TemplateFactory* f = factories->CreateTemplateFactory(ModelObject::TemplateKeyOf("model/" + kLook, ""));
        f->SetTemplateSceneObject(engine::Instantiate(tpl));
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
        model = ModelObjectManager::Instance()->CreateModelObject(1, EntityType::Monster, kLook, {}, false, "", {}, {}, {});
        factories->OnUpdate();
        ModelObjectManager::Instance()->OnLateUpdate();
    }
    ~Scene() {
        model->Destroy(false);
        ModelObjectManager::DestroyInstance();
        engine::Destroy(tpl);
    }
    engine::Player player{engine::ClockKind::Manual};
    engine::SceneObject* tpl = nullptr;
    ModelObject* model = nullptr;
};

void MotionGhostSteady(benchmark::State& state) {
    Scene scene;
    engine::SceneObject* body = scene.model->GetInstanceObj();
    if (body == nullptr) {
        state.SkipWithError("the model got no object");
        return;
    }
    auto* ghost = body->AddComponent<MotionGhost2>();
    ghost->SetArg(scene.model, false, {1, 1, 1, 1}, 0.03f, 3, 1.5f);
    ghost->Open();
    for (int i = 0; i < kWarmUp; ++i) {
        scene.player.Tick(0.01);
        ghost->OnUpdate();
    }
    if (ghost->Copies().live().size() != 3) state.SkipWithError("no steady state of three copies");
    const long long before = bench_support::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        scene.player.Tick(0.01);
        ghost->OnUpdate();
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(bench_support::Allocations() - before) / double(frames) : 0.0;
}

void PlainAlphaLoop(benchmark::State& state) {
    Scene scene;
    std::vector<std::shared_ptr<engine::Material>> materials;
    for (int i = 0; i < 3 * kRenderers; ++i) {
        auto m = std::make_shared<engine::Material>("copy" + std::to_string(i));
        m->SetColor(engine::Color{1, 1, 1, 1});
        materials.push_back(m);
    }
    const int color = engine::Shader::PropertyToID("_Color");
    float clock = 0;
    for (auto _ : state) {
        scene.player.Tick(0.01);
        clock += 0.01f;
        if (clock < 0.03f) continue;
        clock = 0;
        bool faded = false;
        for (const auto& m : materials) {
            engine::Color c = m->GetColor(color);
            c.a -= 0.25f;
            m->SetColor(color, c);
            faded |= c.a <= 0.01f;
        }
        if (faded)
            for (int i = 0; i < kRenderers; ++i) materials[static_cast<std::size_t>(i)]->SetColor(color, {1, 1, 1, 1});
        benchmark::DoNotOptimize(materials.front().get());
    }
}

}  // namespace

BENCHMARK(MotionGhostSteady);
BENCHMARK(PlainAlphaLoop);
BENCHMARK_MAIN();
