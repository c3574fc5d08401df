/*
 * Static functions that hand their arguments to a singleton, a static loader or a component looked
 * up at the time of the call; no state is held in this class. The texture calls return a finished
 * texture, or pass it to a callback, and differ in who has to release the bundle it came from. The
 * video calls configure a VideoBehaviour on or below the given object. The effect calls look for
 * their target anew on each call, so a setting made while the target is absent is not replayed
 * later; the wet-setting flag is the exception, as it is stored in GlobalSettings.
 */
#include "client/util_passthrough.h"

#include <atomic>

#include <filesystem>
#include <optional>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/water_reflection.h"
#include "fx/plane_reflection.h"
#include "engine/lua/lua.h"
#include "foundation/qlog.h"
#include "resources/async_res_loader.h"
#include "resources/download_manager.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"
#include "resources/sync_res_loader.h"
#include "screenfx/photography.h"
#include "screenfx/global_settings.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/wet_effect_setting.h"
#include "services/video_behaviour.h"

namespace {

// Keeps the last path component: "ui/icons/a.png" gives "a.png", and a path that ends in "/" gives
// an empty string.
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// ---- textures and bundles ----

UtilPassThrough::TexturePtr UtilPassThrough::GetPlatformTexture(const std::string& path) {
    return SyncResLoader::GetPlatformTexture(path);
}

// The callback runs before this returns, and only when the file gave bytes. For an empty path, a
// null function, or a missing or zero-length file it is not called at all. What LoadTexture2D
// returns is passed on unchecked, so the script function should be ready for a null texture.
void UtilPassThrough::LoadRawTexture(const std::string& texPath, const engine::lua::LuaFunction& func) {
    if (texPath.empty() || !func) return;
    std::optional<std::vector<std::uint8_t>> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(texPath);
    if (!bytes || bytes->empty()) {
        QLog::LogWarning("Load Texture Failed. texPath = {0}", texPath);
        return;
    }
    TexturePtr texture = SyncResLoader::LoadTexture2D(FileName(texPath), *bytes, false);
    func(texture);
}

// Reads the whole bundle file into memory and takes one texture out of it, without going through
// SyncResLoader as GetPlatformABTexture does. The bundle therefore belongs to this call alone and
// is always given back here.
UtilPassThrough::TexturePtr UtilPassThrough::GetPlatformBundleTexture(const std::string& path, const std::string& key) {
    std::optional<std::vector<std::uint8_t>> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path);
    if (!bytes || bytes->empty()) return nullptr;
    // The buffer is moved into the call, so `bytes` must not be read after this line.
    Util::BundlePtr bundle = engine::AssetBundle::LoadFromMemory(std::move(*bytes));
    if (!bundle) return nullptr;
    std::shared_ptr<engine::Asset> asset = bundle->LoadAsset(key, engine::AssetType::Texture2D);
    // Comes after the asset is taken out but before the result is tested, so the bundle is
    // released for an unknown key too.
    Util::AsyncUnloadAssetBundle(bundle, false);
    // The static cast makes no check at run time; it relies on Texture2D having been requested
    // from LoadAsset above.
    return asset ? std::static_pointer_cast<engine::Texture2D>(asset) : nullptr;
}

UtilPassThrough::TexturePtr UtilPassThrough::GetPlatformABTexture(const std::string& path, const std::string& key, bool /*is_webp*/) {
    bool shared = false;
    // The loader reports through `shared` whether others hold this bundle. It starts as false, so
    // a bundle not reported as shared counts as this call's own and is unloaded below.
    Util::BundlePtr bundle = SyncResLoader::LoadBundle(path, &shared);
    if (!bundle) return nullptr;
    TexturePtr texture = bundle->LoadAsset<engine::Texture2D>(key);
    // The bundle cache's bundle stays with its holders.
    if (!shared) Util::AsyncUnloadAssetBundle(bundle, false);
    return texture;
}

// ---- downloads and loading ----

void UtilPassThrough::DownloadManagerPause() { DownloadManager::Instance()->Pause(); }
void UtilPassThrough::DownloadManagerResume() { DownloadManager::Instance()->Resume(); }
void UtilPassThrough::SetMaxUnHandleResNum(int n) { DownloadManager::Instance()->SetMaxUnHandleResNum(n); }
void UtilPassThrough::SetMaxReqNumPerSecond(int n) { DownloadManager::Instance()->SetMaxReqNumPerSecond(n); }
void UtilPassThrough::SetSaveTmpDownloadPerReqNum(int n) { DownloadManager::Instance()->SetSaveTmpDownloadPerReqNum(n); }
// The two thread counts go to ResService, unlike the limits above, which DownloadManager keeps.
void UtilPassThrough::SetDownloadNormaThreadNum(int n) { ResService::Instance()->SetNormalThreadNum(n); }

