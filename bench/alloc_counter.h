#pragma once
// Counts every heap allocation of the benchmark binary that includes it: the C allocation
// functions are defined here, so the C libraries (Lua's allocator, SQLite, curl, zlib, the C++
// runtime's operator new and __cxa_demangle) all reach them through the dynamic linker, and each
// forwards to the C library's own allocator. Counts are kept for the whole process and for each
// thread, with the bytes live and their peak (as the allocator rounds them).
// Include it in exactly one .cpp of a benchmark: it defines the global allocation functions.
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace bench_support {

inline std::atomic<long long> gAllocations{0};
inline std::atomic<long long> gLiveBytes{0};
inline std::atomic<long long> gPeakBytes{0};
// Plain thread-local storage of the executable: reading it never allocates.
static thread_local long long tAllocations = 0;

// Allocations of every thread so far.
inline long long Allocations() { return gAllocations.load(std::memory_order_relaxed); }
// Allocations of the calling thread so far.
inline long long ThreadAllocations() { return tAllocations; }
inline long long LiveBytes() { return gLiveBytes.load(std::memory_order_relaxed); }
inline long long PeakBytes() { return gPeakBytes.load(std::memory_order_relaxed); }
// Starts a new peak from what is live now.
inline void ResetPeak() { gPeakBytes.store(LiveBytes(), std::memory_order_relaxed); }

namespace detail {
inline void Counted(void* p) {
    if (p == nullptr) return;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tAllocations;
    const long long now =
        gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
        static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeakBytes.load(std::memory_order_relaxed);
    while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
inline void Released(void* p) {
    if (p != nullptr) gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace detail
}  // namespace bench_support

extern "C" {
void* malloc(std::size_t n) noexcept {
    void* p = __libc_malloc(n);
    bench_support::detail::Counted(p);
    return p;
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    bench_support::detail::Counted(p);
    return p;
}
void* realloc(void* old, std::size_t n) noexcept {
    if (old == nullptr) return malloc(n);
    if (n == 0) {
        bench_support::detail::Released(old);
        __libc_free(old);
        return nullptr;
    }
    const long long before = static_cast<long long>(malloc_usable_size(old));
    void* p = __libc_realloc(old, n);
    if (p == nullptr) return nullptr;  // the old block is untouched
    bench_support::gLiveBytes.fetch_sub(before, std::memory_order_relaxed);
    bench_support::detail::Counted(p);
    return p;
}
void free(void* p) noexcept {
    bench_support::detail::Released(p);
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) noexcept {
    void* p = __libc_memalign(align, n);
    bench_support::detail::Counted(p);
    return p;
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    void* p = memalign(align, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}
