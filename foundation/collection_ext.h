#pragma once
// A locked queue for hand-overs between threads, and two small collection helpers.

#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

template <class T>
class ConcurrentQueue {
public:
    using value_type = T;

    void Enqueue(T item) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(item));
    }

    // Takes the front item; false when the queue is empty.
    bool TryDequeue(T& item) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) return false;
        item = std::move(items_.front());
        items_.pop_front();
        return true;
    }

    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }

    bool IsEmpty() const { return Count() == 0; }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
};

namespace CollectionExtensions {

// Takes items off the front until one attempt finds the queue empty; items other threads add
// before that moment are taken too.
template <class Queue>
void Clear(Queue& queue) {
    typename Queue::value_type item{};
    while (queue.TryDequeue(item)) {
    }
}

// Adds the pair only when the key is new; the stored value is never replaced. Two steps without
// a lock: a map shared between threads needs the caller's lock.
template <class Map>
bool TryAdd(Map& dictionary, const typename Map::key_type& key,
            const typename Map::mapped_type& value) {
    if (dictionary.find(key) != dictionary.end()) return false;
    dictionary.emplace(key, value);
    return true;
}

template <class Map>
bool TryAdd(Map* dictionary, const typename Map::key_type& key,
            const typename Map::mapped_type& value) {
    if (dictionary == nullptr) throw std::invalid_argument("dictionary");
    return TryAdd(*dictionary, key, value);
}

}  // namespace CollectionExtensions
