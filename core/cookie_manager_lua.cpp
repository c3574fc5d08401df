#include <optional>
#include <string>

#include "core/cookie_manager.h"
#include "core/core_lua.h"
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"

// Scripts hold the manager by address and reach it only while it is still the instance, so a
// handle kept past DestroyInstance gives a Lua error instead of a dangling pointer.
template <>
struct LuaSingletonHandle<CookieManager> : std::true_type {};

void BindCookieManagerLua(lua_State* L) {
    using Opt = std::optional<std::string>;
    engine::lua::ClassBuilder<CookieManager>(L, "CookieManager")
        .StaticFunction("GetInstance", [] { return CookieManager::GetInstance(); })
        .StaticFunction("sharedCookieManager", [] { return CookieManager::sharedCookieManager(); })
        .Method("CreateCookie",
                [](CookieManager& m, const std::string& name, const Opt& ext) { return m.CreateCookie(name, ext.value_or("")); })
        .Method("WriteAllCookie", [](CookieManager& m, const Opt& ext) { m.WriteAllCookie(ext.value_or("")); })
        .Method("WriteSingleCookie",
                [](CookieManager& m, const std::string& file, const Opt& tables, const Opt& ext) {
                    return m.WriteSingleCookie(file, tables.value_or(""), ext.value_or(""));
                })
        .Method("GetCookiePath", &CookieManager::GetCookiePath);
}
