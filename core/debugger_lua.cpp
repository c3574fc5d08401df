// The log bridge in Lua: what the Lua host itself logs through, reachable by scripts too.
#include <string>
#include <string_view>
#include <vector>

#include "core/core_lua.h"
#include "core/lua_log_args.h"
#include "engine/lua/lua.h"
#include "foundation/log_debugger.h"

namespace {

using engine::lua::detail::Protected;

// F is a template argument, so each log function gets a thunk of its own with the plain Lua C
// function signature and nothing to capture.
template <void (*F)(std::string_view, const std::vector<std::string>&)>
int FormatThunk(lua_State* L) {
    return Protected(L, [L] {
        // Argument 1 gives the format and the arguments from 2 on its values. C++ leaves open
        // which reader runs first, so neither may depend on the other.
        F(LuaLogArgs::Format(L, 1), LuaLogArgs::From(L, 2));
        return 0;
    });
}

}  // namespace

void BindDebuggerLua(lua_State* L) {
    engine::lua::ClassBuilder<Debugger>(L, "Debugger")
        .StaticFunction("Log", &FormatThunk<&Debugger::Log>)
        .StaticFunction("LogWarning", &FormatThunk<&Debugger::LogWarning>)
        .StaticFunction("LogError", &FormatThunk<&Debugger::LogError>)
        .StaticFunction("LuaLog", [](int level, std::string_view text) { Debugger::LuaLog(level, text); });
}
