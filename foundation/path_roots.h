#pragma once
// The storage roots of the client and the normalising of resource paths. The roots are written on
// the main thread at start-up (Util::Initpath, and by scripts) and read from any thread; they
// carry no trailing separator. They live here, below everything that builds a path, so the log
// writers can find the writable folder too.
#include <cstdint>
#include <cstring>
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
        // Eight pairs at a time (an update check asks this of every path of its list): a byte of
        // `both` is zero where a byte and the next are both '/'. find("//") would restart a
        // memchr at every separator.
        constexpr std::uint64_t kSlashes = 0x2F2F2F2F2F2F2F2Full, kOnes = 0x0101010101010101ull;
        const char* p = path.data();
        const std::size_t n = path.size();
        std::size_t i = 0;
        for (; i + 9 <= n; i += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, p + i, 8);
            std::memcpy(&b, p + i + 1, 8);
            const std::uint64_t both = (a ^ kSlashes) | (b ^ kSlashes);
            if (((both - kOnes) & ~both & (kOnes << 7)) != 0) return false;
        }
        for (; i + 1 < n; ++i)
            if (p[i] == '/' && p[i + 1] == '/') return false;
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
