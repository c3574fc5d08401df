#pragma once
// The one queue of the framework's HTTP requests: GETs and form POSTs, uploads of a file and
// downloads into a file.
//
//   HttpRequest::GetInstance()->Request(url, [](const std::string& url, long status,
//                                               const std::string& text, auto bytes) { ... });
//
// At most MAX_REQUEST_COUNT requests run at once (more only when forced); the others wait in
// arrival order and OnUpdate starts one per frame while a slot is free. Each request is a task on
// the main-loop component that makes its attempts one after the other and calls back at most once,
// and only for an attempt that succeeded: callers that must notice failure keep their own timers.
// Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/task.h"
#include "engine/web/web_request.h"
#include "foundation/singleton.h"
#include "services/http_params.h"

class HttpRequest : public Singleton<HttpRequest> {
public:
    static constexpr int MAX_REQUEST_COUNT = 5;

    enum class RequestType { GET = 0, POST = 1, UPLOAD = 2, DOWNLOAD = 3 };

    // (url, HTTP status, the body as text, the body's bytes); a download passes an empty text and
    // no bytes.
    using CallBack = std::function<void(const std::string& url, long status, const std::string& content,
                                        std::span<const std::uint8_t> data)>;
    using Form = std::optional<engine::WebForm>;

    // A waiting request.
    struct RequestItem {
        std::string url;
        CallBack callback;
        std::int32_t timeout = kHttpDefaultTimeout;  // seconds per attempt
        std::int32_t retryCount = 0;
        Form postForm;
        RequestType reqType = RequestType::GET;
        std::string downloadPath;
        std::string uploadPath;
        bool httpsOnly = false;  // refuse plain http, for the request and its redirects
        // Called once when the last attempt has failed too, with its status (0: no answer).
        CallBack failed;
    };

    std::int32_t requestingCount = 0;  // requests running now
    std::int32_t _requestId = 1;       // id of the next request that starts (for the log)
    std::deque<RequestItem> requestQueue;

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // A GET without a form, a POST of the form with one. A timeout of 0 or below is the default.
    // `failed` hears of a request whose attempts all failed.
    void Request(std::string url, CallBack callback, std::int32_t timeout = 15, std::int32_t retryCount = 0,
                 bool forceRequest = false, Form postForm = std::nullopt, CallBack failed = nullptr);
    // A POST of the form (an empty one when none is given) with the file at uploadPath added as the
    // file field "files[]". A file that cannot be read ends the request at once, without a call.
    // With httpsOnly, nothing goes to an address or a redirect that is not https.
    void Upload(std::string uploadPath, std::string url, CallBack callback, std::int32_t timeout = 15,
                std::int32_t retryCount = 0, bool forceRequest = false, Form postForm = std::nullopt,
                bool httpsOnly = false);
    // A GET whose body replaces the file at downloadPath once an attempt has succeeded; a failed
    // attempt leaves the file as it was. A form given here is not sent.
    void Download(std::string downloadPath, std::string url, CallBack callback, std::int32_t timeout = 15,
                  std::int32_t retryCount = 0, bool forceRequest = false, Form postForm = std::nullopt);

    // The main loop's tick: starts the oldest waiting request when a slot is free.
    void OnUpdate();

private:
    void Enqueue(RequestItem item, bool forceRequest);
    void Start(RequestItem item);
    static engine::Task Run(HttpRequest* self, std::shared_ptr<const bool> alive, RequestItem item);

    // False once this queue is gone; running tasks check it after every wait.
    std::shared_ptr<bool> alive_;
};
