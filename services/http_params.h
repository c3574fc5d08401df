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

// The most bytes a file to upload may hold; a larger one is refused, never read whole into memory.
// A setting: the default serves log and screenshot uploads.
inline constexpr std::uint64_t kDefaultMaxUploadFileBytes = 32ull << 20;
std::uint64_t MaxUploadFileBytes();
void SetMaxUploadFileBytes(std::uint64_t bytes);
// The whole file to upload, also while another writer keeps it open (a log file in use); false
// with the reason in `error` when it is missing, unreadable or larger than MaxUploadFileBytes().
bool ReadUploadFile(const std::string& path, std::string& out, std::string& error);

// Adds the parameter, or replaces the value of the one of that name in its place.
void PutHttpParam(HttpParams& params, std::string key, std::string value);

// The address followed by the parameters as "name=value" pairs, both percent-encoded; the first
// after "?" (after "&" when the address already holds a query), the others after "&".
std::string AppendQuery(std::string url, const HttpParams& params);
