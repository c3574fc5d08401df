// deps: model
// 1,000 entity models of 20 warm looks (each look's template factory ready), as monsters come and
// go: 20 waves of 50 models (each look in turn), a frame each. One iteration is the 20 waves:
//   ModelCreateRelease_1000   per wave the registry creates the 50 models, the factories' tick
//                             hands each its object (a pooled copy once warm), the late update
//                             runs their ready step, then each is released with caching and the
//                             frame ends; allocations per model after a warm-up round are counted;
//   InstantiateDestroy_1000   the same 1,000 objects cloned from their templates and destroyed,
//                             in the same waves with the same frame ends.
// A wave of 50 fits what the look pool keeps (60 objects over all looks) and the record pool's
// shrink point (50), so released models are reused as the client reuses them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "core/common_const.h"
#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"

namespace {

constexpr int kLooks = 20;
constexpr int kModels = 1000;
constexpr int kWave = 50;

// A small character: a root with a skeleton node, a body mesh and a weapon mesh.
engine::SceneObject* MakeTemplate(const std::string& name) {
    engine::SceneObject* root = engine::SceneObject::Create(name);
    engine::SceneObject::Create("Bip_Spine1", root);
    engine::SceneObject::Create(name + "_body", root)->AddComponent<engine::SkinnedMeshRenderer>();
    engine::SceneObject::Create(name + "_weapon", root)->AddComponent<engine::SkinnedMeshRenderer>();
    return root;
}

struct Looks {
    Looks() {
        engine::Debug::SetConsoleOutput(false);
        for (int i = 0; i < kLooks; ++i) {
            names.push_back("monster/look_" + std::to_string(i));
            templates.push_back(MakeTemplate(names.back()));
        }
    }
    std::vector<std::string> names;
    std::vector<engine::SceneObject*> templates;
};

void ModelCreateRelease_1000(benchmark::State& state) {
    engine::Player player;
    Looks looks;
    TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
    for (int i = 0; i < kLooks; ++i) {
        TemplateFactory* f = factories->CreateTemplateFactory(ModelObject::TemplateKeyOf("model/" + looks.names[i], ""));
        f->SetTemplateSceneObject(engine::Instantiate(looks.templates[static_cast<std::size_t>(i)]));
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
    }
    ModelObjectManager* registry = ModelObjectManager::Instance();
    std::vector<ModelObject*> models;
    models.reserve(kModels);
    auto round = [&] {
        for (int wave = 0; wave < kModels / kWave; ++wave) {
            for (int i = wave * kWave; i < (wave + 1) * kWave; ++i)
                models.push_back(registry->CreateModelObject(i, EntityType::Monster,
                                                             looks.names[static_cast<std::size_t>(i % kLooks)], {}, false,
                                                             "", {}, {}, {}));
            factories->OnUpdate();
            registry->OnLateUpdate();
            for (ModelObject* m : models) m->Destroy();
            models.clear();
            player.Tick(1.0 / 60.0);
        }
    };
    round();
    const long long before = bench_support::Allocations();
    for (auto _ : state) round();
    state.counters["allocs_per_model"] = static_cast<double>(bench_support::Allocations() - before) /
                                         static_cast<double>(std::max<long long>(1, state.iterations() * kModels));
    state.counters["pooled_objects"] = static_cast<double>(factories->GetModelInstancePool()->GetAllCacheCount());
    ModelObjectManager::DestroyInstance();
}
BENCHMARK(ModelCreateRelease_1000)->Unit(benchmark::kMillisecond);

void InstantiateDestroy_1000(benchmark::State& state) {
    engine::Player player;
    Looks looks;
    std::vector<engine::SceneObject*> objects;
    objects.reserve(kModels);
    for (auto _ : state) {
        for (int wave = 0; wave < kModels / kWave; ++wave) {
            for (int i = wave * kWave; i < (wave + 1) * kWave; ++i)
                objects.push_back(engine::Instantiate(looks.templates[static_cast<std::size_t>(i % kLooks)]));
            for (engine::SceneObject* o : objects) engine::Destroy(o);
            objects.clear();
            player.Tick(1.0 / 60.0);
        }
    }
}
BENCHMARK(InstantiateDestroy_1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
