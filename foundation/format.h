#pragma once
// Composite formatting as used by every log call: "{0}", "{1,-8}", "{2:F2}", "{{" and "}}".
//
// Arguments arrive as text (see ToText); numbers passed to the variadic form keep their value
// too, so that the numeric specifiers apply to them, in the invariant culture:
//   "F<d>" fixed point with d decimals ("{0:F1}" of 12.34 -> "12.3"),
//   "N<d>" the same with "," between groups of three digits ("{0:N2}" of 1234.5 -> "1,234.50"),
//   "P<d>" times 100 with "%" right after the digits ("{0:P0}" of 0.35 -> "35%"),
// d from 0 to 99, 2 when left out, letters in either case. Any other format suffix after ':', and
// any suffix on a text argument, is accepted and ignored. An alignment after ',' pads to the
// width (right-aligned, or left-aligned when negative). Formatting never throws on bad input: a malformed format (a stray brace, as in JSON
// from a server, or an index without an argument) gives the raw format followed by each argument
// after a blank.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

std::string Format(std::string_view fmt, const std::vector<std::string>& args);

// An argument with its text form and, for numbers, the value the numeric specifiers format.
struct FormatArg {
    enum class Kind : std::uint8_t { Text, Real, Signed, Unsigned };
    std::string text;
    Kind kind = Kind::Text;
    double real = 0;
    long long integer = 0;
    unsigned long long natural = 0;
};
// The same with arguments that keep their numeric values.
std::string FormatValues(std::string_view fmt, const std::vector<FormatArg>& args);

// Text forms of argument values, invariant and locale-independent.
std::string ToText(bool v);  // "True" / "False"
std::string ToText(char v);
std::string ToText(long long v);
std::string ToText(unsigned long long v);
std::string ToText(double v);  // shortest round-trip form: 0.1 -> "0.1", 1e20 -> "1E+20"
std::string ToText(float v);
std::string ToText(const char* v);  // null gives ""
std::string ToText(std::string_view v);
std::string ToText(const std::string& v);

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string ToText(T v) {
    if constexpr (std::is_signed_v<T>)
        return ToText(static_cast<long long>(v));
    else
        return ToText(static_cast<unsigned long long>(v));
}

inline std::string ToText(long double v) { return ToText(static_cast<double>(v)); }

template <class E>
    requires std::is_enum_v<E>
std::string ToText(E v) {
    return ToText(static_cast<std::underlying_type_t<E>>(v));
}

template <class T>
FormatArg ToFormatArg(const T& v) {
    FormatArg a;
    a.text = ToText(v);
    if constexpr (std::is_floating_point_v<T>) {
        a.kind = FormatArg::Kind::Real;
        a.real = static_cast<double>(v);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) {
        if constexpr (std::is_signed_v<T>) {
            a.kind = FormatArg::Kind::Signed;
            a.integer = static_cast<long long>(v);
        } else {
            a.kind = FormatArg::Kind::Unsigned;
            a.natural = static_cast<unsigned long long>(v);
        }
    }
    return a;
}

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
    return FormatValues(fmt, std::vector<FormatArg>{ToFormatArg(args)...});
}
