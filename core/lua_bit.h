#pragma once
// 64-bit bitwise operations for Lua 5.1, which has none. Values travel as decimal texts of signed
// 64-bit integers; a shift count is the decimal text of a 32-bit integer, taken modulo 64.

#include <string>
#include <string_view>

#include "engine/lua/lua_api.h"

class Bit {
public:
    // Each throws engine::lua::LuaException when a text is not a decimal integer in range.
    static std::string bnot(std::string_view num);
    static std::string band(std::string_view num_a, std::string_view num_b);
    static std::string bor(std::string_view num_a, std::string_view num_b);
    static std::string bxor(std::string_view num_a, std::string_view num_b);
    static std::string lshift(std::string_view num, std::string_view len);
    // Arithmetic: the sign fills in from the left.
    static std::string rshift(std::string_view num, std::string_view len);

    // The Lua class "Bit" with the functions above.
    static void Register(lua_State* L);
};
