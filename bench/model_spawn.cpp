// deps: model
// One model look made from its bundle files, cold (nothing of it cached): a root bundle with the
// template "hero", the three bundles the manifest lists for it and its animation set, read from
// a package folder on disk.
//   SpawnerLookToReady     a model's spawner in its rapid form: the factory asked for, the one
//                          loader batch of five bundles run by frames until the factory is READY,
//                          then the factory's tick hands the waiting model its copy;
//   LoadFromFileBaseline   the same five files through engine::AssetBundle::LoadFromFile, the
//                          template and the controller through LoadAsset and one Instantiate, in
//                          sequence.
// Releasing the look (model, factory, caches, bundles) is outside the measured time in both.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/common_proxy.h"
#include "core/scene_state.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"
#include "engine/model_components.h"
#include "engine/object.h"
#include "engine/player.h"
#include "foundation/audit_manager.h"
#include "foundation/md5.h"
#include "model/model_object.h"
#include "model/model_object_manager.h"
#include "model/model_object_spawn.h"
#include "model/model_resource_manager.h"
#include "model/template_factory.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "resources/www_loader.h"

namespace {

namespace fs = std::filesystem;
namespace bf = engine::bundle_format;
using Status = TemplateFactory::FactoryStatus;

constexpr double kFrame = 1.0 / 60.0;
const std::string kHero = "model/characters/hero";
const std::string kHeroAnim = "model/characters/hero_anim";
const std::string kLook[] = {kHero, "model/model_shader", "model/characters/hero_tex", "model/characters/hero_fx", kHeroAnim};

std::string BundlePath(const std::string& bundle) { return "/assetbundle/android/model_and_effect/" + bundle; }

engine::TemplateNode Node(int parent, std::string name, std::vector<engine::TemplateComponent> components = {}) {
    engine::TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.components = std::move(components);
    return n;
}

class TaskHost : public engine::Component {};

// The package on disk, the resource service reading it and the model registry started on it
// (manifest, auxiliary textures and circle shadow loaded), made once for the process.
struct World {
    World() {
        engine::Debug::SetConsoleOutput(false);
        std::string tmpl = (fs::temp_directory_path() / "xc-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        root = tmpl;
        const fs::path writable = root / "w";
        package = root / "p";
        fs::create_directories(writable);
        PathRoots::m_persistent_data_path = writable.string();
        PathRoots::m_streaming_assets_path = package.string();
        engine::Application::SetPersistentDataPath(writable.string());
        engine::Application::SetStreamingAssetsPath(package.string());
        AssetBundleConfig::EncryptSeedTXT = 0;
        AssetBundleConfig::EncryptSeed = 0;
        ClientInfo::bPlayResDownload = false;
        engine::RegisterModelComponents();
        WritePackage();

        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        host = engine::SceneObject::Create("tasks")->AddComponent<TaskHost>();
        ResService::DestroyInstance();
        ResService::Instance()->Reset();
        BundleCacheManager::Instance()->Init();
        // A bundle nobody holds goes at the next sweep: every run loads its look from the files.
        BundleCacheManager::Instance()->ABCache()->SetCacheTime(0);
        AuditManager::Instance()->SetAuditState(AuditState::NotSure);
        engine::Ref<TaskHost> h(host);
        WWWLoader::SetTaskRunner({[h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [h](const engine::TaskHandle& t) {
                                      if (h) h->StopCoroutine(t);
                                  }});
        CommonProxy::GetAssetPathFun = [](const std::string& s) -> CommonProxy::Text { return Util::GetAssetPath(s); };
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; };
        CommonProxy::StopCoroutineFuncFun = [h](const engine::TaskHandle& t) {
            if (h) h->StopCoroutine(t);
        };
        // Every loader nobody holds goes in the late step of its frame.
        SceneState::isLoadingScene = [] { return true; };

        ModelObjectManager* m = ModelObjectManager::Instance();
        m->ReadModelManifest();
        for (int i = 0; i < 100 && !m->CheckDependencyLoadComplete(); ++i) Frame();
        if (!m->CheckDependencyLoadComplete()) error = "the start-up bundles did not load";
        m->InitCircleShadowTemplate();
    }

    void Bundle(const std::string& bundle, const std::function<void(engine::BundleWriter&)>& fill) {
        engine::BundleWriter w(BundlePath(bundle));
        fill(w);
        files[BundlePath(bundle)] = *w.ToBytes();
    }

    void WritePackage() {
        Bundle("model/model_auxtex", [](engine::BundleWriter& w) { w.AddText("aux", engine::Bytes{'a'}); });
        Bundle("model/other/circleshadow", [](engine::BundleWriter& w) { w.AddTemplate("circleshadow", {Node(-1, "circleshadow")}); });
        Bundle(kHero, [](engine::BundleWriter& w) {
            const nlohmann::json skin = nlohmann::json::object();
            w.AddTemplate("hero", {Node(-1, "hero"), Node(0, "Bip_Spine1"), Node(1, "Bip_R_Hand"), Node(2, "Bip_Prop1"),
                                   Node(0, "ride"), Node(0, "hero", {{"SkinnedMeshRenderer", skin}})});
        });
        Bundle("model/model_shader", [](engine::BundleWriter& w) { w.AddShader("Z9/Model"); });
        Bundle("model/characters/hero_tex", [](engine::BundleWriter& w) {
            w.AddTexture("hero_d", 64, 64, engine::TextureFormat::RGBA32, false, engine::Bytes(64 * 64 * 4, 0x7f));
        });
        Bundle("model/characters/hero_fx", [](engine::BundleWriter& w) { w.AddText("fx", engine::Bytes(512, 'f')); });
        Bundle(kHeroAnim, [](engine::BundleWriter& w) {
            w.AddAnimationClip("idle", 1.0f);
            w.AddAnimationClip("run", 0.8f);
            w.AddAnimationClip("attack", 0.6f);
            w.AddAnimatorController("hero_anim", {"idle", "run", "attack"});
        });
        bf::ManifestData manifest;
        manifest.bundles = {{kHero, {"model/model_shader", "model/characters/hero_tex", "model/characters/hero_fx", kHeroAnim}},
                            {"model/model_shader", {}},
                            {"model/characters/hero_tex", {"model/model_shader"}},
                            {"model/characters/hero_fx", {}},
                            {kHeroAnim, {}},
                            {"model/model_auxtex", {}},
                            {"model/other/circleshadow", {}}};
        Bundle("model_and_effect", [&](engine::BundleWriter& w) { w.AddManifest("AssetBundleManifest", manifest); });

        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
            list.emplace(path, PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            Write(package / Util::StripFirstSplash(path), bytes);
        }
        Write(package / std::string(VersionList::kPackagedList), VersionList::ScrambleText(VersionList::WritePackagedList(list), 0));
    }

    static void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(file.parent_path());
        FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }

