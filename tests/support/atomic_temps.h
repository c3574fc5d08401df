#pragma once
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/atomic_file.h"

namespace testing_support {

// Temporaries of the atomic-write helper anywhere below `dir`, as paths relative to it; a write
// that has finished, well or badly, leaves none.
inline std::vector<std::string> AtomicTempsIn(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (engine::IsAtomicTempName(it->path().filename().string()))
            found.push_back(it->path().lexically_relative(dir).string());
    return found;
}

// The temporary of a write in progress to `target`: the one helper temporary beside it whose
// name begins with the target's name; "" when there is none or more than one.
inline std::string AtomicTempOf(const std::filesystem::path& target) {
    std::string found;
    int count = 0;
    const std::string prefix = target.filename().string() + ".";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && engine::IsAtomicTempName(name)) {
            found = e.path().string();
            ++count;
        }
    }
    return count == 1 ? found : std::string();
}

}  // namespace testing_support
