/*
 * Exposes two loader functions to Lua under the class name AsyncResLoader. The texture one is a
 * raw Lua function that picks the C++ overload from the argument positions and turns C++
 * exceptions into Lua errors.
 */
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "engine/lua/lua.h"
#include "resources/async_res_loader.h"
#include "resources/resources_lua.h"

namespace {

// Accepts real strings only: a number gives an empty string. The length is passed on, so embedded
// zero bytes survive.
std::string ArgString(lua_State* L, int i) {
    std::size_t n = 0;
    const char* p = lua_type(L, i) == LUA_TSTRING ? lua_tolstring(L, i, &n) : nullptr;
    return p ? std::string(p, n) : std::string();
}

// AsyncLoadTexture(abName, texName, callback) or AsyncLoadTexture(texPath, callback).
int AsyncLoadTextureLua(lua_State* L) {
    // Lives outside the inner block because lua_error may leave by a long jump that skips
    // destructors. The block ends first, so the strings and function objects are already
    // destroyed.
    bool failed = false;
    {
        std::string error;
        try {
            if (lua_isfunction(L, 3))
                AsyncResLoader::AsyncLoadTexture(ArgString(L, 1), ArgString(L, 2), engine::lua::LuaFunction::FromStack(L, 3));
            else if (lua_isfunction(L, 2))
                AsyncResLoader::AsyncLoadTexture(ArgString(L, 1), engine::lua::LuaFunction::FromStack(L, 2));
        } catch (const std::exception& e) {
            error = e.what();
            failed = true;
        }
        if (failed) lua_pushlstring(L, error.data(), error.size());
    }
    if (failed) return lua_error(L);
    return 0;
}

}  // namespace

void BindAsyncResLoaderLua(lua_State* L) {
    using engine::lua::LuaFunction;
    engine::lua::ClassBuilder<AsyncResLoader>(L, "AsyncResLoader")
        .StaticFunction("AsyncLoadCommTexFromLua",
                        [](std::vector<std::string> list, LuaFunction fn) { AsyncResLoader::AsyncLoadCommTexFromLua(list, fn); })
        .StaticFunction("AsyncLoadTexture", &AsyncLoadTextureLua);
}
