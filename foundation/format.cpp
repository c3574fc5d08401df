#include "foundation/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "engine/utf.h"

namespace {

constexpr std::size_t kMaxIndexOrWidth = 1000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits at `pos`; fails on none or on a value past the limit.
std::optional<std::size_t> ReadNumber(std::string_view fmt, std::size_t& pos) {
    if (pos >= fmt.size() || !IsDigit(fmt[pos])) return std::nullopt;
    std::size_t v = 0;
    while (pos < fmt.size() && IsDigit(fmt[pos])) {
        v = v * 10 + static_cast<std::size_t>(fmt[pos] - '0');
        if (v >= kMaxIndexOrWidth) return std::nullopt;
        ++pos;
    }
    return v;
}

void SkipBlanks(std::string_view fmt, std::size_t& pos) {
    while (pos < fmt.size() && fmt[pos] == ' ') ++pos;
}

void AppendAligned(std::string& out, const std::string& arg, long width) {
    // The width counts UTF-16 units, as the logic's own strings do.
    std::size_t len = engine::utf::Utf16Length(arg);
    std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
    std::size_t pad = w > len ? w - len : 0;
    if (width > 0) out.append(pad, ' ');
    out += arg;
    if (width < 0) out.append(pad, ' ');
}

const std::string& TextOf(const std::string& a) { return a; }
const std::string& TextOf(const FormatArg& a) { return a.text; }

// Inserts "," between groups of three digits of the integer part of an unsigned fixed text.
std::string Grouped(std::string_view fixed) {
    const std::size_t dot = std::min(fixed.find('.'), fixed.size());
    std::string out;
    out.reserve(fixed.size() + dot / 3);
    for (std::size_t i = 0; i < dot; ++i) {
        if (i > 0 && (dot - i) % 3 == 0) out.push_back(',');
        out.push_back(fixed[i]);
    }
    out.append(fixed.substr(dot));
    return out;
}

// A non-negative finite double as fixed text with `decimals` digits, a tie rounded away from
// zero as the phone's number formatting does (2.5 -> "3", 0.125 -> "0.13"). The exact decimal
// expansion of a double has at most 1074 fractional digits, so rounding that text is exact.
std::string RoundedFixed(double v, int decimals) {
    static thread_local std::string buf(1500, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 1074);
    if (r.ec != std::errc()) return {};
    std::string exact(buf.data(), r.ptr);
    const std::size_t dot = exact.find('.');
    const std::size_t keep = dot + 1 + static_cast<std::size_t>(decimals);
    const bool up = keep < exact.size() && exact[keep] >= '5';
    std::string out = exact.substr(0, decimals == 0 ? dot : keep);
    if (up) {
        std::size_t i = out.size();
        while (i-- > 0) {
            if (out[i] == '.') continue;
            if (out[i] != '9') {
                ++out[i];
                break;
            }
            out[i] = '0';
            if (i == 0) out.insert(out.begin(), '1');
        }
    }
    return out;
}

// The magnitude of a number as fixed text with `decimals` digits after the point; `negative`
// tells its sign. Integers are laid out exactly; reals round their exact binary value.
std::optional<std::string> FixedMagnitude(const FormatArg& a, int decimals, int scalePow10, bool& negative) {
    std::string digits;
    if (a.kind == FormatArg::Kind::Real) {
        double v = a.real;
        if (std::isnan(v) || std::isinf(v)) return std::nullopt;
        if (scalePow10 == 2) v *= 100;
        negative = std::signbit(v);
        digits = RoundedFixed(std::fabs(v), decimals);
        if (digits.empty()) return std::nullopt;
    } else {
        unsigned long long magnitude = a.natural;
        negative = false;
        if (a.kind == FormatArg::Kind::Signed) {
            negative = a.integer < 0;
            magnitude = negative ? 0ull - static_cast<unsigned long long>(a.integer)
                                 : static_cast<unsigned long long>(a.integer);
        }
        digits = std::to_string(magnitude);
        if (magnitude != 0) digits.append(static_cast<std::size_t>(scalePow10), '0');
        if (decimals > 0) {
            digits.push_back('.');
            digits.append(static_cast<std::size_t>(decimals), '0');
        }
    }
    // A value that rounds to zero shows no sign.
    if (digits.find_first_not_of("0.") == std::string::npos) negative = false;
    return digits;
}

// A numeric specifier ("F2", "n0", "P1"...) applied to a number; nullopt for any other suffix,
// which leaves the argument's text as it is.
std::optional<std::string> NumericText(const FormatArg& a, std::string_view specifier) {
    if (a.kind == FormatArg::Kind::Text || specifier.empty() || specifier.size() > 3) return std::nullopt;
    const char letter = static_cast<char>(specifier[0] | 0x20);
    if (letter != 'f' && letter != 'n' && letter != 'p') return std::nullopt;
    int decimals = 2;
    if (specifier.size() > 1) {
        decimals = 0;
        for (char c : specifier.substr(1)) {
            if (!IsDigit(c)) return std::nullopt;
            decimals = decimals * 10 + (c - '0');
        }
    }
    if (a.kind == FormatArg::Kind::Real && (std::isnan(a.real) || std::isinf(a.real))) return a.text;
    bool negative = false;
    auto fixed = FixedMagnitude(a, decimals, letter == 'p' ? 2 : 0, negative);
    if (!fixed) return std::nullopt;
    std::string out = negative ? "-" : "";
    out += letter == 'f' ? *fixed : Grouped(*fixed);
    if (letter == 'p') out.push_back('%');
    return out;
}

std::optional<std::string> SpecifierText(const std::string&, std::string_view) { return std::nullopt; }
std::optional<std::string> SpecifierText(const FormatArg& a, std::string_view specifier) { return NumericText(a, specifier); }

// The strict formatter; nullopt on any malformed part.
template <class Arg>
std::optional<std::string> TryFormat(std::string_view fmt, const std::vector<Arg>& args) {
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    std::size_t pos = 0;
    const std::size_t n = fmt.size();
    while (pos < n) {
        std::size_t run = fmt.find_first_of("{}", pos);
        if (run == std::string_view::npos) run = n;
        out.append(fmt.data() + pos, run - pos);
        pos = run;
        if (pos >= n) break;
        char ch = fmt[pos++];
        if (ch == '}') {
            if (pos < n && fmt[pos] == '}') {
                ++pos;
                out.push_back('}');
                continue;
            }
            return std::nullopt;
        }
        if (pos < n && fmt[pos] == '{') {
            ++pos;
            out.push_back('{');
            continue;
        }
        // A format item: index [, alignment] [: format] }
        auto index = ReadNumber(fmt, pos);
        if (!index) return std::nullopt;
        SkipBlanks(fmt, pos);
        long width = 0;
        if (pos < n && fmt[pos] == ',') {
            ++pos;
            SkipBlanks(fmt, pos);
            bool left = false;
            if (pos < n && fmt[pos] == '-') {
                left = true;
                ++pos;
            }
            auto w = ReadNumber(fmt, pos);
            if (!w) return std::nullopt;
            width = left ? -static_cast<long>(*w) : static_cast<long>(*w);
            SkipBlanks(fmt, pos);
        }
        std::string_view specifier;
        if (pos < n && fmt[pos] == ':') {
            ++pos;
            const std::size_t start = pos;
            while (pos < n && fmt[pos] != '}') {
                if (fmt[pos] == '{') return std::nullopt;
                ++pos;
            }
            specifier = fmt.substr(start, pos - start);
        }
        if (pos >= n || fmt[pos] != '}') return std::nullopt;
        ++pos;
        if (*index >= args.size()) return std::nullopt;
        const auto& arg = args[*index];
        if (auto numeric = SpecifierText(arg, specifier))
            AppendAligned(out, *numeric, width);
        else
            AppendAligned(out, TextOf(arg), width);
    }
    return out;
}

template <class Arg>
std::string RawWithArgs(std::string_view fmt, const std::vector<Arg>& args) {
    std::string out(fmt);
    for (const auto& a : args) {
        out.push_back(' ');
        out += TextOf(a);
    }
    return out;
}

// Lays out shortest round-trip digits as the invariant "general" form: fixed notation unless
// the decimal exponent reaches `precision` or falls below -4.
template <class F>
std::string FloatText(F v, int precision) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
    if (res.ec != std::errc()) return "NaN";
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool neg = false;
    if (!sci.empty() && sci.front() == '-') {
        neg = true;
        sci.remove_prefix(1);
    }
    std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits.push_back(c);
    int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (neg) out.push_back('-');
    if (digits == "0") {
        out += "0";
        return out;
    }
    if (exp >= precision || exp < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.push_back(exp < 0 ? '-' : '+');
        int a = exp < 0 ? -exp : exp;
        if (a < 10) out.push_back('0');
        out += std::to_string(a);
        return out;
    }
    if (exp >= 0) {
        std::size_t intLen = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= intLen) {
            out += digits;
            out.append(intLen - digits.size(), '0');
        } else {
            out.append(digits, 0, intLen);
            out.push_back('.');
            out.append(digits, intLen, std::string::npos);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    }
    return out;
}

}  // namespace

std::string Format(std::string_view fmt, const std::vector<std::string>& args) {
    try {
        if (auto s = TryFormat(fmt, args)) return std::move(*s);
        return RawWithArgs(fmt, args);
    } catch (...) {
        return std::string();
    }
}

std::string FormatValues(std::string_view fmt, const std::vector<FormatArg>& args) {
    try {
        if (auto s = TryFormat(fmt, args)) return std::move(*s);
        return RawWithArgs(fmt, args);
    } catch (...) {
        return std::string();
    }
}

std::string ToText(bool v) { return v ? "True" : "False"; }
std::string ToText(char v) { return std::string(1, v); }

std::string ToText(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, r.ptr);
}

std::string ToText(unsigned long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, r.ptr);
}

std::string ToText(double v) { return FloatText(v, 15); }
std::string ToText(float v) { return FloatText(v, 7); }
std::string ToText(const char* v) { return v ? std::string(v) : std::string(); }
std::string ToText(std::string_view v) { return std::string(v); }
std::string ToText(const std::string& v) { return v; }
