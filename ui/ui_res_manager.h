#pragma once
// The one source of the UI's assets: view templates, atlases and their sprites, textures, static
// and dynamic fonts, and whole bundles, all from the asset bundles below "ugui". Every request
// names a resource user and a callback and is answered exactly once, (true, asset) or
// (false, null): at once when the asset is cached, later when its bundle and asset have loaded.
// One bundle load per bundle and one asset load per asset serve every user that asks meanwhile.
// A successful answer pins the asset in the UI asset cache for the user and records the user on
// the bundle; ReturnAllRequestedAssets gives back everything a user holds in one call, which
// every user makes when it closes. The service also preloads the dynamic fonts the client needs
// before the Lua start, and puts sprites, textures and fonts on widgets through its setters,
// where only the newest request for a widget takes effect. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/task.h"
#include "resources/asset_pri.h"
#include "resources/res_service.h"
#include "resources/ui_resource_user.h"
#include "resources/www_loader_batch.h"

class UIAtlasHolder;

namespace UILib {
class Image;
class RawImage;
class Text;
}  // namespace UILib

namespace UI {

// A holder of UI assets outside a view, made for scripts. The identifier names it in logs.
class UIResourceUser : public IUIResourceUser {
public:
    // An empty identifier throws std::invalid_argument("invalid identifier for ResourceUser.").
    explicit UIResourceUser(std::string identifier);
    std::string ResourceUserIdentifier() const override { return identifier_; }

private:
    std::string identifier_;
};

// Numbers the asynchronous requests made for widgets and remembers the newest per widget, so
// that an answer to an older request can be told apart and dropped. Widgets are told apart by
// their instance id, which is never given to another object.
class UIAsyncRequestProtector {
public:
    int BeginAsyncRequest(const engine::Object* target);
    // True only for the target's newest number; the target's entry is then removed.
    bool EndAsyncRequest(const engine::Object* target, int requestIndex);
    // Forgets a target whose answer found it gone.
    void DropTarget(int targetInstanceId) { objectCurrentAsyncRequestIndexMap.erase(targetInstanceId); }
    void Destroy() { objectCurrentAsyncRequestIndexMap.clear(); }

    std::int32_t currentAsyncRequestIndex = 0;
    std::unordered_map<int, std::int32_t> objectCurrentAsyncRequestIndexMap;
};

class UIResManager : public engine::Component, public IUIResourceUser {
public:
    template <class T>
    using AssetRequestCallback = std::function<void(bool isSuccess, std::shared_ptr<T> asset)>;
    using SetSpriteDelegate = std::function<void(const std::string& viewName, const std::string& atlasName,
                                                 const std::string& spriteName)>;
    using SetTextureDelegate = std::function<void(const std::string& viewName, const std::string& directoryName,
                                                  const std::string& textureName)>;
    // A view's identifier and the seconds its opening took.
    using LoadedUIUseTimeDelegate = std::function<void(const std::string& viewName, float useTime)>;

    struct UserLoadAssetBundleRequest {
        IUIResourceUser* user = nullptr;
        AssetRequestCallback<engine::AssetBundle> callback;
    };
    struct LoadAssetBundleRequest {
        WWWLoaderBatchHandle batch;
        bool isComplete = false;
        std::vector<UserLoadAssetBundleRequest> userRequests;
        // The batch's one entry: a failed load is noticed through it, since a failed batch
        // never raises its completion.
        std::shared_ptr<DependentWWWAssetLoader> entry;
    };
    // One asynchronous asset load and the requests waiting for it, in arrival order.
    struct AssetLoad {
        std::shared_ptr<engine::AssetBundleRequest> request;
        std::vector<std::pair<IUIResourceUser*, AssetRequestCallback<engine::Asset>>> waiters;
        bool finished() const { return !request || request->isDone(); }
    };

