/*
 * Converts C++ values to Lua stack slots and back, choosing the conversion at compile time from
 * the type. Push, Read and Is forward to a Stack specialisation, and containers recurse into the
 * specialisation of their elements. Objects of bound classes go out through PushHandle, which has
 * a holder for the handle built inside a userdata, and come back through CheckObject, which tests
 * class and life before it casts. The last part builds on these conversions to call Lua functions
 * and look up table fields, restoring the stack height afterwards.
 */
#pragma once
// Typed push and read of values on the Lua stack:
//
//   Push(L, v);              // any kind below
//   T v = Read<T>(L, idx);   // throws LuaArgError on a value of the wrong kind
//   bool ok = Is<T>(L, idx);
//
// Kinds: nil, bool, every integer width, float, double, strings (binary safe), byte arrays
// (std::vector<std::uint8_t> and spans of bytes travel as Lua strings), std::vector and maps as
// tables, std::optional (nil when empty), enums as their integers, LuaValue, LuaFunction,
// LuaTable, LuaReference, and objects of bound classes through their handles.
//
// 64-bit integers travel as Lua numbers when a double holds them exactly and as decimal texts
// otherwise; both forms are read back exactly. Reading an integer that does not fit its type is an
// error, never a silent wrap.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/lua/class_info.h"
#include "engine/lua/exception.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/reference.h"
#include "engine/lua/state.h"
#include "engine/lua/translator.h"

namespace engine::lua {

// Left undefined, so a type with no specialisation fails to compile. A specialisation supplies
// Push and, where reading is supported, Check, which throws on a bad value, and Is, which only
// tests.
template <class T, class Enable = void>
struct Stack;

// sizeof is ill-formed on the undefined primary template, which is what makes this false. It looks
// at the outer type only: a vector of an unsupported class still satisfies it.
template <class T>
concept HasStack = requires { sizeof(Stack<T>); };

namespace detail {

// With 5 values on the stack, -1 becomes 5. Positive indices and pseudo-indices, which start at
// LUA_REGISTRYINDEX and go down, pass through. Convert before pushing anything, since a relative
// index then names another slot.
inline int AbsIndex(lua_State* L, int idx) {
    return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}

// The name of the value's kind for messages: the class name for objects of bound classes.
inline std::string KindName(lua_State* L, int idx) {
    if (Box* box = ToBox(L, idx)) return box->cls->name;
    return luaL_typename(L, idx);
}

[[noreturn]] inline void ThrowTypeError(lua_State* L, int idx, std::string_view expected) {
    std::string msg(expected);
    msg += " expected, got ";
    msg += KindName(L, idx);
    throw LuaArgError(AbsIndex(L, idx), msg);
}

// Other types are refused before lua_tolstring, which would return null for them. The view points
// into Lua's own string, so the value must stay reachable, for example on the stack, for as long
// as the view is used.
inline std::string_view CheckStringView(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) ThrowTypeError(L, idx, "string");
    std::size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);  // a number becomes its text in place, as in Lua
    return {s, len};
}

// The whole text must be one decimal integer: " +42 " gives 42, while "12x", "1.0", an empty text
// and a value beyond 64 bits give nullopt. The plus sign is stripped by hand because from_chars
// accepts only a minus.
inline std::optional<std::int64_t> ParseInt64(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// As above, but from_chars takes no minus for unsigned types, so "-1" is refused instead of
// wrapping. 18446744073709551615 is the largest value accepted.
inline std::optional<std::uint64_t> ParseUInt64(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// An integer of type I from the value at idx, exactly or not at all.
template <class I>
I CheckInteger(lua_State* L, int idx) {
    // Only 8-byte types are pushed as text, so only they parse it exactly. Text that fails to
    // parse falls through to lua_tonumber: "1e3" still reads as 1000, and "abc" ends as a type
    // error.
    if constexpr (sizeof(I) == 8) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            if constexpr (std::is_signed_v<I>) {
                if (auto v = ParseInt64({s, len})) return static_cast<I>(*v);
            } else {
                if (auto v = ParseUInt64({s, len})) return static_cast<I>(*v);
            }
        }
    }
    // One call into Lua for the common case: lua_tonumber answers 0 for what is not a number.
    const double x = static_cast<double>(lua_tonumber(L, idx));
    if (x == 0 && !lua_isnumber(L, idx)) ThrowTypeError(L, idx, "number");
    // Bounds as doubles: min is exact (a power of two or 0); max + 1 is the exact power above.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // Adding 1 to max directly would overflow I, so half of the bound is computed and then
    // doubled. For int32_t that is 1073741824 * 2 = 2147483648.
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if constexpr (sizeof(I) < 8) {
        // The conversion truncates toward zero: what lies strictly between lo - 1 and hi fits
        // (both exact as doubles for these widths). NaN fails both tests.
        if (!(x > lo - 1.0 && x < hi)) throw LuaArgError(AbsIndex(L, idx), "number out of range");
        // For uint8_t lo is 0 and hi is 256, so 255.9 reads as 255 and -0.5 as 0, while 256 and -1
        // are refused.
        return static_cast<I>(x);
    } else {
        // At 64 bits lo - 1 has no exact double: -2^63 - 1 rounds back to -2^63. So the value is
        // truncated first and lo itself is allowed. hi stays excluded, since 2^63 or 2^64 is
        // already one too many.
        const double d = std::trunc(x);
        if (!(d >= lo && d < hi)) throw LuaArgError(AbsIndex(L, idx), "number out of range");
        return static_cast<I>(d);
    }
}

