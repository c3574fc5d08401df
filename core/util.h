#pragma once
// Folder roots and path building of the client.

#include <optional>
#include <string>
#include <string_view>

class Util {
public:
    // Roots, written on the main thread at start-up (and by scripts), read from any thread.
    // They carry no trailing separator.
    static inline std::string m_data_path;
    static inline std::string m_persistent_data_path;
    static inline std::string m_streaming_assets_path;
    static inline std::string m_temporary_cache_path;
    static inline std::string m_lua_script_path;

    // "/" in front when missing, then each "//" becomes "/" in one left-to-right pass:
    // "a/b" -> "/a/b", "a///b" -> "/a//b", "" -> "/".
    static std::string NormalizePath(std::string_view path);
    // The writable folder followed by the normalised path; touches no file.
    static std::string GetWritablePath(std::string_view url);

    // Reads the four roots from the engine and copies them to the Lua host.
    static void Initpath();
    // Without one leading "/", then "//" collapsed as above: "/a/b" -> "a/b", "//a" -> "/a".
    static std::string StripFirstSplash(std::string_view path);
    // The writable path of a relative path that came from outside (server lists, zip entries,
    // names from Lua or the host); nullopt, with a logged error, when it could leave the folder.
    static std::optional<std::string> CheckedWritablePath(std::string_view rel);

    // The writable file when it exists, else the package path (of the stored name when encrypt).
    static std::string GetReadablePath(std::string_view url, bool encrypt);
    static std::string GetReadOnlyPath(std::string_view url, bool encrypt);
    // URLs for the engine's loader: "file:///" + writable file when it exists, else the package path.
    static std::string GetDownStreamPath(std::string_view url);
    // Cached per relative path until ClearUrlCache; the first answer for a path stays.
    static std::string GetDownWritablePath(std::string_view url);
    static std::string GetDownReadOnlyPath(std::string_view url);
    static void ClearUrlCache();
    static std::string GetCachePath(std::string_view url);
    static std::string GetPersistentDataPath();
    static std::string GetStreamAssetPath();

    // The key of an asset bundle: "/assetbundle/android/" + resName, normalised.
    static std::string GetAssetPath(std::string_view resName);
    // The download URL of a resource on the main root (or the backup root when asked and present).
    static std::string GetHTTPDownloadPath(std::string_view url, int version, bool useBakUrl);

    // The Lua host's module path resolver: "" when the loaded packs lack the module.
    static std::string LuaPath(std::string_view name);
    static bool IsLuaSource() { return false; }
    static void AddSearchPath();
    static std::string GetLuaScriptPath();
};
