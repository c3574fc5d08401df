// The Lua table Util: the facade's own functions and its pass-throughs to the Lua host and the
// memory policy. Layers above add their pass-throughs to the same table.
#include <optional>
#include <span>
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
    BindUtilHostPassThroughsLua(L);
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
