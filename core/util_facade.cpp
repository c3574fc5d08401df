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
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "foundation/md5.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"

namespace {

// Standard Base64 with padding; nullopt with the reason for anything else.
std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text, std::string& error) {
    // EVP_DecodeBlock works on whole groups of four characters and tolerates some surrounding
    // whitespace, so length and alphabet are checked here first. That also gives these refusals
    // their own error text.
    if (text.size() % 4 != 0) {
        error = "The input is not a valid Base-64 string: its length is not a multiple of 4.";
        return std::nullopt;
    }
    std::size_t pad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool ok = std::isalnum(c) || c == '+' || c == '/';
        if (c == '=') {
            // Padding may stand only in the last two places. In the 8 characters of "TWFuTQ==" the
            // '=' at index 6 passes because 6 + 2 is not below 8; one at index 5 would be refused.
            // A letter after '=' fails the pad test below.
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
    // EVP_DecodeBlock counts three bytes per group, padding included. For "TWFuTQ==" n is 6 and
    // pad is 2, which leaves the 4 bytes of "ManM".
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace

// ---- feature test and version ----

bool Util::IsListed(std::string_view funName) {
    const auto& names = util_function_list::kNames;
    return std::find(names.begin(), names.end(), funName) != names.end();
}

namespace {

// Pushes true when the dotted path names a value (run protected: class tables answer through
// their property getters, which may raise).
int ProbeLua(lua_State* L) {
    // Expects the path as its one argument and leaves one boolean. A name without a dot is looked
    // up in the Util table, then among the globals; "Foo.bar" means the key bar in the global
    // table Foo. Only the first dot splits, so whatever follows it is a single key.
    std::size_t n = 0;
    const char* p = lua_tolstring(L, 1, &n);
    const std::string_view path(p, n);
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        lua_getglobal(L, "Util");
        bool found = false;
        if (lua_istable(L, -1)) {
            lua_pushlstring(L, p, n);
            // lua_gettable follows __index, so members served by a metatable count as present; a
            // raw read would miss them.
            lua_gettable(L, -2);
            // Only nil means absent: a member whose value is false still counts as found.
            found = !lua_isnil(L, -1);
        }
        if (!found) {
            lua_pushlstring(L, p, n);
            lua_gettable(L, LUA_GLOBALSINDEX);
            found = !lua_isnil(L, -1);
        }
        lua_pushboolean(L, found);
        return 1;
    }
    lua_pushlstring(L, p, dot);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushlstring(L, p + dot + 1, n - dot - 1);
    lua_gettable(L, -2);
    lua_pushboolean(L, !lua_isnil(L, -1));
    return 1;
}

}  // namespace

// An unlisted name, or one without a presence path, is false. An empty path means there is no Lua
// member to probe, so the answer is true even when L is null; that test must stay ahead of the
// null check.
bool Util::IsFunExist(lua_State* L, std::string_view funName) {
    if (!IsListed(funName)) return false;
    const std::optional<std::string> path = util_function_list::PresencePath(funName);
    if (!path) return false;
    if (path->empty()) return true;
    if (L == nullptr) return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &ProbeLua);
    lua_pushlstring(L, path->data(), path->size());
    const bool found = lua_pcall(L, 1, 1, 0) == 0 && lua_toboolean(L, -1) != 0;
    // lua_pcall leaves one value either way, the boolean or an error message. Going back to the
    // saved top drops it, so the caller's stack is unchanged; an error in the probe simply reads
    // as not found.
    lua_settop(L, top);
    return found;
}

// Without a current host or its Lua state the probe gets a null L, and only listed names with an
// empty path can still be true.
bool Util::IsFunExist(std::string_view funName) {
    LuaScriptMgr* host = LuaScriptMgr::Current();
    return IsFunExist(host != nullptr && host->lua ? host->lua->L() : nullptr, funName);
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
    // The last, short read sets the fail bit but still delivers bytes, hence the gcount test. A
    // stream of 10000 bytes gives chunks of 8192 and 1808, then the break ends the loop.
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        digest.Update(std::string_view(chunk, static_cast<std::size_t>(stream.gcount())));
        if (!stream) break;
    }
    // Must come before clear(), which would erase the bad bit. Clearing then removes the
    // end-of-file state, so the caller can seek or otherwise go on using the stream.
    if (stream.bad()) throw std::runtime_error("MD5Stream() fail, error:read error");
    stream.clear();
    return digest.Finish();
}

// `bytes` must not point into `buffer`, which is cleared before the hash is taken.
std::string Util::MD5BufferThreadSafe(std::string& buffer, std::span<const std::uint8_t> bytes) {
    buffer.clear();
    buffer = Md5::OfBuffer(bytes);
    return buffer;
}

// ---- textures and bundles ----