    // On first use: the object "UIResManager", kept across scenes, with the service. Null once
    // that object has been destroyed, and without a running player.
    static UIResManager* Instance();
    static inline bool instanceDestroyed = false;
    static inline SetSpriteDelegate OnSetSprite;
    static inline SetTextureDelegate OnSetTexture;
    // Raised by a view once it has made its object from the template it asked for and its scripts
    // have heard of it.
    static inline LoadedUIUseTimeDelegate OnLoadedUIUseTime;
    static inline const char* const PreloadDynamicFontNames[] = {"mainfont", "simhei", "simkai"};
    static inline std::vector<std::string> AdditionDynamicFonts;

    // Makes the stale-request guard.
    void Init();
    std::string ResourceUserIdentifier() const override { return "UIResManager"; }

    // ---- requests; the callback is called exactly once ----
    void RequestUIPrefab(IUIResourceUser* user, std::string_view prefabPath,
                         AssetRequestCallback<engine::GameObjectTemplate> callback, AssetPRI priority);
    void RequestUIAtlasHolder(IUIResourceUser* user, std::string_view atlasName,
                              AssetRequestCallback<UIAtlasHolder> callback, AssetPRI priority);
    void RequestSprite(IUIResourceUser* user, std::string_view atlasName, std::string_view spriteName,
                       AssetRequestCallback<engine::Sprite> callback, AssetPRI priority);
    void RequestTexture(IUIResourceUser* user, std::string_view directoryName, std::string_view textureName,
                        AssetRequestCallback<engine::Texture2D> callback, AssetPRI priority);
    void RequestStaticFont(IUIResourceUser* user, std::string_view fontName,
                           AssetRequestCallback<engine::Font> callback, AssetPRI priority);
    void RequestDynamicFont(IUIResourceUser* user, std::string_view fontName,
                            AssetRequestCallback<engine::Font> callback, AssetPRI priority);
    void RequestAB(IUIResourceUser* user, std::string_view abPath, AssetRequestCallback<engine::AssetBundle> callback,
                   AssetPRI priority);

    // Gives back every asset and bundle the user holds.
    void ReturnAllRequestedAssets(IUIResourceUser* user);
    static std::shared_ptr<UIResourceUser> CreateUIResourceUser(const std::string& identifier);

    // ---- fonts ----
    // Null before the preload is complete (logged); a font not yet looked up starts its load and
    // answers null for now.
    std::shared_ptr<engine::Font> GetDynamicsFont(const std::string& name);
    void PreLoad();
    bool IsPreloadComplete() const;
    void PreloadAfterLuaLoaded() { PreloadAdditionDynamicFonts(); }
    bool IsPreloadAfterLuaLoadedComplete() const { return IsAdditionDynamicFontsPreloaded(); }
    static void RegisterRequireDynamicFont(const std::string& name);
    void PreloadAdditionDynamicFonts();
    bool IsAdditionDynamicFontsPreloaded() const;

    void BatchEnsureFileList(const std::vector<std::string>& fileList, std::int32_t priority,
                             ResService::BatchStartFn onDownloadStart, ResService::BatchEnsureInfo::ErrorFn onDownloadError,
                             ResService::BatchEnsureInfo::CompleteFn onDownloadComplete);

    // ---- setters: only the newest request for a widget takes effect ----
    void SetSprite(IUIResourceUser* user, UILib::Image* image, const std::string& atlasName, const std::string& spriteName,
                   engine::lua::LuaFunction luaCallback);
    void SetTexture(IUIResourceUser* user, UILib::RawImage* rawImage, const std::string& directoryName,
                    const std::string& textureName, engine::lua::LuaFunction luaCallback);
    // A text that already shows a font of the asked name makes no request: its Lua function is
    // called at once with the text, and a pending request for another font stays in force.
    void SetStaticFont(IUIResourceUser* user, UILib::Text* text, const std::string& staticFontName,
                       engine::lua::LuaFunction luaCallback);
    void SetDynamicsFont(IUIResourceUser* user, UILib::Text* text, const std::string& dynamicFontName,
                         engine::lua::LuaFunction luaCallback);

