/*
 * Converts between Color and HTML colour texts. Parsing takes one of two routes: a text without a
 * leading hash is looked up in a table of names, and one with it is read digit by digit.
 * Formatting turns each component into a byte and prints two digits for it.
 */
#include "engine/color_utility.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// The value of one hexadecimal digit, or -1 for any other character, which the parser takes as
// failure.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Named {
    const char* name;
    std::uint32_t rgba;
};

// Names must be in lower case here, since the lookup lowers only the caller's text.
constexpr Named kNames[] = {
    {"red", 0xFF0000FF},    {"cyan", 0x00FFFFFF},      {"blue", 0x0000FFFF},   {"darkblue", 0x0000A0FF},
    {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF}, {"yellow", 0xFFFF00FF}, {"lime", 0x00FF00FF},
    {"fuchsia", 0xFF00FFFF}, {"white", 0xFFFFFFFF},    {"silver", 0xC0C0C0FF}, {"grey", 0x808080FF},
    {"black", 0x000000FF},  {"orange", 0xFFA500FF},    {"brown", 0xA52A2AFF},  {"maroon", 0x800000FF},
    {"green", 0x008000FF},  {"olive", 0x808000FF},     {"navy", 0x000080FF},   {"teal", 0x008080FF},
    {"aqua", 0x00FFFFFF},   {"magenta", 0xFF00FFFF},
};

// Red sits in the top byte and alpha in the lowest. 0xFFA500FF gives red 255/255, green 165/255,
// blue 0 and alpha 1.
Color FromRgba(std::uint32_t v) {
    auto c = [v](int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; };
    return {c(24), c(16), c(8), c(0)};
}

// NaN becomes 0 first, because clamp would pass it through and converting it to int is undefined.
// 0.5 gives 127.5, which rounds to the even 128 and prints as "80".
int Byte(float c) {
    const float v = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
    return static_cast<int>(std::nearbyint(v * 255.0f));
}

}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view text, Color& color) {
    if (text.empty()) return false;
    if (text.front() != '#') {
        for (const Named& n : kNames) {
            std::string_view name = n.name;
            // Sizes are compared first: std::equal reads as many characters from the text as the
            // name has.
            if (name.size() == text.size() &&
                std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                    // The cast matters because tolower is undefined for negative char values other
                    // than EOF.
                    return a == std::tolower(static_cast<unsigned char>(b));
                })) {
                color = FromRgba(n.rgba);
                return true;
            }
        }
        return false;
    }
    text.remove_prefix(1);
    const std::size_t n = text.size();
    // Also rejects a lone "#", which leaves no digits.
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int digits[8] = {};
    for (std::size_t i = 0; i < n; ++i)
        if ((digits[i] = Hex(text[i])) < 0) return false;
    // Alpha keeps 255 when the text has only three or six digits.
    int c[4] = {255, 255, 255, 255};
    if (n <= 4) {
        // Times 17 repeats the digit: F gives 255, and 8 gives 136, the same as "88".
        for (std::size_t i = 0; i < n; ++i) c[i] = digits[i] * 17;
    } else {
        for (std::size_t i = 0; i < n / 2; ++i) c[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    color = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    return true;
}

std::string ColorUtility::ToHtmlStringRGB(Color color) {
    // Six digits and the terminator need 7 bytes; Byte stays within 0..255, so no component prints
    // more than two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", Byte(color.r), Byte(color.g), Byte(color.b));
    return buf;
}

std::string ColorUtility::ToHtmlStringRGBA(Color color) {
    char buf[10];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    return buf;
}

}  // namespace engine
