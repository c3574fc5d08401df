#pragma once
// Objects that live for the whole process (function-local statics, class-wide records) in Lua.
// The userdata keeps the object's address and owns nothing; a script may hold it for as long as
// it likes, since the object outlives every Lua state.
//
//   template <> struct LuaStaticHandle<AuditManager> : std::true_type {};
//   ... .StaticFunction("Instance", [] { return AuditManager::Instance(); })

#include <cstdint>
#include <type_traits>

#include "engine/lua/stack.h"

template <class T>
struct LuaStaticHandle : std::false_type {};

template <class T>
struct StaticRef {
    T* p = nullptr;
};

namespace engine::lua {

template <class T>
struct HandleTraits<StaticRef<T>> {
    using element_type = T;
    static T* Get(const StaticRef<T>& h) { return h.p; }
    static ObjectKey Key(const StaticRef<T>& h) { return {reinterpret_cast<std::uintptr_t>(h.p), 0}; }
};

template <class T>
struct RawPointerHandle<T, std::enable_if_t<LuaStaticHandle<T>::value>> {
    static StaticRef<T> Make(T* p) { return {p}; }
};

}  // namespace engine::lua