Util::TexturePtr Util::Base64StringToTexture(const std::optional<std::string>& base64) {
    // Empty text would pass the length check in DecodeBase64, as 0 is a multiple of 4, so it is
    // turned away here.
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

// A handle that tests false means the task was not taken on. The bundle is passed as a copy so
// that it is still held here for the immediate unload.
void Util::AsyncUnloadAssetBundle(BundlePtr bundle, bool unloadAllLoadedObjects) {
    if (!bundle) return;
    if (!StartCoroutine(UnloadAsync(bundle, unloadAllLoadedObjects))) {
        // No root component: unloading now beats leaving the bundle open for good.
        bundle->Unload(unloadAllLoadedObjects);
    }
}

// The bundle is taken by value so that the coroutine frame shares ownership across both frame
// waits; a reference could dangle by the time of the unload.
engine::Task Util::UnloadAsync(BundlePtr bundle, bool unloadAllLoadedObjects) {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    if (bundle) bundle->Unload(unloadAllLoadedObjects);
}

// ---- scene objects and geometry ----

void Util::SetObjectAndChildrenLayer(engine::SceneObject* obj, int layer) {
    // An excludeLayer of 0 switches the exclusion off, so the whole hierarchy changes.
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

std::tuple<float, float, float> Util::GetModelPositionXYZ(lua_State* L, int idx) {
    // The slot is tested first because calling an empty std::function throws; an unset slot and a
    // slot with no answer both end as zeros.
    const std::optional<engine::Vector3> p = modelPositionAt ? modelPositionAt(L, idx) : std::nullopt;
    if (!p) return {0.0f, 0.0f, 0.0f};
    return {p->x, p->y, p->z};
}

std::tuple<float, float, float> Util::GetLocalPositionXYZ(engine::SceneObject* obj) {
    if (!obj) return {0.0f, 0.0f, 0.0f};
    const engine::Vector3 p = obj->localPosition();
    return {p.x, p.y, p.z};
}

std::tuple<float, float, float, float> Util::GetRotationXYZ(engine::SceneObject* obj) {
    // Four zeros are not a valid rotation (the identity is 0, 0, 0, 1), so a script can tell a
    // missing object from an unrotated one.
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
    // Codes arrive as doubles, and converting NaN or an out-of-range value to int is undefined
    // behaviour. Those become -1, as does anything of magnitude 1e9 or more; 2.9 becomes 2.
    const auto truncated = [](double v) {
        return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : -1;
    };
    std::function<void()> done;
    if (onComplete) {
        // The callback is copied into the closure because onComplete is only a reference and the
        // tween may finish long after this call returns.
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

// Gives the unsigned angle in degrees, 0 to 180, between the direction from a to b and the
// positive x axis. From (0, 0), both (0, 5) and (0, -5) give 90, since only the x component is
// used.
float Util::GetRotFromSeg(engine::Vector2 a, engine::Vector2 b) {
    engine::Vector2 d = b - a;
    const float len = d.magnitude();
    // Points that nearly coincide have no usable direction; the zero vector avoids a division by
    // almost nothing and makes the result 90.
    d = len > 0.00001f ? d * (1.0f / len) : engine::Vector2{};
    // Rounding can push a normalised component slightly past 1, where acos would return NaN.
    const float x = std::clamp(d.x, -1.0f, 1.0f);
    return std::acos(x) * 180.0f / 3.1415927f;
}

// ---- tasks and hooks ----

void Util::StartCoroutineFunc(engine::Task task) { (void)CommonProxy::StartCoroutineFunc(std::move(task)); }

engine::TaskHandle Util::StartCoroutine(engine::Task task) { return CommonProxy::StartCoroutineFunc(std::move(task)); }

void Util::StopCoroutine(const engine::TaskHandle& handle) { CommonProxy::StopCoroutineFunc(handle); }

// Empty functions are dropped, but duplicates are not: a function added twice is asked twice.
// Handlers stay registered until ClearWantsToQuit.
void Util::SetWantsToQuit(const engine::lua::LuaFunction& func) {
    if (func) quitHandlers_.push_back(func);
}

// Handlers are asked in the order they were added, and the first refusal ends the loop, so later
// ones may not run. With no handlers the answer is true.
bool Util::WantsToQuit() {
    for (const engine::lua::LuaFunction& fn : quitHandlers_) {
        if (!fn) continue;
        // A handler that fails does not hold the quit up.
        if (!Guard(true, [&] { return fn.Invoke<bool>(); }, "Util.WantsToQuit handler failed: {0}")) return false;
    }
    return true;
}

void Util::ClearWantsToQuit() { quitHandlers_.clear(); }

std::string Util::StackTrace() {
    // The script stack is the one worth reading; native frames carry no names here.
    if (engine::lua::LuaFunction tb = LuaScriptMgr::traceback) {
        // A std::exception from the traceback call is swallowed and leads to the empty string, so
        // asking for a trace while reporting one error does not raise another.
        try {
            return tb.Invoke<std::string>();
        } catch (const std::exception&) {
        }
    }
    return {};
}

std::string Util::GetCommandLine() {
    // Linux separates the arguments in this file with NUL bytes and ends the last one with NUL
    // too. The trailing ones are stripped before the rest become spaces, so "app\0-x\0" yields
    // "app -x" without a space at the end. If the file cannot be opened, the result is empty.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    std::replace(raw.begin(), raw.end(), '\0', ' ');
    return raw;
}

void Util::SetMobileKeyboardSupport(bool support) {
    QLog::Log("Util.SetMobileKeyboardSupport {0}", std::string(support ? "True" : "False"));
}