    void Frame() {
        player->Tick(kFrame);
        BatchManager::Instance()->OnLateUpdate();
    }

    // Everything of the look goes: the model, its factory, the cached assets and the bundles.
    void ReleaseLook(int id) {
        ModelObjectManager::Instance()->GetModelMap().erase(id);
        TemplateFactoryManager::GetInstance()->ImmediateReleaseAllUnUsedFactory();
        ModelResourceManager::GetInstance()->ImmediateReleaseAllUnUsedCache();
        Frame();
        BundleCacheManager::Instance()->ABCache()->ClearCache();
        Frame();
    }

    bool LookCached() const {
        for (const std::string& b : kLook)
            if (BundleCacheManager::Instance()->ABCache()->IsCached(BundlePath(b))) return true;
        return false;
    }

    fs::path root;
    fs::path package;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::unique_ptr<engine::Player> player;
    TaskHost* host = nullptr;
    std::string error;
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

// One look through the spawner for a new model; the copy its handler took, or null.
engine::SceneObject* SpawnLook(World& w, int id, long& frames) {
    auto model = std::make_shared<ModelObject>();
    model->mId = id;
    model->mObjectSpawn = std::make_unique<ModelObjectSpawn>(id, 100 + id, EntityType::OtherRole, true, kHero, kHeroAnim);
    ModelObjectSpawn* spawn = model->mObjectSpawn.get();
    spawn->SetTemplateKey(kHero);
    engine::SceneObject* copy = nullptr;
    spawn->RegisterLoadCompleteEvent([spawn, &copy] { copy = spawn->Generate(false); });
    ModelObjectManager::Instance()->GetModelMap()[id] = model;

    TemplateFactory* f = TemplateFactoryManager::GetInstance()->CreateTemplateFactory(kHero);
    f->AddRefCount(id);
    f->AddRequestEntityID(id);
    f->SetFactoryStatus(Status::LOADING);
    spawn->CreateWithConfig();
    for (int i = 0; i < 20 && !f->IsReady(); ++i, ++frames) w.Frame();
    TemplateFactoryManager::GetInstance()->OnUpdate();
    return copy;
}

void ReleaseSpawned(World& w, int id) {
    if (ModelObject* m = ModelObjectManager::Instance()->GetModelObject(id)) m->mObjectSpawn->Destroy();
    w.ReleaseLook(id);
}

// Pools, caches and the heap settle over the first looks, and again after the other benchmark
// ran in between (repetitions are interleaved): each run starts with some untimed.
constexpr int kWarmLooks = 200;

void SpawnerLookToReady(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    static int id = 1;
    long frames = 0;
    for (int i = 0; i < kWarmLooks; ++i) {
        if (SpawnLook(w, ++id, frames) == nullptr) return state.SkipWithError("the look did not reach its model");
        ReleaseSpawned(w, id);
    }
    frames = 0;
    for (auto _ : state) {
        engine::SceneObject* copy = SpawnLook(w, ++id, frames);
        benchmark::DoNotOptimize(copy);

        state.PauseTiming();
        if (copy == nullptr) return state.SkipWithError("the look did not reach its model");
        ReleaseSpawned(w, id);
        if (w.LookCached()) return state.SkipWithError("the look stayed cached after its release");
        state.ResumeTiming();
    }
    state.counters["frames_per_look"] = static_cast<double>(frames) / static_cast<double>(std::max<long long>(1, state.iterations()));
}
BENCHMARK(SpawnerLookToReady)->Unit(benchmark::kMicrosecond);

void LoadFromFileBaseline(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    std::vector<std::string> paths;
    for (const std::string& b : kLook) paths.push_back((w.package / Util::StripFirstSplash(BundlePath(b))).string());
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles(paths.size());
    std::shared_ptr<engine::Asset> controller;
    // The five files opened, the template and the controller loaded, one instance: the copy.
    auto load = [&]() -> engine::SceneObject* {
        for (std::size_t i = 0; i < paths.size(); ++i) bundles[i] = engine::AssetBundle::LoadFromFile(paths[i]);
        auto tpl = bundles[0] ? bundles[0]->LoadAsset<engine::GameObjectTemplate>("hero") : nullptr;
        controller = bundles[4] ? bundles[4]->LoadAsset("hero_anim", engine::AssetType::AnimatorController) : nullptr;
        return tpl ? engine::Instantiate(tpl) : nullptr;
    };
    // False when something did not load; everything goes either way.
    auto unload = [&](engine::SceneObject* copy) {
        const bool opened = std::all_of(bundles.begin(), bundles.end(), [](const auto& b) { return b != nullptr; });
        const bool ok = opened && copy != nullptr && controller != nullptr;
        if (copy != nullptr) engine::DestroyImmediate(copy);
        for (auto& b : bundles) {
            if (b) b->Unload(true);
            b.reset();
        }
        controller.reset();
        return ok;
    };
    for (int i = 0; i < kWarmLooks; ++i)
        if (!unload(load())) return state.SkipWithError("the look did not load");
    for (auto _ : state) {
        engine::SceneObject* copy = load();
        benchmark::DoNotOptimize(copy);

        state.PauseTiming();
        if (!unload(copy)) return state.SkipWithError("the look did not load");
        state.ResumeTiming();
    }
}
BENCHMARK(LoadFromFileBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
