#pragma once
// Folder roots and path building of the client.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/task.h"
#include "foundation/path_roots.h"

struct lua_State;

namespace engine {
class AssetBundle;
class Camera;
class SceneObject;
class Texture2D;
}  // namespace engine

class Util {
public:
    // The roots themselves are PathRoots' (foundation/path_roots.h).
    static std::string NormalizePath(std::string_view path) { return PathRoots::NormalizePath(path); }
    static std::string GetWritablePath(std::string_view url) { return PathRoots::GetWritablePath(url); }
    static std::string StripFirstSplash(std::string_view path) { return PathRoots::StripFirstSplash(path); }

    // Reads the four roots from the engine and copies them to the Lua host.
    static void Initpath();
    // The writable path of a relative path that came from outside (server lists, zip entries,
    // names from Lua or the host); nullopt, with a logged error, when it could leave the folder.
    static std::optional<std::string> CheckedWritablePath(std::string_view rel);

    // The writable file when it exists, else the package path (of the stored name when encrypt).
    static std::string GetReadablePath(std::string_view url, bool encrypt);
    static std::string GetReadOnlyPath(std::string_view url, bool encrypt);
    // URLs for the engine's loader: "file:///" + writable file when it exists, else the package path.
    static std::string GetDownStreamPath(std::string_view url);
    // Cached per relative path until ClearUrlCache; the first answer for a path stays.
    static std::string GetDownWritablePath(std::string_view url);
    static std::string GetDownReadOnlyPath(std::string_view url);
    static void ClearUrlCache();
    static std::string GetCachePath(std::string_view url);
    static std::string GetPersistentDataPath();
    static std::string GetStreamAssetPath();

    // The key of an asset bundle: "/assetbundle/android/" + resName, normalised.
    static std::string GetAssetPath(std::string_view resName);
    // Whether a name from outside (Lua, the server) may be pasted into a resource path: a
    // relative path that SafePath accepts, without ":" and without a leading "/". With `why`,
    // a refusal says what is wrong.
    static bool CheckAssetName(std::string_view name, std::string* why = nullptr);
    // The download URL of a resource on the main root (or the backup root when asked and present).
    static std::string GetHTTPDownloadPath(std::string_view url, int version, bool useBakUrl);

    // The Lua host's module path resolver: "" when the loaded packs lack the module.
    static std::string LuaPath(std::string_view name);
    // Whether the loaded script packs hold a script ("/name.lua"); the script-pack loader installs
    // it. Unset, no script is found.
    static inline std::function<bool(const std::string& assetPath)> mLuaFileExists;
    static bool IsLuaSource() { return false; }
    static void AddSearchPath();
    static std::string GetLuaScriptPath();

    // ---- facade for Lua (util_facade.cpp) ----

    using TexturePtr = std::shared_ptr<engine::Texture2D>;
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;

    // Switches for scripts; nothing native reads them.
    static inline bool debugUILog = false;
    static inline bool labelShader = false;
    static inline bool fixComponent = false;

    // True for a name of the supported-feature list (exact, case-sensitive) whose feature this
    // client really has: its member is present in the scripts' Lua state (the host's, or L) and
    // its service is part of the build.
    static bool IsFunExist(std::string_view funName);
    static bool IsFunExist(lua_State* L, std::string_view funName);
    static bool IsListed(std::string_view funName);
    static int GetEngineVersion();

    // 32 lower-case hex digits. Failures throw std::runtime_error whose text begins with the
    // operation's prefix ("md5file() fail, error:" ...).
    static std::string md5file(const std::string& file);
    static std::string MD5Buffer(std::span<const std::uint8_t> buffer);
    // From the stream's position to its end; the stream stays open.
    static std::string MD5Stream(std::istream& stream);
    // Writes the digits into `buffer` (cleared first) and returns them.
    static std::string MD5BufferThreadSafe(std::string& buffer, std::span<const std::uint8_t> bytes);

