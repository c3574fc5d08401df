#pragma once
// Util's pass-throughs to services above the client core: scripts reach the downloads, the
// textures of the package and of bundles, video, screen effects and reflections through the Lua
// table Util. Each finds its service and forwards; a missing service makes the call do nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/reference.h"

namespace engine {
class Camera;
class RawImage;
class SceneObject;
class Texture2D;
}  // namespace engine

class UtilPassThrough {
public:
    using TexturePtr = std::shared_ptr<engine::Texture2D>;

    // Textures never throw: a failure is a warning and null.
    static TexturePtr GetPlatformTexture(const std::string& path);
    static void LoadRawTexture(const std::string& texPath, const engine::lua::LuaFunction& func);
    static TexturePtr GetPlatformBundleTexture(const std::string& path, const std::string& key);
    static TexturePtr GetPlatformABTexture(const std::string& path, const std::string& key, bool is_webp);

    static void DownloadManagerPause();
    static void DownloadManagerResume();
    static void SetMaxUnHandleResNum(int n);
    static void SetMaxReqNumPerSecond(int n);
    static void SetSaveTmpDownloadPerReqNum(int n);
    static void SetDownloadNormaThreadNum(int n);
    static void SetDownloadBackThreadNum(int threadNum, int downloadEveryFrameNum, int downloadCheckNumPerFrame);
    static void SetBackDownloadDiffNumPerFrame(int n);
    static void UpdateBackDownloadFlag(bool wifiFlag, bool mobileFlag);
    // {to download, downloaded} of the background download.
    static std::vector<float> GetDownloadProgress();
    static void CheckNeedUpdate(const std::string& assetPath, int priority);
    static void AsyncLoadCommTexture2D(const std::string& texPath, const engine::lua::LuaFunction& func);
    static void DestroyCommTexture2D(const std::string& texPath);

    static bool PlayVideo(engine::SceneObject* obj, const std::string& videoUrl, bool sound, bool loop);
    // False, with nothing added, for a name that would leave the writable folder.
    static bool PlayVideoMisc(engine::SceneObject* obj, const std::string& videoUrl, bool sound, bool loop);
    static bool PreloadVideo(const std::string& videoUrl, int width, int height, bool sound);
    static void ClearPreloadedVideo();
    static bool SetVideoStand(engine::SceneObject* obj, const std::string& videoUrl, bool sound);

    static void SetWetSetting(bool flag);
    static void SetWetEffectIndex(int index);
    static void OpenWetEffect();
    static void CloseWetEffect();
    static void OpenRippleEffect();
    static void CloseRippleEffect();
    static void ForceSetWeatherState(bool isRainy, bool immediate);
    static void SetShadowMapFormat(bool halfRes, bool useMipMap);
    static void SetShadowMapTargetFPS(int fps);
    static void SetBloomScale(bool bloomScale);
    // Photos of the view (Photography); without a camera the main camera, without a size the
    // screen's.
    static void BeforePhotography(engine::Camera* mainCamera);
    static void AfterPhotography(engine::Camera* mainCamera);
    static void DoPhotography(engine::RawImage* rawImage, engine::Camera* mainCamera, int width, int height);
    static std::string SavePhotography();
    static void DeletePhotography(const std::string& name);
    static void OpenPlaneReflection(bool is_open, int textureSize, const std::string& scene_model_name);
    static void SetSceneWaterReflectionOffset(float offset);
    static void SetSceneWaterReflectionLayers(int layerMask);
};
