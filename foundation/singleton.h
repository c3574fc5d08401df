#pragma once
// Lazily created process-wide instance of a service type.
//
//   class ResService : public Singleton<ResService> { public: ResService(); ... };
//   ResService::Instance()->Start();
//
// The slot owns the object. Reading a present instance is one atomic load; creation runs under a
// lock of its own per type, so two threads asking at once still get one object. A constructor
// that throws leaves the slot empty and the next access tries again. DestroyInstance deletes the
// object and empties the slot; it is called on the main thread while no worker uses the service.
// Nothing is deleted at process exit: a service may still be logging from another static's
// destructor.

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// Every service type that has made its instance, in the order they were made, so that all of them
// can be destroyed at once: a test starts from a fresh process state that way.
class SingletonRegistry {
public:
    using Destroy = void (*)();
    static void Add(Destroy destroy) {
        std::lock_guard<std::mutex> lock(Mutex());
        for (Destroy d : List())
            if (d == destroy) return;
        List().push_back(destroy);
    }
    // Destroys every live instance, the last made first (a service made by another's constructor
    // may be used by that other's destructor). Main thread, with no worker using a service.
    static void DestroyAll() {
        std::vector<Destroy> all;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            all.swap(List());
        }
        for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<Destroy>& List() {
        static std::vector<Destroy> list;
        return list;
    }
};

template <class T>
class Singleton {
public:
    Singleton() = default;

    // The instance, created with T's parameterless constructor when the slot is empty.
    static T* Instance() {
        T* p = slot().ptr.load(std::memory_order_acquire);
        if (p != nullptr) return p;
        return Create();
    }

    static T* GetInstance() { return Instance(); }

    // Never creates: index 0 gives the current content of the slot (null when empty), any other
    // index gives null.
    static T* GetInstance(int i) {
        if (i != 0) return nullptr;
        return slot().ptr.load(std::memory_order_acquire);
    }

    static void CreateInstance() { (void)Instance(); }

    static void DestroyInstance() {
        Slot& s = slot();
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            old = s.ptr.exchange(nullptr, std::memory_order_acq_rel);
        }
        // Outside the lock: the destructor may reach other services, or this one again.
        delete old;
    }

private:
    struct Slot {
        std::atomic<T*> ptr{nullptr};
        std::mutex mutex;
        std::atomic<std::thread::id> creator{};
    };

    static Slot& slot() {
        static Slot s;
        return s;
    }

    static T* Create() {
        Slot& s = slot();
        // A constructor that asks for its own instance would otherwise lock the mutex twice.
        if (s.creator.load(std::memory_order_acquire) == std::this_thread::get_id())
            throw std::logic_error("Singleton: recursive creation of the same service");
        std::lock_guard<std::mutex> lock(s.mutex);
        T* p = s.ptr.load(std::memory_order_relaxed);
        if (p != nullptr) return p;
        s.creator.store(std::this_thread::get_id(), std::memory_order_release);
        struct ClearCreator {
            Slot& s;
            ~ClearCreator() { s.creator.store(std::thread::id{}, std::memory_order_release); }
        } clear{s};
        p = new T();
        s.ptr.store(p, std::memory_order_release);
        SingletonRegistry::Add(&Singleton<T>::DestroyInstance);
        return p;
    }
};
