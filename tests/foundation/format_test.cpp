/*
 * Checks the text that placeholder formatting and value-to-text conversion produce, mostly through
 * tables of input and exact expected output. Arguments reach the formatter either as ready strings
 * or as typed values, and numeric specifiers take effect just for typed numbers. A malformed
 * format must not throw: the raw text comes back with the arguments appended. Expected numbers use
 * fixed separators and names, whatever the machine's locale.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Arguments are already text here, so a specifier such as F2 has no number to act on and "1.5"
// stays "1.5".
struct FormatCase {
    const char* fmt;
    std::vector<std::string> args;
    const char* expected;
};

TEST(Format, CompositeFormatsAndTolerantFallback) {
    // Positive widths pad on the left and negative ones on the right, and longer text is never
    // cut: "current_memory" has 14 characters, so width 30 adds 16 blanks. One bad placeholder
    // spoils the whole format, so "{0}{1}" with a single argument isn't half filled in. With no
    // arguments, the fallback adds no blank.
    const FormatCase cases[] = {
        {"{0} and {1}", {"a", "b"}, "a and b"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"no placeholders", {"unused"}, "no placeholders"},
        {"", {}, ""},
        {"{{0}} is {0}", {"x"}, "{0} is x"},
        {"}}{{", {}, "}{"},
        {"{0:yyyy-MM-dd}", {"2024"}, "2024"},
        {"{0:F2}|{1:X}", {"1.5", "ff"}, "1.5|ff"},
        {"[{0,5}][{0,-5}]", {"ab"}, "[   ab][ab   ]"},
        {"{0, 30}|", {"current_memory"}, "                current_memory|"},
        {"{0,3}", {"\xC3\xA9"}, "  \xC3\xA9"},  // width counts characters, not bytes
        {"{0,2}", {"long"}, "long"},
        {"{0 }", {"a"}, "a"},
        // Malformed: the raw text followed by every argument after a blank.
        {"{\"a\":1}", {"x"}, "{\"a\":1} x"},
        {"{0}{1}", {"a"}, "{0}{1} a"},
        {"{0}", {}, "{0}"},
        {"stray } brace {0}", {"a"}, "stray } brace {0} a"},
        {"open {0", {"a"}, "open {0 a"},
        {"{ 0}", {"a"}, "{ 0} a"},
        {"{-1}", {"a"}, "{-1} a"},
        {"{99999999}", {"a"}, "{99999999} a"},
        {"{0,}", {"a"}, "{0,} a"},
        {"{0:{x}}", {"a"}, "{0:{x}} a"},
        {"{a}", {"x", "y"}, "{a} x y"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << "format: " << c.fmt;
}

TEST(Format, VariadicFormConvertsArguments) {
    // Each argument takes its general text form, so true becomes "True". The last check shows that
    // doubled braces are still reduced when there are no arguments.
    EXPECT_EQ(Format("{0}-{1}-{2}-{3}", 1, "two", 3.5, true), "1-two-3.5-True");
    EXPECT_EQ(Format("{0}", std::string("s")), "s");
    EXPECT_EQ(Format("{{}}"), "{}");
}

TEST(Format, NumericSpecifiersFormatNumbersInTheInvariantCulture) {
    // Halves round away from zero: 0.125 gives 0.13 and 2.5 gives 3, both exact in binary. P
    // multiplies by 100 first, so 0.1234 gives 12.3%. Padding comes after the specifier: 0.25
    // becomes "0.3" and then gets five blanks to reach width 8. A value that rounds to zero loses
    // its minus sign. The fallback uses the plain form, "1" and not "1.0".
    const std::pair<std::string, const char*> cases[] = {
        {Format("{0:N2}", 1234.5), "1,234.50"},
        {Format("{0:N2}", 5), "5.00"},
        {Format("{0:N0}", 1234567), "1,234,567"},
        {Format("{0:n1}", -9876543.21), "-9,876,543.2"},
        {Format("{0:N}", 999.999), "1,000.00"},
        {Format("{0:P0}", 0.35), "35%"},
        {Format("{0:P1}", 0.1234), "12.3%"},
        {Format("{0:P0}", 12.5), "1,250%"},
        {Format("{0:P}", 1), "100.00%"},
        {Format("{0:F1}", 12.34), "12.3"},
        {Format("{0:F3}", 0.5), "0.500"},
        {Format("{0:F0}", 2.5f), "3"},
        {Format("{0:F2}", 0.125), "0.13"},
        {Format("{0:F1}", 99.96), "100.0"},
        {Format("{0:f2}", 7u), "7.00"},
        {Format("{0:F1}", -0.04), "0.0"},
        {Format("{0:F2}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808.00"},
        {Format("{0:F1}", std::nan("")), "NaN"},
        {Format("{0,8:F1}|{0,-8:P0}|", 0.25), "     0.3|25%     |"},
        {Format("raw={4:F1}x{5:F1}, canvasScale={6:F3}", 0, 0, 0, 0, 1440.0, 720.0f, 1.5), "raw=1440.0x720.0, canvasScale=1.500"},
        // Not a numeric specifier, or not a number: the argument's text as it is.
        {Format("{0:F}", "1.5"), "1.5"},
        {Format("{0:X2}", 255), "255"},
        {Format("{0:F1x}", 1.25), "1.25"},
        {Format("{0:F100}", 1.25), "1.25"},
        {Format("{0:N2}", true), "True"},
        {Format("{0:F1}{1}", 1.0), "{0:F1}{1} 1"},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// Has a fixed underlying type and no text form of its own, so it is expected to print as its
// number, 3.
enum class Color : std::int16_t { Red = 3 };

TEST(Format, TextFormsAreInvariant) {
    struct Case {
        std::string got;
        const char* expected;
    };
    // Doubles switch to exponent form at 1E+15 and below 0.0001, floats already at 1E+07. 0.1f
    // must be shortened as a float, because widening it to double first would expose extra digits.
    // An int8_t prints as a number though char prints as a letter, and negative zero keeps its
    // sign here.
    const Case cases[] = {
        {ToText(true), "True"},
        {ToText(false), "False"},
        {ToText('x'), "x"},
        {ToText(42), "42"},
        {ToText(-7L), "-7"},
        {ToText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {ToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {ToText(static_cast<std::int8_t>(-5)), "-5"},
        {ToText(Color::Red), "3"},
        {ToText(0.1), "0.1"},
        {ToText(1.0), "1"},
        {ToText(-2.5), "-2.5"},
        {ToText(-0.0), "-0"},
        {ToText(123456789012345.0), "123456789012345"},
        {ToText(1e15), "1E+15"},
        {ToText(1.2345e20), "1.2345E+20"},
        {ToText(0.0001), "0.0001"},
        {ToText(0.00001), "1E-05"},
        {ToText(1.7976931348623157e308), "1.7976931348623157E+308"},
        {ToText(std::nan("")), "NaN"},
        {ToText(std::numeric_limits<double>::infinity()), "Infinity"},
        {ToText(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {ToText(0.1f), "0.1"},
        {ToText(1.5f), "1.5"},
        {ToText(1e7f), "1E+07"},
        {ToText(static_cast<const char*>(nullptr)), ""},
        {ToText(std::string_view("view")), "view"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, WidthCountsUtf16UnitsOfTheArgument) {
    // The second value is the width charged for the argument. The euro sign takes three bytes but
    // one unit, so it gets four blanks. The literal "\xFF" "a" is split because a hex escape would
    // otherwise swallow the 'a'.
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},          // é
        {"\xE2\x82\xAC", 1},      // €
        {"\xF0\x9F\x98\x80", 2},  // emoji: a surrogate pair
        {"\xFF" "a", 2},          // a stray byte is one U+FFFD
        {"\xE2\x82", 1},          // a cut-off sequence is one U+FFFD too
    };
    // The expected text ends with arg itself, so invalid bytes must be passed through unchanged
    // even though they are counted as U+FFFD. The failure message prints the size, which stays
    // readable for such bytes.
    for (const auto& [arg, units] : cases)
        EXPECT_EQ(Format("{0,5}", {arg}), std::string(static_cast<std::size_t>(5 - units), ' ') + arg) << arg.size();
}

}  // namespace
