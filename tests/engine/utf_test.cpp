// The one UTF-8 / UTF-16 codec: well-formed text both ways, the one rule for malformed input
// (one U+FFFD per maximal subpart, one per lone surrogate), counting, and cutting by bytes.
#include "engine/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace engine::utf;

namespace {

std::string Hex(std::u16string_view s) {
    std::string out;
    char buf[8];
    for (char16_t u : s) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Well-formed edges and the malformed forms, each with what it must decode to.
const std::vector<Utf8Case>& Utf8Cases() {
    static const std::vector<Utf8Case> cases = {
        {"empty", "", u""},
        {"ascii and NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        {"edges of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         u"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
        // Malformed: one U+FFFD for each maximal subpart.
        {"stray continuation bytes", "a\x80\xBF" "b", u"a\uFFFD\uFFFDb"},
        {"cut off at the end", "a\xE2\x82", u"a\uFFFD"},
        {"cut off four-byte start", "\xF0\x9F\x98" "a", u"\uFFFDa"},
        {"cut off before another start", "\xE2\x82\xC3\xA9", u"\uFFFD\u00E9"},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogates", "\xED\xA0\x80\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that never start anything", "\xF5\xF8\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        // The example of the Unicode Standard's substitution practice.
        {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    };
    return cases;
}

TEST(Utf, Utf8ToUtf16FollowsTheOneRuleForMalformedInput) {
    for (const Utf8Case& c : Utf8Cases()) {
        SCOPED_TRACE(c.name);
        const std::u16string got = Utf8ToUtf16(c.utf8);
        EXPECT_EQ(got, c.utf16) << Hex(got);
        EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size());
        // Iteration sees the same characters and covers every byte once, in order.
        std::u16string walked;
        std::size_t next = 0;
        for (const Utf8Char& ch : CodePoints(c.utf8)) {
            EXPECT_EQ(ch.offset, next);
            EXPECT_EQ(ch.valid, ch.codePoint != kReplacement);
            next += ch.length;
            AppendUtf16(walked, ch.codePoint);
        }
        EXPECT_EQ(next, c.utf8.size());
        EXPECT_EQ(walked, c.utf16);
    }
}

TEST(Utf, Utf16ToUtf8RoundTripsAndReplacesLoneSurrogates) {
    for (const Utf8Case& c : Utf8Cases()) {
        SCOPED_TRACE(c.name);
        // Decoded text is well formed, so it survives the way back and forth unchanged.
        const std::string back = Utf16ToUtf8(c.utf16);
        EXPECT_EQ(Utf8ToUtf16(back), c.utf16);
    }
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    const std::pair<std::u16string, std::string> lone[] = {
        {u"a\xD800" u"b", "a\xEF\xBF\xBD" "b"},
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"x\xDBFF", "x\xEF\xBF\xBD"},
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& [units, utf8] : lone) EXPECT_EQ(Utf16ToUtf8(units), utf8) << Hex(units);

    std::string out;
    for (char32_t cp : {U'\x41', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000)}) AppendUtf8(out, cp);
    EXPECT_EQ(out, "A\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf, PrefixesNeverCutACharacterOrAMalformedSubpart) {
    std::string text;
    for (const Utf8Case& c : Utf8Cases()) text += c.utf8;
    const std::u16string whole = Utf8ToUtf16(text);
    for (std::size_t max = 0; max <= text.size() + 1; ++max) {
        const std::size_t n = Utf8PrefixLength(text, max);
        ASSERT_LE(n, std::min(max, text.size()));
        if (max >= 4) {
            ASSERT_GT(n, max - 4) << max;
        }
        // A cut between characters decodes to the same units as the whole.
        EXPECT_EQ(Utf8ToUtf16(text.substr(0, n)) + Utf8ToUtf16(text.substr(n)), whole) << "cut at " << n;
    }
}

}  // namespace
