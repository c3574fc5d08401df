#include "engine/web/curl_common.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "engine/web/web_settings.h"

namespace engine::web {

namespace {
std::mutex gSettingsMutex;
std::string gCaFile;
std::atomic<std::uint64_t> gMaxBodyBytes{Settings::kDefaultMaxBodyBytes};
std::atomic<int> gDefaultTimeoutSeconds{Settings::kDefaultTimeoutSeconds};
std::atomic<long> gLowSpeedBytes{Settings::kDefaultLowSpeedBytes};
std::atomic<long> gLowSpeedSeconds{Settings::kDefaultLowSpeedSeconds};
}  // namespace

std::uint64_t Settings::maxBodyBytes() { return gMaxBodyBytes.load(); }
void Settings::SetMaxBodyBytes(std::uint64_t bytes) { gMaxBodyBytes.store(bytes); }

int Settings::defaultTimeoutSeconds() { return gDefaultTimeoutSeconds.load(); }
void Settings::SetDefaultTimeoutSeconds(int seconds) {
    gDefaultTimeoutSeconds.store(seconds > 0 ? seconds : kDefaultTimeoutSeconds);
}

long Settings::lowSpeedBytes() { return gLowSpeedBytes.load(); }
long Settings::lowSpeedSeconds() { return gLowSpeedSeconds.load(); }
void Settings::SetLowSpeedLimit(long bytesPerSecond, long seconds) {
    gLowSpeedBytes.store(bytesPerSecond > 0 ? bytesPerSecond : kDefaultLowSpeedBytes);
    gLowSpeedSeconds.store(seconds > 0 ? seconds : kDefaultLowSpeedSeconds);
}

std::string Settings::caFile() {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gCaFile;
}

void Settings::SetCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gCaFile = std::move(path);
}

namespace detail {

void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyCommonOptions(CURL* easy, const std::string& caFile) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    // An empty proxy string turns off the proxy variables of the environment as well.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, Settings::lowSpeedBytes());
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, Settings::lowSpeedSeconds());
}

curl_slist* AppendNoExpect(curl_slist* list) {
    curl_slist* next = curl_slist_append(list, "Expect:");
    return next ? next : list;
}

bool IsSendableHeader(std::string_view name, std::string_view value) {
    constexpr std::string_view kBreaks("\r\n\0", 3);
    return !name.empty() && name.find(':') == std::string_view::npos &&
           name.find_first_of(kBreaks) == std::string_view::npos &&
           value.find_first_of(kBreaks) == std::string_view::npos;
}

void PutHeaderLine(std::vector<std::string>& lines, std::string_view name, std::string_view value) {
    auto sameName = [&](const std::string& line) {
        return line.size() > name.size() && line[name.size()] == ':' &&
               std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    lines.erase(std::remove_if(lines.begin(), lines.end(), sameName), lines.end());
    std::string line(name);
    line += ": ";
    line += value;
    lines.push_back(std::move(line));
}

std::string_view StatusLineOf(std::string_view line) {
    if (line.substr(0, 5) != "HTTP/") return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

bool IsSuccessStatus(long code) { return code >= 200 && code <= 299; }

std::uint64_t BodyLimit(std::uint64_t callerLimit) {
    return callerLimit != 0 ? callerLimit : Settings::maxBodyBytes();
}

std::string TooLargeMessage(std::uint64_t limit) {
    return "the answer is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace detail
}  // namespace engine::web
