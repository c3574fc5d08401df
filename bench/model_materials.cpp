// deps: model
// 1,000 ready entity models of one warm look, each with its own copy of its one body material:
//   ModelBlinkFlash_1000  500 of them blinking (stepped by the registry's update) and 500 flashing
//                         (their flash components stepped by the engine's frame); one iteration is
//                         one frame: the player's tick and the registry's update. Allocations per
//                         frame after the first are counted;
//   PlainWrites_1000      a plain loop writing the same values ("_intensity" from the same sine,
//                         "_Color" from the same blend) into the same 1,000 materials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/model_components.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"
#include "resources/shader_manager.h"

namespace {

constexpr int kModels = 1000;
constexpr double kFrame = 1.0 / 60.0;
const std::string kLook = "monster/look";

struct Models {
    Models() {
        engine::Debug::SetConsoleOutput(false);
        engine::RegisterModelComponents();
        engine::SceneObject* root = engine::SceneObject::Create(kLook);
        auto* body = root->AddComponent<engine::SkinnedMeshRenderer>();
        auto material = std::make_shared<engine::Material>("body_mat");
        material->SetColor(engine::Color{1, 1, 1, 1});
        material->SetFloat("_intensity", 1.0f);
        body->SetSharedMaterial(material);
        TemplateFactory* f =
            TemplateFactoryManager::GetInstance()->CreateTemplateFactory(ModelObject::TemplateKeyOf("model/" + kLook, ""));
        f->SetTemplateSceneObject(engine::Instantiate(root));
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
        ModelObjectManager* registry = ModelObjectManager::Instance();
        for (int i = 0; i < kModels; ++i)
            models.push_back(registry->CreateModelObject(i + 1, EntityType::Monster, kLook, {}, false, "", {}, {}, {}));
        // The factory hands a share of the waiting models each tick.
        auto ready = [&] {
            return std::all_of(models.begin(), models.end(), [](ModelObject* m) { return m->IsCompleteCreateRealObject(); });
        };
        for (int i = 0; i < 1000 && !ready(); ++i) {
            TemplateFactoryManager::GetInstance()->OnUpdate();
            registry->OnLateUpdate();
        }
        for (ModelObject* m : models) materials.push_back(m->GetCopyMaterials().at(0).get());
    }
    ~Models() { ModelObjectManager::DestroyInstance(); }
    std::vector<ModelObject*> models;
    std::vector<engine::Material*> materials;
};

void ModelBlinkFlash_1000(benchmark::State& state) {
    engine::Player player;
    Models all;
    ModelObjectManager* registry = ModelObjectManager::Instance();
    for (int i = 0; i < kModels; ++i) {
        if (i % 2 == 0)
            all.models[static_cast<std::size_t>(i)]->SetBlinkEffect(1e9f, 1.0f, 6.0f);
        else
            all.models[static_cast<std::size_t>(i)]->OpenFlashEffect({1, 1, 1, 1}, {1, 0, 0, 1}, 2.0f);
    }
    player.Tick(kFrame);
    registry->OnUpdate();
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        player.Tick(kFrame);
        registry->OnUpdate();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(bench_support::Allocations() - before) /
                                         static_cast<double>(std::max<long long>(1, state.iterations()));
    benchmark::DoNotOptimize(all.materials[1]->color());
}
BENCHMARK(ModelBlinkFlash_1000)->Unit(benchmark::kMicrosecond);

void PlainWrites_1000(benchmark::State& state) {
    engine::Player player;
    Models all;
    const int intensity = ShaderManager::IntensityId;
    const int color = ShaderManager::ColorId;
    const engine::Color src{1, 1, 1, 1}, dst{1, 0, 0, 1};
    float accu = 0.0f;
    for (auto _ : state) {
        const double angle = engine::Time::realtimeSinceStartup() * 2.0 * std::numbers::pi;
        const float t = std::clamp(static_cast<float>(std::sin(angle)) * 0.5f + 0.5f, 0.0f, 1.0f);
        const engine::Color c{src.r + (dst.r - src.r) * t, src.g + (dst.g - src.g) * t, src.b + (dst.b - src.b) * t,
                              src.a + (dst.a - src.a) * t};
        const float value = 1.0f + 5.0f * std::clamp(std::sin(accu), 0.0f, 1.0f);
        for (int i = 0; i < kModels; ++i) {
            engine::Material* m = all.materials[static_cast<std::size_t>(i)];
            if (i % 2 == 0)
                m->SetFloat(intensity, value);
            else
                m->SetColor(color, c);
        }
        accu += static_cast<float>(kFrame);
        benchmark::DoNotOptimize(all.materials[1]->color());
    }
}
BENCHMARK(PlainWrites_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
