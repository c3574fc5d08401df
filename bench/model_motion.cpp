// deps: model
// 1,000 ready entity models moved every frame as a crowd walks over a slope:
//   ModelMotion_1000   per model SetPosition with the ground tilt on, a new turn target and the
//                      model's per-frame update (the turning step and the animation callback walk
//                      over two entries of its playing state); then the frame ends;
//   PlainMotion_1000   the same 1,000 objects given the same writes by hand: position, Euler
//                      angles, a rotation about the up axis and two time comparisons each.
// The ground normal comes from a fixed slope through the terrain slot: the line cast is the
// physics engine's cost, not the model's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/assets/asset_types.h"
#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/lua/lua.h"
#include "engine/model_components.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"
#include "model/terrain_probe.h"

namespace {

constexpr int kModels = 1000;
const std::string kLook = "monster/walker";

std::shared_ptr<engine::AnimatorController> Controller() {
    return std::make_shared<engine::AnimatorController>(
        "walker_anim", std::vector<std::shared_ptr<engine::AnimationClip>>{
                           std::make_shared<engine::AnimationClip>("run", 0.8f),
                           std::make_shared<engine::AnimationClip>("idle", 1.0f)});
}

engine::SceneObject* MakeTemplate() {
    engine::SceneObject* root = engine::SceneObject::Create(kLook);
    engine::SceneObject::Create("Bip_Spine1", root);
    engine::SceneObject::Create("walker_body", root)->AddComponent<engine::SkinnedMeshRenderer>();
    root->AddComponent<engine::Animator>()->SetRuntimeAnimatorController(Controller());
    return root;
}

const engine::Vector3 kSlope = engine::Vector3{0.3f, 1.0f, 0.1f}.normalized();

void ModelMotion_1000(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    engine::RegisterModelComponents();
    engine::Player player;
    engine::lua::LuaState lua;
    lua.Start();
    lua.DoString("function onRun() end");
    const engine::lua::LuaFunction callback = *lua.GetTable("_G").Get("onRun").AsFunction();
    TerrainProbe::normal = [](float, float) { return kSlope; };

    engine::SceneObject* tpl = MakeTemplate();
    TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
    TemplateFactory* f = factories->CreateTemplateFactory(ModelObject::TemplateKeyOf("model/" + kLook, ""));
    f->SetTemplateSceneObject(engine::Instantiate(tpl));
    f->SetFinishedLoadAsset(true);
    f->TrySetFactoryReady();
    ModelObjectManager* registry = ModelObjectManager::Instance();
    std::vector<ModelObject*> models;
    for (int i = 0; i < kModels; ++i)
        models.push_back(registry->CreateModelObject(i, EntityType::Monster, kLook, {}, false, "", {}, {}, {}));
    factories->OnUpdate();
    registry->OnLateUpdate();
    int registered = 0;
    for (ModelObject* m : models) {
        m->OpenMoveChangeAngle(true);
        // Loop entries stay registered: the walk visits both every frame.
        registered += m->RegisterAnimCallback("run", callback, AnimCBMode::AnimCBLoop, 0.0f).has_value();
        registered += m->RegisterAnimCallback("run", callback, AnimCBMode::AnimCBLoop, 2.0f).has_value();
        m->SetAnimation("run", 2, EAnimCrossFadeType::False, 0.0f);
    }
    if (registered != 2 * kModels) state.SkipWithError("the models took no callbacks");
    player.Tick(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kModels; ++i) {
            ModelObject* m = models[static_cast<std::size_t>(i)];
            m->SetPosition(static_cast<float>(i % 40) + 0.01f * static_cast<float>(frame), 0.0f, static_cast<float>(i / 40));
            m->SmoothDir(static_cast<float>((frame * 7 + i) % 360));
            m->Update();
        }
        player.Tick(1.0 / 60.0);
    }
    for (ModelObject* m : models) m->Destroy(false);
    ModelObjectManager::DestroyInstance();
    TerrainProbe::normal = nullptr;
    engine::Destroy(tpl);
}
BENCHMARK(ModelMotion_1000)->Unit(benchmark::kMicrosecond);

void PlainMotion_1000(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    engine::Player player;
    engine::SceneObject* tpl = MakeTemplate();
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < kModels; ++i) objects.push_back(engine::Instantiate(tpl));
    std::vector<float> times(kModels, 0.0f);
    int frame = 0;
    int fired = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kModels; ++i) {
            engine::SceneObject* o = objects[static_cast<std::size_t>(i)];
            o->SetPosition({static_cast<float>(i % 40) + 0.01f * static_cast<float>(frame), 0.0f, static_cast<float>(i / 40)});
            const engine::Vector3 e = o->eulerAngles();
            o->SetEulerAngles({std::atan2(kSlope.z, kSlope.y) * 57.3f, e.y, std::atan2(kSlope.x, kSlope.y) * 57.3f});
            o->Rotate(engine::Vector3::up(), 15.0f, engine::Space::World);
            times[static_cast<std::size_t>(i)] += 1.0f / 48.0f;
            fired += (times[static_cast<std::size_t>(i)] >= 0.0f) + (times[static_cast<std::size_t>(i)] >= 2.0f);
        }
        player.Tick(1.0 / 60.0);
    }
    benchmark::DoNotOptimize(fired);
    for (engine::SceneObject* o : objects) engine::Destroy(o);
    engine::Destroy(tpl);
}
BENCHMARK(PlainMotion_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
