// deps: fx
// 1,000 effects attached to 10 ready models, 100 each, half on the "Bip_R_Hand" bone (UserBone)
// and half following the model's position without its rotation (FollowNoRotation); one frame an
// iteration, every model moved:
//   AttachedFx_1000   each model's SetPosition, then the per-frame update of each of its
//                     attached effects (checks, the start already done, the mode's frame rule);
//   PlainFollow_1000  the same effect objects given the same positions by hand: the followers the
//                     model position plus the offset, the bone's effects left to their parent bone.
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

// The 1,000 effects on the scene's models, each started by its first update.
struct Effects {
    explicit Effects(Scene& scene) {
        ClientInfo::effectLoadMode = 1;
        engine::Resources::AddBuiltin("Effect/" + kEffect, Effect());
        FxManager::Instance()->PreLoadFxTemplate(kEffect, {}, FxWeight::DontDestroyOnLoad, false,
                                                 AssetPRI::DownloadPRI_Common);
        AttachedFxSlot::Rent = []() -> IAttachedFx* { return CAttachedFxManager::Instance()->CreateAttachedFx(); };
        AttachedFxSlot::GiveBack = [](IAttachedFx* fx) {
            CAttachedFxManager::Instance()->DestroyAttachedFx(dynamic_cast<AttachedFX*>(fx));
        };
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
                if (auto* fx = dynamic_cast<AttachedFX*>(m->AttachFx(&info))) list.emplace_back(m, fx);
            }
        }
        for (auto& [m, fx] : list) fx->Update(m);
        models = scene.models;
    }
    ~Effects() {
        for (ModelObject* m : models) m->RemoveAllAttachedFX();
        CAttachedFxManager::DestroyInstance();
        FxManager::DestroyInstance();
        engine::Resources::ClearBuiltins();
        ClientInfo::effectLoadMode = 0;
        AttachedFxSlot::Rent = nullptr;
        AttachedFxSlot::GiveBack = nullptr;
    }
    bool Complete() const { return list.size() == static_cast<std::size_t>(kModels * kPerModel); }
    std::vector<std::pair<ModelObject*, AttachedFX*>> list;
    std::vector<ModelObject*> models;
};

void AttachedFx_1000(benchmark::State& state) {
    Scene scene;
    Effects effects(scene);
    if (!effects.Complete()) state.SkipWithError("effects were refused");
    scene.player.Tick(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kModels; ++i) scene.models[static_cast<std::size_t>(i)]->SetPosition(ModelPos(i, frame));
        for (auto& [m, fx] : effects.list) fx->Update(m);
        scene.player.Tick(1.0 / 60.0);
    }
    int following = 0;
    for (auto& [m, fx] : effects.list)
        following += fx->StickMode.Mode == FxStickMode::TStickMode::FollowNoRotation &&
                     fx->GetFxObject()->position() == m->GetPosition() + kOffset;
    if (following != kModels * kPerModel / 2) state.SkipWithError("the followers did not follow");
}
BENCHMARK(AttachedFx_1000)->Unit(benchmark::kMicrosecond);

// The same effect objects, written by hand: the followers get the model position plus the
// offset; the bone's effects, parented to their bone, are left to the hierarchy as they are above.
void PlainFollow_1000(benchmark::State& state) {
    Scene scene;
    Effects effects(scene);
    if (!effects.Complete()) state.SkipWithError("effects were refused");
    std::vector<engine::SceneObject*> followers;
    std::vector<int> index;  // of the follower's model
    for (int i = 0; i < kModels * kPerModel; ++i) {
        AttachedFX* fx = effects.list[static_cast<std::size_t>(i)].second;
        if (fx->StickMode.Mode != FxStickMode::TStickMode::FollowNoRotation) continue;
        followers.push_back(fx->GetFxObject());
        index.push_back(i / kPerModel);
    }
    scene.player.Tick(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kModels; ++i) scene.models[static_cast<std::size_t>(i)]->SetPosition(ModelPos(i, frame));
        for (std::size_t i = 0; i < followers.size(); ++i) followers[i]->SetPosition(ModelPos(index[i], frame) + kOffset);
        scene.player.Tick(1.0 / 60.0);
    }
}
BENCHMARK(PlainFollow_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
