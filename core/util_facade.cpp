// Util's own services for scripts: the feature list, digests, textures, delayed bundle unloads,
// scene-object helpers, the path tween, the line cast and a few hooks.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <openssl/evp.h>

#include "core/common_proxy.h"
#include "core/lua_script_mgr.h"
#include "core/object_common.h"
#include "core/util.h"
#include "core/util_function_list.h"
#include "core/version.h"
#include "engine/assets/asset_bundle.h"
#include "engine/image_decode.h"
#include "engine/lua/bind.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/registrar.h"
#include "engine/lua/value_types.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/sync_res_loader.h"

namespace {

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Standard Base64 with padding; nullopt with the reason for anything else.
std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text, std::string& error) {
    if (text.size() % 4 != 0) {
        error = "The input is not a valid Base-64 string: its length is not a multiple of 4.";
        return std::nullopt;
    }
    std::size_t pad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool ok = std::isalnum(c) || c == '+' || c == '/';
        if (c == '=') {
            if (i + 2 < text.size()) {
                error = "The input is not a valid Base-64 string: padding inside the text.";
                return std::nullopt;
            }
            ++pad;
        } else if (!ok || pad > 0) {
            error = "The input is not a valid Base-64 string: it contains a non-base 64 character.";
            return std::nullopt;
        }
    }
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) {
        error = "The input is not a valid Base-64 string.";
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace

// ---- feature test and version ----

bool Util::IsFunExist(std::string_view funName) {
    const auto& names = util_function_list::kNames;
    return std::find(names.begin(), names.end(), funName) != names.end();
}

int Util::GetEngineVersion() { return Version::ENGINE_VERSION; }

// ---- digests ----

std::string Util::md5file(const std::string& file) {
    std::optional<std::string> digest = Md5::OfFile(file);
    if (!digest) throw std::runtime_error("md5file() fail, error:cannot read file " + file);
    return *digest;
}

std::string Util::MD5Buffer(std::span<const std::uint8_t> buffer) { return Md5::OfBuffer(buffer); }

std::string Util::MD5Stream(std::istream& stream) {
    if (!stream) throw std::runtime_error("MD5Stream() fail, error:the stream cannot be read");
    Md5::Stream digest;
    char chunk[8192];
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        digest.Update(std::string_view(chunk, static_cast<std::size_t>(stream.gcount())));
        if (!stream) break;
    }
    if (stream.bad()) throw std::runtime_error("MD5Stream() fail, error:read error");
    stream.clear();
    return digest.Finish();
}

std::string Util::MD5BufferThreadSafe(std::string& buffer, std::span<const std::uint8_t> bytes) {
    buffer.clear();
    buffer = Md5::OfBuffer(bytes);
    return buffer;
}

// ---- textures and bundles ----

Util::TexturePtr Util::GetPlatformTexture(const std::string& path) {
    std::optional<std::vector<std::uint8_t>> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path);
    if (!bytes || bytes->empty()) {
        QLog::LogWarning("GetPlatformTexture: Load Texture Failed. filePath = {0}", path);
        return nullptr;
    }
    TexturePtr texture = SyncResLoader::LoadTexture2D(FileName(path), *bytes, false);
    if (texture) texture->SetName(path);
    return texture;
}

void Util::LoadRawTexture(const std::string& texPath, const engine::lua::LuaFunction& func) {
    if (texPath.empty() || !func) return;
    std::optional<std::vector<std::uint8_t>> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(texPath);
    if (!bytes || bytes->empty()) {
        QLog::LogWarning("Load Texture Failed. texPath = {0}", texPath);
        return;
    }
    TexturePtr texture = SyncResLoader::LoadTexture2D(FileName(texPath), *bytes, false);
    func(texture);
}

