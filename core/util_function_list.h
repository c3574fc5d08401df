#pragma once
// The native features scripts may test for (Util.IsFunExist), in their fixed order. The words
// are shared with the scripts: operations of Util, "Class.Operation" names and capability names.
#include <array>
#include <cstddef>
#include <string_view>

namespace util_function_list {

inline constexpr std::size_t kCount = 137;
extern const std::array<std::string_view, kCount> kNames;

}  // namespace util_function_list
