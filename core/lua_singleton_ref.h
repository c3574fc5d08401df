#pragma once
// Singleton services in Lua. The userdata keeps the service's address and reaches the object only
// while it is still the instance of its slot, so a script holding it past DestroyInstance gets a
// Lua error ("attempt to use a destroyed ..."), never a dangling pointer.
//
//   template <> struct LuaSingletonHandle<NetManager> : std::true_type {};
//   ... .StaticFunction("GetInstance", [] { return NetManager::GetInstance(); })

#include <cstdint>
#include <type_traits>

#include "engine/lua/stack.h"
#include "foundation/singleton.h"

template <class T>
struct LuaSingletonHandle : std::false_type {};

template <class T>
struct SingletonRef {
    T* p = nullptr;
};

namespace engine::lua {

template <class T>
struct HandleTraits<SingletonRef<T>> {
    using element_type = T;
    static T* Get(const SingletonRef<T>& h) {
        T* current = Singleton<T>::GetInstance(0);
        return current == h.p ? current : nullptr;
    }
    static ObjectKey Key(const SingletonRef<T>& h) { return {reinterpret_cast<std::uintptr_t>(h.p), 0}; }
};

template <class T>
struct RawPointerHandle<T, std::enable_if_t<LuaSingletonHandle<T>::value>> {
    static SingletonRef<T> Make(T* p) { return {p}; }
};

}  // namespace engine::lua
