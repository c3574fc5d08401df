#include <gtest/gtest.h>

#include <string>

#include "engine/unicode_case.h"

namespace {

TEST(UnicodeCase, LowerCasesEachCasedScriptAndKeepsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Bag", "bag"},
        {"ÀÉÎÕÜÞ×", "àéîõüþ×"},      // Latin-1; the multiplication sign has no case
        {"ĀĹŁŒŸŹ", "āĺłœÿź"},        // Latin Extended-A, both pairings and Ÿ
        {"ƁǄǅȀ", "ɓǆǆȁ"},            // Latin Extended-B
        {"ḀẞỸ", "ḁßỹ"},               // Latin Extended Additional
        {"ΆΈΣΩΫϘ", "άέσωϋϙ"},        // Greek
        {"ЁЖЯѠӀӁ", "ёжяѡӏӂ"},        // Cyrillic
        {"ԱՖ", "աֆ"},                // Armenian
        {"ႠჅ", "ⴀⴥ"},                // Georgian
        {"ＡＺ", "ａｚ"},            // fullwidth
        {"背包123ا", "背包123ا"},     // no case
        {"abc\xE2\x82", "abc\xEF\xBF\xBD"},  // a cut-off character becomes U+FFFD
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::utf::ToLowerUtf8(c.in), c.out) << c.in;
    // Small letters and letters without a small form stay.
    for (char32_t cp : {U'a', U'ß', U'ĸ', U'ŉ', U'σ', U'ж'}) EXPECT_EQ(engine::utf::SimpleLowercase(cp), cp);
}

}  // namespace
