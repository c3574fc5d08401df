#pragma once
// The storage roots of the client and the normalising of resource paths. The roots are written on
// the main thread at start-up (Util::Initpath, and by scripts) and read from any thread; they
// carry no trailing separator. They live here, below everything that builds a path, so the log
// writers can find the writable folder too.
#include <string>
#include <string_view>

class PathRoots {
public:
    static inline std::string m_data_path;
    static inline std::string m_persistent_data_path;
    static inline std::string m_streaming_assets_path;
    static inline std::string m_temporary_cache_path;
    static inline std::string m_lua_script_path;

    // "/" in front when missing, then each "//" becomes "/" in one left-to-right pass:
    // "a/b" -> "/a/b", "a///b" -> "/a//b", "" -> "/".
    static std::string NormalizePath(std::string_view path);
    // True when NormalizePath would give the path back unchanged: callers that only read it can
    // skip the copy (every bundle load passes its one path through several lookups).
    static bool IsNormalized(std::string_view path) {
        if (path.empty() || path.front() != '/') return false;
        // One pass over adjacent pairs: find("//") restarts a memchr at every separator, and
        // resource paths are mostly separators and short names.
        for (std::size_t i = 1; i < path.size(); ++i)
            if (path[i] == '/' && path[i - 1] == '/') return false;
        return true;
    }
    // NormalizePath in place, for a path the caller builds and keeps.
    static void NormalizeInPlace(std::string& path);
    // root followed by the normalised path, built in one allocation.
    static std::string JoinNormalized(std::string_view root, std::string_view path);
    // Without one leading "/", then "//" collapsed as above: "/a/b" -> "a/b", "//a" -> "/a".
    static std::string StripFirstSplash(std::string_view path);
    // The writable folder followed by the normalised path; touches no file.
    static std::string GetWritablePath(std::string_view url);
};
