#pragma once
// Lua arguments of the logging functions: the format text and the values filling it, as texts.
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace LuaLogArgs {

// The text of one value without running Lua code: nil gives "", booleans "True"/"False",
// numbers their shortest round-trip form, strings themselves, anything else its type name.
std::string Text(lua_State* L, int idx);
// Every argument from `first` to the top.
std::vector<std::string> From(lua_State* L, int first);
// The string at idx; any other kind is an argument error naming the calling function.
std::string_view Format(lua_State* L, int idx);
// The integer at idx; any other kind, or one out of range, is an argument error.
int Level(lua_State* L, int idx);

}  // namespace LuaLogArgs