    // Textures never throw: a failure is a warning and null. (The ones read from the package and
    // from bundles are UtilPassThrough's, client/util_passthrough.h.)
    static TexturePtr Base64StringToTexture(const std::optional<std::string>& base64);

    // Unloads the bundle two frames later on the client's root component.
    static void AsyncUnloadAssetBundle(BundlePtr bundle, bool unloadAllLoadedObjects);
    static engine::Task UnloadAsync(BundlePtr bundle, bool unloadAllLoadedObjects);

    static void SetObjectAndChildrenLayer(engine::SceneObject* obj, int layer);
    // The object itself first, then its descendants depth first; includeSelf is not read.
    static engine::SceneObject* GetChild(engine::SceneObject* obj, const std::string& name, bool includeSelf);
    static std::tuple<float, float, float> GetPositionXYZ(engine::SceneObject* obj);
    // The position the model object at the Lua stack index keeps for itself (not read from its
    // scene object); zeros for none. Models sit above this layer: client/ fills the slot.
    static inline std::function<std::optional<engine::Vector3>(lua_State* L, int idx)> modelPositionAt;
    static std::tuple<float, float, float> GetModelPositionXYZ(lua_State* L, int idx);
    static std::tuple<float, float, float> GetLocalPositionXYZ(engine::SceneObject* obj);
    // Four zeros for a missing object.
    static std::tuple<float, float, float, float> GetRotationXYZ(engine::SceneObject* obj);
    static void SetPositionXYZ(engine::SceneObject* obj, float x, float y, float z);
    static void SetLocalPositionXYZ(engine::SceneObject* obj, float x, float y, float z);
    static void DoPath(engine::SceneObject* obj, const std::vector<engine::Vector3>& points, float duration,
                       double pathType, double easing, const engine::lua::LuaFunction& onComplete);
    // The first hit point, or the zero vector.
    static engine::Vector3 PhysicsLinecast(engine::Vector3 start, engine::Vector3 end, int layerMask);
    static float GetDeviceScreenSize();
    static float GetRotFromSeg(engine::Vector2 a, engine::Vector2 b);

    static void StartCoroutineFunc(engine::Task task);
    static engine::TaskHandle StartCoroutine(engine::Task task);
    static void StopCoroutine(const engine::TaskHandle& handle);

    // Adds a quit handler; WantsToQuit asks all of them (false from any one cancels).
    static void SetWantsToQuit(const engine::lua::LuaFunction& func);
    static bool WantsToQuit();
    static void ClearWantsToQuit();
    static std::string StackTrace();
    static std::string GetCommandLine();
    static void EditorBreak() {}
    static bool GetMobileKeyboardSupport() { return false; }
    static void SetMobileKeyboardSupport(bool support);
    static bool HasMobileKeyboardSupportBug() { return true; }
    static void SetParams() {}
    static void SetScreenResolution() {}
    static void SetUICameraDebug() {}
    static void getAvatarByWWW() {}
    static void createDictionary() {}

    // ---- pass-throughs to the Lua host and the memory policy (util_passthrough.cpp) ----

    static void DoLuaString(const std::string& chunk);
    static bool ObjectIsExisted(engine::SceneObject* obj);
    static void OpenLuaIdeDebuger();
    static int GetLuaObjectCount();
    static int GetLuaNullObjectCount();
    static void OpenLuaObjectStatistic();
    static void PrintLuaObject();
    static void PrintNullObjectName();
    static void DoLuaGCCollect();
    static void DoGCCollect();
    static void ClearLuaPak();

    static void LogMemoryStatus(bool detailed);
    static void SetOnMemoryWarningCallback(const engine::lua::LuaFunction& func);
    static std::tuple<int, int, int> GetMemoryStatus();
    static std::tuple<int, int> GetMemoryReserved();
    static void SetGCDelayTime(int seconds);
    static void ImmediateClearCache();
    static void DoUnloadUnusedAssets();
    static float GetMemoryVail();

    // The downloads, video, weather and reflection pass-throughs are UtilPassThrough's.

private:
    static inline std::vector<engine::lua::LuaFunction> quitHandlers_;
};
