#pragma once
// The bundle-name map and the descrambling seeds of packaged files, loaded once at start-up.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AssetBundleConfig {
public:
    using NameMap = std::map<std::string, std::string, std::less<>>;

    // Reads the packaged map file named by the package id. On any failure the review state's pack
    // time becomes 1; members read before the failure keep their new values.
    static void Init();

    // True when packaged bundle data must be descrambled: a raw-data seed is set and the review
    // state is not NoAudit.
    static bool NeedDecrypt();
    // Descrambles the whole buffer in place under the text seed (when set); the text it holds.
    static std::string DecryptData(std::span<std::uint8_t> bytes);
    // Descrambles the whole buffer in place under the raw-data seed (when set).
    static void DecryptDataRaw(std::span<std::uint8_t> bytes);
    // The text of a resource file: a writable copy is plain, a packaged one goes through
    // DecryptData. Throws std::runtime_error when neither exists.
    static std::string DecryptByFile(std::string_view fileName);

    // The stored name of a packaged asset path; the path itself when it is not mapped.
    static std::string EncryptFunc(std::string_view path);
    // The reverse mapping is not kept.
    static std::string DecryptFunc(std::string_view) { return {}; }

    // The map file format, read by the client and written by the packaging tool: a JSON object
    // of strings, scrambled under `seed`. ReadMapFile descrambles `bytes` in place and throws
    // std::exception on bad contents.
    static NameMap ReadMapFile(std::span<std::uint8_t> bytes, std::uint32_t seed);
    static std::vector<std::uint8_t> WriteMapFile(const NameMap& entries, std::uint32_t seed);
    // A numeric member ("offset", "t", "seed"): unsigned decimal. Throws when missing or malformed.
    static std::uint64_t MapNumber(const NameMap& entries, std::string_view key);

    static inline std::uint64_t Offset = 0;
    static inline std::uint32_t EncryptSeed = 0;
    static inline std::uint32_t EncryptSeedTXT = 0;
    static inline NameMap nameMap;
};
