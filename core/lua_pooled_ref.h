#pragma once
// Pooled records in Lua. The userdata keeps the record together with its rent serial at the time
// it was pushed; once the record went back to its pool (and perhaps to another user) the handle
// reads as destroyed: its members are Lua errors and the collector's release finds nothing to
// release. A record rented again reaches Lua as a new userdata.
//
//   class SceneFx : public Systool::PooledRecord<SceneFx> { ... };
//   template <> struct LuaPooledHandle<SceneFx> : std::true_type {};
//   ... push SceneFx* as usual; read it as SceneFx* or std::shared_ptr<SceneFx>.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/lua/stack.h"
#include "foundation/object_pool.h"

template <class T>
struct LuaPooledHandle : std::false_type {};

template <class T>
struct LuaPooledRef {
    // Owning: a record made from Lua (not from a pool) lives as long as Lua holds it.
    std::shared_ptr<T> record;
    std::uint32_t serial = 0;

    T* Get() const { return record && !record->IsIdle() && record->RentSerial() == serial ? record.get() : nullptr; }
};

namespace engine::lua {

template <class T>
struct HandleTraits<LuaPooledRef<T>> {
    using element_type = T;
    static T* Get(const LuaPooledRef<T>& h) { return h.Get(); }
    // The serial is part of the identity: the next user of the record gets a userdata of its own.
    static ObjectKey Key(const LuaPooledRef<T>& h) {
        const auto address = reinterpret_cast<std::uintptr_t>(h.record.get());
        return {static_cast<std::uint64_t>(address) ^ (static_cast<std::uint64_t>(h.serial) << 48), 2};
    }
    static std::shared_ptr<void> Share(const LuaPooledRef<T>& h) {
        T* p = h.Get();
        return p != nullptr ? std::shared_ptr<void>(h.record, static_cast<void*>(p)) : nullptr;
    }
};

template <class T>
struct Stack<LuaPooledRef<T>> {
    static void Push(lua_State* L, const LuaPooledRef<T>& h) { detail::PushHandle(L, h); }
};

// A record no shared pointer owns cannot be held safely and reaches Lua as nil.
template <class T>
struct RawPointerHandle<T, std::enable_if_t<LuaPooledHandle<T>::value>> {
    static LuaPooledRef<T> Make(T* p) {
        LuaPooledRef<T> h;
        h.record = p->weak_from_this().lock();
        h.serial = p->RentSerial();
        return h;
    }
};

}  // namespace engine::lua
