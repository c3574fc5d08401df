/*
 * Masks secret parts of addresses and free text for use in log lines. RedactText walks its input
 * once from left to right, hands each http or https address to RedactUrl, and replaces the value
 * that follows a secret name. RedactUrl rebuilds an address piece by piece, keeping parameter
 * names and replacing their values. Both build a new string from what they keep, and neither holds
 * state between calls.
 */
#include "foundation/log_redact.h"

#include <algorithm>
#include <array>
#include <cctype>

std::string RedactUrl(std::string_view url) {
    // The fragment goes first, so a "?" inside it is not taken for the start of a query:
    // "h/p#a?b=1" gives "h/p".
    url = url.substr(0, url.find('#'));
    const std::size_t q = url.find('?');
    std::string_view head = url.substr(0, q);
    std::string out;
    out.reserve(url.size());

    // User information sits between "//" and the last "@" of the authority.
    const std::size_t scheme = head.find("://");
    if (scheme != std::string_view::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t hostEnd = std::min(head.find('/', hostStart), head.size());
        // The search covers only the part before the first slash, so an "@" in the path stays.
        // Taking the last one allows for a password that holds an "@" itself: "u:p@w@h" leaves
        // "h".
        const std::size_t at = head.substr(hostStart, hostEnd - hostStart).rfind('@');
        out.append(head.substr(0, hostStart));
        head.remove_prefix(at == std::string_view::npos ? hostStart : hostStart + at + 1);
    }
    out.append(head);
    if (q == std::string_view::npos) return out;

    out.push_back('?');
    std::string_view query = url.substr(q + 1);
    bool first = true;
    // For "a=1&&b=" the loop writes "a=*&&b=": empty parts and empty values stay empty.
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (!first) out.push_back('&');
        first = false;
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            // A bare token ("?sessiontoken") is a value without a name.
            if (!part.empty()) out.push_back('*');
        } else {
            out.append(part.substr(0, eq));
            out.append(eq + 1 < part.size() ? "=*" : "=");
        }
        // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and loop
        // forever.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

std::string RedactedLength(std::string_view text) { return "<" + std::to_string(text.size()) + " bytes>"; }

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only text is lowered, so prefix must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

bool IsSecretName(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kNames = {"token", "ticket", "sign", "key", "password", "session"};
    for (std::string_view secret : kNames) {
        if (EqualsNoCase(name, secret)) return true;
        // "access_token" matches through its tail "token" after "_", while "monkey" has no
        // separator before "key" and does not.
        if (name.size() > secret.size() + 1) {
            const std::string_view tail = name.substr(name.size() - secret.size());
            const char sep = name[name.size() - secret.size() - 1];
            if ((sep == '_' || sep == '-') && EqualsNoCase(tail, secret)) return true;
        }
    }
    return false;
}

// Where an address that starts at `from` ends: at a blank, a quote or an angle bracket.
std::size_t UrlEnd(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '"' && text[i] != '\'' &&
           text[i] != '<' && text[i] != '>' && text[i] != '`')
        ++i;
    return i;
}

bool EndsUnquotedValue(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == ',' || c == ';' || c == ')' || c == '}' ||
           c == ']' || c == '"' || c == '\'' || c == '<';
}

}  // namespace

std::string RedactText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const bool boundary = i == 0 || !IsNameChar(text[i - 1]);
        const std::string_view rest = text.substr(i);
        // Tested before the name scan, which would otherwise take "https" as a plain word and
        // leave the address to be copied without RedactUrl.
        if (boundary && (StartsWithNoCase(rest, "http://") || StartsWithNoCase(rest, "https://"))) {
            const std::size_t end = UrlEnd(text, i);
            out += RedactUrl(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (!boundary || !IsNameChar(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        const std::string_view name = text.substr(i, end - i);
        out.append(name);
        i = end;
        const bool header = EqualsNoCase(name, "authorization");
        if (!header && !IsSecretName(name)) continue;

        // The separator, with the blanks around it, stays; only the value goes.
        std::size_t j = i;
        while (j < text.size() && IsSpace(text[j])) ++j;
        // Only j has moved past the blanks. In "token expired" there is no separator, so i stays
        // at the end of the name and the next turns copy the rest unchanged.
        if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
        ++j;
        while (j < text.size() && IsSpace(text[j])) ++j;
        out.append(text.substr(i, j - i));
        i = j;
        std::size_t valueEnd = i;
        if (header) {
            while (valueEnd < text.size() && text[valueEnd] != '\n' && text[valueEnd] != '\r') ++valueEnd;
        } else if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            // The closing quote is not consumed here; the next turn copies it. An unclosed value
            // ends at the line break.
            const char quote = text[i];
            out.push_back(quote);
            valueEnd = ++i;
            while (valueEnd < text.size() && text[valueEnd] != quote && text[valueEnd] != '\n') ++valueEnd;
        } else {
            while (valueEnd < text.size() && !EndsUnquotedValue(text[valueEnd])) ++valueEnd;
        }
        // "token=abc&x=1" becomes "token=*&x=1", as the value ends at "&". An empty value gets no
        // star.
        if (valueEnd > i) out.push_back('*');
        i = valueEnd;
    }
    return out;
}
