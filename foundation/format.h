#pragma once
// Composite formatting as used by every log call: "{0}", "{1,-8}", "{2:F2}", "{{" and "}}".
//
// Arguments arrive as text already (see ToText), so a format suffix after ':' is accepted and
// ignored; an alignment after ',' pads to the width (right-aligned, or left-aligned when
// negative). Formatting never throws on bad input: a malformed format (a stray brace, as in JSON
// from a server, or an index without an argument) gives the raw format followed by each argument
// after a blank.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

std::string Format(std::string_view fmt, const std::vector<std::string>& args);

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

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
    return Format(fmt, std::vector<std::string>{ToText(args)...});
}