template <class H>
void PushHandle(lua_State* L, const H& h);

// Checks in a fixed order: the slot holds a box, its class is T or derives from it, and the object
// still exists. nil or a missing argument gives null only when allow_nil is set; with it, a null
// result means nil and not a dead object, which throws.
template <class T>
T* CheckObject(lua_State* L, int idx, bool allow_nil) {
    Box* box = ToBox(L, idx);
    const ClassInfo* want = &ClassOf<std::remove_cv_t<T>>();
    if (box == nullptr) {
        if (allow_nil && lua_isnoneornil(L, idx)) return nullptr;
        ThrowTypeError(L, idx, want->name);
    }
    if (!box->cls->IsA(want)) ThrowTypeError(L, idx, want->name);
    void* p = box->holder != nullptr ? box->holder->Get() : nullptr;
    if (p == nullptr) throw LuaArgError(AbsIndex(L, idx), "attempt to use a destroyed " + box->cls->name);
    // A static_cast from void* applies no base-class offset, so moving from the box's class to T
    // is left to CastTo.
    return static_cast<T*>(box->cls->CastTo(want, p));
}

}  // namespace detail

// ---- free functions ----

template <class T>
void Push(lua_State* L, const T& v);

// The specialisation decides what else is accepted: a number reads as std::string, and nil as
// false, an empty optional or a null pointer.
template <class T>
T Read(lua_State* L, int idx) {
    return Stack<T>::Check(L, idx);
}

// Can be stricter than Read: a number reads as std::string and nil as bool, yet both answer false
// here. It can also be looser, as with integers, so true does not promise that Read succeeds.
template <class T>
bool Is(lua_State* L, int idx) {
    return Stack<T>::Is(L, idx);
}

// ---- nil and booleans ----

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    // Ignores the slot, so reading a nullptr_t does not fail whatever is there.
    static std::nullptr_t Check(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
};

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool b) { lua_pushboolean(L, b ? 1 : 0); }
    // nil and no value read as false.
    static bool Check(lua_State* L, int idx) {
        if (lua_isboolean(L, idx)) return lua_toboolean(L, idx) != 0;
        if (lua_isnoneornil(L, idx)) return false;
        // Lua's truthiness is not applied: 0 or "true" is an error here, not true.
        detail::ThrowTypeError(L, idx, "boolean");
    }
    static bool Is(lua_State* L, int idx) { return lua_isboolean(L, idx); }
};

// ---- numbers ----

