// What the inspector may show of each class. A member is listed here only when its value is safe
// to hand to scripts: descrambling seeds, cipher keys, tokens and passwords are never listed.
#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "diagnostics/lua_debug_tool.h"
#include "engine/camera.h"
#include "engine/object.h"

// The classes are registered in two ways. SceneObject and Camera go in by C++ type, with getters
// that receive an instance; AssetBundleConfig and ClientInfo go in by name with class fields only,
// so their lambdas take no argument. From nameMap only the number of entries is published, not its
// contents.
void RegisterInspectableFields() {
    using engine::Camera;
    using engine::SceneObject;
    using namespace inspect;

    // The getters take a const reference, so a new one can call const accessors but cannot change
    // the object it reads. The parent goes through Object instead of Get because its value is
    // another engine object.
    LuaDebugTool::RegisterInspectable<SceneObject>(
        "SceneObject",
        {.properties = {Get<SceneObject>("name", [](const SceneObject& o) { return o.name(); }),
                        Get<SceneObject>("tag", [](const SceneObject& o) { return o.tag(); }),
                        Get<SceneObject>("layer", [](const SceneObject& o) { return o.layer(); }),
                        Get<SceneObject>("activeSelf", [](const SceneObject& o) { return o.activeSelf(); }),
                        Get<SceneObject>("activeInHierarchy", [](const SceneObject& o) { return o.activeInHierarchy(); }),
                        Get<SceneObject>("position", [](const SceneObject& o) { return o.position(); }),
                        Object<SceneObject>("parent", [](const SceneObject& o) { return o.parent(); })}});

    // The string is the name that gets listed and need not match the accessor: "gameObject" reads
    // sceneObject(). The clear flags use Enum, which also takes the enum's type name as text.
    LuaDebugTool::RegisterInspectable<Camera>(
        "Camera",
        {.properties = {Get<Camera>("fieldOfView", [](const Camera& c) { return c.fieldOfView(); }),
                        Get<Camera>("nearClipPlane", [](const Camera& c) { return c.nearClipPlane(); }),
                        Get<Camera>("farClipPlane", [](const Camera& c) { return c.farClipPlane(); }),
                        Get<Camera>("depth", [](const Camera& c) { return c.depth(); }),
                        Get<Camera>("cullingMask", [](const Camera& c) { return c.cullingMask(); }),
                        Enum<Camera>("clearFlags", "CameraClearFlags", [](const Camera& c) { return c.clearFlags(); }),
                        Get<Camera>("backgroundColor", [](const Camera& c) { return c.backgroundColor(); }),
                        Object<Camera>("gameObject", [](const Camera& c) { return c.sceneObject(); })}});

    // Its seeds (EncryptSeed, EncryptSeedTXT) descramble the packaged files: left out.
    LuaDebugTool::RegisterInspectable(
        "AssetBundleConfig", nullptr,
        {.classFields = {Static("Offset", [] { return AssetBundleConfig::Offset; }),
                         Static("nameMapCount", [] { return static_cast<int>(AssetBundleConfig::nameMap.size()); })}});

    // Each field is wrapped in a lambda, so it is read when the lambda runs. Passing the value
    // itself would freeze it at what it was during registration.
    LuaDebugTool::RegisterInspectable(
        "ClientInfo", nullptr,
        {.classFields = {Static("remoteResVersion", [] { return ClientInfo::remoteResVersion; }),
                         Static("LoginMode", [] { return ClientInfo::LoginMode; }),
                         Static("open_debug_module", [] { return ClientInfo::open_debug_module; }),
                         Static("effectLoadMode", [] { return ClientInfo::effectLoadMode; }),
                         Static("bSkipUpdate", [] { return ClientInfo::bSkipUpdate; }),
                         Static("LocalSDKVersion", [] { return ClientInfo::LocalSDKVersion; })}});
}
