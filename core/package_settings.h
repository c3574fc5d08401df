#pragma once
// Settings shared by the client and the packaging tool, so both sides always agree on them.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace PackageSettings {

// Seed under which the bundle-name map file is scrambled. The same in every installation; a
// build that needs another value sets XC_MAP_FILE_SEED for the client and the tool alike.
inline constexpr std::uint32_t kDefaultMapFileSeed = 0x7A3D5C19u;
inline constexpr const char* kMapFileSeedEnv = "XC_MAP_FILE_SEED";

// The package id when the host names none.
inline constexpr const char* kDefaultPackageId = "com.xc.demo";

// An unsigned number written in decimal or as "0x" hexadecimal, no sign, no spaces, at most max.
inline std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max = UINT64_MAX) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size() || v > max) return std::nullopt;
    return v;
}

// The setting as given in the environment: nullopt when unset, and also when it is not a 32-bit
// number (then `bad` is set, so the caller can say so).
inline std::optional<std::uint32_t> MapFileSeedOverride(bool* bad = nullptr) {
    if (bad) *bad = false;
    const char* env = std::getenv(kMapFileSeedEnv);
    if (env == nullptr) return std::nullopt;
    std::optional<std::uint64_t> v = ParseNumber(env, UINT32_MAX);
    if (!v) {
        if (bad) *bad = true;
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*v);
}

// The map file seed in force: the environment's valid value, else the built-in one.
inline std::uint32_t MapFileSeed() { return MapFileSeedOverride().value_or(kDefaultMapFileSeed); }

}  // namespace PackageSettings