template <class I>
struct Stack<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static void Push(lua_State* L, I v) {
        if constexpr (sizeof(I) < 8) {
            lua_pushnumber(L, static_cast<lua_Number>(v));
        } else {
            // Up to 2^53 = 9007199254740992 a double holds each integer exactly; 9007199254740993
            // would round, so it goes as text. Beyond the limit text is used even for values a
            // double could hold, such as 2^54.
            constexpr I kExact = I{1} << 53;
            bool exact;
            if constexpr (std::is_signed_v<I>)
                exact = v >= -kExact && v <= kExact;
            else
                exact = v <= kExact;
            if (exact) {
                lua_pushnumber(L, static_cast<lua_Number>(v));
            } else {
                // The longest 64-bit texts, such as -9223372036854775808, have 20 characters, so
                // to_chars has room. It writes no terminator, hence the explicit length.
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, v);
                lua_pushlstring(L, buf, static_cast<std::size_t>(r.ptr - buf));
            }
        }
    }
    static I Check(lua_State* L, int idx) { return detail::CheckInteger<I>(L, idx); }
    static bool Is(lua_State* L, int idx) {
        if constexpr (sizeof(I) == 8) {
            // Push may have sent a large value as text, so text that parses counts as an integer.
            // Narrower types answer false for strings, although Check converts numeric ones.
            if (lua_type(L, idx) == LUA_TSTRING) {
                std::size_t len = 0;
                const char* s = lua_tolstring(L, idx, &len);
                if constexpr (std::is_signed_v<I>)
                    return detail::ParseInt64({s, len}).has_value();
                else
                    return detail::ParseUInt64({s, len}).has_value();
            }
        }
        // Tests the kind, not the range: 300 passes for uint8_t, and Check then throws.
        return lua_type(L, idx) == LUA_TNUMBER;
    }
};

