/*
 * Maps resource paths to the asset bundles that hold them, and brings in the shared bundles that
 * model loading waits for. ReadModelManifest drops the old manifest and auxiliary textures and
 * queues the loads; LoadModelNecessaryComplete then runs per batch and stores each result in its
 * member. CheckDependencyLoadComplete is the test to poll in between, and InitCircleShadowTemplate
 * needs the shadow bundle to have arrived. Dependency look-ups give nothing until the manifest is
 * in.
 */
#include "model/model_object_manager.h"

#include <algorithm>
#include <any>

#include "core/util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "model/model_object_spawn.h"
#include "model/template_factory.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"

namespace {

bool EndsWith(std::string_view s, std::string_view end) {
    // The size test must come first: with a shorter s the unsigned subtraction would wrap and
    // compare would throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The path's folder: its last component removed, backslashes as "/".
std::string Folder(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// prefix is "/model_and_effect/" for package paths, "" for names relative to the manifest.
bool BundledByFolder(std::string_view path, std::string_view prefix) {
    // The length check guards the substr calls after it, since substr throws when its start lies
    // past the end. Matching is case-sensitive and knows only "/" as separator.
    auto starts = [&](std::string_view rest) {
        return path.size() >= prefix.size() + rest.size() && path.substr(0, prefix.size()) == prefix &&
               path.substr(prefix.size(), rest.size()) == rest;
    };
    auto equals = [&](std::string_view rest) { return path.size() == prefix.size() + rest.size() && starts(rest); };
    // With an empty prefix, "model/weapon/sword" is bundled by folder and "model/characters/hero"
    // is not. The shader and auxiliary-texture names are excluded only as exact matches, so
    // "model/model_auxtex/a" still goes by folder.
    if (starts("model/") && !starts("model/characters/") && !equals("model/model_shader") && !equals("model/model_auxtex"))
        return true;
    return starts("effect/modeleffect/") || starts("effect/juqingeffect/") || starts("effect/actioneffect/");
}

}  // namespace

std::string ModelObjectManager::GetAssetBundleName(std::string_view resName) {
    std::string path = Util::NormalizePath(resName);
    CutToAssetBundleName(path);
    return path;
}

void ModelObjectManager::ToAssetBundleName(std::string& resName) {
    PathRoots::NormalizeInPlace(resName);
    CutToAssetBundleName(resName);
}

// Folder(path), cut in place: every loader of a model asks for its bundle name.
void ModelObjectManager::CutToAssetBundleName(std::string& path) {
    // The path has to be normalised by now, because the prefix test compares it literally. A path
    // that fails the test stays whole: it names its own bundle.
    if (!BundledByFolder(path, "/model_and_effect/")) return;
    std::replace(path.begin(), path.end(), '\\', '/');
    // "/model_and_effect/model/weapon/sword" becomes "/model_and_effect/model/weapon". rfind
    // cannot miss here, since the matched prefix itself contains slashes.
    path.resize(path.rfind('/'));
}

std::string ModelObjectManager::_GetAssetBundleNameInner(std::string_view resName) {
    return BundledByFolder(resName, "") ? Folder(resName) : std::string(resName);
}

bool ModelObjectManager::GetAllDependencies(std::string_view resName, std::vector<std::string>& dependencies) const {
    // The pointer can be set while the engine object behind it is gone, hence both tests. Clearing
    // the list keeps a caller that reuses its vector from reading an earlier answer.
    if (!mMainfest || !engine::IsAlive(mMainfest)) {
        dependencies.clear();
        return false;
    }
    mMainfest->GetAllDependencies(_GetAssetBundleNameInner(resName), dependencies);
    return true;
}

// An empty result means either no manifest or no dependency with that ending; callers cannot tell
// the two apart. With several matches the manifest's order decides.
std::string ModelObjectManager::GetModelAnimName(std::string_view resName) const {
    std::vector<std::string> deps;
    if (!GetAllDependencies(resName, deps)) return {};
    for (const std::string& d : deps)
        if (EndsWith(d, "_anim")) return d;
    return {};
}

bool ModelObjectManager::ReadModelManifest() {
    const std::string manifestPath = Util::GetAssetPath(kManifestRes);
    const std::string auxTexPath = Util::GetAssetPath(kAuxTexRes);
    if (mMainfest) {
        engine::Resources::UnloadAsset(mMainfest);
        mMainfest.reset();
    }
    // The cache entry goes before the unload, so a later look-up by this path cannot be handed the
    // unloaded bundle. Until the new loads land, CheckDependencyLoadComplete is false.
    if (mModelAuxTexAB) {
        if (BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache())
            cache->RemoveCache(auxTexPath);
        mModelAuxTexAB->Unload(true);
        mModelAuxTexAB.reset();
    }
    QLog::Log("ModelObjectManager ReadModelManifest");
    BatchManager* manager = BatchManager::Instance();
    // Looks the manager up when the load completes instead of capturing this, so the callback
    // holds no pointer to the instance that queued it.
    auto complete = [](WWWLoaderBatchHandle b) { ModelObjectManager::Instance()->LoadModelNecessaryComplete(b); };
    // A bundle that cannot be loaded keeps the start waiting; the log says which and why.
    auto failed = [](WWWLoaderBatchHandle, const std::string& url, const std::string& why) {
        QLog::LogError("ModelObjectManager cannot load {0}: {1}", url, why);
    };
    std::vector<std::string> paths{manifestPath, auxTexPath};
    if (TemplateFactoryManager::GetInstance()->GetTemplateFactory(ModelObjectSpawn::CircleShadowResPath) == nullptr)
        paths.push_back(Util::GetAssetPath(ModelObjectSpawn::CircleShadowResPath));
    for (const std::string& path : paths) {
        // One batch per path: each completion carries a single bundle and can arrive in any order.
        const WWWLoaderBatchHandle batch =
            manager->AddWWWLoaderQueueToBatch(path, complete, AssetPRI::DownloadPRI_Necessary, failed);
        // The main loop's late step, which delivers queued callbacks, waits for the Lua start
        // that waits for these: they call back as soon as their loads are done.
        if (!batch.IsNull() && batch.Peek() != nullptr) batch.SetImmediateCallBack(true);
    }
    return true;
}

void ModelObjectManager::LoadModelNecessaryComplete(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    const auto& entries = batch.dependentLoaderQueue();
    if (entries.empty() || !entries.front() || entries.front()->GetMainAssetLoader() == nullptr) {
        batch.SetBatchRefCount(batch.BatchRefCount() - 1);
        QLog::LogError("LoadMainfestComplete Fail");
        return;
    }
    const auto& params = batch.batchParams();
    // The pointer form of any_cast yields null on a different type instead of throwing. The key
    // then stays empty, no bundle is stored, and the batch is still given back below.
    const std::string* keyPtr = params.empty() ? nullptr : std::any_cast<std::string>(&params.front());
    const std::string key = keyPtr ? *keyPtr : std::string();
    BundlePtr bundle;
    BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
    if (!key.empty() && cache && cache->GetCache(key, bundle) && bundle) {
        // One cache reference is taken up front. The auxiliary-texture and shadow branches keep it
        // along with their member; the manifest and unrecognised keys return it. The order of the
        // tests is free, as a key ending in "model_auxtex" does not end in "model_and_effect".
        cache->AddCacheRef(key);
        if (EndsWith(key, "model_and_effect")) {
            QLog::Log("ModelObjectManager LoadModelNecessaryComplete model_and_effect");
            // The manifest asset is all that is kept of its bundle.
            cache->SubCacheRef(key);
            mMainfest = bundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
            if (!mMainfest) QLog::LogError("ModelObjectManager the manifest bundle {0} holds no manifest", key);
        } else if (EndsWith(key, "model_auxtex")) {
            QLog::Log("ModelObjectManager LoadModelNecessaryComplete model_auxtex");
            mModelAuxTexAB = bundle;
        } else if (EndsWith(key, ModelObjectSpawn::CircleShadowResPath)) {
            mCircleShadowAB = bundle;
        } else {
            cache->SubCacheRef(key);
        }
    }
    batch.SetBatchRefCount(batch.BatchRefCount() - 1);
    BatchManager::Instance()->TryReleaseBatchImmediateNoUnload(batch);
}

bool ModelObjectManager::CheckDependencyLoadComplete() const {
    // The shadow bundle is only wanted to make the shadow's factory: a factory kept from an
    // earlier start (this registry made again, the factories kept) stands for it, since no
    // bundle is queued then.
    const bool shadow = mCircleShadowAB || ModelObjectSpawn::CheckDependencyLoadComplete();
    // The manifest is checked for life as well as presence, so this can turn false again after
    // having been true.
    return mMainfest && engine::IsAlive(mMainfest) && mModelAuxTexAB && shadow;
}

void ModelObjectManager::InitCircleShadowTemplate() {
    if (!mCircleShadowAB || mCircleShadowAB->isUnloaded()) return;
    const std::string& path = ModelObjectSpawn::CircleShadowResPath;
    // Makes repeated calls harmless: once the factory has its template, nothing is loaded or
    // instantiated again. A factory without a template does not count and falls through.
    if (TemplateFactory* f = TemplateFactoryManager::GetInstance()->GetTemplateFactory(path);
        f != nullptr && f->GetTemplateSceneObject() != nullptr)
        return;
    auto tpl = mCircleShadowAB->LoadAsset<engine::GameObjectTemplate>(ModelObjectSpawn::AssetNameOf(path));
    if (!tpl) {
        QLog::LogError("ModelObjectManager InitCircleShadowTemplate: no template {0} in {1}", ModelObjectSpawn::AssetNameOf(path), path);
        return;
    }
    // The factory gets an instance, not the loaded asset. Until SetTemplateSceneObject accepts it,
    // the copy belongs to this function, so both a missing factory and a refusal destroy it;
    // otherwise it would be left behind with no owner.
    engine::SceneObject* copy = engine::Instantiate(tpl);
    if (copy == nullptr) return;
    TemplateFactory* factory = TemplateFactoryManager::GetInstance()->CreateTemplateFactory(path);
    if (factory == nullptr) {
        engine::Destroy(copy);
        return;
    }
    if (!factory->SetTemplateSceneObject(copy)) engine::Destroy(copy);
    // Id 0 is no model's: the dummy template never expires.
    factory->AddRefCount(0);
}

void ModelObjectManager::SetModelDefaultResPath(const std::string& path) { ModelObjectSpawn::SetDefaultDummyResPath(path); }
