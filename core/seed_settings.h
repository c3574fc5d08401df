#pragma once
// Seeds of the client's own scrambled data files: the cookie files and the staged logic file.
// Each is the same in every installation; a build that needs another value sets the environment
// variable for the client and whatever produces the files alike.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace SeedSettings {

inline constexpr std::uint32_t kDefaultCookieFileSeed = 0x3C6EF372u;
inline constexpr const char* kCookieFileSeedEnv = "XC_COOKIE_FILE_SEED";

inline constexpr std::uint32_t kDefaultLogicFileSeed = 0x5BE0CD19u;
inline constexpr const char* kLogicFileSeedEnv = "XC_LOGIC_FILE_SEED";

// A 32-bit number in decimal or "0x" hexadecimal; nullopt for anything else.
inline std::optional<std::uint32_t> ParseSeed(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The variable's value when set and valid; `bad` tells a set but unusable value apart.
inline std::optional<std::uint32_t> Override(const char* env, bool* bad = nullptr) {
    if (bad) *bad = false;
    const char* v = std::getenv(env);
    if (v == nullptr) return std::nullopt;
    std::optional<std::uint32_t> seed = ParseSeed(v);
    if (!seed && bad) *bad = true;
    return seed;
}

inline std::uint32_t CookieFileSeed(bool* bad = nullptr) {
    return Override(kCookieFileSeedEnv, bad).value_or(kDefaultCookieFileSeed);
}
inline std::uint32_t LogicFileSeed(bool* bad = nullptr) {
    return Override(kLogicFileSeedEnv, bad).value_or(kDefaultLogicFileSeed);
}

}  // namespace SeedSettings