    // ---- names (bundle paths are relative to "ugui") ----
    static std::string GetUIPrefabABPath(std::string_view directory, std::string_view name);
    static std::string GetUIAtlasABPath(std::string_view atlasName);
    static std::string GetUITextureABPath(std::string_view directory, std::string_view textureName);
    static std::string GetStaticFontABPath(std::string_view fontName);
    static std::string GetDynamicsFontABPath(std::string_view fontName);
    static std::string GetABLoaderUrl(std::string_view abPath);
    static std::string GetABCacheKey(std::string_view abPath) { return GetABLoaderUrl(abPath); }
    static std::string GetAssetCacheKey(std::string_view abPath, std::string_view assetName);
    // False (logged) for a bundle path that is empty, absolute, or has "..", ".", an empty part,
    // a backslash, a drive letter or NUL.
    static bool IsSafeBundlePath(std::string_view abPath);

    // ---- state, for statistics and tests ----
    std::unique_ptr<UIAsyncRequestProtector> uiAsyncRequestProtector;
    std::unordered_map<std::string, AssetLoad> abLoadAssetRequestMap;
    std::unordered_map<std::string, std::shared_ptr<LoadAssetBundleRequest>> loadAssetBundleRequestMap;
    std::unordered_map<IUIResourceUser*, std::vector<std::string>*> AssetUserCacheKeysMap;
    std::unordered_map<std::string, std::vector<IUIResourceUser*>> ABBatchLoaderUserMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Font>> dynamicFontCache;

protected:
    void OnDestroy() override;

private:
    // The asset request all kinds go through; `onAnswer(ok, asset)` is called once.
    template <class F>
    void ProvideABAsset(IUIResourceUser* user, const std::string& abPath, std::string_view assetName,
                        engine::AssetType type, F&& onAnswer, AssetPRI priority);
    template <class F>
    bool TryProvideABAssetFromABAssetCache(IUIResourceUser* user, const std::string& key, std::string_view abPath,
                                           std::string_view assetName, F& onAnswer);
    void TryProvideABAssetFromABCache(IUIResourceUser* user, const std::string& abPath, const std::string& assetName,
                                      engine::AssetType type, AssetRequestCallback<engine::Asset> onAnswer);
    template <class F>
    void AtlasHolderRequest(IUIResourceUser* user, std::string_view atlasName, F&& callback, AssetPRI priority);
    void OnAssetLoaded(const std::string& key, const std::string& abPath, const std::string& assetName);
    void OnUseAssetCache(IUIResourceUser* user, const std::string& key);
    void OnUseAB(IUIResourceUser* user, const std::string& url);

    void ProvideAB(IUIResourceUser* user, const std::string& abPath, AssetRequestCallback<engine::AssetBundle> callback,
                   AssetPRI priority);
    bool TryProvideABFromABCache(IUIResourceUser* user, const std::string& url, const std::string& abPath,
                                 const AssetRequestCallback<engine::AssetBundle>& callback);
    void TryProvideABFromLoader(IUIResourceUser* user, const std::string& url, const std::string& abPath,
                                AssetRequestCallback<engine::AssetBundle> callback, AssetPRI priority);
    void LoaderBatchComplete(const std::shared_ptr<LoadAssetBundleRequest>& request, const std::string& url,
                             const std::string& abPath);
    void AnswerBundleFailed(const std::shared_ptr<LoadAssetBundleRequest>& request, const std::string& url,
                            const std::string& abPath);
    void OnReturnAB(IUIResourceUser* user, const std::string& url);
    void ReleaseABBatchLoader(const std::string& url);

    void RequestAndStoreFont(const std::string& name);
    void SetFont(IUIResourceUser* user, UILib::Text* text, const std::string& fontName, bool isStatic,
                 engine::lua::LuaFunction luaCallback);
    engine::Task WatchAssetLoad(std::shared_ptr<engine::AssetBundleRequest> request, std::string key, std::string abPath,
                                std::string assetName);
    engine::Task WatchBundleLoad(std::shared_ptr<LoadAssetBundleRequest> request, std::string url, std::string abPath);

    static void ForgetForNewRun();
    static inline UIResManager* m_instance = nullptr;
};

}  // namespace UI
