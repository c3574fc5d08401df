#include "engine/utf.h"

#include <cstdint>

namespace engine::utf {

namespace {

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }
bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) return {b0, pos, 1, true};

    // The well-formed sequences by their first byte; the second byte's range is narrower for a
    // few of them, which is what excludes overlong forms, surrogates and values past U+10FFFF.
    std::size_t need = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {kReplacement, pos, 1, false};  // a continuation byte, C0, C1 or F5..FF
    }
    for (std::size_t k = 1; k <= need; ++k) {
        const bool inRange = pos + k < text.size() && (k == 1 ? byte(pos + k) >= lo && byte(pos + k) <= hi
                                                              : IsContinuation(byte(pos + k)));
        // The subpart ends before the first byte that cannot continue it.
        if (!inRange) return {kReplacement, pos, k, false};
        cp = (cp << 6) | (byte(pos + k) & 0x3F);
    }
    return {cp, pos, need + 1, true};
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (const Utf8Char& c : CodePoints(utf8)) AppendUtf16(out, c.codePoint);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const Utf8Char& c : CodePoints(utf8)) units += Utf16Units(c.codePoint);
    return units;
}

std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes) {
    if (maxBytes >= utf8.size()) return utf8.size();
    // Every byte that is not a continuation byte starts a character (or a malformed subpart), so
    // the only character that can cross the cut starts in the last three bytes before it.
    for (std::size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
        const std::size_t start = maxBytes - back;
        if (IsContinuation(static_cast<std::uint8_t>(utf8[start]))) continue;
        return start + DecodeUtf8(utf8, start).length > maxBytes ? start : maxBytes;
    }
    return maxBytes;
}

}  // namespace engine::utf
