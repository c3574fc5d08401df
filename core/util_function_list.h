#pragma once
// The native features scripts may test for (Util.IsFunExist), in their fixed order. The words
// are shared with the scripts: operations of Util, "Class.Operation" names and capability names.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util_function_list {

inline constexpr std::size_t kCount = 137;
extern const std::array<std::string_view, kCount> kNames;

// Where the running client shows that a listed feature is there: a Lua path, "Class.Member" or a
// plain name (a member of Util, or a global), which must be present in the scripts' Lua state;
// "" for a feature that is always there; none for a feature whose service this build lacks.
std::optional<std::string> PresencePath(std::string_view name);

}  // namespace util_function_list
