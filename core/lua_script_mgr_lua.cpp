// The Lua host seen from its own scripts: running more script, the per-frame function choice, the
// console operations and the storage roots it was given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_lua.h"
#include "core/lua_script_mgr.h"
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"

template <>
struct LuaSingletonHandle<LuaScriptMgr> : std::true_type {};

void BindLuaScriptMgrLua(lua_State* L) {
    using M = LuaScriptMgr;
    using Params = std::optional<std::vector<std::string>>;
    engine::lua::ClassBuilder<M>(L, "LuaScriptMgr")
        .StaticProperty("Instance", [] { return M::Current(); })
        .StaticProperty("m_data_path", &M::m_data_path)
        .StaticProperty("m_persistent_data_path", &M::m_persistent_data_path)
        .StaticProperty("m_streaming_assets_path", &M::m_streaming_assets_path)
        .StaticProperty("m_temporary_cache_path", &M::m_temporary_cache_path)
        .StaticProperty("getLuaObjectCount", &M::getLuaObjectCount)
        .StaticFunction("ObjectIsExist", [](std::optional<engine::lua::LuaValue>) { return true; })
        .Property("LoginMode", &M::LoginMode)
        .Method("DoFile", [](M& m, const std::string& file) { m.DoFile(file); })
        .Method("DoString", [](M& m, std::string_view chunk) { m.DoString(chunk); })
        .Method("Require", &M::Require)
        .Method("ReloadFile", &M::ReloadFile)
        .Method("ReloadAllFile", &M::ReloadAllFile)
        .Method("AddSearchPath", &M::AddSearchPath)
        .Method("IsFuncExists", [](M& m, std::string_view name) { return m.IsFuncExists(name); })
        .Method("ClearTable", [](M& m, std::string_view name) { m.ClearTable(name); })
        .Method("PushGlobalIndexToLua", [](M& m, std::string_view name, bool v) { return m.PushGlobalIndexToLua(name, v); })
        .Method("SetLuaUpdateFun", [](M& m, std::string_view name) { m.SetLuaUpdateFun(name); })
        .Method("SetLuaLateUpdateFun", [](M& m, std::string_view name) { m.SetLuaLateUpdateFun(name); })
        .Method("OpenLuaIdeDebuger", &M::OpenLuaIdeDebuger)
        .Method("SendGMmsg", [](M& m, const Params& p) { m.SendGMmsg(p.value_or(std::vector<std::string>{})); })
        .Method("PrintLua", [](M& m, const Params& p) { m.PrintLua(p.value_or(std::vector<std::string>{})); })
        .Method("LuaGC", [](M& m, const Params& p) { m.LuaGC(p.value_or(std::vector<std::string>{})); })
        .Method("LuaGCCount", &M::LuaGCCount)
        .Method("LuaMem", [](M& m, const Params& p) { m.LuaMem(p.value_or(std::vector<std::string>{})); });
}