Util::TexturePtr Util::GetPlatformBundleTexture(const std::string& path, const std::string& key) {
    std::optional<std::vector<std::uint8_t>> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path);
    if (!bytes || bytes->empty()) return nullptr;
    BundlePtr bundle = engine::AssetBundle::LoadFromMemory(std::move(*bytes));
    if (!bundle) return nullptr;
    std::shared_ptr<engine::Asset> asset = bundle->LoadAsset(key, engine::AssetType::Texture2D);
    AsyncUnloadAssetBundle(bundle, false);
    return asset ? std::static_pointer_cast<engine::Texture2D>(asset) : nullptr;
}

Util::TexturePtr Util::GetPlatformABTexture(const std::string& path, const std::string& key, bool /*is_webp*/) {
    bool shared = false;
    BundlePtr bundle = SyncResLoader::LoadBundle(path, &shared);
    if (!bundle) return nullptr;
    TexturePtr texture = bundle->LoadAsset<engine::Texture2D>(key);
    // The bundle cache's bundle stays with its holders.
    if (!shared) AsyncUnloadAssetBundle(bundle, false);
    return texture;
}

Util::TexturePtr Util::Base64StringToTexture(const std::optional<std::string>& base64) {
    if (!base64 || base64->empty()) {
        QLog::LogWarning("Base64StringToTextture string is null or empty");
        return nullptr;
    }
    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(*base64, error);
    if (!bytes) {
        QLog::LogWarning("Base64StringToTexture fail to convert base64 string to texture. error message: {0}", error);
        return nullptr;
    }
    TexturePtr texture = engine::ImageDecoder::Decode("", *bytes, engine::TextureFormat::RGBA32, true, &error);
    // An empty placeholder would hide the failure from the script.
    if (!texture) QLog::LogWarning("Base64StringToTexture: the bytes are no image. error message: {0}", error);
    return texture;
}

void Util::AsyncUnloadAssetBundle(BundlePtr bundle, bool unloadAllLoadedObjects) {
    if (!bundle) return;
    if (!StartCoroutine(UnloadAsync(bundle, unloadAllLoadedObjects))) {
        // No root component: unloading now beats leaving the bundle open for good.
        bundle->Unload(unloadAllLoadedObjects);
    }
}

engine::Task Util::UnloadAsync(BundlePtr bundle, bool unloadAllLoadedObjects) {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    if (bundle) bundle->Unload(unloadAllLoadedObjects);
}

// ---- scene objects and geometry ----

void Util::SetObjectAndChildrenLayer(engine::SceneObject* obj, int layer) {
    ObjectCommon::SetObjectAndChildrenLayer(obj, layer, 0);
}

engine::SceneObject* Util::GetChild(engine::SceneObject* obj, const std::string& name, bool includeSelf) {
    return ObjectCommon::GetChild(obj, name, includeSelf);
}

std::tuple<float, float, float> Util::GetPositionXYZ(engine::SceneObject* obj) {
    if (!obj) return {0.0f, 0.0f, 0.0f};
    const engine::Vector3 p = obj->position();
    return {p.x, p.y, p.z};
}

std::tuple<float, float, float> Util::GetLocalPositionXYZ(engine::SceneObject* obj) {
    if (!obj) return {0.0f, 0.0f, 0.0f};
    const engine::Vector3 p = obj->localPosition();
    return {p.x, p.y, p.z};
}

std::tuple<float, float, float, float> Util::GetRotationXYZ(engine::SceneObject* obj) {
    if (!obj) return {0.0f, 0.0f, 0.0f, 0.0f};
    const engine::Quaternion q = obj->rotation();
    return {q.x, q.y, q.z, q.w};
}

void Util::SetPositionXYZ(engine::SceneObject* obj, float x, float y, float z) {
    if (obj) obj->SetPosition({x, y, z});
}

void Util::SetLocalPositionXYZ(engine::SceneObject* obj, float x, float y, float z) {
    if (obj) obj->SetLocalPosition({x, y, z});
}