void UtilPassThrough::SetDownloadBackThreadNum(int threadNum, int downloadEveryFrameNum, int downloadCheckNumPerFrame) {
    ResService::Instance()->SetBackThreadNum(threadNum, downloadEveryFrameNum, downloadCheckNumPerFrame);
}

void UtilPassThrough::SetBackDownloadDiffNumPerFrame(int n) { ResService::Instance()->SetBackDownloadDiffNumPerFrame(n); }

void UtilPassThrough::UpdateBackDownloadFlag(bool wifiFlag, bool mobileFlag) {
    ResService::Instance()->UpdateBackDownloadFlag(wifiFlag, mobileFlag);
}

// The position in the vector is the contract with the scripts. A float holds whole numbers exactly
// only up to 16777216, so larger sizes are rounded: 16777217 arrives as 16777216. That is enough
// for a ratio, not for comparing exact sizes.
std::vector<float> UtilPassThrough::GetDownloadProgress() {
    ResService* s = ResService::Instance();
    return {static_cast<float>(s->GetBackToDownloadSize()), static_cast<float>(s->GetBackDownloadedSize())};
}

void UtilPassThrough::CheckNeedUpdate(const std::string& assetPath, int priority) {
    // Given without a leading "/"; the key is taken as written.
    const std::string path = "/assetbundle/android/" + assetPath;
    // With resource downloading switched off nothing is checked or queued. Otherwise "ui/a" is
    // looked up as "/assetbundle/android/ui/a", and a load quest is created only if the service
    // says that file needs an update. The caller gets no result in either case.
    if (!ClientInfo::bPlayResDownload) return;
    ResService* s = ResService::Instance();
    if (s->CheckIsNeedUpdate(path)) s->CreateNewLoadQuest(path, priority, nullptr);
}

void UtilPassThrough::AsyncLoadCommTexture2D(const std::string& texPath, const engine::lua::LuaFunction& func) {
    AsyncResLoader::AsyncLoadCommTexture2D(texPath, func);
}

void UtilPassThrough::DestroyCommTexture2D(const std::string& texPath) { AsyncResLoader::DestroyCommTexture2D(texPath); }

// ---- video ----

namespace {

// Returns true on every path, a null object or a failed AddComponent included. PlayVideo therefore
// never returns false, and a false from PlayVideoMisc means exactly that the path was refused.
bool AddVideo(engine::SceneObject* obj, std::string url, bool sound, bool loop) {
    if (obj == nullptr) return true;
    VideoBehaviour* v = obj->AddComponent<VideoBehaviour>();
    if (v == nullptr) return true;
    // The fields are filled in after AddComponent has returned, so code that runs while the
    // component is being added does not see them yet.
    v->videoUrl = std::move(url);
    v->audioSound = sound;
    v->loopPlay = loop;
    return true;
}

}  // namespace

// A preloaded video is tried first; only when none can be used does the object get a new
// VideoBehaviour.
bool UtilPassThrough::PlayVideo(engine::SceneObject* obj, const std::string& videoUrl, bool sound, bool loop) {
    if (VideoBehaviour::TryUsePreloaded(obj, videoUrl, sound, loop)) return true;
    return AddVideo(obj, videoUrl, sound, loop);
}

bool UtilPassThrough::PlayVideoMisc(engine::SceneObject* obj, const std::string& videoUrl, bool sound, bool loop) {
    // The name comes from a script and names a file of the writable folder, nothing outside it.
    const std::optional<std::string> path = Util::CheckedWritablePath(videoUrl);
    // From here on the checked path is used, not the name the script gave.
    if (!path) return false;
    return AddVideo(obj, *path, sound, loop);
}

bool UtilPassThrough::PreloadVideo(const std::string& videoUrl, int width, int height, bool sound) {
    return VideoBehaviour::Preload(videoUrl, width, height, sound);
}

void UtilPassThrough::ClearPreloadedVideo() { VideoBehaviour::ClearPreloaded(); }

