// The pass-throughs of client/util_passthrough.h in the Lua table Util.
#include <optional>
#include <string>

#include "client/client_lua.h"
#include "client/util_passthrough.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/image.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"

// Functions without parameters are bound by address, those with parameters through a lambda. The
// lambda's own parameter list decides which argument types a script may pass, so it has to be
// changed together with the function it calls. If a parameter there became float while the lambda
// kept int, the code would still compile, but scripts would go on being limited to whole numbers.
void BindUtilPassThroughLua(lua_State* L) {
    using engine::lua::LuaFunction;
    using engine::SceneObject;
    // The builder is given Util, not UtilPassThrough, so scripts find these functions under Util.
    // The quoted names are what scripts call: a C++ function can be renamed freely, but a changed
    // string breaks its callers, so spellings such as SetDownloadNormaThreadNum have to stay.
    // Arguments are matched by position. The three ints of SetDownloadBackThreadNum are the thread
    // count, the downloads per frame and the checks per frame, and the compiler would not notice
    // two of them swapped.
    engine::lua::ClassBuilder<Util>(L, "Util")
        .StaticFunction("GetPlatformTexture", [](const std::string& path) { return UtilPassThrough::GetPlatformTexture(path); })
        .StaticFunction("LoadRawTexture",
                        [](const std::string& path, LuaFunction fn) { UtilPassThrough::LoadRawTexture(path, fn); })
        .StaticFunction("GetPlatformBundleTexture", [](const std::string& path, const std::string& key) {
            // The shared pointer is returned by value, so the binding receives a share in the
            // texture rather than a bare pointer. A script has to test the result, since null
            // comes back when the file cannot be read, the bundle cannot be built or the key is
            // not in it.
            return UtilPassThrough::GetPlatformBundleTexture(path, key);
        })
        .StaticFunction("GetPlatformABTexture",
                        [](const std::string& path, const std::string& key, std::optional<bool> webp) {
                            // An absent third argument counts as false, so a call with only path
                            // and key is the same as one that passes false at the end.
                            return UtilPassThrough::GetPlatformABTexture(path, key, webp.value_or(false));
                        })
        .StaticFunction("DownloadManagerPause", &UtilPassThrough::DownloadManagerPause)
        .StaticFunction("DownloadManagerResume", &UtilPassThrough::DownloadManagerResume)
        .StaticFunction("SetMaxUnHandleResNum", [](int n) { UtilPassThrough::SetMaxUnHandleResNum(n); })
        .StaticFunction("SetMaxReqNumPerSecond", [](int n) { UtilPassThrough::SetMaxReqNumPerSecond(n); })
        .StaticFunction("SetSaveTmpDownloadPerReqNum", [](int n) { UtilPassThrough::SetSaveTmpDownloadPerReqNum(n); })
        .StaticFunction("SetDownloadNormaThreadNum", [](int n) { UtilPassThrough::SetDownloadNormaThreadNum(n); })
        .StaticFunction("SetDownloadBackThreadNum",
                        [](int a, int b, int c) { UtilPassThrough::SetDownloadBackThreadNum(a, b, c); })
        .StaticFunction("SetBackDownloadDiffNumPerFrame", [](int n) { UtilPassThrough::SetBackDownloadDiffNumPerFrame(n); })
        .StaticFunction("UpdateBackDownloadFlag", [](bool w, bool m) { UtilPassThrough::UpdateBackDownloadFlag(w, m); })
        .StaticFunction("GetDownloadProgress", &UtilPassThrough::GetDownloadProgress)
        .StaticFunction("CheckNeedUpdate", [](const std::string& p, int pri) { UtilPassThrough::CheckNeedUpdate(p, pri); })
        .StaticFunction("AsyncLoadCommTexture2D",
                        [](const std::string& p, LuaFunction fn) { UtilPassThrough::AsyncLoadCommTexture2D(p, fn); })
        .StaticFunction("DestroyCommTexture2D", [](const std::string& p) { UtilPassThrough::DestroyCommTexture2D(p); })
        .StaticFunction("PlayVideo", [](SceneObject* o, const std::string& u, bool s, bool l) { return UtilPassThrough::PlayVideo(o, u, s, l); })
        .StaticFunction("PlayVideoMisc",
                        [](SceneObject* o, const std::string& u, bool s, bool l) { return UtilPassThrough::PlayVideoMisc(o, u, s, l); })
        .StaticFunction("PreloadVideo", [](const std::string& u, int w, int h, bool s) { return UtilPassThrough::PreloadVideo(u, w, h, s); })
        .StaticFunction("ClearPreloadedVideo", &UtilPassThrough::ClearPreloadedVideo)
        .StaticFunction("SetVideoStand", [](SceneObject* o, const std::string& u, bool s) { return UtilPassThrough::SetVideoStand(o, u, s); })
        .StaticFunction("SetWetSetting", [](bool f) { UtilPassThrough::SetWetSetting(f); })
        .StaticFunction("SetWetEffectIndex", [](int i) { UtilPassThrough::SetWetEffectIndex(i); })
        .StaticFunction("OpenWetEffect", &UtilPassThrough::OpenWetEffect)
        .StaticFunction("CloseWetEffect", &UtilPassThrough::CloseWetEffect)
        .StaticFunction("OpenRippleEffect", &UtilPassThrough::OpenRippleEffect)
        .StaticFunction("CloseRippleEffect", &UtilPassThrough::CloseRippleEffect)
        .StaticFunction("ForceSetWeatherState", [](bool r, bool i) { UtilPassThrough::ForceSetWeatherState(r, i); })
        .StaticFunction("SetShadowMapFormat", [](bool h, bool m) { UtilPassThrough::SetShadowMapFormat(h, m); })
        .StaticFunction("SetShadowMapTargetFPS", [](int f) { UtilPassThrough::SetShadowMapTargetFPS(f); })
        .StaticFunction("SetBloomScale", [](bool b) { UtilPassThrough::SetBloomScale(b); })
        .StaticFunction("BeforePhotography", [](engine::Camera* c) { UtilPassThrough::BeforePhotography(c); })
        .StaticFunction("AfterPhotography", [](engine::Camera* c) { UtilPassThrough::AfterPhotography(c); })
        .StaticFunction("DoPhotography",
                        [](engine::RawImage* image, std::optional<engine::Camera*> camera, std::optional<int> width,
                           std::optional<int> height) {
                            // Each missing argument is filled in on its own. On a 1920 by 1080
                            // screen, a script that gives only a width of 512 asks for a 512 by
                            // 1080 photo; the height is not scaled to match. The screen size is
                            // read at every call, so a resized screen is taken into account. A
                            // value that is given goes through as it is, zero included. A missing
                            // camera is passed on as null, which leaves the choice to Photography.
                            UtilPassThrough::DoPhotography(image, camera.value_or(nullptr),
                                                           width.value_or(engine::Screen::width()),
                                                           height.value_or(engine::Screen::height()));
                        })
        .StaticFunction("SavePhotography", &UtilPassThrough::SavePhotography)
        .StaticFunction("DeletePhotography", [](const std::string& n) { UtilPassThrough::DeletePhotography(n); })
        .StaticFunction("OpenPlaneReflection",
                        [](bool o, int s, const std::string& n) { UtilPassThrough::OpenPlaneReflection(o, s, n); })
        .StaticFunction("SetSceneWaterReflectionOffset", [](float f) { UtilPassThrough::SetSceneWaterReflectionOffset(f); })
        .StaticFunction("SetSceneWaterReflectionLayers", [](int m) { UtilPassThrough::SetSceneWaterReflectionLayers(m); });
}
