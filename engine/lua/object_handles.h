#pragma once
// Engine objects in Lua: the userdata holds an engine::Ref<T>, so a script that touches an object
// after it was destroyed gets a Lua error ("attempt to use a destroyed ..."), never a dangling
// pointer. A raw pointer of an engine object is pushed as its weak handle.

#include <cstdint>
#include <type_traits>

#include "engine/lua/stack.h"
#include "engine/object.h"

namespace engine::lua {

template <class T>
struct HandleTraits<engine::Ref<T>> {
    using element_type = T;
    static T* Get(const engine::Ref<T>& h) { return h.Get(); }
    // Instance ids are unique among live objects; a cached userdata whose object is gone is
    // never handed out for a new object with a reused id.
    static ObjectKey Key(const engine::Ref<T>& h) {
        auto id = static_cast<std::uint32_t>(static_cast<const engine::Object*>(h.Get())->GetInstanceID());
        return {id, 1};
    }
};

template <class T>
struct RawPointerHandle<T, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
    static engine::Ref<T> Make(T* p) { return engine::Ref<T>(p); }
};

// nil reads as an empty handle; a destroyed object is an error.
template <class T>
struct Stack<engine::Ref<T>> {
    static void Push(lua_State* L, const engine::Ref<T>& r) { detail::PushHandle(L, r); }
    static engine::Ref<T> Check(lua_State* L, int idx) {
        return engine::Ref<T>(detail::CheckObject<T>(L, idx, true));
    }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
};

}  // namespace engine::lua
