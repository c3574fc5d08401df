#pragma once
// Counts heap allocations of the benchmark binary that includes it. Include it in exactly one
// .cpp of a benchmark: it replaces the global allocation functions.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_support {
inline std::atomic<long long> gAllocations{0};
inline long long Allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace bench_support

// gcc cannot see that these news and frees pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    bench_support::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
