// The Lua table Util: the facade's own functions and its pass-throughs to the Lua host and the
// memory policy. Layers above add their pass-throughs to the same table.
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_lua.h"
#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"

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

// Util.IsFunExist(name), answered for the state the script runs in.
int IsFunExistLua(lua_State* L) {
    return engine::lua::detail::Protected(L, [L] {
        lua_pushboolean(L, Util::IsFunExist(L, engine::lua::Stack<std::string_view>::Check(L, 1)));
        return 1;
    });
}

int GetModelPositionXYZLua(lua_State* L) {
    return engine::lua::detail::Protected(L, [L] {
        const auto [x, y, z] = Util::GetModelPositionXYZ(L, 1);
        lua_pushnumber(L, x);
        lua_pushnumber(L, y);
        lua_pushnumber(L, z);
        return 3;
    });
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The path builders and the five roots; scripts may read and overwrite the roots.
void BindUtilPathsLua(lua_State* L) {
    engine::lua::ClassBuilder<Util>(L, "Util")
        .StaticProperty("m_data_path", &PathRoots::m_data_path)
        .StaticProperty("m_persistent_data_path", &PathRoots::m_persistent_data_path)
        .StaticProperty("m_streaming_assets_path", &PathRoots::m_streaming_assets_path)
        .StaticProperty("m_temporary_cache_path", &PathRoots::m_temporary_cache_path)
        .StaticProperty("m_lua_script_path", &PathRoots::m_lua_script_path)
        .StaticFunction("NormalizePath", [](std::string_view p) { return Util::NormalizePath(p); })
        .StaticFunction("StripFirstSplash", [](std::string_view p) { return Util::StripFirstSplash(p); })
        .StaticFunction("GetWritablePath", [](std::string_view u) { return Util::GetWritablePath(u); })
        .StaticFunction("GetReadablePath", [](std::string_view u, bool e) { return Util::GetReadablePath(u, e); })
        .StaticFunction("GetReadOnlyPath", [](std::string_view u, bool e) { return Util::GetReadOnlyPath(u, e); })
        .StaticFunction("GetDownStreamPath", [](std::string_view u) { return Util::GetDownStreamPath(u); })
        .StaticFunction("GetDownWritablePath", [](std::string_view u) { return Util::GetDownWritablePath(u); })
        .StaticFunction("GetDownReadOnlyPath", [](std::string_view u) { return Util::GetDownReadOnlyPath(u); })
        .StaticFunction("ClearUrlCache", &Util::ClearUrlCache)
        .StaticFunction("GetCachePath", [](std::string_view u) { return Util::GetCachePath(u); })
        .StaticFunction("GetPersistentDataPath", &Util::GetPersistentDataPath)
        .StaticFunction("GetAssetPath", [](std::string_view n) { return Util::GetAssetPath(n); })
        .StaticFunction("GetHTTPDownloadPath",
                        [](std::string_view u, int v, bool bak) { return Util::GetHTTPDownloadPath(u, v, bak); })
        .StaticFunction("LuaPath", [](std::string_view n) { return Util::LuaPath(n); })
        .StaticFunction("IsLuaSource", &Util::IsLuaSource);
}

void BindUtilHostPassThroughsLua(lua_State* L) {
    using engine::lua::LuaFunction;
    using engine::SceneObject;
    engine::lua::ClassBuilder<Util>(L, "Util")
        .StaticFunction("DoLuaString", [](const std::string& s) { Util::DoLuaString(s); })
        .StaticFunction("ObjectIsExisted", [](SceneObject* o) { return Util::ObjectIsExisted(o); })
        .StaticFunction("OpenLuaIdeDebuger", &Util::OpenLuaIdeDebuger)
        .StaticFunction("GetLuaObjectCount", &Util::GetLuaObjectCount)
        .StaticFunction("GetLuaNullObjectCount", &Util::GetLuaNullObjectCount)
        .StaticFunction("OpenLuaObjectStatistic", &Util::OpenLuaObjectStatistic)
        .StaticFunction("PrintLuaObject", &Util::PrintLuaObject)
        .StaticFunction("PrintNullObjectName", &Util::PrintNullObjectName)
        .StaticFunction("DoLuaGCCollect", &Util::DoLuaGCCollect)
        .StaticFunction("DoGCCollect", &Util::DoGCCollect)
        .StaticFunction("ClearLuaPak", &Util::ClearLuaPak)
        .StaticFunction("LogMemoryStatus", [](bool detailed) { Util::LogMemoryStatus(detailed); })
        .StaticFunction("SetOnMemoryWarningCallback", [](LuaFunction fn) { Util::SetOnMemoryWarningCallback(fn); })
        .StaticFunction("GetMemoryStatus", &Util::GetMemoryStatus)
        .StaticFunction("GetMemoryReserved", &Util::GetMemoryReserved)
        .StaticFunction("SetGCDelayTime", [](int s) { Util::SetGCDelayTime(s); })
        .StaticFunction("ImmediateClearCache", &Util::ImmediateClearCache)
        .StaticFunction("DoUnloadUnusedAssets", &Util::DoUnloadUnusedAssets)
        .StaticFunction("GetMemoryVail", &Util::GetMemoryVail);
}

}  // namespace

void BindUtilLua(lua_State* L) {
    BindUtilPathsLua(L);
    BindUtilHostPassThroughsLua(L);
    using engine::lua::LuaFunction;
    using engine::SceneObject;
    engine::lua::ClassBuilder<Util>(L, "Util")
        .StaticProperty("debugUILog", &Util::debugUILog)
        .StaticProperty("labelShader", &Util::labelShader)
        .StaticProperty("fixComponent", &Util::fixComponent)
        .StaticFunction("IsFunExist", &IsFunExistLua)
        .StaticFunction("GetEngineVersion", &Util::GetEngineVersion)
        .StaticFunction("md5file", [](const std::string& file) { return Util::md5file(file); })
        .StaticFunction("MD5Buffer", [](std::optional<std::string> bytes) {
            if (!bytes) throw std::runtime_error("MD5Buffer() fail, error:the buffer is nil");
            return Util::MD5Buffer(Bytes(*bytes));
        })
        // A Lua string stands for the stream, read from its start to its end.
        .StaticFunction("MD5Stream", [](std::optional<std::string> bytes) {
            if (!bytes) throw std::runtime_error("MD5Stream() fail, error:the stream is nil");
            std::istringstream stream(std::move(*bytes));
            return Util::MD5Stream(stream);
        })
        // Lua strings cannot be written in place: the buffer argument is accepted and the digest
        // is the answer.
        .StaticFunction("MD5BufferThreadSafe", [](std::optional<std::string>, std::optional<std::string> bytes) {
            if (!bytes) throw std::runtime_error("MD5BufferThreadSafe fail, error:the buffer is nil");
            std::string out;
            return Util::MD5BufferThreadSafe(out, Bytes(*bytes));
        })
        .StaticFunction("Base64StringToTexture",
                        [](std::optional<std::string> text) { return Util::Base64StringToTexture(text); })
        .StaticFunction("SetObjectAndChildrenLayer", [](SceneObject* o, int layer) { Util::SetObjectAndChildrenLayer(o, layer); })
        .StaticFunction("GetChild", [](SceneObject* o, const std::string& name, std::optional<bool> self) {
            return Util::GetChild(o, name, self.value_or(true));
        })
        .StaticFunction("GetPositionXYZ", [](SceneObject* o) { return Util::GetPositionXYZ(o); })
        .StaticFunction("GetModelPositionXYZ", &GetModelPositionXYZLua)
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
