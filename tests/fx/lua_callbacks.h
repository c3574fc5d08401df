#pragma once
// Lua callbacks for the effect tests: each one, when called, notes its name; Calls() lists the
// names in the order called.
#include <string>
#include <vector>

#include "engine/lua/state.h"

class LuaCallbacks {
public:
    LuaCallbacks() {
        lua.DoString("calls = {} function cb(name) return function() calls[#calls + 1] = name end end\n"
                     "function joined() return table.concat(calls, ',') end");
    }
    engine::lua::LuaFunction Callback(const std::string& name) {
        auto r = lua.CallGlobal("cb", std::vector<engine::lua::LuaValue>{engine::lua::LuaValue(name)});
        return r && !r->empty() && (*r)[0].AsFunction() ? *(*r)[0].AsFunction() : engine::lua::LuaFunction{};
    }
    std::string Calls() {
        auto v = lua.CallGlobal("joined", std::vector<engine::lua::LuaValue>{});
        return v && !v->empty() && (*v)[0].AsStringPtr() ? *(*v)[0].AsStringPtr() : std::string();
    }

    engine::lua::LuaState lua;
};
