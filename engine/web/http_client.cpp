#include "engine/web/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "engine/web/curl_common.h"
#include "engine/web/web_settings.h"

namespace engine::web {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait, so a read time-out is noticed promptly even when curl has no timer due.
constexpr long kMaxPollMs = 100;

}  // namespace

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    const Sink* sink = nullptr;
    HttpResult* result = nullptr;
    Clock::time_point lastActivity;
    bool sinkRefused = false;
    std::uint64_t limit = 0;
    std::uint64_t received = 0;
    bool tooLarge = false;
    // The headers of the final answer are in (not those of a "100 Continue" or of a redirect
    // still being followed): from here on silence is measured against the read time-out.
    bool headersDone = false;

    static size_t OnBody(char* p, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t bytes = size * n;
        t->lastActivity = Clock::now();
        if (t->received + bytes > t->limit) {
            t->tooLarge = true;
            return 0;
        }
        t->received += bytes;
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (!detail::IsSuccessStatus(code)) return bytes;  // an error page is not the resource
        bool go = false;
        try {
            go = *t->sink && (*t->sink)(p, bytes);
        } catch (...) {
            go = false;
        }
        if (!go) {
            t->sinkRefused = true;
            return 0;
        }
        t->result->bodyBytes += bytes;
        return bytes;
    }

    static size_t OnHeader(char* p, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t bytes = size * n;
        t->lastActivity = Clock::now();
        const std::string_view raw(p, bytes);
        std::string_view line = detail::StatusLineOf(raw);
        if (!line.empty()) {
            t->result->statusLine.assign(line);
            t->headersDone = false;
        } else if (raw == "\r\n" || raw == "\n") {
            long code = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
            t->headersDone = code >= 200;
        }
        return bytes;
    }
};

HttpClient::HttpClient() {
    detail::EnsureCurlGlobal();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
}

HttpClient::~HttpClient() {
    auto* multi = static_cast<CURLM*>(multi_);
    auto* easy = static_cast<CURL*>(easy_);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
}

HttpResult HttpClient::Get(const std::string& url, const Sink& sink) {
    HttpResult r;
    auto* multi = static_cast<CURLM*>(multi_);
    auto* easy = static_cast<CURL*>(easy_);
    if (!multi || !easy) {
        r.kind = HttpErrorKind::Transport;
        r.message = "cannot create a transfer";
        return r;
    }

    Transfer t;
    t.easy = easy;
    t.sink = &sink;
    t.result = &r;
    t.limit = detail::BodyLimit(maxBodyBytes_);
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_slist* headers = detail::AppendNoExpect(nullptr);
    for (const std::string& h : headers_)
        if (curl_slist* next = curl_slist_append(headers, h.c_str())) headers = next;

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    detail::ApplyCommonOptions(easy, Settings::caFile());
    if (httpsOnly_) {
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kPieceBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(0L, timeoutMs_));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(0L, connectTimeoutMs_));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::uint64_t>(t.limit, INT64_MAX)));

    {
        std::lock_guard<std::mutex> lock(runMutex_);
        running_ = true;
        abort_.store(false);
    }

    bool readTimedOut = false;
    long timedOutAfterMs = 0;
    bool aborted = false;
    CURLcode code = CURLE_OK;
    bool finished = false;
    t.lastActivity = Clock::now();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        finished = true;
    }
    while (!finished) {
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                code = msg->data.result;
                finished = true;
            }
        }
        if (finished) break;
        if (abort_.load()) {
            aborted = true;
            break;
        }
        long waitMs = kMaxPollMs;
        const long silenceLimit = t.headersDone || headerTimeoutMs_ < 0 ? readTimeoutMs_ : headerTimeoutMs_;
        if (silenceLimit > 0) {
            auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.lastActivity).count();
            if (silent >= silenceLimit) {
                readTimedOut = true;
                timedOutAfterMs = silenceLimit;
                break;
            }
            waitMs = std::min(waitMs, static_cast<long>(silenceLimit - silent));
        }
        long curlWait = -1;
        curl_multi_timeout(multi, &curlWait);
        if (curlWait >= 0) waitMs = std::min(waitMs, curlWait);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max(0L, waitMs)), nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    {
        std::lock_guard<std::mutex> lock(runMutex_);
        running_ = false;
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
    // The handle outlives this call; nothing may point at this frame afterwards.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    if (aborted) {
        r.kind = HttpErrorKind::Transport;
        r.aborted = true;
        r.message = "Request aborted";
    } else if (readTimedOut) {
        r.kind = HttpErrorKind::Transport;
        r.timedOut = true;
        r.message = "no data received for " + std::to_string(timedOutAfterMs) + " ms";
    } else if (code == CURLE_OK) {
        if (!detail::IsSuccessStatus(r.status)) {
            r.kind = HttpErrorKind::Http;
            r.message = r.statusLine.empty() ? "HTTP " + std::to_string(r.status) : r.statusLine;
        }
    } else if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && t.tooLarge)) {
        r.kind = HttpErrorKind::Transport;
        r.tooLarge = true;
        r.message = detail::TooLargeMessage(t.limit);
    } else {
        r.kind = HttpErrorKind::Transport;
        r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        if (code == CURLE_WRITE_ERROR && t.sinkRefused)
            r.message = "the receiver stopped the transfer";
        else
            r.message = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    }
    return r;
}

bool HttpClient::SetRequestHeader(const std::string& name, const std::string& value) {
    if (!detail::IsSendableHeader(name, value)) return false;
    detail::PutHeaderLine(headers_, name, value);
    return true;
}

void HttpClient::Abort() {
    std::lock_guard<std::mutex> lock(runMutex_);
    if (!running_) return;
    abort_.store(true);
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

}  // namespace engine::web
