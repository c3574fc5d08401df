#pragma once
// Lean growable array list with public storage and count and storage present from construction;
// no search, sort, iteration or hooks. Growth: 32 at first, then doubling. The indexer checks
// against the storage length, not the count.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
class QuickList {
public:
    using Array = std::shared_ptr<std::vector<T>>;

    // The storage; its length is the capacity. Dropped by Release and by ToArray of an empty list.
    Array buffer;
    int32_t size = 0;

    QuickList() : QuickList(8) {}

    // `capacity` is a number of slots, not of elements.
    explicit QuickList(int32_t capacity) {
        if (capacity < 0) throw std::out_of_range("QuickList capacity is negative");
        buffer = std::make_shared<std::vector<T>>(static_cast<size_t>(capacity));
    }

    // A copy gets storage of its own.
    QuickList(const QuickList& other) : size(other.size) {
        if (other.buffer) buffer = std::make_shared<std::vector<T>>(*other.buffer);
    }

    QuickList(QuickList&& other) noexcept
        : buffer(std::move(other.buffer)), size(std::exchange(other.size, 0)) {}

    QuickList& operator=(const QuickList& other) {
        if (this != &other) {
            QuickList copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    QuickList& operator=(QuickList&& other) noexcept {
        if (this != &other) {
            buffer = std::move(other.buffer);
            size = std::exchange(other.size, 0);
        }
        return *this;
    }

    int32_t Count() const { return size; }

    T& operator[](int32_t i) {
        const size_t slot = CheckedSlot(i);
        return (*buffer)[slot];
    }
    const T& operator[](int32_t i) const {
        const size_t slot = CheckedSlot(i);
        return (*buffer)[slot];
    }

    void Add(T item) {
        if (!buffer || size == Capacity()) AllocateMore();
        (*buffer)[static_cast<size_t>(size)] = std::move(item);
        ++size;
    }

    // An index at or past the count appends; a negative one is refused before anything changes.
    void Insert(int32_t index, T item) {
        if (index < 0) throw std::out_of_range("QuickList index out of range");
        if (!buffer || size == Capacity()) AllocateMore();
        if (index >= size) {
            Add(std::move(item));
            return;
        }
        std::vector<T>& b = *buffer;
        for (int32_t i = size; i > index; --i) b[i] = std::move(b[i - 1]);
        b[index] = std::move(item);
        ++size;
    }

    bool Remove(const T& item) {
        if (!buffer) return false;
        const std::vector<T>& b = *buffer;
        for (int32_t i = 0; i < size; ++i) {
            if (b[i] == item) {
                RemoveAt(i);
                return true;
            }
        }
        return false;
    }

    // Vacated slots are reset so that nothing stale stays behind the count.
    void RemoveAt(int32_t index) {
        if (index < 0) throw std::out_of_range("QuickList index out of range");
        if (!buffer || index >= size) return;
        std::vector<T>& b = *buffer;
        --size;
        b[index] = T{};
        for (int32_t i = index; i < size; ++i) b[i] = std::move(b[i + 1]);
        b[size] = T{};
    }

    // Keeps the storage and the values in it.
    void Clear() { size = 0; }

    void Release() {
        size = 0;
        buffer.reset();
    }

    // The storage itself, trimmed to the count; null (and no storage kept) when empty.
    Array ToArray() {
        if (size <= 0) {
            buffer.reset();
            return nullptr;
        }
        if (size < Capacity()) {
            auto fresh = std::make_shared<std::vector<T>>(static_cast<size_t>(size));
            std::move(buffer->begin(), buffer->begin() + size, fresh->begin());
            buffer = std::move(fresh);
        }
        return buffer;
    }

private:
    int32_t Capacity() const { return static_cast<int32_t>(buffer->size()); }

    size_t CheckedSlot(int32_t i) const {
        if (!buffer) throw std::out_of_range("QuickList has no storage");
        if (i < 0 || i >= Capacity()) throw std::out_of_range("QuickList index out of range");
        return static_cast<size_t>(i);
    }

    void AllocateMore() {
        const int64_t target = buffer ? std::max<int64_t>(int64_t{Capacity()} * 2, 32) : 32;
        if (target > std::numeric_limits<int32_t>::max()) throw std::length_error("QuickList too large");
        auto fresh = std::make_shared<std::vector<T>>(static_cast<size_t>(target));
        if (buffer && size > 0) std::move(buffer->begin(), buffer->end(), fresh->begin());
        buffer = std::move(fresh);
    }
};
