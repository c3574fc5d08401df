// deps: world
// Input: the bytes of a walk-map file. With the first byte odd, the rest is taken as an inflated
// body and given a valid header and zlib stream first, so that most inputs reach the record
// reader rather than stopping at the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/qlog.h"
#include "world/byte_grid.h"
#include "world/terrain_loader.h"
#include "world/walk_map_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLog::m_out_to_file = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<std::uint8_t> file = (data[0] & 1) != 0
                                               ? WalkMapFile(std::span<const std::uint8_t>(data + 1, size - 1))
                                               : std::vector<std::uint8_t>(data, data + size);
    TerrainLoader loader;
    loader.loadMapFile(file);
    // Either a whole grid of a bounded size, or none at all.
    const std::size_t cells = static_cast<std::size_t>(loader.mask_width) * static_cast<std::size_t>(loader.mask_height);
    if (loader.m_v.empty()) {
        if (loader.mask_width != 0 || loader.mask_height != 0 || loader.m_area_no) std::abort();
        return 0;
    }
    if (loader.mask_width < 1 || loader.mask_height < 1 || loader.mask_width > walk_grid::kMaxSide ||
        loader.mask_height > walk_grid::kMaxSide || loader.m_v.size() != cells)
        std::abort();
    if (loader.m_area_no && loader.m_area_no->size() != cells) std::abort();
    return 0;
}
