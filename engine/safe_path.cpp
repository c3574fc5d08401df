/*
 * Checks and joins relative paths written with "/". Check, Join and IsPlainFileName look at the
 * text alone and never touch the disk; IsWithin asks the file system, so it also follows symbolic
 * links. Join relies on Check for its preconditions and gives no path when Check finds a problem.
 */
#include "engine/safe_path.h"

#include <filesystem>

namespace engine::SafePath {

namespace {

bool HasDriveLetter(std::string_view s) {
    // "C:" at the start of any segment is a drive (or an alternate stream on some systems).
    size_t start = 0;
    // A last segment sets start to size + 1, which ends the loop; start == size is still a valid,
    // empty segment.
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string_view::npos) end = s.size();
        std::string_view seg = s.substr(start, end - start);
        if (seg.size() >= 2 && seg[1] == ':' &&
            ((seg[0] >= 'A' && seg[0] <= 'Z') || (seg[0] >= 'a' && seg[0] <= 'z')))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

Problem Check(std::string_view rel) {
    if (rel.find('\0') != std::string_view::npos) return Problem::Nul;
    if (rel.find('\\') != std::string_view::npos) return Problem::Backslash;
    // One leading "/" is allowed and dropped, so "/a/b" passes as "a/b". "/" alone is Empty, and
    // "//a" leaves "/a", whose first segment is empty.
    if (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    if (rel.empty()) return Problem::Empty;
    if (HasDriveLetter(rel)) return Problem::DriveLetter;
    size_t start = 0;
    while (true) {
        size_t end = rel.find('/', start);
        std::string_view seg = rel.substr(start, end == std::string_view::npos ? rel.size() - start : end - start);
        // Also catches a trailing slash: "a/" splits into "a" and "".
        if (seg.empty()) return Problem::EmptySegment;
        if (seg == ".") return Problem::DotSegment;
        if (seg == "..") return Problem::DotDotSegment;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return Problem::None;
}

const char* Describe(Problem p) {
    switch (p) {
        case Problem::None: return "ok";
        case Problem::Empty: return "empty path";
        case Problem::Nul: return "NUL in path";
        case Problem::Backslash: return "backslash in path";
        case Problem::DriveLetter: return "drive letter in path";
        case Problem::EmptySegment: return "empty segment in path";
        case Problem::DotSegment: return "'.' segment in path";
        case Problem::DotDotSegment: return "'..' segment in path";
    }
    // Reached only by a value outside the enum; the switch has no default.
    return "bad path";
}

std::optional<std::string> Join(std::string_view root, std::string_view rel) {
    if (Check(rel) != Problem::None) return std::nullopt;
    // front() is valid because Check has already refused an empty path.
    if (rel.front() == '/') rel.remove_prefix(1);
    std::string out;
    out.reserve(root.size() + 1 + rel.size());
    out.append(root);
    // The empty test comes first because back() needs a character. Roots "data" and "data/" both
    // give "data/a.txt" for "a.txt".
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(rel);
    return out;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    // Wider than HasDriveLetter: any first character before the colon is refused, so "1:x" fails
    // too.
    if (name.size() >= 2 && name[1] == ':') return false;
    return true;
}

bool IsWithin(std::string_view path, std::string_view root) {
    namespace fs = std::filesystem;
    if (root.empty() || path.empty()) return false;
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet; an error on either side
    // answers false.
    const fs::path p = fs::weakly_canonical(fs::path(std::string(path)), ec);
    if (ec) return false;
    const fs::path r = fs::weakly_canonical(fs::path(std::string(root)), ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
        if (ri->empty()) continue;  // the empty last element of a root written with a trailing "/"
        // Whole elements are compared, not characters, so "/data/modern" is not within
        // "/data/mod". A path equal to the root counts as within it.
        if (pi == p.end() || *pi != *ri) return false;
    }
    return true;
}

}  // namespace engine::SafePath
