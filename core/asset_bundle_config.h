#pragma once
// The bundle-name map and the descrambling seeds of packaged files, loaded once at start-up.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class AssetBundleConfig {
public:
    // Reads the packaged map file.
    static void Init();

    // The stored name of a packaged asset path; the path itself when it is not mapped.
    static std::string EncryptFunc(std::string_view path);
    // The reverse mapping is not kept.
    static std::string DecryptFunc(std::string_view) { return {}; }

    static inline std::uint64_t Offset = 0;
    static inline std::uint32_t EncryptSeed = 0;
    static inline std::uint32_t EncryptSeedTXT = 0;
    static inline std::map<std::string, std::string, std::less<>> nameMap;
};
