#pragma once
// Shared libcurl set-up of the web layer. Internal to engine/web.
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::web::detail {

// curl_global_init, once per process.
void EnsureCurlGlobal();

// Options every transfer of the client uses: http and https only (also after redirects), TLS
// peer and host name checks on, the configured CA file, no proxy, no credentials of any kind
// (user names in URLs are refused, .netrc is ignored), no signals (worker threads), and the
// minimum-speed limit of Settings.
void ApplyCommonOptions(CURL* easy, const std::string& caFile);

// Adds the header line that keeps curl from sending "Expect: 100-continue".
curl_slist* AppendNoExpect(curl_slist* list);

// A request header that may be sent: a name without ":" and neither part breaking the line.
bool IsSendableHeader(std::string_view name, std::string_view value);

// Puts "name: value" into a list of header lines, in place of a line of the same name (any case).
void PutHeaderLine(std::vector<std::string>& lines, std::string_view name, std::string_view value);

// A "HTTP/1.1 404 Not Found" line from a raw header line, or empty when it is not a status line.
std::string_view StatusLineOf(std::string_view headerLine);

bool IsSuccessStatus(long code);

// The body limit of a request: the caller's own when it gives one (not 0), else the ceiling of
// Settings. Set as CURLOPT_MAXFILESIZE_LARGE too, so an announced length over it fails at once.
std::uint64_t BodyLimit(std::uint64_t callerLimit);
std::string TooLargeMessage(std::uint64_t limit);

}  // namespace engine::web::detail