// Works on a VideoBehaviour that already exists and adds none, so false means a null object, an
// empty url or no such component found from the object down.
bool UtilPassThrough::SetVideoStand(engine::SceneObject* obj, const std::string& videoUrl, bool sound) {
    if (obj == nullptr || videoUrl.empty()) return false;
    VideoBehaviour* v = obj->GetComponentInChildren<VideoBehaviour>(true);
    if (v == nullptr) return false;
    v->SetStandVideo(videoUrl, sound);
    return true;
}

// ---- screen effects and reflections ----
// The wanted weather is kept whether or not a scene shows it; the other wet calls go to the scene's
// live wet-weather component and do nothing without one. The shadow map is not part of this
// build: its calls do nothing. The scene water's calls do nothing without a live water component.
void UtilPassThrough::SetWetSetting(bool flag) { GlobalSettings::instance().WetSetting = flag; }
void UtilPassThrough::SetWetEffectIndex(int index) {
    if (auto* w = WetEffectSetting::Instance()) w->SetWetEffectIndex(index);
}
void UtilPassThrough::OpenWetEffect() {
    if (auto* w = WetEffectSetting::Instance()) w->OpenWetEffect();
}
void UtilPassThrough::CloseWetEffect() {
    if (auto* w = WetEffectSetting::Instance()) w->CloseWeteffect();
}
void UtilPassThrough::OpenRippleEffect() {
    if (auto* w = WetEffectSetting::Instance()) w->OpenRippleEffectState();
}
void UtilPassThrough::CloseRippleEffect() {
    if (auto* w = WetEffectSetting::Instance()) w->CloseRippleEffectState();
}
void UtilPassThrough::ForceSetWeatherState(bool isRainy, bool immediate) {
    if (auto* w = WetEffectSetting::Instance()) w->ForceSetWeatherState(isRainy, immediate);
}
void UtilPassThrough::SetShadowMapFormat(bool, bool) {}
void UtilPassThrough::SetShadowMapTargetFPS(int) {}
// The setting reaches only the PostRenderEffect on the main camera's own object. Without a camera
// or that component it is dropped, and a camera that appears later does not receive it.
void UtilPassThrough::SetBloomScale(bool bloomScale) {
    engine::Camera* camera = engine::Camera::CachedMain();
    if (camera == nullptr) return;
    if (auto* chain = camera->sceneObject()->GetComponent<PostRenderEffect>()) chain->SetBloomScale(bloomScale);
}
void UtilPassThrough::BeforePhotography(engine::Camera* mainCamera) { Photography::Instance()->BeforePhotography(mainCamera); }
void UtilPassThrough::AfterPhotography(engine::Camera* mainCamera) { Photography::Instance()->AfterPhotography(mainCamera); }
void UtilPassThrough::DoPhotography(engine::RawImage* rawImage, engine::Camera* mainCamera, int width, int height) {
    Photography::Instance()->DoPhotography(rawImage, mainCamera, width, height);
}
std::string UtilPassThrough::SavePhotography() { return Photography::Instance()->SavePhotography(); }
void UtilPassThrough::DeletePhotography(const std::string& name) { Photography::Instance()->DeletePhotography(name); }
// The tagged object must be in the scene for closing as well as for opening. When closing, the
// texture size and the model name are ignored.
void UtilPassThrough::OpenPlaneReflection(bool is_open, int textureSize, const std::string& scene_model_name) {
    if (engine::SceneObject::FindWithTag("zudang01") == nullptr) return;
    if (is_open) {
        PlaneReflection* p = PlaneReflection::GetPlaneReflection();
        // Material and size are set before the reflection is switched on, so it starts with the
        // requested values.
        p->AddMaterial(scene_model_name);
        p->ChangeTextureSize(textureSize);
        p->ChangeState(true);
    } else if (auto* p = engine::SceneObject::FindWithTag("zudang01")->GetComponent<PlaneReflection>()) {
        p->ChangeState(false);
    }
}
void UtilPassThrough::SetSceneWaterReflectionOffset(float offset) {
    if (auto* w = engine::SceneWaterReflection::Instance()) w->clipPlaneOffset = offset;
}
// Lua passes a signed number and the cast keeps its bits: -1 becomes 0xFFFFFFFF, which selects all
// 32 layers.
void UtilPassThrough::SetSceneWaterReflectionLayers(int layerMask) {
    if (auto* w = engine::SceneWaterReflection::Instance()) w->reflectLayers = static_cast<std::uint32_t>(layerMask);
}
