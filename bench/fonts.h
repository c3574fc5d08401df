#pragma once
// Fonts of the benchmarks, read from the system's font files.
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/assets/asset_types.h"

namespace bench_support {

inline constexpr const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

inline std::shared_ptr<engine::Font> LoadFont(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<engine::Font>(
        name, nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace bench_support
