#pragma once
// Memory figures of the process and the collection of the client's object heap.
//
// The client's object heap is the C++ free store as the allocator accounts for it; the native
// figures are the process's address space (reserved) and resident pages (allocated). Tests may
// put fixed figures in place of the readings.
#include <cstdint>
#include <functional>

namespace engine {

struct MemoryFigures {
    std::int64_t monoHeapSize = 0;           // object heap held from the system
    std::int64_t monoUsedSize = 0;           // object heap in use
    std::int64_t totalReservedMemory = 0;    // native memory reserved
    std::int64_t totalUnusedReservedMemory = 0;
    std::int64_t totalAllocatedMemory = 0;   // native memory in use
};

class Profiler {
public:
    // All in bytes.
    static std::int64_t GetMonoHeapSizeLong() { return Read().monoHeapSize; }
    static std::int64_t GetMonoUsedSizeLong() { return Read().monoUsedSize; }
    static std::int64_t GetTotalReservedMemoryLong() { return Read().totalReservedMemory; }
    static std::int64_t GetTotalUnusedReservedMemoryLong() { return Read().totalUnusedReservedMemory; }
    static std::int64_t GetTotalAllocatedMemoryLong() { return Read().totalAllocatedMemory; }

    static MemoryFigures Read();
    // Figures to answer instead of the readings; an empty source restores the readings.
    static void SetSource(std::function<MemoryFigures()> source);
};

class GC {
public:
    // A full collection: free pages of the object heap go back to the system.
    static void Collect();
    // Collections since the process started.
    static int CollectionCount();
};

}  // namespace engine
