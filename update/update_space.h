#pragma once
// What an update needs on the disk at its peak, to be compared with the free space the host
// reports before the update writes anything.
#include <cstddef>
#include <cstdint>

namespace UpdateSpace {

// The file system's allocation unit as the phones' file systems use it.
inline constexpr std::int64_t kBlockBytes = 4096;
// The version lists, the version database and the logs grow while an update runs.
inline constexpr std::int64_t kMarginBytes = 8 << 20;

// For `files` new files of `bytes` in all: each one's temporary sits beside the file it replaces
// until its rename (the old file's room comes back only then), each rounded up to whole blocks,
// and the margin.
std::int64_t PeakBytes(std::int64_t bytes, std::size_t files);

// False (logged, with the free space) when the host reports less than `needed` bytes free.
bool Fits(std::int64_t needed, const char* what);

}  // namespace UpdateSpace
