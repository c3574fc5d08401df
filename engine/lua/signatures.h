#pragma once
// The Lua-side types of what the builders bind, for references written from the registrations
// (tools/luaapi). Recording is off unless a tool turns it on: a running client keeps no book.
//
// A signature is kept as a function that writes it when asked, so that class names are those the
// classes have once every binding has run, whatever the registration order.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/lua/stack.h"

namespace engine::lua {

enum class MemberKind { Method, Getter, Setter, StaticGetter, StaticSetter, StaticFunction, Function };

using SignatureText = std::string (*)();

void RecordSignatures(bool on);
bool RecordingSignatures();

// owner: the ClassInfo of a class member, null for a global function (name: its dotted path).
void NoteSignature(const void* owner, MemberKind kind, std::string_view name, SignatureText text);
// The signature noted for a member, or nullopt.
std::optional<std::string> SignatureOf(const void* owner, MemberKind kind, std::string_view name);

void NoteEnumName(std::type_index type, std::string_view path);
// The Lua name of an enum type given to EnumBuilder, else empty.
std::string EnumName(std::type_index type);

// The name scripts see for a class: its registered name, else its C++ name without namespaces.
std::string ScriptClassName(const ClassInfo& cls);
// A C++ type's name without namespaces ("Vector3" for engine::Vector3).
std::string ShortTypeName(const char* mangled);

namespace detail {

template <class T, template <class...> class Tmpl>
struct IsSpecialization : std::false_type {};
template <template <class...> class Tmpl, class... A>
struct IsSpecialization<Tmpl<A...>, Tmpl> : std::true_type {};

template <class T>
struct SpanElement {
    using type = void;
};
template <class B, std::size_t N>
struct SpanElement<std::span<B, N>> {
    using type = B;
};

template <class Tuple, std::size_t... I>
std::string JoinTypes(std::index_sequence<I...>);

}  // namespace detail

// The Lua type a C++ parameter or result stands for.
template <class T>
std::string LuaTypeName() {
    using R = std::remove_cvref_t<T>;
    // A binding's own argument type may say how scripts see it.
    if constexpr (requires { Stack<R>::kLuaTypeName; }) {
        return Stack<R>::kLuaTypeName;
    } else if constexpr (std::is_void_v<R> || std::is_same_v<R, std::nullptr_t>) {
        return "nil";
    } else if constexpr (std::is_same_v<R, bool>) {
        return "boolean";
    } else if constexpr (std::is_enum_v<R>) {
        std::string name = EnumName(typeid(R));
        return name.empty() ? "integer" : name;
    } else if constexpr (std::is_integral_v<R>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<R>) {
        return "number";
    } else if constexpr (std::is_same_v<R, std::string> || std::is_same_v<R, std::string_view> ||
                         std::is_same_v<R, const char*> || std::is_same_v<R, char*> ||
                         (std::is_array_v<R> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<R>>, char>)) {
        return "string";
    } else if constexpr (detail::IsSpecialization<R, std::vector>::value) {
        if constexpr (std::is_same_v<typename R::value_type, std::uint8_t>)
            return "string";
        else
            return LuaTypeName<typename R::value_type>() + "[]";
    } else if constexpr (!std::is_void_v<typename detail::SpanElement<R>::type>) {
        return "string";
    } else if constexpr (detail::IsSpecialization<R, std::map>::value ||
                         detail::IsSpecialization<R, std::unordered_map>::value) {
        return "table<" + LuaTypeName<typename R::key_type>() + ", " + LuaTypeName<typename R::mapped_type>() + ">";
    } else if constexpr (detail::IsSpecialization<R, std::optional>::value) {
        return LuaTypeName<typename R::value_type>() + "?";
    } else if constexpr (detail::IsSpecialization<R, std::tuple>::value) {
        return detail::JoinTypes<R>(std::make_index_sequence<std::tuple_size_v<R>>());
    } else if constexpr (std::is_same_v<R, LuaValue> || std::is_same_v<R, LuaReference>) {
        return "any";
    } else if constexpr (std::is_same_v<R, LuaFunction>) {
        return "function";
    } else if constexpr (std::is_same_v<R, LuaTable>) {
        return "table";
    } else if constexpr (std::is_pointer_v<R> && std::is_class_v<std::remove_pointer_t<R>>) {
        return ScriptClassName(ClassOf<std::remove_cv_t<std::remove_pointer_t<R>>>());
    } else if constexpr (requires { typename HandleTraits<R>::element_type; }) {
        return ScriptClassName(ClassOf<std::remove_cv_t<typename HandleTraits<R>::element_type>>());
    } else if constexpr (std::is_class_v<R> && !HasStack<R>) {
        return ScriptClassName(ClassOf<R>());
    } else {
        return ShortTypeName(typeid(R).name());
    }
}

namespace detail {

template <class Tuple, std::size_t... I>
std::string JoinTypes(std::index_sequence<I...>) {
    std::string out;
    ((out += (I == 0 ? "" : ", ") + LuaTypeName<std::tuple_element_t<I, Tuple>>()), ...);
    return out;
}

template <class R>
std::string ResultText() {
    if constexpr (std::is_void_v<R>)
        return "";
    else
        return " -> " + LuaTypeName<R>();
}

template <class Args, class R>
std::string CallText() {
    return "(" + JoinTypes<Args>(std::make_index_sequence<std::tuple_size_v<Args>>()) + ")" + ResultText<R>();
}

inline std::string RawText() { return "(...)"; }

}  // namespace detail

}  // namespace engine::lua
