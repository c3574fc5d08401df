#pragma once
// The widget library's pool of reusable objects: a stack of free elements, the last given back
// on top, with optional calls on every element handed out and given back. Nothing is keyed,
// counted against a limit, shrunk or reported to the pool monitor. Main thread only.
//
// The pool makes every element it hands out and owns it for good: an element handed out and
// never given back stays counted as active (and is freed with the pool), and the pool never
// destroys an element while it lives. Giving back an element that is already free is refused:
// it would otherwise be handed to two owners.
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/debug.h"

namespace UILib {

template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    explicit ObjectPool(Action onGet = {}, Action onRelease = {})
        : m_OnGet(std::move(onGet)), m_OnRelease(std::move(onRelease)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A free element, the one given back last; a new one when none is free.
    T* Get() {
        T* element = nullptr;
        if (!m_Stack.empty()) {
            element = m_Stack.back();
            m_Stack.pop_back();
            m_Owned.find(element)->second.free = false;
        } else {
            auto made = std::make_unique<T>();
            element = made.get();
            m_Owned.emplace(element, Entry{std::move(made), false});
        }
        if (m_OnGet) m_OnGet(*element);
        return element;
    }

    // Gives an element back. One that is already free, or that this pool did not make, is
    // refused with an error on the engine log (a repeat still gets the release call, as a
    // release of the element handed out last always has).
    void Release(T* element) {
        if (element == nullptr) return;
        // The free mark lives with the element, so that a release allocates nothing.
        const auto it = m_Owned.find(element);
        if (it != m_Owned.end() && it->second.free) {
            engine::Debug::LogError("ObjectPool Error: Trying to destroy object that is already released to pool.");
            if (m_OnRelease) m_OnRelease(*element);
            return;
        }
        if (it == m_Owned.end()) {
            engine::Debug::LogError("ObjectPool Error: Trying to release an object that this pool did not make.");
            return;
        }
        if (m_OnRelease) m_OnRelease(*element);
        m_Stack.push_back(element);
        it->second.free = true;
    }

    // Elements made so far (never decreases), handed out and not given back, and free.
    int countAll() const { return static_cast<int>(m_Owned.size()); }
    int countActive() const { return countAll() - countInactive(); }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }

private:
    std::vector<T*> m_Stack;
    struct Entry {
        std::unique_ptr<T> element;
        bool free;
    };
    std::unordered_map<const T*, Entry> m_Owned;
    Action m_OnGet;
    Action m_OnRelease;
};

}  // namespace UILib
