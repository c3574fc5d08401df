#pragma once
// Name/value parameters of the HTTP helpers (query parameters of a GET, text fields of a form),
// kept in the order they were first set; and the time-out they share.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using HttpParams = std::vector<std::pair<std::string, std::string>>;

// Seconds a request of the HTTP helpers may take, each attempt from its start to its last byte,
// when its caller gives none.
inline constexpr std::int32_t kHttpDefaultTimeout = 15;
// A time-out of 0 or below (from C++ or from Lua) is the default, never "no limit": a request that
// never ends would hold its slot for ever.
inline std::int32_t HttpTimeoutOrDefault(std::int32_t seconds) { return seconds > 0 ? seconds : kHttpDefaultTimeout; }

// Adds the parameter, or replaces the value of the one of that name in its place.
void PutHttpParam(HttpParams& params, std::string key, std::string value);

// The address followed by the parameters as "name=value" pairs, both percent-encoded; the first
// after "?" (after "&" when the address already holds a query), the others after "&".
std::string AppendQuery(std::string url, const HttpParams& params);
