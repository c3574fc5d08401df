#pragma once
// Blocking HTTP GET for worker threads.
//
//   engine::web::HttpClient client;             // one per worker; keeps its connection alive
//   client.SetTimeoutMs(120000);
//   auto r = client.Get(url, [&](const char* p, std::size_t n) { body.append(p, n); return true; });
//   if (!r.ok()) Log(r.message);
//
// One request at a time per client, set up and run on one thread; Abort may be called from any
// other thread. Never sends
// credentials, never uses a proxy, never asks for "100-continue"; TLS is verified.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine::web {

enum class HttpErrorKind {
    None,
    Transport,  // no usable answer: connect, TLS, time-out, abort, cut-off body, refused by the sink
    Http,       // an answer with a status outside 2xx
};

struct HttpResult {
    HttpErrorKind kind = HttpErrorKind::None;
    long status = 0;         // status of the last answer, 0 when none arrived
    std::string statusLine;  // "HTTP/1.1 200 OK"
    std::string message;     // empty on success; the status line for an HTTP error
    bool timedOut = false;
    bool aborted = false;
    bool tooLarge = false;  // the answer was longer than the body limit (announced or received)
    std::uint64_t bodyBytes = 0;  // bytes handed to the sink

    bool ok() const { return kind == HttpErrorKind::None; }
};

class HttpClient {
public:
    // Receives the body piece by piece (at most kPieceBytes each); false stops the transfer.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    static constexpr std::size_t kPieceBytes = 8192;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Whole request, from the start to the last body byte; 0: no limit.
    void SetTimeoutMs(long ms) { timeoutMs_ = ms; }
    // Until the connection stands.
    void SetConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    // Longest silence between pieces of the body, once the answer's headers are in; 0: no limit.
    void SetReadTimeoutMs(long ms) { readTimeoutMs_ = ms; }
    // Longest silence while waiting for the answer's headers; 0: none (the whole-request limit
    // still holds); -1, the default: the read time-out.
    void SetHeaderTimeoutMs(long ms) { headerTimeoutMs_ = ms; }
    // Longest answer body, error pages included; 0: the ceiling of Settings. An answer that
    // announces or delivers more fails as a Transport error with tooLarge set, at the read that
    // crosses the limit.
    void SetMaxBodyBytes(std::uint64_t bytes) { maxBodyBytes_ = bytes; }

    // A header sent with every later Get; a later value replaces an earlier one of the same name
    // (any case). A name with ":" or a part with a line break is refused (false).
    bool SetRequestHeader(const std::string& name, const std::string& value);
    // Only https addresses, for the request and every redirect; a plain http one fails as a
    // transport error without being contacted.
    void SetHttpsOnly(bool httpsOnly) { httpsOnly_ = httpsOnly; }
    void ClearRequestHeaders() { headers_.clear(); }

    // The body of a non-2xx answer is not handed to the sink.
    HttpResult Get(const std::string& url, const Sink& sink);

    // Ends the running Get at once (it returns aborted); does nothing when none runs.
    void Abort();

private:
    struct Transfer;

    void* multi_ = nullptr;  // CURLM*, kept so the connection is reused by the next Get
    void* easy_ = nullptr;   // CURL*
    long timeoutMs_ = 120000;
    long connectTimeoutMs_ = 10000;
    long readTimeoutMs_ = 10000;
    long headerTimeoutMs_ = -1;
    bool httpsOnly_ = false;
    std::vector<std::string> headers_;  // "Name: value" lines
    std::uint64_t maxBodyBytes_ = 0;
    std::mutex runMutex_;  // guards running_ and the wake-up of the running transfer
    bool running_ = false;
    std::atomic<bool> abort_{false};
};

}  // namespace engine::web
