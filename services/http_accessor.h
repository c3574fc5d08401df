#pragma once
// A self-contained request queue served by a configurable number of worker tasks
// ("EngineModule.http_thread", default 1), with the results handed back through a second queue
// that OnUpdate drains, one result per call, retrying failed requests there:
//
//   auto* http = HttpAccessorOrvelWebRequest::GetInstance();
//   http->Start();                                        // owner's start-up
//   http->StartRequestGetEx(url, [](const HttpRequestResult& r) { ... }, 15, 3);
//   http->OnUpdate();                                     // owner's frame
//
// A request gets as many attempts as its RetryTime at the start, and at least one. Nothing in
// the client starts it; it is a facility for whoever owns it. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/task.h"
#include "engine/web/web_request.h"
#include "foundation/singleton.h"
#include "services/http_params.h"

struct HttpRequestResult;

struct HttpRequestData {
    std::int32_t Id = 0;
    std::int32_t ThreadId = 0;  // not used
    std::string Url;
    std::int32_t Timeout = kHttpDefaultTimeout;  // seconds; 0 or below: the default
    std::optional<engine::WebForm> PostForm;
    std::int32_t RetryTime = 0;  // attempts still allowed
    std::function<void(const HttpRequestResult&)> Callback;
};

struct HttpRequestResult {
    std::int32_t Id = 0;
    std::string Url;
    std::int64_t Status = 0;  // the HTTP status code
    std::string Content;      // the body as text
    std::vector<std::uint8_t> Buffer;
    std::string Error;  // empty on success
    std::function<void(const HttpRequestResult&)> Callback;
    std::shared_ptr<HttpRequestData> Request;
};

class HttpAccessorOrvelWebRequest : public Singleton<HttpAccessorOrvelWebRequest> {
public:
    using Callback = std::function<void(const HttpRequestResult&)>;

    std::int32_t requestId = 0;
    bool coroutineStartFlag = false;
    std::deque<std::shared_ptr<HttpRequestData>> requestQueue;
    std::deque<HttpRequestResult> responseQueue;

    HttpAccessorOrvelWebRequest();
    virtual ~HttpAccessorOrvelWebRequest();
    HttpAccessorOrvelWebRequest(const HttpAccessorOrvelWebRequest&) = delete;
    HttpAccessorOrvelWebRequest& operator=(const HttpAccessorOrvelWebRequest&) = delete;

    // Starts the worker tasks on the main-loop component.
    void Start();
    // Delivers at most one result, or queues its request again.
    void OnUpdate();
    // Stops the workers (each ends at its next check) and empties both queues; transfers under
    // way still complete and their results are queued.
    void OnDestroy();

    // Queues a GET (a POST of the form when one is given); answers the request's id.
    std::int32_t StartRequestGetEx(std::string url, Callback callback, std::int32_t timeout = kHttpDefaultTimeout,
                                   std::int32_t retryOnce = 0, std::optional<engine::WebForm> postForm = std::nullopt);
    std::int32_t StartRequestGetEx(std::shared_ptr<HttpRequestData> request);
    // Queues a form with the file as the field paramName (15 s, one attempt); a missing file is
    // logged and calls nothing.
    void HttpUploadFile(const std::string& url, const std::string& fileName, const std::string& paramName,
                        const HttpParams& paramsList, Callback callback);
    std::int64_t GetByteDownloaded(std::int32_t requestId) const;

private:
    static engine::Task Worker(HttpAccessorOrvelWebRequest* self, std::shared_ptr<const bool> alive, std::uint64_t run);

    std::shared_ptr<bool> alive_;
    std::uint64_t run_ = 0;  // a Start after OnDestroy does not revive the old workers
};

// The accessor under its shorter name.
class HttpAccessor : public HttpAccessorOrvelWebRequest {};
