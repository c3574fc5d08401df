#include "foundation/path_roots.h"

namespace {

// Non-overlapping pairs, leftmost first, so a run of three slashes leaves two. Copied in runs:
// every bundle load normalises its path several times.
void AppendCollapsed(std::string& out, std::string_view s) {
    std::size_t from = 0;
    for (std::size_t i = s.find("//"); i != std::string_view::npos; i = s.find("//", from)) {
        out.append(s.data() + from, i + 1 - from);
        from = i + 2;
    }
    out.append(s.data() + from, s.size() - from);
}

}  // namespace

std::string PathRoots::NormalizePath(std::string_view path) { return JoinNormalized({}, path); }

void PathRoots::NormalizeInPlace(std::string& path) {
    // Most paths are normal already: one search instead of the copy loop.
    if (IsNormalized(path)) return;
    if (path.empty() || path.front() != '/') {
        std::string with;
        with.reserve(path.size() + 1);
        with.push_back('/');
        with.append(path);
        path.swap(with);
    }
    // The same non-overlapping pairs as AppendCollapsed; the write index never passes the read one.
    std::size_t out = 0;
    for (std::size_t i = 0; i < path.size(); ++i, ++out) {
        path[out] = path[i];
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
    }
    path.resize(out);
}

std::string PathRoots::JoinNormalized(std::string_view root, std::string_view path) {
    std::string out;
    out.reserve(root.size() + path.size() + 1);
    out.append(root);
    // The slash put in front never pairs with the path's first character, which is not one.
    if (path.empty() || path.front() != '/') out.push_back('/');
    AppendCollapsed(out, path);
    return out;
}

std::string PathRoots::StripFirstSplash(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
    }
    return out;
}

std::string PathRoots::GetWritablePath(std::string_view url) { return JoinNormalized(m_persistent_data_path, url); }
