#pragma once
// dynamic_cast for the scene's hot walks (layout, canvas lookups), remembered per dynamic type.
// A failing dynamic_cast walks the whole class graph of the object and compares type names on
// the way, and most components an object holds are not what a walk looks for. For one dynamic
// type the answer is always the same (the target is there at a fixed distance from the source,
// or not at all), so it is worked out once through dynamic_cast and then only looked up.
//
// The source class must occur once in every dynamic type it is cast from (a component derives
// from Component once). The table is per thread and never allocates; a type past its capacity
// simply takes dynamic_cast every time.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace engine {

template <class To, class From>
To* CachedCast(From* from) {
    static_assert(std::is_polymorphic_v<From> && !std::is_const_v<From>);
    if (from == nullptr) return nullptr;
    struct Slot {
        const std::type_info* type;
        std::ptrdiff_t delta;
    };
    constexpr std::size_t kSlots = 32;
    constexpr std::ptrdiff_t kAbsent = PTRDIFF_MIN;
    thread_local Slot slots[kSlots] = {};
    const std::type_info* type = &typeid(*from);
    std::size_t at = (reinterpret_cast<std::uintptr_t>(type) >> 3) * 0x9E3779B97F4A7C15ull >> 59;
    for (std::size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) & (kSlots - 1)) {
        Slot& s = slots[at];
        if (s.type == type)
            return s.delta == kAbsent ? nullptr : reinterpret_cast<To*>(reinterpret_cast<char*>(from) + s.delta);
        if (s.type == nullptr) {
            To* to = dynamic_cast<To*>(from);
            s.delta = to == nullptr ? kAbsent
                                    : reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from);
            s.type = type;
            return to;
        }
    }
    return dynamic_cast<To*>(from);
}

}  // namespace engine
