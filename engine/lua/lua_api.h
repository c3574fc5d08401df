#pragma once
// The Lua 5.1 C API, with C linkage.
#include <lua.hpp>