template <class F>
struct Stack<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static void Push(lua_State* L, F v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static F Check(lua_State* L, int idx) {
        const double d = lua_tonumber(L, idx);
        if (d == 0 && !lua_isnumber(L, idx)) detail::ThrowTypeError(L, idx, "number");
        if constexpr (sizeof(F) < sizeof(double)) {
            constexpr double mx = std::numeric_limits<F>::max();
            // A double beyond the range of F has no defined conversion, so it becomes an infinity:
            // 1e39 reads as +inf for float. NaN fails both tests and passes through.
            if (d > mx) return std::numeric_limits<F>::infinity();
            if (d < -mx) return -std::numeric_limits<F>::infinity();
        }
        return static_cast<F>(d);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <class E>
struct Stack<E, std::enable_if_t<std::is_enum_v<E>>> {
    using U = std::underlying_type_t<E>;
    static void Push(lua_State* L, E v) { Stack<U>::Push(L, static_cast<U>(v)); }
    // The number is held to the range of the underlying type, not to the list of enumerators, so a
    // value without an enumerator gets through. Code that switches on the result needs a default.
    static E Check(lua_State* L, int idx) { return static_cast<E>(Stack<U>::Check(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

// ---- strings and bytes ----

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
    static std::string Check(lua_State* L, int idx) { return std::string(detail::CheckStringView(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

// Valid while the value stays on the stack (arguments of a bound function).
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
    static std::string_view Check(lua_State* L, int idx) { return detail::CheckStringView(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

template <>
struct Stack<const char*> {
    // A null pointer goes out as nil, but Check refuses nil, so null does not make the round trip.
    static void Push(lua_State* L, const char* s) {
        if (s == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, s);
    }
    // The pointer lasts no longer than a string_view of the same slot would. The length is lost,
    // so a reader that stops at the terminator misses what follows an embedded zero.
    static const char* Check(lua_State* L, int idx) { return detail::CheckStringView(L, idx).data(); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};
template <>
struct Stack<char*> : Stack<const char*> {};

template <class B>
concept ByteType = std::is_same_v<B, std::uint8_t> || std::is_same_v<B, std::byte> ||
                   std::is_same_v<B, char> || std::is_same_v<B, std::int8_t>;

// Push only: without Check and Is, a span cannot be read back. Lua copies the bytes, so the memory
// behind the span need not outlive the call.
template <class B>
struct Stack<std::span<B>, std::enable_if_t<ByteType<std::remove_const_t<B>>>> {
    static void Push(lua_State* L, std::span<B> s) {
        lua_pushlstring(L, reinterpret_cast<const char*>(s.data()), s.size());
    }
};

// Byte arrays travel as Lua strings; a table of byte values is read as well.
template <>
struct Stack<std::vector<std::uint8_t>> {
    static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::vector<std::uint8_t> Check(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return {reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + len};
        }
        if (!lua_istable(L, idx)) detail::ThrowTypeError(L, idx, "string");
        // Made absolute before the loop: a table at -1 would otherwise be confused with the
        // element just pushed.
        int t = detail::AbsIndex(L, idx);
        std::size_t n = lua_objlen(L, t);
        std::vector<std::uint8_t> out;
        out.reserve(n);
        for (std::size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, t, static_cast<int>(i));
            try {
                // Goes through the integer check, so 300 or nil in the table is an error. The
                // error is raised again with the table's index, because the element's slot is
                // popped before anyone sees it.
                out.push_back(Stack<std::uint8_t>::Check(L, -1));
            } catch (const LuaArgError& e) {
                lua_pop(L, 1);
                throw LuaArgError(t, e.what());
            }
            lua_pop(L, 1);
        }
        return out;
    }
    // Answers false for a table, although Check accepts one.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

// ---- tables ----

template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        int i = 1;
        for (const auto& e : v) {
            // Each element must push exactly one value: -2 is then the table, and lua_rawseti pops
            // the element. Keys start at 1, as Lua's length expects.
            engine::lua::Push(L, e);
            lua_rawseti(L, -2, i++);
        }
    }
    // A table with integer keys from 1 (its length as Lua counts it).
    static std::vector<T> Check(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::ThrowTypeError(L, idx, "table");
        int t = detail::AbsIndex(L, idx);
        std::size_t n = lua_objlen(L, t);
        std::vector<T> out;
        out.reserve(n);
        for (std::size_t i = 1; i <= n; ++i) {
            // A raw read, so an __index metamethod does not run. The element sits at -1 and is
            // popped on every way out, which keeps the stack level when vectors are nested.
            lua_rawgeti(L, t, static_cast<int>(i));
            try {
                out.push_back(Stack<T>::Check(L, -1));
            } catch (const LuaArgError& e) {
                lua_pop(L, 1);
                throw LuaArgError(t, e.what());  // blame the table, not the element's temporary slot
            } catch (...) {
                // Errors other than LuaArgError carry no index to correct, so they pass on
                // unchanged once the element is gone.
                lua_pop(L, 1);
                throw;
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};

namespace detail {
template <class M>
struct MapStack {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            // Key first, then value, with the table at -3 for lua_rawset, which pops both. A key
            // must not push nil or NaN: Lua raises an error for either.
            engine::lua::Push(L, k);
            engine::lua::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static M Check(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
        int t = AbsIndex(L, idx);
        int top = lua_gettop(L);
        M out;
        lua_pushnil(L);
        try {
            // Each round starts with the previous key on top, nil the first time. lua_next
            // replaces it with a key and a value, and at the end pops it and pushes nothing, so
            // the normal exit needs no lua_settop.
            while (lua_next(L, t) != 0) {
                lua_pushvalue(L, -2);  // read the key from a copy: lua_next needs it unchanged
                // The stack now ends with key, value, key copy, so the copy is at -1 and the value
                // at -2. Reading a number key as a string rewrites its slot, which would break the
                // iteration if done on the original.
                K k = Stack<K>::Check(L, -1);
                V v = Stack<V>::Check(L, -2);
                // Two Lua keys can read as the same K: 1 and "1" are both "1" for std::string.
                // emplace keeps the one visited first, and Lua does not define that order.
                out.emplace(std::move(k), std::move(v));
                lua_pop(L, 2);
            }
        } catch (const LuaArgError& e) {
            // Up to three temporaries may be left, depending on where the read failed, so the
            // recorded height is restored instead of popping a fixed count.
            lua_settop(L, top);
            throw LuaArgError(t, e.what());
        } catch (...) {
            lua_settop(L, top);
            throw;
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            engine::lua::Push(L, *v);
        else
            lua_pushnil(L);
    }
    // A missing argument and nil both give nullopt, but a value of the wrong kind still throws: it
    // is not taken as absent.
    static std::optional<T> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::Check(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::Is(L, idx); }
};

// ---- Lua handles ----

template <>
struct Stack<LuaValue> {
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
    static LuaValue Check(lua_State* L, int idx) { return LuaValue::FromStack(L, idx); }
    // Accepts anything, so code that picks a type by asking Is must try this one last.
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Stack<LuaReference> {
    static void Push(lua_State* L, const LuaReference& r) { r.Push(L); }
    static LuaReference Check(lua_State* L, int idx) { return LuaReference::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

// nil reads as an empty handle.
template <>
struct Stack<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& f) { f.Push(L); }
    static LuaFunction Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        // Only real functions pass: a table with a __call metamethod is refused.
        if (!lua_isfunction(L, idx)) detail::ThrowTypeError(L, idx, "function");
        return LuaFunction::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isfunction(L, idx); }
};

template <>
struct Stack<LuaTable> {
    static void Push(lua_State* L, const LuaTable& t) { t.Push(L); }
    static LuaTable Check(lua_State* L, int idx) {
        // Gives an empty handle, as for functions, although Is answers false for nil. Callers must
        // be ready for that empty handle.
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_istable(L, idx)) detail::ThrowTypeError(L, idx, "table");
        return LuaTable::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
};

// ---- objects of bound classes ----

template <class T>
struct Stack<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) { detail::PushHandle(L, p); }
    // nil gives an empty pointer; an object held through a weak handle is an error.
    static std::shared_ptr<T> Check(lua_State* L, int idx) {
        T* p = detail::CheckObject<T>(L, idx, true);
        if (p == nullptr) return {};
        // ToBox cannot give null here: a non-null p means CheckObject has already found the box
        // and its holder.
        std::shared_ptr<void> owner = ToBox(L, idx)->holder->Share();
        if (!owner) detail::ThrowTypeError(L, idx, "shared " + ClassOf<std::remove_cv_t<T>>().name);
        // The aliasing constructor shares ownership with the holder's pointer while pointing at
        // the T part, so the object lives as long as the result does.
        return std::shared_ptr<T>(owner, p);
    }
    // Looks at the class alone. A destroyed or weakly held object passes and Check then throws,
    // while nil answers false although Check accepts it.
    static bool Is(lua_State* L, int idx) {
        Box* b = ToBox(L, idx);
        return b != nullptr && b->cls->IsA(&ClassOf<std::remove_cv_t<T>>());
    }
};

// How a raw pointer becomes a handle. Only engine objects have one (engine/lua/object_handles.h:
// their weak handle); other classes are pushed through a shared handle.
template <class T, class Enable = void>
struct RawPointerHandle;

// Reading a pointer: nil gives null, a destroyed object is an error.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    static void Push(lua_State* L, T* p) {
        using U = std::remove_cv_t<T>;
        // Asks at compile time whether a RawPointerHandle exists for the class. The const_cast
        // drops const, so scripts get the object as non-const.
        if constexpr (requires { RawPointerHandle<U>::Make(const_cast<U*>(p)); }) {
            if (p == nullptr)
                lua_pushnil(L);
            else
                detail::PushHandle(L, RawPointerHandle<U>::Make(const_cast<U*>(p)));
        } else {
            // Depends on T, so it fires only when a pointer to a class without a handle is
            // actually pushed.
            static_assert(sizeof(T) == 0, "a raw pointer of this class cannot reach Lua: push a handle");
        }
    }
    static T* Check(lua_State* L, int idx) { return detail::CheckObject<T>(L, idx, true); }
    static bool Is(lua_State* L, int idx) {
        Box* b = ToBox(L, idx);
        return b != nullptr && b->cls->IsA(&ClassOf<std::remove_cv_t<T>>());
    }
};

// ---- definitions that need the specialisations above ----

namespace detail {

template <class H>
void PushHandle(lua_State* L, const H& h) {
    using T = std::remove_cv_t<typename HandleTraits<H>::element_type>;
    // The holder is built in place inside the box, so a handle that is too large or needs stricter
    // alignment has to be stopped at compile time.
    static_assert(sizeof(Holder<H, true>) <= Box::kStorage && alignof(Holder<H, true>) <= 8,
                  "handle too large for the object userdata");
    T* p = const_cast<T*>(HandleTraits<H>::Get(h));
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    ObjectTranslator* tr = ObjectTranslator::From(L);
    if (tr == nullptr) throw LuaException("no object translator in this Lua state");
    const ClassInfo* cls = &ClassOf<T>();
    bool dynamic = false;
    if constexpr (std::is_polymorphic_v<T>) {
        // typeid on a polymorphic object gives its run-time type, which requires a live object;
        // the null check above comes first for that reason.
        const std::type_info& ti = typeid(*p);
        if (ti != typeid(T)) {
            const ClassInfo* d = FindClass(ti);
            // The derived class is used only if it is known, descends from T and exists in this
            // state. A handle to Component that holds a Camera is pushed as Camera when that class
            // is bound here, and otherwise as Component.
            if (d != nullptr && d->IsA(cls) && tr->HasClass(L, d)) {
                cls = d;
                dynamic = true;
            }
        }
    }
    // The translator receives the handle's key, the chosen class and a function that builds the
    // holder in storage it provides. CheckObject later casts from the box's class, so the holder
    // is told whether that is the run-time class or T.
    tr->PushObject(L, HandleTraits<H>::Key(h), cls, [&](void* storage) -> HolderBase* {
        if (dynamic) return new (storage) Holder<H, true>(h);
        return new (storage) Holder<H, false>(h);
    });
}

// Keeps a copy of the handle behind a type-free interface, so a LuaValue can carry an object with
// no Lua state at hand. A shared handle keeps its object alive meanwhile.
template <class H>
struct ObjectPusher final : Pushable {
    explicit ObjectPusher(const H& handle) : h(handle) {}
    H h;
    void Push(lua_State* L) const override { Stack<H>::Push(L, h); }
};

}  // namespace detail

template <class T>
void Push(lua_State* L, const T& v) {
    // A literal such as "abc" deduces as char[4], which has no Stack specialisation. It is pushed
    // up to its first zero, so binary data should come as a string or string_view.
    if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "only char arrays push");
        lua_pushstring(L, v);
    } else {
        Stack<std::remove_cv_t<T>>::Push(L, v);
    }
}

template <class H>
LuaValue LuaValue::Object(const H& handle) {
    LuaValue v;
    v.v_ = std::shared_ptr<const detail::Pushable>(std::make_shared<detail::ObjectPusher<H>>(handle));
    return v;
}

// Uses the state in pcall_L_, which must be set before the first argument is pushed.
template <class T>
void LuaFunction::PushArg(const T& value) {
    engine::lua::Push(pcall_L_, value);
}

// Leaves the results on the stack and returns the height from before the call. The caller reads
// them from L and must then restore that height, which also drops whatever else the call left
// there.
template <class... A>
int LuaFunction::CallTyped(lua_State*& L, int nresults, const A&... args) const {
    // Must come first: node_ is dereferenced right after to find the owning state.
    if (!IsAlive()) throw LuaException("attempt to call a released Lua function");
    LuaState* s = node_->owner;
    L = s->L();
    int top = lua_gettop(L);
    // Room for the arguments plus the error handler and the function itself.
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 2)) throw LuaException("Lua stack overflow");
    s->PushErrorHandler();
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    try {
        (engine::lua::Push(L, args), ...);
    } catch (...) {
        // An argument may fail to convert, for example an object in a state without a translator.
        // The handler, the function and the arguments already pushed are then dropped.
        lua_settop(L, top);
        throw;
    }
    // With top = 3 and two arguments, the handler is at 4, the function at 5 and the arguments at
    // 6 and 7, so the handler's index is top + 1.
    s->PCall(static_cast<int>(sizeof...(A)), nresults, top + 1, top);
    return top;
}

template <class... A>
void LuaFunction::operator()(const A&... args) const {
    lua_State* L = nullptr;
    const int top = CallTyped(L, 0, args...);
    lua_settop(L, top);
}

template <class R, class... A>
R LuaFunction::Invoke(const A&... args) const {
    lua_State* L = nullptr;
    const int top = CallTyped(L, 1, args...);
    try {
        // Exactly one result is requested, so a function that returns nothing yields nil: false
        // for bool, an error for int. R should own its data, since a string_view would refer to a
        // value popped on the next line.
        R r = Stack<R>::Check(L, -1);
        lua_settop(L, top);
        return r;
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

template <class T>
std::optional<T> LuaTable::TryGet(std::string_view key) const {
    lua_State* L = MainThread();
    // Without a main thread there is nothing to query, and node_ must not be touched.
    if (L == nullptr) return std::nullopt;
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, node_->ref);
    lua_pushlstring(L, key.data(), key.size());
    // A raw lookup: fields supplied through an __index metamethod are not found.
    lua_rawget(L, -2);
    std::optional<T> out;
    if (!lua_isnil(L, -1)) {
        try {
            // A LuaException from the conversion leaves out empty, so a field of the wrong kind
            // looks the same to the caller as a missing one.
            out = Stack<T>::Check(L, -1);
        } catch (const LuaException&) {
        }
    }
    lua_settop(L, top);
    return out;
}

}  // namespace engine::lua
