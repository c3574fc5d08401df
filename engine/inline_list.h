#pragma once
// A list of trivially copyable values that lives in its owner's frame up to N entries and
// moves to the heap only past them: the scene's walks and activation snapshots run on every
// change and are almost always short.
#include <cstddef>
#include <type_traits>
#include <vector>

namespace engine {

template <class T, std::size_t N>
class InlineList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    InlineList() = default;
    InlineList(const InlineList&) = delete;
    InlineList& operator=(const InlineList&) = delete;

    void push_back(T value) {
        if (size_ == capacity_) Grow();
        data_[size_++] = value;
    }
    void pop_back() { --size_; }
    T& back() { return data_[size_ - 1]; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }

private:
    void Grow() {
        if (spilled_.empty()) spilled_.assign(local_, local_ + size_);
        capacity_ *= 2;
        spilled_.resize(capacity_);
        data_ = spilled_.data();
    }
    T local_[N];
    std::vector<T> spilled_;
    T* data_ = local_;
    std::size_t size_ = 0, capacity_ = N;
};

}  // namespace engine
