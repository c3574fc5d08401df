#include "foundation/log_redact.h"

#include <algorithm>

std::string RedactUrl(std::string_view url) {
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
        const std::size_t at = head.substr(hostStart, hostEnd - hostStart).rfind('@');
        out.append(head.substr(0, hostStart));
        head.remove_prefix(at == std::string_view::npos ? hostStart : hostStart + at + 1);
    }
    out.append(head);
    if (q == std::string_view::npos) return out;

    out.push_back('?');
    std::string_view query = url.substr(q + 1);
    bool first = true;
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
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

std::string RedactedLength(std::string_view text) { return "<" + std::to_string(text.size()) + " bytes>"; }
