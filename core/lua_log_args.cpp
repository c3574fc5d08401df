#include "core/lua_log_args.h"

#include "engine/lua/lua.h"
#include "foundation/format.h"

namespace LuaLogArgs {

std::string Text(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return ToText(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: return ToText(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* p = lua_tolstring(L, idx, &n);
            return std::string(p, n);
        }
        default: return engine::lua::detail::KindName(L, idx);
    }
}

std::vector<std::string> From(lua_State* L, int first) {
    std::vector<std::string> args;
    const int top = lua_gettop(L);
    for (int i = first; i <= top; ++i) args.push_back(Text(L, i));
    return args;
}

std::string_view Format(lua_State* L, int idx) { return engine::lua::Stack<std::string_view>::Check(L, idx); }

int Level(lua_State* L, int idx) { return engine::lua::Stack<int>::Check(L, idx); }

}  // namespace LuaLogArgs
