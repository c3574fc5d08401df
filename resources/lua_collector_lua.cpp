// LuaCollector in Lua: Collector(obj) runs the destroy operation registered for the object's own
// class, found among the operations scripts see on it (its class's and its bases', without
// regard to letter case), with the object as its only argument.
#include <cctype>
#include <string>
#include <string_view>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "foundation/qlog.h"
#include "resources/resources_lua.h"
#include "resources/script_loader.h"

template <>
struct LuaSingletonHandle<LuaCollector> : std::true_type {};

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Pushes the function named `name` (any case) from the registry table at key, or nothing.
bool PushNamed(lua_State* L, const char* key, std::string_view name) {
    engine::lua::detail::PushRegistry(L, key);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        std::size_t n = 0;
        const char* k = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &n) : nullptr;
        if (k != nullptr && lua_isfunction(L, -1) && SameIgnoringCase(std::string_view(k, n), name)) {
            lua_replace(L, -3);  // the function takes the table's place
            lua_pop(L, 1);       // the key
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

// LuaCollector:Collector(obj).
int CollectorLua(lua_State* L) {
    engine::lua::Box* box = engine::lua::ToBox(L, 2);
    // An object already gone (destroyed, or a pooled record that went back) has nothing to
    // release: its handle must not reach whoever uses the record now.
    if (box == nullptr || box->holder == nullptr || box->holder->Get() == nullptr) return 0;
    LuaCollector* collector = LuaCollector::GetInstance(0);
    if (collector == nullptr) return 0;
    const std::string method = collector->Lookup(box->cls->name);
    if (method.empty()) return 0;
    bool found = false;
    for (const engine::lua::ClassInfo* c = box->cls; c != nullptr && !found; c = c->parent)
        found = PushNamed(L, &c->key_methods, method) || PushNamed(L, &c->key_class, method);
    if (!found) {
        QLog::LogWarning("LuaCollector failed: {0}", box->cls->name + " has no operation " + method);
        return 0;
    }
    lua_pushvalue(L, 2);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        std::size_t n = 0;
        const char* msg = lua_tolstring(L, -1, &n);
        QLog::LogWarning("LuaCollector failed: {0}", msg != nullptr ? std::string(msg, n) : std::string("error"));
        lua_pop(L, 1);
    }
    return 0;
}

}  // namespace

void BindLuaCollectorLua(lua_State* L) {
    engine::lua::ClassBuilder<LuaCollector>(L, "LuaCollector")
        .StaticFunction("GetInstance", [] { return LuaCollector::Instance(); })
        .Method("RegisterCollector", &LuaCollector::RegisterCollector)
        .Method("Collector", &CollectorLua);
}
