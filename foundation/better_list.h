#pragma once
// Growable array list for code that works on the storage directly. Per-frame geometry builders
// reserve room once (AllocateMoreWithSize), fill `buffer`, set `size` themselves and hand the
// storage to a mesh through ToArray without a copy; Clear keeps the capacity for the next frame.
//
//   BetterList<int> indices;
//   indices.Add(0); indices.Add(1); indices.Add(2);
//   BetterList<int>::Array tris = indices.ToArray();  // the list's own storage, trimmed to 3
//
// Capacity grows to 32 first and doubles after that. Storage is held by a shared handle only so
// that ToArray can hand out the array itself; no two lists ever hold the same array. The
// indexer checks against the storage length, not `size`: slots past the count stay readable.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class BetterList {
public:
    using Array = std::shared_ptr<std::vector<T>>;
    // A result greater than 0 means `left` belongs after `right`.
    using CompareFunc = std::function<int(const T& left, const T& right)>;

    // The storage; its length is the capacity. Null until the first growth.
    Array buffer;
    // Elements in use, at the front of `buffer`.
    int32_t size = 0;

    BetterList() = default;

    // The copy holds exactly the other's elements (an empty but present array when the other
    // has storage and no elements).
    BetterList(const BetterList& other) {
        if (other.buffer) {
            buffer = std::make_shared<std::vector<T>>(other.buffer->begin(),
                                                      other.buffer->begin() + other.size);
            size = other.size;
        }
    }

    BetterList(BetterList&& other) noexcept
        : buffer(std::move(other.buffer)), size(std::exchange(other.size, 0)) {}

    BetterList& operator=(const BetterList& other) {
        if (this != &other) {
            BetterList copy(other);
            buffer = std::move(copy.buffer);
            size = copy.size;
        }
        return *this;
    }

    BetterList& operator=(BetterList&& other) noexcept {
        if (this != &other) {
            buffer = std::move(other.buffer);
            size = std::exchange(other.size, 0);
        }
        return *this;
    }

    virtual ~BetterList() = default;

    T& operator[](int32_t i) {
        const size_t slot = CheckedSlot(i);
        return (*buffer)[slot];
    }
    const T& operator[](int32_t i) const {
        const size_t slot = CheckedSlot(i);
        return (*buffer)[slot];
    }

    // Iteration re-reads `size` and the storage at every step: elements appended meanwhile are
    // visited and a Clear ends it.
    template <bool Const>
    class Iterator {
    public:
        using List = std::conditional_t<Const, const BetterList, BetterList>;
        using Ref = std::conditional_t<Const, const T&, T&>;
        Iterator(List* list, int32_t index) : list_(list), index_(index) {}
        Ref operator*() const { return (*list_->buffer)[static_cast<size_t>(index_)]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(std::default_sentinel_t) const {
            return !list_->buffer || index_ >= list_->size;
        }

    private:
        List* list_;
        int32_t index_;
    };

    Iterator<false> begin() { return {this, 0}; }
    Iterator<true> begin() const { return {this, 0}; }
    std::default_sentinel_t end() const { return {}; }

    void Add(T item) {
        if (!buffer || size == Capacity()) AllocateMore();
        (*buffer)[static_cast<size_t>(size)] = std::move(item);
        ++size;
    }

    // Makes the capacity strictly greater than `n`; a capacity below 32 is always replaced.
    void AllocateMoreWithSize(int32_t n) {
        int64_t target = buffer ? std::max<int64_t>(Capacity(), 32) : 32;
        while (target <= n) target *= 2;
        if (buffer && Capacity() >= target) return;
        Replace(CheckedCapacity(target), buffer ? Capacity() : 0);
    }

    // Keeps the storage and the values in it.
    void Clear() { size = 0; }

    void Release() {
        size = 0;
        buffer.reset();
    }

    // An index outside 0..size-1 appends.
    void Insert(int32_t index, T item) {
        if (!buffer || size == Capacity()) AllocateMore();
        if (index >= 0 && index < size) {
            std::vector<T>& b = *buffer;
            for (int32_t i = size; i > index; --i) b[i] = std::move(b[i - 1]);
            b[index] = std::move(item);
            ++size;
        } else {
            Add(std::move(item));
        }
    }

    bool Contains(const T& item) const { return IndexOf(item) >= 0; }

    int32_t IndexOf(const T& item) const {
        if (!buffer || size <= 0) return -1;
        const std::vector<T>& b = *buffer;
        for (int32_t i = 0; i < size; ++i) {
            if (b[i] == item) return i;
        }
        return -1;
    }

    bool Remove(const T& item) {
        const int32_t i = IndexOf(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    // Vacated slots are reset so that no stale copy or reference stays behind the count.
    void RemoveAt(int32_t index) {
        if (!buffer || index < 0 || index >= size) return;
        std::vector<T>& b = *buffer;
        b[index] = T{};
        --size;
        for (int32_t i = index; i < size; ++i) b[i] = std::move(b[i + 1]);
        b[size] = T{};
    }

    T Pop() {
        if (!buffer || size == 0) return T{};
        std::vector<T>& b = *buffer;
        --size;
        T item = std::move(b[size]);
        b[size] = T{};
        return item;
    }

    // The storage itself, trimmed to `size`; null (and no storage kept) when empty.
    Array ToArray() {
        Trim();
        return size > 0 ? buffer : nullptr;
    }

    // Stable bubble sort of the first `size` elements; quadratic, for short lists.
    void Sort(const CompareFunc& comparer) {
        if (!buffer) return;
        std::vector<T>& b = *buffer;
        const int32_t max = size - 1;
        int32_t start = 0;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int32_t i = start; i < max; ++i) {
                if (comparer(b[i], b[i + 1]) > 0) {
                    std::swap(b[i], b[i + 1]);
                    changed = true;
                } else if (!changed) {
                    // Everything before here is in order already; the next pass starts nearby.
                    start = i == 0 ? 0 : i - 1;
                }
            }
        }
    }

    void Destroy() {}
    static void Update() {}

    // Hooks the vector and colour lists fill in, so callers can append from loose components
    // without building an element first.
    virtual void AddByRef(T& /*item*/) {}
    virtual void GetAt(T& /*v*/, int32_t /*index*/) {}
    virtual void AddByRef(float& /*x*/, float& /*y*/) { NotInherited(); }
    virtual void AddByRef(float& /*x*/, float& /*y*/, float& /*z*/) { NotInherited(); }
    virtual void Add(float /*x*/, float /*y*/) { NotInherited(); }
    virtual void Add(float /*x*/, float /*y*/, float /*z*/) { NotInherited(); }

protected:
    // One growth step: 32 at first, then twice the capacity but at least 32.
    void AllocateMore() {
        const int64_t target = buffer ? std::max<int64_t>(int64_t{Capacity()} * 2, 32) : 32;
        Replace(CheckedCapacity(target), buffer && size > 0 ? Capacity() : 0);
    }

private:
    int32_t Capacity() const { return static_cast<int32_t>(buffer->size()); }

    size_t CheckedSlot(int32_t i) const {
        if (!buffer) throw std::out_of_range("BetterList has no storage");
        if (i < 0 || i >= Capacity()) throw std::out_of_range("BetterList index out of range");
        return static_cast<size_t>(i);
    }

    static int32_t CheckedCapacity(int64_t n) {
        if (n > std::numeric_limits<int32_t>::max()) throw std::length_error("BetterList too large");
        return static_cast<int32_t>(n);
    }

    // A new array of `capacity` slots receiving the first `keep` slots of the old one.
    void Replace(int32_t capacity, int32_t keep) {
        auto fresh = std::make_shared<std::vector<T>>(static_cast<size_t>(capacity));
        for (int32_t i = 0; i < keep; ++i) (*fresh)[i] = std::move((*buffer)[i]);
        buffer = std::move(fresh);
    }

    void Trim() {
        if (size <= 0) {
            buffer.reset();
            return;
        }
        if (size < Capacity()) Replace(size, size);
    }

    [[noreturn]] static void NotInherited() { throw std::logic_error("function not inherit"); }
};
