#include "engine/web/url.h"

#include <climits>

#include "engine/web/curl_common.h"

namespace engine::web {

namespace {
// curl takes an int length; longer texts go in pieces (no byte of a piece depends on another).
constexpr std::size_t kPiece = INT_MAX / 4;
}  // namespace

std::string EscapeUrlComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        const std::string_view piece = text.substr(at, kPiece);
        char* e = curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size()));
        if (!e) return {};
        out += e;
        curl_free(e);
    }
    return out;
}

std::string UnescapeUrlComponent(std::string_view text) {
    if (text.size() > kPiece) return std::string(text);
    int n = 0;
    char* u = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &n);
    if (!u) return std::string(text);
    std::string out(u, static_cast<std::size_t>(n));
    curl_free(u);
    return out;
}

}  // namespace engine::web
