#include "engine/profiler.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace engine {

namespace {

std::mutex gSourceMutex;
std::function<MemoryFigures()> gSource;
std::atomic<int> gCollections{0};

MemoryFigures Measure() {
    MemoryFigures f;
    struct mallinfo2 mi = mallinfo2();
    f.monoHeapSize = static_cast<std::int64_t>(mi.arena + mi.hblkhd);
    f.monoUsedSize = static_cast<std::int64_t>(mi.uordblks + mi.hblkhd);

    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) pages = resident = 0;
        std::fclose(statm);
    }
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0 && pages >= resident && resident >= 0) {
        f.totalReservedMemory = static_cast<std::int64_t>(pages) * page;
        f.totalAllocatedMemory = static_cast<std::int64_t>(resident) * page;
        f.totalUnusedReservedMemory = f.totalReservedMemory - f.totalAllocatedMemory;
    }
    return f;
}

}  // namespace

MemoryFigures Profiler::Read() {
    std::function<MemoryFigures()> source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gSource;
    }
    return source ? source() : Measure();
}

void Profiler::SetSource(std::function<MemoryFigures()> source) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = std::move(source);
}

void GC::Collect() {
    malloc_trim(0);
    gCollections.fetch_add(1);
}

int GC::CollectionCount() { return gCollections.load(); }

}  // namespace engine