void Util::DoPath(engine::SceneObject* obj, const std::vector<engine::Vector3>& points, float duration,
                  double pathType, double easing, const engine::lua::LuaFunction& onComplete) {
    constexpr int kResolution = 10;
    const auto truncated = [](double v) {
        return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : -1;
    };
    std::function<void()> done;
    if (onComplete) {
        engine::lua::LuaFunction fn = onComplete;
        done = [fn] {
            if (fn) fn();
        };
    }
    engine::Tween::DoPath(obj, points, duration, engine::Tween::PathTypeFromCode(truncated(pathType)),
                          engine::Tween::EaseFromCode(truncated(easing)), kResolution, std::move(done));
}

engine::Vector3 Util::PhysicsLinecast(engine::Vector3 start, engine::Vector3 end, int layerMask) {
    engine::RaycastHit hit;
    if (engine::Physics::Linecast(start, end, hit, layerMask)) return hit.point;
    return engine::Vector3::zero();
}

float Util::GetDeviceScreenSize() { return CommonProxy::GetDeviceScreenSize(); }

float Util::GetRotFromSeg(engine::Vector2 a, engine::Vector2 b) {
    engine::Vector2 d = b - a;
    const float len = d.magnitude();
    d = len > 0.00001f ? d * (1.0f / len) : engine::Vector2{};
    const float x = std::clamp(d.x, -1.0f, 1.0f);
    return std::acos(x) * 180.0f / 3.1415927f;
}

// ---- tasks and hooks ----

void Util::StartCoroutineFunc(engine::Task task) { (void)CommonProxy::StartCoroutineFunc(std::move(task)); }

engine::TaskHandle Util::StartCoroutine(engine::Task task) { return CommonProxy::StartCoroutineFunc(std::move(task)); }

void Util::StopCoroutine(const engine::TaskHandle& handle) { CommonProxy::StopCoroutineFunc(handle); }

void Util::SetWantsToQuit(const engine::lua::LuaFunction& func) {
    if (func) quitHandlers_.push_back(func);
}

bool Util::WantsToQuit() {
    for (const engine::lua::LuaFunction& fn : quitHandlers_) {
        if (!fn) continue;
        try {
            if (!fn.Invoke<bool>()) return false;
        } catch (const std::exception& e) {
            QLog::LogError("Util.WantsToQuit handler failed: {0}", std::string(e.what()));
        }
    }
    return true;
}

void Util::ClearWantsToQuit() { quitHandlers_.clear(); }

std::string Util::StackTrace() {
    // The script stack is the one worth reading; native frames carry no names here.
    if (engine::lua::LuaFunction tb = LuaScriptMgr::traceback) {
        try {
            return tb.Invoke<std::string>();
        } catch (const std::exception&) {
        }
    }
    return {};
}

std::string Util::GetCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    std::replace(raw.begin(), raw.end(), '\0', ' ');
    return raw;
}

void Util::SetMobileKeyboardSupport(bool support) {
    QLog::Log("Util.SetMobileKeyboardSupport {0}", std::string(support ? "True" : "False"));
}

// ---- Lua ----

namespace {

// Text of one Lua argument without running any Lua code.
std::string ArgText(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* p = lua_tolstring(L, i, &n);
            return std::string(p, n);
        }
        default: return lua_typename(L, lua_type(L, i));
    }
}

int IflogLua(lua_State* L) {
    if (!lua_toboolean(L, 1) || !lua_isstring(L, 2)) return 0;
    std::string text = ArgText(L, 2);
    const int top = lua_gettop(L);
    for (int i = 3; i <= top; ++i) {
        const std::string marker = "{" + std::to_string(i - 3) + "}";
        const std::string value = ArgText(L, i);
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
            text.replace(at, marker.size(), value);
    }
    QLog::Log("{0}", text);
    return 0;
}

int StackTraceLua(lua_State* L) {
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_call(L, 0, 1);
    return 1;
}

int NoEffectLua(lua_State*) { return 0; }

}  // namespace

