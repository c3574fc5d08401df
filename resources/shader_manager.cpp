/*
 * Loads the client's shader bundles and keeps a name-to-shader registry over them. ReadAllShader
 * unloads what is held and queues the four bundles; LoadShaderNecessaryComplete stores each
 * arrival in its field and puts its asset names into mLoadingShaders. LoadShaders, run from
 * OnUpdate or at once through EnsureAllShaderLoaded, turns those names into mShaderList entries.
 * When the queue is empty and all four fields are set, the registered Lua callback is run once.
 * Shaders can be destroyed with their bundle while the registry still points to them, so lookups
 * test that an entry is alive.
 */
#include "resources/shader_manager.h"

#include <execinfo.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>

#include "core/util.h"
#include "engine/lua/bind.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "foundation/res_common.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/www_loader_batch.h"


namespace {

bool EndsWith(std::string_view s, std::string_view end) {
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The native call stack, one frame a line.
std::string CallStack() {
    void* frames[32];
    // At most 32 frames are taken, so a deeper stack loses its outermost callers.
    const int n = backtrace(frames, 32);
    std::string out;
    if (char** names = backtrace_symbols(frames, n)) {
        // Starts at 1 to leave out the frame of CallStack itself.
        for (int i = 1; i < n; ++i) out.append(names[i]).append("\n");
        // backtrace_symbols allocates one block for the array and its strings, so a single free
        // releases both.
        std::free(names);
    }
    return out;
}

}  // namespace

void ShaderManager::Init() {
    mInit = true;
    // Lookups through the hook always ask for the default, so a miss gives the default shader, or
    // null while that is not loaded.
    ResCommon::instance()->findShader = [](const std::string& name) {
        return ShaderManager::Instance()->FindShader(name, true);
    };
    InitCommUseShader();
}

void ShaderManager::InitCommUseShader() {
    // Maps a shader name to the name of its transparent twin. An opaque shader and its cutout form
    // share one twin, so the table cannot be read backwards.
    mTransparentDic = {
        {"Z9/Character/Unlit/Texture", "Z9/Character/Unlit/Transparent"},
        {"Z9/Character/Unlit/Transparent Cutout", "Z9/Character/Unlit/Transparent"},
        {"Z9/ModelEffect/FlowLight", "Z9/ModelEffect/FlowLightTransparent"},
        {"Z9/ModelEffect/FlowLightCutout", "Z9/ModelEffect/FlowLightTransparent"},
        {"Z9/ModelEffect/FlowLightOneMask", "Z9/ModelEffect/FlowLightOneMaskTransparent"},
        {"Z9/ModelEffect/FlowLightOneMaskCutout", "Z9/ModelEffect/FlowLightOneMaskTransparent"},
        {"Z9/ModelEffect/FlowLightTwoMask", "Z9/ModelEffect/FlowLightTwoMaskTransparent"},
        {"Z9/ModelEffect/FlowLightTwoMaskCutout", "Z9/ModelEffect/FlowLightTwoMaskTransparent"},
    };
}

void ShaderManager::ReadAllShader() {
    QLog::Log("ShaderManager ReadAllShader frameCount: {0}", engine::Time::frameCount());
    const std::string urls[] = {Util::GetAssetPath(kShaderExRes), Util::GetAssetPath(kShaderModelRes),
                                Util::GetAssetPath(kShaderEffectRes), Util::GetAssetPath(kShaderSceneRes)};
    // Runs parallel to urls: index i must mean the same bundle in both arrays, or a bundle would
    // be unloaded under another one's path.
    BundlePtr* fields[] = {&mShaderExAB, &mShaderModelAB, &mShaderEffectAB, &mShaderSceneAB};
    for (int i = 0; i < 4; ++i)
        if (*fields[i]) UnloadShaderAB(urls[i], *fields[i]);
    // Emptying the fields makes CheckDependencyLoadComplete false until all four bundles have
    // arrived again, which also holds back the Lua callback.
    for (BundlePtr* f : fields) f->reset();
    // Has to follow the unloading, which is what destroys the shaders this looks for.
    DropDestroyedShaders();

    BatchManager* manager = BatchManager::Instance();
    for (const std::string& url : urls)
        manager->AddWWWLoaderQueueToBatch(
            url, [](WWWLoaderBatchHandle b) { ShaderManager::Instance()->LoadShaderNecessaryComplete(b); },
            AssetPRI::DownloadPRI_Necessary);
}

std::string ShaderManager::MissingBundles() const {
    const std::pair<const char*, const BundlePtr*> bundles[] = {
        {kShaderExRes, &mShaderExAB}, {kShaderModelRes, &mShaderModelAB},
        {kShaderEffectRes, &mShaderEffectAB}, {kShaderSceneRes, &mShaderSceneAB}};
    std::string out;
    for (const auto& [name, bundle] : bundles)
        if (!*bundle) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

void ShaderManager::UnloadShaderAB(const std::string& path, const BundlePtr& ab) {
    if (!ab) return;
    if (BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache()) cache->RemoveCache(path);
    // Names still queued for this bundle are dropped, or LoadShaders would go on loading assets
    // from an unloaded bundle.
    std::erase_if(mLoadingShaders, [&](const auto& entry) { return entry.first == ab; });
    ab->Unload(true);
}

// A non-null pointer does not prove that a shader is usable, as the registry's shared pointers
// outlive the engine's destruction of the asset; hence the IsAlive tests.
void ShaderManager::DropDestroyedShaders() {
    std::erase_if(mShaderList, [](const auto& entry) { return !engine::IsAlive(entry.second); });
    // LoadShaders sets the default only while this is null, so a dead one must be cleared for the
    // reloaded one to take its place.
    if (mDefaultShader && !engine::IsAlive(mDefaultShader)) mDefaultShader.reset();
}

void ShaderManager::LoadShaderNecessaryComplete(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        QLog::LogError("ShaderManager LoadShaderNecessaryComplete invalid batch1:{0}", batch.GetBatchName());
        return;
    }
    const auto& entries = batch.dependentLoaderQueue();
    if (entries.empty() || !entries.front() || entries.front()->GetMainAssetLoader() == nullptr) {
        batch.SetBatchRefCount(batch.BatchRefCount() - 1);
        QLog::LogError("ShaderManager LoadShaderNecessaryComplete invalid batch2:{0}", batch.GetBatchName());
        return;
    }
    const auto& params = batch.batchParams();
    // A missing or differently typed parameter gives an empty key, with no exception.
    const std::string* keyPtr = params.empty() ? nullptr : std::any_cast<std::string>(&params.front());
    const std::string key = keyPtr ? *keyPtr : std::string();
    BundlePtr bundle;
    BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
    const bool found = cache && cache->GetCache(key, bundle) && bundle;
    if (found) {
        // Our own cache reference is taken before the batch's count is lowered at the end.
        cache->AddCacheRef(key);
        // The field is chosen by the end of the path, so a key ending in "model/model_shader" sets
        // mShaderModelAB. None of the four endings is the end of another, so the order of the
        // tests does not matter, but a renamed resource needs its ending changed here too.
        if (EndsWith(key, "shaderex"))
            mShaderExAB = bundle;
        else if (EndsWith(key, "model_shader"))
            mShaderModelAB = bundle;
        else if (EndsWith(key, "effect_shader"))
            mShaderEffectAB = bundle;
        else if (EndsWith(key, "sceneshader"))
            mShaderSceneAB = bundle;
        LoadShaderAB(bundle);
    }
    QLog::Log("ShaderManager LoadShaderNecessaryComplete {0} GetCache {1}, frameCount:{2}", key,
              found ? "success" : "fail", engine::Time::frameCount());
    batch.SetBatchRefCount(batch.BatchRefCount() - 1);
    BatchManager::Instance()->TryReleaseBatchImmediateNoUnload(batch);
}

// Loads no shader; it only queues the bundle's asset names for LoadShaders, which spreads the cost
// over frames.
void ShaderManager::LoadShaderAB(const BundlePtr& bundle) {
    if (!bundle) return;
    std::vector<std::string> names = bundle->GetAllAssetNames();
    const auto present = std::find_if(mLoadingShaders.begin(), mLoadingShaders.end(),
                                      [&](const auto& entry) { return entry.first == bundle; });
    // A bundle still in the queue is not added again, so its remaining names are not restarted.
    if (present == mLoadingShaders.end())
        mLoadingShaders.emplace_back(bundle, std::deque<std::string>(names.begin(), names.end()));
    QLog::Log("ShaderManager LoadShaderAB {0}, num:{1}", bundle->name(), names.size());
}

// A positive num works on the first queued bundle only. With num 5 and a first bundle of seven
// shaders, one call registers five, the next registers two and removes the bundle, and the second
// bundle starts on the third call.
void ShaderManager::LoadShaders(int num) {
    if (mLoadingShaders.empty()) return;
    int count = 0;
    for (auto& [bundle, queue] : mLoadingShaders) {
        while (!queue.empty() && (num <= 0 || count < num)) {
            const std::string name = std::move(queue.front());
            queue.pop_front();
            std::shared_ptr<engine::Asset> asset = bundle->LoadAsset(name);
            // Assets that are skipped here have left the queue but do not count towards num, so
            // one call may load more assets than it registers.
            if (!asset || asset->type() != engine::AssetType::Shader || asset->name().empty()) continue;
            auto shader = std::static_pointer_cast<engine::Shader>(asset);
            // The key is the shader's own name, not the asset name in the bundle; a later shader
            // of the same name replaces the earlier one.
            mShaderList[shader->name()] = shader;
            if (!mDefaultShader && shader->name() == kDefaultShaderName) {
                mDefaultShader = shader;
                QLog::Log("ShaderManager LoadShaders mDefaultShader loaded");
            }
            if (!shader->isSupported())
                QLog::LogWarning("ShaderManager LoadShaders: Shader is not supported on this graphic card !!! shader = {0}",
                                 shader->name());
            ++count;
        }
        // Ends the call even when the first bundle used up less than num.
        if (num > 0) break;
    }
    // Finished bundles are removed in a second pass, because erasing inside the range loop above
    // would invalidate its iterators.
    for (auto it = mLoadingShaders.begin(); it != mLoadingShaders.end();) {
        if (it->second.empty()) {
            QLog::Log("ShaderManager LoadShaders {0} done", it->first->name());
            it = mLoadingShaders.erase(it);
        } else {
            ++it;
        }
    }
    // The queue can run empty between two arrivals, so this may happen several times per load; the
    // callee checks that all four bundles are there before it calls Lua.
    if (mLoadingShaders.empty()) {
        QLog::Log("ShaderManager LoadShaders all done");
        TryCallAllShadersLoadCompleteCallback();
    }
}

int ShaderManager::pendingCount() const {
    int n = 0;
    for (const auto& entry : mLoadingShaders) n += static_cast<int>(entry.second.size());
    return n;
}

void ShaderManager::RegisterAllShadersLoadedCallback(engine::lua::LuaFunction callback) {
    AllShaderdsLoadedCallBack = std::move(callback);
    // Covers a registration made after loading has finished: no later LoadShaders call would reach
    // the callback, as it returns early on an empty queue.
    TryCallAllShadersLoadCompleteCallback();
}

void ShaderManager::TryCallAllShadersLoadCompleteCallback() {
    if (!AllShaderdsLoadedCallBack.IsAlive() || !IsAllShadersLoaded()) return;
    // Cleared before the call, so a callback that registers again is kept.
    engine::lua::LuaFunction callback = std::move(AllShaderdsLoadedCallBack);
    // A moved-from object need not be empty, so the member is reset explicitly; otherwise the
    // IsAlive test could pass again.
    AllShaderdsLoadedCallBack = {};
    GuardCall([&] { callback.Call(std::initializer_list<engine::lua::LuaValue>{}); },
              "ShaderManager AllShadersLoaded callback failed: {0}");
    // Disposes of the local function only; one registered during the call sits in the member and
    // is untouched.
    callback.Dispose();
}

// An empty name skips the lookup and counts as a miss. Even with useDefault the result can be
// null, before "Z9/Default" is registered or after it was destroyed, so callers must check it.
ShaderManager::ShaderPtr ShaderManager::FindShader(const std::string& shaderName, bool useDefault) {
    if (!shaderName.empty()) {
        auto it = mShaderList.find(shaderName);
        if (it != mShaderList.end()) {
            if (engine::IsAlive(it->second)) return it->second;
            // Destroyed with its bundle: gone until a new bundle registers it again.
            mShaderList.erase(it);
        }
    }
    if (!useDefault) return nullptr;
    // The stack is logged on each miss that asks for the default, to show which caller wanted the
    // missing shader.
    QLog::Log("{0}", CallStack());
    QLog::LogError("cann't find {0} ! use defaultshader !", shaderName);
    if (mDefaultShader && !engine::IsAlive(mDefaultShader)) mDefaultShader.reset();
    return mDefaultShader;
}

// Gives the input back when it has no twin, so "Z9/ModelEffect/FlowLightCutout" yields
// "Z9/ModelEffect/FlowLightTransparent" and a name outside the table yields itself. Null only for
// null input.
ShaderManager::ShaderPtr ShaderManager::GetTransparentVersion(const ShaderPtr& rawShader) {
    if (!rawShader) return nullptr;
    auto it = mTransparentDic.find(rawShader->name());
    if (it == mTransparentDic.end()) return rawShader;
    ShaderPtr twin = FindShader(it->second, true);
    // FindShader may answer with the default shader for a twin that is not loaded; that would
    // change the look entirely, so the raw shader is kept instead.
    return twin && twin != mDefaultShader ? twin : rawShader;
}

bool ShaderManager::WarmupShader(const std::string& shaderName, int passType, const std::vector<std::string>& keywords) {
    // Looks up without the default, so false means that this very shader is not registered or no
    // longer alive.
    ShaderPtr shader = FindShader(shaderName, false);
    if (!shader) return false;
    // The engine compiles nothing ahead: a variant is ready as soon as its shader is loaded.
    (void)passType;
    (void)keywords;
    const auto t0 = std::chrono::steady_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    QLog::Log("ShaderManager WarmupShader {0} {1}", shaderName, static_cast<long long>(ms));
    return true;
}

void ShaderManager::SetGlobalShaderLOD(int level) {
    engine::Shader::SetGlobalMaximumLOD(level);
    QLog::Log("SetGlobalShaderLOD {0}", level);
}

void ShaderManager::SetSingleShaderLOD(const std::string& name, int level) {
    // With the default allowed, the limit would land on a shader shared by every failed lookup.
    ShaderPtr shader = FindShader(name, false);
    if (!shader) {
        QLog::LogError("SetSingleShaderLOD {0} failed, shader not found. {0}", name);
        return;
    }
    shader->SetMaximumLOD(level);
}

// Only writes the two bias values, which live in a static table and stay readable through
// GetGlobalInt afterwards; bundles and registry are not touched here.
void ShaderManager::OnDestroy() {
    QLog::Log("[keypath] ShaderManager OnDestroy");
    SetGlobalModelMipmapBias(-10);
    SetGlobalNormalMipmapBias(-10);
}
