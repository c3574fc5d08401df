/*
 * Serves views with prefabs, atlases, sprites, textures and fonts from asset bundles, sharing
 * loads and tracking who uses what. A request becomes a bundle path and tries the asset cache,
 * then the bundle cache, then a bundle load; the answer comes back through callbacks, inside the
 * request itself when the asset is cached. Requests that meet while a bundle or asset loads wait
 * on one load. Use is booked per user as answers arrive, and ReturnAllRequestedAssets gives it
 * back. The setters number their requests per widget, so that only the newest one takes effect.
 */
#include "ui/ui_res_manager.h"

#include <algorithm>
#include <stdexcept>

#include "core/client_info.h"
#include "core/common_const.h"
#include "engine/lua/lua.h"
#include "engine/player.h"
#include "engine/safe_path.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "foundation/ui_list_pool.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_com_util.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"

namespace UI {

namespace {

using StringList = UILib::ListPool<std::string>;
constexpr const char* kAnswerFailed = "UIResManager: an answer to a request of {0} failed: {1}";

// The caches are made at start-up; a service used before that makes them itself.
BundleCacheManager* Caches() {
    BundleCacheManager* m = BundleCacheManager::Instance();
    if (m->UICache() == nullptr) m->Init();
    return m;
}
BundleCacheManager::UICacheManager* AssetCache() { return Caches()->UICache(); }
BundleCacheManager::ABCacheManager* BundleCache() { return Caches()->ABCache(); }

// The shared builder holds the key only until it is copied out.
std::string& Builder() {
    // There is one shared buffer, so a path must be finished and copied out before the next one is
    // begun. An argument must not be a view into this buffer either: the clear would empty it
    // before it is appended.
    std::string& sb = CommonConst::StringBuffer;
    sb.clear();
    return sb;
}

}  // namespace

// ---- users and the guard ----

UIResourceUser::UIResourceUser(std::string identifier) : identifier_(std::move(identifier)) {
    if (identifier_.empty()) throw std::invalid_argument("invalid identifier for ResourceUser.");
}

// Hands out one rising number for all targets and keeps just the newest per target. Two SetSprite
// calls on one image may get 7 and 8; the map then holds 8, so the answer to 7 no longer matches
// and is ignored, whichever arrives first.
int UIAsyncRequestProtector::BeginAsyncRequest(const engine::Object* target) {
    const std::int32_t index = ++currentAsyncRequestIndex;
    objectCurrentAsyncRequestIndexMap[target->GetInstanceID()] = index;
    return index;
}

// True only for the answer to the target's newest request, and just once, since a match removes
// the entry. A mismatch leaves the entry alone, because the newer request still needs it.
bool UIAsyncRequestProtector::EndAsyncRequest(const engine::Object* target, int requestIndex) {
    auto it = objectCurrentAsyncRequestIndexMap.find(target->GetInstanceID());
    if (it == objectCurrentAsyncRequestIndexMap.end() || it->second != requestIndex) return false;
    objectCurrentAsyncRequestIndexMap.erase(it);
    return true;
}

// ---- the instance ----

UIResManager* UIResManager::Instance() {
    if (m_instance != nullptr) return m_instance;
    // Once the service has been destroyed it is not made again until ForgetForNewRun, so late
    // calls get null instead of a new scene object. Callers must be ready for null, which is also
    // the answer while no player exists.
    if (instanceDestroyed || engine::Player::Current() == nullptr) return nullptr;
    engine::SceneObject* o = engine::SceneObject::Create("UIResManager");
    engine::DontDestroyOnLoad(o);
    m_instance = o->AddComponent<UIResManager>();
    // A fresh process state (a test, a restarted player) may make the service again.
    SingletonRegistry::Add(&UIResManager::ForgetForNewRun);
    return m_instance;
}

// Resets the class-wide state without destroying the object; with both m_instance and
// instanceDestroyed cleared, the next Instance call can build a new service. The event hooks are
// dropped too, so recorders must subscribe again.
void UIResManager::ForgetForNewRun() {
    m_instance = nullptr;
    instanceDestroyed = false;
    AdditionDynamicFonts.clear();
    OnSetSprite = nullptr;
    OnSetTexture = nullptr;
    OnLoadedUIUseTime = nullptr;
}

// Until this has run the setters return at once, because they need the guard.
void UIResManager::Init() { uiAsyncRequestProtector = std::make_unique<UIAsyncRequestProtector>(); }

void UIResManager::OnDestroy() {
    if (uiAsyncRequestProtector) uiAsyncRequestProtector->Destroy();
    uiAsyncRequestProtector.reset();
    for (auto& [user, keys] : AssetUserCacheKeysMap) StringList::Release(keys);
    AssetUserCacheKeysMap.clear();
    if (m_instance == this) {
        m_instance = nullptr;
        instanceDestroyed = true;
    }
}

std::shared_ptr<UIResourceUser> UIResManager::CreateUIResourceUser(const std::string& identifier) {
    return std::make_shared<UIResourceUser>(identifier);
}

// ---- names ----

std::string UIResManager::GetUIPrefabABPath(std::string_view directory, std::string_view name) {
    // Directory "shop" and name "ShopView" give "uiprefab/shop/ShopView"; RequestUIPrefab then
    // asks that bundle for the asset "ShopView".
    std::string& sb = Builder();
    sb.append("uiprefab/").append(directory).append("/").append(name);
    return sb;
}

std::string UIResManager::GetUIAtlasABPath(std::string_view atlasName) {
    std::string& sb = Builder();
    sb.append("uiatlas/").append(atlasName);
    return sb;
}

std::string UIResManager::GetUITextureABPath(std::string_view directory, std::string_view textureName) {
    // Directory and texture are joined by four underscores into one bundle name: "shop" and
    // "banner" give "uitexture/shop____banner".
    std::string& sb = Builder();
    sb.append("uitexture/").append(directory).append("____").append(textureName);
    return sb;
}

std::string UIResManager::GetStaticFontABPath(std::string_view fontName) {
    std::string& sb = Builder();
    sb.append("staticfont/").append(fontName);
    return sb;
}

std::string UIResManager::GetDynamicsFontABPath(std::string_view fontName) {
    std::string& sb = Builder();
    sb.append("dynamicfont/").append(fontName);
    return sb;
}

// The key of a bundle in the bundle cache, in loadAssetBundleRequestMap and in
// ABBatchLoaderUserMap. All three must be addressed with the same string, or use would be booked
// under a key that ReturnAllRequestedAssets does not meet.
std::string UIResManager::GetABLoaderUrl(std::string_view abPath) {
    std::string& sb = Builder();
    sb.append("/assetbundle/").append(ClientInfo::GetOsTypeForAssetBundle()).append("/ugui/").append(abPath);
    return sb;
}

// This is the bundle's url plus "/" and the asset name, so that several assets of one bundle stay
// apart. It keys the asset cache, abLoadAssetRequestMap and each user's key list.
std::string UIResManager::GetAssetCacheKey(std::string_view abPath, std::string_view assetName) {
    std::string& sb = Builder();
    sb.append("/assetbundle/")
        .append(ClientInfo::GetOsTypeForAssetBundle())
        .append("/ugui/")
        .append(abPath)
        .append("/")
        .append(assetName);
    return sb;
}

// ---- asset requests ----

// Names that become bundle paths come from scripts and templates: a path that could climb out
// of "ugui" or read differently elsewhere is refused rather than repaired.
bool UIResManager::IsSafeBundlePath(std::string_view abPath) {
    const engine::SafePath::Problem p = engine::SafePath::Check(abPath);
    if (p == engine::SafePath::Problem::None && abPath.front() != '/') return true;
    QLog::LogWarning("UIResManager refused the bundle path {0}: {1}", abPath,
                     p == engine::SafePath::Problem::None ? "absolute path" : engine::SafePath::Describe(p));
    return false;
}

// Answers from the asset cache and returns true, or returns false without calling onAnswer, so
// that the caller can still pass it to a real load. The use is booked before the answer runs, so
// the reference is in place when the callback takes the asset.
template <class F>
bool UIResManager::TryProvideABAssetFromABAssetCache(IUIResourceUser* user, const std::string& key, std::string_view abPath,
                                                     std::string_view assetName, F& onAnswer) {
    std::shared_ptr<engine::Asset> asset;
    if (!AssetCache()->GetCache(key, asset)) return false;
    // A load that yielded nothing is stored as null by OnAssetLoaded; such an entry counts as a
    // miss, so a later request tries the load again.
    if (!asset) {
        QLog::LogWarning("UIResManager TryProvideABAssetFromABAssetCache assetCache.asset is null. abName: {0} assetName: {1}",
                         abPath, assetName);
        return false;
    }
    OnUseAssetCache(user, key);
    onAnswer(true, std::move(asset));
    return true;
}

// Searches the cached asset, then the cached bundle, then loads the bundle. On a cache hit
// onAnswer runs before this returns, so callers must have their state ready beforehand. A refused
// path or an empty asset name is answered with false at once.
template <class F>
void UIResManager::ProvideABAsset(IUIResourceUser* user, const std::string& abPath, std::string_view assetName,
                                  engine::AssetType type, F&& onAnswer, AssetPRI priority) {
    if (!IsSafeBundlePath(abPath) || assetName.empty()) {
        onAnswer(false, nullptr);
        return;
    }
    const std::string key = GetAssetCacheKey(abPath, assetName);
    if (TryProvideABAssetFromABAssetCache(user, key, abPath, assetName, onAnswer)) return;
    AssetRequestCallback<engine::Asset> answer(std::forward<F>(onAnswer));
    ProvideAB(
        user, abPath,
        [this, user, abPath, name = std::string(assetName), type, answer](bool ok, const std::shared_ptr<engine::AssetBundle>&) {
            if (!ok) {
                answer(false, nullptr);
                return;
            }
            TryProvideABAssetFromABCache(user, abPath, name, type, answer);
        },
        priority);
}

// Starts the asset load from a cached bundle, or joins the one under way for the same key.
// OnAssetLoaded empties an entry's waiters but leaves the entry in the map, so a finished one is
// dropped here and a new load started.
void UIResManager::TryProvideABAssetFromABCache(IUIResourceUser* user, const std::string& abPath, const std::string& assetName,
                                                engine::AssetType type, AssetRequestCallback<engine::Asset> onAnswer) {
    const std::string url = GetABLoaderUrl(abPath);
    std::shared_ptr<engine::AssetBundle> bundle;
    if (!BundleCache()->GetCache(url, bundle) || !bundle) {
        QLog::LogWarning("UIResManager TryProvideABAssetFromABCache abCache.asset is null. abName: {0} assetName: {1}", abPath,
                         assetName);
        onAnswer(false, nullptr);
        return;
    }
    OnUseAB(user, url);
    const std::string key = GetAssetCacheKey(abPath, assetName);
    auto it = abLoadAssetRequestMap.find(key);
    if (it != abLoadAssetRequestMap.end() && it->second.finished()) {
        abLoadAssetRequestMap.erase(it);
        it = abLoadAssetRequestMap.end();
    }
    if (it != abLoadAssetRequestMap.end()) {
        it->second.waiters.emplace_back(user, std::move(onAnswer));
        return;
    }
    AssetLoad& load = abLoadAssetRequestMap[key];
    load.request = bundle->LoadAssetAsync(assetName, type);
    load.waiters.emplace_back(user, std::move(onAnswer));
    StartCoroutine(WatchAssetLoad(load.request, key, abPath, assetName));
}

// The parameters are taken by value so that the coroutine's frame owns them: references to the
// caller's strings could dangle by the time the load ends.
engine::Task UIResManager::WatchAssetLoad(std::shared_ptr<engine::AssetBundleRequest> request, std::string key,
                                          std::string abPath, std::string assetName) {
    co_await request;
    OnAssetLoaded(key, abPath, assetName);
}

void UIResManager::OnAssetLoaded(const std::string& key, const std::string& abPath, const std::string& assetName) {
    auto it = abLoadAssetRequestMap.find(key);
    if (it == abLoadAssetRequestMap.end()) return;
    // The result goes into the cache before any waiter is answered, since they are served from
    // there. A load without an asset stores null, and each waiter then gets false.
    AssetCache()->AddCache(key, it->second.request ? it->second.request->asset() : nullptr);
    // The list is moved out first because an answer may request again, and that can add or erase
    // entries of abLoadAssetRequestMap while the loop runs.
    auto waiters = std::move(it->second.waiters);
    it->second.waiters.clear();
    // Each waiter looks the cache up again; no second load is started from here.
    for (auto& waiter : waiters) {
        GuardCall(
            [&] {
                auto& [user, answer] = waiter;
                if (!TryProvideABAssetFromABAssetCache(user, key, abPath, assetName, answer)) answer(false, nullptr);
            },
            kAnswerFailed, assetName);
    }
}

// Books each key once per user, so the AddCacheRef here pairs with the single SubCacheRef in
// ReturnAllRequestedAssets. A view that sets five sprites of one atlas holds one reference to that
// atlas holder.
void UIResManager::OnUseAssetCache(IUIResourceUser* user, const std::string& key) {
    std::vector<std::string>*& keys = AssetUserCacheKeysMap[user];
    if (keys == nullptr) keys = StringList::Get();
    if (std::find(keys->begin(), keys->end(), key) != keys->end()) return;
    keys->push_back(key);
    AssetCache()->AddCacheRef(key, user);
}

// Booked when a bundle is delivered, not when it is asked for, and once per user and url;
// OnReturnAB relies on that when it removes a single entry.
void UIResManager::OnUseAB(IUIResourceUser* user, const std::string& url) {
    std::vector<IUIResourceUser*>& users = ABBatchLoaderUserMap[url];
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
}

// ---- bundle requests ----

void UIResManager::RequestAB(IUIResourceUser* user, std::string_view abPath,
                             AssetRequestCallback<engine::AssetBundle> callback, AssetPRI priority) {
    if (!IsSafeBundlePath(abPath)) {
        callback(false, nullptr);
        return;
    }
    ProvideAB(user, std::string(abPath), std::move(callback), priority);
}

void UIResManager::ProvideAB(IUIResourceUser* user, const std::string& abPath,
                             AssetRequestCallback<engine::AssetBundle> callback, AssetPRI priority) {
    const std::string url = GetABLoaderUrl(abPath);
    if (TryProvideABFromABCache(user, url, abPath, callback)) return;
    TryProvideABFromLoader(user, url, abPath, std::move(callback), priority);
}

bool UIResManager::TryProvideABFromABCache(IUIResourceUser* user, const std::string& url, const std::string& abPath,
                                           const AssetRequestCallback<engine::AssetBundle>& callback) {
    std::shared_ptr<engine::AssetBundle> bundle;
    if (!BundleCache()->GetCache(url, bundle)) return false;
    if (!bundle) {
        QLog::LogWarning("UIResManager TryProvideABFromABCache abCache is null. abName: {0}", abPath);
        return false;
    }
    OnUseAB(user, url);
    callback(true, std::move(bundle));
    return true;
}

// Joins the load already running for the url or starts one. A successful request stays in
// loadAssetBundleRequestMap after completion, so that ReturnAllRequestedAssets can find its batch;
// if the cache no longer has the bundle, the completed entry is replaced here.
void UIResManager::TryProvideABFromLoader(IUIResourceUser* user, const std::string& url, const std::string& abPath,
                                          AssetRequestCallback<engine::AssetBundle> callback, AssetPRI priority) {
    auto it = loadAssetBundleRequestMap.find(url);
    if (it != loadAssetBundleRequestMap.end() && it->second->isComplete) {
        loadAssetBundleRequestMap.erase(it);
        it = loadAssetBundleRequestMap.end();
    }
    if (it != loadAssetBundleRequestMap.end()) {
        LoadAssetBundleRequest& pending = *it->second;
        pending.userRequests.push_back({user, std::move(callback)});
        // The last joiner's priority wins, more or less urgent.
        if (pending.entry)
            if (WWWLoader* loader = pending.entry->GetMainAssetLoader()) loader->UpdatePriority(priority);
        return;
    }
    BatchManager* batches = BatchManager::Instance();
    if (batches == nullptr) {
        QLog::LogWarning("UIResManager OnABWWWLoaderBatchComplete loader.assetbundle is null, abName: {0}", abPath);
        callback(false, nullptr);
        return;
    }
    auto request = std::make_shared<LoadAssetBundleRequest>();
    request->userRequests.push_back({user, std::move(callback)});
    // With a weak pointer the completion callback does not keep the request alive, and it does
    // nothing once the request has been dropped.
    std::weak_ptr<LoadAssetBundleRequest> weak = request;
    request->batch = batches->CreateBatchLoader(
        [this, weak, url, abPath](WWWLoaderBatchHandle) {
            if (auto r = weak.lock()) LoaderBatchComplete(r, url, abPath);
        },
        nullptr, false);
    request->batch.SetBatchName(abPath);
    request->entry = batches->AddDependentLoaderToBatch(request->batch, url, nullptr, nullptr, priority, false);
    if (request->entry)
        if (WWWLoader* loader = request->entry->GetMainAssetLoader()) loader->assetParams().emplace_back(abPath);
    // Registered before the element goes into the batch, which may complete it on the spot; stored
    // afterwards, this entry could overwrite one made by an answer's own request. The isComplete
    // test below then spares the watcher for a load already done.
    loadAssetBundleRequestMap[url] = request;
    request->batch.CmpInsertElementToBatch();
    if (!request->isComplete) StartCoroutine(WatchBundleLoad(request, url, abPath));
}

// A failed batch clears itself without its completion; the waiters must still be answered and
// the request dropped, so that a later request loads the bundle again.
engine::Task UIResManager::WatchBundleLoad(std::shared_ptr<LoadAssetBundleRequest> request, std::string url,
                                           std::string abPath) {
    // The coroutine holds no strong pointer while it sleeps, so ReleaseABBatchLoader can end the
    // request by erasing it from the map; the next lock then fails and the watcher stops.
    std::weak_ptr<LoadAssetBundleRequest> weak = request;
    request.reset();
    while (true) {
        std::shared_ptr<LoadAssetBundleRequest> r = weak.lock();
        if (!r || r->isComplete) co_return;
        // Without an entry there is no loader to wait for. An entry that completed with no failed
        // load is left to LoaderBatchComplete, and the loop goes on until isComplete is set or the
        // batch goes stale.
        const bool failed = !r->entry || (r->entry->IsCompleted() && r->entry->_ContainLoadFail());
        if (failed || r->batch.IsStale()) {
            AnswerBundleFailed(r, url, abPath);
            co_return;
        }
        r.reset();
        co_await engine::NextFrame{};
    }
}

// Ends a batch that ran to completion; the isComplete test keeps the waiters from being answered
// twice. The request stays in the map either way: a success until its last user returns it, a
// failure until the next request for the url replaces it.
void UIResManager::LoaderBatchComplete(const std::shared_ptr<LoadAssetBundleRequest>& request, const std::string& url,
                                       const std::string& abPath) {
    if (request->isComplete) return;
    const DependentWWWAssetLoader* entry = request->batch.dependentLoaderQueue().empty()
                                               ? nullptr
                                               : request->batch.dependentLoaderQueue().front().get();
    WWWLoader* loader = entry ? entry->GetMainAssetLoader() : nullptr;
    if (loader == nullptr || !loader->assetBundle()) {
        QLog::LogWarning("UIResManager OnABWWWLoaderBatchComplete loader.assetbundle is null, abName: {0}", abPath);
        // Set before the answers run, so that a callback asking for the same url again starts a
        // fresh request instead of joining this one, whose waiters have already been taken.
        request->isComplete = true;
        auto waiting = std::move(request->userRequests);
        for (auto& r : waiting) GuardCall([&] { r.callback(false, nullptr); }, kAnswerFailed, abPath);
        return;
    }
    request->isComplete = true;
    auto waiting = std::move(request->userRequests);
    // Each answer comes from the bundle cache only; no new load is started from here.
    for (auto& r : waiting) {
        GuardCall(
            [&] {
                if (!TryProvideABFromABCache(r.user, url, abPath, r.callback)) r.callback(false, nullptr);
            },
            kAnswerFailed, abPath);
    }
}

void UIResManager::AnswerBundleFailed(const std::shared_ptr<LoadAssetBundleRequest>& request, const std::string& url,
                                      const std::string& abPath) {
    QLog::LogWarning("UIResManager OnABWWWLoaderBatchComplete loader.assetbundle is null, abName: {0}", abPath);
    request->isComplete = true;
    auto it = loadAssetBundleRequestMap.find(url);
    // Another request under the same url must stay, so the entry goes only if it is this one. It
    // goes before the answers run, so that a retry from a callback begins a new load.
    if (it != loadAssetBundleRequestMap.end() && it->second == request) loadAssetBundleRequestMap.erase(it);
    auto waiting = std::move(request->userRequests);
    for (auto& r : waiting) GuardCall([&] { r.callback(false, nullptr); }, kAnswerFailed, abPath);
}

// ---- give-back ----

void UIResManager::ReturnAllRequestedAssets(IUIResourceUser* user) {
    // Gives back what is booked for the user: first its asset references, then its bundles. A
    // second call finds nothing booked and changes nothing.
    if (user == nullptr) return;
    if (auto it = AssetUserCacheKeysMap.find(user); it != AssetUserCacheKeysMap.end()) {
        std::vector<std::string>* keys = it->second;
        AssetUserCacheKeysMap.erase(it);
        if (keys != nullptr) {
            for (const std::string& key : *keys) AssetCache()->SubCacheRef(key, user);
            StringList::Release(keys);
        }
    }
    // The urls are copied first because OnReturnAB erases from loadAssetBundleRequestMap when the
    // user was a bundle's last, which would break a loop over the map itself.
    std::vector<std::string>* urls = StringList::Get();
    for (const auto& [url, request] : loadAssetBundleRequestMap) urls->push_back(url);
    for (const std::string& url : *urls) OnReturnAB(user, url);
    StringList::Release(urls);
}

// Suppose views A and B use one url. A's return leaves B in the list and the batch untouched; B's
// return empties the list, so the entry goes and ReleaseABBatchLoader gives up the batch. A user
// not booked for the url changes nothing.
void UIResManager::OnReturnAB(IUIResourceUser* user, const std::string& url) {
    auto it = ABBatchLoaderUserMap.find(url);
    if (it == ABBatchLoaderUserMap.end()) return;
    auto& users = it->second;
    auto u = std::find(users.begin(), users.end(), user);
    if (u == users.end()) return;
    users.erase(u);
    if (users.empty()) {
        ABBatchLoaderUserMap.erase(it);
        ReleaseABBatchLoader(url);
    }
}

void UIResManager::ReleaseABBatchLoader(const std::string& url) {
    auto it = loadAssetBundleRequestMap.find(url);
    if (it == loadAssetBundleRequestMap.end()) return;
    const WWWLoaderBatchHandle& batch = it->second->batch;
    // The count is lowered before the erase, because batch is a reference into the request, which
    // the erase may destroy. A stale or null handle is left alone.
    if (!batch.IsStale() && !batch.IsNull()) batch.SetBatchRefCount(batch.BatchRefCount() - 1);
    loadAssetBundleRequestMap.erase(it);
}

// ---- request wrappers ----

void UIResManager::RequestUIPrefab(IUIResourceUser* user, std::string_view prefabPath,
                                   AssetRequestCallback<engine::GameObjectTemplate> callback, AssetPRI priority) {
    // Exactly one slash is required: "shop/ShopView" splits into directory "shop" and asset
    // "ShopView", while "ShopView" and "shop/a/b" are answered with false.
    const std::size_t slash = prefabPath.find('/');
    if (slash == std::string_view::npos || prefabPath.find('/', slash + 1) != std::string_view::npos) {
        QLog::Log("invalid prefab path: {0}", prefabPath);
        callback(false, nullptr);
        return;
    }
    const std::string_view name = prefabPath.substr(slash + 1);
    ProvideABAsset(
        user, GetUIPrefabABPath(prefabPath.substr(0, slash), name), name, engine::AssetType::GameObjectTemplate,
        [callback = std::move(callback), path = std::string(prefabPath)](bool ok, std::shared_ptr<engine::Asset> asset) {
            // An asset of another type casts to null and is reported as a failure, just like a
            // load that failed.
            auto prefab = ok ? std::dynamic_pointer_cast<engine::GameObjectTemplate>(asset) : nullptr;
            if (!prefab) QLog::LogWarning("fail to get uiprefab, prefab path: {0}", path);
            // Read before the move: the order in which a call's arguments are evaluated is not
            // fixed, and the test could otherwise see an emptied pointer.
            const bool found = prefab != nullptr;
            callback(found, std::move(prefab));
        },
        priority);
}

// Common path of RequestUIAtlasHolder and RequestSprite. The atlas name serves both as bundle name
// and as asset name. Init runs on each successful answer, a cached holder's too, so it has to bear
// being repeated.
template <class F>
void UIResManager::AtlasHolderRequest(IUIResourceUser* user, std::string_view atlasName, F&& callback, AssetPRI priority) {
    ProvideABAsset(
        user, GetUIAtlasABPath(atlasName), atlasName, engine::AssetType::SpriteAtlasHolder,
        [callback = std::forward<F>(callback), name = std::string(atlasName)](bool ok, std::shared_ptr<engine::Asset> asset) {
            std::shared_ptr<UIAtlasHolder> atlas = ok ? UIAtlasHolder::From(asset) : nullptr;
            if (!atlas) {
                QLog::LogWarning("fail to get ui atlas, atlas name: {0}", name);
                callback(false, nullptr);
                return;
            }
            atlas->Init();
            callback(true, std::move(atlas));
        },
        priority);
}

void UIResManager::RequestUIAtlasHolder(IUIResourceUser* user, std::string_view atlasName,
                                        AssetRequestCallback<UIAtlasHolder> callback, AssetPRI priority) {
    AtlasHolderRequest(user, atlasName, std::move(callback), priority);
}

// Sprites have no cache key of their own: the atlas holder is loaded and booked for the user, and
// the sprite is looked up in it by name. Sprites of one atlas therefore share its load and, per
// user, one reference.
void UIResManager::RequestSprite(IUIResourceUser* user, std::string_view atlasName, std::string_view spriteName,
                                 AssetRequestCallback<engine::Sprite> callback, AssetPRI priority) {
    AtlasHolderRequest(
        user, atlasName,
        [callback = std::move(callback), atlas = std::string(atlasName), sprite = std::string(spriteName)](
            bool ok, std::shared_ptr<UIAtlasHolder> holder) {
            if (!ok || !holder) {
                // A view that draws nothing where it should: told where the developer looks too.
                QLog::LogAttention("fail to get atlas, atlas: {0}", atlas);
                callback(false, nullptr);
                return;
            }
            std::shared_ptr<engine::Sprite> s = holder->GetSprite(sprite);
            if (!s) {
                QLog::LogAttention("fail to get sprite in atlas, atlas name: {0} sprite name: {1}", atlas, sprite);
                callback(false, nullptr);
                return;
            }
            callback(true, std::move(s));
        },
        priority);
}

void UIResManager::RequestTexture(IUIResourceUser* user, std::string_view directoryName, std::string_view textureName,
                                  AssetRequestCallback<engine::Texture2D> callback, AssetPRI priority) {
    ProvideABAsset(
        user, GetUITextureABPath(directoryName, textureName), textureName, engine::AssetType::Texture2D,
        [callback = std::move(callback), dir = std::string(directoryName), name = std::string(textureName)](
            bool ok, std::shared_ptr<engine::Asset> asset) {
            auto texture = ok ? std::dynamic_pointer_cast<engine::Texture2D>(asset) : nullptr;
            if (!texture) QLog::LogWarning("fail to load texture, directory: {0} texture: {1}", dir, name);
            const bool found = texture != nullptr;
            callback(found, std::move(texture));
        },
        priority);
}

void UIResManager::RequestStaticFont(IUIResourceUser* user, std::string_view fontName,
                                     AssetRequestCallback<engine::Font> callback, AssetPRI priority) {
    ProvideABAsset(
        user, GetStaticFontABPath(fontName), fontName, engine::AssetType::Font,
        [callback = std::move(callback), name = std::string(fontName)](bool ok, std::shared_ptr<engine::Asset> asset) {
            auto font = ok ? std::dynamic_pointer_cast<engine::Font>(asset) : nullptr;
            if (!font) QLog::LogWarning("fail to load static font, font name: {0}", name);
            const bool found = font != nullptr;
            callback(found, std::move(font));
        },
        priority);
}

void UIResManager::RequestDynamicFont(IUIResourceUser* user, std::string_view fontName,
                                      AssetRequestCallback<engine::Font> callback, AssetPRI priority) {
    std::string abPath = GetDynamicsFontABPath(fontName);
    ProvideABAsset(
        user, abPath, fontName, engine::AssetType::Font,
        [callback = std::move(callback), abPath, name = std::string(fontName)](bool ok, std::shared_ptr<engine::Asset> asset) {
            auto font = ok ? std::dynamic_pointer_cast<engine::Font>(asset) : nullptr;
            if (!font) QLog::LogWarning("fail to load dynamic font, bundle: {0} font name: {1}", abPath, name);
            const bool found = font != nullptr;
            callback(found, std::move(font));
        },
        priority);
}

// ---- fonts ----

void UIResManager::RequestAndStoreFont(const std::string& name) {
    // The service itself is the user, so the references to these fonts are booked on it and are
    // not given back when a view returns its assets. try_emplace keeps the first result: a later
    // answer for the same name does not replace it.
    RequestDynamicFont(
        this, name,
        [this, name](bool, std::shared_ptr<engine::Font> font) {
            // A failed load is stored as none, so the start is never held up by a missing font.
            dynamicFontCache.try_emplace(name, std::move(font));
        },
        AssetPRI::DownloadPRI_UICommon);
}

void UIResManager::PreLoad() {
    for (const char* name : PreloadDynamicFontNames) RequestAndStoreFont(name);
}

// Tests whether each name has been answered, not whether the font is there: a failed load is
// present with a null font.
bool UIResManager::IsPreloadComplete() const {
    for (const char* name : PreloadDynamicFontNames)
        if (dynamicFontCache.count(name) == 0) return false;
    return true;
}

// Only notes the name, once; the load starts with PreloadAdditionDynamicFonts.
void UIResManager::RegisterRequireDynamicFont(const std::string& name) {
    if (std::find(AdditionDynamicFonts.begin(), AdditionDynamicFonts.end(), name) == AdditionDynamicFonts.end())
        AdditionDynamicFonts.push_back(name);
}

void UIResManager::PreloadAdditionDynamicFonts() {
    for (const std::string& name : AdditionDynamicFonts) RequestAndStoreFont(name);
}

bool UIResManager::IsAdditionDynamicFontsPreloaded() const {
    for (const std::string& name : AdditionDynamicFonts)
        if (dynamicFontCache.count(name) == 0) return false;
    return true;
}

// Never waits for a load. A font that is neither stored nor cached gives null this time and is
// found by a later call, once its answer is stored. A name whose load failed is stored as none and
// gives null without another request.
std::shared_ptr<engine::Font> UIResManager::GetDynamicsFont(const std::string& name) {
    if (!IsPreloadComplete()) {
        QLog::LogWarning("try to get dynamic font while preload is not complete");
        return nullptr;
    }
    if (auto it = dynamicFontCache.find(name); it != dynamicFontCache.end()) return it->second;
    RequestAndStoreFont(name);
    // A cached font answers inside the request.
    auto it = dynamicFontCache.find(name);
    return it != dynamicFontCache.end() ? it->second : nullptr;
}

void UIResManager::BatchEnsureFileList(const std::vector<std::string>& fileList, std::int32_t priority,
                                       ResService::BatchStartFn onDownloadStart,
                                       ResService::BatchEnsureInfo::ErrorFn onDownloadError,
                                       ResService::BatchEnsureInfo::CompleteFn onDownloadComplete) {
    ResService::Instance()->BatchEnsureFileList(fileList, priority, std::move(onDownloadStart), std::move(onDownloadError),
                                                std::move(onDownloadComplete));
}

// ---- setters ----

namespace {

// Runs the script's function with the widget and then releases it, so it serves one call. An error
// is caught so that the release still happens and the answer that led here is not cut short.
void CallAndRelease(engine::lua::LuaFunction& fn, engine::Component* widget) {
    if (!fn.IsAlive()) return;
    try {
        fn(widget);
    } catch (const std::exception&) {
        // The Lua host has reported the script's error.
    }
    fn.Dispose();
}

}  // namespace

void UIResManager::SetSprite(IUIResourceUser* user, UILib::Image* image, const std::string& atlasName,
                             const std::string& spriteName, engine::lua::LuaFunction luaCallback) {
    if (image == nullptr || !uiAsyncRequestProtector || user == nullptr) return;
    // The number must be drawn before the request, because a cached sprite is answered inside
    // RequestSprite and EndAsyncRequest must already find it in the map.
    const int number = uiAsyncRequestProtector->BeginAsyncRequest(image);
    // Id and user name are read now: when the answer comes the image may be destroyed and the user
    // gone, and the id is still needed to drop the guard's entry.
    const int targetId = image->GetInstanceID();
    engine::Ref<UILib::Image> target(image);
    std::string userName = user->ResourceUserIdentifier();
    RequestSprite(
        user, atlasName, spriteName,
        [this, target, targetId, number, userName, atlasName, spriteName, luaCallback](
            bool ok, std::shared_ptr<engine::Sprite> sprite) mutable {
            UILib::Image* img = target.Get();
            if (img == nullptr) {
                if (uiAsyncRequestProtector) uiAsyncRequestProtector->DropTarget(targetId);
                return;
            }
            // A superseded answer ends here, so a slow old load cannot cover a newer picture.
            if (!uiAsyncRequestProtector || !uiAsyncRequestProtector->EndAsyncRequest(img, number)) return;
            if (ok) {
                UIComUtil::SetImage(img, std::move(sprite));
            } else {
                // A failure puts the transparent sprite on the image, so a reused widget does not
                // go on showing its previous picture; the Lua function still runs.
                UIComUtil::SetImage(img, UILib::Image::DefaultTransparentSprite());
                QLog::LogWarning("UIResManager SetSprite fail to get sprite, uiName: {0} atlas name: {1}, sprite name: {2}.",
                                 userName, atlasName, spriteName);
            }
            CallAndRelease(luaCallback, img);
        },
        AssetPRI::DownloadPRI_UICommonAtlas);
    // Reported for each accepted call, whether or not the load succeeds, and after the answer when
    // the sprite was cached.
    if (OnSetSprite) OnSetSprite(userName, atlasName, spriteName);
}

// Takes the same course as SetSprite. Both draw their numbers from one guard, but its entries are
// per widget, so requests for different widgets do not supersede each other.
void UIResManager::SetTexture(IUIResourceUser* user, UILib::RawImage* rawImage, const std::string& directoryName,
                              const std::string& textureName, engine::lua::LuaFunction luaCallback) {
    if (rawImage == nullptr || !uiAsyncRequestProtector || user == nullptr) return;
    const int number = uiAsyncRequestProtector->BeginAsyncRequest(rawImage);
    const int targetId = rawImage->GetInstanceID();
    engine::Ref<UILib::RawImage> target(rawImage);
    std::string userName = user->ResourceUserIdentifier();
    RequestTexture(
        user, directoryName, textureName,
        [this, target, targetId, number, userName, directoryName, textureName, luaCallback](
            bool ok, std::shared_ptr<engine::Texture2D> texture) mutable {
            UILib::RawImage* raw = target.Get();
            if (raw == nullptr) {
                if (uiAsyncRequestProtector) uiAsyncRequestProtector->DropTarget(targetId);
                return;
            }
            if (!uiAsyncRequestProtector || !uiAsyncRequestProtector->EndAsyncRequest(raw, number)) return;
            if (ok) {
                UIComUtil::SetRawImage(raw, std::move(texture));
            } else {
                UIComUtil::SetRawImage(raw, UILib::Image::DefaultClearTexture());
                QLog::LogWarning(
                    "UIResManager SetTextureCB fail to get texture, uiName: {0} directory name: {1} texture name: {2}.",
                    userName, directoryName, textureName);
            }
            CallAndRelease(luaCallback, raw);
        },
        AssetPRI::DownloadPRI_UICommonTexture);
    if (OnSetTexture) OnSetTexture(userName, directoryName, textureName);
}

void UIResManager::SetStaticFont(IUIResourceUser* user, UILib::Text* text, const std::string& staticFontName,
                                 engine::lua::LuaFunction luaCallback) {
    SetFont(user, text, staticFontName, true, std::move(luaCallback));
}

void UIResManager::SetDynamicsFont(IUIResourceUser* user, UILib::Text* text, const std::string& dynamicFontName,
                                   engine::lua::LuaFunction luaCallback) {
    SetFont(user, text, dynamicFontName, false, std::move(luaCallback));
}

// Static and dynamic fonts share the guard's entry for the text, so a newer load of either kind
// supersedes an older one. Unlike in the picture setters, a failed load leaves the widget as it
// was, and no recorder is told.
void UIResManager::SetFont(IUIResourceUser* user, UILib::Text* text, const std::string& fontName, bool isStatic,
                           engine::lua::LuaFunction luaCallback) {
    if (text == nullptr || !uiAsyncRequestProtector || user == nullptr) return;
    // Restoring a view whose texts already carry their fonts must cost no load.
    if (const auto& shown = text->font(); shown && shown->name() == fontName) {
        CallAndRelease(luaCallback, text);
        return;
    }
    const int number = uiAsyncRequestProtector->BeginAsyncRequest(text);
    const int targetId = text->GetInstanceID();
    engine::Ref<UILib::Text> target(text);
    std::string userName = user->ResourceUserIdentifier();
    auto onAnswer = [this, target, targetId, number, userName, fontName, isStatic, luaCallback](
                        bool ok, std::shared_ptr<engine::Font> font) mutable {
        UILib::Text* t = target.Get();
        if (t == nullptr) {
            if (uiAsyncRequestProtector) uiAsyncRequestProtector->DropTarget(targetId);
            return;
        }
        if (!uiAsyncRequestProtector || !uiAsyncRequestProtector->EndAsyncRequest(t, number)) return;
        if (ok && font) {
            t->SetFont(std::move(font));
        } else if (isStatic) {
            QLog::LogWarning("UIResManager SetStaticFontCB fail to get font, uiName: {0} staticFontName: {1}", userName,
                             fontName);
        } else {
            QLog::LogWarning("UIResManager SetDynamicsFontCB fail to get font, uiName: {0} dynamicFontName: {1}", userName,
                             fontName);
        }
        if (!luaCallback.IsAlive()) return;
        try {
            luaCallback();
        } catch (const std::exception&) {
            // The Lua host has reported the script's error.
        }
        luaCallback.Dispose();
    };
    if (isStatic)
        RequestStaticFont(user, fontName, std::move(onAnswer), AssetPRI::DownloadPRI_UICommon);
    else
        RequestDynamicFont(user, fontName, std::move(onAnswer), AssetPRI::DownloadPRI_UICommon);
}

}  // namespace UI