XC_LUA_REGISTER(Util) {
    using engine::lua::LuaFunction;
    using engine::SceneObject;
    engine::lua::ClassBuilder<Util>(L, "Util")
        .StaticProperty("debugUILog", &Util::debugUILog)
        .StaticProperty("labelShader", &Util::labelShader)
        .StaticProperty("fixComponent", &Util::fixComponent)
        .StaticFunction("IsFunExist", [](std::string_view name) { return Util::IsFunExist(name); })
        .StaticFunction("GetEngineVersion", &Util::GetEngineVersion)
        .StaticFunction("md5file", [](const std::string& file) { return Util::md5file(file); })
        .StaticFunction("MD5Buffer", [](std::optional<std::string> bytes) {
            if (!bytes) throw std::runtime_error("MD5Buffer() fail, error:the buffer is nil");
            return Util::MD5Buffer(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        })
        .StaticFunction("GetPlatformTexture", [](const std::string& path) { return Util::GetPlatformTexture(path); })
        .StaticFunction("LoadRawTexture",
                        [](const std::string& path, LuaFunction fn) { Util::LoadRawTexture(path, fn); })
        .StaticFunction("GetPlatformBundleTexture", [](const std::string& path, const std::string& key) {
            return Util::GetPlatformBundleTexture(path, key);
        })
        .StaticFunction("GetPlatformABTexture",
                        [](const std::string& path, const std::string& key, std::optional<bool> webp) {
                            return Util::GetPlatformABTexture(path, key, webp.value_or(false));
                        })
        .StaticFunction("Base64StringToTexture",
                        [](std::optional<std::string> text) { return Util::Base64StringToTexture(text); })
        .StaticFunction("SetObjectAndChildrenLayer", [](SceneObject* o, int layer) { Util::SetObjectAndChildrenLayer(o, layer); })
        .StaticFunction("GetChild", [](SceneObject* o, const std::string& name, std::optional<bool> self) {
            return Util::GetChild(o, name, self.value_or(true));
        })
        .StaticFunction("GetPositionXYZ", [](SceneObject* o) { return Util::GetPositionXYZ(o); })
        .StaticFunction("GetLocalPositionXYZ", [](SceneObject* o) { return Util::GetLocalPositionXYZ(o); })
        .StaticFunction("GetRotationXYZ", [](SceneObject* o) { return Util::GetRotationXYZ(o); })
        .StaticFunction("SetPositionXYZ", [](SceneObject* o, float x, float y, float z) { Util::SetPositionXYZ(o, x, y, z); })
        .StaticFunction("SetLocalPositionXYZ",
                        [](SceneObject* o, float x, float y, float z) { Util::SetLocalPositionXYZ(o, x, y, z); })
        .StaticFunction("DoPath", [](SceneObject* o, std::vector<engine::Vector3> points, float duration, double type,
                                     double ease, LuaFunction fn) { Util::DoPath(o, points, duration, type, ease, fn); })
        .StaticFunction("PhysicsLinecast", [](engine::Vector3 a, engine::Vector3 b, int mask) {
            return Util::PhysicsLinecast(a, b, mask);
        })
        .StaticFunction("GetDeviceScreenSize", &Util::GetDeviceScreenSize)
        .StaticFunction("GetRotFromSeg", [](engine::Vector2 a, engine::Vector2 b) { return Util::GetRotFromSeg(a, b); })
        .StaticFunction("SetWantsToQuit", [](LuaFunction fn) { Util::SetWantsToQuit(fn); })
        .StaticFunction("Iflog", &IflogLua)
        .StaticFunction("StackTrace", &StackTraceLua)
        .StaticFunction("GetCommandLine", &Util::GetCommandLine)
        .StaticFunction("EditorBreak", &Util::EditorBreak)
        .StaticFunction("GetMobileKeyboardSupport", &Util::GetMobileKeyboardSupport)
        .StaticFunction("SetMobileKeyboardSupport", [](bool v) { Util::SetMobileKeyboardSupport(v); })
        .StaticFunction("HasMobileKeyboardSupportBug", &Util::HasMobileKeyboardSupportBug)
        .StaticFunction("SetScreenResolution", &NoEffectLua)
        .StaticFunction("SetUICameraDebug", &NoEffectLua)
        .StaticFunction("getAvatarByWWW", &NoEffectLua)
        .StaticFunction("createDictionary", &NoEffectLua);
}
