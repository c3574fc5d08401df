#include "foundation/path_roots.h"

namespace {

// One pass over non-overlapping pairs, so a run of three slashes leaves two.
void AppendCollapsed(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            out.push_back('/');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
}

}  // namespace

std::string PathRoots::NormalizePath(std::string_view path) {
    std::string prefixed;
    prefixed.reserve(path.size() + 1);
    if (path.empty() || path.front() != '/') prefixed.push_back('/');
    prefixed.append(path);
    std::string out;
    out.reserve(prefixed.size());
    AppendCollapsed(out, prefixed);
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

std::string PathRoots::GetWritablePath(std::string_view url) { return m_persistent_data_path + NormalizePath(url); }
