#pragma once
// The Lua face of the whole client: the classes of client/ itself, and the one function that
// registers every library's classes in a state, in a fixed order.
struct lua_State;

void BindInputEventManagerLua(lua_State* L);
void BindSmoothModuleLua(lua_State* L);
void BindObjectEventRelayLua(lua_State* L);
void BindUtilPassThroughLua(lua_State* L);

// The classes of client/ above, in order.
void BindClientLua(lua_State* L);

// Every library's bind function, bottom layer first, each checked to leave the Lua stack as it
// found it (a binding that does not is a fault of the build: it throws std::logic_error naming
// the library).
void BindAllLua(lua_State* L);
