#pragma once
// What the binding layer knows of a bound C++ class, process-wide, and the userdata block that
// carries one object handle into Lua.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/lua/lua_api.h"

namespace engine::lua {

// Identity of an object for the translator: the same object pushed twice gives one userdata.
struct ObjectKey {
    std::uint64_t value = 0;
    std::uint8_t kind = 0;  // 0: address, 1: engine instance id
    bool operator==(const ObjectKey&) const = default;
};

struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& k) const noexcept {
        return std::hash<std::uint64_t>()(k.value * 2 + k.kind);
    }
};

// One bound class. The tables Lua sees are per state, in the registry, under the addresses of the
// key_ members.
struct ClassInfo {
    explicit ClassInfo(std::type_index t) : type(t), name(t.name()) {}
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    std::type_index type;
    std::string name;  // the name scripts see; the C++ type name until registered
    const ClassInfo* parent = nullptr;
    void* (*to_parent)(void*) = nullptr;           // pointer to this class -> pointer to parent
    std::string (*text_of)(const void*) = nullptr;  // text form of an object; class name if unset

    char key_metatable = 0;
    char key_methods = 0;
    char key_getters = 0;
    char key_setters = 0;
    char key_static_getters = 0;
    char key_static_setters = 0;
    char key_class = 0;

    bool IsA(const ClassInfo* base) const {
        for (const ClassInfo* c = this; c != nullptr; c = c->parent)
            if (c == base) return true;
        return false;
    }
    // p points at an object of this class; the result points at the same object as target.
    void* CastTo(const ClassInfo* target, void* p) const {
        const ClassInfo* c = this;
        while (c != target) {
            if (c->parent == nullptr) return nullptr;
            p = c->to_parent(p);
            c = c->parent;
        }
        return p;
    }
    std::string TextOf(const void* p) const { return text_of != nullptr ? text_of(p) : name; }
};

template <class T>
ClassInfo& ClassOf() {
    static ClassInfo info(typeid(T));
    return info;
}

// Classes by dynamic type, so an object pushed through a base pointer gets its own class.
void RegisterDynamicType(ClassInfo& info);
const ClassInfo* FindClass(std::type_index t);

// Type-erased handle held by a userdata and, as a copy, by the translator's slot.
struct HolderBase {
    virtual ~HolderBase() = default;
    // The object, as a pointer to the class of its box; null once the object is gone.
    virtual void* Get() const = 0;
    virtual HolderBase* Clone() const = 0;
    // An owning pointer to the object when the handle owns it (shared handles), else empty.
    virtual std::shared_ptr<void> Share() const { return {}; }
};

// How a handle type reaches its object. Specialised for std::shared_ptr here and for the engine's
// weak handles in engine/lua/object_handles.h.
template <class H>
struct HandleTraits;

template <class T>
struct HandleTraits<std::shared_ptr<T>> {
    using element_type = T;
    static T* Get(const std::shared_ptr<T>& h) { return h.get(); }
    static ObjectKey Key(const std::shared_ptr<T>& h) {
        return {reinterpret_cast<std::uintptr_t>(dynamic_or_static_void(h.get())), 0};
    }
    static std::shared_ptr<void> Share(const std::shared_ptr<T>& h) {
        return std::shared_ptr<void>(h, const_cast<void*>(static_cast<const void*>(h.get())));
    }

private:
    static const void* dynamic_or_static_void(const T* p) {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void*>(p);
        else
            return p;
    }
};

template <class H, bool Dynamic>
struct Holder final : HolderBase {
    explicit Holder(const H& handle) : h(handle) {}
    H h;
    void* Get() const override {
        auto* p = HandleTraits<H>::Get(h);
        if (p == nullptr) return nullptr;
        using E = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
        if constexpr (Dynamic && std::is_polymorphic_v<E>)
            return const_cast<void*>(dynamic_cast<const void*>(p));
        else
            return const_cast<void*>(static_cast<const void*>(p));
    }
    HolderBase* Clone() const override { return new Holder(h); }
    std::shared_ptr<void> Share() const override {
        if constexpr (requires { HandleTraits<H>::Share(h); }) {
            // Point the owner at the box's class, as Get does.
            std::shared_ptr<void> owner = HandleTraits<H>::Share(h);
            return owner ? std::shared_ptr<void>(owner, Get()) : owner;
        } else {
            return {};
        }
    }
};

// The userdata of one object. Recognised by its size and magic word, so a foreign userdata is
// never taken for one.
struct Box {
    static constexpr std::uint64_t kMagic = 0x78634c7561426f78ULL;
    static constexpr std::size_t kStorage = 48;

    std::uint64_t magic;
    const ClassInfo* cls;
    HolderBase* holder;  // null once collected
    int slot;
    alignas(8) unsigned char storage[kStorage];
};

// The box at idx, or null when the value is not one of ours.
inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    return box->magic == Box::kMagic ? box : nullptr;
}

}  // namespace engine::lua
