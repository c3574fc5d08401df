#pragma once
// A disk with little room left, as the client's file writes see it through the one atomic-write
// helper (no mount needed, so it runs unprivileged): writes take from the room until it is gone;
// the write that crosses the end writes what fits and the next call fails with ENOSPC, as a full
// file system does. Temporaries removed after a failure give nothing back. One at a time.
//
//   testing_support::SmallDisk disk(4000);   // until the object goes
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "engine/atomic_file.h"

namespace testing_support {

class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t roomBytes) {
        Room().store(roomBytes);
        engine::atomic_file_testing::SetWrite(&Write);
    }
    ~SmallDisk() { engine::atomic_file_testing::SetWrite(nullptr); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    static std::uint64_t Left() { return Room().load(); }

private:
    static std::atomic<std::uint64_t>& Room() {
        static std::atomic<std::uint64_t> room{0};
        return room;
    }
    static ssize_t Write(int fd, const void* buf, std::size_t count) {
        std::uint64_t left = Room().load();
        std::size_t take = 0;
        do {
            if (left == 0) {
                errno = ENOSPC;
                return -1;
            }
            take = static_cast<std::size_t>(std::min<std::uint64_t>(left, count));
        } while (!Room().compare_exchange_weak(left, left - take));
        return ::write(fd, buf, take);
    }
};

}  // namespace testing_support
