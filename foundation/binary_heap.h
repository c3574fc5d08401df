#pragma once
// Array-backed binary min-heap; the children of slot i are 2i+1 and 2i+2. Items order themselves:
// the element type gives `int CompareTo(const T&) const` (negative: smaller) or, failing that,
// `operator<=>`. Users preset the capacity so that no growth happens on their hot paths.
//
//   Systool::BinaryHeap<PriorityInfo> queue;
//   queue.SetCapacity(10240);
//   queue.Add(info);
//   PriorityInfo next;
//   while (queue.Front(next)) { ...; queue.Remove(); }
//
// The order in which equal keys leave the heap is fixed by the sift rules (the right child wins a
// tie), not by insertion order. Contains, Remove(item) and CopyTo sort the whole array first; a
// sorted array is a valid heap, so this never breaks it.

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Systool {

template <class T>
concept HeapItem = std::default_initializable<T> && std::copyable<T> &&
                   (requires(const T& a, const T& b) {
                       { a.CompareTo(b) } -> std::convertible_to<int>;
                   } || std::three_way_comparable<T>);

template <HeapItem T>
class BinaryHeap {
public:
    static constexpr int32_t DEFAULT_SIZE = 4;

    BinaryHeap() : _data(DEFAULT_SIZE), _capacity(DEFAULT_SIZE) {}

    int32_t Count() const { return _count; }
    int32_t Capacity() const { return _capacity; }
    bool IsReadOnly() const { return false; }

    // Never below the count; the storage may shrink this way.
    void SetCapacity(int32_t value) {
        const int32_t capacity = std::max(value, _count);
        if (capacity == _capacity) return;
        std::vector<T> fresh(static_cast<size_t>(capacity));
        std::move(_data.begin(), _data.begin() + _count, fresh.begin());
        _data = std::move(fresh);
        _capacity = capacity;
    }

    void Add(const T& item) {
        if (_count == _capacity) {
            // Doubling alone would leave an empty copied heap stuck at 0 slots.
            if (_count > std::numeric_limits<int32_t>::max() / 2) throw std::length_error("BinaryHeap too large");
            SetCapacity(std::max(DEFAULT_SIZE, _count * 2));
        }
        _data[static_cast<size_t>(_count)] = item;
        UpHeap();
        ++_count;
    }

    // Copies the smallest item out; false (item untouched) when empty.
    bool Front(T& item) const {
        if (_count == 0) return false;
        item = _data[0];
        return true;
    }

    // Slot 0 whatever the count (an old item after Clear); the default value without storage.
    T Peek() const { return _capacity > 0 ? _data[0] : T{}; }

    // Takes the smallest item out; the default value when empty.
    T Remove() {
        if (_count == 0) return T{};
        T result = std::move(_data[0]);
        --_count;
        if (_count > 0) _data[0] = std::move(_data[static_cast<size_t>(_count)]);
        _data[static_cast<size_t>(_count)] = T{};
        DownHeap();
        return result;
    }

    // Count 0; old items stay in their slots.
    void Clear() { _count = 0; }

    // Same items in the same slots, capacity equal to the count.
    BinaryHeap Copy() const {
        BinaryHeap copy;
        copy._data.assign(_data.begin(), _data.begin() + _count);
        copy._count = _count;
        copy._capacity = _count;
        return copy;
    }

    // True when some item compares equal, even a different item with the same key.
    bool Contains(const T& item) {
        EnsureSort();
        return Find(item) >= 0;
    }

    // Removes one item that compares equal; the rest stay sorted.
    bool Remove(const T& item) {
        EnsureSort();
        const int32_t i = Find(item);
        if (i < 0) return false;
        std::move(_data.begin() + i + 1, _data.begin() + _count, _data.begin() + i);
        --_count;
        _data[static_cast<size_t>(_count)] = T{};
        return true;
    }

    // The items in ascending order into `array` from `arrayIndex` on.
    void CopyTo(std::span<T> array, int32_t arrayIndex) {
        if (arrayIndex < 0 || array.size() < static_cast<size_t>(arrayIndex) + static_cast<size_t>(_count))
            throw std::out_of_range("BinaryHeap::CopyTo target too small");
        EnsureSort();
        std::copy(_data.begin(), _data.begin() + _count, array.begin() + arrayIndex);
    }

private:
    static int Compare(const T& a, const T& b) {
        if constexpr (requires { a.CompareTo(b); }) {
            return a.CompareTo(b);
        } else {
            const auto c = a <=> b;
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }

    static int32_t Parent(int32_t i) { return (i - 1) >> 1; }
    static int32_t Child1(int32_t i) { return 2 * i + 1; }
    static int32_t Child2(int32_t i) { return 2 * i + 2; }

    // The new item sits in slot `_count`; it is written once, at its final slot.
    void UpHeap() {
        _sorted = false;
        int32_t p = _count;
        T item = std::move(_data[static_cast<size_t>(p)]);
        while (p > 0) {
            const int32_t parent = Parent(p);
            if (Compare(item, _data[static_cast<size_t>(parent)]) >= 0) break;
            _data[static_cast<size_t>(p)] = std::move(_data[static_cast<size_t>(parent)]);
            p = parent;
        }
        _data[static_cast<size_t>(p)] = std::move(item);
    }

    void DownHeap() {
        _sorted = false;
        if (_count == 0) return;
        int32_t p = 0;
        T item = std::move(_data[0]);
        while (true) {
            const int32_t c1 = Child1(p);
            if (c1 >= _count) break;
            const int32_t c2 = Child2(p);
            int32_t n = c1;
            if (c2 < _count && Compare(_data[static_cast<size_t>(c1)], _data[static_cast<size_t>(c2)]) >= 0) n = c2;
            if (Compare(item, _data[static_cast<size_t>(n)]) <= 0) break;
            _data[static_cast<size_t>(p)] = std::move(_data[static_cast<size_t>(n)]);
            p = n;
        }
        _data[static_cast<size_t>(p)] = std::move(item);
    }

    void EnsureSort() {
        if (_sorted) return;
        std::sort(_data.begin(), _data.begin() + _count,
                  [](const T& a, const T& b) { return Compare(a, b) < 0; });
        _sorted = true;
    }

    // Binary search in the sorted items; -1 when nothing compares equal.
    int32_t Find(const T& item) const {
        const auto end = _data.begin() + _count;
        const auto it = std::lower_bound(_data.begin(), end, item,
                                         [](const T& a, const T& b) { return Compare(a, b) < 0; });
        if (it == end || Compare(*it, item) != 0) return -1;
        return static_cast<int32_t>(it - _data.begin());
    }

    std::vector<T> _data;
    int32_t _count = 0;
    int32_t _capacity;
    bool _sorted = false;
};

}  // namespace Systool
