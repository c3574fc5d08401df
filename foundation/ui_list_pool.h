#pragma once
// A static pool of lists, so that short-lived lists do not cost an allocation each. Main thread
// only.
#include <memory>
#include <utility>
#include <vector>

namespace UILib {

template <class T>
class ListPool {
public:
    using List = std::vector<T>;

    // A free list, or a new empty one when none is free.
    static std::unique_ptr<List> Get() {
        auto& free = FreeLists();
        if (free.empty()) return std::make_unique<List>();
        std::unique_ptr<List> list = std::move(free.back());
        free.pop_back();
        return list;
    }

    // Empties the list and keeps it for the next Get. Null is ignored.
    static void Release(std::unique_ptr<List> list) {
        if (!list) return;
        list->clear();
        FreeLists().push_back(std::move(list));
    }

    static int freeCount() { return static_cast<int>(FreeLists().size()); }

private:
    static std::vector<std::unique_ptr<List>>& FreeLists() {
        static std::vector<std::unique_ptr<List>> free;
        return free;
    }
};

}  // namespace UILib
