// deps: fx
// 1,000 effects attached to 10 ready models, 100 each, half on the "Bip_R_Hand" bone (UserBone)
// and half following the model's position without its rotation (FollowNoRotation); one frame an
// iteration, every model moved:
//   AttachedFx_1000   each model's SetPosition, then the per-frame update of each of its
//                     attached effects (checks, the start already done, the mode's frame rule);
//   PlainFollow_1000  the same 1,000 effect objects given the same positions by hand: the bone's
//                     effects the bone position plus the offset, the followers the model position
//                     plus the offset.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/model_components.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "fx/attached_fx.h"
#include "fx/effect_components.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"

namespace {

constexpr int kModels = 10;
constexpr int kPerModel = 100;
const std::string kLook = "monster/carrier";
const std::string kEffect = "fx_bench_spark";
const engine::Vector3 kOffset{0.0f, 1.0f, 0.0f};

engine::SceneObject* MakeTemplate() {
    engine::SceneObject* root = engine::SceneObject::Create(kLook);
    engine::SceneObject::Create("Bip_R_Hand", root)->SetLocalPosition({0.3f, 1.2f, 0.0f});
    engine::SceneObject::Create("carrier_body", root)->AddComponent<engine::SkinnedMeshRenderer>();
    return root;
}

std::shared_ptr<engine::GameObjectTemplate> Effect() {
    std::vector<engine::TemplateNode> nodes(2);
    nodes[0].name = kEffect;
    nodes[0].components = {{"ParticleTimeout", {{"Timeout", 100.0}}}};
    nodes[1].parent = 0;
    nodes[1].name = "core";
    return std::make_shared<engine::GameObjectTemplate>(kEffect, nodes);
}

engine::Vector3 ModelPos(int model, int frame) {
    return {static_cast<float>(model) + 0.01f * static_cast<float>(frame), 0.0f, static_cast<float>(model % 3)};
}

// Ten ready models of one look on the manual clock, with their bones.
struct Scene {
    Scene() {
        engine::Debug::SetConsoleOutput(false);
        engine::RegisterModelComponents();
        RegisterFxComponents();
        tpl = MakeTemplate();
        TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
        TemplateFactory* f = factories->CreateTemplateFactory(ModelObject::TemplateKeyOf("model/" + kLook, ""));
        f->SetTemplateSceneObject(engine::Instantiate(tpl));
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
        ModelObjectManager* registry = ModelObjectManager::Instance();
        for (int i = 0; i < kModels; ++i)
            models.push_back(registry->CreateModelObject(i, EntityType::Monster, kLook, {}, false, "", {}, {}, {}));
        factories->OnUpdate();
        registry->OnLateUpdate();
    }
    ~Scene() {
        for (ModelObject* m : models) m->Destroy(false);
        ModelObjectManager::DestroyInstance();
        engine::Destroy(tpl);
    }
    engine::Player player;
    engine::SceneObject* tpl = nullptr;
    std::vector<ModelObject*> models;
};

void AttachedFx_1000(benchmark::State& state) {
    Scene scene;
    ClientInfo::effectLoadMode = 1;
    engine::Resources::AddBuiltin("Effect/" + kEffect, Effect());
    FxManager::Instance()->PreLoadFxTemplate(kEffect, {}, FxWeight::DontDestroyOnLoad, false, AssetPRI::DownloadPRI_Common);
    AttachedFxSlot::Rent = []() -> IAttachedFx* { return CAttachedFxManager::Instance()->CreateAttachedFx(); };
    AttachedFxSlot::GiveBack = [](IAttachedFx* fx) {
        CAttachedFxManager::Instance()->DestroyAttachedFx(dynamic_cast<AttachedFX*>(fx));
    };
    std::vector<std::pair<ModelObject*, AttachedFX*>> effects;
    AttachFxBuildInfo info;
    info.Reset();
    info.PSName = kEffect;
    info.FxType = TAttachedFxType::StaticFx;
    info.ForceCreate = true;
    for (ModelObject* m : scene.models) {
        for (int i = 0; i < kPerModel; ++i) {
            const bool onBone = i % 2 == 0;
            info.StickMode->Set(onBone ? FxStickMode::TStickMode::UserBone : FxStickMode::TStickMode::FollowNoRotation,
                                "Bip_R_Hand", kOffset);
            if (auto* fx = dynamic_cast<AttachedFX*>(m->AttachFx(&info))) effects.emplace_back(m, fx);
        }
    }
    if (effects.size() != static_cast<std::size_t>(kModels * kPerModel)) state.SkipWithError("effects were refused");
    // The first update starts every effect.
    for (auto& [m, fx] : effects) fx->Update(m);
    scene.player.Tick(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kModels; ++i) scene.models[static_cast<std::size_t>(i)]->SetPosition(ModelPos(i, frame));
        for (auto& [m, fx] : effects) fx->Update(m);
        scene.player.Tick(1.0 / 60.0);
    }
    int following = 0;
    for (auto& [m, fx] : effects)
        following += fx->StickMode.Mode == FxStickMode::TStickMode::FollowNoRotation &&
                     fx->GetFxObject()->position() == m->GetPosition() + kOffset;
    if (following != kModels * kPerModel / 2) state.SkipWithError("the followers did not follow");
    for (ModelObject* m : scene.models) m->RemoveAllAttachedFX();
    CAttachedFxManager::DestroyInstance();
    FxManager::DestroyInstance();
    engine::Resources::ClearBuiltins();
    ClientInfo::effectLoadMode = 0;
    AttachedFxSlot::Rent = nullptr;
    AttachedFxSlot::GiveBack = nullptr;
}
BENCHMARK(AttachedFx_1000)->Unit(benchmark::kMicrosecond);

void PlainFollow_1000(benchmark::State& state) {
    Scene scene;
    std::vector<engine::SceneObject*> objects;
    std::vector<engine::SceneObject*> bones;
    for (ModelObject* m : scene.models) {
        engine::SceneObject* bone = m->GetBoneByName("Bip_R_Hand", false);
        for (int i = 0; i < kPerModel; ++i) {
            objects.push_back(engine::SceneObject::Create(kEffect));
            bones.push_back(i % 2 == 0 ? bone : nullptr);
        }
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kModels; ++i) scene.models[static_cast<std::size_t>(i)]->SetPosition(ModelPos(i, frame));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const int model = static_cast<int>(i) / kPerModel;
            objects[i]->SetPosition(bones[i] != nullptr ? bones[i]->position() + kOffset : ModelPos(model, frame) + kOffset);
        }
        scene.player.Tick(1.0 / 60.0);
    }
    for (engine::SceneObject* o : objects) engine::Destroy(o);
}
BENCHMARK(PlainFollow_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
