#pragma once
#include <optional>
#include <string>
#include <string_view>

// The one checked join for relative paths that come from outside the client: server file lists,
// zip entry names, names handed over by Lua or the host. Such a path may only name something
// below its root, so anything that could climb out or be read differently on another platform is
// refused rather than repaired.
namespace engine::SafePath {

// Why a relative path was refused; None when it is acceptable.
enum class Problem { None, Empty, Nul, Backslash, DriveLetter, EmptySegment, DotSegment, DotDotSegment };

// Checks `rel` as a "/"-separated relative path. One leading "/" is allowed (resource paths are
// normalised to begin with one); "//" anywhere, "." and ".." segments, backslashes, a drive letter
// ("C:") and NUL are not.
Problem Check(std::string_view rel);

const char* Describe(Problem p);

// root + "/" + rel (without rel's leading "/") when rel passes Check; nullopt otherwise.
std::optional<std::string> Join(std::string_view root, std::string_view rel);

// True when the absolute path `path` names `root` itself or something below it once links and ".."
// are resolved (as far as they exist); false for an empty root or a path that cannot be resolved.
// For absolute paths handed over from outside, such as a folder the host asks to empty.
bool IsWithin(std::string_view path, std::string_view root);

// True when `name` is a single plain file name: no separator of either kind, not "." or "..",
// no NUL, no drive letter, not empty.
bool IsPlainFileName(std::string_view name);

}  // namespace engine::SafePath
