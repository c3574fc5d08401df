#pragma once
// The object inspector behind the scripts' debugging panel: it lists the entries of a client
// object Lua holds (its members), of a table, or of a class's class-wide members, with their
// type and text, and reads one entry's value.
//
// C++ has no reflection, and listing every member of whatever Lua holds would hand scripts the
// client's secrets, so only the members in an explicit table (RegisterInspectable, filled by
// RegisterInspectableFields) are shown, and none of them carries a key or a seed. Everything is
// empty unless the debug module is open (ClientInfo::open_debug_module).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "engine/math.h"

struct LuaValueInfo {
    std::string name;
    std::string valueType;
    std::string valueStr;
    bool isValue = false;  // checkIsValue of the type: true when the entry can be opened further
};

struct SearchValueInfo {
    engine::lua::LuaValue value;
    std::string key;
    std::shared_ptr<LuaValueInfo> luaValueInfo;
};

class LuaDebugTool {
public:
    // A member's type name and text; the reader has pushed its value. Throwing: unreadable.
    struct Reading {
        std::string typeName;
        std::string text;
    };
    // obj points at an object of the registered class (null for class-wide members).
    using Reader = std::function<Reading(lua_State* L, const void* obj)>;
    struct Member {
        std::string name;
        Reader read;
    };
    struct ClassFields {
        std::vector<Member> properties = {};  // listed first
        std::vector<Member> fields = {};
        std::vector<Member> classFields = {};  // class-wide
    };
    using Entries = std::vector<std::pair<std::string, SearchValueInfo>>;

    // Makes the members of a class inspectable: cls is the class's Lua registration (null for a
    // class Lua never holds objects of, which is opened by its name).
    static void RegisterInspectable(std::string name, const engine::lua::ClassInfo* cls, ClassFields fields);
    template <class T>
    static void RegisterInspectable(std::string name, ClassFields fields) {
        RegisterInspectable(std::move(name), &engine::lua::ClassOf<T>(), std::move(fields));
    }
    static void RegisterEnum(std::string name);
    // Whether a class of that name has members in the table.
    static bool IsInspectable(std::string_view name);
    static void ClearInspectables();

    // False for plain values (booleans, numbers, characters, texts, enumerations), true for
    // every other type.
    static bool checkIsValue(std::string_view type);
    // 0 for dictionary kinds, 1 for list kinds, 2 otherwise, looking through the base classes.
    static int getInsType(std::string_view type);

    // The entries of the value at idx: a client object (its members), a table (its elements,
    // "[key]"), or a text naming an inspectable class (its class-wide members).
    static Entries SearchDataInfo(lua_State* L, int idx);
    // A table's elements as a list ("[1]" ..) and as a dictionary ("[key]").
    static Entries getListValues(lua_State* L, int idx);
    static Entries getDictionaryValues(lua_State* L, int idx);
    static std::vector<std::shared_ptr<LuaValueInfo>> convertLuaValueInfos(const Entries& entries);
    // The value of one entry; nil when there is no such entry or it reads "Null".
    static engine::lua::LuaValue getCSharpValue(lua_State* L, int idx, std::string_view key);
};

// Readers for the member table.
namespace inspect {

template <class V>
constexpr const char* PlainTypeName() {
    if constexpr (std::is_same_v<V, bool>) return "Boolean";
    else if constexpr (std::is_same_v<V, char>) return "Char";
    else if constexpr (std::is_floating_point_v<V>) return sizeof(V) == 4 ? "Single" : "Double";
    else if constexpr (std::is_signed_v<V>)
        return sizeof(V) == 1 ? "SByte" : sizeof(V) == 2 ? "Int16" : sizeof(V) == 4 ? "Int32" : "Int64";
    else
        return sizeof(V) == 1 ? "Byte" : sizeof(V) == 2 ? "UInt16" : sizeof(V) == 4 ? "UInt32" : "UInt64";
}

std::string VectorText(std::initializer_list<float> parts);

// Pushes v and describes it.
template <class V>
LuaDebugTool::Reading Describe(lua_State* L, const V& v) {
    using engine::lua::Push;
    if constexpr (std::is_same_v<V, bool>) {
        Push(L, v);
        return {"Boolean", v ? "True" : "False"};
    } else if constexpr (std::is_arithmetic_v<V>) {
        Push(L, v);
        if constexpr (std::is_floating_point_v<V>)
            return {PlainTypeName<V>(), engine::lua::NumberToText(static_cast<double>(v))};
        else
            return {PlainTypeName<V>(), std::to_string(v)};
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        Push(L, std::string(std::string_view(v)));
        return {"String", std::string(std::string_view(v))};
    } else if constexpr (std::is_same_v<V, engine::Vector2>) {
        Push(L, v);
        return {"Vector2", VectorText({v.x, v.y})};
    } else if constexpr (std::is_same_v<V, engine::Vector3>) {
        Push(L, v);
        return {"Vector3", VectorText({v.x, v.y, v.z})};
    } else if constexpr (std::is_same_v<V, engine::Color>) {
        Push(L, v);
        return {"Color", VectorText({v.r, v.g, v.b, v.a})};
    } else {
        static_assert(sizeof(V) == 0, "no inspector reading for this type");
    }
}

// A member of class T read by getter(const T&).
template <class T, class G>
LuaDebugTool::Member Get(std::string name, G getter) {
    return {std::move(name), [getter](lua_State* L, const void* obj) {
                return Describe(L, getter(*static_cast<const T*>(obj)));
            }};
}

// An enumeration member, shown as its number under the enumeration's name.
template <class T, class G>
LuaDebugTool::Member Enum(std::string name, std::string typeName, G getter) {
    LuaDebugTool::RegisterEnum(typeName);
    return {std::move(name), [getter, typeName](lua_State* L, const void* obj) {
                const auto v = static_cast<long long>(getter(*static_cast<const T*>(obj)));
                engine::lua::Push(L, v);
                return LuaDebugTool::Reading{typeName, std::to_string(v)};
            }};
}

// A member holding a client object, read as a pointer (null: none): opened further.
template <class T, class G>
LuaDebugTool::Member Object(std::string name, G getter) {
    return {std::move(name), [getter](lua_State* L, const void* obj) {
                auto* p = getter(*static_cast<const T*>(obj));
                using O = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
                const engine::lua::ClassInfo& cls = engine::lua::ClassOf<O>();
                if (p == nullptr) {
                    lua_pushnil(L);
                    return LuaDebugTool::Reading{cls.name, "Null"};
                }
                engine::lua::Push(L, const_cast<O*>(p));
                return LuaDebugTool::Reading{cls.name, cls.TextOf(p)};
            }};
}

// A class-wide value.
template <class G>
LuaDebugTool::Member Static(std::string name, G getter) {
    return {std::move(name), [getter](lua_State* L, const void*) { return Describe(L, getter()); }};
}

}  // namespace inspect

// The table of inspectable members of the client's classes.
void RegisterInspectableFields();
