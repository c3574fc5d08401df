#include "core/util.h"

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

std::string Util::NormalizePath(std::string_view path) {
    std::string prefixed;
    prefixed.reserve(path.size() + 1);
    if (path.empty() || path.front() != '/') prefixed.push_back('/');
    prefixed.append(path);
    std::string out;
    out.reserve(prefixed.size());
    AppendCollapsed(out, prefixed);
    return out;
}

std::string Util::GetWritablePath(std::string_view url) {
    return m_persistent_data_path + NormalizePath(url);
}
