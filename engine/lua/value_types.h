#pragma once
// Vectors in Lua: value types travel as tables {x = .., y = .., z = ..} whose metatable carries
// the type's name in its "class" entry. When the scripts define a global table of that name (their
// vector library) it is the metatable, so its methods work on vectors from the client; otherwise
// a plain metatable {class = name} is used. A table read back needs numeric x and y (and z).
#include <span>

#include "engine/lua/stack.h"
#include "engine/math.h"

namespace engine::lua {

namespace detail {
// Pushes the metatable of the named value type.
void PushValueTypeMetatable(lua_State* L, const char* typeName);
// Reads the raw numeric field `name` of the table at idx; false when it is missing.
bool RawNumberField(lua_State* L, int idx, const char* name, float& out);
// Gives the value on top of the stack (a view userdata) the metatable kept in the registry under
// `key`, made from `entries` the first time.
void SetCachedMetatable(lua_State* L, const void* key, std::span<const luaL_Reg> entries);
}  // namespace detail

template <>
struct Stack<Vector2> {
    static void Push(lua_State* L, const Vector2& v) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, v.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, v.y);
        lua_setfield(L, -2, "y");
        detail::PushValueTypeMetatable(L, "Vector2");
        lua_setmetatable(L, -2);
    }
    static Vector2 Check(lua_State* L, int idx) {
        Vector2 v;
        if (!lua_istable(L, idx) || !detail::RawNumberField(L, idx, "x", v.x) || !detail::RawNumberField(L, idx, "y", v.y))
            detail::ThrowTypeError(L, idx, "Vector2");
        return v;
    }
    static bool Is(lua_State* L, int idx) {
        float f = 0;
        return lua_istable(L, idx) && detail::RawNumberField(L, idx, "x", f) && detail::RawNumberField(L, idx, "y", f);
    }
};

template <>
struct Stack<Vector3> {
    static void Push(lua_State* L, const Vector3& v) {
        lua_createtable(L, 0, 3);
        lua_pushnumber(L, v.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, v.y);
        lua_setfield(L, -2, "y");
        lua_pushnumber(L, v.z);
        lua_setfield(L, -2, "z");
        detail::PushValueTypeMetatable(L, "Vector3");
        lua_setmetatable(L, -2);
    }
    static Vector3 Check(lua_State* L, int idx) {
        Vector3 v;
        if (!lua_istable(L, idx) || !detail::RawNumberField(L, idx, "x", v.x) ||
            !detail::RawNumberField(L, idx, "y", v.y) || !detail::RawNumberField(L, idx, "z", v.z))
            detail::ThrowTypeError(L, idx, "Vector3");
        return v;
    }
    static bool Is(lua_State* L, int idx) {
        float f = 0;
        return lua_istable(L, idx) && detail::RawNumberField(L, idx, "x", f) &&
               detail::RawNumberField(L, idx, "y", f) && detail::RawNumberField(L, idx, "z", f);
    }
};

namespace detail {
inline constexpr char kVector4Name[] = "Vector4";
inline constexpr char kQuaternionName[] = "Quaternion";

// Value types of four floats x, y, z and w.
template <class T, const char* Name>
struct XyzwStack {
    static void Push(lua_State* L, const T& v) {
        lua_createtable(L, 0, 4);
        lua_pushnumber(L, v.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, v.y);
        lua_setfield(L, -2, "y");
        lua_pushnumber(L, v.z);
        lua_setfield(L, -2, "z");
        lua_pushnumber(L, v.w);
        lua_setfield(L, -2, "w");
        PushValueTypeMetatable(L, Name);
        lua_setmetatable(L, -2);
    }
    static T Check(lua_State* L, int idx) {
        T v;
        if (!lua_istable(L, idx) || !RawNumberField(L, idx, "x", v.x) || !RawNumberField(L, idx, "y", v.y) ||
            !RawNumberField(L, idx, "z", v.z) || !RawNumberField(L, idx, "w", v.w))
            ThrowTypeError(L, idx, Name);
        return v;
    }
    static bool Is(lua_State* L, int idx) {
        float f = 0;
        return lua_istable(L, idx) && RawNumberField(L, idx, "x", f) && RawNumberField(L, idx, "w", f);
    }
};
}  // namespace detail

template <>
struct Stack<Vector4> : detail::XyzwStack<Vector4, detail::kVector4Name> {};

template <>
struct Stack<Quaternion> : detail::XyzwStack<Quaternion, detail::kQuaternionName> {};

template <>
struct Stack<Color> {
    static void Push(lua_State* L, const Color& c) {
        lua_createtable(L, 0, 4);
        lua_pushnumber(L, c.r);
        lua_setfield(L, -2, "r");
        lua_pushnumber(L, c.g);
        lua_setfield(L, -2, "g");
        lua_pushnumber(L, c.b);
        lua_setfield(L, -2, "b");
        lua_pushnumber(L, c.a);
        lua_setfield(L, -2, "a");
        detail::PushValueTypeMetatable(L, "Color");
        lua_setmetatable(L, -2);
    }
    // r, g and b are required; a missing a is 1.
    static Color Check(lua_State* L, int idx) {
        Color c{0, 0, 0, 1};
        if (!lua_istable(L, idx) || !detail::RawNumberField(L, idx, "r", c.r) ||
            !detail::RawNumberField(L, idx, "g", c.g) || !detail::RawNumberField(L, idx, "b", c.b))
            detail::ThrowTypeError(L, idx, "Color");
        detail::RawNumberField(L, idx, "a", c.a);
        return c;
    }
    static bool Is(lua_State* L, int idx) {
        float f = 0;
        return lua_istable(L, idx) && detail::RawNumberField(L, idx, "r", f) && detail::RawNumberField(L, idx, "g", f) &&
               detail::RawNumberField(L, idx, "b", f);
    }
};

template <>
struct Stack<Rect> {
    static void Push(lua_State* L, const Rect& r) {
        lua_createtable(L, 0, 4);
        lua_pushnumber(L, r.x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, r.y);
        lua_setfield(L, -2, "y");
        lua_pushnumber(L, r.width);
        lua_setfield(L, -2, "width");
        lua_pushnumber(L, r.height);
        lua_setfield(L, -2, "height");
        detail::PushValueTypeMetatable(L, "Rect");
        lua_setmetatable(L, -2);
    }
    static Rect Check(lua_State* L, int idx) {
        Rect r;
        if (!lua_istable(L, idx) || !detail::RawNumberField(L, idx, "x", r.x) ||
            !detail::RawNumberField(L, idx, "y", r.y) || !detail::RawNumberField(L, idx, "width", r.width) ||
            !detail::RawNumberField(L, idx, "height", r.height))
            detail::ThrowTypeError(L, idx, "Rect");
        return r;
    }
    static bool Is(lua_State* L, int idx) {
        float f = 0;
        return lua_istable(L, idx) && detail::RawNumberField(L, idx, "x", f) && detail::RawNumberField(L, idx, "width", f);
    }
};

}  // namespace engine::lua
